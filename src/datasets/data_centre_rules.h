#pragma once
// What the data centre shows, without its widgets: the size texts of the local table, the
// local Parquet files in their order, the period a server dataset covers, whether the server
// holds newer data than the local copy (the newest part's digest, cached by the file's path,
// size and modification time so an unchanged disk is never hashed twice), and the signature
// that tells the poll when the catalogue changed.

#include "datasets/dataset_dates.h"
#include "support/json.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <map>
#include <tuple>
#include <vector>

namespace tessaro {

// "0 B", "1.2 KB", "1024.0 MB", "5.50 GB": steps of 1024, no unit above GB, ties to even.
QString format_data_size(long long size);

struct LocalDataFile {
    QString name;    // the file name without its last extension
    QString format;  // the last extension, upper case, without the dot
    long long size_bytes = 0;
    QString path;
};
// Every "*.parquet" (any case) directly in the folder, by lower-cased name in code-point order;
// none for a missing or unreadable folder. A size that cannot be read is 0.
std::vector<LocalDataFile> local_data_files(const QString& folder);

// The entry's coverage keys, each side filled from its file items when missing.
DatasetBounds server_bounds(const json::Value* meta);

// SHA-256 of whole files, remembered by (path, size, modification time).
class PartDigestCache {
public:
    // Lower-case hex; fails with tessaro::Error when the file cannot be read.
    QString sha256(const QString& path);
    long long bytes_hashed() const { return _bytes_hashed; }

private:
    std::map<std::tuple<QString, qint64, qint64>, QString> _digests;
    long long _bytes_hashed = 0;
};

// Whether the host holds data the copy described at `descriptor_path` lacks: its newest part
// missing or unlike the host's digest; without a digest, a later host `coverage_end`.
bool server_has_newer_data(const QString& descriptor_path, const json::Value* meta, PartDigestCache& digests);

// The status line of the server tab; an unknown status is shown as itself.
QString server_status_text(const QString& status);

// The poll's view of the catalogue: status, sorted symbols, and each symbol's `updated_at` and
// `coverage_end`.
struct CatalogueSignature {
    QString status;
    QStringList symbols;
    std::vector<std::tuple<QString, QString, QString>> stamps;
    bool operator==(const CatalogueSignature&) const = default;
};

}  // namespace tessaro
