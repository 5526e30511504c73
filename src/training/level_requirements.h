#pragma once
// What each level of level training asks of the trader, by profile: the targets that pass a level
// and the limits that hold on it. Every level rule reads the table through get_level_requirements.

#include "trading/trader_profile.h"

#include <QString>

#include <optional>

namespace tessaro {

namespace ini {
class IniFile;
}

// An absent field means the level sets no such target or limit; 0 is a value.
struct LevelRequirements {
    std::optional<double> practice_minutes;
    std::optional<double> candles;  // the same value as practice_minutes, present exactly with it
    std::optional<double> min_trades;
    std::optional<double> max_trades;
    std::optional<double> max_positions;
    std::optional<double> min_pf;
    std::optional<double> max_dd;
    std::optional<double> max_loss_streak;
    std::optional<double> max_risk_pct;
    std::optional<double> max_risk_usd;
    std::optional<double> rr_open;

    bool empty() const;
    bool operator==(const LevelRequirements&) const = default;
};

// A fresh record for the profile and level; empty when the table has no row. "PRO" reads the
// "DISCIPLINED" rows; at level 6 only "FOUNDATION" has its own row. Names compare exactly.
LevelRequirements get_level_requirements(const QString& profile, long long lvl);

// [User] profile of the settings, by the rule of level_profile_or_default (trader_profile.h); a
// value that cannot be read counts as none and is named once.
QString stored_level_profile(const ini::IniFile& config);

// The drawdown limit of a row and its hard cap (2.5 times the limit); +inf for both when the row
// has no max_dd or it is 0.
struct LevelDdLimits {
    double current_dd_limit;
    double hard_dd_cap;
};
LevelDdLimits level_dd_limits(const LevelRequirements& req);

}  // namespace tessaro
