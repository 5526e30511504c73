/*
 * Turns a trader profile and a level into that level's limits, read from two constant tables with
 * one row per level. A row's NaN cells become absent optionals, so callers test for presence and
 * never compare against NaN. The drawdown limits are derived from the resulting requirements, and
 * the profile name is read from the settings with a fallback when reading fails.
 */
#include "training/level_requirements.h"

#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/ini/ini_file.h"
#include "trading/constants.h"

#include <array>
#include <limits>

namespace tessaro {
namespace {

constexpr double NA = std::numeric_limits<double>::quiet_NaN();

// practice_minutes, min_trades, max_trades, max_positions, min_pf, max_dd, max_loss_streak,
// max_risk_pct, max_risk_usd, rr_open; NaN marks an absent field.
using Row = std::array<double, 10>;

// Indexed by level minus 1, so the order of rows is the order of levels.
constexpr std::array<Row, 6> FOUNDATION_ROWS{{
    {30, NA, NA, 0, NA, NA, NA, NA, NA, NA},
    {90, 35, NA, 1, NA, NA, NA, 4, 5, 1},
    {180, 65, 120, 2, 0.8, NA, 7, 3.5, 5, 1.2},
    {240, 70, 115, 3, 1, 18, 6, 3, 5, 1.5},
    {360, 110, 150, 5, 1.2, 15, 5, NA, NA, NA},
    {NA, NA, NA, 50, NA, 12, NA, NA, NA, NA},
}};

constexpr std::array<Row, 6> DISCIPLINED_ROWS{{
    {240, 80, 120, 1, NA, 20, 7, 3.5, 5, 1},
    {360, 120, 140, 2, 1, 16, 6, 3, 5, 1.2},
    {600, 200, 240, 3, 1.2, 12, 6, 2.5, 5, 1.5},
    {900, 300, 350, 5, 1.3, 10, 5, 2, 5, 1.8},
    {1500, 500, 560, 10, 1.4, 8, 4, NA, NA, NA},
    {NA, NA, NA, 50, NA, 8, NA, NA, NA, NA},
}};

// Only NaN differs from itself. A 0 stays a present value, as the 0 positions of FOUNDATION level
// 1.
std::optional<double> field(double v) {
    if (v != v) return std::nullopt;
    return v;
}

}  // namespace

// Equality works here because absent fields are empty optionals; a NaN kept in one would never
// compare equal.
bool LevelRequirements::empty() const { return *this == LevelRequirements{}; }

LevelRequirements get_level_requirements(const QString& profile, long long lvl) {
    const Row* row = nullptr;
    if (lvl == 6) {
        // At level 6 any profile other than FOUNDATION, even an unknown one, gets this row; at 1
        // to 5 an unknown profile gets none.
        row = profile == QLatin1String("FOUNDATION") ? &FOUNDATION_ROWS[5] : &DISCIPLINED_ROWS[5];
    } else if (lvl >= 1 && lvl <= 5) {
        if (profile == QLatin1String("FOUNDATION"))
            row = &FOUNDATION_ROWS[size_t(lvl - 1)];
        else if (profile == QLatin1String("DISCIPLINED") || profile == QLatin1String("PRO"))
            row = &DISCIPLINED_ROWS[size_t(lvl - 1)];
    }
    LevelRequirements req;
    // Level 0 or 7 ends here with every field absent, which check_level_up takes as nothing to
    // judge.
    if (!row) return req;
    const Row& r = *row;
    req.practice_minutes = field(r[0]);
    req.min_trades = field(r[1]);
    req.max_trades = field(r[2]);
    req.max_positions = field(r[3]);
    req.min_pf = field(r[4]);
    req.max_dd = field(r[5]);
    req.max_loss_streak = field(r[6]);
    req.max_risk_pct = field(r[7]);
    req.max_risk_usd = field(r[8]);
    req.rr_open = field(r[9]);
    req.candles = req.practice_minutes;
    return req;
}

QString stored_level_profile(const ini::IniFile& config) {
    std::optional<QString> stored;
    try {
        stored = config.value(QStringLiteral("User"), QStringLiteral("profile"));
    } catch (const Error&) {
        // `stored` is still absent here, so the default is chosen below.
        log_caught_failure("reading [User] profile (the trader profile is taken as none)");
    }
    return level_profile_or_default(stored);
}

LevelDdLimits level_dd_limits(const LevelRequirements& req) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Without a drawdown rule both limits are infinite, so no finite drawdown exceeds them.
    if (!req.max_dd || *req.max_dd == 0.0) return {inf, inf};
    // A max_dd of 18 gives 18 and 45. LevelReferee::enforce_dd_violation applies the same 2.5
    // factor itself, so the two must change together.
    return {*req.max_dd, *req.max_dd * 2.5};
}

}  // namespace tessaro
