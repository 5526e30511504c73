/*
 * Asks the trader to confirm a close and gathers the answers for the close note, while the
 * expected result is recalculated on a timer. The constructor settles the theme, derives the
 * colour tokens, builds the widgets, applies one stylesheet and starts the refresh; the tokens
 * come early because the labels and the stylesheet read them. After that two flows run side by
 * side: the combo boxes drive validate(), which gates the confirm button, and the timer drives
 * refresh_pnl(), which rewrites and restyles the profit card. get_data() composes the note from
 * what the fields hold when it is called.
 */
#include "app/positions/close_confirm_dialog.h"

#include "chart/chart_host.h"
#include "chart/chart_widget.h"
#include "platform/base/core_log.h"
#include "platform/base/number_format.h"
#include "platform/ini/ini_file.h"
#include "support/ui_text.h"
#include "widgets/constants.h"
#include "widgets/decimal_field.h"
#include "widgets/readable_colour.h"
#include "trading/currency_converter.h"
#include "trading/journal_tags.h"
#include "trading/trading_desk.h"
#include "trading/trading_host.h"
#include "trading/trading_system.h"
#include "widgets/rounded_corners.h"
#include "widgets/marks_room.h"

#include <QColor>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace tessaro {

namespace {

constexpr int DIALOG_WIDTH_PX = 380;
constexpr int CONTAINER_RADIUS_PX = 15;  // the container's border-radius
constexpr int DIALOG_HEIGHT_PX = 420;
constexpr int REFRESH_INTERVAL_MS = 200;
constexpr int DARK_LIGHTNESS_BELOW = 125;
constexpr double DISABLED_BLEND_RATIO = 0.45;
constexpr double BUTTON_PRESSED_DARKER = 0.2;
// A button holding the focus is framed this far from its edge without it.
constexpr double FOCUS_EDGE_APART = 3.0;
const QString GAIN_COLOUR = QStringLiteral("#27ae60");
const QString LOSS_COLOUR = QStringLiteral("#e74c3c");
const QString REQUIRED_COLOUR = QStringLiteral("#ef4444");

// The member pointer lets one helper serve every theme colour. The size is passed along because a
// string_view need not end in a terminator.
QString colour_or(const Theme& theme, std::string_view Theme::*key, const QString& fallback) {
    const std::string_view value = theme.*key;
    return value.empty() ? fallback : QString::fromUtf8(value.data(), qsizetype(value.size()));
}

// The list shows the text from ui_text() but keeps the source string as item data; get_data()
// reads that data, so the note does not depend on what is displayed.
void fill_combo(QComboBox* combo, const QStringList& items) {
    for (const QString& item : items) combo->addItem(ui_text(item), item);
}

}  // namespace

QString CloseDialogTokens::blend(const QString& a, const QString& b, double ratio) {
    const QColor ca(a);
    const QColor cb(b);
    // With a ratio of 0.45, channels 10 and 21 give 5.5 + 9.45 = 14.95, which is cut to 14 and not
    // rounded to 15.
    const auto mix = [ratio](int x, int y) { return int(std::trunc(x * (1.0 - ratio) + y * ratio)); };
    return QColor(mix(ca.red(), cb.red()), mix(ca.green(), cb.green()), mix(ca.blue(), cb.blue())).name();
}

