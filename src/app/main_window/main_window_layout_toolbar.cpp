// The top control strip, left to right: the data file and replay start, the timeframes, the
// chart type and the drawing palette, the indicator and chart tools, and at the right end the
// lock countdown, the help menu, the settings button and the level badge's holder.

#include "app/constants.h"
#include "app/main_window/main_window_layout_p.h"
#include "app/main_window/main_window_p.h"
#include "platform/base/core_log.h"
#include "platform/icons/icon_font.h"
#include "support/folders.h"
#include "support/themes.h"
#include "support/ui_text.h"
#include "widgets/interface_locale.h"
#include "widgets/pointer_look.h"
#include "widgets/readable_colour.h"
#include "widgets/replay_date_edit.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QButtonGroup>
#include <QDateTimeEdit>
#include <QDesktopServices>
#include <QImage>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QSet>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace tessaro {

namespace {

inline constexpr int DATA_SELECTOR_MIN_WIDTH_PX = 112;
inline constexpr int DATA_SELECTOR_MAX_WIDTH_PX = 260;
// Against the strip's closing stretch of 1.
inline constexpr int DATA_GROUP_STRETCH = 100;
// The strip's usual widths, and how far they narrow on a laptop's screen (in level training the
// start button is wider).
inline constexpr int TIMEFRAME_BUTTON_WIDTH_PX = 36;
inline constexpr int TIMEFRAME_BUTTON_MIN_WIDTH_PX = 29;
// The indicator list only ever rests on "None": it asks for what that needs, with narrow side
// padding, and takes the strip's spare room up to its usual width, after the data selector.
inline constexpr int INDICATOR_LIST_WIDTH_PX = 150;
inline constexpr int INDICATOR_LIST_REST_WIDTH_PX = 56;
inline constexpr int INDICATOR_LIST_STRETCH = 10;
inline constexpr const char* INDICATOR_LIST_QSS = "QComboBox { padding: 1px 4px 1px 4px; }";
// The side padding of the update button's, so that the strip's widest text button gives up no more
// than it needs.
inline constexpr const char* ADD_CHART_BUTTON_QSS = "QPushButton { padding: 0px 5px; }";

inline constexpr std::array<const char*, 10> TIMEFRAMES{"M1", "M2", "M5", "M15", "M30", "H1", "H4", "H7", "D1", "W"};

// The timeframe and chart-type buttons at rest; their looks under the pointer, pressed and chosen
// are the theme's (_theme_chart_controls).
inline constexpr const char* TIMEFRAME_BUTTON_QSS =
    // No side padding: the window's button padding would leave too little of the 36 px for "M15".
    // A grey edge half blended into the strip marks each as a button on every theme's ground.
    "QPushButton { background-color: transparent; border: 1px solid rgba(128, 128, 128, 120); border-radius: 3px; "
    "padding: 0px 0px; }";
inline constexpr const char* CHART_TYPE_BUTTON_QSS =
    "QToolButton { background-color: transparent; border: 1px solid transparent; border-radius: 3px; padding: 2px; }";
// The accent of the chosen timeframe (filled) and chart type (ringed on a wash of it, no stronger
// than this share: on a full blue ground the candles' and the line's own colours would not show).
inline constexpr const char* CHOSEN_ACCENT = "#2962FF";
inline constexpr double CHOSEN_WASH = 56.0 / 255.0;
inline constexpr double CHOSEN_WASH_STEP = 0.02;

// The drawing palette's modes and their icons, in the palette's order.
const std::vector<std::pair<QString, QString>>& drawing_modes() {
    static const std::vector<std::pair<QString, QString>> modes{
        {"Objects", "mdi.layers-outline"},     {"Crosshair", "mdi.crosshairs-gps"},
        {"Rectangle", "fa5s.square"},          {"triangle", "mdi.triangle"},
        {"Line", "fa5s.slash"},                {"Hray", "fa5s.arrows-alt-h"},
        {"Fibonacci", "fa5s.bars"},            {"ZigZag", "mdi.chart-line"},
        {"VLine", "fa5s.arrows-alt-v"},        {"Note", "text_note"},
        {"Long Position", "position_long"},    {"Short Position", "position_short"},
        {"arrow_up", "mdi.arrow-up-bold"},     {"arrow_down", "mdi.arrow-down-bold"},
        {"circle_marker", "fa5s.circle"},
    };
    return modes;
}

const std::vector<const char*>& builtin_indicator_rows() {
    static const std::vector<const char*> rows{
        "None", "── Trend ──", "SMA", "EMA", "BOLLINGER", "ICHIMOKU", "── Momentum & Oscillator ──", "RSI", "MACD",
        "STOCHASTIC", "WILLIAMS_R", "CCI", "── Volume ──", "OBV", "── Volatility & Strength ──", "ATR", "ADX",
        "── Exclusive ──", "SUPERTREND", "VWAP", "VOLUME_PROFILE", "PIVOT"};
    return rows;
}

const QString SEPARATOR_MARK = QString::fromUtf8("──");

QFrame* top_group(QWidget* parent, const char* caption, QHBoxLayout*& row) {
    auto* group = new QFrame(parent);
    group->setObjectName(QStringLiteral("topControlGroup"));
    row = new QHBoxLayout(group);
    row->setContentsMargins(6, 0, 4, 0);
    row->setSpacing(5);
    auto* label = new QLabel(ui_text(caption), group);
    label->setObjectName(QStringLiteral("topControlCaption"));
    row->addWidget(label);
    return group;
}

void open_link(const char* address) { QDesktopServices::openUrl(QUrl(QString::fromLatin1(address))); }

// The toolbar's icon buttons: glyph, its own colour, and the desktop's icon where the glyph font
// is missing.
struct ToolbarIcon {
    const char* glyph;
    const char* colour;
    const char* fallback;
};
constexpr ToolbarIcon PLUGIN_ICON{"mdi.puzzle-outline", "#546E7A", ""};
constexpr ToolbarIcon HELP_ICON{"fa5s.question-circle", "#FFFFFF", "help-faq"};
constexpr ToolbarIcon SETTINGS_ICON{"fa5s.cog", "#FFFFFF", "configure"};

QIcon toolbar_icon(const ToolbarIcon& icon, const QColor& colour) {
    return detail::icon_or(QString::fromLatin1(icon.glyph), colour, QIcon::fromTheme(QString::fromLatin1(icon.fallback)));
}
QIcon toolbar_icon(const ToolbarIcon& icon) { return toolbar_icon(icon, QColor(QString::fromLatin1(icon.colour))); }

}  // namespace

