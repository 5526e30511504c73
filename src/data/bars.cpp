#include "data/bars.h"

#include "data/constants.h"
#include "data/window_math.h"
#include "platform/base/error.h"
#include "platform/frame/calendar.h"
#include "platform/frame/compute.h"
#include "platform/frame/ops.h"
#include "platform/frame/thread_pool.h"
#include "support/datetime_parser.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace tessaro {

using frame::AggKind;
using frame::Column;
using frame::DataType;
using frame::Frame;
using frame::FramePtr;
using frame::Interval;
using frame::TimeUnit;

namespace {

constexpr int64_t NANOS_PER_MICRO = 1000;
// Ticks per piece when a long slice is split over the scan pool.
constexpr int64_t TICKS_PER_PIECE = 262144;

// Microseconds to nanoseconds, held inside the int64 range (which spans the years 1677 to 2262).
int64_t micros_to_nanos_saturated(int64_t micros) {
    constexpr int64_t limit = std::numeric_limits<int64_t>::max() / NANOS_PER_MICRO;
    if (micros > limit) return std::numeric_limits<int64_t>::max();
    if (micros < -limit) return std::numeric_limits<int64_t>::min();
    return micros * NANOS_PER_MICRO;
}

// The first count of `unit` at or after `micros`.
int64_t micros_to_unit_ceil(int64_t micros, TimeUnit unit) {
    switch (unit) {
        case TimeUnit::Nanoseconds: return micros_to_nanos_saturated(micros);
        case TimeUnit::Milliseconds: return -frame::floor_div(-micros, 1000);
        case TimeUnit::Microseconds: return micros;
    }
    return micros;
}

int64_t nanos_to_unit(int64_t nanos, TimeUnit unit) {
    switch (unit) {
        case TimeUnit::Nanoseconds: return nanos;
        case TimeUnit::Microseconds: return frame::floor_div(nanos, NANOS_PER_MICRO);
        case TimeUnit::Milliseconds: return frame::floor_div(nanos, 1'000'000);
    }
    return nanos;
}

std::vector<frame::Aggregation> ohlc_aggregations(bool from_ohlc) {
    // From ticks every price column reads bid or ask; from bars each reads its own column.
    auto src = [&](const char* tick_column, const char* bar_column) { return from_ohlc ? bar_column : tick_column; };
    return {
        {src("bid", "open"), AggKind::FirstInTime, "open"},
        {src("bid", "high"), AggKind::Max, "high"},
        {src("bid", "low"), AggKind::Min, "low"},
        {src("bid", "close"), AggKind::LastInTime, "close"},
        {src("ask", "ask_open"), AggKind::FirstInTime, "ask_open"},
        {src("ask", "ask_high"), AggKind::Max, "ask_high"},
        {src("ask", "ask_low"), AggKind::Min, "ask_low"},
        {src("ask", "ask_close"), AggKind::LastInTime, "ask_close"},
        {"volume", AggKind::Sum, "volume"},
    };
}

struct TickColumns {
    const int64_t* times = nullptr;  // nanoseconds
    const double* bids = nullptr;
    const double* asks = nullptr;
    const double* volumes = nullptr;
    const Column* volume_column = nullptr;  // for its nulls
};

// The bars of one pass, one vector per column.
struct BarVectors {
    std::vector<int64_t> start;  // nanoseconds
    std::array<std::vector<double>, 9> values;
    size_t size() const { return start.size(); }
    // At most one bar per tick and per window spanned. Reserving that much touches no memory,
    // while growing the columns as bars come would touch fresh memory on every doubling.
    void reserve_for(const int64_t* times, int64_t lo, int64_t hi, int64_t window_length) {
        if (hi <= lo || times[hi - 1] < times[lo]) return;
        const auto spanned = uint64_t(times[hi - 1] - times[lo]) / uint64_t(window_length) + 2;
        const auto n = size_t(std::min<uint64_t>(spanned, uint64_t(hi - lo)));
        start.reserve(n);
        for (auto& v : values) v.reserve(n);
    }
    void push(int64_t t, const std::array<double, 9>& v) {
        start.push_back(t);
        for (size_t k = 0; k < 9; ++k) values[k].push_back(v[k]);
    }
};

// One pass over the ticks [lo, hi) in time order: windows open when a time leaves the current
// one. Ticks whose bid or ask is missing (NaN in the null slot), NaN or not above 0 are left out;
// a missing volume adds nothing. False when a time goes backwards.
template <bool VOLUME_NULLS, class Sink>
bool aggregate_sorted(const TickColumns& in, int64_t lo, int64_t hi, const Interval& every, Sink& out) {
    const int64_t len = every.length(TimeUnit::Nanoseconds);
    int64_t window_end = std::numeric_limits<int64_t>::min();
    int64_t window = 0;
    int64_t previous = std::numeric_limits<int64_t>::min();
    bool open_bar = false;
    BarAccumulator bar;
    for (int64_t i = lo; i < hi; ++i) {
        const double b = in.bids[i];
        const double a = in.asks[i];
        if (!(b > 0.0) || !(a > 0.0)) continue;
        const int64_t t = in.times[i];
        if (t < previous) return false;
        previous = t;
        double vol = in.volumes[i];
        if constexpr (VOLUME_NULLS) {
            if (in.volume_column->is_null(i)) vol = 0.0;
        }
        if (t >= window_end) {
            if (open_bar) out.push(window, bar.values());
            window = frame::window_start(t, every, TimeUnit::Nanoseconds);
            window_end = window > std::numeric_limits<int64_t>::max() - len ? std::numeric_limits<int64_t>::max()
                                                                           : window + len;
            bar.start(b, a, vol);
            open_bar = true;
            continue;
        }
        bar.add(b, a, vol);
    }
    if (open_bar) out.push(window, bar.values());
    return true;
}

template <class Sink>
bool aggregate_piece(const TickColumns& in, int64_t lo, int64_t hi, const Interval& every, Sink& out) {
    return in.volume_column->null_count() > 0 ? aggregate_sorted<true>(in, lo, hi, every, out)
                                              : aggregate_sorted<false>(in, lo, hi, every, out);
}

// Labels in the tick frame's time unit, values as float64.
FramePtr bars_frame(Column labels, std::array<Column, 9> values) {
    std::vector<Column> cols{std::move(labels)};
    for (auto& c : values) cols.push_back(std::move(c));
    return Frame::make(std::move(cols));
}

Column label_column(frame::SharedArray<int64_t> starts, const DataType& time_type) {
    if (time_type.unit != TimeUnit::Nanoseconds) {
        std::vector<int64_t> labels(starts.data, starts.data + starts.size);
        for (auto& t : labels) t = nanos_to_unit(t, time_type.unit);
        return Column::from_datetime("datetime", std::move(labels), time_type.unit, time_type.time_zone);
    }
    return Column::from_shared_array("datetime", time_type, std::move(starts));
}

// A slice of up to LAZY_THRESHOLD ticks in one pass on the calling thread.
std::optional<FramePtr> aggregate_one_pass(const TickColumns& in, int64_t lo, int64_t hi, const Interval& every,
                                           const DataType& time_type) {
    BarVectors bars;
    bars.reserve_for(in.times, lo, hi, every.length(TimeUnit::Nanoseconds));
    if (!aggregate_piece(in, lo, hi, every, bars)) return std::nullopt;
    auto starts = std::make_shared<const std::vector<int64_t>>(std::move(bars.start));
    std::array<Column, 9> values;
    for (size_t k = 0; k < 9; ++k) values[k] = Column::from_float64(BAR_COLUMNS[k + 1], std::move(bars.values[k]));
    return bars_frame(label_column({starts, starts->data(), int64_t(starts->size())}, time_type), std::move(values));
}

// A long slice in pieces on the scan pool: each piece aggregates its ticks, then copies its bars
// into their place in the result's columns (the bars are far fewer than the ticks, so this beats
// a second pass over the ticks). Piece ends are moved to window boundaries, so no window spans
// two pieces while the times are sorted; the joins are checked all the same.
std::optional<FramePtr> aggregate_parallel(const TickColumns& in, int64_t lo, int64_t hi, const Interval& every,
                                           const DataType& time_type) {
    const int64_t n = hi - lo;
    const int64_t pieces = std::clamp<int64_t>(n / TICKS_PER_PIECE, 2, int64_t(frame::detail::pool_size()) + 1);
    const int64_t len = every.length(TimeUnit::Nanoseconds);
    std::vector<int64_t> bounds{lo};
    for (int64_t k = 1; k < pieces; ++k) {
        int64_t b = lo + n * k / pieces;
        if (b <= bounds.back()) continue;
        const int64_t next_window = frame::window_start(in.times[b - 1], every, TimeUnit::Nanoseconds) + len;
        b = int64_t(std::lower_bound(in.times + b, in.times + hi, next_window) - in.times);
        if (b > bounds.back() && b < hi) bounds.push_back(b);
    }
    bounds.push_back(hi);
    const size_t count = bounds.size() - 1;
    auto in_parallel = [&](const std::function<void(size_t)>& task) {
        frame::detail::run_ordered(count, count, int(count) - 1, task, [](size_t) {});
    };

    std::vector<BarVectors> parts(count);
    std::vector<uint8_t> sorted(count, 1);
    in_parallel([&](size_t i) {
        parts[i].reserve_for(in.times, bounds[i], bounds[i + 1], len);
        sorted[i] = aggregate_piece(in, bounds[i], bounds[i + 1], every, parts[i]);
    });
    if (std::find(sorted.begin(), sorted.end(), 0) != sorted.end()) return std::nullopt;
    std::vector<int64_t> offsets{0};
    std::optional<int64_t> last_start;
    for (const auto& part : parts) {
        if (part.start.empty()) {
            offsets.push_back(offsets.back());
            continue;
        }
        // Windows of neighbouring pieces never meet while the valid ticks are in time order.
        if (last_start && part.start.front() <= *last_start) return std::nullopt;
        last_start = part.start.back();
        offsets.push_back(offsets.back() + int64_t(part.size()));
    }
    const int64_t total = offsets.back();

    // Columns left uninitialised until the pieces copy their bars in.
    std::shared_ptr<int64_t[]> starts = std::make_unique_for_overwrite<int64_t[]>(size_t(total));
    std::array<std::shared_ptr<double[]>, 9> values;
    for (auto& v : values) v = std::make_unique_for_overwrite<double[]>(size_t(total));
    in_parallel([&](size_t i) {
        std::copy(parts[i].start.begin(), parts[i].start.end(), starts.get() + offsets[i]);
        for (size_t k = 0; k < 9; ++k) std::copy(parts[i].values[k].begin(), parts[i].values[k].end(), values[k].get() + offsets[i]);
        parts[i] = BarVectors();
    });

    std::array<Column, 9> columns;
    for (size_t k = 0; k < 9; ++k)
        columns[k] = Column::from_shared_array(BAR_COLUMNS[k + 1], DataType::float64(),
                                               frame::SharedArray<double>{values[k], values[k].get(), total});
    return bars_frame(label_column({starts, starts.get(), total}, time_type), std::move(columns));
}

// Ticks out of time order (which a TickFrame never holds): the valid ticks of the slice through
// the general time-window group-by, first and last in time order.
FramePtr aggregate_unsorted(const TickFrame& ticks, int64_t lo, int64_t hi, const Interval& every) {
    const FramePtr slice = ticks->select({"datetime", "bid", "ask", "volume"})->slice(lo, hi - lo);
    const auto bids = slice->column("bid").to_float64();
    const auto asks = slice->column("ask").to_float64();
    std::vector<uint8_t> keep(size_t(slice->height()));
    for (int64_t i = 0; i < slice->height(); ++i) keep[size_t(i)] = bids.f64()[i] > 0.0 && asks.f64()[i] > 0.0;
    const FramePtr valid = slice->filter(keep);
    if (valid->height() == 0) return nullptr;
    return aggregate_ohlc(valid, every, false);
}

}  // namespace

