#pragma once
// The workspace file of one data file (`workspaces/<key>.workspace.v3.json`): its text form, the
// writer that keeps a `.backup` of the previous version and replaces the file atomically with a
// forced flush, the reader that accepts or rejects a stored file, the saved-time conversion of
// its records and the replay anchor it gives a data file about to be loaded.

#include "support/datetime.h"
#include "support/json.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>

namespace tessaro {

inline constexpr int WORKSPACE_SCHEMA_VERSION = 3;
inline constexpr int WORKSPACE_AUTOSAVE_MS = 20000;
// Hours between the two time displays of the data.
inline constexpr double VIETNAM_TIME_SHIFT_HOURS = 5.0;

// Compact one-line UTF-8 JSON, keys in their order, NaN/Infinity tokens, non-ASCII unescaped.
QByteArray workspace_text(const json::Value& payload);

// How often the file being replaced becomes the `.backup`: at the first write of a run that
// finds it, then at most once per interval. Asked by the write itself, on whichever thread writes:
// a copy that waits behind a slower write may be replaced by a newer one or made needless by a
// save written at once, and the interval's backup must not go with it.
class BackupPace {
public:
    explicit BackupPace(double interval_seconds) : _interval_seconds(interval_seconds) {}
    // Whether the backup of the workspace file `path` is due now (program_clock's monotonic
    // clock); when it is, its interval starts again.
    bool take(const QString& path);

private:
    const double _interval_seconds;
    std::mutex _lock;
    std::map<QString, double> _made;  // monotonic seconds of each file's last backup
};

struct WorkspaceWriteOptions {
    // When the file being replaced is copied over the `.backup` name first; without a pace, at
    // every write.
    BackupPace* backup_pace = nullptr;
    unsigned long long order = 0;  // see AtomicWriteOptions::order
};

// Writes the workspace file at `path`: makes its folder, copies an existing file over the
// `.backup` name when its pace allows (timestamps kept; the copy is written beside the backup and
// renamed over it, so a failed copy is logged and leaves the backup as it was), writes a uniquely named
// temporary file beside it, flushed and forced to disk, and renames it over `path`. A stored file
// that the reader rejected as unreadable is kept aside as `.rejected` instead of becoming the
// backup. Fails with tessaro::Error; the previous file is then left as it was. False when an
// ordered write was overtaken by a later one (nothing written).
bool write_workspace_file(const QString& path, const QByteArray& text, WorkspaceWriteOptions options = {});

// Reads the workspace at `path`, else its `.backup`: a JSON object with `schema_version` 3,
// `state_namespace` "runtime_state_v10" and, when both are non-empty, a `file_name` whose last
// component equals `expected_name` (letter case counts). `y_range` is removed from every chart
// entry; `_loaded_from_backup` is added. A leading UTF-8 byte-order mark is read past. Absent when
// neither passes. Writes nothing; a file that is there and readable but fails a check, as one that
// is not valid JSON or no object, is noted for the next save to keep aside.
std::optional<json::Document> read_workspace_file(const QString& path, const QString& expected_name);

// How a record walk reads the times of its records: the keys whose times the offset moves, the
// keys of wall-clock times it leaves alone, and what becomes of a text that is no time.
struct RecordTimeRules {
    std::span<const std::string_view> shifted_keys;
    std::span<const std::string_view> wall_clock_keys;
    bool blank_stays = false;        // a blank text is copied as it is, not read
    bool unreadable_stays = false;   // a text that cannot be read (or moved) is kept, else null
    const char* failure = "";        // names the failure in the core line
};

// A converted copy: a text under one of the keys of `rules` becomes the ISO text of its
// normalised date-time, moved by `time_offset_hours` unless it is a wall-clock key; a text that
// cannot be read or moved follows the rules (a blank text read is null where it is not moved).
// Everything else is copied.
json::Value parse_record_times(const json::Value& value, double time_offset_hours, const RecordTimeRules& rules,
                               json::Allocator& allocator);

// A converted copy: a text under one of the ten workspace time keys becomes the ISO text of its
// normalised date-time, moved by `time_offset_hours` except under `real_time`/`real_close_time`;
// text that cannot be normalised (or shifted) is kept; a blank text becomes null where it is not
// shifted. Everything else is copied.
json::Value workspace_parse_times(const json::Value& value, double time_offset_hours, json::Allocator& allocator);

// As workspace_parse_times, for the account's record lists: a blank text stays as it is, for the
// record check to refuse (the program never writes one).
json::Value workspace_record_times(const json::Value& value, double time_offset_hours, json::Allocator& allocator);

// `time` moved by a number of hours (fractions allowed).
DateTime shift_hours(DateTime time, double hours);

// The replay time at which a data file was left: the workspace's `replay.current_time`, moved by
// 5 hours when `display_vietnam_time_at_save` (true when missing) differs from the current
// setting; else the symbol-state file's `last_current_time`, unmoved; else absent.
std::optional<DateTime> workspace_anchor(const json::Value* workspace, bool display_vietnam_time_now,
                                         const std::optional<QString>& symbol_state_path);

// The truth value of a stored JSON value (null, false, 0, "", [] and {} are false).
bool json_truthy(const json::Value& value);

}  // namespace tessaro
