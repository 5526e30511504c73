#pragma once
// Private helpers of the crosshair, the follower crosshair, the measuring tool and the session
// boxes: the bar under an x, the bar times of a frame, and the crosshair's texts.

#include "platform/frame/frame.h"
#include "support/datetime.h"

#include <QString>

#include <optional>

namespace tessaro::detail {

// The bar under x: x rounded to the nearest whole number, halves to the even neighbour (4.5
// gives 4, 5.5 gives 6). A non-finite or huge x gives NO_BAR, outside every frame.
inline constexpr long long NO_BAR = -(1LL << 62);
long long nearest_bar(double x);

// The time of `row` of the frame's "datetime" column; none without a date-time column, for a
// null value or for a row outside the frame.
std::optional<DateTime> bar_datetime(const frame::Frame& bars, long long row);
// The value of `row` of a float column; none without the column or outside the frame.
std::optional<double> bar_value(const frame::Frame& bars, const char* column, long long row);
// The row of the last bar at or before `time` (upper bound minus one; −1 when every bar is
// later), by binary search over ascending times. Fails with tessaro::Error without a
// date-time column.
long long last_bar_at_or_before(const frame::Frame& bars, DateTime time);

// The first row whose time equals `time`, or −1: a binary search for ascending times, checked,
// then a scan for frames out of order.
long long first_bar_at(const frame::Frame& bars, DateTime time);

// "%Y-%m-%d %H:%M", the crosshair's bar time.
QString crosshair_time_text(DateTime time);
// Five decimals, trailing zeros and then a trailing point removed (2000 gives 2000).
QString crosshair_price_text(double price);
// A fixed-point text without its trailing zeros and then without a trailing point.
QString strip_decimal_zeros(QString text);

}  // namespace tessaro::detail
