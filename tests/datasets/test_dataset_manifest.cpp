// The dataset worker's frame (construction, the single completion) and the manifest fetch
// with its cache, over a real HTTPS server on 127.0.0.1.

#include "dataset_fixture.h"
#include "datasets/dataset_names.h"
#include "platform/base/error.h"

#include <QJsonArray>
#include <QJsonObject>

namespace tessaro::test {
namespace {

using Manifest = DatasetNetwork;

// The later date is passed as the start and the earlier one as the end, so the expectations hold
// only if the constructor swaps a reversed range: May to February becomes February to May.
TEST(DatasetWorkerFrame, ConstructionNormalisesItsInputs) {
    const auto may = _tessaro_parse_date_value(QStringLiteral("2024-05-01"));
    const auto feb = _tessaro_parse_date_value(QStringLiteral("2024-02-01"));
    // A list parses as JSON but is no manifest object. The constructor has to drop it and leave
    // `manifest` null, so later code never looks up keys in an array.
    auto list = std::make_shared<json::Document>(json::parse("[1,2]"));
    TessaroDataClientThread w("sync", "/r", "https://h/m.json", list, "  eurusd ", may, feb);
    // Only the blanks around the symbol go. The lower case stays, because symbol lookup is case
    // sensitive.
    EXPECT_EQ(w.symbol, "eurusd");
    EXPECT_EQ(dataset_iso_text(*w.start_date), "2024-02-01T00:00:00");
    EXPECT_EQ(dataset_iso_text(*w.end_date), "2024-05-01T00:00:00");
    EXPECT_EQ(w.manifest, nullptr);
    // With one date there is nothing to order: the start is kept and the end stays unset, which
    // means an open range. A null symbol has to read as empty text.
    TessaroDataClientThread open_end("sync", "/r", "u", nullptr, QString(), may);
    EXPECT_EQ(open_end.symbol, "");
    EXPECT_TRUE(open_end.start_date && !open_end.end_date);
}

// Each row is refused by a check of the action or the symbol. The run still has to end in the
// normal way, with one completion carrying the failure and then the thread's own finish, so a
// listener needs no separate error path.
TEST(DatasetWorkerFrame, RunReportsExactlyOneCompletionThenFinished) {
    QTemporaryDir dir;
    struct Row {
        const char* action;
        const char* symbol;
        const char* message;
    } rows[] = {
        {"Manifest", "XAUUSD", "Action không hỗ trợ: Manifest"},
        {"", "XAUUSD", "Action không hỗ trợ: "},
        // Before any network access: the address is not even https.
        {"sync", "  ", "Thiếu symbol Tessaro Data"},
        {"sync", "../evil", "Symbol Tessaro Data không hợp lệ: ../evil"},
    };
    for (const Row& row : rows) {
        // If a symbol row got as far as the network step, the message would be the https refusal
        // or a connection error instead of the expected text, so the exact comparison below also
        // proves the order of the checks.
        TessaroDataClientThread w(row.action, dir.path(), "http://127.0.0.1:1/never", nullptr, row.symbol);
        const WorkerRun r = DatasetNetwork::run(w);
        EXPECT_EQ(r.events, QStringList({"completed", "finished"})) << row.action;
        EXPECT_FALSE(r.success);
        EXPECT_EQ(r.payload, nullptr);
        EXPECT_EQ(r.message, QString::fromUtf8(row.message));
        EXPECT_TRUE(r.progress.isEmpty());
    }
    EXPECT_FALSE(QFileInfo::exists(QDir(dir.path()).filePath("evil")));
}

// Covers where the cache lives and the removal of files that used to sit in the data root. Asking
// for the path has a side effect: it also creates the folder, which is why it can fail.
TEST(DatasetWorkerFrame, CacheFolderAndLegacyFiles) {
    QTemporaryDir dir;
    {
        ScopedEnv local("LOCALAPPDATA", dir.path() + "/local");
        EXPECT_EQ(TessaroDataClientThread::_manifest_cache_path(), dir.path() + "/local/Tessaro/cache/manifest.cache.json");
        EXPECT_TRUE(QFileInfo(dir.path() + "/local/Tessaro/cache").isDir());
    }
    {
        // A value made only of blanks counts as unset, so the path falls back to a hidden folder
        // under HOME. Taken literally, the blanks would have become a folder name.
        ScopedEnv local("LOCALAPPDATA", QString("   "));
        ScopedEnv home("HOME", dir.path() + "/home");
        EXPECT_EQ(TessaroDataClientThread::_manifest_cache_path(), dir.path() + "/home/.tessaro/cache/manifest.cache.json");
    }
    {
        // A cache folder that cannot be made fails with the platform's text.
        write_file(dir.path() + "/blocked", "x");
        // The variable now names a regular file, so no folder can be created beneath it.
        ScopedEnv local("LOCALAPPDATA", dir.path() + "/blocked");
        // The text comes from the operating system and differs between platforms, so the test only
        // asks that some error is raised.
        EXPECT_NE(error_of([] { TessaroDataClientThread::_manifest_cache_path(); }), "(no error)");
    }
    const QString root = dir.path() + "/root";
    // `manifest.tmp` is made as a folder on purpose. The cleanup removes files with the legacy
    // names and has to leave a folder of such a name alone, so it is the one entry left at the
    // end.
    QDir().mkpath(root + "/manifest.tmp");
    write_file(root + "/manifest.cache.json", "{}");
    write_file(root + "/manifest.cache.tmp", "{}");
    TessaroDataClientThread w("manifest", root, "u");
    w._cleanup_legacy_manifest_cache();
    EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"manifest.tmp"}));
}

