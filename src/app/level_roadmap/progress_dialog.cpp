/*
 * Turns the state of the current level into the roadmap dialog. The constructor resolves the theme
 * to a palette, shifts its text colours until they read, takes one snapshot of the host's level
 * state and then calls the section builders. The snapshot feeds two lists of condition rows, goals
 * to reach and limits not to break, and evaluate_condition turns a row into its verdict, colour,
 * bar value and requirement text. The static helpers work from their arguments alone, while the
 * palette and the snapshot must be stored before the builders run.
 */
#include "app/level_roadmap/progress_dialog.h"

#include "app/level_status/level_snapshot.h"
#include "app/level_status/level_training_status_bar.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/base/number_format.h"
#include "support/clock.h"
#include "support/themes.h"
#include "support/ui_text.h"
#include "trading/trading_system.h"
#include "widgets/readable_colour.h"
#include "widgets/screen_room.h"

#include <QColor>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessaro {

namespace {

// The palette as the dialog draws it: each text colour where it reads on the panels and on the
// tinted chips it sits on, else its nearest shade that does.
RoadmapPalette readable_palette(RoadmapPalette p) {
    // The grounds are taken in turn, and each pass starts from the shade the previous one left.
    // The two tinted grounds are mixed from the colour as it came in, not from the corrected
    // shade. A colour that needed no change is returned in its own spelling.
    const auto text_on_panels = [&p](const QString& colour) {
        QColor readable(colour);
        // 0.82 is the share of the ground, so the chip carries 18% of the text colour.
        const QString chip = ProgressDialog::_blend(colour, p.subpanel_bg, 0.82);
        const QString badge = ProgressDialog::_blend(colour, p.panel_bg, 0.82);
        for (const QString& ground : {p.app_bg, p.panel_bg, p.subpanel_bg, p.popup_bg, chip, badge})
            readable = readable_on(QColor(ground), readable, READABLE_TEXT);
        return readable == QColor(colour) ? colour : readable.name();
    };
    // Only these six are moved: button_text was already fitted to its button by resolve_palette,
    // and text_color and title_color stay as the theme gives them. danger_soft keeps the mix made
    // from the uncorrected danger.
    for (QString* colour : {&p.muted_color, &p.soft_text, &p.success, &p.danger, &p.warning, &p.info})
        *colour = text_on_panels(*colour);
    return p;
}

// On QColor's 0..255 lightness scale; a button above it starts from dark text. The fallback button
// #8CA6B8 has (184 + 140) / 2 = 162 and so gets the dark one.
constexpr int BUTTON_LIGHTNESS_THRESHOLD = 145;
// How much darker (HSL lightness) the Close button is pressed, as the window's pressed buttons are.
constexpr double CLOSE_PRESSED_DARKER = 0.2;
// Same scale, applied to app_bg: above it the darker status colours are taken, otherwise the
// brighter ones.
constexpr int BACKGROUND_LIGHTNESS_THRESHOLD = 150;

// An empty value from the theme means the key gives nothing to use, so callers can chain one
// surface to another through `fallback`.
QString theme_colour(const Theme& theme, std::string_view key, const QString& fallback) {
    const QString value = theme.colour(key);
    return value.isEmpty() ? fallback : value;
}

// A percentage as a bar value: halves to even, then held to 0..100.
int bar_percent(double pct) {
    // std::clamp would pass a NaN through, and casting that to int is undefined.
    if (std::isnan(pct)) return 0;
    // The clamp comes before the cast, so an infinite or huge percentage is brought into range
    // first. 62.5 gives 62, 63.5 gives 64, and 130 gives 100.
    return static_cast<int>(std::clamp(std::nearbyint(pct), 0.0, 100.0));
}

}  // namespace

// ---- helpers ----

QString ProgressDialog::_blend(const QString& c1, const QString& c2, double amount) {
    // Without this check std::min would turn a NaN into 1.0 and the result would be c2 entirely.
    if (std::isnan(amount)) return c1;
    const QColor a(c1);
    const QColor b(c2);
    // The amount is the share of c2: 0 keeps c1, 1 gives c2, and values outside are held to those
    // ends. Black to white at 0.82 gives 255 * 0.82 = 209.1, so 209 per channel, #d1d1d1.
    const double t = std::max(0.0, std::min(1.0, amount));
    // An invalid colour reads as black.
    const auto channel = [t](int x, int y) { return static_cast<int>(std::nearbyint(x * (1.0 - t) + y * t)); };
    const int ar = a.isValid() ? a.red() : 0, ag = a.isValid() ? a.green() : 0, ab = a.isValid() ? a.blue() : 0;
    const int br = b.isValid() ? b.red() : 0, bg = b.isValid() ? b.green() : 0, bb = b.isValid() ? b.blue() : 0;
    // Built from red, green and blue alone, so any transparency of the inputs is dropped.
    return QColor(channel(ar, br), channel(ag, bg), channel(ab, bb)).name();
}

