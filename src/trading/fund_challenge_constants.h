#pragma once
// Names, defaults and texts of the fund challenge: the settings it reads, its status words and
// the pieces of its breach reasons (the section name and the note tag are in constants.h).

#include <string_view>

namespace tessaro {

// [FundChallenge] keys and their defaults.
inline constexpr std::string_view FUND_KEY_ENABLED = "enabled";
inline constexpr std::string_view FUND_KEY_PACKAGE = "package";
inline constexpr std::string_view FUND_KEY_MAX_DRAWDOWN = "max_drawdown";
inline constexpr std::string_view FUND_KEY_DAILY_LOSS = "daily_loss";
inline constexpr std::string_view FUND_KEY_CREATED_TIME = "created_time";
inline constexpr std::string_view FUND_KEY_DAILY_START_BALANCE = "daily_start_balance";
inline constexpr std::string_view FUND_KEY_DAILY_START_DATE = "daily_start_date";
inline constexpr std::string_view FUND_DEFAULT_PACKAGE = "0 USD";
inline constexpr double FUND_DEFAULT_MAX_DRAWDOWN_PCT = 10.0;
inline constexpr double FUND_DEFAULT_DAILY_LOSS_PCT = 5.0;

// Behaviour tracking settings: key, default, lower bound and the value a bad text falls back to.
inline constexpr std::string_view FUND_KEY_BEHAVIOR_TRACKING = "behavior_tracking";
inline constexpr std::string_view FUND_KEY_REVENGE_WINDOW = "revenge_window_minutes";
inline constexpr double FUND_REVENGE_WINDOW_DEFAULT_MIN = 2.0;
inline constexpr double FUND_REVENGE_WINDOW_MIN_MIN = 0.1;
inline constexpr std::string_view FUND_KEY_RISK_AFTER_LOSS = "risk_after_loss_percent";
inline constexpr double FUND_RISK_AFTER_LOSS_DEFAULT_PCT = 150.0;
inline constexpr double FUND_RISK_MULTIPLIER_MIN = 1.0;
inline constexpr double FUND_RISK_MULTIPLIER_FALLBACK = 1.5;
inline constexpr std::string_view FUND_KEY_OVERTRADE_MAX = "overtrade_max_trades";
inline constexpr long long FUND_OVERTRADE_MAX_DEFAULT = 4;
inline constexpr long long FUND_OVERTRADE_MAX_MIN = 2;
inline constexpr std::string_view FUND_KEY_OVERTRADE_WINDOW = "overtrade_window_minutes";
inline constexpr double FUND_OVERTRADE_WINDOW_DEFAULT_MIN = 10.0;
inline constexpr double FUND_OVERTRADE_WINDOW_MIN_MIN = 1.0;

// Units per lot for the challenge's largest risk when the asset configuration has none.
inline constexpr double FUND_RISK_DEFAULT_CONTRACT_SIZE = 100.0;

// Status words of the live status and of the challenge summary.
inline constexpr std::string_view FUND_STATUS_DISABLED = "DISABLED";
inline constexpr std::string_view FUND_STATUS_INVALID_PACKAGE = "INVALID_PACKAGE";
inline constexpr std::string_view FUND_STATUS_SAFE = "SAFE";
inline constexpr std::string_view FUND_STATUS_MAX_DD_BREACH = "MAX_DD_BREACH";
inline constexpr std::string_view FUND_STATUS_DAILY_LOSS_BREACH = "DAILY_LOSS_BREACH";
inline constexpr std::string_view FUND_STATUS_NO_CREATED_TIME = "NO_CREATED_TIME";
inline constexpr std::string_view FUND_STATUS_NO_TRADES_YET = "NO_TRADES_YET";
inline constexpr std::string_view FUND_STATUS_IN_PROGRESS = "IN_PROGRESS";

// The text a missing date shows as in the live status.
inline constexpr std::string_view FUND_NO_DATE_TEXT = "None";

// Breach reasons: "Max Loss (12.00% > 10.0%)", and the close reason of the forced liquidation.
inline constexpr std::string_view FUND_MAX_LOSS_REASON = "Max Loss (";
inline constexpr std::string_view FUND_DAILY_LOSS_REASON = "Daily Loss (";
inline constexpr std::string_view FUND_VIOLATION_CLOSE_REASON = "Fund Challenge Violation: ";

}  // namespace tessaro