// Follows one successful fetch from request to cache: the address with its time stamp, the
// headers, the payload and the text written to disk.
TEST_F(Manifest, FetchSendsTheClientHeadersAndWritesTheCache) {
    // The keys are deliberately out of alphabetical order and one name is not ASCII, so the cache
    // comparison below can show that order and characters survive the rewrite.
    serve_manifest(R"({"symbols":{"XAUUSD":{"name":"Vàng","files":[]}},"z_last":1,"a_after":[]})");
    // The second address already has a query, so the stamp has to be joined with `&` instead of
    // `?`. By then a cache exists too, and `from_cache` must still be false: the host is asked
    // first each time.
    for (const QString& address : {server->url("manifest.json"), server->url("manifest.json?token=s3cret")}) {
        TessaroDataClientThread w("manifest", root, address);
        const WorkerRun r = run(w);
        ASSERT_TRUE(r.success) << r.message.toStdString();
        EXPECT_EQ(r.progress, QStringList({"15 Đang đọc danh sách Tessaro Data…", "100 Đã cập nhật danh sách Tessaro Data"}));
        EXPECT_EQ(object_keys(*r.payload), "manifest,from_cache");
        EXPECT_FALSE(json::find(*r.payload, "from_cache")->GetBool());
    }
    // The cache is the parsed manifest written out again, not the served bytes: two-space
    // indentation, the server's key order, unescaped UTF-8 and a final newline.
    EXPECT_EQ(read_file(cache_file()), "{\n  \"symbols\": {\n    \"XAUUSD\": {\n      \"name\": \"Vàng\",\n      \"files\": []\n"
                                       "    }\n  },\n  \"z_last\": 1,\n  \"a_after\": []\n}\n");
    const auto seen = server->requests();
    ASSERT_EQ(seen.size(), 2);
    const QString first = seen[0].value("path").toString();
    const QString second = seen[1].value("path").toString();
    EXPECT_TRUE(first.startsWith("/manifest.json?_ts=")) << first.toStdString();
    EXPECT_TRUE(second.startsWith("/manifest.json?token=s3cret&_ts=")) << second.toStdString();
    // The stamp is the last parameter, so everything after `_ts=` is the number.
    const qint64 ts = first.section("_ts=", 1).toLongLong();
    // The stamp is in whole seconds; milliseconds would be about a thousand times too large. The
    // two minutes of tolerance allow for a slow test machine.
    EXPECT_NEAR(double(ts), double(QDateTime::currentSecsSinceEpoch()), 120.0);
    const QJsonObject headers = seen[0].value("headers").toObject();
    EXPECT_EQ(headers.value("User-Agent").toString(), "Tessaro-Data-Client/1.0");
    EXPECT_EQ(headers.value("Accept").toString(), "application/json, application/octet-stream;q=0.9, */*;q=0.8");
    EXPECT_EQ(headers.value("Cache-Control").toString(), "no-cache");
    EXPECT_EQ(headers.value("Pragma").toString(), "no-cache");
    EXPECT_EQ(headers.value("Accept-Encoding").toString(), "identity");
    // No temporary file stays beside the cache.
    EXPECT_EQ(QDir(QFileInfo(cache_file()).absolutePath()).entryList(QDir::Files), QStringList({"manifest.cache.json"}));
}

