/*
 * Switches a processor from one tick file to the next and records what the new load covers.
 * `load_file` clears the old state through `reset` and creates a loader thread, which it does not
 * itself start. `install_load` later takes the ticks, and `configure_from_loader` copies the
 * loader's mode, window and source range before it starts the coarse bar pre-build. The date range
 * kept here is that of the whole source where known, not just of the loaded window. Retiring a
 * loader never waits without limit, except in the destructor.
 */
#include "data/data_processor.h"

#include "data/load_window.h"
#include "data/window_math.h"
#include "platform/base/allocator.h"
#include "platform/base/core_log.h"

#include <QDir>
#include <QFileInfo>


namespace tessaro {

namespace {

// The path in the platform's normal form: separators folded, "." parts and a trailing separator
// dropped, ".." kept.
QString normal_path_text(const QString& path) {
    QString p = QDir::fromNativeSeparators(path);
    const bool absolute = p.startsWith('/');
    // Exactly two leading slashes mark a network path and are kept; three or more fold to one. So
    // "//srv/a/" keeps both, while "///a/./b" becomes "/a/b".
    const bool unc = p.startsWith(QLatin1String("//")) && !p.startsWith(QLatin1String("///"));
    QStringList parts;
    for (const QString& part : p.split('/', Qt::SkipEmptyParts))
        if (part != QLatin1String(".")) parts << part;
    QString out = parts.join('/');
    if (unc) out.prepend(QLatin1String("//"));
    else if (absolute) out.prepend('/');
    // An empty path, or one made only of "." parts, leaves nothing to join and becomes the current
    // folder.
    if (out.isEmpty()) out = QStringLiteral(".");
    return QDir::toNativeSeparators(out);
}

// Decimal digits with "," between groups of three, whatever the locale.
QString group_thousands(int64_t value) {
    const QString digits = QString::number(value < 0 ? -value : value);
    QString out;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // Counts the digits still to come: for 1234567 a comma goes in at i = 1 (6 left) and i = 4
        // (3 left), giving 1,234,567. Without the test on i, 123456 would begin with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return value < 0 ? QStringLiteral("-") + out : out;
}

// The null receiver drops every connection of these signals, whoever made it. Call it before
// `reap_loader`, whose own connection to `finished` would otherwise be removed and the loader
// never deleted.
void disconnect_loader(FileThread* loader) {
    // The names the owner connects: result, finished, progress (a loader has no data_loaded).
    QObject::disconnect(loader, &FileThread::result, nullptr, nullptr);
    QObject::disconnect(loader, &QThread::finished, nullptr, nullptr);
    QObject::disconnect(loader, &FileThread::progress, nullptr, nullptr);
}

// Deletes a loader from the event loop once it no longer runs: at once when it has ended or
// never started, else when it finishes.
void reap_loader(FileThread* loader) {
    if (loader->isRunning()) {
        // A thread that ends just before this connect has already emitted `finished`, so nothing
        // would delete it; the second test below catches that case.
        QObject::connect(loader, &QThread::finished, loader, &QObject::deleteLater);
        if (!loader->isFinished()) return;
        // It finished between the two tests; deleteLater twice is harmless.
    }
    loader->deleteLater();
}

}  // namespace

DataProcessor::DataProcessor() = default;

DataProcessor::~DataProcessor() {
    _coarse->request_stop();  // a pre-build still running ends at its next row group
    if (!_loader_thread) return;
    disconnect_loader(_loader_thread);
    _loader_thread->request_stop();
    // Waits without limit, because destroying a QThread that still runs aborts the program. The
    // pre-build needs no such wait, as its thread shares ownership of the coarse cache.
    _loader_thread->wait();
    delete _loader_thread;
}

const frame::FramePtr& DataProcessor::EMPTY_DF() { return empty_bar_frame(); }

uint64_t DataProcessor::_next_replay_inputs_revision() {
    // Processors live on the window's thread and the tests' threads alike.
    static std::atomic<uint64_t> count{0};
    // One count serves all processors, so no two of them get the same number; the first is 1.
    // Relaxed order is enough, since only uniqueness matters and no other data is published
    // through it.
    return count.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Returns to the state of no file loaded. It can block for about a second while a running loader
// is retired, and it frees memory last, once the frames and caches have been let go.
void DataProcessor::reset() {
    _data = nullptr;
    _set_filtered_data(nullptr);
    _min_date.reset();
    _max_date.reset();
    _start_date.reset();
    _current_file.reset();

    _clear_bar_caches_for_window_move();
    _cache_hits = 0;
    _cache_misses = 0;

    _filtered_time_source = nullptr;
    _filtered_time_np.reset();
    _data_sorted_unique = false;
    _tick_array_source = nullptr;
    _tick_arrays = nullptr;

    _set_windowed(false);
    _active_data_mode = QString::fromLatin1(MODE_FULL);
    _set_source_range(std::nullopt, std::nullopt);
    _total_source_rows = 0;
    _window_start.reset();
    _window_end.reset();
    _window_before_days = 0.0;
    _window_after_days = 0.0;
    _window_generation = 0;
    _source_stamp.reset();

    _reset_coarse_cache();

    _retire_loader();

    _bounds_source = nullptr;
    _bounds.reset();
    _last_tick_source.reset();
    _last_tick.reset();
    _last_window_read.reset();
    release_free_memory();
}

void DataProcessor::_retire_loader() {
    FileThread* old = std::exchange(_loader_thread, nullptr);
    if (!old) return;
    if (old->isRunning()) {
        disconnect_loader(old);
        // quit() alone does not end a `run` without an event loop; the stop flag does, at the
        // next step or row group.
        old->request_stop();
        old->quit();
        // Waits 1.1 seconds at most. A loader that is still busy then is left to `reap_loader`,
        // which deletes it when it finishes.
        if (!old->wait(1000)) old->wait(100);
    }
    reap_loader(old);
}

FileThread* DataProcessor::_make_loader(const QString& file_path, const TimeValue& anchor_time) {
    return new FileThread(file_path, _app_config, anchor_time);
}

// A path that is no file returns null before `reset`, so the present data stays. A null after an
// exception may come with the old data already cleared. The returned loader still belongs to the
// processor, which retires or deletes it.
FileThread* DataProcessor::load_file(const QString& file_path, const TimeValue& anchor_time) {
    QMutexLocker lock(&thread_lock);
    try {
        if (!QFileInfo(file_path).isFile()) return nullptr;
        reset();
        _current_file = normal_path_text(file_path);
        _loader_thread = _make_loader(file_path, anchor_time);
        return _loader_thread;
    } catch (const std::exception&) {
        log_caught_failure("DataProcessor::load_file");
        return nullptr;
    }
}

void DataProcessor::configure_from_loader(const FileThread* loader, const TickFrame& frame) {
    _source_stamp = loader ? loader->source_stamp : std::nullopt;
    if (loader) {
        _set_windowed(loader->windowed);
        _active_data_mode =
            loader->active_data_mode.isEmpty() ? QString::fromLatin1(MODE_FULL) : loader->active_data_mode;
        _set_source_range(loader->global_min_dt, loader->global_max_dt);
        _total_source_rows = loader->total_rows;
        _window_start = loader->window_start;
        _window_end = loader->window_end;
        _window_before_days = loader->window_before_days;
        _window_after_days = loader->window_after_days;
    } else {
        // Without a loader the frame counts as the whole source, so its height is the source's row
        // count.
        _set_windowed(false);
        _active_data_mode = QString::fromLatin1(MODE_FULL);
        _set_source_range(std::nullopt, std::nullopt);
        _total_source_rows = frame ? frame->height() : 0;
        _window_start.reset();
        _window_end.reset();
        _window_before_days = 0.0;
        _window_after_days = 0.0;
    }
    // Fills only the end of the source range that the loader left unknown, from the first or last
    // tick time.
    if ((!_global_min_date || !_global_max_date) && frame && frame->height() > 0) {
        if (const auto bounds = time_bounds(frame->column("datetime"))) {
            _set_source_range(_global_min_date ? _global_min_date : std::optional(bounds->first),
                              _global_max_date ? _global_max_date : std::optional(bounds->second));
        }
    }
    _min_date = _global_min_date;
    _max_date = _global_max_date;
    // Raised before the pre-build starts, because `CoarseInputs` carries this count and is copied
    // at that moment.
    _window_generation += 1;
    try {
        _prewarm_coarse_timeframes_async();
    } catch (const std::exception&) {
        log_caught_failure("starting the coarse bar pre-build");
        // A pre-build that cannot start is not a failure of the load.
    }
}

std::pair<std::optional<DateTime>, std::optional<DateTime>> DataProcessor::install_load(
    const TickFrame& ticks, const FileThread* loader, const std::optional<DateTime>& first_day,
    const std::optional<DateTime>& last_day) {
    _data = ticks;
    _set_filtered_data(ticks);
    // Set without a test, so callers must pass ticks already in time order and free of duplicates.
    _data_sorted_unique = true;
    try {
        set_tick_array_cache(ticks, loader ? loader->tick_arrays : nullptr);
        configure_from_loader(loader, ticks);
    } catch (...) {
        log_caught_failure("DataProcessor::install_load (tick cache)");
        // The ticks stay installed after a failure; only the loader's ready-made arrays are given
        // up, and the caller's days stand in for the range.
        set_tick_array_cache(ticks, nullptr);
        _min_date = first_day;
        _max_date = last_day;
    }
    // Each end is chosen on its own, and the source range wins. With a source from 1 January to 31
    // March and only March loaded, the result still starts on 1 January.
    const std::optional<DateTime> first = _global_min_date ? _global_min_date : first_day;
    const std::optional<DateTime> last = _global_max_date ? _global_max_date : last_day;
    _min_date = first;
    _max_date = last;
    return {first, last};
}

StretchPieces DataProcessor::stretch_pieces() const {
    StretchPieces pieces;
    pieces.max_rows = read_load_mode_settings(LoaderSettings::snapshot(_app_config)).target_rows;
    // A rate needs a row count and both ends of the range; otherwise `rows_per_day` keeps its
    // default.
    if (_total_source_rows > 0 && _global_min_date && _global_max_date)
        pieces.rows_per_day = source_rows_per_day(_total_source_rows, *_global_min_date, *_global_max_date);
    return pieces;
}

// For example, 650000 loaded ticks of 12345678 read "Low Memory · 650,000/12,345,678 ticks".
QString DataProcessor::data_mode_status() const {
    if (!_windowed) return QStringLiteral("Full Memory");
    const int64_t loaded = _data ? _data->height() : 0;
    return QStringLiteral("Low Memory · ") + group_thousands(loaded) + QStringLiteral("/") +
           group_thousands(_total_source_rows) + QStringLiteral(" ticks");
}

}  // namespace tessaro