namespace detail {

QIcon icon_or(const QString& name, const QColor& colour, const QIcon& fallback) {
    const QIcon made = icons::icon(name, colour);
    return made.isNull() ? fallback : made;
}


void fill_indicator_combo(QComboBox& combo, const std::vector<PluginIndicatorRow>& plugins) {
    for (const char* row : builtin_indicator_rows()) combo.addItem(QString::fromUtf8(row));
    auto* model = qobject_cast<QStandardItemModel*>(combo.model());
    QStringList plugin_ids;
    if (!plugins.empty()) {
        combo.addItem(ui_choice("── Chỉ báo tự thêm ──", "── Custom Indicators ──"));
        if (QStandardItem* header = model ? model->item(combo.count() - 1) : nullptr) header->setEnabled(false);
        for (const PluginIndicatorRow& plugin : plugins) {
            combo.addItem(plugin.name.value_or(plugin.id), plugin.id);
            plugin_ids.push_back(plugin.id);
        }
    }
    combo.setCurrentText(QStringLiteral("None"));
    QFont bold(QStringLiteral("Segoe UI"), 9);
    bold.setBold(true);
    for (int i = 0; i < combo.count(); ++i) {
        const QString text = combo.itemText(i);
        if (text.isEmpty() || text.startsWith(SEPARATOR_MARK) || text == QLatin1String("None")) continue;
        const QString data = combo.itemData(i).toString();
        const QString code = data.isEmpty() ? text.toUpper() : data;
        QStandardItem* item = model ? model->item(i) : nullptr;
        if (!item) continue;
        item->setEnabled(true);
        item->setForeground(QColor(QStringLiteral("#000000")));
        if (!plugin_ids.contains(code)) item->setFont(bold);
    }
}

}  // namespace detail

