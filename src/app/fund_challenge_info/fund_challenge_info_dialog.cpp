// The dialog's frame, tokens and style sheet, the header and key figures, the win rate, the
// no-data notice and the results history.

#include "app/fund_challenge_info/fund_challenge_info_dialog.h"

#include "trading/challenge_history.h"
#include "app/fund_challenge/equity_chart_widget.h"
#include "app/fund_challenge_info/fund_info_format.h"
#include "platform/base/core_log.h"
#include "platform/icons/icon_font.h"
#include "platform/ini/ini_file.h"
#include "support/datetime_parser.h"
#include "support/ui_text.h"
#include "trading/currency_converter.h"
#include "widgets/constants.h"
#include "widgets/marks_room.h"
#include "widgets/readable_colour.h"
#include "widgets/screen_room.h"

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>

namespace tessaro {

namespace {

// Builds a dialog that shows either one funding challenge's progress or the table of past results,
// chosen by the history_only input. The constructor does the work in a fixed order: it takes the
// inputs, settles the currency converter and the theme, derives the colour set c, writes the style
// sheet from it and then calls the builder methods. The builders read c, metrics and
// current_status, so those must be final before the first builder runs. Amounts go through
// _fmt_money to the host's converter or the dialog's own. The history path reads pipe-separated
// entries from the ini section, turns them into sorted rows and copies those into the table.
const QString HISTORY_SECTION = QString::fromLatin1(FUND_HISTORY_SECTION);
// Ties three things together: the table's column count, the fewest fields a stored entry may have,
// and the index range used on a FundHistoryRow. Changing it means changing the header labels and
// the row built in history_rows too.
constexpr int HISTORY_COLUMNS = 7;
constexpr double GROUP_TITLE_PT = 9.0;
// Sixteen characters is an ISO date-time cut after the minutes, as in "2024-05-01T09:30".
constexpr int HISTORY_DATE_CHARS = 16;
constexpr int CLOSE_BUTTON_WIDTH_PX = 116;
// How much darker (HSL lightness) the Close button is pressed than under the pointer.
constexpr double CLOSE_PRESSED_DARKER = 0.08;

// An empty value from the theme counts as a missing key, so the caller gets a usable colour as
// long as its fallback is one.
QString theme_colour(const Theme& theme, std::string_view key, const char* fallback) {
    const QString value = theme.colour(key);
    return value.isEmpty() ? QString::fromLatin1(fallback) : value;
}

// Matches the name exactly, case included. An unknown name gives the first entry of THEMES, so
// that entry's place in the table matters. The result refers into the table; the constructor
// assigns it to its own member.
const Theme& theme_named_or_midnight(const QString& name) {
    for (const ThemeEntry& entry : THEMES)
        if (QString::fromUtf8(entry.name.data(), qsizetype(entry.name.size())) == name) return entry.colours;
    return THEMES[0].colours;
}

// The accent depends on the theme's name alone, not on its colours. A name not listed here gets
// the blue at the end.
QString accent_of(const QString& theme_name) {
    if (theme_name == QLatin1String("Sunset Gold")) return QStringLiteral("#E07F2E");
    if (theme_name == QLatin1String("Ocean Mist")) return QStringLiteral("#2E86DE");
    if (theme_name == QLatin1String("Mint Minimal")) return QStringLiteral("#4A90A8");
    return QStringLiteral("#2F80ED");
}

// The label has no parent yet; the layout it is added to gives it one. Its own style sheet takes
// precedence over the dialog's QLabel rule, so a colour given here wins.
QLabel* styled_label(const QString& text, const QString& style) {
    auto* label = new QLabel(text);
    label->setStyleSheet(style);
    return label;
}

// A caption of small capitals, with room above its line for the marks stacked over them.
QLabel* caption_label(const QString& text, const QString& style) {
    QLabel* label = styled_label(text, style);
    keep_marks_room(label);
    return label;
}

// Both times as day/month/year hour:minute when both read as ISO dates or date-times ("Z" as
// UTC, shown as stored), else their first 16 characters.
std::pair<QString, QString> shown_times(const QString& start, const QString& end) {
    // Takes the text by value because replace changes it in place, and the caller still needs the
    // stored text for the fallback.
    const auto read = [](QString text) {
        return try_parse_iso8601(text.replace(QLatin1Char('Z'), QLatin1String("+00:00")));
    };
    const std::optional<ParsedDateTime> a = read(start);
    const std::optional<ParsedDateTime> b = read(end);
    // Both times must read, or neither is reformatted, so one row never mixes two date styles.
    // With two readable times "2024-05-01T09:30:00Z" becomes "01/05/2024 09:30"; if its partner
    // does not read, it shows as "2024-05-01T09:30".
    if (a && b)
        return {QString::fromStdString(a->wall.strftime("%d/%m/%Y %H:%M")),
                QString::fromStdString(b->wall.strftime("%d/%m/%Y %H:%M"))};
    return {start.left(HISTORY_DATE_CHARS), end.left(HISTORY_DATE_CHARS)};
}

}  // namespace

// The host may be null: the dialog then makes its own converter and looks its colours up by theme
// name.
FundChallengeInfoDialog::FundChallengeInfoDialog(QWidget* parent, FundChallengeInfoHost* host,
                                                 FundChallengeInfoInputs inputs)
    : QDialog(parent), _host(host) {
    config = inputs.config;
    // Absent metrics or status become default objects, so the builders can read their fields
    // without testing for presence.
    metrics = inputs.metrics.value_or(FundChallengeMetrics{});
    current_status = inputs.current_status.value_or(FundChallengeStatus{});
    // The host's converter is borrowed and its pointer is kept after _host is cleared, so it has
    // to outlive the dialog. The dialog makes its own only when the host gives none, which is why
    // _converter() has something to return in either case.
    _shared_converter = host ? host->converter() : nullptr;
    if (!_shared_converter) _own_converter = std::make_unique<CurrencyConverter>(config);

    if (config) {
        try {
            // The member's present value is passed as the default for the setting. A read that
            // throws is logged and replaced by a fixed name, so a bad settings file does not stop
            // the dialog from opening.
            _theme_name = config->get(QStringLiteral("Settings"), QStringLiteral("theme"), _theme_name);
        } catch (const std::exception&) {
            log_caught_failure("FundChallengeInfoDialog (theme setting)");
            _theme_name = QStringLiteral("Midnight");
        }
    }
    const Theme* parent_theme = host ? host->theme() : nullptr;
    // The host's colours win over those of the named theme. _theme_name still matters after that,
    // because _build_theme_tokens picks the accent and the dark themes' muted colour by name.
    theme = parent_theme ? *parent_theme : theme_named_or_midnight(_theme_name);
    const ThemeTokens tokens = _build_theme_tokens(_theme_name, theme);
    _dark = tokens.dark;
    c = tokens.c;
    // The status, figure and muted colours are drawn as small text (bold letters under 14 pt need
    // the ratio of plain text) on the dialog's cards: each where it reads on all of them, else its
    // nearest shade that does.
    const auto make_readable = [this](QString& colour, double ratio) {
        // Each ground starts from the shade the previous one left, so the adjustments add up over
        // the four grounds. The token is rewritten only when the colour really changed, so one
        // that already reads keeps its original text.
        QColor readable(colour);
        for (const QString& ground : {c.bg, c.surface, c.card, c.card_alt})
            readable = readable_on(QColor(ground), readable, ratio);
        if (readable != QColor(colour)) colour = readable.name(QColor::HexRgb).toUpper();
    };
    // This has to come before _dialog_stylesheet and the builders, which copy these colours into
    // strings. The accent is left out here; the header adjusts its own copy for the one caption
    // that uses it as text.
    for (QString* colour : {&c.green, &c.red, &c.amber, &c.cyan, &c.muted}) make_readable(*colour, READABLE_TEXT);

    const bool history_only = inputs.history_only;
    // The style sheet finds widgets by object name, here QDialog#fundChallengeDialog. Renaming one
    // on either side drops its styling without an error.
    setObjectName(QStringLiteral("fundChallengeDialog"));
    setWindowTitle(history_only ? ui_choice("Lịch sử kết quả thi quỹ", "Challenge Results History")
                                : ui_text("Thông Tin Luyện Thi Quỹ"));
    setMinimumSize(680, history_only ? 420 : 650);
    // On a screen lower than the dialog with its title bar (a 1366 x 768 laptop) it takes the
    // screen's height, its minimum permitting, rather than running off the bottom.
    resize_within_screen(*this, history_only ? QSize(960, 620) : QSize(760, 800));
    setSizeGripEnabled(true);
    // The sheet is a string made from c as it stands now, so a later change to c would not restyle
    // the window by itself.
    setStyleSheet(_dialog_stylesheet());

    auto* main_layout = new QVBoxLayout(this);
    main_layout->setContentsMargins(14, 12, 14, 12);
    main_layout->setSpacing(10);
    // The history view has no header, key figures or tab widget; the table takes the height left
    // over through its stretch of 1.
    if (history_only) {
        auto* heading = new QLabel(ui_choice("LỊCH SỬ KẾT QUẢ CÁC PHIÊN THI QUỸ", "FUNDED CHALLENGE SESSION RESULTS"));
        heading->setObjectName(QStringLiteral("fcTitle"));
        main_layout->addWidget(heading);
        main_layout->addWidget(_create_history_tab(), 1);
    } else {
        _build_header(main_layout);
        _build_top_info_boxes(main_layout);
        tabs = new QTabWidget;
        tabs->setObjectName(QStringLiteral("fcTabs"));
        tabs->setDocumentMode(true);
        // A document-mode bar draws a base line in the style's light colour across the dialog;
        // the open tab's underline marks it.
        tabs->tabBar()->setDrawBase(false);
        tabs->setFont(QFont(QStringLiteral("Segoe UI"), 9));
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("fcTabPage"));
        auto* current_layout = new QVBoxLayout(page);
        current_layout->setContentsMargins(0, 12, 0, 0);
        current_layout->setSpacing(0);
        // The enabled flag alone decides between progress and the notice; the number of trades is
        // not looked at.
        if (current_status.enabled)
            _build_current_tab(current_layout);
        else
            _show_no_data(current_layout);
        tabs->addTab(page, ui_text("📊 Tiến độ hiện tại"));
        main_layout->addWidget(tabs, 1);
    }

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(0, 2, 0, 0);
    footer->addStretch(1);
    auto* close = new QPushButton(ui_text("Đóng"));
    close->setObjectName(QStringLiteral("fcCloseButton"));
    close->setCursor(Qt::PointingHandCursor);
    close->setFixedSize(CLOSE_BUTTON_WIDTH_PX, widget_constants::DIALOG_BUTTON_HEIGHT_PX);
    // Closing by this button ends the dialog with the Accepted result.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    footer->addWidget(close);
    main_layout->addLayout(footer);
    // The window's engine is asked only while the dialog is built.
    _host = nullptr;
}

