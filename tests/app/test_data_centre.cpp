// The data centre window (lock, frame, local table, server table with its statuses and range
// row, the poll, the request popups and the hand-over after closing, the folder buttons, the
// empty tables and the download button offline) and the import of a user file, which publishes
// only what the loader can open.

#include "app/data_centre_dialog.h"
#include "data/tick_source.h"
#include "datasets/dataset_variant.h"
#include "data_loading_fixtures.h"
#include "platform/frame/parquet.h"
#include "support/ui_language.h"
#include "widgets/empty_state_table_widget.h"
#include "widgets/readable_colour.h"

#include <QCryptographicHash>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace tessaro::test {
namespace {

// A literal that is not a JSON object would come out as an empty map rather than as an error,
// since QVariant::toMap gives an empty map for any other kind of value. Such a slip shows up only
// as an empty catalogue in the test that uses it.
QVariantMap json_to_variant_map(const char* text) { return json_to_variant(json::parse(text)).toMap(); }

// Takes the place of the desktop's file manager: nothing is opened, the path is kept and success
// reported. The length of `opened` therefore also tells whether the dialog got as far as asking
// for a folder at all.
class RecordingOpener final : public FolderOpener {
public:
    QStringList opened;
    bool open_folder(const QString& path) override {
        opened << path;
        return true;
    }
};

// The real main window with the lock, the requests to the server and the reload of the file list
// replaced. The replacements do not call the base, so nothing is fetched; each leaves one short
// string in `calls`, and because they share one list a test can compare both what was asked and in
// which order.
class CentreWindow : public VavororeZiz {
public:
    AnsweredOnboardingBoxes _onboarding_boxes{*this};
    using VavororeZiz::VavororeZiz;
    QStringList calls;
    // Read afresh at each question, so a test can lock or unlock a window that already exists, as
    // LockedOrCancelled does.
    bool strict = false;
    bool _fund_challenge_strict_active() override { return strict; }
    void refresh_tessaro_data_catalog(bool force) override { calls << (force ? "refresh:force" : "refresh"); }
    // Both ends must be set: they are dereferenced without a check. A request for one day reads
    // "sync:XAUUSD|2024-03-15 00:00:00|2024-03-15 23:59:59".
    void _start_tessaro_symbol_sync(const QString& symbol, const std::optional<DateTime>& start,
                                    const std::optional<DateTime>& end) override {
        calls << "sync:" + symbol + "|" + start->to_qstring(' ') + "|" + end->to_qstring(' ');
    }
    void load_available_files(bool preserve_current) override { calls << (preserve_current ? "files:keep" : "files"); }
};

class DataCentreTest : public LoadingTest {
protected:
    // The window goes first, while the base fixture it was built from (its options and its
    // temporary folder) still stands.
    void TearDown() override {
        w.reset();
        LoadingTest::TearDown();
    }
    // Must run before with_centre or import, which use `w` unchecked. The reference stays good
    // until TearDown or until another make(), which replaces the window.
    CentreWindow& make() {
        w = std::make_unique<CentreWindow>(options());
        // The start-up's own catalogue refresh is none of the centre's requests: on a busy machine
        // it came due inside a test's event turns and stood among the calls the test reads.
        if (QTimer* startup_refresh = w->catalogue_refresh_timer()) startup_refresh->stop();
        w->set_dialog(&WindowDialogs::folder_opener, opener);
        // Tests write straight into the data folder, so it has to exist before the first of them
        // does; mkpath also succeeds when it is there already.
        QDir().mkpath(w->data_folder());
        return *w;
    }
    // Builds the window as the program does and hands it to `drive` instead of running it.
    void with_centre(const std::function<void(DataCentreDialog&)>& drive) {
        // The hook has to be in place before the window is asked for. The drives capture locals by
        // reference and the tests check results right after this call, so a drive must have
        // finished by the time it returns.
        w->set_dialog(&WindowDialogs::data_centre_shown, drive);
        w->show_tessaro_data_center();
    }
    // One string per row in the order shown, the first four cells joined by "|", for example
    // "btcusd|? → 31/03/2024|Chưa tải|Chưa tải". Each of those cells needs an item, because item()
    // gives null for a cell never filled.
    QStringList server_rows(DataCentreDialog& d) const {
        QStringList rows;
        for (int r = 0; r < d.server_table->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < 4; ++c) cells << d.server_table->item(r, c)->text();
            rows << cells.join("|");
        }
        return rows;
    }
    // Shared with the window, which is handed the same object, so the fixture can read what was
    // opened while the dialog is still up.
    std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
    std::unique_ptr<CentreWindow> w;
};

TEST_F(DataCentreTest, LockedDuringAChallenge) {
    CentreWindow& win = make();
    win.strict = true;
    bool built = false;
    // `built` can only turn true if a dialog is handed over, so it proves that the lock stops the
    // centre before the dialog and not merely before the request for a fresh catalogue.
    with_centre([&](DataCentreDialog&) { built = true; });
    EXPECT_FALSE(built);
    EXPECT_TRUE(win.calls.isEmpty());
    EXPECT_EQ(take_popups(win),
              QStringList({"Data Center bị khóa trong thời gian Challenge để dữ liệu không thay đổi giữa phiên."}));
}

