// The fund-challenge summary: the challenge's status by its settings, the trades it counts, and
// their figures (profit, trading days, best and worst day, consistency, stop use, lots,
// reward-to-risk, the largest risk) with the behaviour counters.

#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/ini/ini_file.h"
#include "trading/fund_challenge_constants.h"
#include "trading/fund_challenge_p.h"
#include "trading/rounding.h"
#include "trading/trading_host.h"
#include "trading/trading_system.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

namespace tessaro {

namespace {

using detail::ChallengeTradeRow;
using detail::current_or_older;
using detail::safe_float;

constexpr int FIGURE_DECIMALS = 2;
constexpr int USAGE_DECIMALS = 1;

double round2(double value) { return round_half_even(value, FIGURE_DECIMALS); }

// Profit per replay day, the days in the order they first occur.
class DayTotals {
public:
    // `_index` holds the place of each day in `_days`, and the size passed to try_emplace is used
    // only for a new day. Closes on Monday, Tuesday and Monday again fill slots 0 and 1, and the
    // third adds to slot 0. Both containers must grow together or the places no longer match.
    void add(const DateTime& close, double profit) {
        const auto [it, added] = _index.try_emplace(close.days_since_epoch(), _days.size());
        if (added) _days.emplace_back(close.date(), 0.0);
        _days[it->second].second += profit;
    }
    const DailyProfit& days() const { return _days; }

private:
    DailyProfit _days;
    std::unordered_map<int64_t, size_t> _index;
};

// What the engine needs to value a risk: the asset's quote currency and the units per lot.
struct RiskValuer {
    const TradingSystem& engine;
    // Handed to the engine explicitly, unlike in challenge_rows, where the planned risk is valued
    // without a contract size argument.
    double contract_size;