// The order of the assignments matters, as later fields fall back to earlier ones: popup to
// app_bg, panel to popup, subpanel to panel. A theme that names only app_bg therefore gets one
// colour for all four surfaces.
RoadmapPalette ProgressDialog::resolve_palette(const QString& theme_name) {
    const Theme& theme = theme_by_name(theme_name);
    RoadmapPalette p;
    p.app_bg = theme_colour(theme, "app_bg", QStringLiteral("#EAEEF1"));
    p.popup_bg = theme_colour(theme, "popup", p.app_bg);
    p.panel_bg = theme_colour(theme, "table_alt", p.popup_bg);
    p.subpanel_bg = theme_colour(theme, "combo", p.panel_bg);
    p.progress_bg = theme_colour(theme, "table_bg", p.app_bg);
    p.border_color = theme_colour(theme, "border", QStringLiteral("#B9C6D1"));
    p.text_color = theme_colour(theme, "text", QStringLiteral("#263549"));
    p.title_color = theme_colour(theme, "header_text", p.text_color);
    p.button_bg = theme_colour(theme, "button", QStringLiteral("#8CA6B8"));
    p.button_hover = theme_colour(theme, "button_hover", p.button_bg);
    // Secondary text is the main text faded towards the window ground. With the fallback colours
    // #263549 and #EAEEF1 the red channel is 38 * 0.58 + 234 * 0.42 = 120.3, so 120, and the whole
    // mix is #788390.
    p.muted_color = _blend(p.text_color, p.app_bg, 0.42);
    p.soft_text = _blend(p.text_color, p.app_bg, 0.2);
    // Dark or white on the button, whichever reads better there, moved as far as it must to read
    // on the fill and under the pointer.
    const QString button_text = QColor(p.button_bg).lightness() > BUTTON_LIGHTNESS_THRESHOLD ? QStringLiteral("#071018")
                                                                                            : QStringLiteral("#FFFFFF");
    // Both fills are passed together, because the same text stays on the button while the pointer
    // changes its ground.
    p.button_text = readable_on_all({QColor(p.button_bg), QColor(p.button_hover)}, QColor(button_text), READABLE_TEXT)
                        .name(QColor::HexRgb)
                        .toUpper();
    // Measured against the window ground so that the button's outline shows there; border_color
    // itself is left alone for the cards and bars.
    p.button_edge = readable_on(QColor(p.app_bg), QColor(p.border_color), READABLE_EDGE).name(QColor::HexRgb).toUpper();
    const bool light = QColor(p.app_bg).lightness() > BACKGROUND_LIGHTNESS_THRESHOLD;
    p.success = light ? QStringLiteral("#16a34a") : QStringLiteral("#34d399");
    p.danger = light ? QStringLiteral("#dc2626") : QStringLiteral("#fb7185");
    p.warning = light ? QStringLiteral("#d97706") : QStringLiteral("#fbbf24");
    // This is a fill colour used as a text and tone colour, so it may not read on the panels until
    // readable_palette has moved it.
    p.info = p.button_bg;
    p.danger_soft = _blend(p.danger, p.panel_bg, 0.85);
    return p;
}

QString ProgressDialog::minutes_to_hm(double minutes) {
    long long m = 0;
    // The clamp keeps the cast within the range of long long. Fractions are cut off, and negative
    // or non-finite input counts as 0 and prints "0m".
    if (std::isfinite(minutes)) m = std::max(0LL, static_cast<long long>(std::trunc(std::clamp(minutes, -1e15, 1e15))));
    const long long h = m / 60;
    const long long rest = m % 60;
    if (h == 0) return QStringLiteral("%1m").arg(rest);
    // Minutes are padded to two digits only behind an hour: 125.9 gives "2h 05m", while 5 gives
    // "5m".
    return QStringLiteral("%1h %2m").arg(h).arg(rest, 2, 10, QLatin1Char('0'));
}