// Defined here, where currency_converter.h makes CurrencyConverter a complete type, as deleting
// _own_converter requires.
FundChallengeInfoDialog::~FundChallengeInfoDialog() = default;

// Fills the grounds, text, lines, muted colour and accent. It does not touch green, red, amber and
// cyan, which keep the values a new FundInfoTokens has.
FundChallengeInfoDialog::ThemeTokens FundChallengeInfoDialog::_build_theme_tokens(const QString& theme_name,
                                                                                  const Theme& theme) {
    ThemeTokens result;
    FundInfoTokens& t = result.c;
    t.bg = theme_colour(theme, "app_bg", "#0F161B");
    // Dark or light is judged from the background itself, so a new theme needs no flag. "#0F161B"
    // has its channels between 15 and 27, a lightness of (15 + 27) / 2 / 255, about 0.08, and
    // counts as dark; "#F3F6F8" comes to about 0.96 and counts as light.
    result.dark = QColor(t.bg).lightnessF() < 0.5;
    if (result.dark) {
        t.surface = theme_colour(theme, "popup", "#0C1217");
        t.card = theme_colour(theme, "combo", "#1A2229");
        t.card_alt = theme_colour(theme, "table_alt", "#161E24");
        // Among dark themes only Midnight gets the grey-blue; the others share the sand tone.
        t.muted = theme_name == QLatin1String("Midnight") ? QStringLiteral("#7F8A98") : QStringLiteral("#B9A980");
    } else {
        t.surface = theme_colour(theme, "popup", "#FFFFFF");
        // A light theme's cards are white whatever its "combo" colour says; only the dark branch
        // reads that key.
        t.card = QStringLiteral("#FFFFFF");
        t.card_alt = theme_colour(theme, "table_alt", "#F3F6F8");
        t.muted = QStringLiteral("#64748B");
    }
    t.text = theme_colour(theme, "text", "#D0D8E3");
    t.border = theme_colour(theme, "border", "#252D35");
    t.grid = theme_colour(theme, "grid", "#2F383F");
    t.accent = accent_of(theme_name);
    return result;
}

