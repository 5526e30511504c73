#include "persistence/file_write.h"

#include "platform/base/error.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

namespace tessaro {

namespace {

std::filesystem::path fs_path(const QString& path) { return std::filesystem::path(path.toStdU16String()); }

void write_all(QFileDevice& file, const QByteArray& bytes, const QString& path) {
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw Error(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}

}  // namespace

void replace_file_atomically(const QString& path, const QByteArray& bytes) {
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
        } catch (...) {
            temp.close();
            QFile::remove(temp_path);
            throw;
        }
        temp.close();
    }
    std::error_code ec;
    std::filesystem::rename(fs_path(temp_path), fs_path(path), ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(fs_path(temp_path), ignored);
        throw Error(QStringLiteral("cannot replace %1: %2").arg(path, QString::fromStdString(ec.message())));
    }
}

void write_file_direct(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Error(QStringLiteral("cannot create %1: %2").arg(path, file.errorString()));
    write_all(file, bytes, path);
    file.close();
}

}  // namespace tessaro
