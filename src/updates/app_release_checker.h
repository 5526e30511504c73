#pragma once
// One release check: a GET of the release listing on the GUI thread, bounded by a 12 s time-out
// and a 4 MiB cap, whose body selects the newest installer release. Emits result exactly once.

#include "updates/app_release.h"

#include <QByteArray>
#include <QObject>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace tessaro {

inline constexpr int RELEASE_CHECK_TIMEOUT_MS = 12'000;
inline constexpr qint64 RELEASE_CHECK_MAX_BYTES = 4'194'304;

class AppReleaseChecker : public QObject {
    Q_OBJECT
public:
    explicit AppReleaseChecker(QObject* parent = nullptr, UpdateEndpoints endpoints = read_update_endpoints());
    virtual void start();

    // The body received so far (its peak is what the size cap bounds).
    const QByteArray& received() const { return buffer; }

signals:
    void result(const std::optional<tessaro::AppRelease>& candidate, const QString& error);

private:
    void _read();
    void _timeout();
    void _finished();

    UpdateEndpoints _endpoints;
    QNetworkAccessManager* manager = nullptr;
    QNetworkReply* reply = nullptr;
    QTimer* timer = nullptr;
    QByteArray buffer;
    QString failure;
};

}  // namespace tessaro
