/*
 * Serves daily and weekly OHLC bars of a tick source from an in-memory snapshot, then Parquet
 * cache files, then a fresh build, with weekly bars merged from the daily ones. Cache entries are
 * found by a signature over the source's path, file sizes, modification times and display setting.
 * Readers load the snapshot without a lock and writers swap in a changed copy, while disk work and
 * builds run under one lock. The current file must be published first, because bars of any other
 * source are not kept in memory. Resampling cuts a base at the replay time and can rebuild the
 * unfinished bar from loaded ticks.
 */
#include "data/coarse_cache.h"

#include "data/bar_cache.h"
#include "data/constants.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/desktop/desktop_paths.h"
#include "platform/frame/combine.h"
#include "platform/frame/ops.h"
#include "platform/frame/parquet.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tessaro {

using frame::Column;
using frame::DataType;
using frame::Frame;
using frame::FramePtr;
using frame::TimeUnit;

namespace {

constexpr int64_t NANOS_PER_SECOND = 1'000'000'000;

// These two values stand in for a file's content in the signature, so a rewrite that keeps both
// goes unnoticed.
struct FileStatus {
    int64_t size = 0;
    int64_t mtime_ns = 0;
};

// Size and nanosecond modification time; fails with tessaro::Error when the status cannot be read.
FileStatus file_status(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        throw Error(QStringLiteral("Không đọc được trạng thái file: ") + path);
    // Seconds and nanoseconds are joined into one count, 5 s and 20 ns giving 5'000'000'020, so
    // that two writes within the same second can still differ.
    return {int64_t(st.st_size), int64_t(st.st_mtim.tv_sec) * NANOS_PER_SECOND + int64_t(st.st_mtim.tv_nsec)};
}

QString piece(const QString& name, const FileStatus& s) {
    return name + QLatin1Char(':') + QString::number(s.size) + QLatin1Char(':') + QString::number(s.mtime_ns);
}

// The source key: the fully resolved absolute path of an existing source, else the path in its
// normalised form.
QString source_key(const QString& path) {
    const QFileInfo info(path);
    if (info.exists()) {
        const QString canonical = info.canonicalFilePath();
        // The canonical path is empty when the file vanishes after the check above; the cleaned
        // path below is then the key.
        if (!canonical.isEmpty()) return canonical;
    }
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}

// The pieces that describe the source files: `size:mtime_ns` of a file; for a dataset
// descriptor `name:size:mtime_ns` of each part (by lower-cased name) and `descriptor:size:mtime_ns`.
// Fails with tessaro::Error when anything cannot be examined; what was added stays.
void add_source_pieces(const QString& source, QStringList& pieces) {
    // A source that does not exist adds no pieces and is no failure; the signature then rests on
    // the key and the display setting.
    if (!QFileInfo::exists(source)) return;
    if (!is_dataset_descriptor(source)) {
        const FileStatus s = file_status(source);
        pieces << QString::number(s.size) + QLatin1Char(':') + QString::number(s.mtime_ns);
        return;
    }
    const json::Document descriptor = read_dataset_descriptor(source);
    if (!descriptor.IsObject()) throw Error(QStringLiteral("Dataset Tessaro không hợp lệ"));
    const QDir parts(dataset_parts_dir(source, descriptor));
    if (parts.exists()) {
        QStringList names;
        for (const QString& name : parts.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
            if (name.endsWith(QLatin1String(".parquet"))) names << name;
        // The order must not depend on how the folder is listed, or the same parts would hash
        // differently. Names that differ only in case are ordered by their exact spelling, which
        // keeps the order total.
        std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
            const QString la = a.toLower(), lb = b.toLower();
            return la != lb ? la < lb : a < b;
        });
        for (const QString& name : names) pieces << piece(name, file_status(parts.filePath(name)));
    }
    // The descriptor's own status goes in too, so editing it alone also changes the signature.
    pieces << piece(QStringLiteral("descriptor"), file_status(source));
}