int64_t unit_to_micros(int64_t value, TimeUnit unit) {
    switch (unit) {
        case TimeUnit::Nanoseconds: return frame::floor_div(value, NANOS_PER_MICRO);
        case TimeUnit::Milliseconds: return value * 1000;
        case TimeUnit::Microseconds: return value;
    }
    return value;
}

int64_t micros_to_unit(int64_t micros, TimeUnit unit) {
    switch (unit) {
        case TimeUnit::Nanoseconds: return micros_to_nanos_saturated(micros);
        case TimeUnit::Milliseconds: return frame::floor_div(micros, 1000);
        case TimeUnit::Microseconds: return micros;
    }
    return micros;
}

int64_t saturated_nanos(DateTime time) { return micros_to_nanos_saturated(time.micros()); }

const FramePtr& empty_bar_frame() {
    static const FramePtr empty = [] {
        frame::Schema schema{{"datetime", DataType::datetime(TimeUnit::Microseconds)}};
        for (size_t k = 1; k < BAR_COLUMNS.size(); ++k) schema.push_back({BAR_COLUMNS[k], DataType::float32()});
        return Frame::empty(schema);
    }();
    return empty;
}

std::optional<Interval> timeframe_interval(QStringView timeframe) {
    const TimeframeRow* row = find_timeframe(timeframe);
    if (!row) return std::nullopt;
    return Interval::parse(row->interval);
}