// Infinity and NaN are dealt with before the whole-number cast, which is undefined for them. An
// infinity of either sign shows without its unit.
QString ProgressDialog::_format_condition_value(const std::optional<double>& value, const QString& unit) {
    if (!value) return QStringLiteral("—");
    const double v = *value;
    if (std::isinf(v)) return QStringLiteral("∞");
    if (std::isnan(v)) return unit == QString::fromUtf8(" lệnh") ? QStringLiteral("nan") : QStringLiteral("nan") + unit;
    // The unit doubles as the mark of a count, leading space included, so it must match the text
    // in discipline_limits exactly. 12 gives "12 lệnh", whereas 1.5 with "%" gives "1.50%".
    if (unit == QString::fromUtf8(" lệnh")) return QString::number(static_cast<long long>(std::nearbyint(v))) + unit;
    return fixed_point_text(v, 2) + unit;
}

// `ratio` is the used share of the limit. With a limit of 4, a value of 3 is 0.75 and warns, and 4
// is 1.0, which still passes but shows as near the limit.
std::pair<QString, QString> ProgressDialog::_limit_state(const RoadmapPalette& p, double ratio, bool passed) {
    // A NaN ratio fails every comparison and so counts as 0.
    const double r = ratio > 0.0 ? ratio : 0.0;
    // `passed` is tested as well because the ratio cannot tell when the limit is 0:
    // evaluate_condition does not divide by it, so a value of 3 is caught only by its failed
    // comparison.
    if (!passed || r > 1.0) return {p.danger, ui_choice("VI PHẠM", "VIOLATION")};
    if (r >= 0.92) return {_blend(p.warning, p.danger, 0.4), ui_choice("SÁT GIỚI HẠN", "NEAR LIMIT")};
    if (r >= 0.75) return {p.warning, ui_choice("CẢNH BÁO", "WARNING")};
    return {p.success, ui_choice("AN TOÀN", "SAFE")};
}

ConditionEvaluation ProgressDialog::evaluate_condition(const RoadmapPalette& p, const ConditionRow& row) {
    ConditionEvaluation e;
    // A NaN is no number here.
    if (row.current && !std::isnan(*row.current)) e.val = row.current;
    if (row.required && !std::isnan(*row.required)) e.target = row.required;
    // Skipped for a missing, zero or infinite side, which leaves the ratio at its initial value. A
    // negative quotient is raised to 0.
    if (e.target && *e.target != 0.0 && std::isfinite(*e.target) && e.val && std::isfinite(*e.val))
        e.ratio = std::max(0.0, *e.val / *e.target);
    if (row.mode == QLatin1String("max") && e.target) {
        // Standing exactly on the limit passes; a missing value does not, and so is shown as a
        // violation.
        e.passed = e.val && *e.val <= *e.target;
        std::tie(e.tone, e.state_text) = _limit_state(p, e.ratio, e.passed);
        e.chip_bg = _blend(e.tone, p.panel_bg, 0.84);
        e.progress_pct = bar_percent(std::min(e.ratio, 1.0) * 100.0);
        e.req_text = QString::fromUtf8("≤ ") + _format_condition_value(e.target, row.unit);
        return e;
    }
    // Both sides must be present to pass, which is also what makes reading the value behind
    // `e.passed` valid further down.
    e.passed = e.val && e.target && *e.val >= *e.target;
    // An unmet goal takes the neutral info colour, not danger: being short of a goal breaks no
    // rule.
    e.tone = e.passed ? p.success : p.info;
    e.state_text = e.passed ? ui_choice("ĐÃ ĐẠT", "MET") : ui_choice("ĐANG TÍCH LŨY", "IN PROGRESS");
    e.chip_bg = _blend(e.tone, p.panel_bg, 0.86);
    // A met goal whose value is +inf (profit and no loss) is drawn full, as the status bar draws it.
    e.progress_pct = e.passed && std::isinf(*e.val) ? 100 : bar_percent(e.ratio * 100.0);
    e.req_text = QString::fromUtf8("≥ ") + _format_condition_value(e.target, row.unit);
    return e;
}

// ---- snapshot ----

