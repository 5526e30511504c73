/*
 * Holds one process-wide release address behind a mutex, so reads and writes may come from
 * different threads.
 */
#include "datasets/dataset_settings.h"

#include "datasets/constants.h"

#include <QMutex>

namespace tessaro {

namespace {

struct Settings {
    QMutex lock;
    QString release_base = QString::fromLatin1(DATASET_DEFAULT_RELEASE_BASE_URL);
};

Settings& settings() {
    static Settings s;
    return s;
}

}  // namespace

QString dataset_release_base_url() {
    QMutexLocker hold(&settings().lock);
    return settings().release_base;
}

void set_dataset_release_base_url(const QString& url) {
    QMutexLocker hold(&settings().lock);
    // `release_asset_url` appends the repository directly, so the closing slash is ensured here.
    settings().release_base = url.endsWith(QLatin1Char('/')) ? url : url + QLatin1Char('/');
}

}  // namespace tessaro