std::optional<int64_t> timeframe_minutes(QStringView timeframe) {
    const TimeframeRow* row = find_timeframe(timeframe);
    if (!row) return std::nullopt;
    return row->minutes;
}

void check_timeframe(const QString& timeframe) {
    if (!timeframe_interval(timeframe)) throw Error(QStringLiteral("TF không hợp lệ: ") + timeframe);
}

DateTime ResampleEnd::settle(DateTime last_tick) const {
    if (std::holds_alternative<std::monostate>(_v)) return last_tick;
    if (const auto* t = std::get_if<DateTime>(&_v)) return *t;
    return parse_iso8601(std::get<QString>(_v)).to_naive_utc();
}

FramePtr resample_ticks(const TickFrame& ticks, std::span<const int64_t> times_ns, const QString& timeframe,
                        DateTime end_time, bool include_partial, std::optional<int64_t> max_bars) {
    check_timeframe(timeframe);
    const Interval every = *timeframe_interval(timeframe);
    const int64_t minutes = *timeframe_minutes(timeframe);
    if (!ticks || ticks->height() == 0) return empty_bar_frame();
    // The time array is that of this frame; never read past the frame's rows.
    if (int64_t(times_ns.size()) > ticks->height()) times_ns = times_ns.first(size_t(ticks->height()));
    if (times_ns.empty()) return empty_bar_frame();

    const int64_t end_ns = micros_to_nanos_saturated(end_time.micros());
    const auto end_idx = int64_t(std::upper_bound(times_ns.begin(), times_ns.end(), end_ns) - times_ns.begin());
    if (end_idx <= 0) return empty_bar_frame();

    int64_t start_idx = 0;
    if (max_bars) {
        max_bars = std::max<int64_t>(10, *max_bars);
        // A look-back that leaves the date-time range starts the slice at the first tick.
        const __int128 lookback_minutes = __int128(minutes) * (__int128(*max_bars) + 8);
        const __int128 source_start = __int128(end_time.micros()) - lookback_minutes * MICROS_PER_MINUTE;
        if (source_start >= __int128(DateTime::min().micros())) {
            const int64_t start_ns = micros_to_nanos_saturated(int64_t(source_start));
            start_idx = int64_t(std::lower_bound(times_ns.begin(), times_ns.end(), start_ns) - times_ns.begin());
            start_idx = std::clamp<int64_t>(start_idx, 0, end_idx - 1);
        }
    }

    const Column& time_column = ticks->column("datetime");
    const Column& bid_column = ticks->column("bid");
    const Column& ask_column = ticks->column("ask");
    const Column& volume_column = ticks->column("volume");
    const auto bids = frame::as_float64_array(bid_column);
    const auto asks = frame::as_float64_array(ask_column);
    const auto volumes = frame::as_float64_array(volume_column);
    const TickColumns in{times_ns.data(), bids.data, asks.data, volumes.data, &volume_column};

    std::optional<FramePtr> bars =
        end_idx - start_idx > LAZY_THRESHOLD ? aggregate_parallel(in, start_idx, end_idx, every, time_column.type())
                                             : aggregate_one_pass(in, start_idx, end_idx, every, time_column.type());
    // Valid ticks out of time order, which a TickFrame never holds: the general group-by.
    FramePtr out = bars ? *bars : aggregate_unsorted(ticks, start_idx, end_idx, every);
    if (!out || out->height() == 0) return empty_bar_frame();
    if (max_bars && out->height() > *max_bars) out = out->slice(out->height() - *max_bars, *max_bars);
    if (!include_partial && out->height() > 0) {
        const Column& labels = out->column("datetime");
        const int64_t last = unit_to_micros(labels.i64()[size_t(out->height() - 1)], labels.type().unit);
        if (last + minutes * MICROS_PER_MINUTE > end_time.micros()) out = out->slice(0, out->height() - 1);
    }
    return out;
}