CloseDialogTokens CloseDialogTokens::from_theme(const Theme& theme) {
    // The order of these lines is the fallback order, as a chain may name a colour resolved above
    // it. A theme that sets only app_bg gets that colour for the popup, combo, alternate and
    // button fills too, while text and border drop to their fixed values.
    const QString base = colour_or(theme, &Theme::app_bg, QStringLiteral("#0F161B"));
    const QString popup = colour_or(theme, &Theme::popup, base);
    const QString combo = colour_or(theme, &Theme::combo, popup);
    const QString alt = colour_or(theme, &Theme::table_alt, combo);
    const QString text = colour_or(theme, &Theme::text, QStringLiteral("#D0D8E3"));
    const QString strong = colour_or(theme, &Theme::header_text, text);
    const QString border = colour_or(theme, &Theme::border, QStringLiteral("#2F383F"));
    const QString button = colour_or(theme, &Theme::button, combo);
    const QString button_hover = colour_or(theme, &Theme::button_hover, button);
    // Lightness runs from 0 to 255 in Qt. The fallback #0F161B has channels from 15 to 27, so a
    // lightness of about 21, and counts as dark.
    const bool dark = QColor(base).lightness() < DARK_LIGHTNESS_BELOW;

    CloseDialogTokens c;
    c.surface = popup;
    c.surface2 = alt;
    c.input = combo;
    c.text = text;
    c.strong = strong;
    // The small captions on the box and on the P/L card: the muted grey where it reads on both,
    // else its nearest shade that does.
    c.muted = readable_on_all({QColor(popup), QColor(alt)}, QColor(dark ? QStringLiteral("#9AA8B8") : QStringLiteral("#64748B")),
                              READABLE_TEXT)
                  .name(QColor::HexRgb)
                  .toUpper();
    c.border = border;
    // The secondary button has the fill of the box in the dark themes: its edge makes it one.
    c.button_edge = readable_on_all({QColor(popup), QColor(button)}, QColor(border), READABLE_EDGE).name();
    // The fields have nearly the box's fill: their edge makes them fields.
    c.field_edge = readable_on_all({QColor(popup), QColor(combo)}, QColor(border), READABLE_FIELD_EDGE).name();
    c.button = button;
    // The focus frame: the words' colour on the box; where that lies near the edge it replaces,
    // black or white, whichever reads on the box and stands apart from that edge.
    c.focus_edge = [&] {
        const QColor words = readable_on_all({QColor(popup), QColor(alt)}, QColor(strong), READABLE_TEXT);
        // Reads button_edge, so that token must be filled in before this lambda runs.
        const QColor edge(c.button_edge);
        if (contrast_ratio(words, edge) >= FOCUS_EDGE_APART) return words.name();
        for (const QColor& extreme : {QColor(Qt::black), QColor(Qt::white)})
            if (contrast_ratio(extreme, edge) >= FOCUS_EDGE_APART && contrast_ratio(extreme, QColor(popup)) >= READABLE_TEXT &&
                contrast_ratio(extreme, QColor(alt)) >= READABLE_TEXT)
                return extreme.name();
        // Neither black nor white passed against edge, box and card together, so legible words win
        // over distance from the edge.
        return words.name();
    }();
    c.button_hover = button_hover;
    // One text colour has to read on both fills, since the stylesheet's hover rule changes the
    // background and the border but not the text.
    c.button_text = readable_on_all({QColor(button), QColor(button_hover)}, QColor(strong), READABLE_TEXT).name();
    // Pressed, darker, as the window's pressed buttons are: apart from its look under the pointer.
    const QColor pressed = darkened(QColor(button), BUTTON_PRESSED_DARKER);
    c.button_pressed = pressed.name();
    c.button_pressed_text = readable_on(pressed, QColor(strong), READABLE_TEXT).name();
    // A darker shade of the blue #3B82F6, on which the lists' white selected text reads.
    c.accent = QStringLiteral("#2563EB");
    // The confirm button is the most live of the box, beside its Cancel in the theme's buttons.
    c.confirm = confirm_look(theme);
    c.disabled = blend(combo, base, DISABLED_BLEND_RATIO);
    c.disabled_text = dark ? QStringLiteral("#657386") : QStringLiteral("#94A3B8");
    c.warning_bg = dark ? QStringLiteral("#3A2C13") : QStringLiteral("#FFF2C7");
    return c;
}

