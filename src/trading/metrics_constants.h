#pragma once
// Constants of the performance statistics.

namespace tessaro {

// The emotion of a trade whose notes carry no [tag].
inline constexpr const char* NO_EMOTION_TEXT = "Không có";
// The file name of statistics computed without a loaded data file.
inline constexpr const char* UNKNOWN_FILE_NAME = "Unknown";
// The text a profit factor of +infinity is reported as.
inline constexpr const char* INFINITE_PROFIT_FACTOR_TEXT = "inf";
// The side of a trade record without a type.
inline constexpr const char* DEFAULT_TRADE_TYPE = "BUY";
inline constexpr const char* SELL_TRADE_TYPE = "SELL";
// The lot of a trade record without one.
inline constexpr double DEFAULT_TRADE_LOT = 1.0;
// A later fall within this fraction of the largest one is the same fall: the first point keeps it,
// whatever the last bits of the running sums say.
inline constexpr double SAME_FALL_RELATIVE_TOLERANCE = 1e-9;
// The smallest balance a return or a percentage is measured against, in whole cents as the
// account keeps its balance. The statistics re-add the account's flows in binary, so an account
// emptied to 0.00 comes back as a residue of a fraction of a cent on either side of zero, against
// which any profit would read as trillions of percent.
inline constexpr double MIN_MEASURED_BALANCE_USD = 0.01;
// Trading days per year of the annualised Sharpe and Sortino ratios.
inline constexpr double TRADING_DAYS_PER_YEAR = 252.0;
inline constexpr double DAYS_PER_YEAR = 365.0;
inline constexpr double SECONDS_PER_DAY = 86400.0;
// Shortest span of the history, in days, that reports a growth rate, and the floor of the span.
inline constexpr double CAGR_MIN_DAYS = 30.0;
inline constexpr double CAGR_SPAN_FLOOR_DAYS = 0.001;
// Growth rates reported when the balance is gone or the power cannot be formed.
inline constexpr double CAGR_LOSS_ALL = -99.99;
inline constexpr double CAGR_OVERFLOW = 999.99;

}  // namespace tessaro
