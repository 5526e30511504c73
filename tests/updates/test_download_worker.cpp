// The installer download over TLS against a loopback HTTPS server: what is stored, what is
// refused, in the order of the checks, and what stays on disk afterwards.

#include "tls_test_server.h"
#include "update_fixtures.h"
#include "common/qt_printers.h"

#include "updates/installer_download_worker.h"
#include "updates/installer_store.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using test::Route;

// The smallest installer the worker accepts in these tests: ChecksInOrder has 1'048'575 bytes
// refused as too small and exactly this many stored.
constexpr long long MIB = 1'048'576;

Route without_length() {
    Route route;
    route.send_length = false;
    return route;
}
Route with_status(int status) {
    Route route;
    route.status = status;
    return route;
}
Route redirect_to(const QByteArray& location) {
    Route route = with_status(302);
    route.headers = {{"Location", location}};
    return route;
}

// Filled by run(). One completed signal adds two entries, path then version, so a single success
// gives a list of size 2, and a signal sent twice shows as extra entries in an equality check.
struct Outcome {
    QList<std::pair<int, QString>> progress;
    QStringList completed;
    QStringList failed;
};

// Members are built in this order and destroyed in reverse, so the folders and the trust are in
// place before the server starts and outlast it.
class DownloadWorker : public ::testing::Test {
protected:
    test::ScopedUserFolders folders;
    test::ScopedTestTrust trust;
    test::TlsTestServer server;
    UpdateEndpoints endpoints;

    void SetUp() override {
        endpoints.web_host = server.host();
        endpoints.download_prefix = "/tessaropro-ops/Tessaro/releases/download/";
    }
    QString url(const QString& name = "a.exe") const { return server.url("/tessaropro-ops/Tessaro/releases/download/v/" + name); }
    // Takes the route by value and overwrites just its body, so a status, header or flag set by
    // the caller is kept. The path must match the one url() builds.
    void serve(const QByteArray& body, const QString& name = "a.exe", Route route = {}) {
        route.body = body;
        server.set_route("/tessaropro-ops/Tessaro/releases/download/v/" + name, route);
    }
    // Runs one download to its end on a worker that lives in this stack frame. The lambdas name no
    // receiver object, so Qt calls them directly in the emitting thread; the wait loop therefore
    // tests isFinished() first and reads the lists only once it is true.
    Outcome run(const AppRelease& release, const std::function<void(AppInstallerDownloadWorker&)>& during = {}) {
        AppInstallerDownloadWorker worker(release, nullptr, endpoints);
        Outcome result;
        QObject::connect(&worker, &AppInstallerDownloadWorker::progress, [&](int p, const QString& t) { result.progress.append({p, t}); });
        QObject::connect(&worker, &AppInstallerDownloadWorker::completed, [&](const QString& p, const QString& v) { result.completed << p << v; });
        QObject::connect(&worker, &AppInstallerDownloadWorker::failed, [&](const QString& t) { result.failed << t; });
        worker.start();
        if (during) during(worker);
        while (!worker.isFinished() || (result.completed.isEmpty() && result.failed.isEmpty())) QTest::qWait(10);
        // A little more event loop time, so a second result arriving late would be caught as well.
        QTest::qWait(20);
        return result;
    }
    QString folder() const { return update_folder_path(); }
};

