// The current-progress tab: rules overview, equity chart with the challenge levels, consistency
// bars, win rate and discipline rows.

#include "app/fund_challenge/equity_chart_widget.h"
#include "app/fund_challenge_info/consistency_bars_widget.h"
#include "app/fund_challenge_info/fund_challenge_info_dialog.h"
#include "app/fund_challenge_info/fund_info_format.h"
#include "platform/base/core_log.h"
#include "platform/ini/ini_file.h"
#include "support/ui_text.h"
#include "widgets/marks_room.h"

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>

namespace tessaro {

namespace {

// Builds the current-progress tab from the challenge status, the settings file and the summary.
// _build_current_tab first settles the starting figures and the rule percentages, since the rule
// cards, the chart levels and the daily floor are computed from them, and then appends the
// sections to one scrolling column in the order they are shown. The equity history comes from the
// host and is completed by equity_series. rule_percentages, equity_series and consistency_limit
// read only their arguments, and unreadable settings or a failing history call lead to fallback
// values rather than an error.
const QString FUND_SECTION = QStringLiteral("FundChallenge");
constexpr double CONSISTENCY_FALLBACK_PCT = 40.0;
constexpr double LIVE_POINT_TOLERANCE_USD = 0.5;
constexpr double LOSS_WARNING_RATIO = 0.75;
constexpr size_t CONSISTENCY_DAYS = 12;

// The key as a finite number: `fallback` when missing, absent when it does not read as one.
std::optional<double> finite_setting(const ini::IniFile& config, const QString& key, double fallback) {
    try {
        const std::optional<QString> text = config.value(FUND_SECTION, key);
        if (!text) return fallback;
        bool ok = false;
        const double value = text->trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(value)) return std::nullopt;
        return value;
    } catch (const std::exception&) {
        log_caught_failure("fund challenge info (reading a setting)");
        return std::nullopt;
    }
}

// A group title shows "&" as itself, not as the mark of a shortcut letter.
QString shown_title(QString title) { return title.replace(QLatin1Char('&'), QLatin1String("&&")); }

double round_cents(double value) { return detail::fund_fixed(value, 2).toDouble(); }

}  // namespace

FundRulePercentages FundChallengeInfoDialog::rule_percentages(const FundChallengeStatus& status,
                                                              const ini::IniFile* config) {
    FundRulePercentages result;
    // The status limit counts only when it is not 0, and it is a starting value: with the settings
    // section present, a daily_loss key that is reached and reads replaces it, and a missing one
    // replaces it with 5.0.
    if (status.daily_loss_limit_pct != 0.0) result.daily_loss_pct = status.daily_loss_limit_pct;
    if (!config || !config->has_section(FUND_SECTION)) return result;
    // Each key is taken as soon as it reads; the first that does not stops the reading.
    double* targets[] = {&result.profit_target_pct, &result.max_dd_pct, &result.daily_loss_pct};
    // Same order as targets, index for index. The order also decides what survives a bad value: if
    // max_drawdown reads "abc", the profit target already taken stays, while the drawdown and
    // daily loss keep the values they had before the loop.
    const std::pair<const char*, double> keys[] = {{"profit_target", 10.0}, {"max_drawdown", 10.0}, {"daily_loss", 5.0}};
    for (size_t i = 0; i < std::size(keys); ++i) {
        const std::optional<double> value = finite_setting(*config, QString::fromLatin1(keys[i].first), keys[i].second);
        if (!value) break;
        *targets[i] = *value;
    }
    return result;
}

std::vector<EquityHistoryPoint> FundChallengeInfoDialog::equity_series(
    const std::optional<std::vector<EquityHistoryPoint>>& history, double initial, double current_equity,
    double current_daily_floor, double daily_loss_pct) {
    // Without history the line runs between two points, the start and now. With 10,000 initial and
    // a 5% daily loss the first is 10,000 with a floor of 9,500.
    if (!history || history->empty())
        return {{round_cents(initial), round_cents(initial * (1.0 - daily_loss_pct / 100.0))},
                {round_cents(current_equity), round_cents(current_daily_floor)}};
    std::vector<EquityHistoryPoint> series = *history;
    // A reference into series, valid only until push_back, which may move the elements; it is read
    // in the test and not after.
    const EquityHistoryPoint& last = series.back();
    // Either figure is enough. A last equity of 10,120.30 against a live 10,120.60 differs by 0.30
    // and adds nothing; against 10,121.00 it differs by 0.70 and the live point is added.
    if (std::abs(last.equity - current_equity) > LIVE_POINT_TOLERANCE_USD ||
        std::abs(last.daily_floor - current_daily_floor) > LIVE_POINT_TOLERANCE_USD)
        series.push_back({round_cents(current_equity), round_cents(current_daily_floor)});
    return series;
}