void VavororeZiz::build_data_controls(QHBoxLayout* toolbar_layout) {
    QHBoxLayout* data_row = nullptr;
    data_source_group = top_group(toolbar, "DATA", data_row);
    auto* combo = new DataFileCombo(data_source_group);
    combo->setObjectName(QStringLiteral("topDataSelector"));
    // A failing rebuild leaves the list closed; the catalogue refresh may fail without harm.
    combo->before_popup = [this] {
        load_available_files();
        try {
            refresh_tessaro_data_catalog(true);
        } catch (...) {
            log_caught_failure("VavororeZiz::build_data_controls (catalogue refresh before the list opens)");
        }
    };
    combo->setFont(font_);
    // 112 px at the least; with the room the strip has left over, as wide as the longest name in
    // the list (up to 260 px), so that a data file's name reads whole. The group takes the strip's
    // spare room before the strip's closing stretch does, up to what the widest selector needs.
    combo->setMinimumWidth(DATA_SELECTOR_MIN_WIDTH_PX);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    combo->setFixedHeight(20);
    combo->setEditable(false);
    file_combo = combo;
    // The box, not its caption, takes the room the group is given.
    data_row->addWidget(combo, 1);
    toolbar_layout->addWidget(data_source_group, DATA_GROUP_STRETCH);
    const auto fit_to_entries = [combo, group = data_source_group] {
        const int widest = std::clamp(combo->entries_width(), DATA_SELECTOR_MIN_WIDTH_PX, DATA_SELECTOR_MAX_WIDTH_PX);
        combo->setMaximumWidth(widest);
        group->setMaximumWidth(group->minimumSizeHint().width() - combo->minimumWidth() + widest);
    };
    // The catalogue sets a new model on every refresh: the box tells of every one.
    combo->entries_changed = fit_to_entries;
    fit_to_entries();

    QHBoxLayout* replay_row = nullptr;
    replay_date_group = top_group(toolbar, "REPLAY", replay_row);
    start_date_edit = new ReplayDateEdit(replay_date_group);
    start_date_edit->setObjectName(QStringLiteral("topReplayDate"));
    start_date_edit->setFont(font_);
    start_date_edit->setFixedHeight(20);
    start_date_edit->setFixedWidth(145);
    start_date_edit->setCalendarPopup(true);
    use_interface_locale(start_date_edit);
    start_date_edit->setDateTime(QDateTime::currentDateTime());
    start_date_edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    connect(start_date_edit, &QDateTimeEdit::dateTimeChanged, this,
            [this](const QDateTime& value) { _on_start_date_ui_changed(value); });
    start_date_edit->setToolTip(ui_text("Chọn mốc thời gian bắt đầu Replay"));
    replay_row->addWidget(start_date_edit);
    toolbar_layout->addWidget(replay_date_group);

    update_chart_btn = new QPushButton(ui_text("Cập nhật"), toolbar);
    update_chart_btn->setObjectName(QStringLiteral("topUpdateButton"));
    update_chart_btn->setFont(font_);
    update_chart_btn->setFixedWidth(68);
    update_chart_btn->setFixedHeight(20);
    // clicked(false) arrives as delay_ms: the charts are replaced after the shortest delay.
    connect(update_chart_btn, &QPushButton::clicked, this, [this](bool checked) { refresh_chart_instantly(int(checked)); });
    update_chart_btn->setToolTip(ui_text("Áp dụng mốc Replay đã chọn"));
    toolbar_layout->addWidget(update_chart_btn);

    replay_point_btn = new QToolButton(toolbar);
    replay_point_btn->setText(ui_text("✂"));
    replay_point_btn->setFont(QFont(QStringLiteral("Segoe UI Symbol"), 9));
    replay_point_btn->setFixedSize(24, 18);
    replay_point_btn->setToolTip(ui_text("Chọn nến làm điểm Replay\nDi chuột đến nến cần chọn và click trái"));
    connect(replay_point_btn, &QToolButton::clicked, this, [this] { activate_replay_point_mode(); });
    toolbar_layout->addWidget(replay_point_btn);
}