TEST_F(DownloadWorker, StoresTheBytesSentWithTheirRecord) {
    const QByteArray body = test::pattern_bytes(5 * MIB + MIB / 2);
    serve(body);
    const AppRelease release = test::release_for(body, url(), "1.4.2");
    const Outcome r = run(release);
    ASSERT_TRUE(r.failed.isEmpty()) << r.failed.join("|").toStdString();
    const QString path = QDir(folder()).filePath("TessaroPro-V1.4.2-Setup.exe");
    EXPECT_EQ(r.completed, QStringList({path, "1.4.2"}));
    QFile stored(path);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), body);
    EXPECT_FALSE(QFile::exists(path + ".part"));
    EXPECT_EQ(check_installer_before_run(path), std::nullopt);
    // One report per MiB, 100 only at the end.
    ASSERT_EQ(r.progress.size(), 7);
    // 1 of 5.5 MiB is 18.18 percent, cut to 18. Five whole MiB, the rest at 5.5 and the closing
    // 100 make the seven reports.
    EXPECT_EQ(r.progress[0].first, 18);
    // With 5.5 of 5.5 MiB received the share is a full 100, yet the report is held at 99 until the
    // closing message.
    EXPECT_EQ(r.progress[5].first, 99);
    EXPECT_EQ(r.progress[5].second, "Đang tải Tessaro 1.4.2 · 5.5 MB");
    EXPECT_EQ(r.progress[6], std::make_pair(100, QString("Đã tải xong Tessaro 1.4.2.")));
    const auto& headers = server.seen.last().headers;
    const auto header = [&](const QByteArray& name) {
        for (const auto& [n, v] : headers)
            if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
        return QByteArray();
    };
    EXPECT_EQ(header("User-Agent"), "Tessaro-Update-Downloader");
    EXPECT_EQ(header("Accept"), "application/octet-stream");
    // Asks for the body uncompressed, so the bytes counted and hashed are those the release lists.
    EXPECT_EQ(header("Accept-Encoding"), "identity");
}

// Each row starts from a release that would pass and spoils it; the text of the failure tells
// which check spoke. Where several checks would fail, the expected text fixes their order.
TEST_F(DownloadWorker, ChecksInOrder) {
    const QByteArray good = test::pattern_bytes(MIB);
    const QString size_text = "Dung lượng bộ cài tải về không khớp release.";
    struct Row {
        const char* name;
        QByteArray served;
        std::function<void(AppRelease&)> change;
        QString text;
        Route route = {};
    };
    // The row with http and version 1 fails two checks and must report the address, which comes
    // first. In the length header row the release lists 1'048'577 bytes against 1'048'576 served.
    // The two rows without a length header need the received bytes counted: 3 MiB against 1, and
    // one byte short. The too small row sets both size and digest to match its 1'048'575 bytes,
    // which leaves the lower bound as the reason. mid(7) drops the seven characters of the sha256:
    // prefix.
    const std::vector<Row> rows = {
        {"empty item", good, [](AppRelease& r) { r = AppRelease{}; }, "Đường dẫn bộ cài không hợp lệ."},
        {"address before version", good, [](AppRelease& r) { r.url.replace("https", "http"); r.version = "1"; }, "Đường dẫn bộ cài không hợp lệ."},
        {"port on the host", good, [this](AppRelease& r) { r.url.replace(server.host(), server.host() + ":1"); }, "Đường dẫn bộ cài không hợp lệ."},
        {"other repository", good, [](AppRelease& r) { r.url.replace("tessaropro-ops", "other"); }, "Đường dẫn bộ cài không hợp lệ."},
        {"one digit group", good, [](AppRelease& r) { r.version = "1"; }, "Phiên bản cập nhật không hợp lệ."},
        {"five groups", good, [](AppRelease& r) { r.version = "1.2.3.4.5"; }, "Phiên bản cập nhật không hợp lệ."},
        {"beta", good, [](AppRelease& r) { r.version = "1.2-beta"; }, "Phiên bản cập nhật không hợp lệ."},
        {"no size", good, [](AppRelease& r) { r.size = 0; }, size_text},
        {"no sha256 prefix", good, [](AppRelease& r) { r.digest = r.digest.mid(7); }, "SHA256 của bộ cài không khớp release."},
        {"length header disagrees", good, [](AppRelease& r) { r.size += 1; }, size_text},
        {"more than listed", test::pattern_bytes(3 * MIB), [](AppRelease& r) { r.size = MIB; }, size_text, without_length()},
        {"fewer than listed", test::pattern_bytes(MIB - 1), [](AppRelease& r) { r.size = MIB; }, size_text, without_length()},
        {"too small", test::pattern_bytes(MIB - 1), [](AppRelease& r) { r.size = MIB - 1; r.digest = "sha256:" + test::sha256_hex(test::pattern_bytes(MIB - 1)); }, "Bộ cài tải về quá nhỏ hoặc không hợp lệ."},
        {"digest differs", good, [](AppRelease& r) { r.digest = "sha256:" + QString(64, '0'); }, "SHA256 của bộ cài không khớp release."},
        {"not MZ", test::pattern_bytes(MIB, 'P', 'K'), [](AppRelease& r) { r.digest = "sha256:" + test::sha256_hex(test::pattern_bytes(MIB, 'P', 'K')); }, "Tệp tải về không phải bộ cài Windows hợp lệ."},
    };
    // An installer of the same name from an earlier run stays as it was after every failure.
    const QString earlier = test::write_verified_installer("MZ earlier", "a.exe");
    for (const Row& row : rows) {
        serve(row.served, "a.exe", row.route);
        AppRelease release = test::release_for(good, url(), "1.4");
        release.asset_name = "a.exe";
        row.change(release);
        const Outcome r = run(release);
        EXPECT_EQ(r.failed, QStringList({row.text})) << row.name;
        EXPECT_TRUE(r.completed.isEmpty()) << row.name;
        EXPECT_FALSE(QFile::exists(QDir(folder()).filePath("a.exe.part"))) << row.name;
        QFile kept(earlier);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), "MZ earlier") << row.name;
    }
    // Exactly 1 MiB with a digest written in capitals passes, and replaces the earlier file.
    serve(good);
    AppRelease release = test::release_for(good, url().replace("https://127", "HTTPS://127"), " 1.4 ");
    // Both kinds of slash are cut off with the folders before them, so the target is a.exe in the
    // update folder and the completed path equals earlier.
    release.asset_name = "sub/dir\\a.exe";
    // Raises the prefix to SHA256: along with the hex digits, so both must be read without regard
    // to case.
    release.digest = release.digest.toUpper();
    const Outcome r = run(release);
    EXPECT_EQ(r.completed, QStringList({earlier, "1.4"})) << r.failed.join("|").toStdString();
}

