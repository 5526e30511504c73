#pragma once
// Number and text forms shared by the master report's cover, sections and diagnosis panels:
// fixed-point texts with ties to the even digit, the script-safe JSON forms of the chart data and
// the lenient readers of record values.

#include "trading/performance_metrics.h"
#include "trading/records.h"

#include <QString>

#include <optional>
#include <vector>

namespace tessaro::report {

// `value` with `decimals` decimals, the nearest such value of the stored double with ties to the
// even digit; "inf", "-inf" and "nan" for the non-finite values.
QString fixed(double value, int decimals);
// As `fixed`, with a "+" before zero and positive values.
QString signed_fixed(double value, int decimals);
// `value` rounded to `decimals` decimals as a number (ties to even on the stored value).
double rounded(double value, int decimals);
// A figure that may be missing or infinite: "—" without a value, "Vô hạn" for +infinity (a ratio
// without its divisor), else `fixed` with `suffix` after it.
QString figure(const std::optional<double>& value, int decimals, const QString& suffix = QString());
// A profit factor of the statistics (a number, the text "inf" or null) as `figure` reads it.
QString profit_factor(const MetricValue& value, int decimals, const QString& suffix = QString());
// A profit factor as a number: +infinity for "inf", none when missing.
std::optional<double> profit_factor_number(const MetricValue& value);
// A figure as chart data: a missing value takes 0 (the chart draws nothing for it).
double chart_value(const std::optional<double>& value);

// A whole number with "," between groups of three digits.
QString grouped(long long value);

// One chart number: the shortest text of a finite value, `null` otherwise (a gap in the chart).
QString json_number(double value);
QString json_numbers(const std::vector<double>& values, const char* separator = ", ");
// A JSON string literal that is also safe inside an HTML script element.
QString json_string(const QString& text);
QString json_strings(const std::vector<QString>& texts);

// The HTML escape of the five markup characters.
QString escape(const QString& text);

// A record's profit as a finite number: absent or not finite is 0.
double profit_of(const ClosedTradeRecord& trade);
// The commission kept among a restored record's unknown keys; 0.0 when absent or unreadable.
double commission_of(const ClosedTradeRecord& trade);
// No stop-loss was recorded: absent or 0.
bool lacks_stop_loss(const ClosedTradeRecord& trade);
// The side in capitals ("buy" and "BUY" alike); empty without a type.
QString side_of(const ClosedTradeRecord& trade);

}  // namespace tessaro::report