QString FundChallengeInfoDialog::_dialog_stylesheet() const {
    // Wraps one rule as "selector { declarations }" on its own line. The declarations must bring
    // their own semicolons, since none are added here.
    const auto rule = [](const char* selector, const QString& declarations) {
        return QString::fromLatin1(selector) + QLatin1String(" { ") + declarations + QLatin1String(" }\n");
    };
    QString s;
    s += rule("QDialog#fundChallengeDialog", "background-color: " + c.bg + "; color: " + c.text + ";");
    s += rule("QWidget#fcTabPage", "background: transparent;");
    s += rule("QLabel", "background: transparent; color: " + c.text + ";");
    s += rule("QFrame#fcHeader, QFrame#fcCard, QFrame#fcRuleCard",
              "background-color: " + c.card + "; border: 1px solid " + c.border + "; border-radius: 12px;");
    s += rule("QLabel#fcTitle", "color: " + c.text + "; font-size: 16pt; font-weight: 700;");
    s += rule("QLabel#fcSubtitle, QLabel#fcMuted", "color: " + c.muted + "; font-size: 9pt;");
    s += rule("QLabel#fcKpiTitle", "color: " + c.muted + "; font-size: 8pt; font-weight: 700;");
    s += rule("QLabel#fcKpiValue", "color: " + c.text + "; font-size: 17pt; font-weight: 700;");
    s += rule("QTabWidget#fcTabs::pane", "border: none; background: transparent; top: -1px;");
    s += rule("QTabBar::tab", "min-width: 130px; padding: 10px 16px; margin-right: 4px; color: " + c.muted +
                                  "; background: transparent; border: none; border-bottom: 2px solid transparent; "
                                  "font-weight: 600;");
    s += rule("QTabBar::tab:selected", "color: " + c.text + "; border-bottom: 2px solid " + c.accent + ";");
    // Hover sets no bottom border, so the open tab keeps its accent underline while the pointer is
    // over it.
    s += rule("QTabBar::tab:hover", "color: " + c.text + "; background-color: " + c.card_alt +
                                        "; border-top-left-radius: 8px; border-top-right-radius: 8px;");
    s += rule("QScrollArea", "border: none; background: transparent;");
    // The scrolled widget sits inside the area's viewport, two levels below the QScrollArea, so it
    // needs this rule of its own for the dialog's ground to show through.
    s += rule("QScrollArea > QWidget > QWidget", "background: transparent;");
    // The 14px top margin leaves a band above the frame. The title is placed in that band, because
    // its subcontrol-origin is the margin.
    s += rule("QGroupBox", "color: " + c.text + "; font-weight: 700; border: 1px solid " + c.border +
                               "; border-radius: 12px; margin-top: 14px; padding-top: 14px; background-color: " +
                               c.card + ";");
    // A title stands at the top edge of its box: the marks over its capitals need room above it.
    QFont title_font = font();
    title_font.setPointSizeF(GROUP_TITLE_PT);
    title_font.setBold(true);
    s += rule("QGroupBox::title", "subcontrol-origin: margin; subcontrol-position: top left; left: 16px; "
                                  "padding: " + QString::number(marks_room_px(title_font)) + "px 7px 0 7px; color: " +
                                      c.text + "; background-color: " + c.card + "; font-size: " +
                                      QString::number(GROUP_TITLE_PT) + "pt; font-weight: 700;");
    // The Close button's fill is hardly apart from the dialog it stands on (a dark theme's card, a
    // light theme's white): its edge stands out from that ground.
    const QString close_edge =
        readable_on(QColor(c.bg), QColor(c.border), READABLE_EDGE).name(QColor::HexRgb).toUpper();
    s += rule("QPushButton#fcCloseButton", "background-color: " + c.card + "; color: " + c.text +
                                               "; border: 1px solid " + close_edge +
                                               "; border-radius: 8px; font-size: 9pt; font-weight: 600;");
    // A pressed button is normally under the pointer as well, and both states weigh the same in
    // the sheet. The pressed rule must therefore stay after this one to win the background; the
    // accent edge set here remains.
    s += rule("QPushButton#fcCloseButton:hover",
              "border-color: " + c.accent + "; background-color: " + c.card_alt + ";");
    // Pressed, darker than under the pointer (a light theme's surface is the card's white again).
    s += rule("QPushButton#fcCloseButton:pressed",
              "background-color: " + darkened(QColor(c.card_alt), CLOSE_PRESSED_DARKER).name(QColor::HexRgb).toUpper() + ";");
    s += rule("QTableWidget", "background-color: " + c.surface + "; alternate-background-color: " + c.card_alt +
                                  "; color: " + c.text + "; gridline-color: " + c.border + "; border: 1px solid " +
                                  c.border + "; border-radius: 10px; selection-background-color: " + c.accent +
                                  "; selection-color: white;");
    s += rule("QHeaderView::section", "background-color: " + c.card + "; color: " + c.muted +
                                          "; border: none; border-bottom: 1px solid " + c.border +
                                          "; padding: 8px 6px; font-weight: 700; font-size: 8pt;");
    s += rule("QScrollBar:vertical", "width: 9px; background: transparent; margin: 2px;");
    s += rule("QScrollBar::handle:vertical", "min-height: 32px; background: " + c.grid + "; border-radius: 4px;");
    s += rule("QScrollBar::handle:vertical:hover", "background: " + c.accent + ";");
    s += rule("QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical", "height: 0px;");
    s += rule("QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical", "background: transparent;");
    return s;
}

