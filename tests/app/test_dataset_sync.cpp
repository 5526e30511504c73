// The main window's dataset catalogue and sync request: the refresh rules (one worker, the
// minute between unforced fetches), the completion and progress slots, the request's stops and
// its confirmation text, and a close that cancels a stalled fetch instead of aborting.

#include "common/https_test_server.h"
#include "data_loading_fixtures.h"
#include "datasets/dataset_client_thread.h"

#include <QCryptographicHash>
#include "support/clock.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>

namespace tessaro::test {
namespace {

class SyncWindow : public VavororeZiz {
public:
    AnsweredOnboardingBoxes _onboarding_boxes{*this};
    using VavororeZiz::VavororeZiz;
    QStringList calls;
    bool strict = false;
    bool record_refresh = true;

    bool _fund_challenge_strict_active() override { return strict; }
    void load_available_files(bool preserve_current) override {
        calls << (preserve_current ? "files:keep" : "files:first");
    }
    void _switch_to_data_path(const QString& path, bool ask, bool force) override {
        calls << QStringLiteral("switch:%1:%2:%3").arg(QFileInfo(path).fileName()).arg(ask).arg(force);
    }
    void refresh_tessaro_data_catalog(bool force) override {
        if (record_refresh)
            calls << (force ? "refresh:force" : "refresh");
        else
            VavororeZiz::refresh_tessaro_data_catalog(force);
    }
};

std::shared_ptr<const json::Document> payload(const std::string& text) {
    return std::make_shared<const json::Document>(json::parse(text));
}

class DatasetSyncTest : public LoadingTest {
protected:
    void TearDown() override {
        w.reset();
        LoadingTest::TearDown();
    }
    SyncWindow& make() {
        w = std::make_unique<SyncWindow>(options());
        w->datasets()->set_manifest_url(QStringLiteral("https://127.0.0.1:9/manifest.json"));
        w->set_dialog(&WindowDialogs::confirm_sync, [this](const QString& title, const QString& text) {
            questions << title + "|" + text;
            return answer_yes;
        });
        return *w;
    }
    void adopt(const std::string& manifest, bool from_cache = false) {
        w->_on_tessaro_data_thread_completed(
            "manifest", true,
            payload("{\"manifest\":" + manifest + ",\"from_cache\":" + (from_cache ? "true" : "false") + "}"), "");
    }
    std::unique_ptr<SyncWindow> w;
};

TEST_F(DatasetSyncTest, RefreshStartsOneWorkerAndWaitsAMinuteUnlessForced) {
    trust_test_ca();
    auto server = std::make_unique<HttpsTestServer>(dir.path());
    FixedClock clock(DateTime::from_fields(2024, 1, 1), 1000.0);
    ScopedClock pin(clock);
    SyncWindow& win = make();
    win.record_refresh = false;
    win.datasets()->set_manifest_url(server->url("stall/manifest.json"));
    EXPECT_EQ(win.datasets()->status(), "idle");

    win.refresh_tessaro_data_catalog(false);
    EXPECT_EQ(win.datasets()->status(), "loading");
    QPointer<QThread> first = win.datasets()->manifest_thread();
    ASSERT_TRUE(first);
    win.refresh_tessaro_data_catalog(true);  // one worker in flight, forced or not
    EXPECT_EQ(win.datasets()->manifest_thread(), first.data());

    adopt(R"({"symbols":{"XAUUSD":{"coverage_end":"2024-05-31"}}})", true);
    EXPECT_EQ(win.datasets()->status(), "cache");
    EXPECT_TRUE(win.datasets()->remote_catalog().contains("XAUUSD"));
    // A late release of another worker leaves the one in flight.
    QThread other;
    win._release_tessaro_manifest_thread(&other);
    EXPECT_EQ(win.datasets()->manifest_thread(), first.data());
    win.datasets()->forget_manifest_thread(first);  // as its release would, while it still runs

    clock.set_monotonic(1030.0);
    win.refresh_tessaro_data_catalog(false);
    EXPECT_EQ(win.datasets()->status(), "cache");
    EXPECT_FALSE(win.datasets()->manifest_thread());
    clock.set_monotonic(1061.0);
    win.refresh_tessaro_data_catalog(false);
    EXPECT_EQ(win.datasets()->status(), "loading");
    QPointer<QThread> second = win.datasets()->manifest_thread();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    win._on_tessaro_data_thread_completed("manifest", false, nullptr, "boom");
    EXPECT_EQ(win.datasets()->status(), "offline");
    EXPECT_TRUE(win.datasets()->remote_catalog().contains("XAUUSD"));  // a failure keeps the catalogue

    // The close waits a bounded time and hands the stalled workers to the reaper: destroying
    // the window destroys no running thread.
    win.set_skip_persistence_on_close(true);
    win.set_close_thread_wait_no_persistence_ms(100);
    QCloseEvent event;
    win.closeEvent(&event);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->isFinished() || first->parent() == nullptr);
    EXPECT_TRUE(second->isFinished() || second->parent() == nullptr);
    w.reset();
    server.reset();  // the stalled replies end; the workers finish and delete themselves
    EXPECT_TRUE(wait_until([&] { return !first && !second; }));
}

TEST_F(DatasetSyncTest, SyncOverTlsOpensTheDownloadedDataset) {
    trust_test_ca();
    QTemporaryDir served;
    HttpsTestServer server(served.path());
    const QString part = write_tick_file(served.path() + "/parts/XAUUSD_2024_04.parquet",
                                         ticks_between(DateTime::from_fields(2024, 4, 1), DateTime::from_fields(2024, 4, 3), 30));
    QFile bytes(part);
    ASSERT_TRUE(bytes.open(QIODevice::ReadOnly));
    const QString sha = QString::fromLatin1(QCryptographicHash::hash(bytes.readAll(), QCryptographicHash::Sha256).toHex());
    write_file(served.path() + "/manifest.json",
               R"({"repository":"owner/name","release_tag":"DATA","symbols":{"XAUUSD":{"coverage_start":"2024-04-01",)"
               R"("coverage_end":"2024-04-30","files":[{"file":"XAUUSD_2024_04.parquet","period":"2024-04","sha256":")" +
                   sha.toStdString() + R"(","download_url":")" + server.url("parts/XAUUSD_2024_04.parquet").toStdString() +
                   "\"}]}}}");
    SyncWindow& win = make();
    win.record_refresh = false;
    win.datasets()->set_manifest_url(server.url("manifest.json"));
    win.refresh_tessaro_data_catalog(true);
    ASSERT_TRUE(wait_until([&] { return !win.datasets()->manifest_thread(); }));
    ASSERT_EQ(win.datasets()->status(), "online");
    win.set_dialog(&WindowDialogs::ask_sync_range, [](const QString&, QDate first, QDate last) {
        return std::make_optional(std::make_pair(first, last));
    });
    win.calls.clear();
    win._start_tessaro_symbol_sync("XAUUSD");
    ASSERT_TRUE(win.datasets()->sync_thread());
    ASSERT_TRUE(wait_until([&] { return !win.datasets()->sync_thread(); }));
    EXPECT_TRUE(take_popups(win).isEmpty());
    EXPECT_EQ(win.calls, QStringList({"files:first", "switch:XAUUSD__TESSARO.ksdt:0:1"}));
    EXPECT_TRUE(QFileInfo::exists(data_dir() + "/tessaro/XAUUSD/parts/XAUUSD_2024_04.parquet"));