TEST_F(DataCentreTest, FrameAndLocalTable) {
    CentreWindow& win = make();
    // The names test the filter and the order: c.csv must not be listed, and "a" has to come
    // before "B", which a plain comparison of character codes would turn round ('B' is 66, 'a' is
    // 97). The content is no Parquet, so a row needs only the name; its four bytes give the "4 B"
    // below.
    for (const char* name : {"a.parquet", "B.parquet", "c.csv"}) write_file(win.data_folder() + "/" + name, "1234");
    for (const char* language : {"vi", "en"}) {
        set_ui_language(language);
        // One window serves both languages, so the request from the first opening must not be
        // counted in the second.
        win.calls.clear();
        with_centre([&](DataCentreDialog& d) {
            EXPECT_EQ(d.size(), QSize(900, 560));
            if (QString(language) == "vi") {
                EXPECT_EQ(d.windowTitle(), "Trung tâm Dữ liệu");
                EXPECT_EQ(d.tabs->tabText(0), "Dữ liệu trên máy");
            } else {
                EXPECT_EQ(d.windowTitle(), "Data Center");
                EXPECT_EQ(d.tabs->tabText(0), "Local Data");
                EXPECT_EQ(d.btn_close->text(), "Close");
            }
            EXPECT_EQ(d.tabs->tabText(1), "Tessaro Data · Server");
            ASSERT_EQ(d.local_table->rowCount(), 2);
            EXPECT_EQ(d.local_table->item(0, 0)->text(), "a");
            EXPECT_EQ(d.local_table->item(1, 0)->text(), "B");
            EXPECT_EQ(d.local_table->item(1, 1)->text(), "PARQUET");
            EXPECT_EQ(d.local_table->item(1, 2)->text(), "4 B");
            // The poll already runs when the dialog is handed over; a test that needs a still
            // table has to stop it itself.
            EXPECT_TRUE(d.poll_timer->isActive());
        });
        // Each opening asks for exactly one fresh catalogue, and a forced one.
        EXPECT_EQ(win.calls, QStringList({"refresh:force"})) << language;
    }
}

TEST_F(DataCentreTest, FoldersOpenedThroughTheOpener) {
    CentreWindow& win = make();
    with_centre([&](DataCentreDialog& d) {
        // The folder is taken away after the dialog was built, so only the click itself can have
        // made it again before handing it to the opener.
        QDir(win.data_folder()).removeRecursively();
        d.btn_open_local->click();
        EXPECT_TRUE(QFileInfo(win.data_folder()).isDir());
        EXPECT_EQ(opener->opened, QStringList({win.data_folder()}));
        write_file(dir.path() + "/plain", "x");
        // A path that is a file cannot be opened as a folder: the opener is not asked, so its list
        // stays at the one entry from the click above, and one popup gives the reason.
        d._open_folder(dir.path() + "/plain");
        EXPECT_EQ(opener->opened.size(), 1);
        const QStringList popups = take_popups(win);
        ASSERT_EQ(popups.size(), 1);
        EXPECT_TRUE(popups[0].startsWith("Không mở được thư mục: ")) << popups[0].toStdString();
    });
}

