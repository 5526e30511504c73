/*
 * Answers where the program's folders and its own file are, and creates or checks folders before
 * something is written there. Path texts go through to_fs_path and from_fs_path whenever
 * std::filesystem does the work, so both sides agree on the encoding. Failures come back as a
 * false result or an empty text with the system's reason, not as exceptions from the file calls,
 * which are given an error code to fill.
 */
#include "platform/desktop/desktop_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryFile>

#include <cerrno>
#include <filesystem>
#include <system_error>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace tessaro::desktop {

namespace fs = std::filesystem;

namespace {

// Unix paths are bytes in the encoding QFile uses; Windows paths are wide text with backslashes.
// from_fs_path reverses this.
fs::path to_fs_path(const QString& path) {
#ifdef Q_OS_WIN
    return fs::path(QDir::toNativeSeparators(path).toStdWString());
#else
    return fs::path(QFile::encodeName(path).toStdString());
#endif
}

QString from_fs_path(const fs::path& path) {
#ifdef Q_OS_WIN
    return QDir::fromNativeSeparators(QString::fromStdWString(path.native()));
#else
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
#endif
}

QString reason_of(const std::error_code& code) { return QString::fromLocal8Bit(code.message()); }

// Returns false so that a caller can store the reason and leave in one statement; a null error
// drops the reason.
bool fail(QString* error, const std::error_code& code) {
    if (error) *error = reason_of(code);
    return false;
}

}  // namespace

QString home_dir() { return QDir::homePath(); }

QString local_app_data_dir() {
    // The variable is honoured on every platform, so setting it moves the folder on Linux as well.
    const QString configured = qEnvironmentVariable("LOCALAPPDATA");
    if (!configured.isEmpty()) return QDir::cleanPath(QDir::fromNativeSeparators(configured));
#ifdef Q_OS_WIN
    return home_dir() + QStringLiteral("/AppData/Local");
#else
    const QString generic = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return generic.isEmpty() ? home_dir() + QStringLiteral("/.local/share") : generic;
#endif
}

QString documents_dir() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? home_dir() + QStringLiteral("/Documents") : documents;
}

QString current_dir() { return QDir::currentPath(); }

QString program_start_path() {
    // Qt knows the arguments only while an application object exists.
    if (!QCoreApplication::instance()) return {};
    return QCoreApplication::arguments().value(0);
}

QString executable_path() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
#ifdef Q_OS_LINUX
    // Before the application object exists, Linux still names the running file through this link.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
#else
    return {};
#endif
}

QString executable_dir() {
    const QString file = executable_path();
    // An empty path must stay empty, since QFileInfo would place it in the current folder.
    return file.isEmpty() ? QString() : QFileInfo(file).absolutePath();
}

QString resolve_path(const QString& path, const QString& base_dir) {
    fs::path target = to_fs_path(path);
    // With the base "/home/u", "a/../b" becomes "/home/u/b" when a is no link.
    if (target.is_relative()) target = to_fs_path(base_dir) / target;
    std::error_code code;
    const fs::path resolved = fs::weakly_canonical(target, code);
    // When the links cannot be followed, for instance in a loop, the path is only cleaned as text.
    if (code) return QDir::cleanPath(from_fs_path(target));
    return QDir::cleanPath(from_fs_path(resolved));
}

bool folder_is_writable(const QString& folder) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return false;
#ifdef Q_OS_WIN
    // The access test of Windows ignores folder permissions; only a real file tells.
    QTemporaryFile probe(folder + QStringLiteral("/.tessaro-write-test-XXXXXX"));
    // The probe file is removed again when probe goes out of scope.
    return probe.open();
#else
    return ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
#endif
}

QString folder_write_refusal(const QString& folder) {
#ifdef Q_OS_WIN
    QTemporaryFile probe(folder + QStringLiteral("/.tessaro-write-test-XXXXXX"));
    return probe.open() ? QString() : probe.errorString();
#else
    if (::access(QFile::encodeName(folder).constData(), W_OK) == 0) return QString();
    return QString::fromStdString(std::generic_category().message(errno));
#endif
}

bool make_folder(const QString& folder, QString* error) {
    // An empty name is refused here rather than passed on to the file system.
    if (folder.isEmpty()) return fail(error, std::make_error_code(std::errc::invalid_argument));
    const fs::path target = to_fs_path(folder);
    std::error_code code;
    // A missing folder may leave an error in code; create_directories sets it anew.
    if (fs::is_directory(target, code)) return true;
    fs::create_directories(target, code);
    if (code) return fail(error, code);
    // Success is reported only once the path really is a folder, not some other kind of file.
    if (!fs::is_directory(target, code)) return fail(error, std::make_error_code(std::errc::not_a_directory));
    return true;
}

bool make_private_folder(const QString& folder, QString* error) {
    if (!make_folder(folder, error)) return false;
#ifndef Q_OS_WIN
    std::error_code code;
    // replace sets exactly these bits, so rights of group and others on an existing folder go
    // away. If that fails the result is false, although the folder is there.
    fs::permissions(to_fs_path(folder), fs::perms::owner_all, fs::perm_options::replace, code);
    if (code) return fail(error, code);
#endif
    return true;
}

}  // namespace tessaro::desktop