RoadmapSnapshot ProgressDialog::take_snapshot(RoadmapHost& host) {
    LevelStatusHost& level = host.level_state();
    RoadmapSnapshot s;
    s.profile = level.user_profile();
    const std::optional<long long> stored = level.stored_level();
    // Absent and 0 both mean level 1. This is settled first because the requirements below are
    // looked up by the level.
    s.curr_lvl = stored && *stored != 0 ? *stored : 1;
    s.req = level.level_requirements(s.profile, s.curr_lvl);
    // The constructor does not catch this, so without an engine the dialog is not created and the
    // error goes to its caller.
    if (!host.has_trading_system()) throw Error("the roadmap needs the trading engine");
    // has_pf records that metrics exist. Without them the profit factor row gets no value and
    // shows a dash, where a plain 0 would look like a measured result.
    if (const std::optional<LevelProgressMetrics> m = level.key_progress_metrics()) {
        s.metrics = *m;
        s.has_pf = true;
    }
    s.curr_candles = level.pending_candle_inc();
    // A target in practice minutes goes before one in candles; either is compared with the same
    // pending candle count.
    const std::optional<double> target = s.req.practice_minutes ? s.req.practice_minutes : s.req.candles;
    // 0 stands for no target, and remaining_bits then leaves the practice piece out.
    s.target_candles = target ? whole_count(*target) : 0;
    s.curr_trades = level.level_trades();
    s.min_trades = s.req.min_trades;
    s.max_trades = s.req.max_trades;
    s.flex_dd = std::isnan(s.metrics.level_max_dd_pct) ? 0.0 : s.metrics.level_max_dd_pct;
    // The limit in force; 0 stays 0; only an absent one falls back to the row.
    const std::optional<double> in_force = level.current_dd_limit();
    s.current_dd_limit = in_force ? *in_force : s.req.max_dd.value_or(0.0);
    if (std::isnan(s.current_dd_limit)) s.current_dd_limit = 0.0;
    s.current_streak = level.current_streak();
    // Read once and kept, so that the lock test and later uses of the snapshot share the same
    // moment.
    s.now = program_clock().now();
    s.lock_until = level.lock_until();
    s.lock_reason = host.lock_reason();
    // The lock ends at the very instant of lock_until, and no stored time means no lock.
    s.is_locked = s.lock_until && s.now < *s.lock_until;
    return s;
}

// The list is empty when the level asks for no profit factor. The "min" mode sends the row through
// the goal part of evaluate_condition.
std::vector<ConditionRow> ProgressDialog::completion_conditions(const RoadmapSnapshot& s) {
    std::vector<ConditionRow> rows;
    if (s.req.min_pf)
        rows.push_back({QStringLiteral("pf"), ui_choice("Hệ số lợi nhuận (PF)", "Profit Factor (PF)"),
                        s.has_pf ? std::optional<double>(s.metrics.level_profit_factor) : std::nullopt, s.req.min_pf,
                        QStringLiteral("min"), QString(), QStringLiteral("fa5s.chart-line"), QString::fromUtf8("↗"),
                        ui_choice("Tỷ lệ tổng lợi nhuận trên tổng thua lỗ.", "Total profit divided by total loss.")});
    return rows;
}

// Each limit has a row only if the level sets it, and "max" selects the limit part of
// evaluate_condition. A fractional trade checkpoint is cut to a whole number, 30.9 to 30.
std::vector<ConditionRow> ProgressDialog::discipline_limits(const RoadmapSnapshot& s) {
    const QString trades_unit = QString::fromUtf8(" lệnh");
    std::vector<ConditionRow> rows;
    // A checkpoint that is no whole number (NaN, -inf) is left out; +inf means none.
    if (s.max_trades && std::isfinite(*s.max_trades))
        rows.push_back({QStringLiteral("max_trades"), ui_choice("Mốc số lệnh tối đa", "Maximum trade checkpoint"),
                        static_cast<double>(s.curr_trades), std::trunc(*s.max_trades), QStringLiteral("max"),
                        trades_unit, QStringLiteral("fa5s.list-ol"), QString::fromUtf8("≡"),
                        ui_choice("Mốc số lệnh tối đa của cấp hiện tại.",
                                  "Maximum trade checkpoint for the current Level.")});
    // The row's presence depends on the level's requirement, but the figure shown is the limit in
    // force, which may differ from it.
    if (s.req.max_dd)
        rows.push_back({QStringLiteral("dd"), ui_choice("Sụt giảm vốn (DD)", "Drawdown (DD)"), s.flex_dd,
                        s.current_dd_limit, QStringLiteral("max"), QStringLiteral("%"),
                        QStringLiteral("fa5s.chart-area"), QString::fromUtf8("↘"),
                        ui_choice("Mức sụt giảm vốn tích lũy lớn nhất.", "The largest cumulative decline in capital.")});
    if (s.req.max_loss_streak)
        rows.push_back({QStringLiteral("streak"), ui_choice("Chuỗi thua hiện tại", "Current losing streak"),
                        static_cast<double>(s.current_streak), s.req.max_loss_streak, QStringLiteral("max"),
                        trades_unit, QStringLiteral("fa5s.exclamation-triangle"), QStringLiteral("!"),
                        ui_choice("Số lệnh thua liên tiếp hiện tại.",
                                  "The current number of consecutive losing trades.")});
    return rows;
}