TEST_F(DataCentreTest, ServerTableStatusesAndHighlight) {
    CentreWindow& win = make();
    // XAUUSD: downloaded and used, its newest part unlike the server's; EURUSD: downloaded;
    // btcusd: not downloaded; GOLD: only on this machine.
    const QString xau = write_dataset("XAUUSD", R"({"type":"tessaro_remote_dataset","coverage_end":"2024-04-30"})", true);
    write_dataset("EURUSD", R"({"type":"tessaro_remote_dataset"})", true);
    write_dataset("GOLD", R"({"type":"tessaro_remote_dataset","symbol":"GOLD"})", true);
    // This is what adds "Đang dùng" to the XAUUSD row; EURUSD is downloaded too but not marked,
    // and shows only "✓ Đã tải".
    win._mark_tessaro_dataset_used(xau);
    // Each entry leaves out something different. XAUUSD has a checksum that the part on disk does
    // not match, which makes it new data. btcusd has no start and shows "?" for it. EURUSD has no
    // coverage at all, so its range is worked out from the period of its file: 2024-04 becomes
    // 01/04/2024 → 30/04/2024.
    win.datasets()->take_manifest(json_to_variant_map(R"({"symbols":{
        "XAUUSD":{"coverage_start":"2024-02-01","coverage_end":"2024-03-31",
                  "files":[{"file":"2024-04.parquet","period":"2024-04","sha256":"00"}]},
        "btcusd":{"coverage_end":"2024-03-31"},
        "EURUSD":{"files":[{"file":"2024-04.parquet","period":"2024-04"}]}}})"));
    win.datasets()->mark_status("online");
    with_centre([&](DataCentreDialog& d) {
        EXPECT_EQ(d.server_status->text(), "Đã kết nối Server");
        const QStringList rows = server_rows(d);
        // Three symbols of the manifest and GOLD from the disk make four rows. Unlike the local
        // table, the order here follows character codes, so the lower-case btcusd comes last,
        // after XAUUSD.
        ASSERT_EQ(rows.size(), 4);
        EXPECT_TRUE(rows[0].startsWith("EURUSD|01/04/2024 → 30/04/2024|")) << rows[0].toStdString();
        EXPECT_TRUE(rows[0].endsWith("|✓ Đã tải")) << rows[0].toStdString();
        // The period column speaks for the server only: GOLD is on this machine but not in the
        // manifest, so both ends are unknown.
        EXPECT_TRUE(rows[1].startsWith("GOLD|? → ?|")) << rows[1].toStdString();
        EXPECT_TRUE(rows[1].endsWith("|✓ Đã tải")) << rows[1].toStdString();
        // The period ends on 31/03/2024 as in the manifest, not on the 2024-04-30 that the dataset
        // on disk gives as its own end.
        EXPECT_TRUE(rows[2].startsWith("XAUUSD|01/02/2024 → 31/03/2024|")) << rows[2].toStdString();
        EXPECT_TRUE(rows[2].endsWith("|● CÓ DỮ LIỆU MỚI · Đang dùng")) << rows[2].toStdString();
        EXPECT_EQ(rows[3], "btcusd|? → 31/03/2024|Chưa tải|Chưa tải");
        QTableWidgetItem* symbol = d.server_table->item(2, 0);
        // The bare symbol travels in the item's user data, so code that needs it does not have to
        // rely on the text shown.
        EXPECT_EQ(symbol->data(Qt::UserRole).toString(), "XAUUSD");
        EXPECT_EQ(symbol->background().color().name(), "#163a34");
        EXPECT_EQ(symbol->foreground().color().name(), "#5eead4");
        EXPECT_TRUE(symbol->font().bold());
        // The bold belongs to the symbol cell; the period cell next to it stays plain.
        EXPECT_FALSE(d.server_table->item(2, 1)->font().bold());
        EXPECT_FALSE(d.server_table->item(2, 2)->toolTip().isEmpty());
        EXPECT_TRUE(d.server_table->item(0, 0)->toolTip().isEmpty());
        EXPECT_TRUE(d.btn_sync_server->isEnabled());
        EXPECT_TRUE(d.btn_sync_server->toolTip().isEmpty());
        // Row 0 selected at first; a local-only dataset has no server period: its range is off.
        EXPECT_EQ(d.server_table->currentRow(), 0);
        // Row 1 is GOLD. With its range off, the range box still carries EURUSD, the last symbol
        // that had a range, as the property check below shows.
        d.server_table->selectRow(1);
        EXPECT_FALSE(d.range_start->isEnabled());
        EXPECT_FALSE(d.btn_full_range->isEnabled());
        EXPECT_EQ(d.range_box->property("symbol").toString(), "EURUSD");
        // The selection survives a refill; "loading" turns the button off.
        d.server_table->selectRow(2);
        win.datasets()->mark_status("loading");
        // The refill is called by hand so that the new status reaches the table, the button and
        // the status line at once, without waiting for a tick of the poll.
        d.refresh_server_table();
        EXPECT_EQ(d.server_table->currentRow(), 2);
        EXPECT_FALSE(d.btn_sync_server->isEnabled());
        EXPECT_EQ(d.btn_sync_server->toolTip(),
                  "Đang lấy danh sách dữ liệu mới nhất từ Server. Vui lòng chờ trong giây lát.");
        EXPECT_EQ(d.server_status->text(), "Đang tải danh sách từ Server…");
    });
}

TEST_F(DataCentreTest, RequestPopupsAndHandOverAfterClosing) {
    CentreWindow& win = make();
    with_centre([&](DataCentreDialog& d) {
        // No manifest has been taken and nothing is on disk, so no row can be selected: the first
        // thing the request checks is the selection.
        d.sync_selected_server();
        EXPECT_EQ(take_popups(win), QStringList({"Hãy chọn một mã dữ liệu trước."}));
    });
    win.datasets()->take_manifest(
        json_to_variant_map(R"({"symbols":{"XAUUSD":{"coverage_start":"2024-01-01","coverage_end":"2024-06-30"}}})"));
    // Now a symbol is listed but the list is still being fetched. The request is refused with the
    // same sentence the disabled button shows as its tip, so calling the method directly does not
    // get past the button.
    win.datasets()->mark_status("loading");
    with_centre([&](DataCentreDialog& d) {
        d.sync_selected_server();
        EXPECT_EQ(take_popups(win),
                  QStringList({"Đang lấy danh sách dữ liệu mới nhất từ Server. Vui lòng chờ trong giây lát."}));
        // No refill comes between this line and the next request, which nevertheless gets past the
        // loading check: the request goes by the status at that moment, not by what the dialog
        // last drew.
        win.datasets()->mark_status("online");
        // Start on 2 May, end on 1 May: the range is backwards and is refused with a popup, not
        // swapped.
        d.range_start->setDate(QDate(2024, 5, 2));
        d.range_end->setDate(QDate(2024, 5, 1));
        d.sync_selected_server();
        EXPECT_EQ(take_popups(win), QStringList({"Khoảng thời gian không hợp lệ."}));
        // The same day at both ends is the shortest range that is accepted.
        d.range_start->setDate(QDate(2024, 3, 15));
        d.range_end->setDate(QDate(2024, 3, 15));
        win.calls.clear();
        // Emitting the signal stands for a double click on the row, which has to do the same as
        // the download button.
        emit d.server_table->itemDoubleClicked(d.server_table->item(0, 0));
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_TRUE(win.calls.isEmpty());  // only after the window has closed
    });
    // The hand-over waits in the event loop, so without this turn `calls` would still be empty.
    // The end date is stretched to the last second of its day, so the one day asked for is covered
    // in full.
    QCoreApplication::processEvents();
    EXPECT_EQ(win.calls, QStringList({"sync:XAUUSD|2024-03-15 00:00:00|2024-03-15 23:59:59"}));
}

