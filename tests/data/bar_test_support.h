#pragma once
// Ticks and bars for the tests of the bar builders: tick frames as the loader gives them
// (nanosecond times), tick files, and readers of bar columns.

#include "data/bars.h"
#include "loader_test_support.h"
#include "platform/frame/parquet.h"
#include "support/datetime.h"

#include <cmath>
#include <string>
#include <vector>

namespace tessaro::test {

inline std::vector<int64_t> time_array(const frame::FramePtr& ticks) {
    if (!ticks) return {};
    const auto v = ticks->column("datetime").i64();
    return {v.begin(), v.end()};
}

inline TickArrays tick_arrays(const frame::FramePtr& ticks) { return *make_tick_arrays(ticks); }

// A tick file written as the tick sources give them (microsecond times).
inline void write_tick_file(const std::string& path, const std::vector<Tick>& ticks) {
    frame::parquet::write_file(*tick_frame(ticks, frame::TimeUnit::Microseconds), path);
}

// Bar start times as date-times, whatever the unit of the column.
inline std::vector<DateTime> bar_times(const frame::FramePtr& bars) {
    std::vector<DateTime> out;
    const auto& c = bars->column("datetime");
    for (int64_t i = 0; i < bars->height(); ++i)
        out.push_back(DateTime::from_micros(unit_to_micros(c.i64()[size_t(i)], c.type().unit)));
    return out;
}

inline std::vector<double> column_values(const frame::FramePtr& bars, const char* name) {
    std::vector<double> out;
    for (int64_t i = 0; i < bars->height(); ++i) out.push_back(bars->column(name).as_double(i));
    return out;
}

// One bar's nine values in BarFrame order.
inline std::vector<double> bar_row(const frame::FramePtr& bars, int64_t row) {
    std::vector<double> out;
    for (size_t k = 1; k < BAR_COLUMNS.size(); ++k) out.push_back(bars->column(BAR_COLUMNS[k]).as_double(row));
    return out;
}

}  // namespace tessaro::test