// Gives the readable part of a cache file name. Each run of other characters becomes one
// underscore, so `my data (1)` turns into `my_data_1_`. Sources that end up with the same stem are
// still told apart by the signature in the name.
QString cache_file_stem(const QString& source) {
    static const QRegularExpression outside(QStringLiteral("[^A-Za-z0-9_.-]+"));
    QString stem = path_stem(source);
    stem.replace(outside, QStringLiteral("_"));
    stem = stem.left(COARSE_STEM_MAX_CHARS);
    return stem.isEmpty() ? QStringLiteral("dataset") : stem;
}

// A `CoarseCacheFile` as written: the bar columns in order, a date-time and nine floats.
bool is_coarse_cache_file(const FramePtr& f) {
    // The width is compared first so that every index in the loop below is a valid column.
    if (!f || f->width() != BAR_COLUMNS.size()) return false;
    for (size_t k = 0; k < BAR_COLUMNS.size(); ++k) {
        const Column& c = f->column(k);
        if (c.name() != BAR_COLUMNS[k]) return false;
        // The first column must be a date-time without a time zone, in whatever time unit; the
        // others may be of either float width.
        if (k == 0 ? !c.type().is_datetime() || !c.type().time_zone.empty() : !c.type().is_float()) return false;
    }
    return true;
}

// Writes a base to its cache file; false when the file cannot be written or replaced.
bool write_base(const Frame& bars, const QString& path) {
    try {
        frame::parquet::write_file(bars, path.toStdString());
        return true;
    } catch (const std::exception&) {
        log_caught_failure("writing a coarse bar base");
        return false;
    }
}

}  // namespace

// The snapshot pointer is never null from here on; the other methods dereference it without a
// check.
CoarseBarCache::CoarseBarCache() : _memory(std::make_shared<const Memory>()) {}

void CoarseBarCache::publish_current_file(const std::optional<QString>& current_file) {
    auto snap = _memory.load();
    // A failed exchange reloads `snap`, so the test runs again on the newest state and the loop
    // also ends when another thread has published the same file. The bars and the signature memo
    // are carried over in the copy.
    while (snap->current_file != current_file) {
        auto next = std::make_shared<Memory>(*snap);
        next->current_file = current_file;
        if (_memory.compare_exchange_weak(snap, std::move(next))) return;
    }
}

// Bars, memo and current file go in one swap. A build still running then finds its source no
// longer current, and its `store` keeps nothing.
void CoarseBarCache::reset() { _memory.store(std::make_shared<const Memory>()); }

FramePtr CoarseBarCache::find(const MemoryKey& key) const {
    const auto snap = _memory.load();
    const auto it = snap->_coarse_tf_cache.find(key);
    // An entry without rows counts as a miss. The returned pointer stays valid even if the
    // snapshot is replaced meanwhile.
    return it != snap->_coarse_tf_cache.end() && it->second && it->second->height() > 0 ? it->second : nullptr;
}

void CoarseBarCache::store(const MemoryKey& key, const QString& source, const FramePtr& frame) {
    auto snap = _memory.load();
    for (;;) {
        // Only for the file that is current at this moment: a reset in between wins.
        if (!snap->current_file || *snap->current_file != source) return;
        auto next = std::make_shared<Memory>(*snap);
        next->_coarse_tf_cache[key] = frame;
        // On failure `snap` holds the newer state, and the current file is checked again before
        // the next try, so updates made by other threads are not lost.
        if (_memory.compare_exchange_weak(snap, std::move(next))) return;
    }
}

QString CoarseBarCache::_coarse_cache_root() {
    QString folder = desktop::local_app_data_dir();
    for (const char* part : COARSE_CACHE_FOLDERS) folder += QLatin1Char('/') + QString::fromLatin1(part);
    QString reason;
    if (!desktop::make_private_folder(folder, &reason))
        throw Error(QStringLiteral("Không tạo được thư mục cache: ") + folder + QStringLiteral(" (") + reason +
                    QStringLiteral(")"));
    return folder;
}

