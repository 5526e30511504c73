#pragma once
// The installer download: a thread that fetches one release's Windows installer over https into
// the update folder, streaming it through SHA-256 in 1 MiB blocks, verifies the exact size, the
// digest and the "MZ" signature, and reports by queued signals (exactly one completed or failed).

#include "updates/app_release.h"

#include <QThread>

namespace tessaro {

inline constexpr int INSTALLER_BLOCK_BYTES = 1'048'576;
inline constexpr int INSTALLER_TRANSFER_TIMEOUT_MS = 45'000;
inline constexpr int DOWNLOAD_MAX_REDIRECTS = 5;

class AppInstallerDownloadWorker : public QThread {
    Q_OBJECT
public:
    explicit AppInstallerDownloadWorker(const AppRelease& release, QObject* parent = nullptr,
                                        UpdateEndpoints endpoints = read_update_endpoints());

    // The installer's file name: the last component of asset_name, or the default name.
    static QString installer_file_name(const AppRelease& release);

signals:
    void progress(int percent, const QString& message);
    void completed(const QString& path, const QString& version);
    void failed(const QString& message);

protected:
    void run() override;

private:
    const AppRelease release;
    const UpdateEndpoints _endpoints;
};

}  // namespace tessaro