QStringList ProgressDialog::remaining_bits(const RoadmapSnapshot& s) {
    QStringList bits;
    // Levels 6 and above get no practice piece, whatever their target.
    if (s.curr_lvl < 6 && s.target_candles > 0 && s.curr_candles < s.target_candles) {
        // The missing candles are read as minutes: a target of 300 with 175 done leaves 125,
        // written "2h 05m".
        const QString hm = minutes_to_hm(static_cast<double>(s.target_candles - s.curr_candles));
        bits << ui_choice(hm + QString::fromUtf8(" luyện tập"), hm + QStringLiteral(" practice"));
    }
    // A minimum that is no whole number gives no piece.
    if (s.min_trades && *s.min_trades != 0.0 && std::isfinite(*s.min_trades)) {
        const long long mt = whole_count(*s.min_trades);
        if (s.curr_trades < mt) {
            const QString n = grouped_count(mt - s.curr_trades);
            bits << ui_choice(n + QString::fromUtf8(" lệnh"), n + QStringLiteral(" trades"));
        }
    }
    // Empty when neither practice nor trades are missing.
    return bits;
}

QString ProgressDialog::objective_line(RoadmapHost& host) {
    const QString fallback =
        ui_choice("Tiếp tục hoàn thành các điều kiện của cấp hiện tại", "Keep working on the current Level requirements");
    // The line is only a hint, so a failure in the status bar is logged and replaced by the
    // general text instead of stopping the dialog.
    try {
        LevelTrainingStatusBar* hud = host.level_status_bar();
        if (!hud) return fallback;
        const LevelSnapshot snap = hud->_condition_snapshot(true);
        // The test for 0 is needed because with no conditions at all 0 >= 0 would announce the
        // level as complete.
        if (snap.total != 0 && snap.passed >= snap.total)
            return ui_choice("Đủ điều kiện – hệ thống sẽ xác nhận lên cấp",
                             "Requirements met – waiting for Level confirmation");
        // The wording comes from the status bar itself, so both places name the same next
        // objective.
        return hud->_build_objective(snap).text;
    } catch (...) {
        log_caught_failure("ProgressDialog::objective_line");
        return fallback;
    }
}

QString ProgressDialog::grouped_count(long long n) {
    const QString digits = QString::number(n < 0 ? -n : n);
    QString out;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three: in 1234567
        // before the 2 and the 5, giving "1,234,567". The test on i keeps "123" from starting with
        // a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += QLatin1Char(',');
        out += digits.at(i);
    }
    // The sign is added after grouping so that it is not counted as a digit: -123 stays "-123".
    return n < 0 ? QLatin1Char('-') + out : out;
}

// ---- the window ----