CloseConfirmDialog::CloseConfirmDialog(int pos_idx_, const TradingSystem* trading_system, ChartWidget* chart_widget,
                                       QWidget* parent, bool is_all_, ChartHost* owner)
    : QDialog(parent), pos_idx(pos_idx_), ts(trading_system), chart(chart_widget), is_all(is_all_), _owner(owner) {
    if (!_owner && chart) _owner = chart->backtest_app();
    // The id is taken once, while pos_idx still points at the position meant. An index past the
    // end leaves it absent, and _expected_amount() then goes by the index itself.
    if (!is_all && pos_idx >= 0 && ts && size_t(pos_idx) < ts->positions().size())
        trade_id = ts->positions()[size_t(pos_idx)].trade_id;

    // The theme: the owner's table, else the settings' name, else the default theme.
    const Theme* theme = _owner ? _owner->theme() : nullptr;
    if (!theme) {
        ini::IniFile* config = _owner ? _owner->config() : nullptr;
        if (!config && ts && ts->app) config = ts->app->config();
        theme = config ? &theme_from_settings(*config) : &theme_by_name(QString::fromUtf8(DEFAULT_THEME_NAME.data(), qsizetype(DEFAULT_THEME_NAME.size())));
    }
    // The tokens are built once, so a theme switched while the box is open does not recolour it.
    // create_label() below needs _c.surface already set.
    _build_theme_tokens(*theme);

    setWindowTitle(ui_text(is_all ? "Đóng tất cả vị thế" : "Xác nhận đóng lệnh"));
    setFixedSize(DIALOG_WIDTH_PX, DIALOG_HEIGHT_PX);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // The window is a rectangle and the container has rounded corners; the translucent background
    // keeps the corner areas from being painted solid.
    setAttribute(Qt::WA_TranslucentBackground);

    main_layout = new QVBoxLayout(this);
    main_layout->setContentsMargins(4, 4, 4, 4);
    container = new QFrame(this);
    container->setObjectName(QStringLiteral("MainContainer"));
    main_layout->addWidget(container);
    // The stylesheet repeats this radius as a literal 15px, so the constant and that rule have to
    // change together.
    keep_rounded_corners(this, container, CONTAINER_RADIUS_PX);
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);

    auto* title = new QLabel(ui_text("📝 KỶ LUẬT GIAO DỊCH"), container);
    title->setObjectName(QStringLiteral("closeTitle"));
    keep_marks_room(title);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    pnl_frame = new QFrame(container);
    pnl_frame->setObjectName(QStringLiteral("pnlFrame"));
    pnl_frame->setFixedHeight(80);
    auto* pnl_layout = new QVBoxLayout(pnl_frame);
    pnl_title = new QLabel(ui_text("LÃI LỖ DỰ KIẾN"), pnl_frame);
    pnl_title->setObjectName(QStringLiteral("pnlTitle"));
    pnl_title->setAlignment(Qt::AlignCenter);
    CurrencyConverter* converter = _owner ? _owner->converter() : nullptr;
    pnl_display = new QLabel(ui_text(converter ? converter->format(0.0) : QStringLiteral("0.00")), pnl_frame);
    pnl_display->setObjectName(QStringLiteral("pnlValue"));
    pnl_display->setAlignment(Qt::AlignCenter);
    pnl_layout->addWidget(pnl_title);
    pnl_layout->addWidget(pnl_display);
    layout->addWidget(pnl_frame);

    layout->addWidget(create_label(QStringLiteral("Tâm lý hiện tại"), true));
    psy_combo = new QComboBox(container);
    fill_combo(psy_combo, JournalTags::CLOSE_PSYCHOLOGY());
    layout->addWidget(psy_combo);
    layout->addWidget(create_label(QStringLiteral("Lý do đóng lệnh"), true));
    reason_combo = new QComboBox(container);
    fill_combo(reason_combo, JournalTags::CLOSE_REASONS());
    layout->addWidget(reason_combo);
    layout->addWidget(create_label(QStringLiteral("Ghi chú thêm (tùy chọn)")));
    extra_note = new QLineEdit(container);
    mark_plain_field(extra_note, PlainField::Text);
    extra_note->setPlaceholderText(ui_text("Tại sao bạn lại làm vậy?..."));
    layout->addWidget(extra_note);
    layout->addStretch();

    btn_layout = new QHBoxLayout();
    btn_cancel = new QPushButton(ui_text("Hủy bỏ"), container);
    btn_cancel->setObjectName(QStringLiteral("closeSecondary"));
    btn_ok = new QPushButton(ui_text("XÁC NHẬN ĐÓNG"), container);
    btn_ok->setObjectName(QStringLiteral("closePrimary"));
    btn_layout->addWidget(btn_cancel);
    btn_layout->addWidget(btn_ok);
    layout->addLayout(btn_layout);
    connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Goes through handle_accept() and not straight to accept(), so that the choices are checked
    // again at the click.
    connect(btn_ok, &QPushButton::clicked, this, &CloseConfirmDialog::handle_accept);

    _apply_theme();

    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &CloseConfirmDialog::refresh_pnl);
    timer->start(REFRESH_INTERVAL_MS);
    // The box opens on what the close would book now, not on a blank 0.00 until the first tick.
    refresh_pnl();

    // Connected only after the lists are filled: adding the first item moves the current index
    // from -1 to 0 and emits this signal, and validate() would then use reason_combo and btn_ok
    // before they exist.
    connect(psy_combo, &QComboBox::currentIndexChanged, this, [this] { validate(); });
    connect(reason_combo, &QComboBox::currentIndexChanged, this, [this] { validate(); });
    validate();
}

int CloseConfirmDialog::exec() { return QDialog::exec(); }

void CloseConfirmDialog::_build_theme_tokens(const Theme& theme) { _c = CloseDialogTokens::from_theme(theme); }