// The constructor fills one of the two pointers, so the result is not null afterwards. The caller
// does not own it.
const CurrencyConverter* FundChallengeInfoDialog::_converter() const {
    return _shared_converter ? _shared_converter : _own_converter.get();
}

// A missing amount is formatted as zero. If the converter throws, the failure is logged and a bare
// "0" is shown, so one bad figure does not stop a builder halfway.
QString FundChallengeInfoDialog::_fmt_money(std::optional<double> value_usd, bool signed_) const {
    try {
        const double amount = value_usd.value_or(0.0);
        return _converter()->format(amount, {}, signed_);
    } catch (const std::exception&) {
        log_caught_failure("FundChallengeInfoDialog::_fmt_money");
        return QStringLiteral("0");
    }
}

QString FundChallengeInfoDialog::_fmt_money(const QString& value_usd, bool signed_) const {
    const QString text = value_usd.trimmed();
    if (text.isEmpty()) return _fmt_money(0.0, signed_);
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? _fmt_money(value, signed_) : QStringLiteral("0");
}

// The label is a fixed square 4px larger than the icon, so a row keeps its shape whether the icon
// or the fallback is drawn.
QLabel* FundChallengeInfoDialog::_icon_label(const QString& icon_name, const QString& color, int size) const {
    auto* label = new QLabel;
    label->setFixedSize(size + 4, size + 4);
    label->setAlignment(Qt::AlignCenter);
    const QPixmap pixmap = icons::icon_pixmap(icon_name, QColor(color), QSize(size, size));
    // A null pixmap means the icon could not be drawn; a bullet in the same colour takes its
    // place.
    if (pixmap.isNull()) {
        label->setText(ui_text("•"));
        label->setStyleSheet(QStringLiteral("color:%1; font-size:%2pt;").arg(color).arg(size));
    } else {
        label->setPixmap(pixmap);
    }
    return label;
}