    // Without the test CA the same request fails the connection and says so.
    trust_test_ca(false);
    QDir(data_dir() + "/tessaro").removeRecursively();
    win.calls.clear();
    win._start_tessaro_symbol_sync("XAUUSD");
    ASSERT_TRUE(wait_until([&] { return !win.datasets()->sync_thread(); }));
    const QStringList popups = take_popups(win);
    ASSERT_EQ(popups.size(), 1);
    EXPECT_TRUE(popups[0].startsWith(QString::fromUtf8(
        "Không thể đồng bộ dữ liệu từ Server:\nKhông kết nối được với máy chủ dữ liệu: ")))
        << popups[0].toStdString();
    EXPECT_EQ(win.calls, QStringList({"files:first"}));
    EXPECT_FALSE(QFileInfo::exists(data_dir() + "/tessaro/XAUUSD/parts/XAUUSD_2024_04.parquet"));
    trust_test_ca();

    // A download the server cuts short is told in the program's words before the network layer's.
    write_file(served.path() + "/manifest.json",
               R"({"repository":"owner/name","release_tag":"DATA","symbols":{"XAUUSD":{"coverage_start":"2024-04-01",)"
               R"("coverage_end":"2024-04-30","files":[{"file":"XAUUSD_2024_04.parquet","period":"2024-04","sha256":")" +
                   sha.toStdString() + R"(","download_url":")" +
                   server.url("short/parts/XAUUSD_2024_04.parquet").toStdString() + "\"}]}}}");
    for (const char* language : {"vi", "en"}) {
        set_ui_language(QString::fromLatin1(language));
        win._start_tessaro_symbol_sync("XAUUSD");
        ASSERT_TRUE(wait_until([&] { return !win.datasets()->sync_thread(); }));
        const QStringList cut = take_popups(win);
        ASSERT_EQ(cut.size(), 1) << language;
        EXPECT_TRUE(cut[0].startsWith(QLatin1String(language) == QLatin1String("vi")
                                          ? QString::fromUtf8("Không thể đồng bộ dữ liệu từ Server:\nKết nối với máy chủ "
                                                              "dữ liệu bị ngắt khi đang tải: ")
                                          : QString("Could not sync data from Server:\nThe connection to the data "
                                                    "server broke off during the download: ")))
            << cut[0].toStdString();
    }
    set_ui_language("vi");
    EXPECT_FALSE(QFileInfo::exists(data_dir() + "/tessaro/XAUUSD/parts/XAUUSD_2024_04.parquet"));
}