QString CoarseBarCache::_coarse_source_signature(const std::optional<QString>& file_path, const CoarseInputs& inputs) {
    auto snap = _memory.load();
    // A path given by the caller wins over the current file; an empty one counts as not given.
    const QString source = file_path && !file_path->isEmpty() ? *file_path : snap->current_file.value_or(QString());
    if (source.isEmpty()) return QStringLiteral("no-source");
    // The memo of the current file answers without touching the disk.
    if (snap->_coarse_source_sig && snap->current_file && source == *snap->current_file && source == snap->memo_path)
        return *snap->_coarse_source_sig;

    // Resolving the path lets another spelling of the current file, such as one through a symbolic
    // link, still reach the memo below. It needs the disk, which is why the plain text comparison
    // comes first.
    const QString key = source_key(source);
    std::optional<QString> current_key;
    if (snap->current_file && !snap->current_file->isEmpty()) current_key = source_key(*snap->current_file);
    if (snap->_coarse_source_sig && snap->_coarse_source_sig_file == key && current_key == key)
        return *snap->_coarse_source_sig;

    // The key leads the pieces, so two files with equal size and time still get different
    // signatures.
    QStringList pieces{key};
    bool examined = true;
    try {
        add_source_pieces(source, pieces);
    } catch (const std::exception&) {
        log_caught_failure("examining a coarse bar source");
        examined = false;
    }
    // The display-time setting moves every tick time, so bars built under the other value never match.
    pieces << (inputs.options.display_vietnam_time ? QStringLiteral("vietnam:1") : QStringLiteral("vietnam:0"));
    // The file state is not fully known here, so the signature is tied to the window generation
    // instead: bars built under one generation are not found under another.
    if (!examined) pieces << QStringLiteral("window:") + QString::number(inputs.window_generation);
    const QByteArray digest = QCryptographicHash::hash(pieces.join(QLatin1Char('|')).toUtf8(), QCryptographicHash::Sha256);
    const QString signature = QString::fromLatin1(digest.toHex().left(COARSE_SIGNATURE_HEX_DIGITS));

    // Only the current file has a memo. A signature for some other source is computed and returned
    // without displacing it.
    if (current_key == key) {
        for (;;) {
            // Stored only while the file it was computed for is still the current one.
            auto next = std::make_shared<Memory>(*snap);
            next->_coarse_source_sig = signature;
            next->_coarse_source_sig_file = key;
            next->memo_path = source;
            if (_memory.compare_exchange_weak(snap, next)) break;
            // The exchange may have failed because the current file changed; the result is dropped
            // unless the new one resolves to the same key.
            if (!snap->current_file || source_key(*snap->current_file) != key) break;
        }
    }
    return signature;
}

QString CoarseBarCache::_coarse_cache_path(const QString& timeframe, const std::optional<QString>& file_path,
                                           const CoarseInputs& inputs) {
    QString source = file_path.value_or(QString());
    if (source.isEmpty()) source = memory()->current_file.value_or(QString());
    if (source.isEmpty()) source = QStringLiteral("unknown");
    // The signature is part of the name, so a changed source leads to a new file rather than to
    // stale bars. Stem `eurusd`, signature S and timeframe `d1` give `eurusd_S_D1.parquet`.
    const QString signature = _coarse_source_signature(file_path, inputs);
    const QString name = cache_file_stem(source) + QLatin1Char('_') + signature + QLatin1Char('_') +
                         timeframe.toUpper() + QStringLiteral(".parquet");
    return _coarse_cache_root() + QLatin1Char('/') + name;
}