// The radius is half the height, for fully round ends, but at least 2: a height of 10 gives 5, a
// height of 3 gives 2. The first arg call fills both %1 marks, which leaves %2 and %3 for the
// ground and the fill.
QString FundChallengeInfoDialog::_progress_style(const QString& color, int height) const {
    const int radius = std::max(2, height / 2);
    return QStringLiteral("QProgressBar { border:none; border-radius:%1px; background:%2; }"
                          "QProgressBar::chunk { border-radius:%1px; background:%3; }")
        .arg(radius)
        .arg(c.surface, color);
}

// Gives the builders a summary even when the metrics have none. The result refers to a member of
// the dialog, so it must not be kept past a change to metrics.
const FundChallengeSummary& FundChallengeInfoDialog::_summary() const {
    return metrics.summary ? *metrics.summary : _empty_summary;
}

void FundChallengeInfoDialog::_build_header(QVBoxLayout* main_layout) {
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("fcHeader"));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(14, 11, 14, 11);
    row->setSpacing(10);

    auto* tile = new QFrame;
    tile->setFixedSize(36, 36);
    tile->setStyleSheet("QFrame { background:" + c.surface + "; border:1px solid " + c.border +
                        "; border-radius:9px; }");
    auto* tile_layout = new QVBoxLayout(tile);
    tile_layout->setContentsMargins(0, 0, 0, 0);
    tile_layout->addWidget(_icon_label(QStringLiteral("fa6s.chart-line"), c.accent, 16), 0, Qt::AlignCenter);
    row->addWidget(tile);

    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    auto* package_row = new QHBoxLayout;
    package_row->setSpacing(6);
    // The caption in the accent's nearest shade that reads on the dialog's grounds.
    QColor caption(c.accent);
    for (const QString& ground : {c.bg, c.surface, c.card, c.card_alt}) caption = readable_on(QColor(ground), caption, READABLE_TEXT);
    package_row->addWidget(caption_label(ui_choice("GÓI THI", "CHALLENGE"),
                                         "color:" + caption.name(QColor::HexRgb).toUpper() +
                                             "; font-size:7.5pt; font-weight:800; letter-spacing:0.4px;"));
    package_row->addWidget(styled_label(ui_text(_fmt_money(current_status.initial_capital)),
                                        "color:" + c.text + "; font-size:9.5pt; font-weight:800;"));
    package_row->addStretch(1);
    column->addLayout(package_row);
    // The label's own 14pt wins over the 16pt that the dialog's sheet gives fcTitle; the history
    // view's heading, with no sheet of its own, gets the 16pt.
    QLabel* title = styled_label(ui_text("Thông Tin Luyện Thi Quỹ"),
                                 "color:" + c.text + "; font-size:14pt; font-weight:700;");
    title->setObjectName(QStringLiteral("fcTitle"));
    column->addWidget(title);
    auto* subtitle = new QLabel(ui_choice("Theo dõi tiến độ và kỷ luật giao dịch",
                                          "Track challenge progress and trading discipline"));
    subtitle->setObjectName(QStringLiteral("fcSubtitle"));
    column->addWidget(subtitle);
    row->addLayout(column, 1);

    const bool active = current_status.enabled;
    // One colour serves the badge's text and its edge. Both candidates were already adjusted to
    // read on c.surface, the badge's fill.
    const QString status_colour = active ? c.green : c.muted;
    QLabel* badge = styled_label(ui_text(active ? ui_choice("ĐANG HOẠT ĐỘNG", "ACTIVE")
                                                : ui_choice("CHƯA KÍCH HOẠT", "INACTIVE")),
                                 "color:" + status_colour + "; background:" + c.surface + "; border:1px solid " +
                                     status_colour +
                                     "; border-radius:9px; padding:5px 9px; font-size:7.5pt; font-weight:700;");
    badge->setAlignment(Qt::AlignCenter);
    row->addWidget(badge, 0, Qt::AlignVCenter);
    main_layout->addWidget(frame);
}

