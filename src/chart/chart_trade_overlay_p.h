#pragma once
// The time mapping and view trimming of the trade overlay, shared with its tests and benchmark.

#include "platform/frame/frame.h"
#include "platform/plot/types.h"
#include "support/datetime.h"

#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace tessaro::detail {

// The bar open times of a frame's `datetime` column in microseconds, ascending; empty without
// the column (or for a column that is no date-time). Null rows read as the earliest time.
std::vector<int64_t> bar_times_micros(const frame::Frame& bars);

// For each time, the row of the last bar whose open time is at or before it (the later of equal
// times); -1 for an absent time and for one before the first bar. A time after the last bar
// gets the last bar. One bisection per time.
std::vector<long long> get_indices(std::span<const int64_t> bar_times,
                                   const std::vector<std::optional<DateTime>>& times_to_find);

// The points whose x lies in [x_min, x_max], both ends included, in their order.
std::pair<plot::Vec, plot::Vec> filter_in_view(const plot::Vec& x, const plot::Vec& y, double x_min, double x_max);

}  // namespace tessaro::detail
