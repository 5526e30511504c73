/*
 * Turns a level's optional risk caps and least R:R into the limits of one order, with the risk cap
 * in USD.
 */
#include "trading/level_order_rules.h"

#include <algorithm>
#include <cmath>

namespace tessaro {

OrderLevelLimits order_level_limits(std::optional<double> max_risk_pct, std::optional<double> max_risk_usd,
                                    std::optional<double> rr_open, double total_equity_usd) {
    OrderLevelLimits out;
    // An absent, zero, negative or NaN cap sets no limit.
    if (max_risk_pct && *max_risk_pct > 0) {
        out.initial_risk_usd = total_equity_usd * *max_risk_pct / 100.0;
        out.has_risk_limit = true;
    }
    if (max_risk_usd && *max_risk_usd > 0) {
        // With 1000 USD of equity, 2 percent and a 15 USD cap, 20 is kept over 15.
        out.initial_risk_usd =
            out.has_risk_limit ? std::max(out.initial_risk_usd.value_or(0.0), *max_risk_usd) : *max_risk_usd;
        out.has_risk_limit = true;
    }
    if (rr_open && std::isfinite(*rr_open) && *rr_open > 0) {
        out.min_rr_open = *rr_open;
        out.has_min_rr_limit = true;
    }
    return out;
}

}  // namespace tessaro
