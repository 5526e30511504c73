/*
 * Downloads one installer on a worker thread and gives it its final name only after it has passed
 * its checks. run first rejects release data that could not be verified, then streams the body
 * through a local event loop into a .part file and the hash together. Size, digest and signature
 * are checked before the rename, and the record that check_installer_before_run reads is written
 * last. Failures go through the fail lambda, which removes the partial file before reporting.
 */
#include "updates/installer_download_worker.h"

#include "platform/base/number_format.h"
#include "updates/installer_store.h"
#include "support/ui_text.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

namespace tessaro {

namespace {

// About the longest wait before a stalled download looks at the cancel flag again.
constexpr int INTERRUPTION_POLL_MS = 50;

QString cancelled_text() { return ui_choice("Đã hủy tải cập nhật.", "The update download was cancelled."); }

QString megabytes(long long bytes) { return fixed_point_text(static_cast<double>(bytes) / 1024.0 / 1024.0, 1); }

// Ends a run with exactly one report; the partial file goes first.
struct RunEnd {
    QString part_path;
    // True only while part_path names a file this run may delete: false until the path is built
    // and again after the rename.
    bool part_named = false;
    void discard_part() const {
        if (part_named) QFile::remove(part_path);
    }
};

}  // namespace

AppInstallerDownloadWorker::AppInstallerDownloadWorker(const AppRelease& release_, QObject* parent, UpdateEndpoints endpoints)
    : QThread(parent), release(release_), _endpoints(std::move(endpoints)) {}

QString AppInstallerDownloadWorker::installer_file_name(const AppRelease& release) {
    QString name = release.asset_name;
    if (name.isEmpty()) name = QStringLiteral("Tessaro-Trading-Simulator-v") + release.version.trimmed() + QStringLiteral("-Setup.exe");
    // Both separators count, so a/b\setup.exe gives setup.exe. Without either, both searches
    // return -1 and mid(0) keeps the whole name.
    name = name.mid(std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1);
    // A drive prefix has no separator to cut at: C:setup.exe becomes setup.exe.
    static const QRegularExpression drive(QStringLiteral("\\A[A-Za-z]:"));
    return name.remove(drive);
}

void AppInstallerDownloadWorker::run() {
    RunEnd end;
    const auto fail = [&](const QString& text) {
        end.discard_part();
        emit failed(text);
    };
    try {
        const QString version = release.version.trimmed();
        const QString url = release.url.trimmed();
        if (!installer_address_ok(url, _endpoints))
            return fail(ui_choice("Đường dẫn bộ cài không hợp lệ.", "The installer address is not valid."));
        static const QRegularExpression dotted(QStringLiteral("\\A\\d+(?:\\.\\d+){1,3}\\z"));
        if (!dotted.match(version).hasMatch())
            return fail(ui_choice("Phiên bản cập nhật không hợp lệ.", "The update version is not valid."));
        // Nothing is fetched that could not be verified afterwards.
        const long long expected_size = release.size;
        if (expected_size <= 0) return fail(installer_text_size_mismatch());
        const QString digest = release.digest.trimmed().toLower();
        if (!digest.startsWith(QLatin1String("sha256:"))) return fail(installer_text_digest_mismatch());
        // The digest was lowered above because toHex, compared with it later, yields lowercase.
        const QByteArray expected_digest = digest.mid(digest.indexOf(QLatin1Char(':')) + 1).toLatin1();

        const QDir folder(ensure_update_folder());
        const QString installer_path = folder.filePath(installer_file_name(release));
        end.part_path = installer_path + QStringLiteral(".part");
        end.part_named = true;
        QFile::remove(end.part_path);

        // Created inside run so that it belongs to this thread, whose local loop delivers its
        // signals.
        QNetworkAccessManager manager;
        manager.setTransferTimeout(INSTALLER_TRANSFER_TIMEOUT_MS);
        QNetworkRequest request{QUrl(url)};
        request.setRawHeader("User-Agent", "Tessaro-Update-Downloader");
        request.setRawHeader("Accept", "application/octet-stream");
        // Without it Qt asks for compressed bodies and decodes them: the bytes hashed must be
        // the bytes sent.
        request.setRawHeader("Accept-Encoding", "identity");
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setMaximumRedirectsAllowed(DOWNLOAD_MAX_REDIRECTS);
        std::unique_ptr<QNetworkReply> reply(manager.get(request));
        reply->setReadBufferSize(INSTALLER_BLOCK_BYTES);

        // exec returns on new data, on the end of the reply or on a poll tick. The for loop then
        // looks at the state afresh, so it does not matter which one it was.
        QEventLoop loop;
        connect(reply.get(), &QNetworkReply::readyRead, &loop, &QEventLoop::quit);
        connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer poll;
        poll.setInterval(INTERRUPTION_POLL_MS);
        connect(&poll, &QTimer::timeout, &loop, &QEventLoop::quit);
        poll.start();

        QFile part(end.part_path);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        QByteArray pending;
        long long received = 0;
        long long total = expected_size;
        // The file is closed before fail removes it, since Windows refuses to delete a file still
        // open here.
        const auto stop = [&](const QString& text) {
            reply->abort();
            part.close();
            fail(text);
        };
        for (;;) {
            if (isInterruptionRequested()) return stop(cancelled_text());
            const bool answered = reply->bytesAvailable() > 0 || reply->isFinished();
            // Runs once, at the first sign of an answer: part stays closed until error, status and
            // length have been accepted, so a refused reply creates no file.
            if (answered && !part.isOpen()) {
                if (reply->error() != QNetworkReply::NoError) return stop(reply->errorString());
                const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                if (status < 200 || status > 299) return stop(QStringLiteral("HTTP %1").arg(status));
                const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
                // A missing length is tolerated and total stays at the release size; a stated one
                // must equal it.
                if (length.isValid() && length.toLongLong() > 0) {
                    total = length.toLongLong();
                    if (total != expected_size) return stop(installer_text_size_mismatch());
                }
                if (!part.open(QIODevice::WriteOnly | QIODevice::Truncate)) return stop(part.errorString());
            }
            // Qt's buffer is emptied whenever it has data: it lets the next bytes in only then, and its
            // limit can reach the HTTP thread after the first bytes did, so waiting there for a whole
            // block could wait for ever. Blocks are then cut from what was taken.
            if (part.isOpen()) pending += reply->readAll();
            // Full blocks are cut while the reply runs, and the remainder only when it has
            // finished: a body of 2.5 MiB gives two blocks of 1 MiB and one of 0.5 MiB.
            while (part.isOpen() && (pending.size() >= INSTALLER_BLOCK_BYTES || (reply->isFinished() && !pending.isEmpty()))) {
                if (isInterruptionRequested()) return stop(cancelled_text());
                const QByteArray block = pending.left(INSTALLER_BLOCK_BYTES);
                pending.remove(0, block.size());
                if (part.write(block) != block.size()) return stop(part.errorString());
                hash.addData(block);
                received += block.size();
                // Ends an overlong body at the first block past the expected size instead of
                // filling the disk.
                if (received > expected_size) return stop(installer_text_size_mismatch());
                // Multiplied before the integer division: 1048576 of 4194304 bytes gives 25. The
                // cap of 99 keeps 100 for the report sent after verification, rename and record.
                const int percent = static_cast<int>(
                    total > 0 ? std::min<long long>(99, received * 100 / total) : std::min<long long>(99, received / INSTALLER_BLOCK_BYTES));
                const QString mb = megabytes(received);
                emit progress(percent, ui_choice(QStringLiteral("Đang tải Tessaro ") + version + QStringLiteral(" · ") + mb + QStringLiteral(" MB"),
                                                 QStringLiteral("Downloading Tessaro ") + version + QStringLiteral(" · ") + mb + QStringLiteral(" MB")));
            }
            // Finishing is not enough, as bytes may still wait in the reply or in pending. An
            // empty body also leaves here and fails the size check below.
            if (reply->isFinished() && reply->bytesAvailable() == 0 && pending.isEmpty()) break;
            loop.exec();
        }
        if (reply->error() != QNetworkReply::NoError) return stop(reply->errorString());
        // Buffered bytes may fail to reach the file only now, so the result is checked before
        // closing.
        if (!part.flush()) return stop(part.errorString());
        part.close();
        reply.reset();

        if (received != expected_size) return fail(installer_text_size_mismatch());
        if (received < INSTALLER_MIN_BYTES) return fail(installer_text_too_small());
        const QByteArray actual_digest = hash.result().toHex();
        if (actual_digest != expected_digest) return fail(installer_text_digest_mismatch());
        {
            // Reads the signature back from disk; the enclosing block closes the file again before
            // the rename.
            QFile check(end.part_path);
            if (!check.open(QIODevice::ReadOnly)) return fail(check.errorString());
            if (check.read(2) != "MZ") return fail(installer_text_not_windows());
        }
        std::error_code ec;
        // Both names are in the same folder, and an existing installer of that name is replaced.
        std::filesystem::rename(QFile::encodeName(end.part_path).toStdString(), QFile::encodeName(installer_path).toStdString(), ec);
        if (ec) return fail(QString::fromStdString(ec.message()));
        end.part_named = false;
        QString record_error;
        if (!write_installer_record(installer_path, received, actual_digest, &record_error)) {
            QFile::remove(installer_path);  // an installer without its record would never be run
            return fail(record_error);
        }
        emit progress(100, ui_choice(QStringLiteral("Đã tải xong Tessaro ") + version + QStringLiteral("."),
                                     QStringLiteral("Tessaro ") + version + QStringLiteral(" download complete.")));
        emit completed(installer_path, version);
    } catch (const std::exception& e) {
        fail(QString::fromUtf8(e.what()));
    }
}

}  // namespace tessaro
