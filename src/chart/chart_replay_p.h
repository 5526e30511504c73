#pragma once
// Private pieces of the replay step: the values one step hands between its phases, and the
// growable bar columns behind the chart's bars that let a step replace the forming bar and append the
// next one without copying the bars before them.

#include "chart/chart_widget.h"

#include <array>
#include <memory>
#include <vector>

namespace tessaro::detail {

struct ReplayStep {
    double tick_start = 0.0;
    bool skip_ui = false;
    bool is_master = false;
    int timer_interval_ms = 0;  // the replay timer's interval at this step's speed
    long long idx = 0;
    double bid = 0.0, ask = 0.0, volume = 0.0;
    DateTime candle_start;
    bool need_rebuild = false;
    bool is_new_candle = false;
};

// Columns of the ten bar fields with spare capacity. A frame handed out views the first `size`
// rows; rows are only ever written at or after the forming bar, so the closed bars an earlier
// frame shows never change. Growing past the capacity moves to new buffers: earlier frames keep
// the old ones alive.
struct ReplayBars {
    frame::FramePtr produced;  // the last frame made; the chart's bars are it while nobody replaced them
    frame::DataType time_type = frame::DataType::datetime(frame::TimeUnit::Nanoseconds);
    std::shared_ptr<std::vector<int64_t>> times;
    std::array<std::shared_ptr<std::vector<double>>, 9> values;
    int64_t size = 0;

    // Starts over from the rows of `prior` (its time unit kept).
    void seed(const frame::FramePtr& prior);
    void reserve(int64_t rows);
    void set_row(int64_t i, const ChartWidget::FormingCandle& candle);
    frame::FramePtr make_frame();
};

// Bar times of `data` in microseconds; `data` must have a date-time "datetime" column.
int64_t bar_time_micros(const frame::FramePtr& data, int64_t row);
// The row of `data` as a candle record (missing columns stay empty).
ChartWidget::FormingCandle candle_from_row(const frame::FramePtr& data, int64_t row);
// The index of the last bar of `data` starting at or before `t`, -1 when none does.
int64_t last_bar_at_or_before(const frame::FramePtr& data, DateTime t);

}  // namespace tessaro::detail