ProgressDialog::ProgressDialog(RoadmapHost& host, QWidget* parent) : QDialog(parent), app(host) {
    setWindowTitle(ui_text("Lộ trình luyện tập"));
    setMinimumSize(600, 580);
    setMaximumWidth(720);
    // A 720 px screen is lower than the roadmap with its title bar: its levels scroll.
    resize_within_screen(*this, QSize(640, 700));

    QString theme_name = QStringLiteral("Mint Minimal");
    // Only the theme lookup is guarded here: an unreadable setting costs the chosen colours, not
    // the dialog.
    try {
        theme_name = host.level_state().settings_theme();
    } catch (...) {
        log_caught_failure("ProgressDialog (theme setting)");
        theme_name = QStringLiteral("Mint Minimal");
    }
    // Corrected after resolving, since the shift needs the final surfaces. The style sheet below
    // and the builders then share the same shades.
    _p = readable_palette(resolve_palette(theme_name));
    const RoadmapPalette& p = _p;
    // Set on the dialog, the sheet reaches its descendants. Rules with a # apply only to widgets
    // whose objectName matches, so renaming a widget silently loses its look.
    setStyleSheet(
        QStringLiteral("QDialog{background:%1;}").arg(p.app_bg) + QStringLiteral("QWidget{font-family:'Segoe UI';}") +
        QStringLiteral("QLabel{color:%1;}").arg(p.text_color) +
        QStringLiteral("QScrollArea{border:none;background:transparent;}") +
        QStringLiteral("QScrollArea > QWidget > QWidget{background:transparent;}") +
        QStringLiteral("QFrame#TopCard, QFrame#Panel, QFrame#StatCard, QFrame#UnlockItem{background:%1;border:1px solid "
                       "%2;border-radius:14px;}")
            .arg(p.panel_bg, p.border_color) +
        QStringLiteral("QLabel#Eyebrow{color:%1;font-size:9pt;font-weight:900;letter-spacing:1px;}").arg(p.muted_color) +
        QStringLiteral("QLabel#SectionTitle{color:%1;font-size:11.5pt;font-weight:900;}").arg(p.title_color) +
        QStringLiteral("QLabel#Muted{color:%1;}").arg(p.muted_color) +
        QStringLiteral("QLabel#Value{color:%1;font-size:16pt;font-weight:900;}").arg(p.title_color) +
        QStringLiteral("QProgressBar{border:1px solid %1;border-radius:7px;background:%2;text-align:center;color:%3;"
                       "font-weight:800;min-height:18px;}")
            .arg(p.border_color, p.progress_bg, p.text_color) +
        QStringLiteral("QProgressBar::chunk{background:%1;border-radius:6px;}").arg(p.success) +
        QStringLiteral("QScrollBar:vertical{background:%1;width:10px;margin:0;}").arg(p.app_bg) +
        QStringLiteral("QScrollBar::handle:vertical{background:%1;min-height:30px;border-radius:5px;}").arg(p.border_color) +
        QStringLiteral("QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical{height:0;}") +
        QStringLiteral("QPushButton#CloseButton{background:%1;color:%2;border:1px solid %3;border-radius:9px;padding:9px "
                       "20px;font-weight:900;min-width:96px;}")
            .arg(p.button_bg, p.button_text, p.button_edge) +
        QStringLiteral("QPushButton#CloseButton:hover{background:%1;}").arg(p.button_hover) +
        // Pressed, darker, as the window's pressed buttons are: apart from its look under the pointer.
        QStringLiteral("QPushButton#CloseButton:pressed{background:%1;color:%2;}")
            .arg(darkened(QColor(p.button_bg), CLOSE_PRESSED_DARKER).name(QColor::HexRgb).toUpper(),
                 readable_on(darkened(QColor(p.button_bg), CLOSE_PRESSED_DARKER), QColor(p.button_text), READABLE_TEXT)
                     .name(QColor::HexRgb)
                     .toUpper()));

    // Must come before the builders and the condition lists, which are all given this one state.
    _s = take_snapshot(host);

    root = new QVBoxLayout(this);
    root->setContentsMargins(12, 10, 12, 10);
    root->setSpacing(8);
    auto* scroll = new QScrollArea(this);
    // The body follows the width of the viewport, which is why the horizontal bar can be switched
    // off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget;
    layout = new QVBoxLayout(body);
    layout->setContentsMargins(3, 3, 3, 5);
    layout->setSpacing(9);
    // The scroll area takes ownership of the body, which was made without a parent; its layout is
    // already in place by now.
    scroll->setWidget(body);
    // The stretch factor gives the scroll area the spare height of the window.
    root->addWidget(scroll, 1);

    _build_header();
    _build_lock_notice();
    _build_stat_cards();
    _build_goals();
    _add_condition_section(ui_choice("CHỈ SỐ CẦN CHỨNG MINH", "PERFORMANCE TO PROVE"), completion_conditions(_s));
    _add_condition_section(ui_choice("GIỚI HẠN KỶ LUẬT", "DISCIPLINE GUARDRAILS"), discipline_limits(_s), true);
    _build_unlocks();
    _build_next_priority();
    // Spare height collects below the sections instead of being spread between them.
    layout->addStretch(1);
    _build_footer();
}

}  // namespace tessaro