// Expects `D1` or `W` in upper case and runs with the cache lock held. Null stands for a failed or
// stopped build as well as for a week without daily bars.
FramePtr CoarseBarCache::build(const QString& tf, const QString& source, const CoarseInputs& inputs) {
    try {
        if (tf == QLatin1String("W")) {
            // Going through the daily base spares a second scan of the ticks and leaves the daily
            // bars cached as well.
            const FramePtr daily = _load_or_build_coarse_base(QStringLiteral("D1"), source, inputs);
            if (!daily || daily->height() == 0) return nullptr;
            return aggregate_ohlc(daily, *timeframe_interval(u"W"), true);
        }
        // The whole source streamed through the daily windows; never held in memory.
        const frame::LazyFrame ticks = build_lazy_frame(source, inputs.options);
        frame::ScanOptions options;
        // The scan watches this object's stop flag, which is how `request_stop` ends a long build
        // early.
        options.cancel = &_stop;
        return aggregate_ohlc(ticks, *timeframe_interval(u"D1"), false, options);
    } catch (const std::exception&) {
        // A build stopped on purpose is no failure.
        if (!stop_requested()) log_caught_failure("building a coarse bar base");
        return nullptr;
    }
}

FramePtr CoarseBarCache::_load_or_build_coarse_base(const QString& timeframe, const std::optional<QString>& source_file,
                                                    const CoarseInputs& inputs) {
    const QString tf = timeframe.toUpper();
    // Other timeframes have no coarse base, and null tells the caller so.
    if (tf != QLatin1String("D1") && tf != QLatin1String("W")) return nullptr;
    QString source = source_file.value_or(QString());
    if (source.isEmpty()) source = memory()->current_file.value_or(QString());
    if (source.isEmpty()) return nullptr;

    const MemoryKey key{_coarse_source_signature(source, inputs), tf};
    // A first look without the lock, so that a hit does not wait for a build in progress.
    if (FramePtr hit = find(key)) return hit;
    const QString path = _coarse_cache_path(tf, source, inputs);

    // Held through reading, building and writing, so a base is built once while other callers
    // wait. A weekly build calls this method again for `D1` on the same thread, so the lock must
    // allow re-entry.
    std::lock_guard lock(_coarse_cache_lock);
    // Another thread may have stored the base while this one waited for the lock.
    if (FramePtr hit = find(key)) return hit;
    // Bars whose file could not be written are kept here by path, which spares a new scan even
    // after `reset` has emptied the snapshot.
    if (const auto kept = _unwritten.find(path); kept != _unwritten.end()) {
        store(key, source, kept->second);
        return kept->second;
    }
    if (QFileInfo::exists(path)) {
        FramePtr cached;
        try {
            cached = frame::parquet::read_file(path.toStdString());
        } catch (const std::exception&) {
            log_caught_failure("reading a cached coarse bar base");
            cached = nullptr;
        }
        // A well-formed file without rows is neither removed nor used; it falls through to a new
        // build.
        if (!is_coarse_cache_file(cached)) {
            QFile::remove(path);  // unreadable: rebuilt below
        } else if (cached->height() > 0) {
            store(key, source, cached);
            return cached;
        }
    }
    const FramePtr built = build(tf, source, inputs);
    // Nothing is stored for a failed or empty build, so the next request tries again.
    if (!built || built->height() == 0) return nullptr;
    // A full disk or a folder made read-only may have recovered since an earlier write failed.
    write_unwritten();
    if (!write_base(*built, path)) _unwritten[path] = built;
    store(key, source, built);
    return built;
}

void CoarseBarCache::write_unwritten() {
    // The write is the erase condition: an entry leaves the map once its file is written and
    // otherwise waits for the next attempt. The caller must hold the cache lock, as the map has no
    // other guard.
    std::erase_if(_unwritten, [](const auto& entry) { return write_base(*entry.second, entry.first); });
}

