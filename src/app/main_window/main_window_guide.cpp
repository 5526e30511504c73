// The guided tour on the main window: the step list, the driver, the pulsing frame around the
// current control, the offer of the updated tour after start-up, and the help centre.

#include "app/guide/guide_steps.h"
#include "app/guide/guide_tooltip.h"
#include "app/main_window.h"
#include "drawing/draggable_popup.h"
#include "platform/base/core_log.h"
#include "widgets/level_start_guided_button.h"
#include "platform/ini/ini_file.h"
#include "support/ui_text.h"
#include "widgets/marks_room.h"
#include "widgets/screen_room.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessaro {

namespace {

// Shorter than the mission delay on purpose: the completion label is gone at 5000 ms and the
// mission check runs at 5750 ms, which leaves 750 ms between the two.
constexpr int COMPLETION_LABEL_MS = 5000;
constexpr int MISSION_AFTER_TOUR_MS = 5750;
constexpr int TOUR_AFTER_OFFER_MS = 100;
// Added on each side of the framed control, so a 100 x 30 button gets a 108 x 38 overlay. It
// equals the 4px border in the overlay's style sheet, which keeps the border around the control
// rather than over it; change the two together.
constexpr int HIGHLIGHT_MARGIN = 4;
constexpr int PULSE_MS = 1000;

// Declared early because the help centre uses it before its body, which stands in the second
// unnamed namespace at the end. Both blocks are the same namespace within one source file.
QString help_center_manual();

}  // namespace

// Begins the tour from the first step whatever state an earlier one was left in: the step list,
// card, frame and pending mission timer are all replaced or dropped before the first step is
// shown.
void VavororeZiz::start_new_user_guide() {
    // The Objects button is looked up by its name among the drawing buttons. Without the map or
    // that entry, the step points at the whole drawing popup instead.
    QWidget* objects = nullptr;
    if (drawing_buttons)
        for (const auto& [name, button] : *drawing_buttons)
            if (name == QLatin1String("Objects")) objects = button;
    if (!objects) objects = drawing_popup;
    QWidget* training_centre = btn_training_manager ? static_cast<QWidget*>(btn_training_manager) : settings_btn;

    // Paired with the messages by position alone, so an entry added, removed or moved here needs
    // the same change in guide_step_messages() and in GUIDE_STEP_COUNT. The settings button stands
    // four times in a row because steps 13 to 16 all point at it with different messages. A null
    // entry is allowed: next_guide_step() then picks another anchor.
    QWidget* const targets[GUIDE_STEP_COUNT] = {
        file_combo,       start_date_edit, update_chart_btn, replay_point_btn, tf_container,   btn_candlestick,
        indicator_combo,  indicator_plugin_btn, add_table_btn, offset_input,  drawing_popup,  objects,
        settings_btn,     settings_btn,    settings_btn,     settings_btn,     training_centre, help_btn,
        strategy_dropdown, btn_auto_trade, run_pause_btn,    speed_slider,     btn_buy,        lot_size_input,
        btn_wallet,       tab_widget,
    };
    const QStringList messages = guide_step_messages();
    guide_steps.clear();
    // The message list must hold at least GUIDE_STEP_COUNT entries, since at() does not accept an
    // index past the end.
    for (int i = 0; i < GUIDE_STEP_COUNT; ++i) guide_steps.push_back({targets[i], messages.at(i)});

    if (tooltip) {
        // Hidden at once because deleteLater() only takes effect back in the event loop; otherwise
        // the old card would stay on screen beside the new one until then.
        tooltip->hide();
        tooltip->deleteLater();
    }
    tooltip = new GuideTooltip(this);
    connect(tooltip.data(), &GuideTooltip::next_requested, this, &VavororeZiz::next_guide_step);
    remove_highlight();
    current_overlay = nullptr;
    // A check scheduled by an earlier tour's end would come in the middle of this one.
    if (_guide_mission_timer) _guide_mission_timer->deleteLater();
    _guide_mission_timer = nullptr;
    // next_guide_step() increments before it reads, so -1 makes index 0 the first step shown.
    current_step = -1;
    next_guide_step();
}

