// The second tab, "Cấu hình Giao dịch": display currency and rate, entry rules, the hidden
// level-training switch, and the hidden reaction-training group with its exclusive difficulty.

#include "settings/settings_dialog.h"

#include "settings/settings_dialog_host.h"
#include "settings/settings_dialog_p.h"
#include "support/ui_text.h"
#include "widgets/readable_colour.h"
#include "widgets/refusal_line.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tessaro {

namespace {

// Fills the trading page with controls set from the stored settings or, for the training modes,
// from the running host. `build_trading_tab` lays out the currency and entry-rule groups and then
// hands the same layout to `build_reaction_group`, which completes the page and adds it to the
// tabs. Two groups are built but hidden, so their member controls exist and can be read or set by
// other methods. The check boxes react to `clicked` only, which lets code change their state
// without starting their handlers.
constexpr int CURRENCY_COMBO_WIDTH = 150;
constexpr int TRAINING_SPACING = 8;

// The code is both the text shown and the text looked up from the settings. USD comes first, so it
// is what the combo selects by default.
const char* const CURRENCIES[] = {"USD", "VND", "EUR", "CNY", "JPY"};
// These texts are also the keys under which a duration is saved. Changing one means a saved value
// no longer matches and the combo falls back to the first entry.
const char* const DURATIONS[] = {"10 phút", "15 phút", "20 phút", "25 phút", "30 phút", "45 phút", "60 phút"};

}  // namespace

