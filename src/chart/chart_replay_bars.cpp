// The replay's bar rules: the bucket start of a tick, the speed table, and the chart's bars built
// from the candle rows when someone reads them (`bars`).

#include "chart/chart_replay.h"
#include "chart/chart_replay_p.h"

#include "data/bars.h"
#include "platform/base/core_log.h"
#include "platform/frame/column.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace tessaro {

namespace {

// Stands for a value the candle doesn't have, because the value columns hold plain doubles and
// have no other mark for a gap.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The order must match BAR_COLUMNS from index 1 on: set_row, make_frame and candle_from_row all
// pair value k with column k + 1, index 0 being the time.
std::array<double, 9> candle_values(const ChartWidget::FormingCandle& c) {
    auto v = [](const std::optional<double>& x) { return x.value_or(NaN); };
    return {v(c.open), v(c.high), v(c.low), v(c.close), v(c.ask_open),
            v(c.ask_high), v(c.ask_low), v(c.ask_close), v(c.volume)};
}

}  // namespace

// C++ division truncates towards zero, so an inexact quotient of operands with different signs is
// one too high: -1 / 60 gives 0 and is lowered to -1, while -120 / 60 is exact and stays -2. b
// must not be 0.
int64_t floor_div(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

int replay_interval_ms(int level) {
    // Clamping comes before the subtraction, so the index stays within the table: level 0 reads
    // entry 0 (6000 ms) and level 99 reads entry 29 (1 ms).
    return REPLAY_INTERVAL_TABLE[size_t(std::clamp(level, MIN_SPEED_LEVEL, MAX_SPEED_LEVEL) - 1)];
}

int64_t replay_candle_length_micros(const QString& timeframe) {
    // Weeks can't use windows counted from the epoch, which would start on Thursdays. The 0 sends
    // replay_candle_start_of_length to its Monday rule and must not reach its division.
    if (timeframe == QLatin1String("W")) return 0;
    return timeframe_minutes(timeframe).value_or(1) * MICROS_PER_MINUTE;
}

DateTime replay_candle_start_of_length(DateTime t, int64_t length_micros) {
    if (length_micros == 0) {
        // 1970-01-01 was a Thursday: Monday of its week is day -3.
        const int64_t days = floor_div(t.micros(), MICROS_PER_DAY);
        // Adding 3 makes Mondays multiples of 7. Day 0 gives floor(3 / 7) = 0, so day -3; day 4,
        // the next Monday, gives 7 / 7 = 1, so day 4 itself; Sunday, day -4, gives -1, so day -10.
        return DateTime::from_micros((floor_div(days + 3, 7) * 7 - 3) * MICROS_PER_DAY);
    }
    // With a length of five minutes, 12:07 falls to 12:05, and one minute before the epoch falls
    // to five minutes before it, not to the epoch.
    return DateTime::from_micros(floor_div(t.micros(), length_micros) * length_micros);
}

DateTime replay_candle_start(DateTime t, const QString& timeframe) {
    return replay_candle_start_of_length(t, replay_candle_length_micros(timeframe));
}

long long pause_minutes_of(const QString& timeframe) { return timeframe_minutes(timeframe).value_or(1); }

void sync_followers(const std::vector<ChartWidget*>& charts, std::optional<DateTime> master_time, int minute_offset,
                    int master_speed) {
    if (charts.empty() || !master_time) return;
    const std::optional<DateTime> shifted = master_time->add_micros(int64_t(minute_offset) * MICROS_PER_MINUTE);
    const std::optional<int> speed = master_speed;
    // Starts at 1 because the first chart is the one the others follow.
    for (size_t i = 1; i < charts.size(); ++i) {
        if (!charts[i]) continue;
        try {
            charts[i]->follow_master(shifted, speed);
        } catch (...) {
            // One chart's failure never stops the others.
            log_caught_failure("advancing a follower chart");
        }
    }
}

namespace detail {

int64_t bar_time_micros(const frame::FramePtr& data, int64_t row) {
    const frame::Column& col = data->column("datetime");
    return unit_to_micros(col.i64()[size_t(row)], col.type().unit);
}

ChartWidget::FormingCandle candle_from_row(const frame::FramePtr& data, int64_t row) {
    ChartWidget::FormingCandle c;
    if (const frame::Column* t = data->find("datetime"); t && t->type().id == frame::TypeId::Datetime && t->is_valid(row))
        c.datetime = DateTime::from_micros(unit_to_micros(t->i64()[size_t(row)], t->type().unit));
    std::array<std::optional<double>*, 9> fields{&c.open, &c.high, &c.low, &c.close, &c.ask_open,
                                                 &c.ask_high, &c.ask_low, &c.ask_close, &c.volume};
    for (size_t k = 0; k < 9; ++k) {
        const frame::Column* col = data->find(BAR_COLUMNS[k + 1]);
        if (col && col->is_valid(row)) *fields[k] = col->as_double(row);
    }
    return c;
}

// Needs the times in ascending order, since it searches by halves. upper_bound finds the first bar
// later than `t`, and the bar before it is the answer: for 10, 20, 30 and t = 20 it stops at index
// 2 and returns 1. The result is -1 when there are no bars or all are later.
int64_t last_bar_at_or_before(const frame::FramePtr& data, DateTime t) {
    if (!data || data->height() == 0) return -1;
    const frame::Column& col = data->column("datetime");
    const std::span<const int64_t> raw = col.i64();
    const frame::TimeUnit unit = col.type().unit;
    // The column keeps its own time unit, so each probed value is converted to microseconds before
    // it is compared.
    const auto it = std::upper_bound(raw.begin(), raw.end(), t.micros(),
                                     [unit](int64_t micros, int64_t v) { return micros < unit_to_micros(v, unit); });
    return int64_t(it - raw.begin()) - 1;
}

// Growth goes into new vectors instead of letting the old ones reallocate: frames from make_frame
// hold raw pointers into the old buffers and keep them alive through the shared pointers. The size
// at least doubles, so appending bar by bar copies rarely.
void ReplayBars::reserve(int64_t rows) {
    const int64_t capacity = times ? int64_t(times->capacity()) : 0;
    if (times && rows <= capacity) return;
    const int64_t grown = std::max<int64_t>({rows, capacity * 2, 256});
    auto new_times = std::make_shared<std::vector<int64_t>>();
    new_times->reserve(size_t(grown));
    if (times) new_times->assign(times->begin(), times->begin() + size);
    times = std::move(new_times);
    for (auto& v : values) {
        auto fresh = std::make_shared<std::vector<double>>();
        fresh->reserve(size_t(grown));
        if (v) fresh->assign(v->begin(), v->begin() + size);
        v = std::move(fresh);
    }
}

void ReplayBars::seed(const frame::FramePtr& prior) {
    // Dropping the buffers first makes reserve allocate new ones, so frames still sharing the old
    // ones keep their contents.
    times.reset();
    for (auto& v : values) v.reset();
    size = 0;
    const int64_t n = prior ? prior->height() : 0;
    const frame::Column* t = prior ? prior->find("datetime") : nullptr;
    time_type = (t && t->type().id == frame::TypeId::Datetime) ? t->type()
                                                                 : frame::DataType::datetime(frame::TimeUnit::Nanoseconds);
    // Leaves room for as many bars again before the next copy. Columns missing from `prior` stay
    // NaN, and missing times stay 0.
    reserve(std::max<int64_t>(n * 2, 256));
    times->resize(size_t(n));
    for (auto& v : values) v->resize(size_t(n), NaN);
    if (t && t->type().id == frame::TypeId::Datetime) std::copy(t->i64().begin(), t->i64().end(), times->begin());
    for (size_t k = 0; k < 9; ++k) {
        const frame::Column* col = prior ? prior->find(BAR_COLUMNS[k + 1]) : nullptr;
        if (!col) continue;
        const frame::Column f = col->to_float64();
        const std::span<const double> src = f.f64();
        std::copy(src.begin(), src.end(), values[k]->begin());
    }
    size = n;
}

void ReplayBars::set_row(int64_t i, const ChartWidget::FormingCandle& candle) {
    if (i >= size) {
        // Must run before the resizes: with the capacity secured they don't move the data that
        // earlier frames point into. Rows skipped between the old end and `i` get time 0 and NaN
        // values until they are set.
        reserve(i + 1);
        times->resize(size_t(i + 1), 0);
        for (auto& v : values) v->resize(size_t(i + 1), NaN);
        size = i + 1;
    }
    (*times)[size_t(i)] = micros_to_unit(candle.datetime ? candle.datetime->micros() : 0, time_type.unit);
    const std::array<double, 9> vals = candle_values(candle);
    for (size_t k = 0; k < 9; ++k) (*values[k])[size_t(i)] = vals[k];
}

// The frame shares the buffers without copying and takes the present `size` as its length, so rows
// appended later stay outside it. `produced` lets _build_bars recognise its own last frame and go
// on without seeding.
frame::FramePtr ReplayBars::make_frame() {
    std::vector<frame::Column> columns;
    columns.reserve(10);
    columns.push_back(frame::Column::from_shared_array<int64_t>(
        BAR_COLUMNS[0], time_type, frame::SharedArray<int64_t>{times, times->data(), size}));
    for (size_t k = 0; k < 9; ++k)
        columns.push_back(frame::Column::from_shared_array<double>(
            BAR_COLUMNS[k + 1], frame::DataType::float64(), frame::SharedArray<double>{values[k], values[k]->data(), size}));
    produced = frame::Frame::make(std::move(columns));
    return produced;
}

}  // namespace detail

const frame::FramePtr& ChartWidget::bars() const {
    _catch_up();
    // Bars are built only on reading, so any number of candle changes between two reads cost one
    // build.
    if (_bars_stale) const_cast<ChartWidget*>(this)->_build_bars();
    return _bars;
}

// The synced row count is left alone; the next _build_bars compares it with the height of the new
// bars and builds in full if they differ.
void ChartWidget::set_bars(frame::FramePtr bars) {
    _catch_up();
    _stop_deferring();
    _forget_quiet_candle();
    _bars = std::move(bars);
    // Candle rows recorded before the bars were replaced belong to the bars that went.
    _bars_stale = false;
    _bars_rebuild = false;
}

// Reading the bars first brings pending records into `_bars` before the rows are cleared,
// otherwise those candles would be lost.
void ChartWidget::_forget_candle_rows() {
    (void)bars();
    edit_cursor().data_rows.clear();
    _replay_synced_row_count = 0;
}

void ChartWidget::_build_bars() {
    using detail::ReplayBars;
    const int64_t count = int64_t(data_rows().size());
    const frame::FramePtr prior = _bars;
    const int64_t synced = _replay_synced_row_count;
    const int64_t prior_rows = prior ? prior->height() : 0;
    // Rows from the forming bar of the last build on are all records: one build may take in
    // any number of candles that closed since.
    const bool full = _bars_rebuild || !prior || prior_rows == 0 || synced != prior_rows || count < synced ||
                      !current_candle();
    if (!_replay_bars) _replay_bars = std::make_shared<ReplayBars>();
    ReplayBars& built = *_replay_bars;
    if (full) {
        // A position without a record keeps the bar the bars hold there: the history before the
        // loaded ticks and the bars loaded in front stay.
        ReplayBars rebuilt;
        rebuilt.time_type = frame::DataType::datetime(frame::TimeUnit::Nanoseconds);
        rebuilt.reserve(std::max<int64_t>(count * 2, 256));
        int64_t row = 0;
        for (int64_t i = 0; i < count; ++i) {
            const std::shared_ptr<FormingCandle>& rec = data_rows()[size_t(i)];
            // A position with neither a record nor an old bar is dropped, so `row` can fall behind
            // `i`. The frame is then shorter than `count`, and the mismatch makes the next build
            // full again.
            if (rec) rebuilt.set_row(row++, *rec);
            else if (i < prior_rows) rebuilt.set_row(row++, detail::candle_from_row(prior, i));
        }
        built = std::move(rebuilt);
    } else {
        // Bars that came from elsewhere, such as set_bars, are copied into own buffers before any
        // row is written.
        if (built.produced != prior) built.seed(prior);
        // Begins at the bar that was still forming at the last build, as it may have changed
        // since. With synced = 10 and count = 13, rows 9 to 11 come from the records and row 12
        // from the current candle; with count still 10, only row 9 is rewritten.
        for (int64_t i = std::max<int64_t>(0, synced - 1); i < count - 1; ++i)
            if (const std::shared_ptr<FormingCandle>& finished = data_rows()[size_t(i)]) built.set_row(i, *finished);
        built.set_row(count - 1, *current_candle());
        built.size = count;
    }
    _bars = built.make_frame();
    _replay_synced_row_count = count;
    _bars_stale = false;
    _bars_rebuild = false;
}

}  // namespace tessaro