// The card is hidden, not deleted, when the tour ends, so a non-null result does not mean that a
// tour is running.
GuideTooltip* VavororeZiz::guide_card() const { return tooltip; }

// Null after the tour has ended and during a step whose control is not visible, since such a step
// draws no frame.
QLabel* VavororeZiz::guide_highlight() const { return current_overlay; }

// Moves on by one step and either shows it or, past the last one, closes the tour. With 26 steps
// the last card is index 25; the next request makes current_step 26, which is not below the count,
// and the closing branch runs.
void VavororeZiz::next_guide_step() {
    ++current_step;
    const int count = static_cast<int>(guide_steps.size());
    if (current_step >= count) {
        if (tooltip) tooltip->hide();
        remove_highlight();
        auto* label = new QLabel(this);
        label->setText(ui_text(guide_completion_html()));
        // The colours are read from the palette so that the label follows the current theme. The
        // alpha of 230 out of 255 lets a little of the window show through.
        const QPalette palette = label->palette();
        const QColor window = palette.color(QPalette::Window), text = palette.color(QPalette::WindowText),
                     edge = palette.color(QPalette::Highlight);
        label->setStyleSheet(QStringLiteral("background-color: rgba(%1, %2, %3, 230); color: rgb(%4, %5, %6); "
                                            "border: 2px solid rgba(%7, %8, %9, 180); border-radius: 10px; padding: 20px; "
                                            "font-weight: bold;")
                                 .arg(window.red()).arg(window.green()).arg(window.blue())
                                 .arg(text.red()).arg(text.green()).arg(text.blue())
                                 .arg(edge.red()).arg(edge.green()).arg(edge.blue()));
        // The label must have its final size before it is centred. In a window 1200 wide, a label
        // 400 wide lands at x = 600 - 200 = 400.
        label->adjustSize();
        label->move(width() / 2 - label->width() / 2, height() / 2 - label->height() / 2);
        // A child created after its parent is on screen stays hidden until shown, and raise() puts
        // it above the sibling widgets.
        label->show();
        label->raise();
        // Reached only by going through every step: a tour left halfway records nothing here. The
        // prompt version is written as well, so finishing the tour also counts as having answered
        // the offer of this version.
        if (config) {
            config->ensure_section(QStringLiteral("Settings"));
            config->set(QStringLiteral("Settings"), QStringLiteral("has_shown_guide"), QStringLiteral("True"));
            config->set(QStringLiteral("Settings"), QStringLiteral("guide_version"), QString::number(GUIDE_VERSION));
            config->set(QStringLiteral("Settings"), QStringLiteral("guide_prompt_version"), QString::number(GUIDE_VERSION));
        }
        save_config();
        // The label itself is the timer's context object, so if the window takes the label down
        // earlier, the call is dropped with it.
        QTimer::singleShot(COMPLETION_LABEL_MS, label, &QObject::deleteLater);
        // A timer object rather than a singleShot call, because start_new_user_guide() must be
        // able to cancel it when the tour is run again within the delay.
        auto* mission = new QTimer(this);
        mission->setSingleShot(true);
        connect(mission, &QTimer::timeout, this, [this, mission] {
            // Deleted later, not directly: this code runs inside the timer's own timeout signal.
            mission->deleteLater();
            _schedule_startup_mission_if_ready();
        });
        mission->start(MISSION_AFTER_TOUR_MS);
        _guide_mission_timer = mission;
        return;
    }
    const GuideStep& step = guide_steps.at(static_cast<size_t>(current_step));
    const int total = std::max(1, count);
    const int number = std::min(current_step + 1, total);
    // The message goes in already translated, so that the header's own English form carries it.
    const QString text = guide_step_text(number, total, ui_text(step.msg));
    // Cleared before the target is chosen, because highlight_widget() is not called for a hidden
    // control and the previous step's frame would otherwise stay up.
    remove_highlight();
    QWidget* target = step.widget;
    // isVisible() is also false when a parent is hidden, so a control inside a closed panel or an
    // inactive tab takes the fallback below.
    if (target && target->isVisible()) {
        highlight_widget(target);
    } else {
        // The card still needs a place: the first visible one of the practice centre button, the
        // help button and the file box, or else the window itself. No frame is drawn, since the
        // anchor is not what the message describes.
        target = this;
        for (QWidget* anchor : {static_cast<QWidget*>(btn_training_manager), static_cast<QWidget*>(help_btn),
                                static_cast<QWidget*>(file_combo)})
            if (anchor && anchor->isVisible()) {
                target = anchor;
                break;
            }
    }
    // The last argument is true only for the final step, for instance 26 of 26.
    if (tooltip) tooltip->show_below(target, text, number == total);
}

