#pragma once
// The in-memory bar cache: the bar frames resampled from the loaded ticks, kept least recently
// used first, at most MAX_CACHE_ITEMS frames and MAX_CACHE_MEMORY_BYTES by the engine's size
// estimate. Frames are shared read-only with the charts. Used on the GUI thread only; it takes
// no lock.

#include "platform/frame/frame.h"
#include "support/datetime.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace tessaro {

// The file-name stem of a path: its last component without the final extension (a name with
// its only point in front, or ending in a point, keeps it).
QString path_stem(const QString& path);

// The text the cache key is the digest of: `<stem>_<timeframe>_<end>_<True|False>[_<max_bars>]`
// with the stem "unknown_file" for no path and "invalid_path" for a path no file system takes
// (one holding a NUL character), the end as ISO 8601 (or "None"), and the bar limit as the caller
// gave it.
QString cache_key_text(const std::optional<QString>& file_path, const QString& timeframe,
                       const std::optional<DateTime>& end_time, bool include_partial,
                       std::optional<int64_t> max_bars = std::nullopt);
// `_create_stable_cache_key`: the 32 lower-case hex digits of the MD5 of the key text (UTF-8).
QString create_stable_cache_key(const std::optional<QString>& file_path, const QString& timeframe,
                                const std::optional<DateTime>& end_time, bool include_partial,
                                std::optional<int64_t> max_bars = std::nullopt);

// An ordered map from key text to frame, least recently used first.
class LruFrameMap {
public:
    using Entry = std::pair<QString, frame::FramePtr>;

    size_t size() const { return _entries.size(); }
    bool empty() const { return _entries.empty(); }
    bool contains(const QString& key) const;
    // The frame under `key`, moved to the most recently used end; null when absent.
    frame::FramePtr touch(const QString& key);
    // Appends at the most recently used end (the key must be absent).
    void emplace_back(QString key, frame::FramePtr frame) { _entries.emplace_back(std::move(key), std::move(frame)); }
    Entry pop_front();
    // Removes the entry of `key`; its frame, or null when absent.
    frame::FramePtr remove(const QString& key);
    void clear() { _entries.clear(); }
    // Keys and frames in order of use, least recent first.
    const std::vector<Entry>& entries() const { return _entries; }

private:
    std::vector<Entry> _entries;  // a handful of entries: a scan beats any index
};

class BarCache {
public:
    LruFrameMap cache;
    int64_t max_cache_items = 0;
    int64_t max_cache_memory = 0;     // bytes
    int64_t current_cache_memory = 0;  // bytes: sum of the estimates of the stored frames

    BarCache();

    // A hit moves the entry to the most recently used end and gives its frame; null on a miss.
    frame::FramePtr lookup_cached(const QString& key) { return cache.touch(key); }
    // Stores a frame built on a miss (empty frames too), unless it is an M1 frame over
    // MAX_CACHED_M1_FRAME_BYTES, then prunes.
    void store_in_cache(const QString& key, const QString& timeframe, const frame::FramePtr& frame);
    // Evicts least recently used entries until both limits hold; when any left, freed heap
    // memory goes back to the system.
    void prune_cache();
    // Empties the cache; `current_cache_memory` becomes 0.
    void clear_cache();
};

}  // namespace tessaro
