#pragma once
// The risk and result figures of level training: drawdown, largest single loss and profit factor
// of the trades opened and closed inside the level's active windows, replayed from the level's
// starting balance. The level rules, the level status bar and the progress dialog read them.

namespace tessaro {

struct LevelProgressMetrics {
    double level_max_dd_pct = 0.0;     // drop from the peak over the larger of the peak and 200 USD, percent
    double level_actual_dd_pct = 0.0;  // drop from the peak over the peak, percent
    double level_max_risk = 0.0;       // largest single loss, USD, positive
    double level_max_risk_pct = 0.0;   // that loss over the balance just before it, percent
    // Gross profit over gross loss; +inf with wins and no losses, 0.0 with neither.
    double level_profit_factor = 0.0;

    bool operator==(const LevelProgressMetrics&) const = default;
};

}  // namespace tessaro