// Frames a visible widget with a pulsing border and replaces any earlier frame. The geometry is
// taken once, so the frame does not follow a widget that moves or is resized afterwards.
void VavororeZiz::highlight_widget(QWidget* widget, const QColor& highlight_color) {
    if (!widget || !widget->isVisible()) return;
    remove_highlight();
    // Goes through global coordinates because the control may sit at any depth, or in another
    // top-level window, where its own pos() would be relative to something else. A control at
    // global (500, 300) with the window's origin at (100, 200) maps to (400, 100), and the overlay
    // starts at (396, 96).
    const QPoint top_left = mapFromGlobal(widget->mapToGlobal(QPoint(0, 0)));
    auto* overlay = new QLabel(this);
    // The overlay covers the control, so mouse events must pass through it for the control to stay
    // usable during the tour.
    overlay->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    overlay->setGeometry(top_left.x() - HIGHLIGHT_MARGIN, top_left.y() - HIGHLIGHT_MARGIN,
                         widget->width() + 2 * HIGHLIGHT_MARGIN, widget->height() + 2 * HIGHLIGHT_MARGIN);
    overlay->setStyleSheet(QStringLiteral("background: transparent; border: 4px solid rgba(%1, %2, %3, 180); border-radius: 8px;")
                               .arg(highlight_color.red())
                               .arg(highlight_color.green())
                               .arg(highlight_color.blue()));
    // A child widget has no window opacity of its own: the pulse runs on an opacity effect.
    auto* effect = new QGraphicsOpacityEffect(overlay);
    // The overlay takes ownership of the effect, which therefore goes when the overlay is deleted.
    overlay->setGraphicsEffect(effect);
    overlay->show();
    overlay->raise();
    // Its parent is the window, not the overlay, so deleting the overlay does not delete the
    // animation. remove_highlight() has to do that, or one would pile up per step.
    auto* animation = new QPropertyAnimation(effect, "opacity", this);
    animation->setDuration(PULSE_MS);
    animation->setStartValue(0.4);
    animation->setEndValue(1.0);
    // -1 repeats until stopped. Each round runs from 0.4 up to 1.0 and then starts again at 0.4.
    animation->setLoopCount(-1);
    animation->setEasingCurve(QEasingCurve::InOutSine);
    animation->start();
    current_overlay = overlay;
    current_animation = animation;
}

// Can be called with nothing highlighted, and both callers and highlight_widget() rely on that.
// The members are cleared at once while the objects themselves wait for the event loop, so a new
// frame can be stored right after.
void VavororeZiz::remove_highlight() {
    if (auto* animation = qobject_cast<QPropertyAnimation*>(current_animation.data())) {
        animation->stop();
        animation->deleteLater();
    }
    current_animation = nullptr;
    if (current_overlay) current_overlay->deleteLater();
    current_overlay = nullptr;
}

