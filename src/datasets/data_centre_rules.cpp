// The data centre's rules over the disk and the catalogue; see data_centre_rules.h.

#include "datasets/data_centre_rules.h"

#include "datasets/dataset_local.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/base/number_format.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace tessaro {

namespace {

// Files are hashed one block of this size at a time, so memory use does not grow with the file.
constexpr qint64 DIGEST_CHUNK_BYTES = 1048576;

QString fixed(double value, int decimals, const char* unit) {
    return fixed_point_text(value, decimals) + QLatin1Char(' ') + QLatin1StringView(unit);
}

// Strictly earlier. Times that cannot be compared give false whichever way round they are passed,
// so in server_bounds such a value never replaces the bound already held.
bool earlier(const DatasetTime& a, const DatasetTime& b) {
    try {
        return compare_dataset_times(a, b) < 0;
    } catch (const Error&) {
        log_caught_failure("comparing dataset times");
        return false;
    }
}

// A key's text as the sort of the newest part reads it: missing is empty, null is "None".
QString sort_text(const json::Value& item, const char* key) {
    const json::Value* value = json::find(item, key);
    return value ? json_text_of(*value) : QString();
}

}  // namespace

// The unit is chosen from the exact byte count before rounding: 1023 gives "1023 B", 1536 gives
// "1.5 KB", and 1048575, one byte short of the next step, gives "1024.0 KB". A negative size is
// shown as "0 B".
QString format_data_size(long long size) {
    constexpr double KB = 1024.0, MB = KB * 1024.0, GB = MB * 1024.0;
    if (size >= (1LL << 30)) return fixed(double(size) / GB, 2, "GB");
    if (size >= (1LL << 20)) return fixed(double(size) / MB, 1, "MB");
    if (size >= (1LL << 10)) return fixed(double(size) / KB, 1, "KB");
    return QString::number(std::max(0LL, size)) + QStringLiteral(" B");
}

std::vector<LocalDataFile> local_data_files(const QString& folder) {
    std::vector<LocalDataFile> files;
    QDir dir(folder);
    // The empty name is tested on its own because QDir reads it as the current folder, which
    // exists and would be listed.
    if (folder.isEmpty() || !dir.exists()) return files;
    // Folders, hidden and system entries are asked for too, so a directory whose name ends in
    // .parquet gets a row like a file.
    const QStringList names = dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden |
                                            QDir::System, QDir::NoSort);
    for (const QString& name : names) {
        if (!name.endsWith(QStringLiteral(".parquet"), Qt::CaseInsensitive)) continue;
        const QString path = dir.filePath(name);
        const QFileInfo info(path);
        // The suffix test above guarantees a dot. Only the last one splits the name: "a.b.parquet"
        // becomes name "a.b" and format "PARQUET".
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        files.push_back({name.left(dot), name.mid(dot + 1).toUpper(), info.exists() ? info.size() : 0, path});
    }
    // Names that differ only in case have equal keys here and keep the order in which the folder
    // listed them.
    std::stable_sort(files.begin(), files.end(), [](const LocalDataFile& a, const LocalDataFile& b) {
        const QString ka = (a.name + QLatin1Char('.') + a.format).toLower();
        const QString kb = (b.name + QLatin1Char('.') + b.format).toLower();
        return ka < kb;  // QString compares UTF-16 units, which is code-point order outside surrogates
    });
    return files;
}

// Each side is settled separately: with coverage_start present and coverage_end missing, the start
// stays as given and the end becomes the latest end among the file items. Both sides stay absent
// when neither source has a date.
DatasetBounds server_bounds(const json::Value* meta) {
    if (!meta || !meta->IsObject()) return {std::nullopt, std::nullopt};
    OptDatasetTime start = _tessaro_parse_date_value(json::find(*meta, "coverage_start"));
    OptDatasetTime end = _tessaro_parse_date_value(json::find(*meta, "coverage_end"));
    if (start && end) return {start, end};
    OptDatasetTime first, last;
    if (const json::Value* files = json::find(*meta, "files"); files && files->IsArray())
        for (const json::Value& item : files->GetArray()) {
            if (!item.IsObject()) continue;
            DatasetBounds bounds;
            try {
                bounds = _tessaro_file_bounds(item);
            } catch (const Error&) {
                log_caught_failure("reading a dataset file's bounds");
                continue;  // a month that makes no date bounds nothing
            }
            if (bounds.first && (!first || earlier(*bounds.first, *first))) first = bounds.first;
            if (bounds.second && (!last || earlier(*last, *bounds.second))) last = bounds.second;
        }
    if (!start) start = first;
    if (!end) end = last;
    return {start, end};
}

