/*
 * Decides when the server's manifest should be fetched again and keeps what the last fetch
 * brought. A caller asks fetch_due, records its worker and reports the end through
 * end_manifest_fetch, which stores the manifest and the status before it emits the signal, so
 * listeners read the new state.
 */
#include "app/data_session/dataset_catalogue.h"

#include "support/clock.h"

#include <QThread>

namespace tessaro {

namespace {

// An unforced refresh fetches again only once the last manifest is this old.
inline constexpr double MANIFEST_REFRESH_WINDOW_S = 60.0;

}  // namespace

DatasetCatalogue::DatasetCatalogue(QObject* parent) : QObject(parent) {}

bool DatasetCatalogue::fetch_due(bool force) const {
    if (_manifest_thread && _manifest_thread->isRunning()) return false;
    // Before the first manifest _last_fetch_s is still 0.0 and its age would mean nothing, so
    // absence alone decides.
    if (force || !_remote_manifest) return true;
    return program_clock().monotonic_seconds() - _last_fetch_s >= MANIFEST_REFRESH_WINDOW_S;
}

void DatasetCatalogue::take_manifest(const QVariantMap& manifest) {
    _remote_manifest = manifest;
    const QVariant symbols = manifest.value(QStringLiteral("symbols"));
    // A symbols value that is not a map empties the table instead of leaving the previous
    // manifest's entries beside the new manifest.
    _remote_catalog = symbols.typeId() == QMetaType::QVariantMap ? symbols.toMap() : QVariantMap();
    _last_fetch_s = program_clock().monotonic_seconds();
}

void DatasetCatalogue::end_manifest_fetch(bool success, const std::optional<QVariantMap>& manifest, bool from_cache) {
    if (!success) {
        mark_status(QStringLiteral("offline"));
    } else if (manifest) {
        take_manifest(*manifest);
        mark_status(from_cache ? QStringLiteral("cache") : QStringLiteral("online"));
    }
    emit manifest_fetch_ended();
}

void DatasetCatalogue::forget_manifest_thread(QThread* worker) {
    if (_manifest_thread == worker) _manifest_thread = nullptr;
}

void DatasetCatalogue::forget_sync_thread(QThread* worker) {
    if (_sync_thread == worker) _sync_thread = nullptr;
}

}  // namespace tessaro