// Widgets made here without a parent get one when a layout or setWidget takes them in, so one that
// is never added would be neither shown in the tab nor freed with it.
void FundChallengeInfoDialog::_build_current_tab(QVBoxLayout* layout) {
    auto* scroll_area = new QScrollArea;
    scroll_area->setWidgetResizable(true);
    scroll_area->setFrameShape(QFrame::NoFrame);
    scroll_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* scroll_content = new QWidget;
    // A sheet without a selector also applies to the children, so a child that needs a background
    // has to set its own.
    scroll_content->setStyleSheet(QStringLiteral("background:transparent;"));
    auto* scroll_layout = new QVBoxLayout(scroll_content);
    scroll_layout->setSpacing(9);
    scroll_layout->setContentsMargins(2, 2, 5, 12);

    const double initial = current_status.initial_capital;
    // A 0 counts as not given. Taken as it stands, an equity of 0 would read as the whole capital
    // lost.
    const double current_equity = current_status.current_equity != 0.0 ? current_status.current_equity : initial;
    const double daily_start =
        current_status.daily_start_balance != 0.0 ? current_status.daily_start_balance : initial;
    const FundRulePercentages pct = rule_percentages(current_status, config);
    _build_rule_overview(scroll_layout, initial, current_equity, daily_start, pct.profit_target_pct, pct.max_dd_pct,
                         pct.daily_loss_pct);

    // The target and the maximum loss are measured from the initial capital, the daily floor from
    // the day's start. With 10,000 initial, 10,400 at the day's start and rules of 10, 10 and 5%,
    // the levels are 11,000, 9,000 and 9,880.
    const double profit_target_level = initial * (1.0 + pct.profit_target_pct / 100.0);
    const double max_dd_level = initial * (1.0 - pct.max_dd_pct / 100.0);
    const double current_daily_floor = daily_start * (1.0 - pct.daily_loss_pct / 100.0);
    std::optional<std::vector<EquityHistoryPoint>> history;
    try {
        // The history is optional. Without a host, or when the call throws, it stays absent and
        // equity_series supplies its two points, so the rest of the tab is still built.
        if (_host) history = _host->equity_chart_history();
    } catch (const std::exception&) {
        log_caught_failure("FundChallengeInfoDialog::_build_current_tab (equity history)");
        history.reset();
    }
    const std::vector<EquityHistoryPoint> series =
        equity_series(history, initial, current_equity, current_daily_floor, pct.daily_loss_pct);

    auto* group_chart = new QGroupBox(shown_title(ui_choice("EQUITY & CÁC MỐC THỬ THÁCH", "EQUITY & CHALLENGE LEVELS")));
    auto* vbox_chart = new QVBoxLayout(group_chart);
    vbox_chart->setContentsMargins(4, 18, 4, 8);
    // The formatter captures this, so the chart may call it only while the dialog lives. Adding
    // the chart to vbox_chart then makes the group box its parent in place of the dialog.
    equity_chart = new EquityChartWidget(series, initial, profit_target_level, max_dd_level, this,
                                         [this](double value) { return _fmt_money(value); });
    equity_chart->setMinimumHeight(EquityChartWidget::MIN_HEIGHT_PX);
    vbox_chart->addWidget(equity_chart);
    scroll_layout->addWidget(group_chart);

    _build_consistency_section(scroll_layout);
    _build_winrate_section(scroll_layout);
    _build_discipline_section(scroll_layout);
    scroll_layout->addStretch(1);
    // Set last, because a scroll area needs the content's layout in place when it takes the widget
    // over.
    scroll_area->setWidget(scroll_content);
    layout->addWidget(scroll_area);
}