void VavororeZiz::build_chart_controls(QHBoxLayout* toolbar_layout) {
    tf_container = new QWidget(toolbar);
    tf_container->setObjectName(QStringLiteral("timeframeButtons"));
    auto* tf_layout = new QHBoxLayout(tf_container);
    tf_layout->setContentsMargins(0, 0, 0, 0);
    tf_layout->setSpacing(0);
    tf_button_group = new QButtonGroup(this);
    tf_button_group->setExclusive(true);
    const QString current_tf = detail::read_text(*config, "Settings", "timeframe", QStringLiteral("M1"));
    QFont tf_font(QStringLiteral("Segoe UI"), 5);
    tf_font.setBold(true);
    for (const char* code : TIMEFRAMES) {
        const QString tf = QString::fromLatin1(code);
        auto* button = new Squeezable<QPushButton>(TIMEFRAME_BUTTON_WIDTH_PX, TIMEFRAME_BUTTON_MIN_WIDTH_PX, tf_container);
        button->setText(ui_text(tf));
        button->setCheckable(true);
        button->setFixedHeight(20);
        button->setFont(tf_font);
        button->setStyleSheet(QString::fromLatin1(TIMEFRAME_BUTTON_QSS));
        if (tf == current_tf) button->setChecked(true);
        connect(button, &QPushButton::clicked, this, [this, tf] { update_timeframe(tf); });
        tf_layout->addWidget(button);
        tf_button_group->addButton(button);
    }
    toolbar_layout->addWidget(tf_container);

    chart_type_combo = new QWidget(toolbar);
    chart_type_combo->setObjectName(QStringLiteral("chartTypeButtons"));
    toolbar_layout->addWidget(chart_type_combo);
    auto* type_layout = new QHBoxLayout(chart_type_combo);
    type_layout->setContentsMargins(0, 0, 0, 0);
    type_layout->setSpacing(2);
    const QDir pictures(QDir(get_app_dir()).filePath(QStringLiteral("pictures")));
    // A missing picture gives a null pixmap: the button simply has no icon.
    const auto make_type_button = [&](const char* picture, bool checked, const char* tooltip) {
        auto* button = new QToolButton(chart_type_combo);
        button->setCheckable(true);
        button->setChecked(checked);
        button->setIcon(QIcon(QPixmap(pictures.filePath(QString::fromLatin1(picture)))));
        button->setIconSize(QSize(20, 20));
        button->setToolTip(ui_text(tooltip));
        button->setStyleSheet(QString::fromLatin1(CHART_TYPE_BUTTON_QSS));
        type_layout->addWidget(button);
        return button;
    };
    btn_candlestick = make_type_button("icon1.png", true, "Biểu đồ nến");
    btn_line = make_type_button("icon2.png", false, "Biểu đồ đường");
    chart_type_group = new QButtonGroup(this);
    chart_type_group->addButton(btn_candlestick);
    chart_type_group->addButton(btn_line);
    chart_type_group->setExclusive(true);
    const auto on_chart_type_btn_clicked = [this](QToolButton* button) {
        on_chart_type_changed(button == btn_candlestick ? QStringLiteral("Candlestick") : QStringLiteral("Line"));
    };
    connect(btn_candlestick, &QToolButton::clicked, this, [=, this] { on_chart_type_btn_clicked(btn_candlestick); });
    connect(btn_line, &QToolButton::clicked, this, [=, this] { on_chart_type_btn_clicked(btn_line); });

    drawing_popup = new DrawingPalette(this, drawing_modes(), [this](const QString& mode) { set_drawing_mode(mode); });
    drawing_buttons = &drawing_popup->drawing_buttons;
    QTimer::singleShot(0, this, [this] { position_drawing_popup(); });
    drawing_popup->show();
}