// The network layer resolves dot segments before it sends the path, so an address that starts
// with the prefix as text can name another repository's file: it is refused before any request.
TEST_F(DownloadWorker, AnAddressThatLeavesThePrefixIsNeverFetched) {
    // The outside file exists on the server, and the release lists its true size and digest, so
    // the address check alone can refuse it.
    const QByteArray other = test::pattern_bytes(MIB);
    Route route;
    route.body = other;
    server.set_route("/other/tool/releases/download/v9.9/a.exe", route);
    // The prefix has four segments, so four steps up reach the server root. The second and third
    // entries hide the dots, then the slashes too, behind percent codes; the last one stays inside
    // the prefix and is still refused for its dot segment.
    const char* const tails[] = {
        "../../../../other/tool/releases/download/v9.9/a.exe",
        "%2e%2e/%2E%2E/%2e%2e/%2e%2E/other/tool/releases/download/v9.9/a.exe",
        "..%2f..%2f..%2f..%2fother/tool/releases/download/v9.9/a.exe",
        "v/./a.exe",
    };
    for (const char* tail : tails) {
        AppRelease release = test::release_for(other, server.url("/tessaropro-ops/Tessaro/releases/download/" + QString(tail)), "9.9");
        release.asset_name = "a.exe";
        const Outcome r = run(release);
        EXPECT_EQ(r.failed, QStringList({"Đường dẫn bộ cài không hợp lệ."})) << tail;
        EXPECT_TRUE(r.completed.isEmpty()) << tail;
    }
    EXPECT_TRUE(server.seen.isEmpty());
}