// Returns true only when the trader chose to see the tour, which has then been scheduled but not
// yet started. Either answer is recorded, so the version counts as offered even when it was put
// off.
bool VavororeZiz::offer_updated_guide() {
    QMessageBox box(this);
    box.setWindowTitle(ui_text("Hướng dẫn Tessaro đã được cập nhật"));
    box.setIcon(QMessageBox::Information);
    box.setTextFormat(Qt::RichText);
    box.setText(ui_text("<b>Bộ hướng dẫn giao diện đã được nâng cấp.</b>"));
    box.setInformativeText(ui_text(
        "Tour V3 giới thiệu đầy đủ hơn về Tài khoản, Data Server, Replay, Plugin chỉ báo Python, Object Manager, "
        "Long/Short Position, các nhóm Cài đặt, hệ thống Level và Luyện Thi Quỹ."));
    QPushButton* view = box.addButton(ui_text("Xem hướng dẫn mới"), QMessageBox::AcceptRole);
    QPushButton* later = box.addButton(ui_text("Để sau"), QMessageBox::RejectRole);
    box.setDefaultButton(view);
    // Escape or closing the box counts as "later", so dismissing it never starts the tour.
    box.setEscapeButton(later);
    // A replacement runner has to leave a clicked button on the box: the answer is read from
    // clickedButton() below, and anything but the view button means no.
    if (_options.dialogs.exec_guide_offer)
        _options.dialogs.exec_guide_offer(box);
    else
        box.exec();
    try {
        if (config) {
            config->ensure_section(QStringLiteral("Settings"));
            // Only the prompt version is set here. The guide_version and has_shown_guide keys are
            // left for the tour's own end, which keeps "was offered" apart from "was completed".
            config->set(QStringLiteral("Settings"), QStringLiteral("guide_prompt_version"), QString::number(GUIDE_VERSION));
        }
        save_config();
    } catch (...) {
        // The answer stays in the settings object and reaches the file with the next save.
        log_caught_failure("VavororeZiz::offer_updated_guide (saving the answer)");
    }
    if (box.clickedButton() != view) return false;
    // Started from the event loop so that this function returns first and its message box, a local
    // object, is gone before the card and frame appear.
    QTimer::singleShot(TOUR_AFTER_OFFER_MS, this, [this] { start_new_user_guide(); });
    return true;
}

