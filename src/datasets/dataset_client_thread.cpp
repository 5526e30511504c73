/*
 * Runs one dataset action on a worker thread, either fetching the manifest or syncing one symbol,
 * and reports it through the completed signal. A sync gets a manifest first, picks the symbol's
 * parts that fall in the requested dates, keeps local parts whose SHA-256 matches and downloads
 * the others, and writes the symbol's descriptor last. Failures travel as exceptions up to run(),
 * which turns them into a failed result. Cancelling and destruction only set flags, which the
 * network waits and the loops over parts look at; _request_aborted records that a stop, not the
 * network, ended a manifest request.
 */
#include "datasets/dataset_client_thread.h"

#include "data/constants.h"
#include "datasets/constants.h"
#include "persistence/constants.h"
#include "datasets/dataset_http.h"
#include "datasets/dataset_local.h"
#include "datasets/dataset_names.h"
#include "datasets/dataset_settings.h"
#include "persistence/file_write.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/base/number_format.h"
#include "support/clock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace tessaro {

namespace fs = std::filesystem;

namespace {

// Registers the payload type with Qt, which needs it to queue a signal argument from the worker to
// a receiver on another thread. The constructor mentions this constant so that it counts as used.
const int data_client_result_type = qRegisterMetaType<DataClientResult>("tessaro::DataClientResult");

// Both directions go through UTF-16, so names outside the local 8-bit code page survive the trip
// between QString and the file system.
fs::path to_path(const QString& text) { return fs::path(text.toStdU16String()); }
QString from_path(const fs::path& path) { return QString::fromStdU16String(path.u16string()); }

// A folder that already exists is no error; only a path that cannot be made or reached throws.
void make_folders(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) throw Error(QString::fromLocal8Bit(ec.message()) + QStringLiteral(": ") + from_path(folder));
}

[[noreturn]] void cap_exceeded(const QString& name) {
    throw Error(QStringLiteral("Dữ liệu tải về vượt giới hạn: ") + name);
}

// Content-Length as a whole number, 0 when missing or empty.
qint64 content_length(const DatasetResponse& response) {
    const std::optional<QByteArray> raw = response.header("Content-Length");
    const QByteArray text = raw ? raw->trimmed() : QByteArray();
    if (text.isEmpty()) return 0;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // toLongLong accepts a leading sign and reports overflow through ok; the digit test also turns
    // away "+5". Callers read the 0 returned for a missing header as "length unknown" and then
    // skip their completeness check.
    if (!ok || value < 0 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw Error(QStringLiteral("Content-Length không hợp lệ: ") + QString::fromLatin1(text));
    return value;
}

// The key text is referenced, not copied, so it must outlive the document. Pass string literals
// only; a temporary would leave a dangling name in a result that is handed to other objects.
json::Value key_of(const char* key) { return json::Value(rapidjson::StringRef(key)); }

// The value is moved in, so anything it allocated must come from this same document's allocator.
// Existing members are not looked for: adding a key twice leaves two members.
void add(json::Document& doc, const char* key, json::Value&& value) {
    doc.AddMember(key_of(key), value, doc.GetAllocator());
}

// The copy is made with the target's allocator so that it can outlive the document it came from;
// an absent member becomes an explicit null.
json::Value copy_or_null(const json::Value* value, json::Allocator& a) {
    return value ? json::Value(*value, a) : json::Value(rapidjson::kNullType);
}

json::Value text_or_null(const OptDatasetTime& t, json::Allocator& a) {
    return t ? json::make_string(dataset_iso_text(*t), a) : json::Value(rapidjson::kNullType);
}

QString utc_stamp() {
    return QString::fromStdString(program_clock().utc_now().strftime("%Y-%m-%dT%H:%M:%S")) + QLatin1Char('Z');
}

QByteArray manifest_text(const json::Value& value) {
    return QByteArray::fromStdString(json::write(value, json::indented(2, false)) + "\n");
}

// Removes the ".part" file on every way out but the rename.
struct PartFileGuard {
    fs::path path;
    bool active = true;
    // Uses the error_code form because this may run while an exception is unwinding, where a
    // second throw would end the program.
    ~PartFileGuard() {
        if (!active) return;
        std::error_code ec;
        fs::remove(path, ec);
    }
};

// symlink_status looks at the entry itself instead of following it. A path that does not exist is
// not a link.
bool is_link(const fs::path& path) {
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(path, ec));
}

}  // namespace

