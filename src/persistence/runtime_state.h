#pragma once
// Where the program keeps per-data-file state between runs: the per-user runtime-state root, the
// file key that names a data file's workspace and symbol-state files, and the record of stored
// files a reader could not use, which the next save keeps aside before it replaces them.

#include "support/refused_value.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace tessaro {

inline constexpr const char* RUNTIME_STATE_NAMESPACE = "runtime_state_v10";
inline constexpr const char* RUNTIME_STATE_PRODUCT_FOLDER = "Tessaro";
inline constexpr const char* RUNTIME_STATE_HOME_FOLDER = ".tessaro";
inline constexpr const char* RUNTIME_STATE_UNKNOWN_KEY = "dataset_unknown";
inline constexpr int RUNTIME_STATE_STEM_MAX = 80;
inline constexpr int RUNTIME_STATE_DIGEST_CHARS = 10;
// The root's folders of the per-file state and of the workspaces.
inline constexpr const char* SYMBOL_STATE_FOLDER = "symbols";
inline constexpr const char* WORKSPACE_FOLDER = "workspaces";
inline constexpr const char* WORKSPACE_FILE_SUFFIX = ".workspace.v3.json";
inline constexpr const char* WORKSPACE_BACKUP_SUFFIX = ".backup";
inline constexpr const char* SYMBOL_STATE_SUFFIX = ".ini";
// The lock a program holds on a data file's saved state while the file is loaded, under `locks`.
inline constexpr const char* SAVED_STATE_LOCK_SUFFIX = ".lock";

// The root, created with its parents: `$LOCALAPPDATA/Tessaro/runtime_state_v10`, else
// `~/.tessaro/runtime_state_v10`; when that cannot be made, a folder of this user's own under
// the temporary folder, `<temp>/Tessaro-<user id>/runtime_state_v10`, every level private
// (0700). A fallback folder that is a link, belongs to someone else or cannot be narrowed is
// refused: absent, reported once per run on standard error, and nothing is saved.
std::optional<QString> runtime_state_root();
// The fallback alone, for `temp_dir` (tests point it elsewhere).
std::optional<QString> private_runtime_state_root(const QString& temp_dir);

// Whether an account was ever kept under `root`: any file in its per-file state or workspace
// folder (a backup or a copy kept aside counts too). False for an empty root.
bool holds_kept_account(const QString& root);

// The safe stem of the file name (ASCII letters, digits, "_", "." and "-"; other runs as one "_";
// at most 80 characters; "dataset" when empty), "_", and 10 hex digits of the SHA-1 of the
// canonical path (lower-cased only where the file system ignores case).
QString runtime_state_key(const QString& file_path);

// Stored state files a reader could not use, by path, with the reason: the next writer of that
// path keeps the file aside (keep_rejected_file) before it replaces it.
void note_rejected_state_file(const QString& path, const QString& reason);
std::optional<QString> take_rejected_state_file(const QString& path);
// The sections of such a file that its reader could not use: the next writer of that path leaves
// them out of the file it writes, so the damage goes with the copy kept aside instead of being
// set aside again after every save. A read that rejected none clears them.
void note_rejected_sections(const QString& path, const QStringList& sections);
QStringList take_rejected_sections(const QString& path);

// The reason a copy is kept under, for its "[Tessaro core] " line: each refused value in turn.
QString refused_values_reason(const std::vector<RefusedValue>& refused);

// Logs once per file and keys that a stored file (`what`: its name, and the entry of an INI file
// the JSON text stood under) holds `keys` more than once in one object: the last is read, and the
// next save writes it once.
void log_repeated_keys(const QString& what, const std::vector<std::string>& keys);

}  // namespace tessaro
