#pragma once
// The desktop's folders and the program's own place on disk: the per-user folders every area
// stores files under, the program file and folder, and the folder checks made before writing.
// Every area asks here instead of reading the environment itself.

#include <QString>

namespace tessaro::desktop {

// The local application data folder: the variable LOCALAPPDATA when it is set and not empty;
// otherwise AppData/Local in the home folder on Windows and the platform's generic data folder
// elsewhere (~/.local/share on Linux). Not created.
QString local_app_data_dir();
QString home_dir();
// The user's documents folder (the platform's own answer; <home>/Documents when it has none).
QString documents_dir();
QString current_dir();

// The path the program was started through (the first command-line argument), as given; empty
// before the application object exists.
QString program_start_path();
// The running program's executable file, links followed; empty when it cannot be found.
QString executable_path();
QString executable_dir();

// `path` made absolute against `base_dir` (when relative), the links of its existing part
// followed and "." and ".." removed; a part that does not exist yet is kept, cleaned.
QString resolve_path(const QString& path, const QString& base_dir);
inline QString resolve_path(const QString& path) { return resolve_path(path, current_dir()); }

// An existing folder that this process may create files in.
bool folder_is_writable(const QString& folder);
// The system's reason why this process may not create files in the existing `folder` ("Read-only
// file system", "Permission denied"); empty when it may, or when the system gives no reason.
QString folder_write_refusal(const QString& folder);

// Creates `folder` with every missing parent; an existing folder is no error. On failure returns
// false and, when `error` is given, the system's reason.
bool make_folder(const QString& folder, QString* error = nullptr);
// As make_folder, then restricts the folder itself to its owner (mode 0700 on Unix; an existing
// folder is narrowed too). For caches and state that other users of the machine must not read.
bool make_private_folder(const QString& folder, QString* error = nullptr);

}  // namespace tessaro::desktop