// The manifest passed in is kept only when it is a JSON object, so later code needs to test for
// null alone. It serves as the fallback when a sync cannot get one itself.
TessaroDataClientThread::TessaroDataClientThread(const QString& action_, const QString& root_dir_,
                                                 const QString& manifest_url_,
                                                 std::shared_ptr<const json::Document> manifest_,
                                                 const QString& symbol_, OptDatasetTime start_date_,
                                                 OptDatasetTime end_date_, QObject* parent)
    : QThread(parent),
      action(action_),
      root_dir(root_dir_),
      manifest_url(manifest_url_),
      manifest(manifest_ && manifest_->IsObject() ? std::move(manifest_) : nullptr),
      symbol(symbol_.trimmed()),
      start_date(start_date_),
      end_date(end_date_),
      manifest_timeout_s(DATASET_MANIFEST_TIMEOUT_S),
      part_timeout_s(DATASET_PART_TIMEOUT_S) {
    (void)data_client_result_type;
    // A reversed range is turned round rather than refused: March to January becomes January to
    // March. An absent side is left open.
    if (start_date && end_date && compare_dataset_times(*start_date, *end_date) > 0) std::swap(start_date, end_date);
}

// _shutting_down is needed beside _cancelled because _request lets a request started after a
// cancel go on; only this flag stops such a request too.
TessaroDataClientThread::~TessaroDataClientThread() {
    if (!isRunning()) return;
    _shutting_down = true;
    _cancelled = true;
    // Every wait for the network looks at the flags, so the run ends shortly; hashing a large
    // local part may take longer, and a QThread destroyed while running aborts the program.
    if (!wait(DATASET_SHUTDOWN_WAIT_MS)) wait();
}

// Returns at once without waiting. The action ends at the next check it reaches, and completed
// then reports it as failed.
void TessaroDataClientThread::cancel() { _cancelled = true; }

std::unique_ptr<DatasetResponse> TessaroDataClientThread::_request(const QString& url, int timeout_s) {
    if (!_http) _http = std::make_unique<DatasetHttpClient>();
    // A cancel made before the request leaves it alone (a manifest action always runs, and a
    // cancelled sync still looks its symbol up); one made while it waits aborts the reply.
    const bool cancelled_before = _cancelled;
    return _http->open(url, timeout_s, [this, cancelled_before] {
        if (_shutting_down) throw Error(QStringLiteral("Đã hủy tải dữ liệu"));
        if (_cancelled && !cancelled_before) {
            // Set only for a cancel that arrives during the request. _fetch_manifest and
            // _sync_symbol test it to avoid answering a user's stop with a cached or older
            // manifest.
            _request_aborted = true;
            throw Error(QStringLiteral("Đã hủy tải dữ liệu"));
        }
    });
}