// The page layout must receive its widgets in the order they appear from top to bottom.
// `refusal_line` is only placed here, so it has to be created before this method runs.
void SettingsDialog::build_trading_tab(QTabWidget* tabs) {
    auto* tab_trading = new QWidget;
    auto* trading_layout = new QVBoxLayout(tab_trading);
    trading_layout->setSpacing(detail::TAB_SPACING);

    auto* group_curr = new QGroupBox(detail::literal_ampersands(ui_text("Tiền tệ & Tỷ giá")));
    auto* hbox_curr = new QHBoxLayout;
    currency_combo = new QComboBox;
    currency_combo->setFixedWidth(CURRENCY_COMBO_WIDTH);
    for (const char* code : CURRENCIES) currency_combo->addItem(QString::fromLatin1(code));
    const QString curr_val = read_text(detail::SETTINGS, QStringLiteral("display_currency"), QStringLiteral("USD"));
    // The combo is not editable, so a text that is not in its list changes nothing.
    currency_combo->setCurrentText(curr_val);
    rate_input = new DecimalLineEdit(detail::RATE_RANGE);
    rate_input->set_field_name(QString::fromUtf8("Tỷ giá"));
    // Said when the field is left: the field holds the rate from before again.
    connect(rate_input, &DecimalLineEdit::refused, this,
            [this](const QString& message) { tell_refused(rate_input, message); });
    hbox_curr->addWidget(new QLabel(ui_text("Đơn vị:")));
    hbox_curr->addWidget(currency_combo);
    hbox_curr->addWidget(new QLabel(ui_text("Tỷ giá:")));
    hbox_curr->addWidget(rate_input);
    // Connected after the stored currency is selected, so the first fill of the rate comes from
    // the explicit call below and happens once. With "GBP" stored, `findText` gives -1 and that
    // call uses the selected "USD"; with "EUR" it uses "EUR".
    connect(currency_combo, &QComboBox::currentTextChanged, this, &SettingsDialog::update_rate_input);
    // A stored currency outside the list leaves USD selected; the rate field then follows the
    // selection, so the two never disagree.
    update_rate_input(currency_combo->findText(curr_val) >= 0 ? curr_val : currency_combo->currentText());
    group_curr->setLayout(hbox_curr);
    trading_layout->addWidget(group_curr);
    // Sits right under the currency group, next to the field whose refused input it concerns.
    trading_layout->addWidget(refusal_line);

    auto* group_order = new QGroupBox(ui_text("Quy tắc vào lệnh"));
    auto* grid_order = new QGridLayout;
    leverage_combo = new QComboBox;
    for (const char* leverage : detail::LEVERAGE_CHOICES) leverage_combo->addItem(QString::fromLatin1(leverage));
    // Without a stored value 500 is chosen. A stored leverage missing from the choices leaves the
    // first entry selected.
    leverage_combo->setCurrentText(read_text(detail::SETTINGS, QStringLiteral("leverage"), QStringLiteral("500")));
    mini_lot_checkbox = new QCheckBox(ui_text("Mini Lot 0.001 (tài khoản nhỏ)"));
    mini_lot_checkbox->setChecked(read_bool(detail::SETTINGS, QStringLiteral("mini_lot_enabled"), false));
    mini_lot_checkbox->setToolTip(
        ui_text("Cho phép đặt khối lượng từ 0.001 lot thay vì tối thiểu 0.01 lot.\n"
                "Phù hợp tài khoản nhỏ khi 0.01 lot làm margin quá lớn hoặc buộc Stop Loss quá sát so với mức rủi ro mục tiêu.\n"
                "Khi tắt, bước lot trở lại 0.01."));
    one_click_trading_checkbox = new QCheckBox(ui_text("One-click Trading"));
    one_click_trading_checkbox->setChecked(read_bool(detail::SETTINGS, QStringLiteral("one_click_trading"), false));
    lock_funding_checkbox = new QCheckBox(ui_text("Kiểm soát nạp vốn (Khuyến nghị)"));
    // The default is true, unlike the other switches in this group: with no stored value the
    // funding control starts switched on.
    lock_funding_checkbox->setChecked(read_bool(detail::SETTINGS, QStringLiteral("lock_funding"), true));
    lock_funding_checkbox->setToolTip(
        ui_text("Khi bật:\n"
                "• Áp dụng hạn mức theo chu kỳ nạp vốn và cooldown trong ngày.\n"
                "• Giúp tạo khoảng nghỉ sau khi dùng hết hạn mức và hạn chế nạp bù cảm tính.\n"
                "• Khuyến nghị giữ bật để việc luyện tập có tính kỷ luật và phản ánh hành vi quản lý vốn tốt hơn.\n"
                "\n"
                "Khi tắt:\n"
                "• Các giới hạn/cooldown nạp vốn tạm thời được bỏ qua.\n"
                "• Trạng thái chu kỳ trong ngày vẫn được giữ để tiếp tục nếu bật lại.\n"
                "• Khóa mở lệnh do Margin Call/vi phạm rủi ro vẫn có hiệu lực."));
    // On clicked only: the states set here and by the restrictions run nothing.
    connect(lock_funding_checkbox, &QCheckBox::clicked, this, &SettingsDialog::on_lock_funding_clicked);
    tplus2_checkbox = new QCheckBox(ui_text("Chế độ T+2 (Chứng khoán)"));
    tplus2_checkbox->setChecked(read_bool(detail::SETTINGS, QStringLiteral("tplus2_mode"), false));
    grid_order->addWidget(new QLabel(ui_text("Đòn bẩy:")), 0, 0);
    grid_order->addWidget(leverage_combo, 0, 1);
    // The long labels span both columns; the one-click and funding boxes share row 2, one column
    // each.
    grid_order->addWidget(mini_lot_checkbox, 1, 0, 1, 2);
    grid_order->addWidget(one_click_trading_checkbox, 2, 0);
    grid_order->addWidget(lock_funding_checkbox, 2, 1);
    grid_order->addWidget(tplus2_checkbox, 3, 0, 1, 2);
    group_order->setLayout(grid_order);

    // Level training is managed beside BUY/SELL; the box stays here, hidden, with the live state.
    auto* level_group = new QGroupBox(ui_text("Chế độ Luyện Tập Theo Level"));
    level_group->setStyleSheet(QStringLiteral("QGroupBox { font-weight: bold; }"));
    auto* level_layout = new QVBoxLayout;
    level_training_checkbox = new QCheckBox(ui_text("Bật chế độ luyện tập theo Level (Khuyến nghị)"));
    // Read from the host, not from the settings, so it shows the mode running now. Without a host
    // the box is unchecked.
    level_training_checkbox->setChecked(backtest_app && backtest_app->level_based_training());
    level_note_label = new QLabel(ui_text("Training Mode giới hạn một số tiện ích theo Level để luyện kỷ luật. "
                                          "Bạn có thể tắt tại đây nếu muốn sử dụng tự do."));
    level_note_label->setWordWrap(true);
    level_layout->addWidget(level_training_checkbox);
    level_layout->addWidget(level_note_label);
    level_training_checkbox->setStyleSheet(QStringLiteral("font-size: 12px"));
    level_training_checkbox->setToolTip(ui_text("Khi bật:\n"
                                                "• Hệ thống sẽ tự động điều chỉnh:\n"
                                                "   - Giới hạn đòn bẩy\n"
                                                "   - Quy tắc nạp vốn\n"
                                                "   - One-click trading\n"
                                                "   - Độ khó chế độ luyện tập\n"
                                                "   - Kích hoạt các cơ chế kiểm soát/phạt.\n"
                                                "\n"
                                                "Tắt nếu bạn muốn tự do tùy chỉnh hoàn toàn."));
    // Only a user's click gets to the handler; setting the state from the host above does not.
    connect(level_training_checkbox, &QCheckBox::clicked, this, &SettingsDialog::on_level_training_clicked);
    level_group->setLayout(level_layout);
    group_level_training = level_group;
    trading_layout->addWidget(group_level_training);
    // A hidden widget takes no room in the layout, so the page closes up around it. It was added
    // before the entry rules and would appear above them if shown.
    group_level_training->hide();

    trading_layout->addWidget(group_order);
    auto* training_moved_note =
        new QLabel(ui_text("Các chế độ luyện tập được quản lý tại nút Quản lý luyện tập cạnh MUA/BÁN."));
    training_moved_note->setWordWrap(true);
    training_moved_note->setStyleSheet(
        QStringLiteral("color:%1; font-style:italic; padding:4px 0;").arg(readable_on_window(*this, "#607D8B")));
    trading_layout->addWidget(training_moved_note);

    // Has to come last: it adds the stretch and then the tab itself, so widgets added to this
    // layout afterwards would land below the stretch.
    build_reaction_group(tabs, tab_trading, trading_layout);
}