void FundChallengeInfoDialog::_build_top_info_boxes(QVBoxLayout* main_layout) {
    const double initial = current_status.initial_capital;
    // An equity of exactly 0 is taken as not yet known and replaced by the starting capital: with
    // 10000 at the start and 0 stored, 10000 is shown. A negative equity is shown as it is.
    const double equity = current_status.current_equity != 0.0 ? current_status.current_equity : initial;
    const FundChallengeSummary& summary = _summary();
    const double profit = summary.profit_usd;
    struct Item {
        QString title, value, icon, colour;
    };
    // The profit's colour follows the money amount, not the percentage, and a profit of 0 counts
    // as green.
    const Item items[] = {
        {ui_choice("EQUITY", "EQUITY"), _fmt_money(equity), QStringLiteral("fa6s.wallet"), c.cyan},
        {ui_text("PROFIT"),
         _fmt_money(profit, true) + QLatin1String("  ") + detail::fund_fixed(summary.profit_pct, 2, true) +
             QLatin1Char('%'),
         QStringLiteral("fa6s.arrow-trend-up"), profit >= 0.0 ? c.green : c.red},
        {ui_choice("NGÀY GIAO DỊCH", "TRADING DAYS"), QString::number(summary.trading_days),
         QStringLiteral("fa6s.calendar-days"), c.amber},
    };

    auto* strip = new QFrame;
    strip->setObjectName(QStringLiteral("fcCard"));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(8, 7, 8, 7);
    row->setSpacing(0);
    const size_t count = std::size(items);
    for (size_t i = 0; i < count; ++i) {
        const Item& item = items[i];
        auto* widget = new QWidget;
        auto* item_row = new QHBoxLayout(widget);
        item_row->setContentsMargins(8, 3, 8, 3);
        item_row->setSpacing(7);
        item_row->addWidget(_icon_label(item.icon, item.colour, 13));
        auto* column = new QVBoxLayout;
        column->setSpacing(0);
        column->addWidget(caption_label(ui_text(item.title), "color:" + c.muted + "; font-size:7.2pt; font-weight:700;"));
        column->addWidget(styled_label(ui_text(item.value), "color:" + item.colour + "; font-size:11pt; font-weight:800;"));
        item_row->addLayout(column, 1);
        row->addWidget(widget, 1);
        // Separators go between items only, so three items get two lines and none trails at the
        // right edge.
        if (i + 1 < count) {
            auto* separator = new QFrame;
            separator->setFixedWidth(1);
            separator->setStyleSheet("background:" + c.border + "; border:none;");
            row->addWidget(separator);
        }
    }
    main_layout->addWidget(strip);
}

