#include "datasets/dataset_http.h"

#include "datasets/constants.h"
#include "datasets/dataset_names.h"
#include "platform/base/error.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkRequest>
#include <QTimer>

namespace tessaro {

namespace {

QNetworkRequest dataset_request(const QUrl& url) {
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", DATASET_USER_AGENT);
    request.setRawHeader("Accept", DATASET_ACCEPT);
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Pragma", "no-cache");
    // Qt would otherwise ask for a compressed body and inflate it without any bound.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    return request;
}

[[noreturn]] void refuse_address(const QUrl& url) {
    throw Error(QStringLiteral("Địa chỉ tải không hợp lệ (chỉ nhận https): ") + redacted_url(url));
}

}  // namespace

QString dataset_reply_error(QNetworkReply* reply) {
    QString text = reply->errorString();
    const QUrl url = reply->url();
    const QString shown = redacted_url(url);
    for (const QString& form : {url.toString(), url.toString(QUrl::FullyEncoded), url.toDisplayString()})
        if (!form.isEmpty()) text.replace(form, shown);
    return text;
}

QString dataset_connection_failed(QNetworkReply* reply) {
    return QStringLiteral("Không kết nối được với máy chủ dữ liệu: ") + dataset_reply_error(reply);
}

QString dataset_transfer_cut(QNetworkReply* reply) {
    return QStringLiteral("Kết nối với máy chủ dữ liệu bị ngắt khi đang tải: ") + dataset_reply_error(reply);
}

namespace detail {

bool wait_on_reply(QNetworkReply* reply, int timeout_s, const DatasetWaitCheck& check, const std::function<bool()>& done) {
    // The thread's dispatcher is driven directly rather than through a nested QEventLoop: a loop
    // returns at once on a thread whose quit() was asked for (the close asks every worker), which
    // turned this wait into a busy loop until the server answered or the time ran out.
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher) throw Error(QStringLiteral("Không chờ được máy chủ dữ liệu: luồng không có vòng sự kiện"));
    bool arrived = false;
    QObject guard;  // ends the connections with the wait
    QObject::connect(reply, &QNetworkReply::readyRead, &guard, [&arrived] { arrived = true; });
    QTimer poll;  // wakes the wait for `check` while the server says nothing
    poll.start(DATASET_CANCEL_POLL_MS);
    QElapsedTimer idle;
    idle.start();
    while (!done()) {
        if (check) check();
        if (idle.elapsed() >= qint64(timeout_s) * 1000) return false;
        dispatcher->processEvents(QEventLoop::WaitForMoreEvents);
        // Any data arriving counts as an answer: the time-out bounds each wait, not the transfer.
        if (arrived || reply->isFinished()) idle.restart();
        arrived = false;
    }
    return true;
}

}  // namespace detail

DatasetResponse::DatasetResponse(QNetworkReply* reply, int timeout_s, DatasetWaitCheck check)
    : _reply(reply), _timeout_s(timeout_s), _check(std::move(check)) {}

DatasetResponse::~DatasetResponse() { close(); }

std::optional<QByteArray> DatasetResponse::header(const char* name) const {
    if (!_reply || !_reply->hasRawHeader(name)) return std::nullopt;
    return _reply->rawHeader(name);
}

QString DatasetResponse::shown_url() const { return _reply ? redacted_url(_reply->url()) : QString(); }

QByteArray DatasetResponse::read(qint64 max_bytes) {
    if (!_reply) return {};
    QNetworkReply* reply = _reply;
    // What Qt holds is taken as soon as it arrives, whatever its size: Qt lets the next bytes in only
    // once its buffer has been emptied, and its limit can reach the HTTP thread after the first bytes
    // of a reused connection did, so waiting there for a whole block could wait for ever.
    const auto filled = [this, reply, max_bytes] {
        _pending += reply->readAll();
        return _pending.size() >= max_bytes || reply->isFinished();
    };
    if (!detail::wait_on_reply(reply, _timeout_s, _check, filled))
        throw Error(QStringLiteral("Hết thời gian chờ máy chủ: ") + shown_url());
    if (reply->isFinished() && reply->error() != QNetworkReply::NoError) throw Error(dataset_transfer_cut(reply));
    QByteArray block = _pending.left(max_bytes);
    _pending.remove(0, block.size());
    return block;
}

void DatasetResponse::close() {
    if (!_reply) return;
    QNetworkReply* reply = _reply;
    _reply = nullptr;
    if (!reply->isFinished()) reply->abort();
    delete reply;
}

DatasetHttpClient::DatasetHttpClient() : _manager(std::make_unique<QNetworkAccessManager>()) {
    _manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

std::unique_ptr<DatasetResponse> DatasetHttpClient::open(const QString& url_text, int timeout_s,
                                                         const DatasetWaitCheck& check) {
    QUrl url(url_text, QUrl::StrictMode);
    for (int hops = 0;; ++hops) {
        if (!is_https_url(url)) refuse_address(url);
        QNetworkReply* raw = _manager->get(dataset_request(url));
        raw->setReadBufferSize(DATASET_CHUNK_BYTES);
        auto response = std::make_unique<DatasetResponse>(raw, timeout_s, check);
        const bool answered = detail::wait_on_reply(raw, timeout_s, check, [raw] {
            return raw->isFinished() || raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        });
        if (!answered) throw Error(QStringLiteral("Hết thời gian chờ máy chủ: ") + redacted_url(url));
        const QVariant status_value = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status_value.isValid()) throw Error(dataset_connection_failed(raw));
        const int status = status_value.toInt();
        if (status >= 300 && status < 400 && raw->hasRawHeader("Location")) {
            const QUrl target = url.resolved(QUrl::fromEncoded(raw->rawHeader("Location")));
            if (!is_https_url(target)) refuse_address(target);
            if (hops + 1 > DATASET_MAX_REDIRECTS)
                throw Error(QStringLiteral("Quá nhiều lần chuyển hướng: ") + redacted_url(url));
            url = target;
            continue;
        }
        if (status < 200 || status > 299) {
            const QString reason = raw->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
            throw Error(QStringLiteral("HTTP %1 %2: %3").arg(status).arg(reason, redacted_url(url)));
        }
        return response;
    }
}

}  // namespace tessaro