    // |entry - stop| x lot x contract size in USD, converted from the asset's quote currency
    // like the planned risk; 0.0 unless all three are above zero.
    double stop_risk(double entry, double stop, double lot, const std::optional<QString>& asset) const {
        // Written as a negated test so that a value that is not a number also gives 0.0.
        if (!(stop > 0 && entry > 0 && lot > 0)) return 0.0;
        return engine._price_move_value_usd(std::fabs(entry - stop), lot, asset.value_or(QString()), contract_size);
    }
};

// The closed challenge trades in history order; `closed_total` takes every counted profit.
std::vector<ChallengeTradeRow> challenge_rows(const TradingSystem& engine, const ChallengeStart& start,
                                              double& closed_total) {
    std::vector<ChallengeTradeRow> rows;
    for (const auto& trade : engine.trade_history()) {
        if (!detail::is_counted_challenge_trade(trade, start)) continue;
        ChallengeTradeRow row;
        row.profit = safe_float(trade.profit);
        // Added to whatever the caller passes in, so the caller has to start it at zero.
        closed_total += row.profit;
        row.trade_id = trade.trade_id.value_or(QString());
        // Two clocks are kept apart: `close_dt` is replay time and decides the trading day, while
        // the `real_` times are wall clock and serve the behaviour counting.
        row.close_dt = trade.close_time;
        row.real_open_dt = trade.real_open_time;
        // Read without a check of its own, so this relies on the filter above admitting only
        // trades that have a real close time.
        row.real_close_dt = *trade.real_close_time;
        row.lot = current_or_older(trade.lot_size, trade.extra, "volume");
        row.sl_val = current_or_older(trade.stop_loss, trade.extra, "sl");
        row.tp_val = current_or_older(trade.take_profit, trade.extra, "tp");
        row.entry_val = current_or_older(trade.open_price, trade.extra, "entry_price");
        row.asset = trade.asset.value_or(QString());
        row.planned_risk_usd = safe_float(trade.planned_risk_usd);
        // Fills a missing planned risk from the stop distance, so that a later entry can be
        // compared by risk and not only by lot.
        if (row.planned_risk_usd <= 0 && row.sl_val > 0 && row.entry_val > 0 && row.lot > 0)
            row.planned_risk_usd = engine._price_move_value_usd(std::fabs(row.entry_val - row.sl_val), row.lot, row.asset);
        rows.push_back(std::move(row));
    }
    return rows;
}

// The floating profit of a position: `profit`, else `net_profit`, else 0.0.
double position_floating_profit(const PositionRecord& pos) {
    // The test is for presence, not for a value other than zero: a `profit` of 0.0 is returned as
    // it is and `net_profit` is not consulted.
    if (const auto profit = detail::extra_number(pos.extra, "profit")) return *profit;
    return detail::extra_number(pos.extra, "net_profit").value_or(0.0);
}

// Gathers sums in one pass over the rows, then widens the largest risk with the open positions,
// then derives the figures. The rows must be in the order the losing run is to be counted in.
FundChallengeSummary summarise(const std::vector<ChallengeTradeRow>& rows, const TradingSystem& engine,
                               double capital) {
    const RiskValuer valuer{engine, engine.config() ? engine.config()->contract_size : FUND_RISK_DEFAULT_CONTRACT_SIZE};
    double total_profit = 0.0;
    long long wins = 0;
    long long loss_run = 0;
    long long longest_loss_run = 0;
    DayTotals days;
    long long with_stop_or_target = 0;
    std::vector<double> lots;
    std::vector<double> ratios;
    double max_risk = 0.0;

    for (const auto& row : rows) {
        total_profit += row.profit;
        // Anything not above zero counts as a loss, break-even included. Profits of 50, 0, -20 and
        // 10 give 2 wins, 2 losses and a longest losing run of 2.
        if (row.profit > 0) {
            ++wins;
            loss_run = 0;
        } else {
            longest_loss_run = std::max(longest_loss_run, ++loss_run);
        }
        // A trade without a replay close time still counts in the total profit but belongs to no
        // day, so the daily figures can add up to a different sum.
        if (row.close_dt) days.add(*row.close_dt, row.profit);
        if (row.sl_val > 0 || row.tp_val > 0) ++with_stop_or_target;
        if (row.lot > 0) lots.push_back(row.lot);
        // With entry 100, stop 95 and target 110 the ratio is 10 / 5 = 2. A stop placed at the
        // entry is left out, as it would divide by zero.
        if (row.sl_val > 0 && row.tp_val > 0 && row.entry_val > 0) {
            const double risk_distance = std::fabs(row.entry_val - row.sl_val);
            const double reward_distance = std::fabs(row.tp_val - row.entry_val);
            if (risk_distance > 0) ratios.push_back(reward_distance / risk_distance);
        }
        double risk = valuer.stop_risk(row.entry_val, row.sl_val, row.lot, row.asset);
        // A realised loss above the stop risk takes its place: stop risk 100 and a loss of 130
        // count as 130. This also covers losing trades that had no stop.
        if (row.profit < 0) risk = std::max(risk, std::fabs(row.profit));
        max_risk = std::max(max_risk, risk);
    }

    // Open positions count for the largest risk only, whatever their status or note.
    for (const auto& pos : engine.positions()) {
        try {
            const double stop = current_or_older(pos.stop_loss, pos.extra, "sl");
            const double entry = current_or_older(pos.open_price, pos.extra, "entry_price");
            const double lot = current_or_older(pos.lot_size, pos.extra, "volume");
            double risk = valuer.stop_risk(entry, stop, lot, pos.asset);
            const double floating = position_floating_profit(pos);
            // A floating loss is treated like a realised one, so a position without a stop still
            // adds to the largest risk once it is losing.
            if (floating < 0) risk = std::max(risk, std::fabs(floating));
            max_risk = std::max(max_risk, risk);
        } catch (const std::exception&) {
            // An unreadable position is left out of the largest risk.
            log_caught_failure("fund challenge metrics (a position's risk)");
        }
    }

    const auto total_trades = static_cast<long long>(rows.size());
    const auto pct_of_capital = [&](double value) { return capital > 0 ? value / capital * 100 : 0.0; };
    double best_day = 0.0;
    double worst_day = 0.0;
    // These are the highest and lowest day totals, whatever their sign. Two days of 300 and 100
    // give a worst day of 100, a profit, and if every day lost, the best day is negative.
    if (!days.days().empty()) {
        const auto by_profit = [](const auto& a, const auto& b) { return a.second < b.second; };
        best_day = std::max_element(days.days().begin(), days.days().end(), by_profit)->second;
        worst_day = std::min_element(days.days().begin(), days.days().end(), by_profit)->second;
    }
    const double avg_lot = lots.empty() ? 0.0 : std::accumulate(lots.begin(), lots.end(), 0.0) / double(lots.size());
    const double max_lot = lots.empty() ? 0.0 : *std::max_element(lots.begin(), lots.end());

    FundChallengeSummary s;
    // Rounding is applied only to the finished figures; percentages and ratios are worked out from
    // the unrounded values.
    s.profit_usd = round2(total_profit);
    s.profit_pct = round2(pct_of_capital(total_profit));
    s.trading_days = static_cast<long long>(days.days().size());
    s.total_trades = total_trades;
    s.win_count = wins;
    s.loss_count = total_trades - wins;
    s.winrate = round2(total_trades > 0 ? double(wins) / double(total_trades) * 100 : 0.0);
    s.best_day_profit_usd = round2(best_day);
    s.best_day_profit_pct = round2(pct_of_capital(best_day));
    s.worst_day_loss_usd = round2(worst_day);
    s.worst_day_loss_pct = round2(pct_of_capital(worst_day));
    // The share of the best day in the net profit. Days of 300, -100 and 200 give 300 / 400 = 75,
    // and days of 300 and -200 give 300, so it can pass 100. Without a net profit it is 0.0.
    s.consistency_rule_pct = round2(total_profit > 0 ? best_day / total_profit * 100 : 0.0);
    s.max_consecutive_losses = longest_loss_run;
    s.daily_profit = days.days();
    s.sl_tp_usage_pct = round_half_even(
        total_trades > 0 ? double(with_stop_or_target) / double(total_trades) * 100 : 0.0, USAGE_DECIMALS);
    s.avg_lot = round2(avg_lot);
    s.max_lot = round2(max_lot);
    // Lots of 1, 1 and 4 average 2, so the ratio is 2; equal lots give 1.
    s.lot_consistency_ratio = round2(avg_lot > 0 ? max_lot / avg_lot : 0.0);
    // The mean of the ratios of the single trades, taken from their stop and target levels and not
    // from what they earned.
    s.rrr = round2(ratios.empty() ? 0.0 : std::accumulate(ratios.begin(), ratios.end(), 0.0) / double(ratios.size()));
    s.max_risk_usd = round2(max_risk);
    s.max_risk_pct = round2(pct_of_capital(max_risk));
    return s;
}

}  // namespace

// Checks the section, the enabled key, the package and the start time in that order, and the first
// one that fails decides the status. Apart from building the result it also updates
// `_fund_closed_profit` on the engine, on the early returns too.
FundChallengeMetrics TradingSystem::get_fund_challenge_metrics() {
    FundChallengeMetrics metrics;
    // Captures `metrics` by reference, so fields set before the call, such as `enabled`, are kept
    // in the returned copy. The closed profit is reset so that no total of an earlier call stays
    // on the engine.
    const auto early = [&](std::string_view status) {
        _fund_closed_profit = 0.0;
        metrics.status = detail::fund_key(status);
        return metrics;
    };
    const ini::IniFile* settings = app ? app->config() : nullptr;
    const QString& section = detail::fund_section();
    if (!settings || !settings->has_section(section)) return early(FUND_STATUS_DISABLED);
    if (!settings->getboolean(section, detail::fund_key(FUND_KEY_ENABLED), false)) return early(FUND_STATUS_DISABLED);
    metrics.enabled = true;

    double capital = 0.0;
    // An unreadable package, one without a capital and one with zero or less all end in the same
    // invalid package status.
    try {
        capital = detail::package_capital(settings->get(section, detail::fund_key(FUND_KEY_PACKAGE),
                                                        detail::fund_key(FUND_DEFAULT_PACKAGE)))
                      .value_or(0.0);
    } catch (const Error&) {
        log_caught_failure("TradingSystem::get_fund_challenge_metrics");
        capital = 0.0;
    }
    if (capital <= 0) return early(FUND_STATUS_INVALID_PACKAGE);

    const ChallengeStart start = ChallengeStart::read(*settings);
    if (!start.exists()) {
        metrics.initial_capital = capital;
        return early(FUND_STATUS_NO_CREATED_TIME);
    }
    metrics.initial_capital = round2(capital);
    metrics.created_time = start.value();

    double closed_total = 0.0;
    const std::vector<ChallengeTradeRow> rows = challenge_rows(*this, start, closed_total);
    // Stored before the check for no rows, so a challenge without counted trades leaves 0.0 here.
    _fund_closed_profit = closed_total;

    // The summary keeps its default figures, and only the tracking switch is read from the
    // settings.
    if (rows.empty()) {
        FundChallengeSummary summary;
        summary.behavior_tracking_enabled = detail::read_behavior_tracking(*settings);
        metrics.summary = summary;
        metrics.status = detail::fund_key(FUND_STATUS_NO_TRADES_YET);
        return metrics;
    }

    FundChallengeSummary summary = summarise(rows, *this, capital);
    const detail::BehaviourSettings behaviour = detail::read_behaviour_settings(*settings);
    summary.behavior_tracking_enabled = behaviour.tracking;
    // With tracking off the counters in the summary keep their defaults; the flag set above tells
    // this apart from a count that found nothing.
    if (behaviour.tracking) {
        const detail::BehaviourCounters counters =
            detail::count_behaviour(detail::behavior_entries(rows, start, *this), rows, behaviour);
        summary.revenge_trade_signals = counters.revenge_trade_signals;
        summary.quick_reentry_after_loss_count = counters.quick_reentry_after_loss_count;
        summary.risk_increase_after_loss_count = counters.risk_increase_after_loss_count;
        summary.overtrading_events = counters.overtrading_events;
    }
    // Only a result with counted trades carries the package text; the returns above leave the
    // field at its default.
    metrics.package = settings->get(section, detail::fund_key(FUND_KEY_PACKAGE));
    metrics.summary = std::move(summary);
    metrics.status = detail::fund_key(FUND_STATUS_IN_PROGRESS);
    return metrics;
}

}  // namespace tessaro
