/*
 * Fetches the release listing asynchronously and turns the body into a candidate or an error text.
 * start sends the request, _read gathers bytes as they come, and _finished ends the attempt once a
 * request was sent. The size cap and the time-out do not report themselves: they store a text in
 * failure and abort the reply, which leads to _finished, where that text outranks the network
 * error.
 */
#include "updates/app_release_checker.h"

#include "platform/base/error.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace tessaro {

AppReleaseChecker::AppReleaseChecker(QObject* parent, UpdateEndpoints endpoints)
    : QObject(parent), _endpoints(std::move(endpoints)), manager(new QNetworkAccessManager(this)), timer(new QTimer(this)) {
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, &AppReleaseChecker::_timeout);
}

void AppReleaseChecker::start() {
    const QUrl url(_endpoints.releases_api);
    if (url.scheme().toLower() != QLatin1String("https")) {
        // Checked before anything is sent; reported from the event loop like any other outcome.
        failure = QStringLiteral("Release address must use https");
        // The lambda is tied to this object, so it is dropped if the checker is destroyed before
        // the event loop runs it.
        QTimer::singleShot(0, this, [this] { emit result(std::nullopt, failure); });
        return;
    }
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/vnd.github+json");
    request.setRawHeader("User-Agent", "Tessaro-Update-Checker");
    // The cap counts the bytes the host sends, not a decoded body.
    request.setRawHeader("Accept-Encoding", "identity");
    // Redirects are followed, but not from https down to http, so the scheme check above holds for
    // the whole chain.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    reply = manager->get(request);
    connect(reply, &QNetworkReply::readyRead, this, &AppReleaseChecker::_read);
    connect(reply, &QNetworkReply::finished, this, &AppReleaseChecker::_finished);
    timer->start(RELEASE_CHECK_TIMEOUT_MS);
}

void AppReleaseChecker::_read() {
    if (!reply) return;
    if (reply->isOpen()) buffer.append(reply->readAll());  // an aborted reply is closed
    if (buffer.size() > RELEASE_CHECK_MAX_BYTES) {
        failure = QStringLiteral("Release response is too large");
        reply->abort();
    }
}

void AppReleaseChecker::_timeout() {
    // Set before the abort, because abort can run _finished before it returns.
    failure = QStringLiteral("Connection timed out");
    if (reply) reply->abort();
}

void AppReleaseChecker::_finished() {
    timer->stop();
    if (!reply) return;
    _read();
    QNetworkReply* done = reply;
    if (!done) return;  // _read's abort finished the reply already, nested
    // Cleared before result goes out, so a late readyRead or time-out finds no reply to touch.
    reply = nullptr;
    std::optional<AppRelease> candidate;
    QString error;
    if (!failure.isEmpty()) {
        error = failure;
    } else if (done->error() != QNetworkReply::NoError) {
        error = done->errorString();
    } else {
        try {
            const json::Document document = json::parse(std::string_view(buffer.constData(), static_cast<size_t>(buffer.size())));
            candidate = _select_app_release(document, _endpoints);
            if (!candidate) error = QStringLiteral("No compatible Windows installer found");
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
    }
    // Deferred, since this slot may still be running inside a signal of that reply.
    done->deleteLater();
    emit result(candidate, error);
}

}  // namespace tessaro