TEST_F(DatasetSyncTest, ManifestCompletionsSetStatusAndCatalogue) {
    SyncWindow& win = make();
    adopt(R"({"version":1})");
    EXPECT_EQ(win.datasets()->status(), "online");
    EXPECT_TRUE(win.datasets()->remote_catalog().isEmpty());
    EXPECT_TRUE(win.datasets()->remote_manifest());
    adopt(R"({"symbols":["XAUUSD"]})", true);
    EXPECT_EQ(win.datasets()->status(), "cache");
    EXPECT_TRUE(win.datasets()->remote_catalog().isEmpty());
    adopt(R"({"symbols":{"EURUSD":{}}})");
    win._on_tessaro_data_thread_completed("manifest", false, nullptr, "boom");
    EXPECT_EQ(win.datasets()->status(), "offline");
    EXPECT_TRUE(win.datasets()->remote_catalog().contains("EURUSD"));
    win._on_tessaro_data_thread_completed("other", false, nullptr, "x");
    EXPECT_EQ(win.datasets()->status(), "offline");
    EXPECT_EQ(win.calls, QStringList({"files:keep", "files:keep", "files:keep", "files:keep"}));
}

TEST_F(DatasetSyncTest, SyncCompletionReportsOrOpensTheDataset) {
    SyncWindow& win = make();
    QThread fake;
    win.datasets()->record_sync_thread(&fake);
    win._on_tessaro_data_thread_completed("sync", false, nullptr, "Không có dữ liệu trong khoảng thời gian đã chọn");
    EXPECT_FALSE(win.datasets()->sync_thread());
    EXPECT_EQ(take_popups(win),
              QStringList({"Không thể đồng bộ dữ liệu từ Server:\nKhông có dữ liệu trong khoảng thời gian đã chọn"}));
    EXPECT_EQ(win.calls, QStringList({"files:first"}));

    win.calls.clear();
    const QString gone = data_dir() + "/tessaro/X/X__TESSARO.ksdt";
    win._on_tessaro_data_thread_completed(
        "sync", true, payload(R"({"manifest":{"symbols":{"X":{}}},"descriptor_path":")" + gone.toStdString() + "\"}"),
        "");
    EXPECT_EQ(take_popups(win), QStringList({"Đồng bộ xong nhưng không tìm thấy dataset local."}));
    EXPECT_TRUE(win.calls.isEmpty());
    EXPECT_EQ(win.datasets()->status(), "online");

    const QString descriptor = write_dataset("XAUUSD", R"({"type":"tessaro_remote_dataset"})", true);
    win._on_tessaro_data_thread_completed(
        "sync", true, payload(R"({"descriptor_path":")" + descriptor.toStdString() + "\"}"), "");
    EXPECT_EQ(win.calls, QStringList({"files:first", "switch:XAUUSD__TESSARO.ksdt:0:1"}));
}

TEST_F(DatasetSyncTest, ProgressIsClampedOnTheOverlay) {
    SyncWindow& win = make();
    win.show();
    for (auto [value, shown] : {std::pair{150, 100}, std::pair{-5, 0}, std::pair{42, 42}}) {
        win._on_tessaro_sync_progress(value, "Đang tải 2024-05.parquet");
        ASSERT_TRUE(win._restore_progress());
        EXPECT_EQ(win._restore_progress()->value(), shown) << value;
        EXPECT_EQ(win._restore_progress()->maximum(), 100);
    }
    EXPECT_EQ(win.restore_overlay()->findChild<QLabel*>("sessionRestoreText")->text(), "Đang đồng bộ dữ liệu từ Server…");
}

constexpr const char* MANIFEST = R"({"symbols":{"XAUUSD":{"files":[
    {"file":"XAUUSD_2024_03.parquet","period":"2024-03"},
    {"file":"XAUUSD_2024_13.parquet","period":"2024-13"},
    {"file":"XAUUSD_2024_05.parquet","period":"2024-05"}]}}})";

