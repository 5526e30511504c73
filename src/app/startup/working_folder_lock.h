#pragma once
// One running copy of the simulator per working folder. Every save writes a copy's whole state
// over the folder's files (settings, per-file state, usage journal), so two copies on one folder
// lose each other's trades without a word. The simulator takes a lock file in the folder before
// it opens anything in it and keeps it until it has closed; the intro and update helpers never
// open the folder and take no lock.

#include "app/constants.h"

#include <QLockFile>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tessaro {

class WorkingDirPrompt;

inline constexpr const char* WORKING_FOLDER_LOCK_FILE = ".tessaro.lock";
// The closing copy saves nothing; its lock goes as soon as its window has closed.
inline constexpr int RESTART_LOCK_WAIT_MS = 5000;

struct WorkingFolderLockOptions {
    // This copy was started by the restart of that copy: its lock is waited for first.
    bool restarted = false;
    int restart_wait_ms = RESTART_LOCK_WAIT_MS;
    // Runs once, before the first box is shown.
    std::function<void()> before_asking;
};

// A lock file of one running program: never stale by age, as a program may run for days; only a
// lock whose process has ended is stale and taken over. Not taken yet.
std::unique_ptr<QLockFile> program_lock(const QString& lock_file);
// The process id that `lock`, held by another program, names; absent when it cannot be read.
std::optional<qint64> lock_holder_pid(const QLockFile& lock);

// The options of this process from its environment; the restart mark is taken out of the
// environment, so the copies this one starts do not inherit it.
WorkingFolderLockOptions working_folder_lock_options_from_environment();

// Takes the lock of `folder` for this process. A lock whose process has ended is stale and taken
// over. A restarted copy first waits up to `restart_wait_ms` for the lock to be released. While
// another running copy holds it, `prompt` says that the folder is in use, naming the folder and
// the process id the lock holds, and offers to try again or to quit; a lock file that cannot be
// made is told the same way with the reason. The box speaks the interface language the folder's
// settings file names (read only), which the window has not yet set. Null when the trader chose
// to quit.
std::unique_ptr<QLockFile> lock_working_folder(const QString& folder, WorkingDirPrompt& prompt,
                                               const WorkingFolderLockOptions& options);

}  // namespace tessaro