void VavororeZiz::build_indicator_controls(QHBoxLayout* toolbar_layout) {
    indicator_combo = new Squeezable<QComboBox>(INDICATOR_LIST_REST_WIDTH_PX, INDICATOR_LIST_REST_WIDTH_PX, toolbar);
    indicator_combo->setMaximumWidth(INDICATOR_LIST_WIDTH_PX);
    indicator_combo->setStyleSheet(QString::fromLatin1(INDICATOR_LIST_QSS));
    indicator_combo->setFont(font_);
    indicator_combo->setFixedHeight(18);
    detail::fill_indicator_combo(*indicator_combo, detail::external_indicator_rows(*this));
    // Connected last, so filling the list never reaches the selection.
    connect(indicator_combo, &QComboBox::currentTextChanged, this, [this](const QString& text) { on_select_indicator(text); });
    toolbar_layout->addWidget(new QLabel(ui_text("Chỉ báo"), toolbar));
    toolbar_layout->addWidget(indicator_combo, INDICATOR_LIST_STRETCH);

    indicator_plugin_btn = new QToolButton(this);
    indicator_plugin_btn->setIcon(toolbar_icon(PLUGIN_ICON));
    indicator_plugin_btn->setFixedSize(20, 18);
    indicator_plugin_btn->setToolTip(ui_text("Quản lý / Reload chỉ báo tự thêm"));
    connect(indicator_plugin_btn, &QToolButton::clicked, this, [this] { open_external_indicator_manager(); });
    toolbar_layout->addWidget(indicator_plugin_btn);

    add_table_btn = new QPushButton(ui_text("Thêm Biểu Đồ"), toolbar);
    add_table_btn->setFont(font_);
    add_table_btn->setFixedHeight(18);
    add_table_btn->setStyleSheet(QString::fromLatin1(ADD_CHART_BUTTON_QSS));
    connect(add_table_btn, &QPushButton::clicked, this, [this] { add_new_chart(); });
    add_table_btn->setToolTip(ui_text("Thêm biểu đồ thứ 2,3,4 vào màn hình"));
    toolbar_layout->addWidget(add_table_btn);

    offset_input = new QLineEdit(toolbar);
    offset_input->setPlaceholderText(ui_text("Lệch (phút)"));
    offset_input->setFixedWidth(80);
    offset_input->setFixedHeight(18);
    offset_input->setFont(font_);
    offset_input->setAlignment(Qt::AlignCenter);
    connect(offset_input, &QLineEdit::textChanged, this, &VavororeZiz::_note_follower_offset);
    toolbar_layout->addWidget(offset_input);
    offset_input->setToolTip(ui_text("Cài đặt thời gian lệch\ngiữa biểu đồ phụ\nvà biểu đồ marter(1)"));
}

