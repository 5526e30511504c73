// Reading a response body in blocks when the network layer hands the body over piece by piece and
// lets the next piece in only once everything it holds has been read (Qt's read-buffer limit).

#include "datasets/dataset_http.h"
#include "platform/base/error.h"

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

}  // namespace
}  // namespace tessaro::test
