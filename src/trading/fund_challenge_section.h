#pragma once
// The [FundChallenge] section of settings.ini as every area reads it: the keys the trading
// engine does not read itself, the capital of a package text, the behaviour thresholds and the
// day limits after their bounds and fallbacks. There is one reader of the section; the engine's
// own computations use the same functions.

#include <QString>

#include <optional>
#include <string_view>

namespace tessaro {

namespace ini {
class IniFile;
}

// Keys beside those of fund_challenge_constants.h.
inline constexpr std::string_view FUND_KEY_CONSISTENCY = "consistency";
inline constexpr std::string_view FUND_KEY_PROFIT_TARGET = "profit_target";
inline constexpr std::string_view FUND_KEY_MIN_TRADING_DAYS = "min_trading_days";
inline constexpr std::string_view FUND_KEY_MAX_CHALLENGE_DAYS = "max_challenge_days";
// The package the practice centre, the status bar and the dialogs assume when none is stored
// (the engine's readers assume FUND_DEFAULT_PACKAGE, "0 USD").
inline constexpr std::string_view FUND_DISPLAY_DEFAULT_PACKAGE = "5000 USD";
inline constexpr long long FUND_MIN_TRADING_DAYS_DEFAULT = 4;
inline constexpr long long FUND_MAX_CHALLENGE_DAYS_DEFAULT = 30;

// The capital of a package text: its first white-space separated word without commas, read as
// a decimal number ("5,000 USD" is 5000). Absent when there is no word or it is no number.
std::optional<double> fund_package_capital(const QString& package);

// The behaviour thresholds after their bounds: revenge window at least 0.1 min (2.0 when the
// text is no number), risk after a loss as a ratio of at least 1.0 (1.5), the over-trading
// maximum truncated and at least 2 (4), the window at least 1.0 min (10.0).
struct FundBehaviourSettings {
    bool tracking = true;
    double revenge_window_minutes = 2.0;
    double risk_after_loss_multiplier = 1.5;
    long long overtrade_max_trades = 4;
    double overtrade_window_minutes = 10.0;
};
// Fails with the settings object's error for a `behavior_tracking` that is no boolean word.
bool read_fund_behavior_tracking(const ini::IniFile& settings);
// Fails as read_fund_behavior_tracking.
FundBehaviourSettings read_fund_behaviour_settings(const ini::IniFile& settings);

// The day limits: the minimum truncated and at least 1, the deadline truncated and at least the
// minimum. A value that is not a finite number takes its default.
struct FundDayLimits {
    long long min_trading_days = FUND_MIN_TRADING_DAYS_DEFAULT;
    long long max_challenge_days = FUND_MAX_CHALLENGE_DAYS_DEFAULT;
    bool operator==(const FundDayLimits&) const = default;
};
FundDayLimits fund_day_limits(double min_trading_days, double max_challenge_days);
// The stored limits by the same rule; a missing or unreadable key takes its default.
FundDayLimits read_fund_day_limits(const ini::IniFile& settings);

}  // namespace tessaro
