// The low-memory window of the data processor: the reach a time needs, the tests that decide a
// move, the read of a new window from the source and its swap; and the start-date filter, which
// moves the window before it takes the lock.
#include "data/data_processor.h"

#include "data/tick_stretch.h"
#include "data/window_math.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/frame/ops.h"
#include "support/clock.h"

namespace tessaro {

namespace {

constexpr int64_t TOLERANCE_MICROS = SOURCE_END_TOLERANCE_SECONDS * MICROS_PER_SECOND;

frame::Scalar scalar_at(DateTime t) {
    return frame::Scalar{frame::DataType::datetime(frame::TimeUnit::Microseconds), t.micros()};
}

}  // namespace

std::pair<double, double> DataProcessor::_required_window_days(const QString& timeframe) const {
    const QString tf = (timeframe.isEmpty() ? QStringLiteral("M1") : timeframe).toUpper();
    // Daily and weekly bars come from the coarse cache of the whole source, so their ticks serve
    // only the replay and the forming bar: the window keeps its own reach, and at least one bar
    // back, instead of 120 or 365 days.
    const bool coarse = tf == QLatin1String("D1") || tf == QLatin1String("W");
    const double base_history =
        coarse ? double(find_timeframe(tf)->minutes * MICROS_PER_MINUTE) / double(MICROS_PER_DAY) : history_days_for(tf);
    const double before_days = keep_max(keep_max(base_history, _window_before_days), 1.0);
    const double after_days = keep_max(MIN_AFTER_DAYS, _window_after_days);
    return {before_days, after_days};
}

std::optional<std::pair<DateTime, DateTime>> DataProcessor::_loaded_bounds() {
    if (!_data || _data->height() == 0) return std::nullopt;
    if (_data != _bounds_source) {
        const frame::Column* times = _data->find("datetime");
        _bounds = times ? time_bounds(*times) : std::nullopt;
        _bounds_source = _data;
    }
    return _bounds;
}

std::optional<DataProcessor::Reach> DataProcessor::_context_reach(DateTime center, const QString& timeframe) {
    const auto loaded = _loaded_bounds();
    if (!loaded) return std::nullopt;
    const auto [loaded_min, loaded_max] = *loaded;
    const auto [before_days, after_days] = _required_window_days(timeframe);
    Reach r;
    r.inside = loaded_min <= center && center <= loaded_max;
    r.required_left = shift_days(center, -(before_days * LEFT_REACH_FACTOR));
    r.required_right = shift_days(center, keep_min(after_days * RIGHT_REACH_FACTOR, RIGHT_REACH_CAP_DAYS));
    r.left_ok = loaded_min <= r.required_left ||
                (_global_min_date && loaded_min <= _global_min_date->add_micros(TOLERANCE_MICROS));
    r.right_ok = loaded_max >= r.required_right ||
                 (_global_max_date && loaded_max >= _global_max_date->add_micros(-TOLERANCE_MICROS));
    return r;
}

bool DataProcessor::window_has_required_context(const TimeValue& center_time, const QString& timeframe) {
    if (!_windowed) return true;
    const auto center = TimeUtils::normalize_time(center_time);
    if (!center) return false;
    const auto reach = _context_reach(*center, timeframe);
    return reach && reach->inside && reach->left_ok && reach->right_ok;
}

bool DataProcessor::should_reload_window(const TimeValue& center_time) {
    if (!_windowed) return false;
    const auto center = TimeUtils::normalize_time(center_time);
    if (!center) return false;
    const auto loaded = _loaded_bounds();
    if (!loaded) return true;
    const auto [loaded_min, loaded_max] = *loaded;
    if (*center < loaded_min || *center > loaded_max) return true;
    const double span = keep_max(RELOAD_MIN_SPAN_SECONDS, DateTime::seconds_between(loaded_max, loaded_min));
    const double margin = span * RELOAD_EDGE_FRACTION;
    const bool need_left = *center <= shift_seconds(loaded_min, margin) &&
                           (!_global_min_date || loaded_min > _global_min_date->add_micros(TOLERANCE_MICROS));
    const bool need_right = *center >= shift_seconds(loaded_max, -margin) &&
                            (!_global_max_date || loaded_max < _global_max_date->add_micros(-TOLERANCE_MICROS));
    return need_left || need_right;
}

std::pair<DateTime, DateTime> DataProcessor::_window_bounds(DateTime center, const QString& timeframe) const {
    const auto [before_days, after_days] = _required_window_days(timeframe);
    if (_global_min_date) center = std::max(*_global_min_date, center);
    if (_global_max_date) center = std::min(*_global_max_date, center);
    DateTime start = shift_days(center, -before_days);
    DateTime end = shift_days(center, after_days);
    // Cut at the source's ends, not shifted.
    if (_global_min_date) start = std::max(start, *_global_min_date);
    if (_global_max_date) end = std::min(end, *_global_max_date);
    return {start, end};
}

TickFrame DataProcessor::_read_tick_window(DateTime center, const QString& timeframe,
                                           std::pair<DateTime, DateTime>& bounds) {
    bounds = _window_bounds(center, timeframe);
    // Another file put in the loaded one's place would hand the replay ticks of other data under
    // the same name. A file that is gone fails in the read below, with the reader's own words.
    refuse_replaced_source(*_current_file, _source_stamp);
    const frame::LazyFrame lf = FileThread::build_lazy_frame(*_current_file, _app_config);
    ++_window_reads;
    const frame::FramePtr rows =
        lf.filter_between("datetime", scalar_at(bounds.first), scalar_at(bounds.second)).collect();
    TickFrame df = FileThread::normalize_tick_frame(rows);
    if (!df || df->height() == 0) return nullptr;
    return df;
}

TickFrame DataProcessor::_collect_tick_window(const TimeValue& center_time, const QString& timeframe) {
    const auto center = TimeUtils::normalize_time(center_time);
    if (!center || !_current_file || _current_file->isEmpty()) return nullptr;
    std::pair<DateTime, DateTime> bounds;
    return _read_tick_window(*center, timeframe, bounds);
}

// A call whose context is missing reads again only when the read could bring a tick the
// window lacks. The last read proved that the source holds no tick between its requested bounds
// and the ticks it found; while the loaded window is still that read's, a missing side whose
// required reach lies within those bounds cannot be filled by reading again (the last tick before
// a weekend gap, a time past the source's end).
bool DataProcessor::_read_adds_nothing(DateTime center, const QString& timeframe) {
    if (!_last_window_read) return false;
    const auto loaded = _loaded_bounds();
    const auto reach = _context_reach(center, timeframe);
    if (!loaded || !reach) return false;
    const WindowRead& last = *_last_window_read;
    if (loaded->first != last.first_tick || loaded->second != last.last_tick) return false;
    const bool left_known = reach->left_ok || last.start <= reach->required_left;
    const bool right_known = reach->right_ok || last.end >= reach->required_right;
    return left_known && right_known;
}

bool DataProcessor::ensure_window_for_time(const TimeValue& center_time, bool force, const QString& timeframe) {
    if (!_windowed) return false;
    const auto center = TimeUtils::normalize_time(center_time);
    if (!center) return false;
    const bool context_ready = window_has_required_context(*center, timeframe);
    if (!force && context_ready && !should_reload_window(*center)) return false;
    if (!force && !context_ready && _read_adds_nothing(*center, timeframe)) return false;
    const double now = program_clock().monotonic_seconds();
    if (!force && context_ready && now - _last_window_reload_at < RELOAD_INTERVAL_SECONDS) return false;

    QMutexLocker lock(&thread_lock);
    if (!_current_file || _current_file->isEmpty()) return false;
    std::pair<DateTime, DateTime> bounds;
    const TickFrame df = _read_tick_window(*center, timeframe, bounds);
    if (!df) return false;
    const auto ticks = time_bounds(df->column("datetime"));

    _data = df;
    _set_filtered_data(df);
    // The window tests of the next replay steps read these bounds; one pass over the new ticks.
    _bounds_source = df;
    _bounds = ticks;
    _window_start = ticks ? std::optional(ticks->first) : std::nullopt;
    _window_end = ticks ? std::optional(ticks->second) : std::nullopt;
    _data_sorted_unique = true;
    _filtered_time_source = nullptr;
    _filtered_time_np.reset();
    _tick_array_source = nullptr;
    _tick_arrays = nullptr;
    ++_tick_array_builds;
    set_tick_array_cache(df, make_tick_arrays(df));
    _clear_bar_caches_for_window_move();
    _window_generation += 1;
    _last_window_reload_at = now;
    if (ticks) _last_window_read = WindowRead{bounds.first, bounds.second, ticks->first, ticks->second};
    return true;
}

std::optional<bool> DataProcessor::filter_data_before_start_date(const TimeValue& start_value,
                                                                 const QString& timeframe) {
    const DateTime* start = std::get_if<DateTime>(&start_value.value());
    if (!start) return std::nullopt;
    // A window that cannot be read fails the filter: the ticks at hand belong to another time.
    if (_windowed) ensure_window_for_time(*start, !window_has_required_context(*start, timeframe), timeframe);

    QMutexLocker lock(&thread_lock);
    try {
        if (!_data || _data->height() == 0) return std::nullopt;
        TickFrame df = _data;
        if (!_data_sorted_unique) {
            df = TimeUtils::normalize_dataframe(_data, "datetime");
            if (!df || df->height() == 0) return std::nullopt;
            df = frame::unique_keep_last(df, "datetime", frame::KeepOrder::SortedByKey);
            _data = df;
            _data_sorted_unique = true;
        }
        _set_filtered_data(df);
        _filtered_time_source = nullptr;
        _filtered_time_np.reset();
        _start_date = *start;
        const auto bounds = time_bounds(df->column("datetime"));
        _min_date = _windowed && _global_min_date ? _global_min_date
                                               : (bounds ? std::optional(bounds->first) : std::nullopt);
        _max_date = _windowed && _global_max_date ? _global_max_date
                                               : (bounds ? std::optional(bounds->second) : std::nullopt);
        return true;
    } catch (const std::exception&) {
        log_caught_failure("DataProcessor::filter_data_before_start_date");
        _set_filtered_data(nullptr);
        return std::nullopt;
    }
}

}  // namespace tessaro