// Null means that no coarse answer could be made, while the shared empty frame is a real answer:
// no bar had started by the end time.
FramePtr CoarseBarCache::_resample_coarse_cached(const QString& timeframe, const TimeValue& end_time,
                                                 bool include_partial, std::optional<int64_t> max_bars,
                                                 const CoarseInputs& inputs, const TickArrays* loaded_ticks) {
    const FramePtr base = _load_or_build_coarse_base(timeframe, std::nullopt, inputs);
    if (!base || base->height() == 0) return nullptr;
    try {
        const auto end = TimeUtils::normalize_time(end_time);
        if (!end) return nullptr;
        const auto minutes = timeframe_minutes(timeframe);
        if (!minutes) return nullptr;
        const Column& starts = base->column("datetime");
        const TimeUnit unit = starts.type().unit;
        const auto values = starts.i64();
        // Counts the bars that start at or before the end. With daily starts on Monday, Tuesday
        // and Wednesday and an end of Tuesday 12:00 the count is 2, and Tuesday is the last start.
        const auto count = int64_t(std::upper_bound(values.begin(), values.end(), micros_to_unit(end->micros(), unit)) -
                                   values.begin());
        if (count == 0) return empty_bar_frame();
        const DateTime last_start = DateTime::from_micros(unit_to_micros(values[size_t(count - 1)], unit));
        // The stored bar covers its whole window, so using it before the window has ended would
        // show prices from after the replay time. In the example above Tuesday is cut off, leaving
        // Monday alone.
        const bool incomplete = *end < last_start + Microseconds(*minutes * MICROS_PER_MINUTE);
        FramePtr result = base->slice(0, incomplete ? count - 1 : count);
        if (include_partial && incomplete) {
            const FramePtr partial = _partial_coarse_bar_from_loaded_ticks(last_start, *end, loaded_ticks);
            if (partial && partial->height() > 0)
                result = result->height() == 0 ? partial : frame::concat_vertical({result, partial});
        }
        // The limit is applied after the partial bar is appended, so that bar counts as one of the
        // newest.
        if (max_bars && result->height() > *max_bars) result = tail_rows(result, *max_bars);
        if (result->height() > 0 && !frame::is_sorted(result->column("datetime")))
            result = frame::sort_by(result, "datetime");
        return result;
    } catch (const std::exception&) {
        log_caught_failure("coarse bars");
        return nullptr;
    }
}

// Folds the loaded ticks from `bar_start` to `end_time`, both included, into one bar. The times
// must be sorted for the two searches. If the loaded ticks begin later than the bar, its open is
// that of the first valid loaded tick.
FramePtr CoarseBarCache::_partial_coarse_bar_from_loaded_ticks(DateTime bar_start, DateTime end_time,
                                                               const TickArrays* loaded) {
    if (!loaded || loaded->size() == 0) return nullptr;
    const TimeArray nanos = to_nanoseconds(loaded->times);
    const auto times = nanos.values.span();
    const auto left = std::lower_bound(times.begin(), times.end(), saturated_nanos(bar_start)) - times.begin();
    const auto right = std::upper_bound(times.begin(), times.end(), saturated_nanos(end_time)) - times.begin();
    if (right <= left) return nullptr;
    // A volume array of another length than the ticks cannot be matched by index, so the bar then
    // gets volume 0.
    const bool volumes = loaded->volumes.size == loaded->size();
    bool any = false;
    BarAccumulator bar;
    for (auto i = left; i < right; ++i) {
        const double b = loaded->bids[i], a = loaded->asks[i];
        // Infinite prices are left out along with NaN and those not above 0, since one of them
        // would stick in the high or low.
        if (!std::isfinite(b) || !std::isfinite(a) || b <= 0.0 || a <= 0.0) continue;
        // A NaN volume counts as 0; added as it is, it would turn the whole sum into NaN.
        const double volume = volumes && !std::isnan(loaded->volumes[i]) ? loaded->volumes[i] : 0.0;
        if (any) {
            bar.add(b, a, volume);
        } else {
            bar.start(b, a, volume);
            any = true;
        }
    }
    if (!any) return nullptr;
    // The label is the start of the window rather than the time of the first tick, in line with
    // the bars of the base.
    std::vector<Column> cols{Column::from_datetime("datetime", {bar_start.micros()}, TimeUnit::Microseconds)};
    const std::array<double, 9> values = bar.values();
    for (size_t k = 0; k < 9; ++k) cols.push_back(Column::from_float64(BAR_COLUMNS[k + 1], {values[k]}));
    return Frame::make(std::move(cols));
}