// Whether anything but the table's ground is painted in the middle of its viewport: the line an
// empty table shows there.
bool shows_ink(QTableWidget* table) {
    // RGB32 has no transparency to differ in, so two pixels are equal exactly when their colours
    // are. The loops use the image's own size, which on a scaled screen is larger than the
    // widget's.
    const QImage image = table->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // A pixel near the corner stands for the ground, which holds as long as nothing is painted
    // there. Only the middle half of the height is searched: of 400 rows, rows 100 to 299, so
    // marks near the edges do not count as the empty table's line.
    const QRgb ground = image.pixel(2, 2);
    for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != ground) return true;
    return false;
}

// The middle of a button's fill left of its words, and the dialog's ground beside it.
QRgb fill_of(QPushButton* button) { return button->grab().toImage().pixel(6, button->height() / 2); }

// Offline, with no list from the server and nothing of it on this machine: the download button
// is off, looks off and says why; a click on it does nothing; both empty tables say they are
// empty (the data folder holds no file of the trader's: the sample file lies elsewhere).
TEST_F(DataCentreTest, OfflineWithNothingListedTheButtonAndTheTablesSaySo) {
    CentreWindow& win = make();
    // No manifest is taken and no dataset written in this test, so the only thing the window knows
    // about the server is that it cannot be reached.
    win.datasets()->mark_status("offline");
    struct Case {
        const char* language;
        QString tip, local_empty, server_empty;
    } cases[] = {
        {"vi", QString::fromUtf8("Chưa có mã dữ liệu nào để tải. Bấm “↻ Làm mới từ Server” khi có mạng để lấy danh sách."),
         QString::fromUtf8("Chưa có file Parquet nào trong thư mục dữ liệu (file mẫu DataDemo không nằm ở đây)."),
         QString::fromUtf8("Chưa có mã dữ liệu nào: chưa có danh sách từ Server và máy chưa tải dữ liệu Server nào.")},
        {"en", QString::fromUtf8("No dataset to download yet. Click “↻ Refresh from Server” when online to fetch the list."),
         "No Parquet file in the data folder yet (the DataDemo sample is not kept here).",
         "No dataset yet: no list from the Server and no Server data downloaded on this computer."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        set_ui_language(c.language);
        win.calls.clear();
        with_centre([&](DataCentreDialog& d) {
            // The checks below read painted pixels and send a real mouse click, so unlike in the
            // other tests the dialog has to be on screen and exposed first.
            d.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
            EXPECT_EQ(d.local_table->rowCount(), 0);
            EXPECT_TRUE(shows_ink(d.local_table)) << "the empty local table says nothing";
            // The cast shows that the table is the kind that can hold a line for the empty state.
            // A failed ASSERT here leaves only this lambda; the loop goes on with the next
            // language.
            auto* local = qobject_cast<EmptyStateTableWidget*>(d.local_table);
            ASSERT_NE(local, nullptr);
            EXPECT_EQ(local->empty_text(), c.local_empty);

            // The server table sits on the second tab; it must be the current one, with its events
            // handled, before its picture means anything.
            d.tabs->setCurrentIndex(1);
            QApplication::processEvents();
            EXPECT_EQ(d.server_table->rowCount(), 0);
            EXPECT_TRUE(shows_ink(d.server_table)) << "the empty server table says nothing";
            auto* server = qobject_cast<EmptyStateTableWidget*>(d.server_table);
            ASSERT_NE(server, nullptr);
            EXPECT_EQ(server->empty_text(), c.server_empty);

            QPushButton* sync = d.btn_sync_server;
            ASSERT_FALSE(sync->isEnabled());
            EXPECT_EQ(sync->toolTip(), c.tip);
            // Drawn off: its fill stands out from the ground at most half as much as when live.
            const QRgb ground = d.server_table->parentWidget()->grab().toImage().pixel(1, 1);
            const QRgb off = fill_of(sync);
            // Switched on only to sample the live fill, then off again so that the click below
            // meets the disabled button. The limit is relative: if the live fill has a contrast of
            // 6 to the ground, the disabled one may have at most 3.
            sync->setEnabled(true);
            const QRgb live = fill_of(sync);
            sync->setEnabled(false);
            EXPECT_LE(contrast_ratio(QColor(off), QColor(ground)), contrast_ratio(QColor(live), QColor(ground)) * 0.5)
                << "off " << QColor(off).name().toStdString() << " live " << QColor(live).name().toStdString()
                << " on " << QColor(ground).name().toStdString();
            // Had the click been taken, the dialog would have accepted and closed or shown a
            // popup; both are checked after the events have run.
            QTest::mouseClick(sync, Qt::LeftButton);
            QApplication::processEvents();
            EXPECT_TRUE(d.isVisible());
            EXPECT_TRUE(take_popups(win).isEmpty());
        });
        // A download is handed over only through the event loop after the dialog is done, so one
        // more turn is needed before the list of calls can prove that none was asked for.
        QCoreApplication::processEvents();
        EXPECT_EQ(win.calls, QStringList({"refresh:force"})) << "no download asked";
    }
    // The language is a setting outside the fixture, so it is put back for whatever runs next.
    set_ui_language("vi");
}

// ---- the dialog over a host of its own ----

// A catalogue the test sets; the dialog's requests for a fresh one are counted.
class CatalogueHost final : public NullDataCentreHost {
public:
    QString manifest_status() const override { return status; }
    QVariantMap remote_catalogue() const override { return catalogue; }
    // Counts the request and leaves the catalogue as it is: a refresh is never answered by itself,
    // so any change the dialog sees was set by the test.
    void refresh_catalogue() override { calls << "refresh"; }
    QString status = "online";
    QVariantMap catalogue;
    QStringList calls;
};

// Runs the dialog without a main window, which leaves the host as its only source of status and
// catalogue.
class DataCentreDialogTest : public testing::Test {
protected:
    std::shared_ptr<CatalogueHost> host = std::make_shared<CatalogueHost>();
};

TEST_F(DataCentreDialogTest, RangeRowKeepsTheUsersDates) {
    host->catalogue = json_to_variant_map(R"({
        "A":{"coverage_start":"2024-01-01","coverage_end":"2024-06-30"},
        "B":{"coverage_start":"2024-03-01","coverage_end":"2024-03-01"}})");
    DataCentreDialog d(host, nullptr);
    // Asks the host for one refresh and fills the table, whose first row "A" sets the range row to
    // its full coverage.
    d.open_sequence();
    // A tick in the middle of the test could refill the table and touch the dates that are being
    // checked.
    d.poll_timer->stop();
    EXPECT_EQ(host->calls, QStringList({"refresh"}));
    EXPECT_EQ(d.range_start->date(), QDate(2024, 1, 1));
    EXPECT_EQ(d.range_end->date(), QDate(2024, 6, 30));
    d.range_start->setDate(QDate(2024, 2, 10));
    // Setting the same symbol again, as a refill does, must not throw away the date the user has
    // just picked; only the full-range call below brings back 1 January.
    d._set_range_for_symbol("A");
    EXPECT_EQ(d.range_start->date(), QDate(2024, 2, 10));
    d.set_full_range();
    EXPECT_EQ(d.range_start->date(), QDate(2024, 1, 1));
    // Another symbol does replace the dates with its own coverage, here one single day.
    d._set_range_for_symbol("B");
    EXPECT_EQ(d.range_start->date(), QDate(2024, 3, 1));
    EXPECT_EQ(d.range_end->date(), QDate(2024, 3, 1));
    // A symbol that is not in the catalogue switches the range off without taking over the box,
    // which keeps "B".
    d._set_range_for_symbol("missing");
    EXPECT_FALSE(d.range_end->isEnabled());
    EXPECT_EQ(d.range_box->property("symbol").toString(), "B");
}