// A partial file left over from before the run must be gone after a 404 as well.
TEST_F(DownloadWorker, ErrorStatusCreatesNoPartialFile) {
    QFile stale(QDir(ensure_update_folder()).filePath("a.exe.part"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    serve("gone", "a.exe", with_status(404));
    AppRelease release = test::release_for(test::pattern_bytes(MIB), url(), "1.4");
    release.asset_name = "a.exe";
    const Outcome r = run(release);
    ASSERT_EQ(r.failed.size(), 1);
    EXPECT_TRUE(r.progress.isEmpty());
    EXPECT_FALSE(QFile::exists(stale.fileName()));
}

TEST_F(DownloadWorker, CancelRemovesThePartialFile) {
    const QByteArray body = test::pattern_bytes(40 * MIB);
    serve(body);
    const AppRelease release = test::release_for(body, url(), "1.4");
    bool cancelled = false;
    const Outcome r = run(release, [&](AppInstallerDownloadWorker& worker) {
        while (!worker.isFinished()) {
            QTest::qWait(5);
            // Waits for the partial file, so the interruption lands after storing has begun and
            // there is something to remove. The flag sends it once.
            if (!cancelled && QFile::exists(QDir(folder()).filePath("TessaroPro-V1.4-Setup.exe.part"))) {
                worker.requestInterruption();
                cancelled = true;
            }
        }
    });
    EXPECT_EQ(r.failed, QStringList({"Đã hủy tải cập nhật."}));
    EXPECT_TRUE(r.completed.isEmpty());
    EXPECT_FALSE(QFile::exists(QDir(folder()).filePath("TessaroPro-V1.4-Setup.exe.part")));
}

TEST_F(DownloadWorker, RedirectsStayOnHttps) {
    const QByteArray body = test::pattern_bytes(MIB);
    serve(body, "final.exe");
    server.set_route("/tessaropro-ops/Tessaro/releases/download/v/hop.exe",
                     redirect_to(url("final.exe").toUtf8()));
    server.set_route("/tessaropro-ops/Tessaro/releases/download/v/plain.exe",
                     redirect_to("http://127.0.0.1:1/x.exe"));
    EXPECT_EQ(run(test::release_for(body, url("hop.exe"), "1.4")).completed.size(), 2);
    const Outcome refused = run(test::release_for(body, url("plain.exe"), "1.4"));
    ASSERT_EQ(refused.failed.size(), 1);
    EXPECT_TRUE(refused.completed.isEmpty());
}

// No fixture here, because DownloadWorker would install the test trust for both cases. The server
// certificate is met without trust, the other one with it, so each fails for a different reason.
TEST(DownloadWorkerTls, UntrustedOrMisnamedCertificateFails) {
    test::ScopedUserFolders folders;
    const QByteArray body = test::pattern_bytes(MIB);
    for (const char* certificate : {"server", "other"}) {
        std::optional<test::ScopedTestTrust> trust;
        if (QString(certificate) == "other") trust.emplace();  // trusted CA, wrong name
        test::TlsTestServer server(certificate);
        Route route;
        route.body = body;
        server.set_route("/p/releases/download/a.exe", route);
        UpdateEndpoints endpoints;
        endpoints.web_host = server.host();
        // The address matches host and prefix, so the failure has to come from the TLS handshake
        // and not from the address check.
        endpoints.download_prefix = "/p/releases/download/";
        AppInstallerDownloadWorker worker(test::release_for(body, server.url("/p/releases/download/a.exe"), "1.4"), nullptr, endpoints);
        QSignalSpy failed(&worker, &AppInstallerDownloadWorker::failed);
        QSignalSpy completed(&worker, &AppInstallerDownloadWorker::completed);
        worker.start();
        ASSERT_TRUE(failed.wait(20000)) << certificate;
        EXPECT_TRUE(completed.isEmpty()) << certificate;
        EXPECT_TRUE(server.seen.isEmpty()) << certificate;  // nothing was asked of an unverified peer
        // The failed signal can arrive before run() has returned, and Qt aborts the program when a
        // running QThread is destroyed.
        worker.wait();
    }
}

TEST(DownloadWorkerNames, FileNames) {
    AppRelease release;
    release.version = " 2.1 ";
    EXPECT_EQ(AppInstallerDownloadWorker::installer_file_name(release), "Tessaro-Trading-Simulator-v2.1-Setup.exe");
    release.asset_name = "sub/dir/Name-Setup.exe";
    EXPECT_EQ(AppInstallerDownloadWorker::installer_file_name(release), "Name-Setup.exe");
    // A drive prefix without a slash would make Windows resolve the name against that drive's
    // current folder, so it is cut off like a folder.
    release.asset_name = "C:Name-Setup.exe";
    EXPECT_EQ(AppInstallerDownloadWorker::installer_file_name(release), "Name-Setup.exe");
}

}  // namespace
}  // namespace tessaro
