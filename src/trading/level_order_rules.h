#pragma once
// What the trader's level asks of an order before it is placed, as the window works it out for
// every way an order is entered (BUY and SELL, the order form, the chart's pending dialogs): the
// level's lock in its own words, and the stop-loss, take-profit, least R:R and risk cap the
// training levels below the free one ask for.

#include <QString>

#include <optional>

namespace tessaro {

// From this level of level training on, an order is entered without the level's checks.
inline constexpr long long FREE_ENTRY_LEVEL = 5;

// The level limits an order is held to.
struct OrderLevelLimits {
    std::optional<double> initial_risk_usd;
    bool has_risk_limit = false;
    double min_rr_open = 0.0;
    bool has_min_rr_limit = false;
};
// With a percent and a USD cap both set, the larger amount applies; a minimum R:R counts only
// when it is above 0.
OrderLevelLimits order_level_limits(std::optional<double> max_risk_pct, std::optional<double> max_risk_usd,
                                    std::optional<double> rr_open, double total_equity_usd);

// Whether the window tells a lock it finds (the way BUY tells it: its notice, the start guide, the
// observation popup) or only names it, for a form that tells it in its own refusal line.
enum class LevelLockTelling { Tell, Quiet };

struct LevelOrderRules {
    // The level's words while it opens no order at all (its lock, the start point still awaited,
    // the observation stage); none while it opens orders.
    std::optional<QString> lock;
    // Level training outside the fund challenge, at `level`.
    bool training = false;
    long long level = 1;
    OrderLevelLimits limits;

    // The levels that ask an order for its stop-loss, its take-profit and the limits.
    bool asks_levels() const { return training && level < FREE_ENTRY_LEVEL; }
};

}  // namespace tessaro