// The label prints the rate as given; only the bar limits it to 0 to 100.
void FundChallengeInfoDialog::_build_winrate_section(QVBoxLayout* layout) {
    auto* group = new QGroupBox(ui_choice("WIN RATE", "WIN RATE"));
    auto* vbox = new QVBoxLayout(group);
    vbox->setContentsMargins(14, 20, 14, 14);
    vbox->setSpacing(8);
    const double winrate = _summary().winrate;
    auto* top = new QHBoxLayout;
    top->addWidget(styled_label(ui_choice("Tỷ lệ lệnh thắng trong thử thách", "Winning trades in this challenge"),
                                "color:" + c.muted + "; font-size:8pt;"));
    top->addStretch(1);
    top->addWidget(styled_label(ui_text(detail::fund_fixed(winrate, 1) + QLatin1Char('%')),
                                "color:" + c.green + "; font-size:13pt; font-weight:700;"));
    vbox->addLayout(top);
    auto* progress = new QProgressBar;
    // A thousand steps let the bar show tenths of a percent: 62.5 sets 625, and a rate of 130 is
    // held at 1000. NaN has to be caught before the clamp, which would pass it through to a cast
    // to int with no defined result.
    progress->setRange(0, 1000);
    // A rate that is not a number leaves the bar empty.
    progress->setValue(std::isnan(winrate) ? 0 : int(std::clamp(winrate, 0.0, 100.0) * 10.0));
    progress->setTextVisible(false);
    progress->setFixedHeight(10);
    // The height given here matches the fixed height above, so the radius of 5 rounds the ends
    // fully.
    progress->setStyleSheet(_progress_style(c.green, 10));
    vbox->addWidget(progress);
    layout->addWidget(group);
}

void FundChallengeInfoDialog::_show_no_data(QVBoxLayout* layout) {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("fcCard"));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(24, 60, 24, 60);
    v->addWidget(_icon_label(QStringLiteral("fa6s.chart-simple"), c.muted, 28), 0, Qt::AlignCenter);
    QLabel* text = styled_label(
        ui_text("Chưa có giao dịch nào trong phiên luyện thi quỹ.\n\nHãy thực hiện giao dịch để xem tiến độ."),
        "color:" + c.muted + "; font-size:10pt;");
    text->setAlignment(Qt::AlignCenter);
    v->addWidget(text);
    layout->addWidget(card);
}

// There are two empty states. Without a config or the section, a card with a message is returned
// and history_table is not created; with the section but no usable entry, the table is made and
// _load_history_to_table puts a message in it.
QWidget* FundChallengeInfoDialog::_create_history_tab() {
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("fcTabPage"));
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 12, 0, 0);
    if (!config || !config->has_section(HISTORY_SECTION)) {
        auto* card = new QFrame;
        card->setObjectName(QStringLiteral("fcCard"));
        auto* v = new QVBoxLayout(card);
        v->setContentsMargins(20, 80, 20, 80);
        QLabel* text = styled_label(ui_text("Chưa có phiên nào được lưu."), "color:" + c.muted + "; font-size:10pt;");
        text->setAlignment(Qt::AlignCenter);
        v->addWidget(text);
        layout->addWidget(card);
        return tab;
    }
    history_table = new QTableWidget(0, HISTORY_COLUMNS);
    // The labels stand in the order of the fields in a stored entry, which is also the order of a
    // FundHistoryRow.
    history_table->setHorizontalHeaderLabels(ui_text_list(QStringList{QStringLiteral("Bắt đầu"), QStringLiteral("Kết thúc"),
                                                           QStringLiteral("Kết quả"), QStringLiteral("Số ngày"),
                                                           QStringLiteral("Profit (%)"), QStringLiteral("Winrate (%)"),
                                                           QStringLiteral("Lý do")}));
    QHeaderView* header = history_table->horizontalHeader();
    // The call without an index sets the mode for the whole header, so it must come before the
    // exception for column 6, the reason, which takes the width of its text.
    header->setSectionResizeMode(QHeaderView::Stretch);
    header->setSectionResizeMode(6, QHeaderView::ResizeToContents);
    history_table->verticalHeader()->setVisible(false);
    history_table->setShowGrid(false);
    history_table->setAlternatingRowColors(true);
    history_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    history_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    history_table->setSelectionMode(QAbstractItemView::SingleSelection);
    history_table->setMinimumHeight(420);
    // Filling comes after history_table is set, because the loader returns at once when it is
    // null.
    _load_history_to_table();
    layout->addWidget(history_table);
    return tab;
}

