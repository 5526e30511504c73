// The level progress metrics: the trades of the active level windows replayed in close order on
// a balance that starts at the level's origin, giving drawdowns, the largest loss and the profit
// factor. Deposits, withdrawals, protection entries and open positions play no part.

#include "platform/base/core_log.h"
#include "trading/level_close_listener.h"
#include "trading/rounding.h"
#include "trading/trading_host.h"
#include "trading/trading_system.h"

#include <QLatin1StringView>
#include <QStringView>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace tessaro {

namespace {

constexpr int FIGURE_DECIMALS = 2;
constexpr double PERCENT = 100.0;

struct ClosedPair {
    DateTime close_time;
    double profit = 0.0;
};

// An open note that starts with "Entry" after its leading white space (read without copying it).
bool is_strategy_entry(const std::optional<QString>& note) {
    if (!note) return false;
    QStringView rest(*note);
    while (!rest.isEmpty() && rest.front().isSpace()) rest = rest.sliced(1);
    return rest.startsWith(QLatin1StringView(STRATEGY_ENTRY_NOTE_PREFIX));
}

// The trades that count, with their close times; a trade whose profit or close time cannot be
// used is left out rather than spoiling the figures of the others.
std::vector<ClosedPair> selected_trades(const LevelCloseListener& level, const std::vector<ClosedTradeRecord>& history) {
    std::vector<ClosedPair> pairs;
    pairs.reserve(history.size());
    for (const ClosedTradeRecord& trade : history) {
        if (!level.level_trade_in_active_window(trade)) continue;
        if (is_strategy_entry(trade.open_note)) continue;
        if (!trade.real_close_time) continue;
        const double profit = trade.profit.value_or(0.0);
        if (!std::isfinite(profit)) continue;
        pairs.push_back({*trade.real_close_time, profit});
    }
    return pairs;
}

}  // namespace

LevelProgressMetrics TradingSystem::get_key_progress_metrics(const QString& /*caller*/) const {
    if (!level_listener || _trade_history.empty()) return {};
    try {
        std::vector<ClosedPair> pairs = selected_trades(*level_listener, _trade_history);
        if (pairs.empty()) return {};
        std::stable_sort(pairs.begin(), pairs.end(),
                         [](const ClosedPair& a, const ClosedPair& b) { return a.close_time < b.close_time; });

        double base = level_listener->level_balance_origin();
        if (!std::isfinite(base) || !(base > 0)) base = std::max(LEVEL_MIN_BALANCE_USD, account_balance);
        double balance = std::max(LEVEL_MIN_BALANCE_USD, base);
        double peak = balance;

        double gross_profit = 0.0;
        double gross_loss = 0.0;
        double max_loss = 0.0;
        double max_loss_pct = 0.0;
        double actual_dd = 0.0;
        double flexible_dd = 0.0;
        for (const ClosedPair& pair : pairs) {
            const double before = balance;
            if (pair.profit >= 0) {
                gross_profit += pair.profit;
            } else {
                const double loss = -pair.profit;
                gross_loss += loss;
                max_loss = std::max(max_loss, loss);
                max_loss_pct = std::max(max_loss_pct, loss / before * PERCENT);
            }
            balance = std::max(LEVEL_MIN_BALANCE_USD, balance + pair.profit);
            peak = std::max(peak, balance);
            const double drawdown = std::max(0.0, peak - balance);
            actual_dd = std::max(actual_dd, drawdown / peak * PERCENT);
            flexible_dd = std::max(flexible_dd, drawdown / std::max(peak, LEVEL_DRAWDOWN_FLOOR_USD) * PERCENT);
        }

        double profit_factor = 0.0;
        if (gross_loss > 0)
            profit_factor = round_half_even(gross_profit / gross_loss, FIGURE_DECIMALS);
        else if (gross_profit > 0)
            profit_factor = std::numeric_limits<double>::infinity();

        LevelProgressMetrics metrics;
        metrics.level_max_dd_pct = round_half_even(flexible_dd, FIGURE_DECIMALS);
        metrics.level_actual_dd_pct = round_half_even(actual_dd, FIGURE_DECIMALS);
        metrics.level_max_risk = round_half_even(max_loss, FIGURE_DECIMALS);
        metrics.level_max_risk_pct = round_half_even(max_loss_pct, FIGURE_DECIMALS);
        metrics.level_profit_factor = profit_factor;
        return metrics;
    } catch (...) {
        // The figures never fail their reader.
        log_caught_failure("TradingSystem::get_key_progress_metrics");
        return {};
    }
}

}  // namespace tessaro
