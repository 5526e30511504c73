// Symbol synchronisation and part downloads over a real HTTPS server on 127.0.0.1: the parts
// kept or fetched with their digests, the descriptor, and every refusal leaving the disk as it
// was outside the symbol's folder.

#include "dataset_fixture.h"
#include "datasets/dataset_names.h"
#include "datasets/dataset_settings.h"
#include "support/clock.h"

#include <QFile>
#include <QThread>

#include <thread>

namespace tessaro::test {
namespace {

// 2,500,000 bytes is about 2.4 MiB, so the download crosses the 1 MiB and 2 MiB marks and gives
// three progress steps. The sizes in those texts are in units of 1,048,576 bytes.
const QByteArray MAY = blob(2500000, 1);
const QByteArray JUNE;  // an empty part
const QByteArray JULY = blob(4000, 7);

// Sets up a symbol with three monthly parts and a fixed time. The helpers build manifest JSON as
// text, so a test can leave out or spoil a single field.
class Sync : public DatasetNetwork {
protected:
    // This time appears as `synced_at` in the descriptor. `clock` has to be declared before
    // `pinned`, which refers to it: members are built in this order and destroyed in reverse.
    FixedClock clock{DateTime::from_fields(2024, 8, 1, 9, 30, 0)};
    ScopedClock pinned{clock};

    void SetUp() override {
        serve("parts/XAUUSD_2024_05.parquet", MAY);
        serve("parts/XAUUSD_2024_06.parquet", JUNE);
        // The part without an address of its own comes from the release assets.
        serve("owner/name/releases/download/v 1/XAUUSD_2024_07.parquet", JULY);
        // The base address is a setting outside the fixture, so it outlives the test; TearDown has
        // to put the public address back.
        set_dataset_release_base_url(server->url());
    }
    void TearDown() override { set_dataset_release_base_url(QString::fromLatin1("https://github.com/")); }

