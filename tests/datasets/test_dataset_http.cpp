// Reading a response body in blocks when the network layer hands the body over piece by piece and
// lets the next piece in only once everything it holds has been read (Qt's read-buffer limit).

#include "common/https_test_server.h"
#include "datasets/constants.h"
#include "datasets/dataset_http.h"
#include "platform/base/error.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkProxy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

namespace tessaro::test {
namespace {

// A reply that holds at most one piece of its body and releases the next one, on the next event
// loop turn, only after the piece it holds has been read to its end.
class PieceByPieceReply : public QNetworkReply {
public:
    PieceByPieceReply(QByteArray body, qint64 piece) : _body(std::move(body)), _piece(piece) {
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        schedule_release();
    }
    void abort() override { close(); }
    qint64 bytesAvailable() const override { return _held.size() + QNetworkReply::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 max_bytes) override {
        const qint64 n = std::min<qint64>(max_bytes, _held.size());
        std::copy_n(_held.constData(), n, data);
        _held.remove(0, n);
        if (_held.isEmpty()) schedule_release();
        return n;
    }

private:
    void schedule_release() {
        if (_release_pending) return;
        _release_pending = true;
        QTimer::singleShot(0, this, [this] {
            _release_pending = false;
            if (_body.isEmpty()) {
                if (isFinished()) return;
                setFinished(true);
                emit finished();
                return;
            }
            _held = _body.left(_piece);
            _body.remove(0, _held.size());
            emit readyRead();
        });
    }

    QByteArray _body;
    QByteArray _held;
    qint64 _piece;
    bool _release_pending = false;
};

QByteArray pattern(qsizetype size) {
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + 5) & 0xff);
    return bytes;
}

TEST(DatasetResponseRead, WholeBlocksComeFromPiecesThatArriveOnlyOnceTheHeldOneIsRead) {
    constexpr qint64 BLOCK = 1048576;
    const QByteArray body = pattern(2500000);
    DatasetResponse response(new PieceByPieceReply(body, 128 * 1024), 2, {});
    QByteArray joined;
    QList<qsizetype> sizes;
    for (;;) {
        QByteArray block;
        ASSERT_NO_THROW(block = response.read(BLOCK));
        if (block.isEmpty()) break;
        sizes.push_back(block.size());
        joined += block;
    }
    EXPECT_EQ(sizes, (QList<qsizetype>{BLOCK, BLOCK, 2500000 - 2 * BLOCK}));
    EXPECT_EQ(joined, body);
}

// A server that answers late is waited for without a busy loop, also on a thread whose quit() was
// asked for while it had no event loop of its own (as the close asks every worker): the wait
// wakes about once per poll interval, which the count of `check` calls shows.
TEST(DatasetHttpWait, LateAnswerIsAwaitedWithoutSpinning) {
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    trust_test_ca();
    QTemporaryDir served;
    {
        QFile file(QDir(served.path()).filePath("part.bin"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pattern(4096));
    }
    HttpsTestServer server(served.path());
    for (const bool quit_asked : {false, true}) {
        SCOPED_TRACE(quit_asked ? "quit asked" : "plain thread");
        long checks = 0;
        qint64 elapsed_ms = 0;
        QByteArray body;
        QString failure;
        std::unique_ptr<QThread> worker(QThread::create([&] {
            if (quit_asked) QThread::currentThread()->quit();
            QElapsedTimer clock;
            clock.start();
            try {
                DatasetHttpClient client;
                auto response = client.open(server.url("late/part.bin"), 20, [&checks] { ++checks; });
                for (QByteArray block; !(block = response->read(1 << 20)).isEmpty();) body += block;
            } catch (const std::exception& e) {
                failure = QString::fromUtf8(e.what());
            }
            elapsed_ms = clock.elapsed();
        }));
        worker->start();
        ASSERT_TRUE(worker->wait(60'000));
        EXPECT_EQ(failure, QString());
        EXPECT_EQ(body, pattern(4096));
        EXPECT_GE(elapsed_ms, 1400);
        // One wake-up per poll interval, a few for the connection's own signals; a busy loop makes
        // tens of thousands.
        EXPECT_LE(checks, elapsed_ms / DATASET_CANCEL_POLL_MS + 40) << elapsed_ms << " ms";
    }
}

}  // namespace
}  // namespace tessaro::test
