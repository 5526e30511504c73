#pragma once
// The coarse bar cache: the daily ("D1") and weekly ("W") bars of a whole data source, built once
// from the source file itself (not from the loaded window), kept in memory for the current file
// and as zstd Parquet files under the local application data folder, named by a signature of the
// source (path, sizes and nanosecond modification times, and the display-time setting). The GUI
// thread and the pre-build thread share one instance: loads and builds are serialised by the
// re-entrant `_coarse_cache_lock`, while the memory table and the signature memo form one
// immutable snapshot replaced atomically, so look-ups and resets never wait for a build. Nothing
// here shows or logs anything; a failure is "no frame" and the caller falls back.

#include "data/bars.h"
#include "data/tick_source.h"
#include "support/time_utils.h"

#include <QPointer>
#include <QString>
#include <QThread>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace tessaro {

// What the processor hands in besides the paths, copied by the pre-build when it starts.
struct CoarseInputs {
    int64_t window_generation = 0;  // enters the signature when the source cannot be examined
    TickSourceOptions options;      // of the settings object, for the tick source and the signature
};

class CoarseBarCache {
public:
    using MemoryKey = std::pair<QString, QString>;  // (signature, timeframe)

    // One state of the shared table, never changed once published.
    struct Memory {
        std::optional<QString> current_file;  // the processor's `current_file`, as last published
        std::map<MemoryKey, frame::FramePtr> _coarse_tf_cache;
        std::optional<QString> _coarse_source_sig;
        std::optional<QString> _coarse_source_sig_file;
        QString memo_path;  // the path text the memo was computed for
    };

    CoarseBarCache();

    std::shared_ptr<const Memory> memory() const { return _memory.load(); }
    // The processor's `current_file`: results are kept in memory only for it. Called on the GUI
    // thread before each use and when a pre-build starts.
    void publish_current_file(const std::optional<QString>& current_file);
    // Empties the table and clears the memo and the current file, without the lock.
    void reset();
    // Held from the second look-up of the memory table to the end of a load or build.
    std::recursive_mutex& coarse_cache_lock() { return _coarse_cache_lock; }
    // Makes a running build's scan stop at its next row group (set when the processor goes).
    void request_stop() { _stop = true; }
    bool stop_requested() const { return _stop; }

    // The cache folder, created private to the user. Fails with tessaro::Error when it cannot be.
    static QString _coarse_cache_root();
    // 24 lower-case hex digits, or "no-source" without a path (`file_path`, else the current file).
    QString _coarse_source_signature(const std::optional<QString>& file_path, const CoarseInputs& inputs);
    // `<root>/<stem>_<signature>_<TF>.parquet`.
    QString _coarse_cache_path(const QString& timeframe, const std::optional<QString>& file_path,
                               const CoarseInputs& inputs);
    // The base bars (every bar of the whole source) of "D1" or "W" (any case) for `source_file`,
    // else the current file: from memory, else the cache file, else built and written. A base
    // whose file cannot be written is still answered, and for the rest of the run (a reset
    // keeps it), so it is never built twice; every later build tries its file again. Null for
    // another timeframe, no source, or any failure of reading the source or building. A cache
    // folder that cannot be created fails with tessaro::Error.
    frame::FramePtr _load_or_build_coarse_base(const QString& timeframe, const std::optional<QString>& source_file,
                                               const CoarseInputs& inputs);
    // The bars of the current file up to `end_time` ("D1" or "W"): the closed bars of the base,
    // with `include_partial` the forming bar from `loaded_ticks`, the newest `max_bars`. EMPTY_DF
    // for an end before the first bar; null when there is no base or anything fails.
    frame::FramePtr _resample_coarse_cached(const QString& timeframe, const TimeValue& end_time, bool include_partial,
                                            std::optional<int64_t> max_bars, const CoarseInputs& inputs,
                                            const TickArrays* loaded_ticks);
    // One bar from `bar_start` to `end_time` of the loaded ticks whose bid and ask are finite and
    // above 0; null when there is none.
    static frame::FramePtr _partial_coarse_bar_from_loaded_ticks(DateTime bar_start, DateTime end_time,
                                                                 const TickArrays* loaded_ticks);

private:
    void store(const MemoryKey& key, const QString& source, const frame::FramePtr& frame);
    frame::FramePtr find(const MemoryKey& key) const;
    frame::FramePtr build(const QString& timeframe, const QString& source, const CoarseInputs& inputs);
    // Writes each base of `_unwritten` that it can, and forgets it. Under the lock.
    void write_unwritten();

    std::atomic<std::shared_ptr<const Memory>> _memory;
    std::recursive_mutex _coarse_cache_lock;
    // Built bases whose cache file could not be written, by that file's path. Under the lock.
    std::map<QString, frame::FramePtr> _unwritten;
    std::atomic<bool> _stop{false};
};

// `_prewarm_coarse_timeframes_async`: one background thread "Tessaro-CoarseTF-Prewarm" that loads
// or builds the D1 and then the W base of `current_file`, unless the path is empty or the thread
// in `handle` (`_coarse_prewarm_thread`) still runs. The thread shares ownership of `cache`, so it
// may outlive the processor; nobody waits for it during the run, and it ends silently on any
// error. Called on the GUI thread.
void start_coarse_prewarm(const std::shared_ptr<CoarseBarCache>& cache, QPointer<QThread>& handle,
                          const std::optional<QString>& current_file, const CoarseInputs& inputs);
bool prewarm_running(const QPointer<QThread>& handle);
// Asks every pre-build thread still there to stop, waits for each (it stops at its next row
// group) and deletes it. A pre-build must not outlive the program's statics, its settings
// environment and its cache folder: this runs from the application object's destructor (installed
// by the first pre-build), and test programs call it before they remove their cache folder. Called
// on the GUI thread.
void stop_coarse_prewarms();

}  // namespace tessaro
