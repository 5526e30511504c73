// DataProcessor: bars of the loaded ticks through the bar cache, the coarse D1/W cache of the
// whole source with its pre-build thread, and history bars read again from the source.
#include "data/data_processor.h"

#include "data/history_bars.h"
#include "data/tick_source.h"
#include "data/window_math.h"
#include "platform/base/core_log.h"
#include "platform/frame/compute.h"
#include "platform/frame/ops.h"

namespace tessaro {

namespace {

// What the coarse cache reads of the processor, taken on the calling (GUI) thread.
CoarseInputs coarse_inputs(const DataProcessor& p) { return {p.window_generation(), tick_source_options(p.app_config())}; }

}  // namespace

// The end is settled to a concrete time before the key is formed, so with a last tick at 10:15 a
// call without an end and a call for 10:15 share one cache entry.
frame::FramePtr DataProcessor::resample_data(const QString& timeframe, const ResampleEnd& end_time,
                                             bool include_partial, std::optional<int64_t> max_bars) {
    // Comes before the empty-data return, so a bad code fails even when no ticks are loaded.
    check_timeframe(timeframe);
    if (!_filtered_data || _filtered_data->height() == 0) return EMPTY_DF();
    DateTime end;
    if (end_time.is_absent()) {
        const auto at = _last_filtered_tick();
        if (!at) return EMPTY_DF();
        end = *at;
    } else {
        end = end_time.settle(DateTime());
    }

    // A null coarse answer falls through: the bars are then built from filtered_data, which in
    // low-memory mode reaches no further than the window. Answers served here move neither the hit
    // nor the miss count.
    if (timeframe == QLatin1String("D1") || timeframe == QLatin1String("W")) {
        // The whole source's daily and weekly bars; they never enter the bar cache.
        if (frame::FramePtr coarse = _resample_coarse_cached(timeframe, end, include_partial, max_bars)) return coarse;
    }

    // The key names the file but not the window, so the same key could find bars cut from earlier
    // ticks; a window move therefore has to empty the cache through
    // _clear_bar_caches_for_window_move.
    const QString key = _create_stable_cache_key(_current_file, timeframe, end, include_partial, max_bars);
    if (frame::FramePtr hit = lookup_cached(key)) {
        ++_cache_hits;
        return hit;
    }
    ++_cache_misses;
    const TimeArray times = _get_filtered_time_array();
    // Reached with an explicit end when the frame has no `datetime` column; without an end,
    // _last_filtered_tick has already failed on it.
    if (times.size() == 0) return EMPTY_DF();
    frame::FramePtr bars =
        resample_ticks(_filtered_data, times.values.span(), timeframe, end, include_partial, max_bars);
    // Compared by address: the shared empty frame is not stored, so a request that found nothing
    // is worked out again next time.
    if (bars.get() != EMPTY_DF().get()) store_in_cache(key, timeframe, bars);
    return bars;
}

// Needs filtered_data to be set, as resample_data checks first; it is dereferenced here untested.
std::optional<DateTime> DataProcessor::_last_filtered_tick() {
    // Same frame object: same control block (an expired one is never reused while held here).
    const bool same = !_last_tick_source.owner_before(_filtered_data) && !_filtered_data.owner_before(_last_tick_source);
    if (!same || _last_tick_source.expired()) {
        // The maximum, not the last row, so the answer does not depend on row order. A column
        // without a value gives null, which is remembered as absent.
        const frame::Scalar last = frame::max(_filtered_data->column("datetime"));
        _last_tick = last.is_null() ? std::nullopt : datetime_of_count(last.as_int64(), last.type.unit);
        // Written last: if reading the column throws, the earlier memo still matches its own
        // frame.
        _last_tick_source = _filtered_data;
    }
    return _last_tick;
}

frame::FramePtr DataProcessor::load_history_bars_before(const QString& timeframe, const TimeValue& before_time,
                                                        const QVariant& bar_count) {
    // The qualifier is needed, since the member of the same name would otherwise hide the free
    // function. Nothing here passes through the bar cache.
    return tessaro::load_history_bars_before(_current_file, tick_source_options(_app_config), _global_min_date,
                                             timeframe, before_time, bar_count);
}

QString DataProcessor::_create_stable_cache_key(const std::optional<QString>& file_path, const QString& timeframe,
                                                const std::optional<DateTime>& end_time, bool include_partial,
                                                std::optional<int64_t> max_bars) {
    return create_stable_cache_key(file_path, timeframe, end_time, include_partial, max_bars);
}

int64_t DataProcessor::estimate_dataframe_size(const frame::FramePtr& df) { return frame::estimate_dataframe_size(df); }

frame::FramePtr DataProcessor::_aggregate_ohlc_lazy(const frame::FramePtr& base, const QString& freq, bool from_ohlc) {
    return aggregate_ohlc(base, frame::Interval::parse(freq.toStdString()), from_ohlc);
}

frame::FramePtr DataProcessor::_aggregate_ohlc_lazy(const frame::LazyFrame& base, const QString& freq,
                                                    bool from_ohlc) {
    return aggregate_ohlc(base, frame::Interval::parse(freq.toStdString()), from_ohlc);
}

PartialBar DataProcessor::_calc_partial_bar(const frame::FramePtr& tick_df, DateTime bar_start,
                                            const QString& timeframe) {
    return calc_partial_bar(tick_df, bar_start, timeframe);
}

QString DataProcessor::_coarse_cache_root() { return CoarseBarCache::_coarse_cache_root(); }

QString DataProcessor::_coarse_source_signature(const std::optional<QString>& file_path) {
    // set_current_file changes just the processor's field, so the coarse cache is told the file
    // before each query.
    _coarse->publish_current_file(_current_file);
    return _coarse->_coarse_source_signature(file_path, coarse_inputs(*this));
}

QString DataProcessor::_coarse_cache_path(const QString& timeframe, const std::optional<QString>& file_path) {
    _coarse->publish_current_file(_current_file);
    return _coarse->_coarse_cache_path(timeframe, file_path, coarse_inputs(*this));
}

frame::FramePtr DataProcessor::_load_or_build_coarse_base(const QString& timeframe,
                                                          const std::optional<QString>& source_file) {
    _coarse->publish_current_file(_current_file);
    return _coarse->_load_or_build_coarse_base(timeframe, source_file, coarse_inputs(*this));
}

frame::FramePtr DataProcessor::_resample_coarse_cached(const QString& timeframe, const TimeValue& end_time,
                                                       bool include_partial, std::optional<int64_t> max_bars) {
    _coarse->publish_current_file(_current_file);
    // Only a forming bar reads the loaded ticks.
    TickArraysPtr loaded;
    // A failure to build the arrays costs the forming bar alone; the query below still runs for
    // the finished bars.
    try {
        if (include_partial && _filtered_data && _filtered_data->height() > 0) loaded = get_tick_arrays();
    } catch (const std::exception&) {
        log_caught_failure("coarse bars (loaded tick arrays)");
        loaded = nullptr;  // no forming bar then
    }
    // `loaded` keeps the arrays alive while the raw pointer is in use.
    return _coarse->_resample_coarse_cached(timeframe, end_time, include_partial, max_bars, coarse_inputs(*this),
                                            loaded.get());
}

// Null, not EMPTY_DF, both without ticks and after a failure.
frame::FramePtr DataProcessor::_partial_coarse_bar_from_loaded_ticks(DateTime bar_start, DateTime end_time) {
    if (!_filtered_data || _filtered_data->height() == 0) return nullptr;
    try {
        return CoarseBarCache::_partial_coarse_bar_from_loaded_ticks(bar_start, end_time, get_tick_arrays().get());
    } catch (const std::exception&) {
        log_caught_failure("DataProcessor::_partial_coarse_bar_from_loaded_ticks");
        return nullptr;
    }
}

void DataProcessor::_prewarm_coarse_timeframes_async() {
    // Passes the shared pointer itself, so the thread can hold the cache beyond the processor's
    // life, with inputs taken by value now.
    start_coarse_prewarm(_coarse, _coarse_prewarm_thread, _current_file, coarse_inputs(*this));
}

// The coarse cache stays, being built from the whole source, and so does the last-tick memo, which
// checks its frame itself.
void DataProcessor::_clear_bar_caches_for_window_move() {
    cache.clear();
    _weak_cache.clear();
    // Must fall together with `cache`, or dropped bars would still count as used memory.
    current_cache_memory = 0;
    _last_resampled.clear();
    _last_end_time.reset();
}

void DataProcessor::_reset_coarse_cache() { _coarse->reset(); }

}  // namespace tessaro