void FundChallengeInfoDialog::_build_rule_overview(QVBoxLayout* layout, double initial, double current_equity,
                                                   double daily_start, double profit_target_pct, double max_dd_pct,
                                                   double daily_loss_pct) {
    const double profit = _summary().profit_usd;
    // An allowance of 0 gives a ratio of 0, not a division by zero: such a rule shows 0% or SAFE
    // whatever the figures.
    const auto ratio = [](double used, double allowance) { return allowance > 0.0 ? used / allowance : 0.0; };
    const double target_amount = std::max(0.0, initial * profit_target_pct / 100.0);
    const double profit_ratio = ratio(profit, target_amount);
    const double daily_allowance = std::max(0.0, daily_start * daily_loss_pct / 100.0);
    // A gain counts as no loss, not as a negative one. With 10,000 at the day's start, 5% allowed
    // and an equity of 9,600, the loss of 400 out of 500 gives 0.8.
    const double daily_ratio = ratio(std::max(0.0, daily_start - current_equity), daily_allowance);
    const double max_allowance = std::max(0.0, initial * max_dd_pct / 100.0);
    const double max_ratio = ratio(std::max(0.0, initial - current_equity), max_allowance);

    auto* group = new QGroupBox(ui_choice("QUY TẮC THỬ THÁCH", "CHALLENGE RULES"));
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(10, 17, 10, 9);
    row->setSpacing(8);

    struct State {
        QString text, colour;
    };
    // Reaching the target exactly already counts as met. Below it the clamp stops the badge from
    // going under 0%: a losing account shows 0%, and 300 of 1,000 shows 30%.
    const State target_state =
        profit_ratio >= 1.0
            ? State{ui_choice("ĐẠT", "MET"), c.green}
            : State{detail::fund_fixed(std::clamp(profit_ratio, 0.0, 1.0) * 100.0, 0) + QLatin1Char('%'), c.cyan};
    // Tested from the worst down. The bounds differ: 0.75 itself already warns, while exactly 1.0,
    // the allowance just used up, is still a warning and only more is a violation.
    const auto loss_state = [this](double r) {
        if (r > 1.0) return State{ui_choice("VI PHẠM", "VIOLATION"), c.red};
        if (r >= LOSS_WARNING_RATIO) return State{ui_choice("CẢNH BÁO", "WARNING"), c.amber};
        return State{ui_choice("AN TOÀN", "SAFE"), c.green};
    };
    const State daily_state = loss_state(daily_ratio);
    const State max_state = loss_state(max_ratio);

    const auto compact_rule = [this](const QString& title, const QString& main_text, const State& state,
                                     const QString& icon_name) {
        auto* card = new QFrame;
        card->setObjectName(QStringLiteral("fcRuleCard"));
        card->setMinimumHeight(62);
        auto* v = new QVBoxLayout(card);
        v->setContentsMargins(9, 7, 9, 7);
        v->setSpacing(2);
        auto* top = new QHBoxLayout;
        top->setSpacing(5);
        top->addWidget(_icon_label(icon_name, state.colour, 12));
        auto* title_label = new QLabel(ui_text(title));
        title_label->setStyleSheet("color:" + c.muted + "; font-size:7.3pt; font-weight:700;");
        top->addWidget(title_label, 1);
        auto* badge = new QLabel(ui_text(state.text));
        badge->setStyleSheet("color:" + state.colour + "; background:" + c.surface + "; border:1px solid " +
                             state.colour + "; border-radius:6px; padding:2px 5px; font-size:6.8pt; font-weight:800;");
        top->addWidget(badge);
        v->addLayout(top);
        auto* limit = new QLabel(ui_text(main_text));
        limit->setStyleSheet("color:" + c.text + "; font-size:10pt; font-weight:800;");
        v->addWidget(limit);
        return card;
    };
    const QString separator = QStringLiteral("%  •  ");
    row->addWidget(compact_rule(ui_choice("Mục tiêu", "Target"),
                                "+" + detail::fund_fixed(profit_target_pct, 1) + separator + _fmt_money(target_amount),
                                target_state, QStringLiteral("fa6s.bullseye")),
                   1);
    row->addWidget(compact_rule(ui_choice("Lỗ ngày", "Daily loss"),
                                "≤ " + detail::fund_fixed(daily_loss_pct, 1) + separator + _fmt_money(daily_allowance),
                                daily_state, QStringLiteral("fa6s.calendar-day")),
                   1);
    row->addWidget(compact_rule(ui_choice("Lỗ tối đa", "Max loss"),
                                "≤ " + detail::fund_fixed(max_dd_pct, 1) + separator + _fmt_money(max_allowance),
                                max_state, QStringLiteral("fa6s.shield-halved")),
                   1);
    layout->addWidget(group);
}