// The flag silences the progress signal only; the result is the same. The manifest here has no
// `symbols`, which is accepted: the key may be absent, but if present it has to be an object.
TEST_F(Manifest, QuietFetchReportsNothing) {
    serve_manifest(R"({"repository":"x"})");
    TessaroDataClientThread w("manifest", root, server->url("manifest.json"));
    QStringList progress;
    // The method is called directly, without starting the thread, so a signal would reach this
    // lambda at once and the list is complete when the call returns.
    QObject::connect(&w, &TessaroDataClientThread::progress, [&](int v, const QString& m) { progress << QString::number(v) + m; });
    const DataClientResult r = w._fetch_manifest(true);
    EXPECT_EQ(json::write(*json::find(*r, "manifest")), R"({"repository":"x"})");
    EXPECT_TRUE(progress.isEmpty());
}

// Runs each kind of failure twice. With a cache the action succeeds and reports the failure as
// `network_error`; without one the same text becomes the error message behind a common prefix.
TEST_F(Manifest, FailuresFallBackToTheCache) {
    struct Row {
        const char* name;
        const char* path;        // what the worker asks for
        QByteArray body;         // served as manifest.json
        const char* error;       // the failure's text (start of it)
    } rows[] = {
        {"BOM", "manifest.json", QByteArray("\xEF\xBB\xBF{}"), "JSON có BOM"},
        {"list", "manifest.json", "[1]", "manifest.json không đúng định dạng"},
        {"symbols list", "manifest.json", R"({"symbols":[]})", "manifest.json không đúng định dạng"},
        {"symbols null", "manifest.json", R"({"symbols":null})", "manifest.json không đúng định dạng"},
        {"symbols text", "manifest.json", R"({"symbols":"x"})", "manifest.json không đúng định dạng"},
        {"not JSON", "manifest.json", "nope", "JSON không hợp lệ"},
        {"not UTF-8", "manifest.json", QByteArray("{\"a\":\"\xff\"}"), "JSON không hợp lệ"},
        {"404", "status/404", "{}", "HTTP 404"},
        {"endless", "endless", "{}", "Dữ liệu tải về vượt giới hạn: manifest.json"},
        {"short", "short/manifest.json", R"({"symbols":{}})", ""},
        {"http redirect", "to-http/manifest.json", "{}", "Địa chỉ tải không hợp lệ (chỉ nhận https): http://127.0.0.1:"},
        {"file redirect", "to-file", "{}", "Địa chỉ tải không hợp lệ (chỉ nhận https): file:///etc/hostname"},
    };
    // Differs from each served body, so the comparison after the run shows whether a refused
    // download overwrote the cache.
    const std::string cached = "{\n  \"cached\": true\n}\n";
    for (const bool with_cache : {true, false}) {
        for (const Row& row : rows) {
            // Each row starts from a known state; otherwise the cache of an earlier row could
            // answer for this one.
            QFile::remove(cache_file());
            if (with_cache) {
                QDir().mkpath(QFileInfo(cache_file()).absolutePath());
                write_file(cache_file(), cached);
            }
            // The body matters only to rows that ask for `manifest.json`. Rows such as
            // `status/404` get their behaviour from the path.
            serve("manifest.json", row.body);
            TessaroDataClientThread w("manifest", root, server->url(row.path));
            const WorkerRun r = run(w);
            if (with_cache) {
                ASSERT_TRUE(r.success) << row.name << ": " << r.message.toStdString();
                EXPECT_TRUE(json::find(*r.payload, "from_cache")->GetBool()) << row.name;
                // The third key appears only on a fallback; a fresh fetch returns just the first
                // two. Callers can tell from it that the list may be out of date.
                EXPECT_EQ(object_keys(*r.payload), "manifest,from_cache,network_error");
                const QString error = json::to_qstring(*json::find(*r.payload, "network_error"));
                EXPECT_TRUE(error.startsWith(QString::fromUtf8(row.error))) << row.name << ": " << error.toStdString();
                EXPECT_EQ(read_file(cache_file()), cached) << row.name;
                // The closing step at 100 belongs to a fresh manifest, so a fallback stops at 15
                // even though the run succeeds.
                EXPECT_EQ(r.progress, QStringList({"15 Đang đọc danh sách Tessaro Data…"})) << row.name;
            } else {
                EXPECT_FALSE(r.success) << row.name;
                EXPECT_TRUE(r.message.startsWith(QStringLiteral("Không tải được manifest Tessaro Data: ") + QString::fromUtf8(row.error)))
                    << row.name << ": " << r.message.toStdString();
                // A body that fails validation must not be stored, or the next run would fall back
                // to it.
                EXPECT_FALSE(QFileInfo::exists(cache_file())) << row.name;
            }
        }
    }
}

