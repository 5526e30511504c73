#pragma once
// The dataset client's HTTP requests: one GET with the client's fixed headers, https only, at
// most DATASET_MAX_REDIRECTS redirect hops (each target https too), TLS checks as Qt's default
// configuration has them, and a time-out on the connection and on every wait for data rather
// than on the whole transfer. The body is read in blocks; Qt's buffer is held to one block so a
// large body never piles up in memory, and emptied whenever it has data. Lives on one thread: the one that made the client.

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace tessaro {

// Called while a request waits; throws to stop it (a cancel request).
using DatasetWaitCheck = std::function<void()>;

class DatasetResponse {
public:
    DatasetResponse(QNetworkReply* reply, int timeout_s, DatasetWaitCheck check);
    ~DatasetResponse();
    DatasetResponse(const DatasetResponse&) = delete;
    DatasetResponse& operator=(const DatasetResponse&) = delete;

    // A response header as sent; absent when the response has none.
    std::optional<QByteArray> header(const char* name) const;
    // Up to `max_bytes`, blocking until that many arrived or the body ended; empty at its end.
    // Fails with tessaro::Error on a network error or a time-out.
    QByteArray read(qint64 max_bytes);
    // The address fit to be shown.
    QString shown_url() const;
    void close();

private:
    QPointer<QNetworkReply> _reply;
    // Taken from the reply but not yet handed out: at most one block plus what Qt held.
    QByteArray _pending;
    int _timeout_s;
    DatasetWaitCheck _check;
};

class DatasetHttpClient {
public:
    DatasetHttpClient();
    // Fails with tessaro::Error: a refused address or redirect, too many redirects, an HTTP
    // status outside 200 to 299, a network or TLS failure, a time-out, or what `check` throws.
    std::unique_ptr<DatasetResponse> open(const QString& url, int timeout_s, const DatasetWaitCheck& check = {});

private:
    std::unique_ptr<QNetworkAccessManager> _manager;
};

// The network layer's error text of a failed reply, with the address cut to its shown form.
QString dataset_reply_error(QNetworkReply* reply);
// What the trader is told of it: a sentence of the program's own before the network layer's text,
// "Không kết nối được với máy chủ dữ liệu: " for a request that got no answer, "Kết nối với máy
// chủ dữ liệu bị ngắt khi đang tải: " for a transfer cut short.
QString dataset_connection_failed(QNetworkReply* reply);
QString dataset_transfer_cut(QNetworkReply* reply);

namespace detail {
// Waits for a signal of `reply` (or its end) for at most `timeout_s`; false on a time-out.
bool wait_on_reply(QNetworkReply* reply, int timeout_s, const DatasetWaitCheck& check, const std::function<bool()>& done);
}  // namespace detail

}  // namespace tessaro