QFrame* FundChallengeInfoDialog::_create_metric_row(const QString& label, const QString& value, const QString& color,
                                                    const QString& note) const {
    auto* row = new QFrame;
    // QLabel derives from QFrame, so this rule reaches the labels in the row as well. That is why
    // each of them says border:none; a label added without it would get a box of its own.
    row->setStyleSheet("QFrame { background:" + c.card_alt + "; border:1px solid " + c.border +
                       "; border-radius:8px; }");
    auto* hbox = new QHBoxLayout(row);
    hbox->setContentsMargins(12, 9, 12, 9);
    hbox->setSpacing(10);
    auto* left = new QVBoxLayout;
    left->setSpacing(1);
    auto* name = new QLabel(ui_text(label));
    name->setStyleSheet("color:" + c.text + "; font-size:9pt; font-weight:600; border:none;");
    keep_marks_room(name);
    left->addWidget(name);
    if (!note.isEmpty()) {
        auto* note_label = new QLabel(ui_text(note));
        note_label->setStyleSheet("color:" + c.muted + "; font-size:8pt; border:none;");
        left->addWidget(note_label);
    }
    hbox->addLayout(left, 1);
    auto* value_label = new QLabel(ui_text(value));
    value_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value_label->setStyleSheet("color:" + color + "; font-size:11pt; font-weight:700; border:none;");
    hbox->addWidget(value_label);
    return row;
}

// Red is tested first, so red_at must not lie below amber_at. Both bounds belong to the worse
// colour: with 2 and 5, a count of 1 is green, 2 is amber and 5 is red.
QString FundChallengeInfoDialog::_behavior_color(double value, double amber_at, double red_at) const {
    if (value >= red_at) return c.red;
    if (value >= amber_at) return c.amber;
    return c.green;
}

// A missing file, section or key and an unreadable value all end at 40%. A finite value passes as
// it is, and for 0 or less ConsistencyBarsWidget draws no limit line.
double FundChallengeInfoDialog::consistency_limit(const ini::IniFile* config) {
    if (!config || !config->has_section(FUND_SECTION)) return CONSISTENCY_FALLBACK_PCT;
    return finite_setting(*config, QStringLiteral("consistency"), CONSISTENCY_FALLBACK_PCT)
        .value_or(CONSISTENCY_FALLBACK_PCT);
}

void FundChallengeInfoDialog::_build_consistency_section(QVBoxLayout* layout) {
    auto* group = new QGroupBox(ui_text("Consistency Rule - Lãi/Lỗ từng ngày (% tổng profit)"));
    group->setMinimumHeight(205);
    auto* v = new QVBoxLayout(group);
    v->setSpacing(6);
    v->setContentsMargins(14, 20, 14, 10);
    const FundChallengeSummary& summary = _summary();
    // No list and an empty list are treated alike. The group box is added on this path as well,
    // since the return skips the call at the end.
    if (!summary.daily_profit || summary.daily_profit->empty()) {
        auto* note = new QLabel(ui_text("Chưa có dữ liệu ngày nào.\nHãy giao dịch để hiển thị Consistency."));
        note->setAlignment(Qt::AlignCenter);
        note->setMinimumHeight(125);
        note->setStyleSheet("color:" + c.muted + "; font-size:9pt;");
        v->addWidget(note);
        layout->addWidget(group);
        return;
    }
    const double limit = consistency_limit(config);
    // At most the last 12 days are shown, but each share is of the whole profit_usd, so the bars
    // need not add up to 100%.
    std::vector<ConsistencyDayEntry> data = consistency_entries(*summary.daily_profit, summary.profit_usd, CONSISTENCY_DAYS);
    const double max_abs_pct = consistency_max_abs_pct(data);
    const double scale_top = consistency_scale_top(max_abs_pct);
    // The largest share is taken from data above, before the move gives its contents away. The
    // widget gets the same scale_top that the caption prints.
    v->addWidget(new ConsistencyBarsWidget(std::move(data), scale_top, limit, c.grid, c.muted), 1);
    const QString scale = detail::fund_fixed(scale_top, 0);
    const QString magnitude = detail::fund_fixed(max_abs_pct, 1);
    auto* scale_label = new QLabel(ui_choice("Thang đo ±" + scale + "%  •  Biên độ lớn nhất " + magnitude + "%",
                                             "Scale ±" + scale + "%  •  Max magnitude " + magnitude + "%"));
    scale_label->setAlignment(Qt::AlignCenter);
    scale_label->setStyleSheet("color:" + c.muted + "; font-size:8pt;");
    v->addWidget(scale_label);
    layout->addWidget(group);
}