// The rules select by object name, so the names given in the constructor must match them. The
// focus rule widens the border from 1 to 2 pixels and takes the difference back, 10 to 9 pixels of
// padding at each side and 2 pixels of minimum height, so a button keeps its size and the layout
// does not jump when the focus moves.
void CloseConfirmDialog::_apply_theme() {
    const CloseDialogTokens& c = _c;
    // arg() fills the lowest-numbered markers still in the text, whatever their numbers are. There
    // is no %11 here: after the first nine values button_hover takes %10, then disabled and
    // disabled_text take %12 and %13, and the height takes %14. Adding a %11 or dropping a marker
    // would shift the values that follow by one place.
    setStyleSheet(QStringLiteral(
        "QFrame#MainContainer { background:%1; border:1px solid %2; border-radius:15px; }\n"
        "QLabel#closeTitle { color:%3; font-size:16px; font-weight:900; letter-spacing:1px; }\n"
        "QFrame#pnlFrame { background:%4; border:1px solid %2; border-radius:12px; }\n"
        "QLabel#pnlTitle { color:%5; font-size:10px; font-weight:800; }\n"
        "QLabel#pnlValue { color:%3; font-size:24px; font-weight:900; }\n"
        "QLabel#fieldLabel { color:%6; font-size:11px; font-weight:800; }\n"
        "QComboBox, QLineEdit { background:%7; color:%3; border:1px solid %27; border-radius:6px; padding:8px; }\n"
        "QComboBox:hover, QComboBox:focus, QLineEdit:focus { border-color:%8; }\n"
        "QComboBox QAbstractItemView { background:%1; color:%6; border:1px solid %2; "
        "selection-background-color:%8; selection-color:white; }\n"
        "QPushButton#closeSecondary { padding:0px 10px; min-height:%14px; background:%9; color:%16; "
        "border:1px solid %15; border-radius:8px; font-weight:700; }\n"
        "QPushButton#closeSecondary:hover { background:%10; border-color:%8; }\n"
        "QPushButton#closeSecondary:pressed { background:%23; color:%24; border-color:%8; }\n"
        "QPushButton#closePrimary { padding:0px 10px; min-height:%14px; background:%17; color:%18; "
        "border:1px solid %17; border-radius:8px; font-weight:900; }\n"
        "QPushButton#closePrimary:hover:enabled { background:%19; color:%20; border-color:%25; }\n"
        "QPushButton#closePrimary:pressed:enabled { background:%21; color:%22; border-color:%26; }\n"
        "QPushButton#closePrimary:disabled { background:%12; color:%13; border-color:%2; }\n"
        // The button holding the focus is framed in the words' colour, its edge a pixel wider of
        // the same size; the toolkit's own focus rectangle inside it goes.
        "QPushButton#closeSecondary:focus, QPushButton#closePrimary:focus { border-width:2px; border-color:%28; "
        "padding:0px 9px; min-height:%29px; outline:none; }")
                      .arg(c.surface, c.border, c.strong, c.surface2, c.muted, c.text, c.input, c.accent, c.button)
                      .arg(c.button_hover, c.disabled, c.disabled_text)
                      .arg(widget_constants::DIALOG_BUTTON_CONTENTS_PX)
                      .arg(c.button_edge, c.button_text, c.confirm.fill.name(), c.confirm.fill_text.name(),
                           c.confirm.hover.name(), c.confirm.hover_text.name(), c.confirm.pressed.name(),
                           c.confirm.pressed_text.name())
                      .arg(c.button_pressed, c.button_pressed_text, c.confirm.hover_edge.name(),
                           c.confirm.pressed_edge.name())
                      .arg(c.field_edge, c.focus_edge)
                      .arg(widget_constants::DIALOG_BUTTON_CONTENTS_PX - 2));
}

QLabel* CloseConfirmDialog::create_label(const QString& text, bool required) {
    QString shown = ui_text(text);
    // The mark of a required choice is red, in its nearest shade that reads on the dialog.
    if (required)
        shown += QStringLiteral(" <span style='color:%1;'>*</span>")
                     .arg(readable_on(QColor(_c.surface), QColor(REQUIRED_COLOUR), READABLE_TEXT).name());
    // QLabel detects the span as rich text by default, so the star appears in its own colour and
    // not as raw markup.
    auto* label = new QLabel(ui_text(shown), container);
    label->setObjectName(QStringLiteral("fieldLabel"));
    return label;
}