// A cache that is empty, not JSON or not an object counts as no cache. The error reported is the
// host's, since that is the cause; the unreadable cache is not mentioned.
TEST_F(Manifest, UnusableCacheFailsWithTheHostFailure) {
    for (const std::string& content : {std::string(""), std::string("nope"), std::string("[1]")}) {
        QDir().mkpath(QFileInfo(cache_file()).absolutePath());
        write_file(cache_file(), content);
        TessaroDataClientThread w("manifest", root, server->url("status/500"));
        const QString error = error_of([&] { w._fetch_manifest(); });
        EXPECT_TRUE(error.startsWith("Không tải được manifest Tessaro Data: HTTP 500")) << error.toStdString();
    }
}

// Storing the cache is a convenience, so a failed write must not turn a good download into an
// error.
TEST_F(Manifest, ACacheThatCannotBeWrittenStillGivesTheFreshManifest) {
    serve_manifest(R"({"symbols":{}})");
    // Puts a folder with an entry inside it where the cache file belongs. A file cannot replace a
    // folder that is not empty, so the write has to fail.
    QDir().mkpath(cache_file() + "/occupied");
    TessaroDataClientThread w("manifest", root, server->url("manifest.json"));
    const DataClientResult r = w._fetch_manifest();
    EXPECT_FALSE(json::find(*r, "from_cache")->GetBool());
    EXPECT_EQ(json::write(*json::find(*r, "manifest")), R"({"symbols":{}})");
}

