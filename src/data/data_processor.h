#pragma once
// DataProcessor: the one holder of market data in a run. It holds the ticks of the current file
// (`data`) and those the replay works from (`filtered_data`), their date range, the loader of the
// current load, the low-memory window and its moves, the cache of tick arrays, the start-date
// filter, and the state of the bar caches. Everything runs on the GUI thread; `thread_lock`
// guards the replacement of the loader and of the tick data.
//
// Ownership of loaders: the processor owns `loader_thread`. When a load is replaced or reset, a
// finished loader is deleted later from the event loop, and one still running is asked to stop
// and handed to a reaper that deletes it on `finished`.

#include "data/bar_cache.h"
#include "data/bars.h"
#include "data/coarse_cache.h"
#include "data/constants.h"
#include "data/file_thread.h"
#include "data/tick_arrays.h"
#include "data/tick_frame.h"
#include "data/tick_stretch.h"
#include "platform/frame/frame.h"
#include "platform/ini/ini_file.h"
#include "support/datetime.h"
#include "support/time_utils.h"

#include <QMutex>
#include <QPointer>
#include <QVariant>
#include <QString>
#include <QThread>

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tessaro {

// The in-memory bar cache (`cache`, `max_cache_items`, `max_cache_memory`,
// `current_cache_memory`, `prune_cache`) is the processor's own state, taken from BarCache.
class DataProcessor : public BarCache {
public:
    static constexpr int64_t LAZY_THRESHOLD = tessaro::LAZY_THRESHOLD;

    DataProcessor();
    virtual ~DataProcessor();
    DataProcessor(const DataProcessor&) = delete;
    DataProcessor& operator=(const DataProcessor&) = delete;

    // The empty bar frame: `datetime` (naive microseconds) and nine float32 columns, built on
    // the first request and shared by every later one.
    static const frame::FramePtr& EMPTY_DF();

    // ---- loading ----

    // Back to the empty state; stops a running loader (its signals disconnected first) within
    // 1000 + 100 ms. Keeps thread_lock, the cache limits, _last_window_reload_at, the coarse
    // cache's lock and pre-build thread, and app_config.
    void reset();
    // Under thread_lock: for an existing regular file, resets and returns the new loader (not
    // started; the processor keeps ownership), else absent with nothing touched. Never throws.
    FileThread* load_file(const QString& file_path, const TimeValue& anchor_time = {});
    // Takes over the mode and window of a finished load (`loader` absent: full mode, the range of
    // `data`), counts a new window_generation and asks for the coarse pre-build.
    void configure_from_loader(const FileThread* loader, const TickFrame& data);

    // ---- tick window reload (windowed mode only; no-ops in full mode) ----

    // (before_days, after_days) a window must reach around a time on `timeframe` ("M1" when
    // empty; the code is upper-cased but not trimmed). The history of the timeframe widens the
    // loader's reach before the time, except on D1 and W, whose bars the coarse cache serves:
    // there it is one bar.
    std::pair<double, double> _required_window_days(const QString& timeframe = QString()) const;
    bool window_has_required_context(const TimeValue& center_time, const QString& timeframe = QString());
    bool should_reload_window(const TimeValue& center_time);
    // The ticks of the window around a time, read from the source; absent when there is nothing
    // to read or the window holds no tick. Changes no field.
    TickFrame _collect_tick_window(const TimeValue& center_time, const QString& timeframe = QString());
    // Moves the window to serve a time; true exactly when the tick data was replaced. Errors of
    // the source read reach the caller with nothing changed; so does a Parquet file that is no
    // longer the one loaded (another file put in its place: its size or modification time differ
    // from the load's), which fails with tessaro::Error naming it.
    bool ensure_window_for_time(const TimeValue& center_time, bool force = false,
                                const QString& timeframe = QString());

    // ---- tick arrays ----

    // The arrays of `source` (absent: filtered_data), cached per frame object.
    TickArraysPtr get_tick_arrays(const TickFrame& source = nullptr);
    // Records arrays built elsewhere for `source`; arrays that are not four parallel ones, or
    // absent ones, leave the cache empty. Never throws.
    void set_tick_array_cache(const TickFrame& source, const TickArraysPtr& arrays);
    // The times of filtered_data at nanosecond resolution (no copy when they already are).
    TimeArray _get_filtered_time_array();

    // ---- start-date filter and status ----

    // True on success, absent otherwise (a start that is no date-time, no data, a failure). In
    // low-memory mode fails with tessaro::Error when the window around the start cannot be read
    // (the file gone or unreadable); nothing changes then.
    std::optional<bool> filter_data_before_start_date(const TimeValue& start_date,
                                                      const QString& timeframe = QStringLiteral("M1"));
    // "Full Memory", or "Low Memory · <loaded>/<total> ticks" with "," between thousands.
    QString data_mode_status() const;

    // ---- readers ----

    // The ticks of the current file (in low-memory mode, of its window).
    const TickFrame& data() const { return _data; }
    // The ticks the replay works from: `data` from the start date on.
    const TickFrame& filtered_data() const { return _filtered_data; }
    const std::optional<DateTime>& min_date() const { return _min_date; }
    const std::optional<DateTime>& max_date() const { return _max_date; }
    const std::optional<DateTime>& start_date() const { return _start_date; }
    const std::optional<QString>& current_file() const { return _current_file; }
    // The current file as its load found it (none for a dataset, or before a load).
    const std::optional<SourceStamp>& source_stamp() const { return _source_stamp; }
    // The loader of the current load (owned, see above); null when there is none.
    const FileThread* loader_thread() const { return _loader_thread; }
    bool windowed() const { return _windowed; }
    const QString& active_data_mode() const { return _active_data_mode; }
    // The range of the whole source, also in low-memory mode.
    const std::optional<DateTime>& global_min_date() const { return _global_min_date; }
    const std::optional<DateTime>& global_max_date() const { return _global_max_date; }
    int64_t total_source_rows() const { return _total_source_rows; }
    // How long a piece of the file read outside the window may be: the source's density and the
    // window's target of ticks from the settings (the defaults without them).
    StretchPieces stretch_pieces() const;
    const std::optional<DateTime>& window_start() const { return _window_start; }
    const std::optional<DateTime>& window_end() const { return _window_end; }
    double window_before_days() const { return _window_before_days; }
    double window_after_days() const { return _window_after_days; }
    // Counts every replacement of the tick data by a load or a window move; the charts compare
    // it with the one their caches were cut from.
    int64_t window_generation() const { return _window_generation; }
    // Changes with every change of what a replay step reads of the processor: the replay's ticks,
    // the low-memory mode and the source's range. A chart keeps what it found of them under it.
    // Drawn from one count for the whole program, so no two processors' revisions meet.
    uint64_t replay_inputs_revision() const { return _replay_inputs_revision; }
    ini::IniFile* app_config() const { return _app_config; }
    int64_t cache_hits() const { return _cache_hits; }
    int64_t cache_misses() const { return _cache_misses; }

    // ---- named writes ----

    // The file the next load reads, or none; the loaded ticks stay until the load replaces them.
    void set_current_file(std::optional<QString> path) { _current_file = std::move(path); }
    // The shared settings object the loads and the window moves read (not owned).
    void use_settings(ini::IniFile* config) { _app_config = config; }
    // Takes the result of a finished load: its ticks become `data` and `filtered_data` (sorted
    // and unique, as every loader delivers them), its arrays the tick cache, its mode and window
    // the processor's (configure_from_loader). When that set-up fails the arrays are dropped and
    // the result's days (`first_day`, `last_day`) bound the data. Returns the first and last
    // time the data covers: the source's range where it is known, else those days (what the
    // session announces as the loaded range).
    std::pair<std::optional<DateTime>, std::optional<DateTime>> install_load(
        const TickFrame& ticks, const FileThread* loader, const std::optional<DateTime>& first_day,
        const std::optional<DateTime>& last_day);
    // Ticks set in place of a load (a demo, a benchmark, a test): both `data` and `filtered_data`.
    void install_ticks(const TickFrame& ticks) {
        set_data(ticks);
        _set_filtered_data(ticks);
    }
    // Replaces `data` alone (the replay's ticks stay); null drops the loaded ticks.
    void set_data(const TickFrame& ticks) { _data = ticks; }
    // The replay's ticks after a start-date filter the caller checked; null when it failed.
    void set_filtered_data(const TickFrame& ticks) { _set_filtered_data(ticks); }
    // The range of the whole source, where no load told it (either end may stay absent).
    void set_source_range(std::optional<DateTime> first, std::optional<DateTime> last) {
        _set_source_range(first, last);
    }
    // Low-memory mode on or off, without moving the window.
    void mark_windowed(bool windowed) { _set_windowed(windowed); }
    // How many days before a time the next window move reads (a thin chart asks for more).
    void widen_window_before(double days) { _window_before_days = days; }

    // ==== Bar caches: BEGIN (the bar builder's block: resampling, coarse D1/W cache, history
    // bars; data_processor_bars.cpp). The loading code only resets these. ====

    // The bars of `timeframe` (one of the ten codes exactly) from `filtered_data` up to `end_time`
    // (absent: the last tick), optionally with the open last bar and limited to the newest
    // max(10, max_bars) bars. "D1" and "W" come from the coarse cache when it answers; every
    // other answer passes through the bar cache. EMPTY_DF when there is nothing to aggregate.
    // Fails with "TF không hợp lệ: <timeframe>", with the ISO 8601 reader's error for an end text
    // it cannot read, and with the frame engine's errors.
    frame::FramePtr resample_data(const QString& timeframe, const ResampleEnd& end_time = {},
                                  bool include_partial = false, std::optional<int64_t> max_bars = std::nullopt);
    // Up to the wanted bars (50 to 5000, 1000 for no number) of `timeframe` before `before_time`,
    // read again from current_file; EMPTY_DF when there are none.
    frame::FramePtr load_history_bars_before(const QString& timeframe, const TimeValue& before_time,
                                             const QVariant& bar_count);

    static QString _create_stable_cache_key(const std::optional<QString>& file_path, const QString& timeframe,
                                            const std::optional<DateTime>& end_time, bool include_partial,
                                            std::optional<int64_t> max_bars = std::nullopt);
    static int64_t estimate_dataframe_size(const frame::FramePtr& df);
    // `freq` is an interval of the timeframe table ("1m" ... "1w").
    static frame::FramePtr _aggregate_ohlc_lazy(const frame::FramePtr& base, const QString& freq, bool from_ohlc = false);
    static frame::FramePtr _aggregate_ohlc_lazy(const frame::LazyFrame& base, const QString& freq,
                                                bool from_ohlc = false);
    static PartialBar _calc_partial_bar(const frame::FramePtr& tick_df, DateTime bar_start, const QString& timeframe);

    static QString _coarse_cache_root();
    QString _coarse_source_signature(const std::optional<QString>& file_path = std::nullopt);
    QString _coarse_cache_path(const QString& timeframe, const std::optional<QString>& file_path = std::nullopt);
    frame::FramePtr _load_or_build_coarse_base(const QString& timeframe,
                                               const std::optional<QString>& source_file = std::nullopt);
    frame::FramePtr _resample_coarse_cached(const QString& timeframe, const TimeValue& end_time,
                                            bool include_partial = false, std::optional<int64_t> max_bars = std::nullopt);
    frame::FramePtr _partial_coarse_bar_from_loaded_ticks(DateTime bar_start, DateTime end_time);
    // Starts the daily and weekly pre-build of current_file in the background, unless there is
    // no current file or an earlier pre-build still runs.
    virtual void _prewarm_coarse_timeframes_async();
    // The five bar-cache resets of a window move, in their order.
    void _clear_bar_caches_for_window_move();
    // Empties the coarse memory table and its memo (reset), without the lock.
    void _reset_coarse_cache();

    // ==== Bar caches: END ====

    // Measurements (benchmarks and tests): window reads from the source, tick arrays built here.
    int64_t window_read_count() const { return _window_reads; }
    int64_t tick_array_build_count() const { return _tick_array_builds; }

protected:
    // The loader of a new load; tests replace it.
    virtual FileThread* _make_loader(const QString& file_path, const TimeValue& anchor_time);

private:
    friend struct DataProcessorProbe;  // the processor's own white-box tests

    // ---- state ----

    TickFrame _data;
    TickFrame _filtered_data;
    std::optional<DateTime> _min_date;
    std::optional<DateTime> _max_date;
    std::optional<DateTime> _start_date;
    std::optional<QString> _current_file;
    FileThread* _loader_thread = nullptr;  // owned, see above
    QMutex thread_lock;                    // not recursive
    TickFrame _filtered_time_source;
    std::optional<TimeArray> _filtered_time_np;
    bool _data_sorted_unique = false;
    TickFrame _tick_array_source;
    TickArraysPtr _tick_arrays;
    bool _windowed = false;
    QString _active_data_mode = QString::fromLatin1(MODE_FULL);
    std::optional<DateTime> _global_min_date;
    std::optional<DateTime> _global_max_date;
    int64_t _total_source_rows = 0;
    std::optional<DateTime> _window_start;
    std::optional<DateTime> _window_end;
    double _window_before_days = 0.0;
    double _window_after_days = 0.0;
    int64_t _window_generation = 0;
    // The replay's inputs are written only through these, which give them a new revision.
    static uint64_t _next_replay_inputs_revision();
    uint64_t _replay_inputs_revision = _next_replay_inputs_revision();
    void _set_filtered_data(const TickFrame& ticks) {
        _filtered_data = ticks;
        _replay_inputs_revision = _next_replay_inputs_revision();
    }
    void _set_windowed(bool windowed) {
        _windowed = windowed;
        _replay_inputs_revision = _next_replay_inputs_revision();
    }
    void _set_source_range(std::optional<DateTime> first, std::optional<DateTime> last) {
        _global_min_date = first;
        _global_max_date = last;
        _replay_inputs_revision = _next_replay_inputs_revision();
    }
    double _last_window_reload_at = 0.0;  // monotonic seconds of the last window move
    // The loaded file as its load found it: a window is read only from that very file.
    std::optional<SourceStamp> _source_stamp;
    ini::IniFile* _app_config = nullptr;  // the shared settings object, set by its owner

    // The bar builder's memo (data_processor_bars.cpp).
    std::map<QString, std::weak_ptr<const frame::Frame>> _weak_cache;
    int64_t _cache_hits = 0;
    int64_t _cache_misses = 0;
    std::map<QString, frame::FramePtr> _last_resampled;
    std::optional<DateTime> _last_end_time;
    // The coarse cache: the memory table `_coarse_tf_cache` with its memo (`_coarse_source_sig`,
    // `_coarse_source_sig_file`) and `_coarse_cache_lock` live in it, shared with the pre-build
    // thread, which may outlive the processor.
    std::shared_ptr<CoarseBarCache> _coarse = std::make_shared<CoarseBarCache>();
    QPointer<QThread> _coarse_prewarm_thread;

    // What the last window read asked for and what it found, so that a call whose missing reach
    // the source is already known to have no tick in does not read again.
    struct WindowRead {
        DateTime start;
        DateTime end;
        DateTime first_tick;
        DateTime last_tick;
    };

    // How far the loaded window reaches around a time, against what the timeframe needs.
    struct Reach {
        bool inside = false;  // the time lies within the loaded ticks
        bool left_ok = false;
        bool right_ok = false;
        DateTime required_left;
        DateTime required_right;
    };

    std::optional<std::pair<DateTime, DateTime>> _loaded_bounds();
    // Absent without loaded ticks.
    std::optional<Reach> _context_reach(DateTime center, const QString& timeframe);
    // The request of a window read around a time: centre and bounds clamped to the source.
    std::pair<DateTime, DateTime> _window_bounds(DateTime center, const QString& timeframe) const;
    bool _read_adds_nothing(DateTime center, const QString& timeframe);
    TickFrame _read_tick_window(DateTime center, const QString& timeframe, std::pair<DateTime, DateTime>& bounds);
    void _retire_loader();

    // The last tick time of filtered_data (absent: none), kept per frame object: a resample to
    // the last tick is asked for on every chart refresh. Fails as the frame does without `datetime`.
    std::optional<DateTime> _last_filtered_tick();

    // Bounds of `data`, kept per frame object (frames never change).
    TickFrame _bounds_source;
    std::optional<std::pair<DateTime, DateTime>> _bounds;
    // Held weakly: a frame the processor or its owner let go of is not kept alive for this.
    std::weak_ptr<const frame::Frame> _last_tick_source;
    std::optional<DateTime> _last_tick;
    std::optional<WindowRead> _last_window_read;
    int64_t _window_reads = 0;
    int64_t _tick_array_builds = 0;
};

}  // namespace tessaro