bool CloseConfirmDialog::validate() {
    // Index 0 counts as no answer, as does the -1 of an empty list, so the first entry of either
    // list cannot be confirmed with. The extra note is not checked, being optional.
    const bool ok = psy_combo->currentIndex() > 0 && reason_combo->currentIndex() > 0;
    btn_ok->setEnabled(ok);
    return ok;
}

void CloseConfirmDialog::handle_accept() {
    // A disabled button emits no click, so the warning branch below serves direct calls to this
    // public method.
    if (validate()) {
        accept();
        return;
    }
    // This replaces the frame's own stylesheet, the same one refresh_pnl() writes, so the next
    // refresh that has an amount paints over it.
    pnl_frame->setStyleSheet(QStringLiteral("QFrame#pnlFrame { background:") + _c.warning_bg +
                             QStringLiteral("; border-radius:12px; border:1px solid #f59e0b; }"));
}

QString CloseConfirmDialog::get_data() const {
    // Entries A and B with the extra text " late " give "[A] B - late"; an extra text of blanks
    // adds neither the dash nor anything after it.
    QString note = QStringLiteral("[") + psy_combo->currentData().toString() + QStringLiteral("] ") +
                   reason_combo->currentData().toString();
    const QString extra = extra_note->text().trimmed();
    if (!extra.isEmpty()) note += QStringLiteral(" - ") + extra;
    return note;
}

std::optional<double> CloseConfirmDialog::_expected_amount() {
    // An absent value tells refresh_pnl() to leave the card alone, unlike 0.0, which is an amount
    // to display. The check also lets refresh_pnl() use chart without testing it again.
    if (!chart || !chart->bars() || !chart->current_time() || !ts || !chart->desk()) return std::nullopt;
    const std::vector<UnrealizedRow> rows = chart->desk()->calculate_unrealized_profit();
    if (is_all || pos_idx == -1) {
        double sum = 0.0;
        // A row that has no net profit adds zero to the sum.
        for (const UnrealizedRow& row : rows) sum += row.net_profit.value_or(0.0);
        return sum;
    }
    // Rows carry no id: the position's rank among the open positions is its row, and a
    // position that has gone meanwhile shows nothing rather than its neighbour's result.
    std::optional<size_t> rank;
    // Opened on index 2, the dialog finds its id at index 1 once the position at index 0 has left
    // the list, and reads rows[1]. The lock covers the search alone; only the number is carried
    // out of it.
    if (trade_id) {
        std::lock_guard lock(ts->positions_lock);
        const auto found = std::find_if(ts->positions().begin(), ts->positions().end(),
                                        [&](const PositionRecord& p) { return p.trade_id == trade_id; });
        if (found != ts->positions().end()) rank = size_t(found - ts->positions().begin());
    } else if (pos_idx >= 0) {
        rank = size_t(pos_idx);
    }
    // A vanished position, or one without a row, yields zero: an absent value here would leave the
    // card frozen on its last result.
    if (!rank || *rank >= rows.size()) return 0.0;
    return rows[*rank].net_profit.value_or(0.0);
}

void CloseConfirmDialog::refresh_pnl() {
    try {
        const std::optional<double> amount = _expected_amount();
        if (!amount) return;
        ChartHost* app = chart->backtest_app();
        CurrencyConverter* converter = app ? app->converter() : nullptr;
        const QString text = converter ? converter->format(*amount) : signed_fixed_point_text(*amount, 2);
        // Zero counts as a gain and takes the green.
        const QString& colour = *amount >= 0 ? GAIN_COLOUR : LOSS_COLOUR;
        pnl_display->setText(ui_text(text));
        // A widget's own stylesheet outranks the dialog's, so from the first refresh with an
        // amount these 26px replace the 24px of the pnlValue rule.
        pnl_display->setStyleSheet(QStringLiteral("font-size:26px; font-weight:900; color:") + colour +
                                   QStringLiteral(";"));
        // QLabel derives from QFrame, so the object name in the selector is what keeps this fill
        // and border off the two labels inside the card.
        pnl_frame->setStyleSheet(QStringLiteral("QFrame#pnlFrame { background:") + _c.surface2 +
                                 QStringLiteral("; border-radius:12px; border:1px solid ") + colour +
                                 QStringLiteral("; }"));
    } catch (...) {
        // A refresh that fails leaves the card as it stands; the next tick starts afresh.
        log_caught_failure("CloseConfirmDialog::refresh_pnl");
    }
}

}  // namespace tessaro
