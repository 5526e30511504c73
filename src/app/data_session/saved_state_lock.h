#pragma once
// One running program per data file's saved state. The per-file state (workspace and symbol
// state) lives under the per-user runtime-state root, keyed by the data file's path alone, while
// each program's settings live in its own working folder: two programs on two working folders
// with one data file loaded would write each other's account over without a word. A program
// takes this lock before it loads a data file and keeps it while the file is loaded; a program
// that finds it held loads nothing of that file, and is told which program and working folder
// hold it. The lock is the working-folder lock's kind: a lock whose program has ended is stale
// and taken over.

#include <QString>

#include <QtGlobal>

#include <memory>
#include <optional>

class QLockFile;

namespace tessaro {

// Beside the lock file: the holder's process id and working folder, for whoever finds it held.
inline constexpr const char* SAVED_STATE_HOLDER_SUFFIX = ".holder";

// The program holding a data file's lock; what it does not say is absent.
struct SavedStateHolder {
    std::optional<qint64> pid;
    std::optional<QString> working_folder;
    bool operator==(const SavedStateHolder&) const = default;
};

// A lock taken (by claim_saved_state); let go, with its holder note, when it is destroyed.
class SavedStateLock {
public:
    SavedStateLock(std::unique_ptr<QLockFile> lock, QString holder_note, QString data_file);
    ~SavedStateLock();
    SavedStateLock(const SavedStateLock&) = delete;
    SavedStateLock& operator=(const SavedStateLock&) = delete;

    // The data file whose saved state it locks, as it was asked for, and the lock file.
    const QString& data_file() const { return _data_file; }
    QString lock_file() const;

private:
    std::unique_ptr<QLockFile> _lock;
    QString _holder_note;
    QString _data_file;
};

// What a claim of a data file's saved state came to: the lock, or the other running program
// that holds it. Neither when no lock file could be made there (logged): the file is loaded all
// the same (a root that takes no file saves nothing of it either), and the program that holds it
// so asks for the lock again before each save of it (`unlocked` names the file then).
struct SavedStateClaim {
    std::unique_ptr<SavedStateLock> lock;
    std::optional<SavedStateHolder> held_by;
    std::optional<QString> unlocked;
};

// Takes the lock `lock_file` (its folder made as needed) of `data_file`'s saved state for this
// program, whose working folder is `working_folder`. Held by this process already (another
// window) counts as held by another program.
SavedStateClaim claim_saved_state(const QString& lock_file, const QString& data_file, const QString& working_folder);

// The text that tells the trader that `data_file` is not loaded because `holder` holds it.
QString saved_state_held_text(const QString& data_file, const SavedStateHolder& holder);
// The text that tells the trader that `data_file`, loaded here while its lock could not be made,
// is saved no more: `holder` took its lock since and has its own account of it.
QString saved_state_taken_text(const QString& data_file, const SavedStateHolder& holder);

}  // namespace tessaro