// The limit is five redirects: `hops/5` still arrives, `hops/6` is refused, and the endless loop
// ends with the same error instead of running on.
TEST_F(Manifest, RedirectsStayHttpsAndAreCounted) {
    serve_manifest(R"({"ok":1})");
    struct Row {
        const char* path;
        const char* error;  // nullptr: succeeds
    } rows[] = {
        {"hops/5/manifest.json", nullptr},
        {"hops/6/manifest.json", "Quá nhiều lần chuyển hướng: "},
        {"loop", "Quá nhiều lần chuyển hướng: "},
    };
    for (const Row& row : rows) {
        QFile::remove(cache_file());  // no fallback hides the failure
        TessaroDataClientThread w("manifest", root, server->url(row.path));
        const QString error = error_of([&] { w._fetch_manifest(true); });
        if (!row.error)
            EXPECT_EQ(error, "(no error)") << row.path;
        else
            EXPECT_TRUE(error.startsWith(QStringLiteral("Không tải được manifest Tessaro Data: ") + row.error))
                << row.path << ": " << error.toStdString();
    }
    // The scheme is checked before anything is sent.
    for (const char* address : {"http://127.0.0.1:1/m.json", "file:///etc/hostname", "data:,{}", "ftp://x/m"}) {
        QFile::remove(cache_file());
        TessaroDataClientThread w("manifest", root, address);
        EXPECT_TRUE(error_of([&] { w._fetch_manifest(true); })
                        .startsWith("Không tải được manifest Tessaro Data: Địa chỉ tải không hợp lệ (chỉ nhận https): "))
            << address;
    }
}

// Nothing is expected to answer at this address, so the fetch fails with a message that names it.
// Such messages reach the user interface, so login and query have to be cut out first.
TEST_F(Manifest, AddressesShownWithoutSecrets) {
    TessaroDataClientThread w("manifest", root, "https://user:pw@127.0.0.1:1/m.json?token=abc");
    const QString error = error_of([&] { w._fetch_manifest(true); });
    EXPECT_FALSE(error.contains("pw")) << error.toStdString();
    EXPECT_FALSE(error.contains("token")) << error.toStdString();
    // User, password, query and fragment go; scheme, host and path stay, so the message still
    // tells which file was meant.
    EXPECT_EQ(redacted_url(QStringLiteral("https://u:p@h/x/m.json?t=1#f")), "https://h/x/m.json");
}

// Without trust in the test certificate the same server has to be rejected, which shows that the
// worker really verifies certificates.
TEST_F(Manifest, WithoutTheTestCaTheConnectionFails) {
    serve_manifest(R"({"symbols":{}})");
    trust_test_ca(false);
    TessaroDataClientThread w("manifest", root, server->url("manifest.json"));
    const QString error = error_of([&] { w._fetch_manifest(true); });
    // Trust is restored before any expectation is checked. `error_of` turns the exception into
    // text, so this line is reached although the fetch fails.
    trust_test_ca(true);
    EXPECT_TRUE(error.startsWith("Không tải được manifest Tessaro Data: ")) << error.toStdString();
    // The wording depends on the TLS library, so either word is accepted.
    EXPECT_TRUE(error.contains("SSL", Qt::CaseInsensitive) || error.contains("certificate", Qt::CaseInsensitive))
        << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(cache_file()));
}

// An empty root would make data paths relative to the working directory, so both actions refuse it
// before they contact the host.
TEST_F(Manifest, AnUnsetRootIsRefusedBeforeAnyRequest) {
    TessaroDataClientThread w("manifest", QString(), server->url("manifest.json"));
    EXPECT_EQ(error_of([&] { w._fetch_manifest(); }), "Chưa có thư mục dữ liệu Tessaro");
    // Also with a manifest of the caller's to fall back to.
    auto held = std::make_shared<json::Document>(json::parse(R"({"symbols":{"XAUUSD":{"files":[{"file":"a.parquet"}]}}})"));
    TessaroDataClientThread sync("sync", QString(), server->url("manifest.json"), held, "XAUUSD");
    EXPECT_EQ(run(sync).message, "Chưa có thư mục dữ liệu Tessaro");
    // A relative path on purpose: this is where the symbol folder would appear if the empty root
    // were joined with the symbol.
    EXPECT_FALSE(QFileInfo::exists("XAUUSD"));
    EXPECT_TRUE(server->requests().isEmpty());
}

}  // namespace
}  // namespace tessaro::test