FramePtr aggregate_ohlc(const FramePtr& base, const Interval& freq, bool from_ohlc) {
    return frame::group_by_time(base, "datetime", freq, ohlc_aggregations(from_ohlc));
}

FramePtr aggregate_ohlc(const frame::LazyFrame& base, const Interval& freq, bool from_ohlc,
                        const frame::ScanOptions& options) {
    return base.group_by_time("datetime", freq, ohlc_aggregations(from_ohlc), options);
}

PartialBar calc_partial_bar(const FramePtr& tick_df, DateTime bar_start, const QString& timeframe) {
    PartialBar bar;
    if (!tick_df || tick_df->height() == 0) return bar;
    const auto minutes = timeframe_minutes(timeframe);
    if (!minutes) throw Error(QStringLiteral("TF không hợp lệ: ") + timeframe);
    const Column& time = tick_df->column("datetime");
    const TimeUnit unit = time.type().unit;
    const int64_t lo = micros_to_unit_ceil(bar_start.micros(), unit);
    const int64_t end_bar = micros_to_unit_ceil(bar_start.micros() + *minutes * MICROS_PER_MINUTE, unit);
    const auto times = time.i64();
    const auto bids = frame::as_float64_array(tick_df->column("bid"));
    const auto asks = frame::as_float64_array(tick_df->column("ask"));
    const Column& volume = tick_df->column("volume");
    const auto volumes = frame::as_float64_array(volume);

    // Min and max skip missing values and NaN, as the engine's do; first and last take the row.
    auto fold_max = [](double acc, double x) { return std::isnan(x) ? acc : (std::isnan(acc) ? x : std::max(acc, x)); };
    auto fold_min = [](double acc, double x) { return std::isnan(x) ? acc : (std::isnan(acc) ? x : std::min(acc, x)); };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    bool any = false;
    double high = nan, low = nan, ask_high = nan, ask_low = nan, vol = 0.0;
    for (int64_t i = 0; i < tick_df->height(); ++i) {
        if (time.is_null(i) || times[size_t(i)] < lo || times[size_t(i)] >= end_bar) continue;
        const double b = bids[i], a = asks[i];
        if (!any) {
            bar.open = b;
            bar.ask_open = a;
            any = true;
        }
        bar.close = b;
        bar.ask_close = a;
        high = fold_max(high, b);
        low = fold_min(low, b);
        ask_high = fold_max(ask_high, a);
        ask_low = fold_min(ask_low, a);
        if (volume.is_valid(i)) vol += volumes[i];
    }
    if (!any) return PartialBar{};
    bar.high = high;
    bar.low = low;
    bar.ask_high = ask_high;
    bar.ask_low = ask_low;
    bar.volume = vol;
    return bar;
}

FramePtr tail_rows(const FramePtr& frame, int64_t n) {
    const int64_t h = frame->height();
    if (n >= 0) return n >= h ? frame : frame->slice(h - n, n);
    const int64_t drop = std::min(h, -n);
    return frame->slice(drop, h - drop);
}

}  // namespace tessaro