void VavororeZiz::build_toolbar_end(QHBoxLayout* toolbar_layout) {
    toolbar_layout->addStretch();
    // The right end sits beside the scrolling strip, in the toolbar's own row (setup_ui), level
    // with the strip's controls when the strip's scroll bar makes the toolbar taller.
    auto* end = new QWidget(toolbar);
    end->setObjectName(QStringLiteral("topStripEnd"));
    end->setFixedHeight(toolbar->minimumHeight());
    auto* end_layout = new QHBoxLayout(end);
    end_layout->setContentsMargins(3, 1, 1, 1);
    end_layout->setSpacing(3);
    if (auto* row = qobject_cast<QHBoxLayout*>(toolbar->layout()))
        row->addWidget(end, 0, Qt::AlignTop);
    else
        toolbar_layout->addWidget(end);

    lock_timer_label = new QLabel(ui_text(""), toolbar);
    lock_timer_label->setFont(font_);
    lock_timer_label->setStyleSheet(QStringLiteral("color: gray; margin-left: 5px;"));
    end_layout->addWidget(lock_timer_label);
    // The countdown's room is kept while it is hidden: nothing in the strip moves as a lock
    // starts or ends.
    QSizePolicy countdown_policy = lock_timer_label->sizePolicy();
    countdown_policy.setRetainSizeWhenHidden(true);
    lock_timer_label->setSizePolicy(countdown_policy);
    lock_timer_label->hide();
    _keep_lock_countdown_room();

    lock_countdown_timer = new QTimer(this);
    connect(lock_countdown_timer, &QTimer::timeout, this, [this] { update_lock_countdown(); });
    lock_countdown_timer->start(LOCK_COUNTDOWN_INTERVAL_MS);

    help_btn = new QToolButton(toolbar);
    help_btn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    help_btn->setFixedWidth(20);
    help_btn->setFixedHeight(18);
    help_btn->setToolTip(ui_text("Trung tâm trợ giúp • Hướng dẫn nhanh • Video • Liên hệ"));
    help_btn->setFont(font_);
    help_btn->setIcon(toolbar_icon(HELP_ICON));
    auto* help_menu = new QMenu(help_btn);
    help_menu->setFont(font_);
    const auto add_entry = [&](const char* text, auto handler) {
        auto* action = new QAction(ui_text(text), this);
        connect(action, &QAction::triggered, this, handler);
        help_menu->addAction(action);
    };
    add_entry("Chạy hướng dẫn nhanh trong app", [this] { start_new_user_guide(); });
    add_entry("Mở trung tâm hướng dẫn tính năng", [this] { show_app_help_center(); });
    help_menu->addSeparator();
    // Whether a browser starts is not checked: a failure stays silent.
    add_entry("Xem video hướng dẫn", [] { open_link(HELP_VIDEO_URL); });
    add_entry("Liên hệ Zalo", [] { open_link(HELP_ZALO_URL); });
    add_entry("Liên hệ Telegram", [] { open_link(HELP_TELEGRAM_URL); });
    help_menu->addSeparator();
    app_update_action = new QAction(ui_choice("Phiên bản && cập nhật", "Versions && updates"), this);
    connect(app_update_action, &QAction::triggered, this, [this] { check_app_updates(true, true); });
    help_menu->addAction(app_update_action);
    help_btn->setMenu(help_menu);
    help_btn->setPopupMode(QToolButton::InstantPopup);
    end_layout->addWidget(help_btn);

    settings_btn = new QPushButton(ui_text(""), toolbar);
    settings_btn->setToolTip(ui_text("Cài đặt giao diện biểu đồ\n Tính năng giao dịch\n Quy tắc & giới hạn nạp vốn\n Nhập xuất dữ liệu...."));
    settings_btn->setFont(font_);
    settings_btn->setFixedWidth(20);
    settings_btn->setFixedHeight(18);
    settings_btn->setIcon(toolbar_icon(SETTINGS_ICON));
    connect(settings_btn, &QPushButton::clicked, this, [this] { open_settings_dialog(); });
    end_layout->addWidget(settings_btn);

    level_container = new QWidget(toolbar);
    auto* level_layout = new QHBoxLayout(level_container);
    level_layout->setContentsMargins(0, 0, 0, 1);
    level_layout->setSpacing(0);
    // Empty until a level badge comes (none does while the level bar shows the level).
    level_container->hide();
    update_level_icon();
    update_fund_challenge_icon();
    end_layout->addWidget(level_container);
}

namespace {

// The colours an icon is drawn in at its full opacity, where it is not an anti-aliased edge.
std::vector<QColor> icon_colours(const QIcon& icon, const QSize& size) {
    constexpr int OPAQUE_FROM = 250;
    QSet<QRgb> seen;
    std::vector<QColor> colours;
    const QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAlpha(p) < OPAQUE_FROM || seen.contains(p | 0xFF000000u)) continue;
            seen.insert(p | 0xFF000000u);
            colours.emplace_back(qRed(p), qGreen(p), qBlue(p));
        }
    return colours;
}

QString hex_name(const QColor& c) { return c.name(QColor::HexRgb).toUpper(); }

