#pragma once
// The catalogue of server datasets beside the data session: the dataset root and the manifest's
// address, the manifest the last fetch brought and its symbol table, the status the selector and
// the data centre show, and the manifest and sync workers in flight. The workers themselves are
// stopped through the data session's worker registry; here only which one is in flight is kept.
// It announces the end of each manifest fetch, after which the window rebuilds its selector.

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <optional>

class QThread;

namespace tessaro {

class DatasetCatalogue final : public QObject {
    Q_OBJECT

public:
    explicit DatasetCatalogue(QObject* parent = nullptr);

    // ---- readers ----
    const QString& data_root() const { return _data_root; }
    const QString& manifest_url() const { return _manifest_url; }
    // The last manifest taken; absent before the first one arrives.
    const std::optional<QVariantMap>& remote_manifest() const { return _remote_manifest; }
    // Symbol -> the server's entry, from the last manifest taken (empty when it had no table).
    const QVariantMap& remote_catalog() const { return _remote_catalog; }
    // "idle", "loading", "online", "cache" or "offline".
    const QString& status() const { return _status; }
    // Monotonic seconds of the last manifest taken; 0.0 before any.
    double last_fetch_s() const { return _last_fetch_s; }
    QThread* manifest_thread() const { return _manifest_thread; }
    QThread* sync_thread() const { return _sync_thread; }
    // Whether a manifest fetch should start now: none is in flight and, unless forced, the last
    // manifest is older than the refresh window (or there is none).
    bool fetch_due(bool force) const;

    // ---- operations ----
    // The root of the downloaded datasets and the manifest's address, from the settings.
    void set_data_root(const QString& root) { _data_root = root; }
    void set_manifest_url(const QString& url) { _manifest_url = url; }
    void mark_status(const QString& status) { _status = status; }
    // Keeps `manifest` and its symbol table, stamped on the program's monotonic clock.
    void take_manifest(const QVariantMap& manifest);
    // A manifest fetch ended: a manifest that came is taken (its status "cache" or "online"), a
    // failed fetch marks the server offline and keeps the catalogue it had. Announced.
    void end_manifest_fetch(bool success, const std::optional<QVariantMap>& manifest, bool from_cache);
    // The worker that fetches the manifest, or downloads a symbol, is in flight.
    void record_manifest_thread(QThread* worker) { _manifest_thread = worker; }
    void record_sync_thread(QThread* worker) { _sync_thread = worker; }
    // `worker` finished; a late notice of another worker leaves the one in flight.
    void forget_manifest_thread(QThread* worker);
    void forget_sync_thread(QThread* worker);
    // The sync reported its end: a new request may start before its thread has finished.
    void end_sync() { _sync_thread = nullptr; }

signals:
    void manifest_fetch_ended();

private:
    QString _data_root;
    QString _manifest_url;
    std::optional<QVariantMap> _remote_manifest;
    QVariantMap _remote_catalog;
    QString _status = QStringLiteral("idle");
    double _last_fetch_s = 0.0;
    QThread* _manifest_thread = nullptr;
    QThread* _sync_thread = nullptr;
};

}  // namespace tessaro
