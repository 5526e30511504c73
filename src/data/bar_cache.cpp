/*
 * Makes digest keys for bar frames and keeps the frames in a vector ordered by use. A hit moves to
 * the back, a new frame is appended there, and eviction takes from the front. The map knows
 * nothing of sizes: BarCache keeps the byte count, so code that removes entries through `cache`
 * directly must adjust it too. The count stays right only while a frame's estimate is the same at
 * removal as at storing.
 */
#include "data/bar_cache.h"

#include "data/constants.h"
#include "platform/base/allocator.h"
#include "platform/frame/compute.h"

#include <QCryptographicHash>

#include <algorithm>

namespace tessaro {

namespace {

bool is_separator(QChar c) {
#if defined(Q_OS_WIN)
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
#else
    return c == QLatin1Char('/');
#endif
}

}  // namespace

// Scans from the end, so "ticks/eur.usd.csv/" skips the empty last component and gives "eur.usd".
// A path of separators alone gives an empty stem.
QString path_stem(const QString& path) {
    // The last component that is not empty or ".", as a path object names it.
    qsizetype end = path.size();
    QString name;
    while (end > 0) {
        qsizetype begin = end;
        while (begin > 0 && !is_separator(path[begin - 1])) --begin;
        const QString part = path.mid(begin, end - begin);
        if (!part.isEmpty() && part != QLatin1String(".")) {
            name = part;
            break;
        }
        end = begin - 1;
    }
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 && dot < name.size() - 1 ? name.left(dot) : name;
}

// For "ticks/eurusd.csv", "M5", no end, partial bars and a limit of 500 the text is
// "eurusd_M5_None_True_500". A limit of 0 still adds "_0", so it differs from no limit.
QString cache_key_text(const std::optional<QString>& file_path, const QString& timeframe,
                       const std::optional<DateTime>& end_time, bool include_partial, std::optional<int64_t> max_bars) {
    QString stem;
    if (!file_path || file_path->isEmpty()) stem = QStringLiteral("unknown_file");
    else if (file_path->contains(QChar(0))) stem = QStringLiteral("invalid_path");
    else stem = path_stem(*file_path);
    const QString end = end_time ? end_time->to_qstring() : QStringLiteral("None");
    QString text = stem + QLatin1Char('_') + timeframe + QLatin1Char('_') + end + QLatin1Char('_') +
                   (include_partial ? QStringLiteral("True") : QStringLiteral("False"));
    if (max_bars) text += QLatin1Char('_') + QString::number(*max_bars);
    return text;
}

QString create_stable_cache_key(const std::optional<QString>& file_path, const QString& timeframe,
                                const std::optional<DateTime>& end_time, bool include_partial,
                                std::optional<int64_t> max_bars) {
    const QByteArray text = cache_key_text(file_path, timeframe, end_time, include_partial, max_bars).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex());
}

bool LruFrameMap::contains(const QString& key) const {
    return std::any_of(_entries.begin(), _entries.end(), [&](const Entry& e) { return e.first == key; });
}

frame::FramePtr LruFrameMap::touch(const QString& key) {
    auto it = std::find_if(_entries.begin(), _entries.end(), [&](const Entry& e) { return e.first == key; });
    if (it == _entries.end()) return nullptr;
    // Shifts the later entries one place forward and keeps their order: touching A in [A, B, C]
    // gives [B, C, A].
    std::rotate(it, it + 1, _entries.end());
    return _entries.back().second;
}

// The map must not be empty; prune_cache checks this before the call.
LruFrameMap::Entry LruFrameMap::pop_front() {
    Entry e = std::move(_entries.front());
    _entries.erase(_entries.begin());
    return e;
}

frame::FramePtr LruFrameMap::remove(const QString& key) {
    auto it = std::find_if(_entries.begin(), _entries.end(), [&](const Entry& e) { return e.first == key; });
    if (it == _entries.end()) return nullptr;
    frame::FramePtr frame = std::move(it->second);
    _entries.erase(it);
    return frame;
}

BarCache::BarCache() : max_cache_items(MAX_CACHE_ITEMS), max_cache_memory(MAX_CACHE_MEMORY_BYTES) {}

void BarCache::store_in_cache(const QString& key, const QString& timeframe, const frame::FramePtr& frame) {
    const int64_t size = frame::estimate_dataframe_size(frame);
    // Returning here leaves the cache as it was, including any entry already under this key.
    if (timeframe == QLatin1String("M1") && size > MAX_CACHED_M1_FRAME_BYTES) return;
    // A frame is built only on a miss, so the key is new; should it not be, the old frame's
    // bytes leave the count with it.
    if (const auto old = cache.remove(key)) current_cache_memory -= frame::estimate_dataframe_size(old);
    cache.emplace_back(key, frame);
    current_cache_memory += size;
    // Pruning follows the append, so a frame that alone exceeds the memory limit pushes out all
    // older entries and then itself.
    prune_cache();
}

void BarCache::prune_cache() {
    bool evicted = false;
    while (int64_t(cache.size()) > max_cache_items || current_cache_memory > max_cache_memory) {
        // Ends the loop when nothing is left to evict but a limit is still exceeded, as with a
        // negative item limit.
        if (cache.empty()) break;
        const auto entry = cache.pop_front();
        current_cache_memory -= frame::estimate_dataframe_size(entry.second);
        evicted = true;
    }
    // Called once after the loop, not for each evicted frame.
    if (evicted) release_free_memory();
}

// Unlike prune_cache, this does not call release_free_memory.
void BarCache::clear_cache() {
    cache.clear();
    current_cache_memory = 0;
}

}  // namespace tessaro