TEST_F(DataCentreDialogTest, PollRefillsOnlyOnASignatureChange) {
    host->catalogue = json_to_variant_map(R"({"A":{"updated_at":"1","coverage_end":"2024-01-31","files":[]}})");
    DataCentreDialog d(host, nullptr);
    // open_sequence is not called here, so every refill counted comes from a poll.
    d.poll_server_state();
    EXPECT_EQ(d.refill_count(), 1);  // the first tick always refills
    d.poll_server_state();
    // Only the order of the keys and the list of files differ from the first catalogue. Neither is
    // part of the signature, so the count stays at 1.
    host->catalogue =
        json_to_variant_map(R"({"A":{"files":[{"file":"x"}],"coverage_end":"2024-01-31","updated_at":"1"}})");
    d.poll_server_state();
    EXPECT_EQ(d.refill_count(), 1);
    // The status alone is enough for a refill, even with the catalogue untouched.
    host->status = "cache";
    d.poll_server_state();
    EXPECT_EQ(d.refill_count(), 2);
    host->catalogue = json_to_variant_map(R"({"A":{"updated_at":"2"}})");
    d.poll_server_state();
    EXPECT_EQ(d.refill_count(), 3);
}

// ---- import ----

// The forms of text times the import reads, in the order it tries them.
constexpr const char* TIME_FORMS =
    "%Y-%m-%d %H:%M:%S, %Y-%m-%d %H:%M:%S.%f, %Y-%m-%d %H:%M:%S.%f%z, %Y-%m-%dT%H:%M:%S.%f, %Y-%m-%dT%H:%M:%S";

// Runs the import with its dialogs answered by the test. The questions asked and the answer to
// give are kept in the inherited `questions` and `answer_yes`.
class ImportTest : public DataCentreTest {
protected:
    // Needs make() first. The popups are taken out on every call, so the text returned belongs to
    // this import alone; an empty string means that nothing was shown.
    QString import(const QString& source) {
        w->set_dialog(&WindowDialogs::choose_import_file,
                      [source](const QString&, const QString&, const QString&) { return source; });
        w->set_dialog(&WindowDialogs::confirm_overwrite, [this](const QString& title, const QString& text) {
            questions << title + "|" + text;
            return answer_yes;
        });
        w->download_file();
        const QStringList popups = take_popups(*w);
        return popups.join("\n");
    }
    // Lists every plain file, not just Parquet ones, so a comparison with this list also catches a
    // half-written file left behind under a visible name.
    QStringList data_files() const { return QDir(w->data_folder()).entryList(QDir::Files, QDir::Name); }
};

