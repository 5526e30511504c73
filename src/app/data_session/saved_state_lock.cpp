/*
 * Claims a data file's saved state for one program by means of a lock file and a small note beside
 * it that names the holder. claim_saved_state tries the lock once, then either writes its own note
 * and returns a SavedStateLock, or reads the other holder's note to report who has it. The claim
 * lasts as long as the SavedStateLock object lives, since its destructor removes the note and
 * unlocks. The two text functions turn a reported holder into the message for the user.
 */
#include "app/data_session/saved_state_lock.h"

#include "app/startup/working_folder_lock.h"
#include "persistence/file_write.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "support/ui_catalogue.h"
#include "support/ui_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <utility>

namespace tessaro {

namespace {

// In both templates {0} is the data file, {1} the process id and {2} the working folder, the order
// in which holder_text passes them; a sentence may use them in another order.
const char* const HELD_TEXT =
    "Dữ liệu này đang được một bản Tessaro khác đang chạy mở (tiến trình {1}, thư mục làm việc {2}):\n{0}\n\n"
    "Hai bản cùng mở một dữ liệu sẽ ghi đè lệnh và tài khoản của nhau, nên bản này không mở dữ liệu đó và không "
    "lưu gì cho nó. Hãy đóng dữ liệu đó ở bản kia (chọn dữ liệu khác hoặc thoát) rồi chọn lại.";
const char* const TAKEN_TEXT =
    "Dữ liệu này đang được một bản Tessaro khác đang chạy mở (tiến trình {1}, thư mục làm việc {2}):\n{0}\n\n"
    "Bản này đã mở dữ liệu đó khi chưa khóa được phần lưu của nó, và bản kia đã mở nó sau đó. Hai bản cùng mở một "
    "dữ liệu sẽ ghi đè lệnh và tài khoản của nhau, nên từ giờ bản này không lưu gì cho nó nữa: những gì đặt ở đây sau "
    "lần lưu cuối sẽ không được lưu. Hãy đóng dữ liệu đó ở bản kia (chọn dữ liệu khác hoặc thoát) rồi chọn lại dữ "
    "liệu này ở đây để mở nó như bản kia đã lưu.";
const char* const UNKNOWN = "?";

QString note_path_of(const QString& lock_file) { return lock_file + QString::fromLatin1(SAVED_STATE_HOLDER_SUFFIX); }

// The holder note: the process id on the first line, the working folder on the second.
QByteArray note_text(qint64 pid, const QString& working_folder) {
    return QByteArray::number(pid) + '\n' + QDir::toNativeSeparators(working_folder).toUtf8() + '\n';
}

// The working folder the note beside a held lock names, when the note is the holder's own (a note
// left by an earlier holder names another process).
std::optional<QString> noted_folder(const QString& lock_file, std::optional<qint64> holder_pid) {
    if (!holder_pid) return std::nullopt;
    QFile note(note_path_of(lock_file));
    if (!note.open(QIODevice::ReadOnly)) return std::nullopt;
    // A complete note splits into three pieces, the id, the folder and an empty one after the last
    // newline; fewer than two means the note was cut short.
    const QList<QByteArray> lines = note.readAll().split('\n');
    // The lock is taken before the note is written, so for a moment an earlier holder's note can
    // lie beside a new holder's lock. Comparing the ids keeps that old folder out of the message.
    if (lines.size() < 2 || lines[0].trimmed() != QByteArray::number(*holder_pid)) return std::nullopt;
    const QString folder = QString::fromUtf8(lines[1]).trimmed();
    if (folder.isEmpty()) return std::nullopt;
    return folder;
}

}  // namespace

SavedStateLock::SavedStateLock(std::unique_ptr<QLockFile> lock, QString holder_note, QString data_file)
    : _lock(std::move(lock)), _holder_note(std::move(holder_note)), _data_file(std::move(data_file)) {}

QString SavedStateLock::lock_file() const { return _lock ? _lock->fileName() : QString(); }

SavedStateLock::~SavedStateLock() {
    // The note first: a program that takes the lock the moment it is free writes its own.
    if (!_holder_note.isEmpty()) QFile::remove(_holder_note);
    if (_lock) _lock->unlock();
}

SavedStateClaim claim_saved_state(const QString& lock_file, const QString& data_file, const QString& working_folder) {
    SavedStateClaim claim;
    try {
        // Without the folder no lock file can be made, so the claim goes back with neither a lock
        // nor a holder, which callers must tell apart from a held lock.
        create_folder(QFileInfo(lock_file).absolutePath());
    } catch (...) {
        log_caught_failure("claim_saved_state (the lock's folder)");
        return claim;
    }
    std::unique_ptr<QLockFile> lock = program_lock(lock_file);
    // A timeout of 0 means the call does not wait for a holder to let go.
    if (!lock->tryLock(0)) {
        if (lock->error() == QLockFile::LockFailedError) {
            SavedStateHolder holder;
            holder.pid = lock_holder_pid(*lock);
            // Needs the pid read just above; when that is absent the folder stays absent as well.
            holder.working_folder = noted_folder(lock_file, holder.pid);
            write_core_line(QStringLiteral("Another running copy holds the lock of the saved state of the data file %1 (%2)")
                                .arg(data_file, lock_file));
            claim.held_by = holder;
        } else {
            log_caught_failure("claim_saved_state",
                               std::make_exception_ptr(Error(QStringLiteral("the lock file %1 cannot be made").arg(lock_file))));
        }
        return claim;
    }
    const QString note = note_path_of(lock_file);
    try {
        // Written only once the lock is held, so a program that fails to get the lock never
        // replaces the holder's note.
        replace_file_atomically(note, note_text(QCoreApplication::applicationPid(), working_folder));
    } catch (...) {
        // The lock holds all the same; whoever finds it held is told the process without its folder.
        log_caught_failure("claim_saved_state (the holder note)");
    }
    // The note's path is passed on even when writing it failed; removing a file that does not
    // exist merely returns false in the destructor.
    claim.lock = std::make_unique<SavedStateLock>(std::move(lock), note, data_file);
    return claim;
}

namespace {

QString holder_text(const char* text, const QString& data_file, const SavedStateHolder& holder) {
    const QString process = holder.pid ? QString::number(*holder.pid) : QString::fromLatin1(UNKNOWN);
    const QString folder = holder.working_folder ? ui_data(*holder.working_folder) : QString::fromLatin1(UNKNOWN);
    return detail::fill_template(ui_text(text), {ui_data(QDir::toNativeSeparators(data_file)), process, folder});
}

}  // namespace

QString saved_state_held_text(const QString& data_file, const SavedStateHolder& holder) {
    return holder_text(HELD_TEXT, data_file, holder);
}

QString saved_state_taken_text(const QString& data_file, const SavedStateHolder& holder) {
    return holder_text(TAKEN_TEXT, data_file, holder);
}

}  // namespace tessaro