// The rules of a button's looks under the pointer and pressed, unchosen and chosen (`chosen_rest`
// its fill chosen, with `chosen_edge` where it has one).
QString pointer_rules(const char* type, const PointerLook& free, const QColor& chosen_rest, const QString& chosen_rest_rules,
                      const PointerLook& chosen) {
    const QString t = QString::fromLatin1(type);
    return QStringLiteral("%1:hover { background-color: %2; color: %3; }"
                          "%1:pressed { background-color: %4; color: %5; }"
                          "%1:checked { background-color: %6; %7 }")
               .arg(t, hex_name(free.hover), hex_name(free.hover_text), hex_name(free.pressed), hex_name(free.pressed_text),
                    hex_name(chosen_rest), chosen_rest_rules) +
           QStringLiteral("%1:checked:hover { background-color: %2; color: %3; }"
                          "%1:checked:pressed { background-color: %4; color: %5; }")
               .arg(t, hex_name(chosen.hover), hex_name(chosen.hover_text), hex_name(chosen.pressed),
                    hex_name(chosen.pressed_text));
}

}  // namespace

// Under the pointer and pressed, chosen or not, each timeframe and chart-type button takes a shade
// of its look at rest on the strip that stands apart from its other looks, its words and pictures
// reading on each (a fixed dark hover hid the light themes' dark words and the line picture).
void VavororeZiz::_theme_chart_controls(const Theme& table) {
    const QColor strip(table.colour("toolbar"));
    const QColor words = readable_on(strip, QColor(table.colour("text")), READABLE_TEXT);
    const QColor accent(QString::fromLatin1(CHOSEN_ACCENT));
    if (tf_button_group) {
        const QString sheet = QString::fromLatin1(TIMEFRAME_BUTTON_QSS) +
                              pointer_rules("QPushButton", pointer_look(strip, words), accent,
                                            QStringLiteral("color: white;"), pointer_look(accent, Qt::white));
        for (QAbstractButton* button : tf_button_group->buttons()) button->setStyleSheet(sheet);
    }
    if (!btn_candlestick || !btn_line) return;
    std::vector<std::vector<QColor>> pictures;
    for (QToolButton* button : {btn_candlestick, btn_line})
        if (std::vector<QColor> colours = icon_colours(button->icon(), button->iconSize()); !colours.empty())
            pictures.push_back(std::move(colours));
    const auto pictures_read_on = [&pictures](const QColor& fill) {
        return std::all_of(pictures.begin(), pictures.end(), [&fill](const std::vector<QColor>& picture) {
            return std::any_of(picture.begin(), picture.end(),
                               [&fill](const QColor& c) { return contrast_ratio(c, fill) >= READABLE_ICON; });
        });
    };
    // The strongest wash up to its share on which both pictures read.
    QColor wash = strip;
    for (double share = CHOSEN_WASH; share > 0.0; share -= CHOSEN_WASH_STEP)
        if (const QColor c = blended(strip, accent, share); pictures_read_on(c)) {
            wash = c;
            break;
        }
    const QString sheet =
        QString::fromLatin1(CHART_TYPE_BUTTON_QSS) +
        pointer_rules("QToolButton", pointer_look(strip, words, pictures), wash,
                      QStringLiteral("border: 1px solid %1;").arg(hex_name(accent)), pointer_look(wash, words, pictures));
    for (QToolButton* button : {btn_candlestick, btn_line}) button->setStyleSheet(sheet);
}

void VavororeZiz::_tint_toolbar_icons(const Theme& table) {
    const QColor ground(table.colour("button"));
    const std::pair<QAbstractButton*, const ToolbarIcon*> buttons[] = {
        {indicator_plugin_btn, &PLUGIN_ICON}, {help_btn, &HELP_ICON}, {settings_btn, &SETTINGS_ICON}};
    for (const auto& [button, icon] : buttons) {
        if (!button) continue;
        button->setIcon(toolbar_icon(*icon, readable_icon_on(ground, QColor(QString::fromLatin1(icon->colour)))));
    }
}

}  // namespace tessaro