TEST_F(ImportTest, CsvBecomesAParquetFileTheLoaderOpens) {
    make();
    const QString csv = dir.path() + "/EURUSD.2024.csv";
    // "DateTime" is accepted and stored as "datetime". The name has two dots on purpose: only the
    // last suffix is replaced, so EURUSD.2024.csv becomes EURUSD.2024.parquet.
    write_file(csv, "DateTime,bid,ask,volume\n2024-01-02 10:00:00,1.1,1.2,3\n2024-01-02 10:00:01,1.3,1.4,5\n");
    EXPECT_EQ(import(csv), "Đã thêm dữ liệu: EURUSD.2024.parquet");
    const QString target = w->data_folder() + "/EURUSD.2024.parquet";
    const frame::FramePtr stored = frame::parquet::read_file(target.toStdString());
    EXPECT_EQ(stored->names(), (std::vector<std::string>{"datetime", "bid", "ask", "volume"}));
    EXPECT_EQ(stored->height(), 2);
    // Reading the file back is not enough: the loader's own path has to open it too and find both
    // rows.
    EXPECT_EQ(build_lazy_frame(target).collect()->height(), 2);
    // After an import the file list is loaded once, with the user's current choice kept.
    EXPECT_EQ(w->calls, QStringList({"files:keep"}));

    // A header alone gives an empty file.
    write_file(csv, "datetime,bid,ask,volume\n");
    EXPECT_EQ(import(csv), "Đã thêm dữ liệu: EURUSD.2024.parquet");
    // One question in all: the first import found no file in its way, the second had to ask before
    // replacing it.
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(frame::parquet::read_file(target.toStdString())->height(), 0);
}

// The file's own name is the user's: the English interface translates the words around it and
// shows the name as written, also once the popup has translated the message a second time.
TEST_F(ImportTest, EnglishReportShowsTheFileNameAsWritten) {
    make();
    const QString csv = dir.path() + QString::fromUtf8("/Biểu đồ.csv");
    write_file(csv, "datetime,bid,ask,volume\n2024-01-02 10:00:00,1.1,1.2,3\n");
    set_ui_language("en");
    const QString popup = import(csv);
    set_ui_language("vi");
    // The two characters around the name are Unicode's isolate marks, which keep the direction of
    // the name's letters from affecting the sentence around it. They are part of the expected
    // text.
    EXPECT_EQ(popup, QString::fromUtf8("Data added: \u2068Biểu đồ.parquet\u2069"));
    EXPECT_EQ(data_files(), QStringList({QString::fromUtf8("Biểu đồ.parquet")}));
}

TEST_F(ImportTest, RefusalsLeaveTheDataFolderAsItWas) {
    make();
    // The file in the way holds a text that no import would produce, so any write to it shows up
    // in the byte comparison below.
    write_file(w->data_folder() + "/ticks.parquet", "old");
    struct Case {
        const char* name;
        const char* file;
        const char* text;
        bool yes;
        const char* popup_start;
    };
    // The refused files come with the answer Yes, so it is their content that stops them and not
    // the user. The first case shows that just two spellings of the time column are accepted:
    // DATETIME is neither.
    const Case cases[] = {
        {"time column in capitals", "ticks.csv", "DATETIME,bid,ask,volume\n2024-01-02 10:00:00,1,2,3\n", true,
         "❌ Lỗi khi thêm dữ liệu: CSV phải có cột datetime / DateTime"},
        {"price that is no number", "ticks.csv", "datetime,bid,ask,volume\n2024-01-02 10:00:00,abc,2,3\n", true,
         "❌ Lỗi khi thêm dữ liệu: ticks.csv không dùng được làm dữ liệu: "},
        {"missing column", "ticks.csv", "datetime,bid\n2024-01-02 10:00:00,1\n", true,
         "❌ Lỗi khi thêm dữ liệu: ticks.csv không dùng được làm dữ liệu: "},
        {"time no format reads", "ticks.csv", "datetime,bid,ask,volume\nyesterday,1,2,3\n", true,
         "❌ Lỗi khi thêm dữ liệu: ticks.csv không dùng được làm dữ liệu: "},
        {"text named .txt", "ticks.txt", "not parquet", true,
         "❌ Lỗi khi thêm dữ liệu: ticks.txt không dùng được làm dữ liệu: "},
        {"answered No", "ticks.csv", "datetime,bid,ask,volume\n2024-01-02 10:00:00,1,2,3\n", false, ""},
    };
    for (const Case& c : cases) {
        const QString source = dir.path() + "/" + c.file;
        write_file(source, c.text);
        answer_yes = c.yes;
        const QString popup = import(source);
        // An empty start means that no popup may appear. It needs a branch of its own, since
        // startsWith is true of any text when given an empty one.
        if (*c.popup_start) {
            EXPECT_TRUE(popup.startsWith(QString::fromUtf8(c.popup_start))) << c.name << ": " << popup.toStdString();
        } else {
            EXPECT_TRUE(popup.isEmpty()) << c.name;
        }
        EXPECT_EQ(data_files(), QStringList({"ticks.parquet"})) << c.name;
        QFile old(w->data_folder() + "/ticks.parquet");
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), "old") << c.name;
        EXPECT_TRUE(w->calls.isEmpty()) << c.name;
    }
}