void FundChallengeInfoDialog::_build_discipline_section(QVBoxLayout* layout) {
    auto* group = new QGroupBox(shown_title(ui_text("📏 ĐỘ ỔN ĐỊNH & KỶ LUẬT TRADING")));
    auto* v = new QVBoxLayout(group);
    v->setSpacing(7);
    v->setContentsMargins(14, 20, 14, 14);
    const FundChallengeSummary& s = _summary();
    // The first true test wins, so the amber bound has to be the looser one or amber is never
    // reached. An SL/TP usage of 72% misses 80 but passes 60 and is amber. For the lot ratio less
    // is better and the tests turn round: 2.3 misses 2.0, passes 2.5 and is amber.
    const auto graded = [this](bool green, bool amber) { return green ? c.green : amber ? c.amber : c.red; };

    v->addWidget(_create_metric_row(ui_choice("Kỷ luật đặt SL/TP", "SL/TP Discipline"),
                                    detail::fund_fixed(s.sl_tp_usage_pct, 1) + "%",
                                    graded(s.sl_tp_usage_pct >= 80.0, s.sl_tp_usage_pct >= 60.0),
                                    ui_choice("Khuyến nghị ≥ 80%", "Recommended ≥ 80%")));
    v->addWidget(_create_metric_row(
        ui_choice("Ổn định khối lượng (Lot Size)", "Lot Size Consistency"),
        "Avg " + detail::fund_fixed(s.avg_lot, 2) + "  •  Max " + detail::fund_fixed(s.max_lot, 2) + "  •  " +
            detail::fund_fixed(s.lot_consistency_ratio, 1) + "x",
        graded(s.lot_consistency_ratio <= 2.0, s.lot_consistency_ratio <= 2.5),
        ui_choice("Tốt nếu ≤ 2.0x", "Good if ≤ 2.0x")));
    v->addWidget(_create_metric_row(ui_choice("Tỷ lệ Risk:Reward (RRR)", "Risk:Reward Ratio (RRR)"),
                                    detail::fund_fixed(s.rrr, 2) + ":1", graded(s.rrr >= 1.5, s.rrr >= 1.0),
                                    ui_choice("Tốt nếu ≥ 1.0", "Good if ≥ 1.0")));
    v->addWidget(_create_metric_row(ui_choice("Rủi ro lớn nhất / Lệnh", "Maximum Risk / Trade"),
                                    _fmt_money(s.max_risk_usd) + "  •  " + detail::fund_fixed(s.max_risk_pct, 2) + "%",
                                    graded(s.max_risk_pct <= 2.0, s.max_risk_pct <= 5.0),
                                    ui_choice("Khuyến nghị ≤ 2.0%", "Recommended ≤ 2.0%")));
    // Without tracking the section ends with the rows above; the group still has to be added
    // before the return.
    if (!s.behavior_tracking_enabled) {
        layout->addWidget(group);
        return;
    }
    auto* subtitle = new QLabel(ui_choice("KỶ LUẬT HÀNH VI · CHỈ CẢNH BÁO", "BEHAVIORAL DISCIPLINE · WARNINGS ONLY"));
    subtitle->setStyleSheet("color:" + c.accent + "; font-size:8pt; font-weight:800; border:none; padding-top:5px;");
    v->addWidget(subtitle);
    struct Behaviour {
        QString name;
        long long count;
        double amber_at, red_at;
        QString note;
    };
    // The rows appear in this order. The bounds differ by row: a losing streak of 4 lies between 3
    // and 6 and is amber, while 4 overtrading events are past 3 and red.
    const Behaviour rows[] = {
        {ui_choice("Dấu hiệu vào lệnh trả thù", "Possible revenge-trading signals"), s.revenge_trade_signals, 1, 3,
         ui_choice("Vào lại nhanh sau lệnh thua và tăng risk/lot", "Quick re-entry after a loss with increased risk/lot")},
        {ui_choice("Vào lại nhanh sau lệnh thua", "Quick re-entry after a loss"), s.quick_reentry_after_loss_count, 2, 5,
         ui_choice("Chỉ là tín hiệu hành vi, không tự kết luận trả thù",
                   "Behavioral signal only; not automatically classified as revenge trading")},
        {ui_choice("Tăng rủi ro sau lệnh thua", "Risk increase after a loss"), s.risk_increase_after_loss_count, 1, 3,
         ui_choice("So với risk/lot của lệnh thua gần nhất", "Compared with the most recent losing trade")},
        {ui_choice("Overtrading", "Overtrading"), s.overtrading_events, 1, 3,
         ui_choice("Số lần vượt nhịp giao dịch đã cấu hình", "Number of times the configured trading pace was exceeded")},
        {ui_choice("Chuỗi thua dài nhất", "Longest losing streak"), s.max_consecutive_losses, 3, 6,
         ui_choice("Theo dõi để nhận biết khi cần giảm nhịp giao dịch", "Helps identify when trading pace should be reduced")},
    };
    for (const Behaviour& row : rows)
        v->addWidget(_create_metric_row(row.name, QString::number(row.count),
                                        _behavior_color(double(row.count), row.amber_at, row.red_at), row.note));
    layout->addWidget(group);
}

}  // namespace tessaro
