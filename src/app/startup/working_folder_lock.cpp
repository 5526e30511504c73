/*
 * Guards a working folder with a QLockFile, so that one running program at a time gets past
 * lock_working_folder with it. A restarted copy first gets a timed wait; failing that, or on an
 * ordinary start, a loop tries the lock and asks the prompt after each failure. The caller must
 * keep the returned pointer for as long as it uses the folder, because destroying a QLockFile
 * releases its lock. A null result means the prompt was declined and no lock is held.
 */
#include "app/startup/working_folder_lock.h"

#include "persistence/app_config.h"
#include "platform/base/core_log.h"
#include "support/folders.h"
#include "support/ui_catalogue.h"
#include "support/ui_language.h"
#include "support/ui_text.h"

#include <QDir>

namespace tessaro {

namespace {

const char* const IN_USE_TITLE = "Thư mục làm việc đang được dùng";
const char* const IN_USE_TEXT =
    "Thư mục làm việc này đang được một bản Tessaro khác đang chạy sử dụng (tiến trình {1}):\n{0}\n\nHai bản "
    "cùng ghi vào một thư mục sẽ ghi đè lệnh và tài khoản của nhau. Hãy đóng bản kia rồi bấm \"Thử lại\", hoặc "
    "bấm \"Thoát\".";
const char* const NO_LOCK_TITLE = "Không mở được thư mục làm việc";
const char* const NO_LOCK_TEXT =
    "Không tạo được tệp khóa trong thư mục làm việc:\n{0}\n\nLý do: {1}\n\nHãy khắc phục rồi bấm \"Thử lại\", hoặc "
    "bấm \"Thoát\".";
const char* const UNKNOWN_REASON = "Lỗi không xác định.";
const char* const RETRY = "Thử lại";
const char* const QUIT = "Thoát";

// The holder is read while the box text is built; when no process id can be had, the text shows
// "?" in its place.
QString in_use_text(const QString& folder, const QLockFile& lock) {
    const std::optional<qint64> pid = lock_holder_pid(lock);
    const QString process = pid ? QString::number(*pid) : QStringLiteral("?");
    return detail::fill_template(ui_text(IN_USE_TEXT), {ui_data(QDir::toNativeSeparators(folder)), process});
}

// Only a permission error is passed to folder_write_reason for an explanation; other errors get
// the general reason.
QString no_lock_text(const QString& folder, QLockFile::LockError error) {
    const QString reason = error == QLockFile::PermissionError ? folder_write_reason(folder) : ui_text(UNKNOWN_REASON);
    return detail::fill_template(ui_text(NO_LOCK_TEXT), {ui_data(QDir::toNativeSeparators(folder)), reason});
}

}  // namespace

std::unique_ptr<QLockFile> program_lock(const QString& lock_file) {
    auto lock = std::make_unique<QLockFile>(lock_file);
    // By default QLockFile treats a lock older than 30 seconds as stale, which would let a second
    // copy take over during a long session.
    lock->setStaleLockTime(0);
    return lock;
}

std::optional<qint64> lock_holder_pid(const QLockFile& lock) {
    qint64 pid = 0;
    QString host, application;
    if (!lock.getLockInfo(&pid, &host, &application) || pid <= 0) return std::nullopt;
    return pid;
}

WorkingFolderLockOptions working_folder_lock_options_from_environment() {
    WorkingFolderLockOptions options;
    // The mark is read before it is removed; in the other order a restart would look like an
    // ordinary start.
    options.restarted = qEnvironmentVariableIsSet(RESTART_OF_ENV);
    qunsetenv(RESTART_OF_ENV);
    return options;
}

std::unique_ptr<QLockFile> lock_working_folder(const QString& folder, WorkingDirPrompt& prompt,
                                               const WorkingFolderLockOptions& options) {
    std::unique_ptr<QLockFile> lock = program_lock(QDir(folder).filePath(QString::fromLatin1(WORKING_FOLDER_LOCK_FILE)));
    // A timeout here is not final: control falls into the loop below, which asks as it does for an
    // ordinary start.
    if (options.restarted && lock->tryLock(options.restart_wait_ms)) return lock;
    bool asked = false;
    for (;;) {
        if (lock->tryLock(0)) return lock;
        // Worked out anew each round, so the box changes its message when the cause changes
        // between two tries.
        const bool in_use = lock->error() == QLockFile::LockFailedError;
        if (!asked) {
            if (options.before_asking) options.before_asking();
            // Told before the window has read its settings, the notice is told in the language
            // they name all the same: the folder's settings file is only read here, the window
            // sets the language from it again when it loads them.
            if (const std::optional<QString> language = stored_ui_language(settings_file_in(folder)))
                set_ui_language(*language);
            write_core_line(QStringLiteral("The working folder %1 is not opened: %2")
                                .arg(folder, in_use ? QStringLiteral("another running copy holds its lock")
                                                    : QStringLiteral("its lock file cannot be made")));
        }
        asked = true;
        const QString title = ui_text(in_use ? IN_USE_TITLE : NO_LOCK_TITLE);
        const QString text = in_use ? in_use_text(folder, *lock) : no_lock_text(folder, lock->error());
        if (!prompt.retry(title, text, ui_text(RETRY), ui_text(QUIT))) return nullptr;
    }
}

}  // namespace tessaro