// With the English interface a refusal reads in English all through: the words of each layer (the
// import's, the reader's) translated, the file's name as written.
TEST_F(ImportTest, EnglishRefusalsReadInEnglish) {
    make();
    const QString name = QStringLiteral("\u2068ticks.csv\u2069");
    struct Case {
        const char* name;
        const char* file;
        const char* text;
        QString popup;  // empty: only checked to hold no Vietnamese letter
    };
    const Case cases[] = {
        {"no time column the import knows", "ticks.csv", "timestamp,bid,ask,volume\n2024-01-02 10:00:00,1,2,3\n",
         "❌ Error adding data: CSV must contain a datetime / DateTime column"},
        {"tab-separated export", "ticks.csv", "<DATE>\t<TIME>\t<BID>\t<ASK>\n2024.01.02\t10:00:00\t1\t2\n",
         "❌ Error adding data: " + name +
             " cannot be used as data: the header separates its columns with tabs; the columns must be separated by "
             "commas"},
        {"missing columns", "ticks.csv", "datetime,bid\n2024-01-02 10:00:00,1\n",
         "❌ Error adding data: " + name + " cannot be used as data: Missing required columns: ask, volume"},
        {"time no format reads", "ticks.csv", "datetime,bid,ask,volume\n2024.01.02 10:00,1,2,3\n",
         "❌ Error adding data: " + name +
             " cannot be used as data: the datetime column cannot be read: \"\u20682024.01.02 10:00\u2069\" is in none of "
             "the forms read: " + QString::fromUtf8(TIME_FORMS)},
        {"malformed line", "ticks.csv", "datetime,bid,ask,volume\n2024-01-02 10:00:00,1,2\n", {}},
        {"price that is no number", "ticks.csv", "datetime,bid,ask,volume\n2024-01-02 10:00:00,abc,2,3\n", {}},
        {"text named .txt", "ticks.txt", "not parquet", {}},
    };
    set_ui_language("en");
    for (const Case& c : cases) {
        const QString source = dir.path() + "/" + c.file;
        write_file(source, c.text);
        const QString popup = import(source);
        if (!c.popup.isEmpty()) {
            EXPECT_EQ(popup, c.popup) << c.name;
        }
        EXPECT_TRUE(popup.startsWith(QString::fromUtf8("❌ Error adding data: "))) << c.name << ": " << popup.toStdString();
        // Looks for letters beyond ASCII, which catches Vietnamese words with their marks. The
        // cross at the start and the isolate marks lie beyond ASCII as well but are not letters,
        // so they do not fail the check.
        const bool english = std::none_of(popup.begin(), popup.end(), [](QChar ch) { return ch.isLetter() && ch.unicode() > 0x7f; });
        EXPECT_TRUE(english) << c.name << ": " << popup.toStdString();
    }
    set_ui_language("vi");
    // Checked once at the end: a file left by any of the cases would still be there.
    EXPECT_TRUE(data_files().isEmpty());
}

// A file refused for what is wrong with it, in both languages: a header split on another
// separator than the comma names it (the file has its time column), a comma-separated header
// without a time column says so, and a time column that cannot be read names the value that
// stopped it and the forms read, as the README lists them.
TEST_F(ImportTest, TheRefusalNamesWhatIsWrongWithTheFile) {
    make();
    const QString forms = QString::fromUtf8(TIME_FORMS);
    struct Case {
        const char* name;
        const char* text;
        QString vi;  // the reason after the file's name ("" for the import's own missing column)
        QString en;
    };
    // The semicolon case begins with a byte order mark and a blank line, neither of which may hide
    // the header. In the case with an unreadable first time, the empty cell above it is passed
    // over, so the value named is "02/01/2024 10:00" and not "later". In the last case the first
    // row fixes the form for the column, so the second row is refused although its own form is on
    // the list.
    const Case cases[] = {
        {"tab-separated", "datetime\tbid\task\tvolume\n2024-01-02 10:00:00\t1.1\t1.2\t3\n",
         "dòng tiêu đề tách các cột bằng dấu tab; các cột phải được phân cách bằng dấu phẩy",
         "the header separates its columns with tabs; the columns must be separated by commas"},
        {"semicolon-separated with decimal commas", "\xEF\xBB\xBF\ndatetime;bid;ask;volume\n2024-01-02 10:00:00;1,1;1,2;3\n",
         "dòng tiêu đề tách các cột bằng dấu chấm phẩy; các cột phải được phân cách bằng dấu phẩy",
         "the header separates its columns with semicolons; the columns must be separated by commas"},
        {"comma-separated without a time column", "timestamp,bid,ask,volume\n2024-01-02 10:00:00,1,2,3\n", "", ""},
        {"a first time no form reads", "datetime,bid,ask,volume\n,1,2,3\n02/01/2024 10:00,1,2,3\nlater,1,2,3\n",
         "cột datetime không đọc được: \"02/01/2024 10:00\" không theo dạng nào trong các dạng được đọc: " + forms,
         "the datetime column cannot be read: \"\u206802/01/2024 10:00\u2069\" is in none of the forms read: " + forms},
        {"a later time in another form",
         "datetime,bid,ask,volume\n2024-01-02 10:00:00,1,2,3\n2024-01-02T10:00:01,1,2,3\n2024-01-02 10:00:02,1,2,3\n",
         "cột datetime không đọc được: \"2024-01-02T10:00:01\" không theo dạng của thời gian đầu tiên (%Y-%m-%d "
         "%H:%M:%S); cả cột phải theo cùng một trong các dạng được đọc: " + forms,
         "the datetime column cannot be read: \"\u20682024-01-02T10:00:01\u2069\" is not in the form of the first time "
         "(%Y-%m-%d %H:%M:%S); the whole column must be in one of the forms read: " + forms},
    };
    for (const char* language : {"vi", "en"}) {
        set_ui_language(language);
        const bool english = language == std::string("en");
        for (const Case& c : cases) {
            const QString source = dir.path() + "/ticks.csv";
            write_file(source, c.text);
            // The empty reason picks the import's own sentence about the time column, which does
            // not name the file. The other texts put the name before the reason, with isolate
            // marks only in English.
            const QString reason = english ? c.en : c.vi;
            QString expected;
            if (reason.isEmpty())
                expected = english ? "❌ Error adding data: CSV must contain a datetime / DateTime column"
                                   : "❌ Lỗi khi thêm dữ liệu: CSV phải có cột datetime / DateTime";
            else
                expected = english ? "❌ Error adding data: \u2068ticks.csv\u2069 cannot be used as data: " + reason
                                   : "❌ Lỗi khi thêm dữ liệu: ticks.csv không dùng được làm dữ liệu: " + reason;
            EXPECT_EQ(import(source), expected) << language << ", " << c.name;
            EXPECT_TRUE(data_files().isEmpty()) << language << ", " << c.name;
        }
    }
    set_ui_language("vi");
}