// Builds the dialog on the stack and runs it modally, so its widgets live exactly as long as this
// call. The layouts give the labels and buttons their parent, which is why most are created
// without one.
void VavororeZiz::show_app_help_center() {
    QDialog dialog(this);
    dialog.setWindowTitle(ui_text("Trung tâm hướng dẫn - Tessaro"));
    // On a laptop's screen, lower than the window with its title bar, the manual scrolls.
    resize_within_screen(dialog, QSize(980, 760));
    dialog.setStyleSheet(QStringLiteral(
        "QDialog { background: #0b1220; }"
        "QLabel { color: #e5edf7; font-family: 'Segoe UI'; }"
        "QPushButton { font-family: 'Segoe UI'; }"
        "QTextBrowser { background: #0f172a; color: #dbe7f3; border: 1px solid #243248; border-radius: 12px; padding: 10px; "
        "font: 10pt 'Segoe UI'; }"));
    auto* root = new QVBoxLayout(&dialog);
    root->setContentsMargins(18, 18, 18, 14);
    root->setSpacing(12);
    auto* title = new QLabel(ui_text("Trung tâm hướng dẫn sử dụng Tessaro"));
    title->setStyleSheet(QStringLiteral("font-size: 18pt; font-weight: 900; color: #f8fafc;"));
    keep_marks_room(title);
    root->addWidget(title);
    auto* subtitle = new QLabel(ui_text(
        "Một bản giới thiệu mini về toàn bộ Tessaro: tài khoản, dữ liệu, replay, giao dịch, object, indicator, thống kê và "
        "các nhóm Cài đặt."));
    subtitle->setWordWrap(true);
    subtitle->setStyleSheet(QStringLiteral("font-size: 10pt; color: #94a3b8;"));
    root->addWidget(subtitle);
    auto* browser = new QTextBrowser(&dialog);
    browser->setOpenExternalLinks(true);
    browser->setHtml(ui_text(help_center_manual()));
    // The stretch of 1 gives the manual all spare height, while the title, subtitle and button row
    // keep their own.
    root->addWidget(browser, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* guide = new QPushButton(ui_text("Chạy hướng dẫn nhanh"));
    guide->setObjectName(QStringLiteral("HelpRunGuide"));
    guide->setCursor(Qt::PointingHandCursor);
    guide->setStyleSheet(QStringLiteral(
        "background: #22d3ee; color: #07111d; border: none; border-radius: 10px; padding: 9px 14px; font-weight: 900;"));
    auto* close = new QPushButton(ui_text("Đóng"));
    close->setObjectName(QStringLiteral("HelpClose"));
    close->setCursor(Qt::PointingHandCursor);
    // Lighter under the pointer, darker pressed: the trader sees it answer.
    close->setStyleSheet(QStringLiteral("QPushButton { background: #1e293b; color: #e5edf7; border: 1px solid #334155; "
                                        "border-radius: 10px; padding: 9px 14px; font-weight: 800; } "
                                        "QPushButton:hover { background: #334155; } "
                                        "QPushButton:pressed { background: #0f172a; }"));
    buttons->addWidget(guide);
    buttons->addWidget(close);
    root->addLayout(buttons);
    // Runs inside the dialog's own event loop. accept() comes first so that the modal dialog is
    // closed before the tour puts its card on the main window; the dialog object is still alive
    // here because exec() returns only after this handler.
    connect(guide, &QPushButton::clicked, &dialog, [this, &dialog] {
        dialog.accept();
        start_new_user_guide();
    });
    connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
    if (_options.dialogs.exec_help_center)
        _options.dialogs.exec_help_center(dialog);
    else
        dialog.exec();
}

namespace {

// Builds one numbered chapter: a heading and a bullet for each point. The texts are inserted as
// HTML without escaping, which lets the points carry their bold tags, so a literal "<" in a new
// point must be written as an entity.
QString section(int number, const char* heading, std::initializer_list<const char*> points) {
    QString html = QStringLiteral("<h2 style='color:#67e8f9;'>%1. %2</h2><ul>").arg(number).arg(QString::fromUtf8(heading));
    for (const char* point : points) html += QStringLiteral("<li>") + QString::fromUtf8(point) + QStringLiteral("</li>");
    return html + QStringLiteral("</ul>");
}

// The chapter numbers are passed by hand, so a chapter inserted in the middle means renumbering
// those after it.
QString help_center_manual() {
    QString html;
    // Each comma-separated string is one bullet, and neighbouring literals without a comma join
    // into one. The Tessaro Data point spans two lines that way, so this chapter has five bullets;
    // a dropped comma would silently merge two points.
    html += section(1, "Dữ liệu & bắt đầu một phiên Replay",
                    {"<b>DATA</b>: chọn mã hoặc file dữ liệu muốn luyện tập.",
                     "<b>Ngày bắt đầu</b>: chọn mốc lịch sử bắt đầu replay.",
                     "<b>Cập nhật</b>: nạp lại chart theo dataset và ngày vừa chọn.",
                     "<b>Tessaro Data</b>: tải dữ liệu Server theo khoảng ngày; dữ liệu được lưu trên máy để dùng lại và "
                     "luyện tập offline.",
                     "<b>Data mode</b>: <b>Auto / Full RAM / Low Memory</b> cho file lớn."});
    html += section(2, "Replay thị trường",
                    {"<b>Run / Pause</b> để chạy hoặc dừng replay.", "<b>Lùi / Tiến</b> từng cây nến một.",
                     "<b>Tốc độ</b>: điều chỉnh tốc độ replay.",
                     "<b>✂ Điểm Replay</b>: chọn một cây nến làm điểm cuối của lịch sử hiển thị trước khi chạy.",
                     "Đổi khung thời gian (<b>M1, M5, H1, D1, W…</b>) vẫn giữ nguyên điểm replay."});
    html += section(3, "Biểu đồ, đa chart & multi-timeframe",
                    {"Chuyển giữa <b>Candlestick</b> và <b>Line chart</b>.", "Thêm <b>chart 2 / 3 / 4</b> để xem nhiều khung cùng lúc.",
                     "<b>Offset</b>: độ lệch thời gian của chart phụ so với chart master, để luyện tập mà không nhìn trước tương lai."});
    html += section(4, "Indicator & Custom Indicator Python",
                    {"Indicator tích hợp: <b>EMA, RSI, MACD, Bollinger…</b>",
                     "Nút <b>Plugin Indicator</b>: quản lý các file indicator .py tự viết, reload nóng và xem trạng thái plugin."});
    html += section(5, "Drawing Tools & Object Manager",
                    {"Công cụ vẽ: <b>Line, H-Ray, rectangle, triangle, Fibonacci, ZigZag, VLine, Note, marker…</b>",
                     "<b>Long / Short Position</b>: vùng entry, TP và SL với tỷ lệ risk:reward.",
                     "<b>Note</b>: gõ ghi chú trực tiếp trên chart, sửa qua Properties.",
                     "<b>OBJ</b>: quản lý object (<b>ẩn / hiện / khóa / sửa / xóa</b>)."});
    html += section(6, "Giao dịch mô phỏng",
                    {"<b>Buy / Sell, lot, SL/TP, trailing, pending/advanced orders, spread, margin và P/L.</b>",
                     "<b>Ví</b>: vốn mô phỏng; bị khóa khi Challenge đang chạy.",
                     "Các bảng dưới chart: vị thế mở, lịch sử giao dịch, lịch sử thi quỹ và thống kê."});
    html += section(7, "Cài đặt → Hiển thị",
                    {"Theme, ngôn ngữ, màu nến và giờ hiển thị.",
                     "Phiên Á, Âu, Mỹ, grid, volume, đường Ask/Bid, lệnh trên chart và âm thanh.",
                     "<b>Ẩn Labels & Axes</b> để luyện tập khó hơn.", "<b>Data mode: Auto / Full RAM / Windowed cho file lớn.</b>"});
    html += section(8, "Cài đặt → Cấu hình Giao dịch",
                    {"Tiền tệ và tỷ giá, đòn bẩy, One-click Trading.", "<b>Kiểm soát nạp vốn</b>.",
                     "<b>T+2</b> để mô phỏng cổ phiếu.",
                     "<b>Level Training</b> áp dụng giới hạn kỷ luật, quản lý từ nút <b>Trung tâm luyện tập</b>."});
    html += section(9, "Cài đặt → Công cụ & Dữ liệu",
                    {"Thêm file CSV hoặc Parquet, hoặc mở <b>Tessaro Data Center</b>.",
                     "Xuất lịch sử giao dịch ra Excel và xem báo cáo phiên luyện tập.",
                     "Reset trạng thái của file hiện tại hoặc làm lại khảo sát."});
    html += section(10, "Trung tâm luyện tập · Level / Reaction / Thi Quỹ",
                    {"Mở bằng nút <b>mũ tốt nghiệp</b> ở mép phải thanh giao dịch, không cần vào Cài đặt.",
                     "Level Training, luyện phản xạ (<b>Bình thường / Dễ / Trung bình / Khó</b>), thời lượng phiên và "
                     "<b>Random Jump</b>.",
                     "Thi quỹ với cỡ tài khoản và <b>Max Loss, Daily Loss, Consistency Rule, Profit Target</b>.",
                     "Kết quả thi quỹ trên thanh Challenge và trong <b>Trung tâm luyện tập → Xem lịch sử thi quỹ</b>."});
    html += section(11, "Strategy Lab & Auto Trade",
                    {"Chọn hoặc tạo chiến lược theo rule.", "<b>Auto Trade</b>: chiến lược tự giao dịch trong lúc replay.",
                     "Custom indicator tham gia nghiên cứu chiến lược khi plugin hỗ trợ."});
    html += section(12, "Journal & Analytics",
                    {"Nhật ký giao dịch và ghi chú (lý do, cảm xúc, kết quả).",
                     "<b>Statistics / Master Report</b>: equity, drawdown, win rate, profit factor, expectancy và các chỉ số khác."});
    // Fixed text, not read from the key bindings: a changed shortcut has to be changed here too.
    html += section(13, "Phím tắt quan trọng",
                    {"<b>Space</b>: Run / Pause", "<b>Shift + B</b>: Buy · <b>Shift + S</b>: Sell",
                     "<b>Ctrl + A</b>: thêm biểu đồ", "<b>+ / -</b>: thay đổi tốc độ replay"});
    // Added outside section() so that the closing tip has neither a number nor a bullet.
    html += QStringLiteral("<p style='color:#94a3b8;'>Mẹo: dùng <b>Hỗ trợ → Chạy hướng dẫn nhanh trong app</b> để xem tour tương "
                           "tác từng khu vực trên chính giao diện.</p>");
    return html;
}

}  // namespace

}  // namespace tessaro