QString TessaroDataClientThread::_sha256(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw Error(file.errorString() + QStringLiteral(": ") + path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (;;) {
        const QByteArray block = file.read(DATASET_CHUNK_BYTES);
        // An empty block means either the end or a read error, so the error state must be tested
        // before the digest counts as that of the whole file.
        if (block.isEmpty()) {
            if (file.error() != QFileDevice::NoError) throw Error(file.errorString() + QStringLiteral(": ") + path);
            break;
        }
        hash.addData(block);
    }
    return QString::fromLatin1(hash.result().toHex());
}

// The cache folder depends on the user's profile and not on root_dir, so it stays the same when
// the data root changes. LOCALAPPDATA is preferred, with the home folder as the fallback, and the
// folder is created before the path is returned.
QString TessaroDataClientThread::_manifest_cache_path() {
    const QString local = qEnvironmentVariable("LOCALAPPDATA").trimmed();
    const QString folder = local.isEmpty() ? QDir(QDir::homePath()).filePath(QStringLiteral(".tessaro/cache"))
                                           : QDir(local).filePath(QStringLiteral("Tessaro/cache"));
    make_folders(to_path(folder));
    return QDir(folder).filePath(QString::fromLatin1(DATASET_MANIFEST_CACHE_NAME));
}

void TessaroDataClientThread::_cleanup_legacy_manifest_cache() const {
    // An empty root would make the paths below relative and delete files of these names from the
    // current folder.
    if (root_dir.isEmpty()) return;
    for (const char* name : {"manifest.cache.json", "manifest.cache.tmp", "manifest.tmp"}) {
        const fs::path path = to_path(root_dir) / name;
        std::error_code ec;
        // Only plain files are removed; a link or a folder with one of these names is left.
        // Failures are ignored, since a leftover copy does not affect the fetch.
        if (fs::is_regular_file(fs::symlink_status(path, ec))) fs::remove(path, ec);
    }
}

// Tries the host first, then the cached copy, and throws only when both fail. A cached answer is
// still a success to run(), so receivers tell the two apart by from_cache; network_error is
// present only with a cached answer. With quiet set no progress is emitted, which leaves the
// progress scale to the sync.
DataClientResult TessaroDataClientThread::_fetch_manifest(bool quiet) {
    // A data root that was never set must not become the current folder.
    if (root_dir.trimmed().isEmpty()) throw Error(QStringLiteral("Chưa có thư mục dữ liệu Tessaro"));
    make_folders(to_path(root_dir));
    _cleanup_legacy_manifest_cache();
    const QString cache_path = _manifest_cache_path();

    auto result = std::make_shared<json::Document>();
    result->SetObject();
    QString failure;
    try {
        if (!quiet) emit progress(15, QStringLiteral("Đang đọc danh sách Tessaro Data…"));
        const qint64 now_s = program_clock().utc_now().micros() / MICROS_PER_SECOND;
        // The current second is added as a query value so that an HTTP cache on the way sees a new
        // address and does not return an older manifest. An address that already has a query is
        // extended with "&" instead of "?".
        const QString address = manifest_url + (manifest_url.contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?")) +
                                QStringLiteral("_ts=") + QString::number(now_s);
        QByteArray body;
        {
            const std::unique_ptr<DatasetResponse> response = _request(address, manifest_timeout_s);
            const QString name = QStringLiteral("manifest.json");
            // The announced length is checked before the body is read, and the running size again
            // after each block, because the length may be missing. With 1000 announced, 1001 bytes
            // fail in the loop and 999 fail after it; both lead to the cached copy.
            const qint64 total = content_length(*response);
            if (total > DATASET_MANIFEST_MAX_BYTES) cap_exceeded(name);
            for (;;) {
                const QByteArray block = response->read(DATASET_CHUNK_BYTES);
                if (block.isEmpty()) break;
                body += block;
                if (body.size() > DATASET_MANIFEST_MAX_BYTES || (total > 0 && body.size() > total)) cap_exceeded(name);
            }
            if (total > 0 && body.size() < total) throw Error(QStringLiteral("Dữ liệu tải về không đầy đủ: ") + name);
        }
        json::Document parsed = json::parse(std::string_view(body.constData(), size_t(body.size())));
        // A manifest without "symbols" passes, but one where it is not an object fails. The test
        // comes before the cache is written, so a malformed answer never replaces the last usable
        // copy.
        const json::Value* symbols = parsed.IsObject() ? json::find(parsed, "symbols") : nullptr;
        if (!parsed.IsObject() || (symbols && !symbols->IsObject()))
            throw Error(QStringLiteral("manifest.json không đúng định dạng"));
        // This inner try keeps a disk failure away from the outer catch, which would discard the
        // fresh manifest and go to the cache.
        try {
            replace_file_atomically(cache_path, manifest_text(parsed));
        } catch (const std::exception& e) {
            // The host answered: its manifest is good whether or not a copy could be kept.
            std::fprintf(stderr, "[Tessaro core] The manifest cache was not written: %s\n", e.what());
        }
        if (!quiet) emit progress(100, QStringLiteral("Đã cập nhật danh sách Tessaro Data"));
        add(*result, "manifest", json::Value(parsed, result->GetAllocator()));
        add(*result, "from_cache", json::Value(false));
        return result;
    } catch (const std::exception& e) {
        // A request the user stopped is no network failure: the cache must not answer for it.
        if (_request_aborted) throw;
        failure = QString::fromUtf8(e.what());
    }
    // The reason for the network failure is carried along in the result rather than lost, because
    // no exception leaves this method on this path.
    if (const auto cached = read_json_object_file(cache_path)) {
        add(*result, "manifest", json::Value(*cached, result->GetAllocator()));
        add(*result, "from_cache", json::Value(true));
        add(*result, "network_error", json::make_string(failure, result->GetAllocator()));
        return result;
    }
    throw Error(QStringLiteral("Không tải được manifest Tessaro Data: ") + failure);
}

// Unlike the check in _request, this one also stops for a cancel made before the download began.
void TessaroDataClientThread::check_cancel_during_download() const {
    if (_cancelled || _shutting_down) throw Error(QStringLiteral("Đã hủy tải dữ liệu"));
}

// Fetches one part into a ".part" file beside its destination, hashing the bytes as they arrive,
// and renames it only after length and digest are right. The destination name therefore never
// holds a partial download, and an existing file there stays until the rename replaces it.
QString TessaroDataClientThread::_download_part(const QString& url, const QString& destination_text,
                                                const QString& expected_sha, int base_progress, int span_progress) {
    const fs::path destination = to_path(destination_text);
    const QString name = from_path(destination.filename());
    // A part without a digest could be anything: it is never fetched.
    if (expected_sha.isEmpty()) throw Error(QStringLiteral("Thiếu SHA256 cho ") + name);
    make_folders(destination.parent_path());
    // The temporary file sits in the destination's own folder so that the final step is a rename
    // within one file system and not a copy.
    fs::path temporary = destination;
    temporary += ".part";
    {
        std::error_code ec;
        fs::remove(temporary, ec);
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::unique_ptr<DatasetResponse> response;
    if (!_http) _http = std::make_unique<DatasetHttpClient>();
    response = _http->open(url, part_timeout_s, [this] { check_cancel_during_download(); });
    const qint64 total = content_length(*response);
    if (total > DATASET_PART_MAX_BYTES) cap_exceeded(name);

    // Declared before the QFile so that it is destroyed after it: on an error the file is closed
    // first and then removed, which matters on Windows, where an open file usually cannot be
    // deleted.
    PartFileGuard guard{temporary};
    QFile file(from_path(temporary));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw Error(file.errorString() + QStringLiteral(": ") + file.fileName());
    qint64 done = 0;
    const auto mb = [](qint64 bytes) { return fixed_point_text(double(bytes) / 1024.0 / 1024.0, 1); };
    for (;;) {
        check_cancel_during_download();
        const QByteArray block = response->read(DATASET_CHUNK_BYTES);
        if (block.isEmpty()) break;
        done += block.size();
        // Tested before the write, so bytes beyond the cap or the announced length do not reach
        // the disk.
        if (done > DATASET_PART_MAX_BYTES || (total > 0 && done > total)) cap_exceeded(name);
        if (file.write(block) != block.size()) throw Error(file.errorString() + QStringLiteral(": ") + file.fileName());
        hash.addData(block);
        if (total > 0) {
            // With base 5, span 41 and half the bytes received, the value is 25.5 and 25 is
            // emitted. Without a Content-Length there is no ratio, and no progress is reported for
            // the part.
            const double ratio = std::min(1.0, double(done) / double(total));
            emit progress(int(base_progress + span_progress * ratio),
                          QStringLiteral("Đang tải ") + name + QStringLiteral(" · ") + mb(done) + QLatin1Char('/') + mb(total) +
                              QStringLiteral(" MB"));
        }
    }
    // The digest covers the bytes received, not the file read back, so a failed write must be
    // caught here: buffered data can still fail after write() has accepted it.
    if (!file.flush()) throw Error(file.errorString() + QStringLiteral(": ") + file.fileName());
    // The file must be closed before the rename, which Windows refuses for a file held open this
    // way.
    file.close();
    response->close();
    if (total > 0 && done < total) throw Error(QStringLiteral("Dữ liệu tải về không đầy đủ: ") + name);
    const QString digest = QString::fromLatin1(hash.result().toHex());
    if (digest != expected_sha.toLower()) throw Error(QStringLiteral("SHA256 không khớp: ") + name);
    std::error_code ec;
    fs::rename(temporary, destination, ec);
    if (ec) throw Error(QString::fromLocal8Bit(ec.message()) + QStringLiteral(": ") + destination_text);
    // The temporary name no longer exists after the rename, so the guard has nothing left to
    // remove.
    guard.active = false;
    return digest;
}

// Steps that can fail come before the descriptor is written, so a stopped sync leaves the old
// descriptor in place. Parts finished before the stop stay on disk, and the next sync keeps them
// by their digest.
DataClientResult TessaroDataClientThread::_sync_symbol() {
    if (symbol.isEmpty()) throw Error(QStringLiteral("Thiếu symbol Tessaro Data"));
    // The symbol becomes a folder name and part of the descriptor's file name below, so it must
    // pass this check before any path is built from it.
    if (!clean_dataset_symbol(symbol)) throw Error(QStringLiteral("Symbol Tessaro Data không hợp lệ: ") + symbol);
    // Checked here too: a sync that falls back to the caller's manifest must not write into the
    // current folder.
    if (root_dir.trimmed().isEmpty()) throw Error(QStringLiteral("Chưa có thư mục dữ liệu Tessaro"));

    // 1. The manifest: fresh or cached, else the one the caller held, else one more fetch.
    std::shared_ptr<const json::Document> used;
    try {
        const DataClientResult fetched = _fetch_manifest(true);
        const json::Value* m = json::find(*fetched, "manifest");
        if (m && m->IsObject()) {
            auto doc = std::make_shared<json::Document>();
            doc->CopyFrom(*m, doc->GetAllocator());
            used = doc;
        }
    } catch (const std::exception&) {
        if (_request_aborted) throw Error(QStringLiteral("Đã hủy đồng bộ dữ liệu"));
        // Reached only when the host and the cache have both failed. If the caller gave no
        // manifest either, the fetch below is tried once more and its error ends the sync.
        used = manifest;
    }
    if (!used || !used->IsObject()) {
        const DataClientResult fetched = _fetch_manifest(true);
        auto doc = std::make_shared<json::Document>();
        const json::Value* m = json::find(*fetched, "manifest");
        if (m) doc->CopyFrom(*m, doc->GetAllocator());
        used = doc;
    }
    // meta, all_files, selected and installed all hold pointers into this document, so `used` must
    // not be replaced or changed from here on.
    const json::Value& man = *used;

    // 2. The entry and its usable items, in (period, file) order.
    const json::Value* symbols = man.IsObject() ? json::find(man, "symbols") : nullptr;
    const std::string key = symbol.toStdString();
    const json::Value* meta = symbols && symbols->IsObject() ? json::find(*symbols, key) : nullptr;
    if (!meta || !meta->IsObject()) throw Error(QStringLiteral("Không tìm thấy ") + symbol + QStringLiteral(" trong Tessaro Data"));
    std::vector<const json::Value*> all_files;
    if (const json::Value* files = json::find(*meta, "files"); files && files->IsArray()) {
        for (const json::Value& item : files->GetArray())
            if (item.IsObject() && json_is_set(json::find(item, "file"))) all_files.push_back(&item);
    }
    // Each item kept has a "file" value that is set, which the later steps rely on when they
    // dereference that member without a test.
    if (all_files.empty()) throw Error(symbol + QStringLiteral(" chưa có dữ liệu trên server"));
    const auto sort_text = [](const json::Value& item, const char* k) {
        const json::Value* v = json::find(item, k);
        return v ? json_text_of(*v) : QString();
    };
    // This order is the order of downloading and also of the "files" list in the descriptor.
    // Periods are compared as text, with the file name deciding ties.
    std::stable_sort(all_files.begin(), all_files.end(), [&](const json::Value* a, const json::Value* b) {
        const QString pa = sort_text(*a, "period");
        const QString pb = sort_text(*b, "period");
        if (pa != pb) return pa < pb;
        return sort_text(*a, "file") < sort_text(*b, "file");
    });
    std::vector<const json::Value*> selected;
    // selected decides only what is checked and downloaded; all_files is kept for the coverage
    // step, which looks at the parts outside the range too.
    for (const json::Value* item : all_files)
        if (_tessaro_file_in_range(*item, start_date, end_date)) selected.push_back(item);
    if (selected.empty()) throw Error(QStringLiteral("Không có dữ liệu trong khoảng thời gian đã chọn"));

    // 3. Where parts come from when an item has no address of its own.
    const json::Value* repo_value = json::find(man, "repository");
    QString repository = json_is_set(repo_value) ? json_text_of(*repo_value) : QString::fromLatin1(DATASET_DEFAULT_REPOSITORY);
    while (repository.startsWith(QLatin1Char('/'))) repository.remove(0, 1);
    while (repository.endsWith(QLatin1Char('/'))) repository.chop(1);
    const json::Value* tag_value = json::find(man, "release_tag");
    const QString release_tag =
        (json_is_set(tag_value) ? json_text_of(*tag_value) : QString::fromLatin1(DATASET_DEFAULT_RELEASE_TAG)).trimmed();

    // 4. The folders, which must stay where the root says.
    const fs::path root = to_path(root_dir);
    const fs::path symbol_dir = root / to_path(symbol);
    const fs::path parts_dir = symbol_dir / DATASET_PARTS_FOLDER;
    // A symbol folder that is a link would take the parts folder with it, wherever it points.
    if (is_link(symbol_dir)) throw Error(QStringLiteral("Symbol Tessaro Data không hợp lệ: ") + symbol);
    make_folders(parts_dir);
    std::error_code ec;
    // The root is resolved first, so a root that is itself a link is accepted, while a link below
    // it makes the two paths differ. canonical() needs existing paths, hence the folders are made
    // before this. If the root cannot be resolved, the comparison fails and no part is written.
    const fs::path expected_parts = fs::canonical(root, ec) / to_path(symbol) / DATASET_PARTS_FOLDER;
    // A function rather than a stored result, because it is asked again for each part and so
    // notices a folder replaced during a long sync.
    const auto parts_confined = [&] {
        std::error_code e;
        return fs::canonical(parts_dir, e) == expected_parts && !e;
    };
    const QString descriptor_path = from_path(symbol_dir / to_path(symbol + QString::fromLatin1(DATASET_DESCRIPTOR_SUFFIX.data(), qsizetype(DATASET_DESCRIPTOR_SUFFIX.size()))));
    // A missing or unreadable descriptor is replaced by an empty object, so the lookups of old
    // values below find nothing instead of needing a null test.
    std::shared_ptr<json::Document> old_descriptor = read_json_object_file(descriptor_path);
    if (!old_descriptor) {
        old_descriptor = std::make_shared<json::Document>();
        old_descriptor->SetObject();
    }

    // 5. Each selected part: kept when its digest matches, else downloaded.
    bool changed = false;
    const int count = int(selected.size());
    for (int index = 0; index < count; ++index) {
        const json::Value& item = *selected[size_t(index)];
        if (_cancelled) throw Error(QStringLiteral("Đã hủy đồng bộ dữ liệu"));
        const QString file_text = json_text_of(*json::find(item, "file"));
        const fs::path local_path = parts_dir / to_path(file_text);
        fs::path temporary = local_path;
        temporary += ".part";
        // Nothing is read or written under this name until the test passes. The name must be valid
        // because an absolute path would replace parts_dir in the join above, and the temporary
        // file is tested as well because opening a link would write to its target.
        if (!is_valid_part_name(file_text) || !parts_confined() || is_link(local_path) || is_link(temporary))
            throw Error(QStringLiteral("Tên asset không hợp lệ: ") + file_text);
        const json::Value* sha_value = json::find(item, "sha256");
        const QString expected = json_is_set(sha_value) ? json_text_of(*sha_value).trimmed().toLower() : QString();
        if (expected.isEmpty()) throw Error(QStringLiteral("Thiếu SHA256 cho ") + file_text);
        bool local_ok = false;
        // A file that exists but cannot be read counts as a mismatch and is downloaded again,
        // instead of ending the sync.
        if (fs::exists(local_path, ec)) {
            try {
                local_ok = _sha256(from_path(local_path)).toLower() == expected;
            } catch (const std::exception&) {
                log_caught_failure("checking a local dataset part's SHA-256");
                local_ok = false;
            }
        }
        // Integer shares of the band: three parts start at 5, 32 and 59 with a span of 27, so the
        // last ends at 86. With more than 82 parts the share would be 0, and the span is held at
        // 1. The value 100 is emitted only after the descriptor is written.
        const int base = DATASET_PROGRESS_FIRST + index * DATASET_PROGRESS_SPAN / std::max(1, count);
        const int span = std::max(1, DATASET_PROGRESS_SPAN / std::max(1, count));
        const OptDatasetTime item_start = _tessaro_file_bounds(item).first;
        const json::Value* period = json::find(item, "period");
        // The label is the item's period, else the month of its first date, such as "03/2024",
        // else the file name.
        const QString label = json_is_set(period) ? json_text_of(*period)
                              : item_start    ? QString::fromStdString(item_start->wall.strftime("%m/%Y"))
                                              : file_text;
        if (local_ok) {
            emit progress(base + span, QStringLiteral("✓ ") + label + QStringLiteral(" đã có trên máy"));
            continue;
        }
        const json::Value* url_value = json::find(item, "download_url");
        QString url = json_is_set(url_value) ? json_text_of(*url_value).trimmed() : QString();
        // The item's own address wins; one is built from the release settings only when it is
        // missing or blank.
        if (url.isEmpty()) url = release_asset_url(dataset_release_base_url(), repository, release_tag, file_text);
        emit progress(base, QStringLiteral("Đang tải dữ liệu ") + label + QStringLiteral("…"));
        _download_part(url, from_path(local_path), expected, base, span);
        // Set only after a download has succeeded, so a sync that finds every selected part in
        // place reports no change.
        changed = true;
    }

    // 6. Every part of the symbol on disk, also outside the range, gives the coverage.
    OptDatasetTime first;
    OptDatasetTime last;
    std::vector<const json::Value*> installed;
    // Parts from earlier syncs stay listed this way: with January to March on disk and only April
    // requested, the coverage becomes January to April. Presence is enough here; digests were
    // compared only for the selected parts.
    for (const json::Value* item : all_files) {
        const QString name = part_name_of(json_text_of(*json::find(*item, "file")));
        if (!is_valid_part_name(name) || !fs::exists(parts_dir / to_path(name), ec)) continue;
        installed.push_back(item);
        const auto [s, e] = _tessaro_file_bounds(*item);
        if (s && (!first || compare_dataset_times(*s, *first) < 0)) first = s;
        if (e && (!last || compare_dataset_times(*e, *last) > 0)) last = e;
    }

    // 7. The descriptor, whole or not at all.
    json::Document descriptor;
    descriptor.SetObject();
    json::Allocator& a = descriptor.GetAllocator();
    // When no installed part gives a date for a side, the value from the previous descriptor is
    // carried over, or null if it had none.
    const auto coverage = [&](const OptDatasetTime& t, const char* old_key, json::Allocator& alloc) {
        return t ? text_or_null(t, alloc) : copy_or_null(json::find(*old_descriptor, old_key), alloc);
    };
    // The symbol's own value comes first and the manifest-wide one is the fallback; null is stored
    // when neither exists.
    const auto set_or = [&](const json::Value* preferred, const json::Value* fallback) {
        return copy_or_null(json_is_set(preferred) ? preferred : fallback, a);
    };
    const json::Value* tick_model = json::find(man, "tick_model");
    add(descriptor, "schema_version", json::Value(DATASET_DESCRIPTOR_SCHEMA));
    add(descriptor, "type", json::make_string(std::string_view(TESSARO_DATASET_TYPE), a));
    add(descriptor, "symbol", json::make_string(symbol, a));
    add(descriptor, "source", json::make_string(std::string_view("Tessaro Server"), a));
    add(descriptor, "manifest_url", json::make_string(redacted_url(manifest_url), a));
    add(descriptor, "repository", json::make_string(repository, a));
    add(descriptor, "release_tag", json::make_string(release_tag, a));
    add(descriptor, "parts_dir", json::make_string(std::string_view(DATASET_PARTS_FOLDER), a));
    add(descriptor, "coverage_start", coverage(first, "coverage_start", a));
    add(descriptor, "coverage_end", coverage(last, "coverage_end", a));
    add(descriptor, "server_coverage_start", copy_or_null(json::find(*meta, "coverage_start"), a));
    add(descriptor, "server_coverage_end", copy_or_null(json::find(*meta, "coverage_end"), a));
    add(descriptor, "digits", copy_or_null(json::find(*meta, "digits"), a));
    add(descriptor, "ticks_per_minute",
        set_or(json::find(*meta, "ticks_per_minute"),
               tick_model && tick_model->IsObject() ? json::find(*tick_model, "ticks_per_minute") : nullptr));
    add(descriptor, "remote_updated_at", set_or(json::find(*meta, "updated_at"), json::find(man, "updated_at")));
    json::Value files(rapidjson::kArrayType);
    for (const json::Value* item : installed) files.PushBack(json::Value(*item, a), a);
    add(descriptor, "files", std::move(files));
    // The usage marks come from the old descriptor, so syncing a symbol again does not reset them.
    add(descriptor, "used", json::Value(json_is_set(json::find(*old_descriptor, "used"))));
    add(descriptor, "last_used_at", copy_or_null(json::find(*old_descriptor, "last_used_at"), a));
    add(descriptor, "synced_at", json::make_string(utc_stamp(), a));
    // Written after the parts, so the files it lists were found on disk before it replaces the old
    // one.
    replace_file_atomically(descriptor_path, manifest_text(descriptor));
    emit progress(100, QStringLiteral("✓ ") + symbol + QStringLiteral(" đã sẵn sàng"));

    auto result = std::make_shared<json::Document>();
    result->SetObject();
    json::Allocator& r = result->GetAllocator();
    add(*result, "symbol", json::make_string(symbol, r));
    add(*result, "descriptor_path", json::make_string(descriptor_path, r));
    add(*result, "changed", json::Value(changed));
    add(*result, "downloaded_count", json::Value(count));
    // Copied with the result's allocator because the descriptor document is destroyed when this
    // method returns, while the payload goes on to the receivers.
    add(*result, "coverage_start", json::Value(*json::find(descriptor, "coverage_start"), r));
    add(*result, "coverage_end", json::Value(*json::find(descriptor, "coverage_end"), r));
    add(*result, "requested_start", text_or_null(start_date, r));
    add(*result, "requested_end", text_or_null(end_date, r));
    add(*result, "manifest", json::Value(man, r));
    return result;
}

// The HTTP client is created and released here, not in the constructor, because this method runs
// on the worker thread and the constructor on the creator's.
void TessaroDataClientThread::run() {
    _http = std::make_unique<DatasetHttpClient>();
    try {
        DataClientResult payload;
        if (action == QLatin1String("manifest"))
            payload = _fetch_manifest(false);
        else if (action == QLatin1String("sync"))
            payload = _sync_symbol();
        else
            throw Error(QStringLiteral("Action không hỗ trợ: ") + action);
        emit completed(action, true, payload, QString());
    } catch (const std::exception& e) {
        // A failed action carries a null payload, so receivers must look at the success flag
        // before reading it.
        emit completed(action, false, nullptr, QString::fromUtf8(e.what()));
    }
    _http.reset();
}

}  // namespace tessaro
