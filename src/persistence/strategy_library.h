#pragma once
// The user's named custom strategies in `strategies.json` of the user folder: read and cleaned
// on every use (nothing is kept in memory between uses), written whole in one atomic replace.

#include "support/json.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace tessaro {

struct StrategyLibraryRecord {
    std::shared_ptr<json::Document> config;  // an object, kept as stored
    bool realtime_ui_update = true;
    QString updated_at;
};

// Names in file order; a name is trimmed, never empty and unique.
class StrategyLibrary {
public:
    const std::vector<std::pair<QString, StrategyLibraryRecord>>& entries() const { return _entries; }
    bool empty() const { return _entries.empty(); }
    std::size_t size() const { return _entries.size(); }
    const StrategyLibraryRecord* find(const QString& name) const;
    // Replaces the record of `name` in its place, or appends it.
    void put(const QString& name, StrategyLibraryRecord record);

private:
    std::vector<std::pair<QString, StrategyLibraryRecord>> _entries;
};

struct StrategyLibraryLoad {
    StrategyLibrary library;
    // The file exists but could not be read (not UTF-8, not JSON): it must be kept aside
    // before a save replaces it.
    bool unreadable = false;
};

// `<folder>/strategies.json`; creates the folder.
QString strategy_library_path(const QString& folder);
// The library at `path`: empty without a file; a leading byte-order mark is accepted, the older
// form (a top level that is the name map) too.
StrategyLibraryLoad load_strategy_library(const QString& path);
// The document's text: version 1 then the strategies, 2-space indentation, UTF-8 as is.
QByteArray strategy_library_text(const StrategyLibrary& library);
// Writes the library through a unique temporary file and a rename. Fails with tessaro::Error;
// the old file is then untouched.
void save_strategy_library(const QString& path, const StrategyLibrary& library);
// Renames an unreadable library to `strategies.json.bad-YYYYMMDD-HHMMSS` (local time of
// `stamp`); returns the new path. Fails with tessaro::Error.
QString keep_unreadable_library(const QString& path, const QString& stamp);

}  // namespace tessaro
