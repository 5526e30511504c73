#include "persistence/file_write.h"

#include "persistence/constants.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "support/clock.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <atomic>
#include <filesystem>
#include <system_error>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace tessaro {

namespace {

std::atomic<long long> fsync_count{0};
std::atomic<long long> rename_count{0};

std::filesystem::path fs_path(const QString& path) { return std::filesystem::path(path.toStdU16String()); }

void write_all(QFileDevice& file, const QByteArray& bytes, const QString& path) {
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw Error(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}

}  // namespace

void replace_file_atomically(const QString& path, const QByteArray& bytes, AtomicWriteOptions options) {
    const QFileInfo target(path);
    QString temp_path;
    {
        QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                            QStringLiteral(".XXXXXX.tmp"));
        temp.setAutoRemove(false);
        if (!temp.open()) throw Error(QStringLiteral("cannot create a temporary file for %1: %2").arg(path, temp.errorString()));
        temp_path = temp.fileName();
        try {
            write_all(temp, bytes, temp_path);
            if (options.fsync) {
#ifndef _WIN32
                (void)::fsync(temp.handle());
#endif
                ++fsync_count;
            }
        } catch (...) {
            temp.close();
            QFile::remove(temp_path);
            throw;
        }
        temp.close();
    }
    std::error_code ec;
    std::filesystem::rename(fs_path(temp_path), fs_path(path), ec);
    ++rename_count;
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(fs_path(temp_path), ignored);
        throw Error(QStringLiteral("cannot replace %1: %2").arg(path, QString::fromStdString(ec.message())));
    }
}

FileWriteCounters file_write_counters() { return {fsync_count.load(), rename_count.load()}; }

QString keep_rejected_file(const QString& path, const QString& reason, const QString& what_follows) {
    if (!QFileInfo::exists(path)) return QString();
    QString kept = path + QString::fromLatin1(REJECTED_SETTINGS_SUFFIX.data(), qsizetype(REJECTED_SETTINGS_SUFFIX.size()));
    if (QFileInfo::exists(kept)) {
        const QString stamped =
            kept + QLatin1Char('-') + QString::fromStdString(program_clock().now().strftime("%Y%m%d-%H%M%S"));
        kept = stamped;
        for (int n = 2; QFileInfo::exists(kept); ++n) kept = stamped + QLatin1Char('-') + QString::number(n);
    }
    // Without a kept copy the file must not be replaced: the save ends here.
    if (!QFile::copy(path, kept)) throw Error(QStringLiteral("cannot keep the rejected %1").arg(path));
    write_core_line(QStringLiteral("%1 could not be read (%2); it is kept as %3 and %4")
                        .arg(QFileInfo(path).fileName(), reason, QFileInfo(kept).fileName(), what_follows));
    return kept;
}

void write_file_direct(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Error(QStringLiteral("cannot create %1: %2").arg(path, file.errorString()));
    write_all(file, bytes, path);
    file.close();
}

}  // namespace tessaro