    // Text is spliced in without JSON escaping, so a caller has to escape backslashes itself. A
    // null digest leaves the key out, while an empty but non-null one would be written; for
    // address and period, empty is enough to omit the key.
    std::string item(const QString& file, const QString& sha, const QString& url, const QString& period = QString()) const {
        std::string s = "{\"file\":\"" + file.toStdString() + "\"";
        if (!period.isEmpty()) s += ",\"period\":\"" + period.toStdString() + "\"";
        if (!sha.isNull()) s += ",\"sha256\":\"" + sha.toStdString() + "\"";
        if (!url.isEmpty()) s += ",\"download_url\":\"" + url.toStdString() + "\"";
        return s + "}";
    }
    // July has neither an address nor a period. Its address must be built from repository, tag and
    // file name, and its month must be read from the file name.
    std::string three_months() const {
        return item("XAUUSD_2024_05.parquet", sha_of(MAY), server->url("parts/XAUUSD_2024_05.parquet"), "2024-05") + "," +
               item("XAUUSD_2024_06.parquet", sha_of(JUNE), server->url("parts/XAUUSD_2024_06.parquet"), "2024-06") + "," +
               item("XAUUSD_2024_07.parquet", sha_of(JULY), QString());
    }
    // The repository carries a slash at each end on purpose; the descriptor and the release
    // address have to use it without them. The coverage given here is the server's claim, kept
    // apart from the coverage of the installed parts.
    void serve_files(const std::string& items, const std::string& symbol = "XAUUSD") {
        serve_manifest(R"({"repository":"/owner/name/","release_tag":"v 1","updated_at":"2024-08-01",)"
                       R"("tick_model":{"ticks_per_minute":60},"symbols":{")" +
                       symbol + R"(":{"coverage_start":"2024-05-01","coverage_end":"2024-07-31","digits":2,"files":[)" + items +
                       "]}}}");
    }
};

// Follows a sync into an empty root through to the end: order of parts, progress, payload, files
// on disk and each field of the descriptor.
TEST_F(Sync, FirstSyncFetchesEveryPartAndWritesTheDescriptor) {
    serve_files(three_months());
    auto w = worker("sync");
    // Progress starts at 5 and gives each of the three parts 27 points: 5 to 32, 32 to 59, 59 to
    // 86. Within May, the first of 2.4 MB is 1,048,576 of 2,500,000 bytes, or 11 of its 27 points,
    // hence 32 + 11 = 43.
    const WorkerRun r = run(*w);
    ASSERT_TRUE(r.success) << r.message.toStdString();
    // The item without a period sorts first; the empty part gives no chunk progress.
    EXPECT_EQ(r.progress, QStringList({"5 Đang tải dữ liệu 07/2024…", "32 Đang tải XAUUSD_2024_07.parquet · 0.0/0.0 MB",
                                       "32 Đang tải dữ liệu 2024-05…", "43 Đang tải XAUUSD_2024_05.parquet · 1.0/2.4 MB",
                                       "54 Đang tải XAUUSD_2024_05.parquet · 2.0/2.4 MB",
                                       "59 Đang tải XAUUSD_2024_05.parquet · 2.4/2.4 MB", "59 Đang tải dữ liệu 2024-06…",
                                       "100 ✓ XAUUSD đã sẵn sàng"}));
    EXPECT_EQ(object_keys(*r.payload),
              "symbol,descriptor_path,changed,downloaded_count,coverage_start,coverage_end,requested_start,requested_end,manifest");
    EXPECT_TRUE(json::find(*r.payload, "changed")->GetBool());
    EXPECT_EQ(json::find(*r.payload, "downloaded_count")->GetInt(), 3);
    EXPECT_EQ(json::to_qstring(*json::find(*r.payload, "descriptor_path")), descriptor_file());
    // No range was asked for, and that is reported as null, not as the range found.
    EXPECT_TRUE(json::find(*r.payload, "requested_start")->IsNull());
    for (const auto& [name, bytes] : {std::pair{"XAUUSD_2024_05.parquet", MAY}, {"XAUUSD_2024_06.parquet", JUNE},
                                      {"XAUUSD_2024_07.parquet", JULY}})
        EXPECT_EQ(read_file(part_path(name)), bytes.toStdString()) << name;
    // The server logs the path as it was sent, so the blank in the tag `v 1` has to show up as
    // `%201` after the `v`.
    EXPECT_EQ(server->count_of("/owner/name/releases/download/v%201/XAUUSD_2024_07.parquet"), 1);
    // Exactly three files: the temporary file of each download has been renamed or removed.
    EXPECT_EQ(QDir(QFileInfo(part_path("x")).absolutePath()).entryList(QDir::Files).size(), 3);

    const auto descriptor = read_json_object_file(descriptor_file());
    ASSERT_TRUE(descriptor);
    // The order of the keys is part of the check, so a new field or a changed order has to be
    // entered here as well.
    EXPECT_EQ(object_keys(*descriptor),
              "schema_version,type,symbol,source,manifest_url,repository,release_tag,parts_dir,coverage_start,coverage_end,"
              "server_coverage_start,server_coverage_end,digits,ticks_per_minute,remote_updated_at,files,used,last_used_at,"
              "synced_at");
    // Yields the JSON text of a value, so the expectations tell a number from a string: strings
    // keep their quotes.
    const auto text = [&](const char* key) { return json::write(*json::find(*descriptor, key)); };
    EXPECT_EQ(text("schema_version"), "2");
    EXPECT_EQ(text("type"), "\"tessaro_remote_dataset\"");
    EXPECT_EQ(text("source"), "\"Tessaro Server\"");
    EXPECT_EQ(text("manifest_url"), "\"" + server->url("manifest.json").toStdString() + "\"");
    EXPECT_EQ(text("repository"), "\"owner/name\"");
    EXPECT_EQ(text("release_tag"), "\"v 1\"");
    EXPECT_EQ(text("parts_dir"), "\"parts\"");
    EXPECT_EQ(text("coverage_start"), "\"2024-05-01T00:00:00\"");
    // The end is the last microsecond of the last installed month. July has no period in the
    // manifest, so this also shows that its month came from the file name.
    EXPECT_EQ(text("coverage_end"), "\"2024-07-31T23:59:59.999999\"");
    EXPECT_EQ(text("digits"), "2");
    EXPECT_EQ(text("ticks_per_minute"), "60");
    EXPECT_EQ(text("remote_updated_at"), "\"2024-08-01\"");
    EXPECT_EQ(json::find(*descriptor, "files")->Size(), 3u);
    // No earlier descriptor exists, so the usage fields start at their defaults; a later sync
    // carries them over.
    EXPECT_EQ(text("used"), "false");
    EXPECT_EQ(text("last_used_at"), "null");
    EXPECT_EQ(text("synced_at"), "\"2024-08-01T09:30:00Z\"");
    const std::string raw = read_file(descriptor_file());
    // The first 22 characters cover the brace, the line break, the indentation and the first key,
    // enough to show that the file is written indented.
    EXPECT_EQ(raw.substr(0, 22), "{\n  \"schema_version\": ");
    EXPECT_EQ(raw.back(), '\n');
    EXPECT_EQ(QDir(root + "/XAUUSD").entryList(QDir::Files), QStringList({"XAUUSD__TESSARO.ksdt"}));
}

// The digest of the file on disk decides, not its mere presence: matching parts are kept without a
// request, and a part with other content is fetched again on its own.
TEST_F(Sync, SecondSyncKeepsVerifiedPartsAndRefetchesATamperedOne) {
    serve_files(three_months());
    ASSERT_TRUE(run(*worker("sync")).success);
    // Carried over: the usage keys; everything else is rebuilt.
    auto old = read_json_object_file(descriptor_file());
    (*old)["used"].SetBool(true);
    (*old)["last_used_at"].SetString("2024-07-01T00:00:00Z", old->GetAllocator());
    write_file(descriptor_file(), json::write(*old));
    // Moving the clock separates the two runs: `synced_at` has to advance even when no part was
    // fetched.
    clock.set_utc_now(DateTime::from_fields(2024, 8, 2, 0, 0, 1));

    const WorkerRun again = run(*worker("sync"));
    ASSERT_TRUE(again.success) << again.message.toStdString();
    // A kept part reports the end of its share at once, so the steps are 32, 59 and 86, with no
    // download texts between.
    EXPECT_EQ(again.progress, QStringList({"32 ✓ 07/2024 đã có trên máy", "59 ✓ 2024-05 đã có trên máy",
                                           "86 ✓ 2024-06 đã có trên máy", "100 ✓ XAUUSD đã sẵn sàng"}));
    EXPECT_FALSE(json::find(*again.payload, "changed")->GetBool());
    // The count covers the whole test, so 1 means that only the first sync fetched this part.
    EXPECT_EQ(server->count_of("/parts/XAUUSD_2024_05.parquet"), 1);
    const auto descriptor = read_json_object_file(descriptor_file());
    EXPECT_EQ(json::write(*json::find(*descriptor, "synced_at")), "\"2024-08-02T00:00:01Z\"");
    EXPECT_TRUE(json::find(*descriptor, "used")->GetBool());
    EXPECT_EQ(json::write(*json::find(*descriptor, "last_used_at")), "\"2024-07-01T00:00:00Z\"");

    // Same name, other bytes: the digest no longer matches the manifest, so this part alone has to
    // be replaced. The count for June stays at 1.
    write_file(part_path("XAUUSD_2024_05.parquet"), "tampered");
    const WorkerRun third = run(*worker("sync"));
    ASSERT_TRUE(third.success);
    EXPECT_TRUE(json::find(*third.payload, "changed")->GetBool());
    EXPECT_EQ(server->count_of("/parts/XAUUSD_2024_05.parquet"), 2);
    EXPECT_EQ(server->count_of("/parts/XAUUSD_2024_06.parquet"), 1);
    EXPECT_EQ(read_file(part_path("XAUUSD_2024_05.parquet")), MAY.toStdString());
}

// The sync cleans the digest from the manifest before using it, both for the download and for the
// check of installed parts; otherwise the second run would fetch the part again. `_download_part`
// ignores case as well, but does not trim.
TEST_F(Sync, DigestsAreTrimmedAndCaseBlindInTheSyncOnly) {
    serve_files(item("XAUUSD_2024_05.parquet", "  " + sha_of(MAY).toUpper() + " ", server->url("parts/XAUUSD_2024_05.parquet"),
                     "2024-05"));
    ASSERT_TRUE(run(*worker("sync")).success);
    ASSERT_TRUE(run(*worker("sync")).success);
    EXPECT_EQ(server->count_of("/parts/XAUUSD_2024_05.parquet"), 1);

    auto w = worker("sync");
    const QString dest = part_path("direct.parquet");
    // The digest returned is the computed one in lower case, whatever case was passed in.
    EXPECT_EQ(w->_download_part(server->url("parts/XAUUSD_2024_05.parquet"), dest, sha_of(MAY).toUpper(), 5, 82), sha_of(MAY));
    EXPECT_EQ(error_of([&] { w->_download_part(server->url("parts/XAUUSD_2024_05.parquet"), dest, " " + sha_of(MAY), 5, 82); }),
              "SHA256 không khớp: direct.parquet");
    // The call before failed on its digest, yet the file from the first call is still in place:
    // the target is replaced only after the check has passed.
    EXPECT_EQ(TessaroDataClientThread::_sha256(dest), sha_of(MAY));
}

// The range picks parts by month, so the single day 10 June brings the whole June part. The
// descriptor, however, describes what is installed, not what this run asked for.
TEST_F(Sync, RangeSelectsMonthsAndEveryInstalledPartIsListed) {
    serve_files(three_months());
    const auto june = _tessaro_parse_date_value(QStringLiteral("2024-06-10"));
    const WorkerRun r = run(*worker("sync", "XAUUSD", june, june));
    ASSERT_TRUE(r.success) << r.message.toStdString();
    EXPECT_EQ(json::find(*r.payload, "downloaded_count")->GetInt(), 1);
    EXPECT_EQ(json::write(*json::find(*r.payload, "requested_start")), "\"2024-06-10T00:00:00\"");
    EXPECT_EQ(server->count_of("/parts/XAUUSD_2024_05.parquet"), 0);
    // A part from an earlier run, outside the range, is listed and widens the coverage.
    write_file(part_path("XAUUSD_2024_05.parquet"), MAY.toStdString());
    // The May bytes match the manifest, so both May and June count as installed. July is in the
    // manifest but not on disk and is left out, which gives two files and a coverage from 1 May to
    // the end of June.
    ASSERT_TRUE(run(*worker("sync", "XAUUSD", june, june)).success);
    const auto descriptor = read_json_object_file(descriptor_file());
    EXPECT_EQ(json::find(*descriptor, "files")->Size(), 2u);
    EXPECT_EQ(json::write(*json::find(*descriptor, "coverage_start")), "\"2024-05-01T00:00:00\"");
    EXPECT_EQ(json::write(*json::find(*descriptor, "coverage_end")), "\"2024-06-30T23:59:59.999999\"");
}

// Neither a period nor the file name gives a month here, so no coverage can be worked out from the
// parts. It is then null at first, and later whatever the previous descriptor said; the server's
// own claim is not used in its place.
TEST_F(Sync, WithoutBoundsTheEarlierCoverageIsKept) {
    serve("parts/plain.parquet", JULY);
    serve_files(item("plain.parquet", sha_of(JULY), server->url("parts/plain.parquet")));
    const WorkerRun first = run(*worker("sync"));
    ASSERT_TRUE(first.success) << first.message.toStdString();
    EXPECT_EQ(first.progress.first(), "5 Đang tải dữ liệu plain.parquet…");
    EXPECT_TRUE(json::find(*first.payload, "coverage_start")->IsNull());
    // Replaces the whole descriptor with only the two coverage fields. The next sync has to cope
    // with the missing keys and return the plain date as a full time stamp.
    write_file(descriptor_file(), R"({"coverage_start":"2020-01-01","coverage_end":"2020-02-01"})");
    const WorkerRun second = run(*worker("sync"));
    EXPECT_EQ(json::write(*json::find(*second.payload, "coverage_start")), "\"2020-01-01\"");
}

// Each row breaks one rule in one item. Afterwards the old June part must be intact, no temporary
// file or descriptor may exist, and nothing new may lie outside the symbol's folder.
TEST_F(Sync, RefusalsLeaveTheDiskAsItWas) {
    const QString may_url = server->url("parts/XAUUSD_2024_05.parquet");
    const std::string may_item = item("XAUUSD_2024_05.parquet", sha_of(MAY), may_url, "2024-05");
    // The default text `sha` is only a marker for June's real digest. A null string therefore
    // still reaches `item` as null, and the key is left out of the manifest.
    const auto june_with = [&](const QString& url, const QString& sha = QString("sha")) {
        return item("XAUUSD_2024_06.parquet", sha == "sha" ? sha_of(JUNE) : sha, url, "2024-06");
    };
    // Only the file name varies; the address is valid throughout. A refusal therefore has to come
    // from the name, and it has to come before the request.
    const auto july = [&](const QString& file) { return item(file, sha_of(JULY), server->url("parts/later.parquet"), "2024-07"); };
    struct Row {
        const char* name;
        std::string items;
        const char* error;            // start of the error text
        bool may_installed;           // the part before the refused one stays
        QString not_requested;        // a path the server must never see
    };
    // Parts are handled in order of period, so in rows with `may_item` May is complete before June
    // or July is refused, and it stays. The backslash row passes through two layers of escaping:
    // four in the source, two in the JSON, one in the name.
    const Row rows[] = {
        {"folder part in file", may_item + "," + july("2024/XAUUSD_2024_07.parquet"),
         "Tên asset không hợp lệ: 2024/XAUUSD_2024_07.parquet", true, "/parts/later.parquet"},
        {"dot dot", may_item + "," + july(".."), "Tên asset không hợp lệ: ..", true, "/parts/later.parquet"},
        {"backslash", may_item + "," + july("a\\\\b.parquet"), "Tên asset không hợp lệ: a\\b.parquet", true,
         "/parts/later.parquet"},
        {"not parquet", may_item + "," + july("notes.txt"), "Tên asset không hợp lệ: notes.txt", true, "/parts/later.parquet"},
        {"colon", may_item + "," + july("c:x.parquet"), "Tên asset không hợp lệ: c:x.parquet", true, "/parts/later.parquet"},
        {"no digest", may_item + "," + june_with(server->url("parts/XAUUSD_2024_06.parquet"), QString()),
         "Thiếu SHA256 cho XAUUSD_2024_06.parquet", true, "/parts/XAUUSD_2024_06.parquet"},
        {"digest mismatch", may_item + "," + june_with(server->url("parts/XAUUSD_2024_06.parquet"), sha_of(MAY)),
         "SHA256 không khớp: XAUUSD_2024_06.parquet", true, ""},
        {"404", may_item + "," + june_with(server->url("parts/missing.parquet")), "HTTP 404", true, ""},
        {"http address", june_with("http://127.0.0.1:" + QString::number(server->port()) + "/parts/XAUUSD_2024_06.parquet"),
         "Địa chỉ tải không hợp lệ (chỉ nhận https): http://", false, "/parts/XAUUSD_2024_06.parquet"},
        {"file address", june_with("file:///etc/hostname"), "Địa chỉ tải không hợp lệ (chỉ nhận https): file:", false, ""},
        {"data address", june_with("data:,x"), "Địa chỉ tải không hợp lệ (chỉ nhận https): data:", false, ""},
        {"http redirect", june_with(server->url("to-http/parts/XAUUSD_2024_06.parquet")),
         "Địa chỉ tải không hợp lệ (chỉ nhận https): http://", false, "/parts/XAUUSD_2024_06.parquet"},
        {"file redirect", june_with(server->url("to-file")), "Địa chỉ tải không hợp lệ (chỉ nhận https): file:", false, ""},
        {"six hops", june_with(server->url("hops/6/parts/XAUUSD_2024_06.parquet")), "Quá nhiều lần chuyển hướng: ", false,
         "/parts/XAUUSD_2024_06.parquet"},
        {"loop", june_with(server->url("loop")), "Quá nhiều lần chuyển hướng: ", false, ""},
        {"short body", may_item + "," + item("XAUUSD_2024_06.parquet", sha_of(JULY), server->url("short/parts/later.parquet"), "2024-06"),
         "Kết nối với máy chủ dữ liệu bị ngắt khi đang tải: ", true, ""},
        {"no server", may_item + "," + item("XAUUSD_2024_06.parquet", sha_of(JULY), "https://127.0.0.1:9/parts/later.parquet", "2024-06"),
         "Không kết nối được với máy chủ dữ liệu: ", true, ""},
        {"bad length", item("XAUUSD_2024_06.parquet", sha_of(JULY), server->url("badlen/parts/later.parquet"), "2024-06"),
         "Content-Length không hợp lệ: abc",
         false, ""},
        {"past its cap", item("XAUUSD_2024_06.parquet", sha_of(JULY), server->url("biglen/parts/later.parquet"), "2024-06"),
         "Dữ liệu tải về vượt giới hạn: XAUUSD_2024_06.parquet", false, ""},
    };
    // The file really exists on the server, so a name check that let a bad name through would lead
    // to a download instead of hiding behind a 404.
    serve("parts/later.parquet", JULY);
    // Its digest does not match the manifest, so June is never skipped as already present, and the
    // same text proves afterwards that a failed download did not touch the old part.
    const std::string old_june = "the old june part";
    for (const Row& row : rows) {
        // Removes the parts that the previous row installed; without this, May would count as
        // present where a row expects it to be absent.
        QDir(root).removeRecursively();
        QDir().mkpath(QFileInfo(part_path("x")).absolutePath());
        write_file(part_path("XAUUSD_2024_06.parquet"), old_june);
        serve_files(row.items);
        // The server's log grows over all rows, so only entries from this index on belong to the
        // current one.
        const int requests_before = int(server->requests().size());
        // Taken after the setup of the row, so that only files made by the run itself count as
        // new.
        const QStringList before = listing(sandbox.path());
        const WorkerRun r = run(*worker("sync"));
        EXPECT_FALSE(r.success) << row.name;
        EXPECT_TRUE(r.message.startsWith(QString::fromUtf8(row.error))) << row.name << ": " << r.message.toStdString();
        EXPECT_EQ(r.events, QStringList({"completed", "finished"}));
        EXPECT_TRUE(new_outside(before).isEmpty()) << row.name << ": " << new_outside(before).join(' ').toStdString();
        // The descriptor is written only after the last part has succeeded, so a failed sync never
        // announces an incomplete set.
        EXPECT_FALSE(QFileInfo::exists(descriptor_file())) << row.name;
        EXPECT_EQ(QFileInfo::exists(part_path("XAUUSD_2024_05.parquet")), row.may_installed) << row.name;
        EXPECT_EQ(read_file(part_path("XAUUSD_2024_06.parquet")), old_june) << row.name;
        const QStringList parts = QDir(QFileInfo(part_path("x")).absolutePath()).entryList(QDir::Files);
        // The search for `.part` does not hit the finished files, since `.parquet` has a `q` where
        // the suffix has its `t`.
        EXPECT_FALSE(parts.join(' ').contains(".part")) << row.name << ": " << parts.join(' ').toStdString();
        if (!row.not_requested.isEmpty()) {
            int seen = 0;
            const auto all = server->requests();
            for (int i = requests_before; i < all.size(); ++i)
                if (all[i].value("path").toString() == row.not_requested) ++seen;
            EXPECT_EQ(seen, 0) << row.name;
        }
    }
}

// Each row gets one step further through the lookup: symbol key, symbol entry, usable items, items
// in the range. The key is compared with its case, and an entry that is not an object counts as
// not found.
TEST_F(Sync, LookupFailures) {
    struct Row {
        const char* symbol;
        std::string manifest;
        const char* error;
    } rows[] = {
        {"xauusd", R"({"symbols":{"XAUUSD":{"files":[{"file":"a.parquet"}]}}})", "Không tìm thấy xauusd trong Tessaro Data"},
        {"XAUUSD", R"({"symbols":{"XAUUSD":[1]}})", "Không tìm thấy XAUUSD trong Tessaro Data"},
        {"XAUUSD", R"({"symbols":{"XAUUSD":{"files":[{"file":""},1,"x"]}}})", "XAUUSD chưa có dữ liệu trên server"},
        {"XAUUSD", R"({"symbols":{"XAUUSD":{"files":[{"file":"a.parquet","period":"2020-01"}]}}})",
         "Không có dữ liệu trong khoảng thời gian đã chọn"},
    };
    const auto from = _tessaro_parse_date_value(QStringLiteral("2024-01-01"));
    for (const Row& row : rows) {
        serve_manifest(row.manifest);
        // The start date is passed for each row but only matters in the last, where the one part
        // is from 2020 and drops out of a range that begins in 2024.
        const WorkerRun r = run(*worker("sync", row.symbol, from));
        EXPECT_EQ(r.message, QString::fromUtf8(row.error));
    }
}

// The manifest contains exactly the key asked for, so a plain lookup would succeed. The symbol has
// to be judged on its own form, and before the manifest is requested.
TEST_F(Sync, HostileManifestKeysNeverBecomeFolders) {
    serve_manifest(R"({"symbols":{"../../evil":{"files":[{"file":"a.parquet","sha256":"00"}]}}})");
    const QStringList before = listing(sandbox.path());
    const WorkerRun r = run(*worker("sync", "../../evil"));
    EXPECT_EQ(r.message, "Symbol Tessaro Data không hợp lệ: ../../evil");
    EXPECT_TRUE(new_outside(before).isEmpty());
    EXPECT_TRUE(server->requests().isEmpty());
}

// The names in the manifest are all valid; what is wrong is where the folder leads. The target has
// to be resolved through the link and refused when it lies outside the root.
TEST_F(Sync, APartsFolderLinkedOutsideIsRefused) {
    serve_files(three_months());
    QTemporaryDir outside;
    QDir().mkpath(root + "/XAUUSD");
    ASSERT_TRUE(QFile::link(outside.path(), root + "/XAUUSD/parts"));
    const WorkerRun r = run(*worker("sync"));
    // July is named because it has no period and sorts first; the sync ends there, so May is never
    // requested.
    EXPECT_EQ(r.message, "Tên asset không hợp lệ: XAUUSD_2024_07.parquet");
    EXPECT_TRUE(QDir(outside.path()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(server->count_of("/parts/XAUUSD_2024_05.parquet"), 0);
}

// The sources are tried in order: host, cache, then the manifest that the caller passed in. Only
// the manifest address fails here; the parts have addresses of their own and still load.
TEST_F(Sync, HostAndCacheDownTheCallersManifestServes) {
    serve_files(three_months());
    auto held = std::make_shared<json::Document>(json::parse(read_file(QDir(served.path()).filePath("manifest.json"))));
    auto w = std::make_unique<TessaroDataClientThread>("sync", root, server->url("status/503"), held, "XAUUSD");
    const WorkerRun r = run(*w);
    ASSERT_TRUE(r.success) << r.message.toStdString();
    EXPECT_EQ(json::find(*r.payload, "downloaded_count")->GetInt(), 3);
    // Same setup without a manifest from the caller. That this fails also shows that the run
    // before did not store the caller's copy as the cache.
    auto none = std::make_unique<TessaroDataClientThread>("sync", root, server->url("status/503"), nullptr, "XAUUSD");
    EXPECT_TRUE(run(*none).message.startsWith("Không tải được manifest Tessaro Data: HTTP 503"));
}

// The two messages tell the two moments apart: one for a cancel noticed between parts, the other
// for a cancel that interrupts a running transfer.
TEST_F(Sync, CancelBeforeAPartAndDuringTheBody) {
    serve_files(three_months());
    auto early = worker("sync");
    // The request to cancel is made before the thread starts and must survive the start; it takes
    // effect just before the first part.
    early->cancel();
    EXPECT_EQ(run(*early).message, "Đã hủy đồng bộ dữ liệu");
    EXPECT_EQ(server->count_of("/manifest.json"), 1);  // the manifest is still fetched

    serve_files(item("XAUUSD_2024_05.parquet", sha_of(JULY), server->url("drip/parts/XAUUSD_2024_05.parquet"), "2024-05"));
    auto w = worker("sync");
    // The callback waits until the server has logged the part request, so the cancel arrives
    // during the transfer and not before it.
    const WorkerRun r = run(*w, [&] {
        while (server->count_of("/drip/parts/XAUUSD_2024_05.parquet") == 0) QThread::msleep(20);
        w->cancel();
    });
    EXPECT_EQ(r.message, "Đã hủy tải dữ liệu");
    EXPECT_TRUE(QDir(QFileInfo(part_path("x")).absolutePath()).entryList(QDir::Files).isEmpty());
}

// The server stops in the middle of the body, so only the time limit can end the wait. The
// unfinished temporary file has to be removed on this path too.
TEST_F(Sync, AStalledBodyEndsWithTheTimeOut) {
    serve_files(item("XAUUSD_2024_05.parquet", sha_of(MAY), server->url("stall/parts/XAUUSD_2024_05.parquet"), "2024-05"));
    auto w = worker("sync");
    // One second keeps the test short; the limit has to be set before the thread starts.
    w->part_timeout_s = 1;
    const WorkerRun r = run(*w);
    EXPECT_TRUE(r.message.startsWith("Hết thời gian chờ máy chủ: https://127.0.0.1:")) << r.message.toStdString();
    EXPECT_TRUE(QDir(QFileInfo(part_path("x")).absolutePath()).entryList(QDir::Files).isEmpty());
}

// A QThread that is destroyed while still running aborts the program. The worker's destructor
// therefore has to cancel the transfer and wait for the thread.
TEST_F(Sync, DestroyingTheOwnerDuringADownloadCancelsAndWaits) {
    serve_files(item("XAUUSD_2024_05.parquet", sha_of(JULY), server->url("drip/parts/XAUUSD_2024_05.parquet"), "2024-05"));
    auto owner = std::make_unique<QObject>();
    // The raw pointer is not deleted by the test: the worker is a child of `owner` and goes with
    // it, so `w` must not be used after the reset below.
    auto* w = new TessaroDataClientThread("sync", root, server->url("manifest.json"), nullptr, "XAUUSD", std::nullopt,
                                          std::nullopt, owner.get());
    w->start();
    while (server->count_of("/drip/parts/XAUUSD_2024_05.parquet") == 0) QThread::msleep(20);
    owner.reset();  // must neither abort nor hang
    // The thread has ended once the reset returns, so the folder can no longer change while it is
    // being read.
    EXPECT_TRUE(QDir(QFileInfo(part_path("x")).absolutePath()).entryList(QDir::Files).isEmpty());
}

// Both actions fetch the manifest and write the same cache file at the same time. A reader must
// see either no file or a complete one, so writers have to replace it in one step and must not
// share a temporary file.
TEST_F(Sync, ManifestAndSyncWorkersTogetherKeepTheCacheWhole) {
    serve_files(three_months());
    // Whether the two writes overlap is a matter of timing, so the race is run several times.
    for (int round = 0; round < 8; ++round) {
        auto manifest_worker = worker("manifest");
        auto sync_worker = worker("sync");
        manifest_worker->start();
        sync_worker->start();
        while (manifest_worker->isRunning() || sync_worker->isRunning()) {
            if (QFileInfo::exists(cache_file())) {
                const auto cached = read_json_object_file(cache_file());
                ASSERT_TRUE(cached) << "round " << round;
            }
            QThread::msleep(1);
        }
        manifest_worker->wait();
        sync_worker->wait();
    }
    // Only the cache itself is left, so no writer leaves its temporary file behind.
    EXPECT_EQ(QDir(QFileInfo(cache_file()).absolutePath()).entryList(QDir::Files), QStringList({"manifest.cache.json"}));
}

// The tag is a single path segment, so its slash becomes `%2F`; repository and file name keep
// theirs as separators. Letters, digits and `~_.-` pass unchanged.
TEST(DatasetAddresses, ReleaseAssetAddress) {
    EXPECT_EQ(release_asset_url("https://h/", "owner/name", "v 1/2", "a b/c.parquet"),
              "https://h/owner/name/releases/download/v%201%2F2/a%20b/c.parquet");
    EXPECT_EQ(release_asset_url("https://h/", "o/n", "DATA", "X~_.-1.parquet"), "https://h/o/n/releases/download/DATA/X~_.-1.parquet");
}

TEST(DatasetNames, PartNamesAndSymbols) {
    // Leading dots are allowed as long as something precedes the suffix: `..x.parquet` passes,
    // while `.parquet` alone does not.
    for (const char* good : {"XAUUSD_2024_05.parquet", "a.b-c.parquet", "..x.parquet"}) EXPECT_TRUE(is_valid_part_name(good)) << good;
    // The suffix is compared with its case and has to come last, so neither `x.PARQUET` nor a
    // temporary `x.parquet.part` can count as a part.
    for (const char* bad : {"", ".", "..", ".parquet", "a/b.parquet", "a\\b.parquet", "c:b.parquet", "a\tb.parquet", "x.PARQUET",
                            "x.parquet.part", "x.txt"})
        EXPECT_FALSE(is_valid_part_name(bad)) << bad;
    // The null character is added separately, because a plain C string would end at it and the
    // name would be cut short.
    EXPECT_FALSE(is_valid_part_name(QString("a") + QChar(0) + ".parquet"));
    // Both kinds of slash separate folders, whatever the platform, so only the text after the last
    // one remains.
    EXPECT_EQ(part_name_of("a/b\\c.parquet"), "c.parquet");
    EXPECT_EQ(clean_dataset_symbol("  XAU.USD "), QString("XAU.USD"));
    // A refused symbol gives an empty result, not an exception. Letters outside ASCII are refused
    // along with blanks, colons and slashes.
    for (const char* bad : {"", ".", "..", "a/b", "a b", "é", "a:b"}) EXPECT_FALSE(clean_dataset_symbol(bad)) << bad;
}

}  // namespace
}  // namespace tessaro::test

namespace tessaro::test {
namespace {

// Judges the keys only: `GBP.1` stays although its value is a list. The key ` EUR ` is dropped
// rather than trimmed, unlike a symbol typed by the user, and the remaining entries keep their
// order.
TEST(DatasetNames, CatalogueKeepsOnlyCleanSymbols) {
    const json::Document symbols = json::parse(R"({"XAUUSD":{"a":1},"../x":{},"/abs":{}," EUR ":{},"..":{},"GBP.1":[]})");
    EXPECT_EQ(json::write(clean_dataset_catalogue(symbols)), R"({"XAUUSD":{"a":1},"GBP.1":[]})");
}

// Here the symbol's folder itself is the link, one level above the linked parts folder tested
// earlier, so the sync refuses the symbol instead of the first part.
TEST_F(Sync, ASymbolFolderLinkedOutsideIsRefused) {
    serve_files(three_months());
    QTemporaryDir outside;
    QDir().mkpath(root);
    ASSERT_TRUE(QFile::link(outside.path(), root + "/XAUUSD"));
    EXPECT_EQ(run(*worker("sync")).message, "Symbol Tessaro Data không hợp lệ: XAUUSD");
    // Folders are listed as well as files, so even an empty `parts` folder made through the link
    // would be noticed.
    EXPECT_TRUE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

}  // namespace
}  // namespace tessaro::test

namespace tessaro::test {
namespace {

// Calls the part download directly to reach cases that a normal sync seldom meets: a reply without
// a length, leftovers of an interrupted run, and a target folder that does not exist yet.
TEST_F(Sync, DownloadWithoutLengthStaleTemporaryAndNewFolder) {
    auto w = worker("sync");
    QStringList progress;
    QObject::connect(w.get(), &TessaroDataClientThread::progress, [&](int v, const QString& m) { progress << QString::number(v) + m; });
    const QString dest = QDir(root).filePath("new/folder/XAUUSD_2024_05.parquet");
    QDir().mkpath(QFileInfo(dest).absolutePath());
    // The download uses this same temporary name, so it has to start the file anew. Appending
    // would put the stale bytes in front, and neither digest nor content would match.
    write_file(dest + ".part", "stale bytes from an earlier run");
    EXPECT_EQ(w->_download_part(server->url("nolen/parts/XAUUSD_2024_05.parquet"), dest, sha_of(MAY), 5, 41), sha_of(MAY));
    EXPECT_TRUE(progress.isEmpty());  // no Content-Length: no chunk progress
    EXPECT_EQ(read_file(dest), MAY.toStdString());
    EXPECT_FALSE(QFileInfo::exists(dest + ".part"));
    // Unlike the first target, this folder is not created by the test, so the download has to make
    // it. The part is empty, which shows that a file appears even when no bytes arrive.
    const QString elsewhere = QDir(root).filePath("missing/folder/p.parquet");
    w->_download_part(server->url("parts/XAUUSD_2024_06.parquet"), elsewhere, sha_of(JUNE), 5, 41);
    EXPECT_TRUE(QFileInfo(elsewhere).isFile());
}

// The counterpart to the early cancel of a sync: the manifest action has no parts before which the
// flag would be looked at, and the request itself ignores a cancel made before the start.
TEST_F(Sync, CancelBeforeStartDoesNotStopAManifestAction) {
    serve_manifest(R"({"symbols":{}})");
    auto w = worker("manifest");
    w->cancel();
    EXPECT_TRUE(run(*w).success);
}

// A cancel that arrives while the manifest request waits on a silent host aborts that request:
// the sync ends as cancelled and the manifest action fails, and in neither case does the cached
// manifest answer for it (a cancel before the start, above, leaves the request alone).
TEST_F(Sync, CancelWhileTheManifestWaitsAbortsTheRequest) {
    serve_manifest(R"({"symbols":{}})");  // the host sends its headers, then nothing
    QDir().mkpath(QFileInfo(cache_file()).absolutePath());
    // A valid cache that would normally answer when the host fails. The failures expected below
    // therefore show that a cancel skips the fallback.
    write_file(cache_file(), R"({"symbols":{"XAUUSD":{"files":[]}}})");
    const struct {
        const char* action;
        const char* message;
    } cases[] = {{"sync", "Đã hủy đồng bộ dữ liệu"}, {"manifest", "Đã hủy tải dữ liệu"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        // Both cases use the same path and the log is not cleared, so the wait compares with this
        // count; waiting for a count above zero would end at once in the second case.
        const int before = server->count_of("/stall/manifest.json");
        auto w = std::make_unique<TessaroDataClientThread>(c.action, root, server->url("stall/manifest.json"), nullptr, "XAUUSD");
        // Long enough that only the cancel can end the wait within it.
        w->manifest_timeout_s = 30;
        const WorkerRun r = run(*w, [&] {
            while (server->count_of("/stall/manifest.json") == before) QThread::msleep(20);
            w->cancel();
        });
        EXPECT_FALSE(r.success);
        // The same interruption is reported in the words of the action: the sync speaks of
        // synchronising, the manifest action of downloading.
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.events, QStringList({"completed", "finished"}));
    }
}

}  // namespace
}  // namespace tessaro::test