TEST_F(DatasetSyncTest, RequestStopsWithItsMessages) {
    struct Case {
        const char* name;
        bool strict;
        const char* symbol;
        std::optional<const char*> manifest;
        const char* status;
        bool copy;
        QStringList popups;
        QStringList calls;
    };
    const Case cases[] = {
        {"challenge lock", true, "XAUUSD", MANIFEST, "online", false,
         {"Không thể tải/cập nhật dữ liệu Server khi Challenge đang chạy."}, {}},
        {"blank symbol", false, "   ", MANIFEST, "online", false, {}, {}},
        {"never fetched, no copy", false, "XAUUSD", std::nullopt, "offline", false,
         {"Chưa tải được danh sách dữ liệu từ Server. Hãy thử lại khi có Internet."}, {"refresh:force"}},
        {"offline with a copy", false, " GOLD ", R"({"symbols":{}})", "offline", true,
         {"Server đang offline. Mở bản GOLD đã tải trên máy."}, {"switch:GOLD__TESSARO.ksdt:1:0"}},
        {"online without the symbol", false, "GOLD", R"({"symbols":{}})", "online", true,
         {"Server không có mã dữ liệu GOLD."}, {"switch:GOLD__TESSARO.ksdt:1:0"}},
        {"case counts", false, "xauusd", MANIFEST, "online", false, {"Server không có mã dữ liệu xauusd."}, {}},
        {"no server period", false, "EMPTY", R"({"symbols":{"EMPTY":{"files":[]}}})", "online", false,
         {"Không xác định được khoảng dữ liệu trên Server."}, {}},
    };
    for (const Case& c : cases) {
        SyncWindow& win = make();
        win.strict = c.strict;
        if (c.manifest) adopt(*c.manifest);
        win.datasets()->mark_status(c.status);
        win.calls.clear();
        if (c.copy) write_dataset("GOLD", R"({"type":"tessaro_remote_dataset"})", true);
        win._start_tessaro_symbol_sync(QString::fromUtf8(c.symbol));
        EXPECT_EQ(take_popups(win), c.popups) << c.name;
        EXPECT_EQ(win.calls, c.calls) << c.name;
        EXPECT_FALSE(win.datasets()->sync_thread()) << c.name;
        QDir(data_dir() + "/tessaro").removeRecursively();
    }
}

TEST_F(DatasetSyncTest, RangeDialogAndConfirmation) {
    SyncWindow& win = make();
    adopt(MANIFEST);
    win.calls.clear();
    std::pair<QDate, QDate> offered;
    std::optional<std::pair<QDate, QDate>> answer;
    win.set_dialog(&WindowDialogs::ask_sync_range, [&](const QString&, QDate first, QDate last) {
        offered = {first, last};
        return answer;
    });
    // Cancel: the selector goes back to the loaded data. The month that makes no date is left out.
    win._start_tessaro_symbol_sync("XAUUSD");
    EXPECT_EQ(offered, std::make_pair(QDate(2024, 3, 1), QDate(2024, 5, 31)));
    EXPECT_EQ(win.calls, QStringList({"files:first"}));

    struct Case {
        const char* name;
        std::pair<QDate, QDate> days;
        QStringList popups;
    };
    const Case stops[] = {
        {"reversed", {QDate(2024, 5, 10), QDate(2024, 3, 15)}, {"Khoảng thời gian không hợp lệ."}},
    };
    for (const Case& c : stops) {
        answer = c.days;
        win._start_tessaro_symbol_sync("XAUUSD");
        EXPECT_EQ(take_popups(win), c.popups) << c.name;
    }
    // A range between the two months holds no part.
    win._start_tessaro_symbol_sync("XAUUSD", DateTime::from_fields(2024, 4, 2), DateTime::from_fields(2024, 4, 20));
    EXPECT_EQ(take_popups(win), QStringList({"Không có dữ liệu trong khoảng thời gian đã chọn."}));

    // No to the question restores the selector; the text has exactly its pieces.
    answer = std::make_pair(QDate(2024, 3, 15), QDate(2024, 5, 10));
    answer_yes = false;
    win.calls.clear();
    win._start_tessaro_symbol_sync("XAUUSD");
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0],
              "Tessaro Data|Tessaro Data: XAUUSD\n\nKhoảng sẽ tải: 15/03/2024 → 10/05/2024\nĐã có trên máy: Chưa có\n\n"
              "App chỉ tải phần còn thiếu hoặc phần đã được cập nhật. Tiếp tục?");
    EXPECT_EQ(win.calls, QStringList({"files:first"}));

    // Yes while a sync runs: the user is told, nothing new starts.
    answer_yes = true;
    QThread busy;
    busy.start();
    win.datasets()->record_sync_thread(&busy);
    win._start_tessaro_symbol_sync("XAUUSD");
    EXPECT_EQ(take_popups(win), QStringList({"Đang đồng bộ dữ liệu, hãy chờ xong."}));
    EXPECT_EQ(win.datasets()->sync_thread(), &busy);
    busy.quit();
    busy.wait();
    win.datasets()->forget_sync_thread(&busy);
}

}  // namespace
}  // namespace tessaro::test