// A data folder that cannot be made (a file stands where a folder of its path should be) is named
// as written, in both languages: its words are the trader's, not the program's to translate.
TEST_F(ImportTest, ADataFolderThatCannotBeMadeIsNamedAsWritten) {
    make();
    // No folder can be made below a path that is a file, so creating the data folder fails without
    // any need to change access rights.
    const QString blocker = dir.path() + QString::fromUtf8("/Giao dịch");
    write_file(blocker, "a file, not a folder");
    const QString folder = blocker + QString::fromUtf8("/Dữ liệu");
    w->set_data_folder(folder);
    const QString source = dir.path() + "/ticks.csv";
    write_file(source, "datetime,bid,ask,volume\n2024-01-02 10:00:00,1.1,1.2,3\n");
    EXPECT_EQ(import(source), QString::fromUtf8("❌ Lỗi khi thêm dữ liệu: Không tạo được thư mục: ") + folder);
    set_ui_language("en");
    // The same import again: the first failure must have left nothing behind that lets the second
    // one through or changes its message.
    const QString english = import(source);
    set_ui_language("vi");
    EXPECT_EQ(english, "❌ Error adding data: Could not create the folder: \u2068" + folder + "\u2069");
    EXPECT_FALSE(QFileInfo(folder).exists());
    EXPECT_TRUE(w->calls.isEmpty());
}

// The forms a refusal names are the README's, in its order.
TEST(ImportReadme, ListsTheTimeFormsTheImportReads) {
    QFile readme(QStringLiteral(TESSARO_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(readme.readAll()).split('\n');
    // The table is found by its exact header line; if that is reworded, indexOf gives -1 and the
    // test stops here.
    const qsizetype header = lines.indexOf(QStringLiteral("| form | example |"));
    ASSERT_GE(header, 0);
    QStringList forms;
    // Two lines on from the header skips the header itself and the rule below it; the table ends
    // at the first line without a leading "|". Of each row, section takes what stands between the
    // first pair of backticks, which is the form without its example.
    for (qsizetype i = header + 2; i < lines.size() && lines[i].startsWith('|'); ++i)
        forms << lines[i].section('`', 1, 1);
    EXPECT_EQ(forms.join(QStringLiteral(", ")), QString::fromUtf8(TIME_FORMS));
}

TEST_F(ImportTest, ParquetUnderAnyNameIsCopiedUnchanged) {
    make();
    // Real Parquet content under a .txt name: the content decides how the file is imported, and
    // the copy gets the .parquet suffix that the data folder lists.
    const QString source = write_tick_file(dir.path() + "/ticks.txt",
                                           ticks_between(DateTime::from_fields(2024, 4, 1), DateTime::from_fields(2024, 4, 2), 60));
    QFile in(source);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    EXPECT_EQ(import(source), "Đã thêm dữ liệu: ticks.parquet");
    QFile out(w->data_folder() + "/ticks.parquet");
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), bytes);
    // The copy keeps the time of the source as well as its bytes, so it does not look newer than
    // the data it holds.
    EXPECT_EQ(QFileInfo(out).lastModified(), QFileInfo(source).lastModified());
    EXPECT_EQ(data_files(), QStringList({"ticks.parquet"}));
    // The data folder's own file: no question, nothing copied, still reported.
    EXPECT_EQ(import(w->data_folder() + "/ticks.parquet"), "Đã thêm dữ liệu: ticks.parquet");
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(ImportTest, LockedOrCancelled) {
    CentreWindow& win = make();
    win.strict = true;
    bool asked = false;
    win.set_dialog(&WindowDialogs::choose_import_file, [&](const QString&, const QString&, const QString&) {
        asked = true;
        // An empty path is how the file chooser reports that the user cancelled.
        return QString();
    });
    win.download_file();
    // The lock is checked before the chooser opens, so the user is not made to pick a file that
    // would then be refused.
    EXPECT_FALSE(asked);
    EXPECT_EQ(take_popups(win), QStringList({"Không thể thêm/cập nhật dữ liệu khi Challenge đang chạy."}));
    win.strict = false;
    with_centre([&](DataCentreDialog& d) {
        // Written after the dialog was built, so the single row expected below can only come from
        // a refresh that follows the click.
        write_file(win.data_folder() + "/late.parquet", "x");
        d.btn_add_local->click();  // cancelled: nothing shown, the table refreshed all the same
        EXPECT_TRUE(asked);
        EXPECT_EQ(d.local_table->rowCount(), 1);
    });
    EXPECT_TRUE(take_popups(win).isEmpty());
}

}  // namespace
}  // namespace tessaro::test
