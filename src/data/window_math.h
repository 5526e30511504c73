#pragma once
// Time arithmetic shared by the loader's window and the window reload: fractional days and
// seconds added to naive times (to the nearest microsecond, ties to even, saturated at the ends
// of the supported years), tick times read from frame columns exactly, the timeframe table, and
// the comparisons of the mode and window rules, which keep their first argument on a tie or a NaN.

#include "data/constants.h"
#include "platform/frame/frame.h"
#include "support/datetime.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <utility>

namespace tessaro {

// t plus a signed number of days or seconds; the result is kept inside DateTime::min()..max().
DateTime shift_days(DateTime t, double days);
DateTime shift_seconds(DateTime t, double seconds);

// A count of a date-time column's unit as a naive time (exact; nanoseconds are cut to the
// microsecond); absent outside the supported years.
std::optional<DateTime> datetime_of_count(int64_t count, frame::TimeUnit unit);

// Smallest and largest value of a date-time column, or absent when it has none.
std::optional<std::pair<DateTime, DateTime>> time_bounds(const frame::Column& column);

// The timeframe row of an exact code (already upper-cased by the caller), or null.
const TimeframeRow* find_timeframe(QStringView code);
// Days of history a window holds before a time on a timeframe; 5.0 for a code not in the table.
double history_days_for(QStringView code);

// max(a, b) and min(a, b) that return `a` unless `b` is strictly larger (smaller), so a NaN in
// `b` never wins.
inline double keep_max(double a, double b) { return b > a ? b : a; }
inline double keep_min(double a, double b) { return b < a ? b : a; }

}  // namespace tessaro