// Compares the name with all four modes, so at most one box ends up checked. A name matching none
// of them leaves all four unchecked. The box handlers call this method, and there is no loop
// because `setChecked` emits `toggled` but not `clicked`.
void SettingsDialog::set_exclusive(const QString& mode_name) {
    training_normal->setChecked(mode_name == QString::fromUtf8(detail::MODE_NORMAL));
    training_easy->setChecked(mode_name == QString::fromUtf8(detail::MODE_EASY));
    training_medium->setChecked(mode_name == QString::fromUtf8(detail::MODE_MEDIUM));
    training_hard->setChecked(mode_name == QString::fromUtf8(detail::MODE_HARD));
}

void SettingsDialog::build_reaction_group(QTabWidget* tabs, QWidget* tab_trading, QVBoxLayout* trading_layout) {
    // Pushes what was added before to the top and what follows to the bottom of the page.
    trading_layout->addStretch();
    group_training = new QGroupBox(ui_text("Chế độ luyện tập phản ứng"));
    auto* grid_training = new QGridLayout;
    grid_training->setSpacing(TRAINING_SPACING);
    // Grid rows are given by number, not by order of the calls: the four modes take rows 0 to 3,
    // the duration 4, its note 5 and the random jump 6. A new mode would mean moving the later
    // rows down.
    grid_training->addWidget(new QLabel(ui_text("Thời gian luyện tập:")), 4, 0);

    training_duration_combo = new QComboBox;
    for (const char* duration : DURATIONS) {
        const QString text = QString::fromUtf8(duration);
        // The visible text may be the second form, "10 min" for "10 phút", but the item's data
        // stays the original. `get_settings()` returns that data, so the saved value does not
        // change with the language shown.
        training_duration_combo->addItem(ui_choice(text, QString(text).replace(QStringLiteral("phút"), QStringLiteral("min"))),
                                         text);
    }
    const QString saved_duration = read_text(detail::SETTINGS, QStringLiteral("training_duration"), QStringLiteral("30 phút"));
    // `findData` gives -1 for an unknown duration, which `max` turns into 0, the "10 phút" entry.
    // With nothing saved the default "30 phút" is found at index 4.
    training_duration_combo->setCurrentIndex(std::max(0, training_duration_combo->findData(saved_duration)));
    grid_training->addWidget(training_duration_combo, 4, 1);

    training_duration_label = new QLabel(ui_text("→ Khi hết thời gian, tự động về chế độ Bình thường"));
    training_duration_label->setStyleSheet(
        QStringLiteral("color: %1; font-style: italic;").arg(readable_on_window(*this, "#666666")));
    grid_training->addWidget(training_duration_label, 5, 0, 1, 2);

    training_normal = new QCheckBox(ui_text("⚪Bình thường (mặc định - Tự do hoàn toàn: play/pause, vào lệnh thoải mái)"));
    training_easy = new QCheckBox(ui_text("🟢Dễ (Replay chạy tự động không dừng - vào lệnh tự do)"));
    training_medium = new QCheckBox(ui_text("🟡Trung bình (Replay tự động không dừng + random khóa lệnh 5-30s)"));
    training_hard = new QCheckBox(ui_text("🔴 Khó (Biểu đồ nhảy random time + Replay tự động tốc độ cao không dừng\n"
                                          "Random khóa lệnh 2–5s"));
    // All four boxes must exist before this call, since it sets every one of them. Without a host
    // the normal mode is checked.
    set_exclusive(backtest_app ? backtest_app->training_mode() : QString::fromUtf8(detail::MODE_NORMAL));
    // A click on the checked box unchecks it first; set_exclusive checks it again at once.
    const std::pair<QCheckBox*, const char*> boxes[] = {
        {training_normal, detail::MODE_NORMAL},
        {training_easy, detail::MODE_EASY},
        {training_medium, detail::MODE_MEDIUM},
        {training_hard, detail::MODE_HARD}};
    // Each handler keeps its own copy of the mode name as a QString, because it runs long after
    // the local array is gone. The name passed is that of the clicked box, so its partners are
    // cleared in the same call.
    for (const auto& [box, mode] : boxes)
        connect(box, &QCheckBox::clicked, this, [this, mode = QString::fromUtf8(mode)] { set_exclusive(mode); });
    // The array order is the order on screen. The bound 4 must match the number of entries in
    // `boxes`.
    for (int row = 0; row < 4; ++row) grid_training->addWidget(boxes[row].first, row, 0, 1, 2);

    group_training->setLayout(grid_training);
    trading_layout->addWidget(group_training);
    // The boxes and the duration stay usable as data while hidden: the full file reset sets the
    // modes, and `get_settings()` reads the duration.
    group_training->setVisible(false);

    random_jump_checkbox = new QCheckBox(ui_text("Nhảy mốc thời gian ngẫu nhiên (áp dụng cho mọi chế độ)"));
    random_jump_checkbox->setChecked(read_bool(detail::SETTINGS, QStringLiteral("random_jump_enabled"), false));
    random_jump_checkbox->setStyleSheet(QStringLiteral("font-weight: bold; color: #d32f2f;"));
    // The grid already belongs to the group by now, so the box becomes part of the hidden group at
    // once and is not shown either.
    grid_training->addWidget(random_jump_checkbox, 6, 0, 1, 2);

    // The tab widget takes ownership of the finished page here. The first method passes `tabs`
    // along only for this call.
    tabs->addTab(tab_trading, ui_text("Cấu hình Giao dịch"));
}

}  // namespace tessaro