// Reads entries of the form start|end|result|days|profit|winrate|reason.
// "2024-05-01T09:00:00Z|2024-05-10T17:30:00Z|passed|9|8.4|61.5|Target" gives the row "01/05/2024
// 09:00", "10/05/2024 17:30", "PASSED", "9", "8.4%", "61.5%", "Target". A null config or a missing
// section gives no rows.
std::vector<FundHistoryRow> FundChallengeInfoDialog::history_rows(const ini::IniFile* config) {
    std::vector<FundHistoryRow> rows;
    if (!config || !config->has_section(HISTORY_SECTION)) return rows;
    // Keeps the parsed end beside the row for sorting. The shown text would sort wrongly:
    // "31/12/2024" comes after "02/01/2025" as text, though it is the earlier day.
    struct Keyed {
        std::optional<DateTime> end;
        FundHistoryRow row;
    };
    std::vector<Keyed> keyed;
    for (const ini::IniFile::Section& section : config->all_sections()) {
        // Section names are compared without regard to case, and the loop does not stop at the
        // first match, so sections that differ only in case add their entries to the same list.
        if (section.name.compare(HISTORY_SECTION, Qt::CaseInsensitive) != 0) continue;
        for (const ini::IniFile::Entry& entry : section.entries) {
            try {
                // Other keys may live in the section and are passed over. The prefix test is
                // case-sensitive.
                if (!entry.key.startsWith(QLatin1String("session_"))) continue;
                const std::optional<QString> value = config->value(section.name, entry.key);
                if (!value || !value->contains(QLatin1Char('|'))) continue;
                const QStringList fields = value->split(QLatin1Char('|'));
                // Guards the indexes 0 to 6 used below. An entry with more fields is accepted and
                // the extra ones are ignored.
                if (fields.size() < HISTORY_COLUMNS) continue;
                const auto [start, end] = shown_times(fields[0], fields[1]);
                Keyed item;
                // The end is parsed again because shown_times falls back to plain text when either
                // time fails; an entry with an unreadable start can still be sorted by its end.
                // The sort uses the wall time as written, the same clock the column shows.
                QString end_text = fields[1];
                if (auto parsed = try_parse_iso8601(end_text.replace(QLatin1Char('Z'), QLatin1String("+00:00"))))
                    item.end = parsed->wall;
                // The upper case matters beyond looks: _load_history_to_table compares this text
                // with "PASSED" to choose the colour. The percent signs are added here, so stored
                // figures are expected without them.
                item.row = {start, end, fields[2].toUpper(), fields[3], fields[4] + QLatin1Char('%'),
                            fields[5] + QLatin1Char('%'), fields[6]};
                keyed.push_back(std::move(item));
            } catch (const std::exception&) {
                // An entry that cannot be read is left out; the others still show.
                log_caught_failure("FundChallengeInfoDialog::history_rows (one history entry)");
            }
        }
    }
    // Newest end first; an end that does not read goes below every readable one.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        // Two unreadable ends compare as equal, and the stable sort then leaves them in the order
        // they were read, as it does for two identical end times.
        if (a.end && b.end) return *a.end > *b.end;
        return a.end.has_value() && !b.end.has_value();
    });
    rows.reserve(keyed.size());
    for (Keyed& item : keyed) rows.push_back(std::move(item.row));
    return rows;
}

void FundChallengeInfoDialog::_load_history_to_table() {
    if (!config || !config->has_section(HISTORY_SECTION) || !history_table) return;
    const std::vector<FundHistoryRow> rows = history_rows(config);
    // The rows must exist before the cells are filled, since setItem stores nothing outside the
    // table's range.
    history_table->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        for (int column = 0; column < HISTORY_COLUMNS; ++column) {
            auto* item = new QTableWidgetItem(rows[size_t(i)][size_t(column)]);
            // Result, days, profit and win rate are centred; the two dates and the reason are
            // left-aligned.
            const bool centred = column >= 2 && column <= 5;
            item->setTextAlignment(Qt::AlignVCenter | (centred ? Qt::AlignHCenter : Qt::AlignLeft));
            // The table takes ownership of the item here.
            history_table->setItem(i, column, item);
        }
        QTableWidgetItem* result = history_table->item(i, 2);
        // Only the exact text "PASSED" is shown as a pass; any other result, an empty one
        // included, gets the red pair. The cell's ground is chosen by _dark so that it suits the
        // theme.
        const bool passed = result->text() == QLatin1String("PASSED");
        result->setForeground(QColor(passed ? c.green : c.red));
        result->setBackground(QColor(QLatin1String(passed ? (_dark ? "#12352C" : "#D1FAE5")
                                                          : (_dark ? "#3B1B20" : "#FEE2E2"))));
    }
    // Reached when the section exists but held no usable entry. One row is added and its first
    // cell spans the seven columns, so the message is centred over the full width of the table.
    if (rows.empty()) {
        history_table->setRowCount(1);
        auto* item = new QTableWidgetItem(ui_text("Chưa có phiên nào"));
        item->setTextAlignment(Qt::AlignCenter);
        item->setForeground(QColor(c.muted));
        history_table->setSpan(0, 0, 1, HISTORY_COLUMNS);
        history_table->setItem(0, 0, item);
    }
}

}  // namespace tessaro
