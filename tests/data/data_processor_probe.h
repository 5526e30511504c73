/*
 * Gives tests direct read and write access to a DataProcessor's fields. The probe function builds
 * a DataProcessorProbe whose reference members are bound in the constructor to the fields of one
 * processor, so a write through the probe is at once the processor's own state. It holds no copy
 * and takes no lock; the processor must outlive it.
 */
#pragma once
// The processor's state by reference, for its own tests: they set up states no operation reaches
// in one step (every field filled before a reset, a half-moved window) and look at the memos the
// operations keep. Nothing outside the processor's tests reaches its fields.

#include "data/data_processor.h"

namespace tessaro {

// Since the members are references, a probe can't be pointed at another processor after
// construction. A field added here needs its entry in the initializer list too, or the constructor
// does not compile.
struct DataProcessorProbe {
    explicit DataProcessorProbe(DataProcessor& p)
        : data(p._data), filtered_data(p._filtered_data), min_date(p._min_date), max_date(p._max_date),
          start_date(p._start_date), current_file(p._current_file), loader_thread(p._loader_thread),
          thread_lock(p.thread_lock), _filtered_time_source(p._filtered_time_source),
          _filtered_time_np(p._filtered_time_np), _data_sorted_unique(p._data_sorted_unique),
          _tick_array_source(p._tick_array_source), _tick_arrays(p._tick_arrays), windowed(p._windowed),
          active_data_mode(p._active_data_mode), global_min_date(p._global_min_date),
          global_max_date(p._global_max_date), total_source_rows(p._total_source_rows),
          window_start(p._window_start), window_end(p._window_end), window_before_days(p._window_before_days),
          window_after_days(p._window_after_days), window_generation(p._window_generation),
          _last_window_reload_at(p._last_window_reload_at), app_config(p._app_config), weak_cache(p._weak_cache),
          cache_hits(p._cache_hits), cache_misses(p._cache_misses), last_resampled(p._last_resampled),
          last_end_time(p._last_end_time), _coarse(p._coarse), _coarse_prewarm_thread(p._coarse_prewarm_thread) {}

    TickFrame& data;
    TickFrame& filtered_data;
    std::optional<DateTime>& min_date;
    std::optional<DateTime>& max_date;
    std::optional<DateTime>& start_date;
    std::optional<QString>& current_file;
    // A reference to the pointer itself: assigning here swaps the processor's pointer and neither
    // stops nor deletes the thread it named before.
    FileThread*& loader_thread;
    QMutex& thread_lock;
    TickFrame& _filtered_time_source;
    std::optional<TimeArray>& _filtered_time_np;
    bool& _data_sorted_unique;
    TickFrame& _tick_array_source;
    TickArraysPtr& _tick_arrays;
    bool& windowed;
    QString& active_data_mode;
    std::optional<DateTime>& global_min_date;
    std::optional<DateTime>& global_max_date;
    int64_t& total_source_rows;
    std::optional<DateTime>& window_start;
    std::optional<DateTime>& window_end;
    double& window_before_days;
    double& window_after_days;
    int64_t& window_generation;
    double& _last_window_reload_at;
    ini::IniFile*& app_config;
    // Weak entries do not keep a frame alive; one expires when its last owner lets go.
    std::map<QString, std::weak_ptr<const frame::Frame>>& weak_cache;
    int64_t& cache_hits;
    int64_t& cache_misses;
    std::map<QString, frame::FramePtr>& last_resampled;
    std::optional<DateTime>& last_end_time;
    std::shared_ptr<CoarseBarCache>& _coarse;
    // QPointer turns null by itself once the thread object is destroyed.
    QPointer<QThread>& _coarse_prewarm_thread;
};

inline DataProcessorProbe probe(DataProcessor& p) { return DataProcessorProbe(p); }

}  // namespace tessaro
