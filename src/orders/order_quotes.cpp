/*
 * Picks the bid and ask an order is priced at, and turns the margin left into the largest lot that
 * can be added. Sources are tried in a fixed order and fill only a side that is still empty, so
 * the bid and ask of one pair may come from different sources. The functions here keep no state
 * between calls.
 */
#include "orders/order_quotes.h"

#include "platform/base/core_log.h"
#include "platform/base/number_format.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <algorithm>
#include <cmath>

namespace tessaro {

// NaN, infinity, zero and negative prices all become none, so an empty side is the one sign that
// the next source must be asked.
std::optional<double> usable_price(std::optional<double> value) {
    if (!value || !std::isfinite(*value) || *value <= 0.0) return std::nullopt;
    return value;
}

// Needs times in ascending order. With ticks at 10, 20, 20, 30 and an anchor of 20, the search
// stops at index 3 and gives row 2, the later of the equal ticks.
std::optional<int64_t> tick_row_at(const TimeArray& times, int64_t anchor_ns) {
    const int64_t n = times.size();
    if (n <= 0) return std::nullopt;
    const int64_t* begin = times.values.data;
    const int64_t* after = std::upper_bound(begin, begin + n, anchor_ns);
    return std::clamp<int64_t>((after - begin) - 1, 0, n - 1);
}

QuotePair resolve_order_quotes(const QuoteSources& s) {
    QuotePair q;
    if (s.master) {
        try {
            const QuotePair m = s.master();
            q.bid = usable_price(m.bid);
            q.ask = usable_price(m.ask);
        } catch (...) {
            log_caught_failure("resolving an order's quotes (master chart)");
            q = {};
        }
    }
    if (!q.bid) q.bid = usable_price(s.chart_bid);
    if (!q.ask) q.ask = usable_price(s.chart_ask);
    if ((!q.bid || !q.ask) && s.ticks && s.replay_time) {
        const TickArraysPtr arrays = s.ticks();
        if (arrays && arrays->size() > 0) {
            const TimeArray ns = to_nanoseconds(arrays->times);
            if (const auto row = tick_row_at(ns, s.replay_time->nanos())) {
                // A frame without usable bids also leaves the ask to the engine's quotes.
                if (!q.bid) {
                    if (*row < arrays->bids.size) {
                        q.bid = usable_price(arrays->bids[*row]);
                        if (!q.ask && *row < arrays->asks.size) q.ask = usable_price(arrays->asks[*row]);
                    }
                } else if (!q.ask && *row < arrays->asks.size) {
                    q.ask = usable_price(arrays->asks[*row]);
                }
            }
        }
    }
    // A side may still be empty after this last source, so callers must handle none.
    if (!q.bid) q.bid = usable_price(s.latest_bid);
    if (!q.ask) q.ask = usable_price(s.latest_ask);
    return q;
}

std::pair<double, double> margin_lot_limits(TradingDesk& desk, const QString& order_type, double price,
                                            double available, double contract_size, double leverage,
                                            double lot_step, int lot_decimals) {
    const TradingSystem& ts = desk.engine();
    const double per_lot = ts._calculate_margin(1.0, price, ts.symbol(), contract_size, leverage);
    // Written as a negated comparison so that a NaN margin also ends here, before the division
    // below.
    if (!(per_lot > 0.0)) return {0.0, 0.0};
    const QString own = ts.symbol().toUpper();
    std::vector<const PositionRecord*> matching;
    double buy = 0.0;
    double sell = 0.0;
    for (const PositionRecord* pos : ts._margin_positions_for_active_account()) {
        const QString asset = (pos->asset && !pos->asset->isEmpty()) ? *pos->asset : ts.symbol();
        if (asset.toUpper() != own) continue;
        matching.push_back(pos);
        const double lots = pos->lot_size.value_or(0.0);
        if (pos->type == QStringLiteral("buy")) buy += lots;
        else if (pos->type == QStringLiteral("sell")) sell += lots;
    }
    const double used_own = desk.hedged_used_margin(matching);
    // The symbol's own margin is added back because the net position is worked out afresh. With
    // 1000 available, 100 per lot and 2 buy lots using 200, the budget carries 12 net lots: 10
    // more to buy, or 14 to sell.
    const double budget = std::max(0.0, available + used_own);
    const double side = order_type == QStringLiteral("buy") ? 1.0 : -1.0;
    const double raw = std::max(0.0, budget / per_lot - side * (buy - sell));
    // The 1e-12 keeps a whole number of steps computed a hair below itself from losing a step.
    const double stepped = std::floor((raw + 1e-12) / lot_step) * lot_step;
    return {raw, round_to_places(stepped, lot_decimals)};
}

double round_lot_to_step(double value, double step, int decimals) {
    // Rounds to the nearest step, so the result can exceed `value`, unlike the floored margin
    // limit; `step` must not be zero.
    return round_to_places(std::nearbyint(value / step) * step, decimals);
}

}  // namespace tessaro