QString PartDigestCache::sha256(const QString& path) {
    const QFileInfo info(path);
    // A changed size or modification time makes a new key, so the file is hashed again; the digest
    // under the old key stays in the map for the life of the cache.
    const auto key = std::make_tuple(info.absoluteFilePath(), info.size(), info.lastModified().toMSecsSinceEpoch());
    if (auto it = _digests.find(key); it != _digests.end()) return it->second;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw Error(file.errorString() + QStringLiteral(": ") + path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    while (true) {
        const QByteArray block = file.read(DIGEST_CHUNK_BYTES);
        if (block.isEmpty()) break;
        _bytes_hashed += block.size();
        hash.addData(block);
    }
    // read() returns an empty block on failure as well as at the end of the file. Checking here,
    // before the digest is stored, keeps the hash of a half-read file out of the cache.
    if (file.error() != QFileDevice::NoError) throw Error(file.errorString() + QStringLiteral(": ") + path);
    const QString digest = QString::fromLatin1(hash.result().toHex());
    _digests[key] = digest;
    return digest;
}

// Without a local descriptor there is no copy to be outdated, so the answer is false. Otherwise
// only the newest remote part is compared; older parts that are missing or different do not affect
// the result.
bool server_has_newer_data(const QString& descriptor_path, const json::Value* meta, PartDigestCache& digests) {
    if (descriptor_path.isEmpty() || !QFileInfo::exists(descriptor_path) || !meta || !meta->IsObject()) return false;
    std::vector<const json::Value*> remote;
    if (const json::Value* files = json::find(*meta, "files"); files && files->IsArray())
        for (const json::Value& item : files->GetArray()) {
            if (!item.IsObject()) continue;
            const json::Value* file = json::find(item, "file");
            // Items without a usable file name are dropped here, which is what lets the code below
            // dereference the "file" member without a null check.
            if (!file || file->IsNull() || (file->IsString() && file->GetStringLength() == 0)) continue;
            remote.push_back(&item);
        }
    if (remote.empty()) return false;
    // Stable sort, last of equal pairs wins: the newest is the last element of the sorted list.
    std::stable_sort(remote.begin(), remote.end(), [](const json::Value* a, const json::Value* b) {
        const auto ka = std::make_pair(sort_text(*a, "period"), sort_text(*a, "file"));
        const auto kb = std::make_pair(sort_text(*b, "period"), sort_text(*b, "file"));
        return ka < kb;
    });
    const json::Value& newest = *remote.back();
    QString file_text = json_text_of(*json::find(newest, "file"));
    // Only the piece after the last slash is looked up in the parts folder; a value ending in a
    // slash leaves nothing, and the answer is then false.
    const QString filename = file_text.mid(file_text.lastIndexOf(QLatin1Char('/')) + 1);
    if (filename.isEmpty()) return false;
    const QString local_path = QFileInfo(descriptor_path).dir().filePath(QStringLiteral("parts/") + filename);
    if (!QFileInfo::exists(local_path)) return true;
    const json::Value* sha = json::find(newest, "sha256");
    const QString expected = json_is_set(sha) ? json_text_of(*sha).trimmed().toLower() : QString();
    if (!expected.isEmpty()) {
        try {
            // When the host gives a digest, it decides alone and the coverage dates below are not
            // consulted.
            return digests.sha256(local_path) != expected;
        } catch (const Error&) {
            log_caught_failure("checking a dataset part's SHA-256");
            // A part that exists but cannot be read is treated like one that differs, so the host
            // counts as newer.
            return true;
        }
    }
    const OptDatasetTime server_end = _tessaro_parse_date_value(json::find(*meta, "coverage_end"));
    if (!server_end) return false;
    const std::shared_ptr<json::Document> local = read_json_object_file(descriptor_path);
    const OptDatasetTime local_end = local ? _tessaro_parse_date_value(json::find(*local, "coverage_end")) : std::nullopt;
    // The host has an end date and the local descriptor has none, or cannot be read, so the local
    // copy is taken to be behind.
    if (!local_end) return true;
    return earlier(*local_end, *server_end);
}

QString server_status_text(const QString& status) {
    static const std::map<QString, QString> texts = {
        {QStringLiteral("loading"), QStringLiteral("Đang tải danh sách từ Server…")},
        {QStringLiteral("online"), QStringLiteral("Đã kết nối Server")},
        {QStringLiteral("cache"), QStringLiteral("Đang dùng danh sách đã lưu trên máy")},
        {QStringLiteral("offline"), QStringLiteral("Không kết nối được Server · dữ liệu đã tải vẫn dùng offline")},
        {QStringLiteral("idle"), QStringLiteral("Đang chuẩn bị danh sách dữ liệu…")},
    };
    // An empty status is looked up as "idle", so the line is not blank before a first status
    // arrives.
    const QString key = status.isEmpty() ? QStringLiteral("idle") : status;
    const auto it = texts.find(key);
    return it == texts.end() ? key : it->second;
}

}  // namespace tessaro
