#pragma once
// The dataset worker: one object carries out one action away from the GUI thread ("manifest":
// fetch the dataset manifest, falling back to the per-user cache; "sync": bring one symbol's
// monthly parts for a date range onto the disk and write its descriptor) and reports by queued
// signals: progress, then exactly one `completed`. It stops through `cancel`, checked before
// each part and each block of a download and during every wait of a request that began before
// the cancel; destroying a running worker cancels it and waits.

#include "datasets/constants.h"
#include "datasets/dataset_dates.h"
#include "support/json.h"

#include <QMetaType>
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>

namespace tessaro {

class DatasetHttpClient;
class DatasetResponse;

// The payload of a successful action: an ordered JSON object (manifest: `manifest`,
// `from_cache`, `network_error` when from the cache; sync: the nine keys of the sync result).
using DataClientResult = std::shared_ptr<const json::Document>;

class TessaroDataClientThread : public QThread {
    Q_OBJECT
public:
    // `manifest` that is not an object is kept as none; the symbol is trimmed (case kept); dates
    // set the other way round are swapped. Nothing is checked until the thread runs.
    TessaroDataClientThread(const QString& action, const QString& root_dir, const QString& manifest_url,
                            std::shared_ptr<const json::Document> manifest = nullptr, const QString& symbol = QString(),
                            OptDatasetTime start_date = std::nullopt, OptDatasetTime end_date = std::nullopt,
                            QObject* parent = nullptr);
    ~TessaroDataClientThread() override;

    void cancel();

    QString action;
    QString root_dir;
    QString manifest_url;
    std::shared_ptr<const json::Document> manifest;
    QString symbol;
    OptDatasetTime start_date;
    OptDatasetTime end_date;
    std::atomic_bool _cancelled{false};
    // The waits of the two requests (each wait for data, not the whole transfer).
    int manifest_timeout_s;
    int part_timeout_s;

    // A GET of `url` with the client's headers; on the calling thread's client.
    std::unique_ptr<DatasetResponse> _request(const QString& url, int timeout_s = DATASET_DEFAULT_TIMEOUT_S);
    static QString _sha256(const QString& path);
    static QString _manifest_cache_path();
    void _cleanup_legacy_manifest_cache() const;
    DataClientResult _fetch_manifest(bool quiet = false);
    QString _download_part(const QString& url, const QString& destination, const QString& expected_sha,
                           int base_progress, int span_progress);
    DataClientResult _sync_symbol();

signals:
    void progress(int value, const QString& message);
    void completed(const QString& action, bool success, const tessaro::DataClientResult& payload,
                   const QString& message);

protected:
    void run() override;

private:
    void check_cancel_during_download() const;
    std::unique_ptr<DatasetHttpClient> _http;
    std::atomic_bool _shutting_down{false};
    // Set on the worker's thread when a cancel stopped a request while it waited.
    bool _request_aborted = false;
};

}  // namespace tessaro

Q_DECLARE_METATYPE(tessaro::DataClientResult)