namespace {

// Both references are non-owning: the entry neither keeps the cache alive nor dangles once the
// thread object has deleted itself.
struct StartedPrewarm {
    QPointer<QThread> thread;  // null once deleted on `finished`
    std::weak_ptr<CoarseBarCache> cache;
};

// Every pre-build started and not yet deleted; touched on the GUI thread only.
std::vector<StartedPrewarm>& started_prewarms() {
    static std::vector<StartedPrewarm> started;
    return started;
}

void track_prewarm(QThread* thread, const std::shared_ptr<CoarseBarCache>& cache) {
    auto& started = started_prewarms();
    // Entries of deleted threads are dropped at each start, which keeps the list from growing over
    // a long session.
    std::erase_if(started, [](const StartedPrewarm& s) { return s.thread.isNull(); });
    // Once per application object (its destructor runs and forgets the routines it holds). A
    // program without one has no orderly end to hook into.
    static const QCoreApplication* installed_for = nullptr;
    if (QCoreApplication::instance() && installed_for != QCoreApplication::instance()) {
        installed_for = QCoreApplication::instance();
        qAddPostRoutine(stop_coarse_prewarms);
    }
    started.push_back({thread, cache});
}

}  // namespace

bool prewarm_running(const QPointer<QThread>& handle) { return handle && handle->isRunning(); }

void stop_coarse_prewarms() {
    std::vector<StartedPrewarm> started;
    // The list is emptied before anything is waited for, so a second call finds nothing to stop or
    // delete twice.
    started.swap(started_prewarms());
    // All stops are requested before the first wait, so the builds wind down side by side instead
    // of one after another.
    for (const StartedPrewarm& s : started)
        if (const auto cache = s.cache.lock()) cache->request_stop();
    for (const StartedPrewarm& s : started) {
        if (!s.thread) continue;
        s.thread->wait();
        delete s.thread.data();  // its deleteLater may never be delivered now
    }
}

void start_coarse_prewarm(const std::shared_ptr<CoarseBarCache>& cache, QPointer<QThread>& handle,
                          const std::optional<QString>& current_file, const CoarseInputs& inputs) {
    const QString path_snapshot = current_file.value_or(QString());
    if (path_snapshot.isEmpty()) return;
    if (prewarm_running(handle)) return;  // never more than one pre-build
    // Must come before the worker starts, because `store` discards bars whose source is not the
    // current file.
    cache->publish_current_file(current_file);
    // Everything is captured by value since the worker outlives this call; its shared pointer
    // keeps the cache alive until the build is done.
    auto worker = [cache, path_snapshot, inputs] {
        try {
            // Daily comes first, so the weekly build can then take it from the cache.
            cache->_load_or_build_coarse_base(QStringLiteral("D1"), path_snapshot, inputs);
            if (cache->stop_requested()) return;
            cache->_load_or_build_coarse_base(QStringLiteral("W"), path_snapshot, inputs);
        } catch (...) {
            if (!cache->stop_requested()) log_caught_failure("pre-building the coarse bar bases");
            // The bases are then built when a chart first asks.
        }
    };
    QThread* thread = QThread::create(std::move(worker));
    thread->setObjectName(QString::fromLatin1(COARSE_PREWARM_THREAD_NAME));
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    handle = thread;
    // Registered before the start, so that a running thread can always be found by
    // `stop_coarse_prewarms`.
    track_prewarm(thread, cache);
    thread->start();
}

}  // namespace tessaro
