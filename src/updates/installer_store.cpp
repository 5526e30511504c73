/*
 * Keeps the update folder and the small record beside an installer that lets the file on disk be
 * verified again later. write_installer_record stores size and SHA-256 after a download, and
 * check_installer_before_run later takes both from the file afresh and compares. The text
 * functions give the worker and this check the same wording for the same failure.
 */
#include "updates/installer_store.h"

#include "platform/base/error.h"
#include "platform/desktop/desktop_paths.h"
#include "support/ui_text.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tessaro {

QString update_folder_path() {
    return QDir(desktop::local_app_data_dir()).filePath(QStringLiteral("TESSARO PRO/TessaroUpdates"));
}

QString ensure_update_folder() {
    const QString folder = update_folder_path();
    QString error;
    // Callers get a path or an exception; without an error text the folder path itself becomes the
    // message.
    if (!desktop::make_private_folder(folder, &error)) throw Error(error.isEmpty() ? folder : error);
    return folder;
}

QString installer_text_size_mismatch() {
    return ui_choice("Dung lượng bộ cài tải về không khớp release.", "The downloaded installer size does not match the release.");
}
QString installer_text_too_small() {
    return ui_choice("Bộ cài tải về quá nhỏ hoặc không hợp lệ.", "The downloaded installer is too small or invalid.");
}
QString installer_text_digest_mismatch() {
    return ui_choice("SHA256 của bộ cài không khớp release.", "The installer's SHA-256 does not match the release.");
}
QString installer_text_not_windows() {
    return ui_choice("Tệp tải về không phải bộ cài Windows hợp lệ.", "The downloaded file is not a valid Windows installer.");
}
QString installer_text_not_found() {
    return ui_choice("Không tìm thấy bộ cài đã tải.", "The downloaded installer could not be found.");
}

QString installer_record_path(const QString& installer) { return installer + QStringLiteral(".sha256"); }

bool write_installer_record(const QString& installer, long long size, const QByteArray& sha256_hex, QString* error) {
    // QSaveFile writes to a temporary file and replaces the record on commit, so a failed write
    // leaves an earlier record as it was.
    QSaveFile file(installer_record_path(installer));
    const QByteArray text = "sha256:" + sha256_hex + "\nsize:" + QByteArray::number(size) + "\n";
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

namespace {

struct InstallerRecord {
    QByteArray sha256_hex;
    long long size = -1;
};

std::optional<InstallerRecord> read_record(const QString& installer) {
    QFile file(installer_record_path(installer));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    InstallerRecord record;
    // Reads at most 4096 bytes; unknown lines are ignored and a repeated key takes its last value.
    for (const QByteArray& line : file.read(4096).split('\n')) {
        if (line.startsWith("sha256:")) record.sha256_hex = line.mid(7).trimmed().toLower();
        if (line.startsWith("size:")) {
            bool ok = false;
            record.size = line.mid(5).trimmed().toLongLong(&ok);
            if (!ok) record.size = -1;
        }
    }
    // A SHA-256 digest is 32 bytes, so 64 hex digits. Only the length is tested here; other
    // characters would simply never match the computed digest.
    if (record.sha256_hex.size() != 64 || record.size <= 0) return std::nullopt;
    return record;
}

// A regular file owned by this user, not a link.
bool plain_own_file(const QString& path) {
#ifndef Q_OS_WIN
    struct stat st {};
    // lstat looks at the link itself, so a symbolic link fails the regular-file test instead of
    // passing for its target.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return false;
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
#else
    const QFileInfo info(path);
    return info.exists() && !info.isSymLink() && info.isFile();
#endif
}

}  // namespace

// Returns nullopt when the file may run, otherwise the text to show. The cheap tests come first,
// and the whole file is hashed only once its size matches the record.
std::optional<QString> check_installer_before_run(const QString& installer) {
    const QFileInfo info(installer);
    if (!plain_own_file(info.absoluteFilePath())) return installer_text_not_found();
    const QString folder = QFileInfo(update_folder_path()).canonicalFilePath();
    // canonicalFilePath resolves links and is empty for a missing path, so without the isEmpty
    // test two missing folders would compare equal. Files directly in the folder pass, those in a
    // subfolder do not.
    if (folder.isEmpty() || QFileInfo(info.absolutePath()).canonicalFilePath() != folder)
        return ui_choice("Bộ cài không nằm trong thư mục cập nhật.", "The installer is not in the update folder.");
    const auto record = read_record(info.absoluteFilePath());
    if (!record) return ui_choice("Bộ cài không có bản ghi kiểm tra.", "The installer has no verification record.");
    QFile file(info.absoluteFilePath());
    if (!file.open(QIODevice::ReadOnly)) return file.errorString();
    if (file.size() != record->size) return installer_text_size_mismatch();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) return file.errorString();
    if (hash.result().toHex() != record->sha256_hex) return installer_text_digest_mismatch();
    // Hashing left the position at the end, so the signature read must go back to the start.
    file.seek(0);
    if (file.read(2) != "MZ") return installer_text_not_windows();
    return std::nullopt;
}

}  // namespace tessaro
