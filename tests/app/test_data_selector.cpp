// The data selector: the rules of names and targets, the rows the rebuild lists (sections,
// order, server datasets, the error row), the selection it keeps, and the two moves of the
// current entry that never start a load.

#include "app/data_selection.h"
#include "data_loading_fixtures.h"
#include "support/ui_language.h"
#include "support/themes.h"
#include "support/ui_text.h"
#include "widgets/readable_colour.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFont>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace tessaro::test {
namespace {

// One row of the table below: name labels a failure, file is the input, and an empty symbol means
// that no symbol may be found.
struct SymbolCase {
    const char* name;
    const char* file;
    std::optional<const char*> symbol;
};

// The expected symbol is the base name up to its first underscore or dot, with a leading "VN-"
// taken off and the case untouched. "C:/data/US100.m1.parquet" loses its folder, then stops at the
// first dot and gives "US100". When nothing is left before the stop, as in "_2024.parquet" or
// "VN-.parquet", the answer is an empty optional, not an empty string.
TEST(DataSelection, SymbolOfAFileName) {
    const SymbolCase cases[] = {
        {"plain", "XAUUSD_2024_ticks.parquet", "XAUUSD"},
        {"dot ends it", "C:/data/US100.m1.parquet", "US100"},
        {"dash kept", "BTC-USD_1.parquet", "BTC-USD"},
        {"stock prefix", "VN-FPT_2023.parquet", "FPT"},
        {"descriptor", "XAUUSD__TESSARO.ksdt", "XAUUSD"},
        {"stock descriptor", "VN-VNM__TESSARO.ksdt", "VNM"},
        {"case kept", "xauusd_2024.parquet", "xauusd"},
        {"leading underscore", "_2024.parquet", std::nullopt},
        {"prefix only", "VN-.parquet", std::nullopt},
    };
    for (const SymbolCase& c : cases) {
        const std::optional<QString> got = raw_symbol_from_filename(QString::fromUtf8(c.file));
        // The optional itself is compared with the text, so a missing result fails the check
        // instead of being dereferenced.
        if (c.symbol)
            EXPECT_EQ(got, QString::fromUtf8(*c.symbol)) << c.name;
        else
            EXPECT_FALSE(got) << c.name;
    }
    // The stock prefix counts at the start of the file name, not of the path, and in capitals:
    // "D:/data/VN-HPG.parquet" passes, while "vn-FPT" and a "VN-" further along the name do not.
    EXPECT_TRUE(VavororeZiz::is_vn_stock_file("VN-FPT_2023.parquet"));
    EXPECT_TRUE(VavororeZiz::is_vn_stock_file("D:/data/VN-HPG.parquet"));
    EXPECT_FALSE(VavororeZiz::is_vn_stock_file("vn-FPT.parquet"));
    EXPECT_FALSE(VavororeZiz::is_vn_stock_file("FPT_VN-2023.parquet"));
}

TEST(DataSelection, DatasetSymbolsThatCouldLeaveTheirFolderAreRefused) {
    // A single dot inside a symbol is fine, as in "US100.m1", but two in a row are refused even in
    // the harmless looking "x..y". Empty text, spaces and both kinds of slash are refused as well.
    for (const char* ok : {"XAUUSD", "BTC-USD", "US100.m1", "eur_usd"}) EXPECT_TRUE(is_safe_dataset_symbol(ok)) << ok;
    for (const char* bad : {"", "../../x", "..", "a/b", "a\\b", "x..y", "XAU USD", "/etc"})
        EXPECT_FALSE(is_safe_dataset_symbol(QString::fromUtf8(bad))) << bad;
}

TEST(DataSelection, ServerRowTexts) {
    // A known start with no end keeps the arrow and leaves its right side blank; with neither date
    // the row is the mark and the symbol alone.
    EXPECT_EQ(server_row_text("EURUSD", "2023-01-01", "", false, false), QString::fromUtf8("☁ EURUSD · 2023-01-01 → "));
    EXPECT_EQ(server_row_text("EURUSD", "", "", false, false), QString::fromUtf8("☁ EURUSD"));
    EXPECT_EQ(server_row_text("XAUUSD", "2024-01-01", "2024-06-30", true, false),
              QString::fromUtf8("✓ XAUUSD · 2024-01-01 → 2024-06-30"));
    // The last flag wins over the one before it: the same dates that gave a ticked row now give
    // the bare symbol, without mark or coverage.
    EXPECT_EQ(server_row_text("XAUUSD", "2024-01-01", "2024-06-30", true, true), "XAUUSD");
    // The day is what stands before the "T" of a timestamp, and an invalid variant gives empty
    // text, so a missing manifest key needs no special case.
    EXPECT_EQ(coverage_day_text(QString("2024-06-30T23:59:59")), "2024-06-30");
    EXPECT_EQ(coverage_day_text(QVariant()), "");
}

TEST(DataSelection, TargetOfAPath) {
    QTemporaryDir dir;
    const QString file = dir.filePath("XAUUSD_2024.parquet");
    // The file has to exist, because canonicalFilePath() returns an empty string for a path that
    // does not.
    write_file(file, "x");
    // A descriptor is turned into its target by name alone: neither path exists here, and the
    // extension matches in any case.
    EXPECT_EQ(selection_target("/any/where/XAUUSD__TESSARO.KSDT"), "tessaro://XAUUSD");
    EXPECT_EQ(selection_target("VNM.ksdt"), "tessaro://VNM");
    // The folder "sub" is never created, so the ".." has to be folded as text before the path is
    // resolved on disk. The expected side is canonical too, since the temporary folder may itself
    // be reached through a link.
    EXPECT_EQ(selection_target(dir.path() + "/sub/../XAUUSD_2024.parquet"), QFileInfo(file).canonicalFilePath());
}

using SelectorTest = LoadingTest;

TEST_F(SelectorTest, SampleFilesOnlyWhileTheDataFolderHasNone) {
    write_file(demo() + "/b.parquet", "x");
    write_file(demo() + "/A.parquet", "x");
    LoadingWindow& w = make_loading_window();
    w.load_available_files();
    // Each entry of rows() is the row's text, a bar and its data. Headers and "None" have nothing
    // after the bar, while a file row carries its canonical path.
    EXPECT_EQ(rows(), QStringList({"None|", QString::fromUtf8("▸ DataDemo (File mẫu)|"),
                                   "A|" + QFileInfo(demo() + "/A.parquet").canonicalFilePath(),
                                   "b|" + QFileInfo(demo() + "/b.parquet").canonicalFilePath()}));
    auto* model = qobject_cast<QStandardItemModel*>(w.data_selector()->model());
    ASSERT_TRUE(model);
    const QStandardItem* header = model->item(1);
    // Without item flags a section header can be neither selected nor enabled, so it cannot become
    // a choice from the list.
    EXPECT_EQ(header->flags(), Qt::NoItemFlags);
    EXPECT_TRUE(header->font().bold());
    // Grey, in its nearest shade that reads on the list's ground.
    const QColor title = header->foreground().color();
    // Equal red, green and blue make a grey of any lightness; the exact shade is left open because
    // it depends on the theme's popup colour, checked next.
    EXPECT_TRUE(title.red() == title.green() && title.green() == title.blue()) << title.name().toStdString();
    ASSERT_TRUE(w.current_theme());
    EXPECT_GE(contrast_ratio(title, QColor(w.current_theme()->colour("popup"))), READABLE_TEXT) << title.name().toStdString();
    EXPECT_TRUE(model->item(2)->toolTip().endsWith(QString::fromUtf8("\nNguồn: Demo")));
    EXPECT_TRUE(model->item(0)->flags() & Qt::ItemIsSelectable);

    // One file in the data folder is enough to drop the whole sample section at the next rebuild,
    // though the sample files are still on disk.
    write_file(data_dir() + "/mine.parquet", "x");
    w.load_available_files();
    EXPECT_FALSE(rows().join(",").contains("DataDemo"));
}

TEST_F(SelectorTest, UsedAndFreshFilesInNameOrder) {
    LoadingWindow& w = make_loading_window();
    QDir().mkpath(data_dir() + "/sub");
    // Two of these must stay out of the list: "notes.csv" for its type and "sub/deep.parquet"
    // because subfolders are not searched.
    for (const char* name : {"b.parquet", "A.parquet", "C.parquet", "notes.csv", "sub/deep.parquet", "used.parquet"})
        write_file(data_dir() + "/" + name, "x");
    // The window itself is asked where the state of this file belongs, so the test does not repeat
    // the naming rule. A state file at that path is what moves "used" into the section of used
    // data.
    const std::optional<QString> state = w._symbol_state_path_for_file(data_dir() + "/used.parquet");
    ASSERT_TRUE(state);
    // The parent folder is made first, since opening a file for writing does not create missing
    // folders.
    QDir().mkpath(QFileInfo(*state).absolutePath());
    write_file(*state, "[BacktestState]\n");
    w.load_available_files();
    QStringList texts;
    for (const QString& row : rows()) texts << row.section('|', 0, 0);
    // Files sort without regard to case: a plain character order would put "C" before "b".
    EXPECT_EQ(texts, QStringList({"None", QString::fromUtf8("▸ Dữ liệu đã từng sử dụng"), "used",
                                  QString::fromUtf8("▸ Dữ liệu trên máy · Chưa từng sử dụng"), "A", "b", "C"}));
    // Row 2 is the first file: "None" is row 0 and the section header row 1.
    EXPECT_EQ(w.data_selector()->itemData(2).toString(), QFileInfo(data_dir() + "/used.parquet").canonicalFilePath());
    EXPECT_TRUE(QFileInfo(data_dir() + "/tessaro").isDir());
}

TEST_F(SelectorTest, ServerDatasetsSortedCheckedAndDescribed) {
    LoadingWindow& w = make_loading_window();
    // A null pointer leaves the key out of the map altogether, which is how an unknown start or
    // end of coverage is given here.
    const auto entry = [](const char* start, const char* end) {
        QVariantMap m;
        if (start) m.insert("coverage_start", QString(start));
        if (end) m.insert("coverage_end", QString(end));
        return m;
    };
    // Two keys differ in case alone and both must be listed, as separate datasets. The two keys
    // with slashes fail the symbol check and must leave no row.
    const QVariantMap symbols{{"eurusd", entry(nullptr, nullptr)},
                              {"XAUUSD", entry("2024-01-01T00:00:00", "2024-06-30T23:59:59")},
                              {"EURUSD", entry("2023-01-01", nullptr)},
                              {"../../x", entry(nullptr, nullptr)},
                              {"a/b", entry(nullptr, nullptr)}};
    w.datasets()->take_manifest({{"symbols", symbols}});
    w.load_available_files();
    // Dataset rows sort by case, unlike file rows: capitals come first, so "eurusd" follows
    // "XAUUSD".
    EXPECT_EQ(rows(), QStringList({"None|", QString::fromUtf8("▸ Dữ liệu từ Server|"),
                                   QString::fromUtf8("☁ EURUSD · 2023-01-01 → |tessaro://EURUSD"),
                                   QString::fromUtf8("☁ XAUUSD · 2024-01-01 → 2024-06-30|tessaro://XAUUSD"),
                                   QString::fromUtf8("☁ eurusd|tessaro://eurusd")}));
    auto* model = qobject_cast<QStandardItemModel*>(w.data_selector()->model());
    // The tool tip shows a missing end as "?", where the row text leaves it blank. With neither
    // date known, as for "eurusd", the whole server line is dropped.
    EXPECT_EQ(model->item(2)->toolTip(), QString::fromUtf8("EURUSD\nServer: 2023-01-01 → ?\nChưa tải về máy"));
    EXPECT_EQ(model->item(4)->toolTip(), QString::fromUtf8("eurusd\nChưa tải về máy"));
    EXPECT_FALSE(QDir(data_dir()).exists("x"));
}

TEST_F(SelectorTest, DatasetsOnDiskWithoutTheServer) {
    LoadingWindow& w = make_loading_window();
    // The "used" flag in the descriptor puts this dataset under used data, as a bare symbol, and
    // keeps it out of the server section.
    write_dataset("XAUUSD",
                  R"({"type": "tessaro_remote_dataset", "symbol": "XAUUSD", "used": true,
                      "coverage_start": "2024-04-01T00:00:00", "coverage_end": "2024-04-03T00:00:00",
                      "files": [{"file": "2024-04.parquet", "period": "2024-04"}]})",
                  true);
    write_dataset("US100", R"({"type": "tessaro_remote_dataset", "symbol": "US100"})", true);
    // Neither of the next two may yield a row: one descriptor does not parse, and the other sits
    // in a folder with a harmless name but states a symbol that is refused. The symbol inside the
    // descriptor is therefore checked, not just the folder.
    write_dataset("BAD", "not json", true);
    write_dataset("EVIL", R"({"type": "tessaro_remote_dataset", "symbol": "../../EVIL"})", true);
    w.datasets()->mark_status("offline");
    w.load_available_files();
    EXPECT_EQ(rows(), QStringList({"None|", QString::fromUtf8("▸ Dữ liệu đã từng sử dụng|"), "XAUUSD|tessaro://XAUUSD",
                                   QString::fromUtf8("▸ Dữ liệu từ Server|"), QString::fromUtf8("✓ US100|tessaro://US100")}));
    auto* model = qobject_cast<QStandardItemModel*>(w.data_selector()->model());
    // The two ranges have different origins. The server line repeats the descriptor's coverage, 1
    // to 3 April, while the local line is spread from the file's period: "2024-04" becomes the
    // whole month, 1 to 30 April.
    EXPECT_EQ(model->item(2)->toolTip(),
              QString::fromUtf8("XAUUSD\nServer: 2024-04-01 → 2024-04-03\nTrên máy: 2024-04-01 → 2024-04-30\n"
                                "Đã từng sử dụng\nĐang dùng dữ liệu đã lưu trên máy"));
    EXPECT_TRUE(model->item(4)->toolTip().endsWith(QString::fromUtf8("Đang dùng dữ liệu đã lưu trên máy")));
}

TEST_F(SelectorTest, ServerHeaderOfAnEmptyCatalogueFollowsTheStatus) {
    LoadingWindow& w = make_loading_window();
    const std::pair<const char*, std::optional<const char*>> cases[] = {
        {"loading", "▸ Dữ liệu từ Server · Đang tải…"},
        {"offline", "▸ Dữ liệu từ Server · Offline"},
        {"idle", std::nullopt},
        {"online", std::nullopt},
        {"cache", std::nullopt},
    };
    // One window goes through all the states, so a rebuild must also clear the header left by the
    // state before: "idle" comes right after "offline" and expects "None" alone.
    for (const auto& [status, header] : cases) {
        w.datasets()->mark_status(status);
        w.load_available_files();
        const QStringList expected = header ? QStringList({"None|", QString::fromUtf8(*header) + "|"}) : QStringList({"None|"});
        EXPECT_EQ(rows(), expected) << status;
    }
}

// A wide window gives the selector the room to show the chosen file's name whole, after every
// refresh of its list (each refresh brings a new model); a narrow one cuts it with "…".
TEST_F(SelectorTest, GrowsToShowTheFileNameWholeWhereTheStripHasRoom) {
    LoadingWindow& w = make_loading_window();
    write_file(data_dir() + "/XAUUSD_demo_ticks_2024.parquet", "x");
    w.showNormal();
    w.resize(1920, 1000);
    w.load_available_files();
    // The second rebuild swaps the model once more, so a width that was fitted to the first model
    // alone would show up here.
    w.load_available_files(true);
    {
        const QSignalBlocker quiet(w.data_selector());
        w.data_selector()->setCurrentIndex(w.data_selector()->findText("XAUUSD_demo_ticks_2024"));
    }
    // This has to stop the test: if the row were not found the text would be empty, its width
    // zero, and the last check would pass without proving anything.
    ASSERT_EQ(w.data_selector()->currentText(), "XAUUSD_demo_ticks_2024");
    // Measures the part of the box left for text, without frame and arrow, as the current style
    // lays it out; the width of the whole widget would flatter the result.
    const auto field_width = [&w] {
        QStyleOptionComboBox opt;
        opt.initFrom(w.data_selector());
        opt.currentText = w.data_selector()->currentText();
        return w.data_selector()->style()
            ->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, w.data_selector())
            .width();
    };
    // Layout work arrives as posted events, and handling one may post another, so the queue is run
    // several times before measuring.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    const int need = w.data_selector()->fontMetrics().horizontalAdvance(w.data_selector()->currentText());
    EXPECT_GE(field_width(), need);
}

TEST_F(SelectorTest, TheChoiceIsKeptSilently) {
    LoadingWindow& w = make_loading_window();
    write_file(data_dir() + "/m.parquet", "x");
    w.load_available_files();
    {
        // Shown, not loaded: the file cannot be read, and a pick of it would go back to "None".
        const QSignalBlocker quiet(w.data_selector());
        w.data_selector()->setCurrentIndex(2);
    }
    const QString chosen = w.data_selector()->currentData().toString();
    write_file(data_dir() + "/a.parquet", "x");  // the chosen row moves down
    // The spy starts after the setup, so its count covers just the two rebuilds that follow.
    QSignalSpy changes(w.data_selector(), &QComboBox::currentTextChanged);
    w.load_available_files(true);
    // The choice is found again by its data, not its row number: "a" sorts before "m", which
    // pushes the chosen file from row 2 to row 3.
    EXPECT_EQ(w.data_selector()->currentData().toString(), chosen);
    EXPECT_EQ(w.data_selector()->currentIndex(), 3);
    // Without the request to keep the choice, the rebuild goes back to "None", and that move must
    // be silent too.
    w.load_available_files(false);
    EXPECT_EQ(w.data_selector()->currentIndex(), 0);
    EXPECT_EQ(changes.count(), 0);

    // A chosen row that is gone: the open descriptor's dataset, any case of its extension.
    w.datasets()->take_manifest({{"symbols", QVariantMap{{"XAUUSD", QVariantMap()}}}});
    w.load_available_files();
    // Signals are left blocked on purpose, with no guard to undo it: the rebuild must end with
    // them on, whatever state it found.
    w.data_selector()->blockSignals(true);
    w.data_selector()->setCurrentIndex(3);
    QFile::remove(data_dir() + "/m.parquet");
    w.processor()->set_current_file("/else/where/XAUUSD__TESSARO.KSDT");
    w.load_available_files(true);
    EXPECT_EQ(w.data_selector()->currentData().toString(), "tessaro://XAUUSD");
    EXPECT_FALSE(w.data_selector()->signalsBlocked());
}

TEST_F(SelectorTest, AnyFailureLeavesTheErrorRow) {
    LoadingWindow& w = make_loading_window();
    w.set_data_folder(working() + "/blocker/data");
    // A plain file stands where the data folder's parent should be, so the folder can be neither
    // made nor read.
    write_file(working() + "/blocker", "a file where a folder should be");
    w.data_selector()->blockSignals(true);
    w.load_available_files();
    // The error row replaces everything, "None" included. The count is asserted first because the
    // checks below read row 0.
    ASSERT_EQ(w.data_selector()->count(), 1);
    EXPECT_EQ(w.data_selector()->itemText(0), "Lỗi khi load file");
    EXPECT_FALSE(w.data_selector()->itemData(0).isValid());
    EXPECT_EQ(w.data_selector()->currentIndex(), 0);
    // The failing path must switch signals back on as well, or the selector would stay mute after
    // one bad rebuild.
    EXPECT_FALSE(w.data_selector()->signalsBlocked());
}

TEST_F(SelectorTest, ShowingAPathAndGoingBackToTheLoadedSource) {
    LoadingWindow& w = make_loading_window();
    write_file(data_dir() + "/XAUUSD_2024.parquet", "x");
    write_file(data_dir() + "/US100_2024.parquet", "x");
    w.datasets()->take_manifest({{"symbols", QVariantMap{{"XAUUSD", QVariantMap()}}}});
    w.load_available_files();
    QSignalSpy changes(w.data_selector(), &QComboBox::currentTextChanged);

    // The path is brought to the same form as the row data before the search, so a detour through
    // "sub/.." still finds the file.
    w._select_file_combo_for_path(data_dir() + "/sub/../XAUUSD_2024.parquet");
    EXPECT_EQ(w.data_selector()->currentText(), "XAUUSD_2024");
    w._select_file_combo_for_path("/far/XAUUSD__TESSARO.KSDT");
    EXPECT_EQ(w.data_selector()->currentData().toString(), "tessaro://XAUUSD");
    // A path with no row leaves the current entry where it was; it does not fall back to "None".
    w._select_file_combo_for_path("/nowhere/else.parquet");
    EXPECT_EQ(w.data_selector()->currentData().toString(), "tessaro://XAUUSD");

    w._restore_file_combo_to_current_source();  // nothing loaded: nothing moves
    EXPECT_EQ(w.data_selector()->currentData().toString(), "tessaro://XAUUSD");
    // The processor may hold a path in another form than the row, here with "/./" in it, and going
    // back must still match.
    w.processor()->set_current_file(data_dir() + "/./US100_2024.parquet");
    w._restore_file_combo_to_current_source();
    EXPECT_EQ(w.data_selector()->currentText(), "US100_2024");
    // Four rows were asked for and one restore moved the entry, all without a change signal, which
    // is what keeps these moves from starting a load.
    EXPECT_EQ(changes.count(), 0);
    EXPECT_FALSE(w.data_selector()->signalsBlocked());
}

TEST_F(SelectorTest, EnglishRowsAndToolTips) {
    write_file(demo() + "/A.parquet", "x");
    LoadingWindow& w = make_loading_window();
    w.datasets()->take_manifest({{"symbols", QVariantMap{{"EURUSD", QVariantMap{{"coverage_start", "2023-01-01"}}}}}});
    // The language is set before the rebuild because headers and tool tips are written as the rows
    // are made.
    set_ui_language("en");
    w.load_available_files();
    auto* model = qobject_cast<QStandardItemModel*>(w.data_selector()->model());
    // The data folder is empty, so the sample section comes first: its header is row 1 and its
    // file row 2, which puts the server header at row 3 and the dataset at row 4.
    EXPECT_EQ(model->item(1)->text(), QString::fromUtf8("▸ DataDemo (Sample files)"));
    EXPECT_TRUE(model->item(2)->toolTip().endsWith("\nSource: Demo"));
    EXPECT_EQ(model->item(3)->text(), QString::fromUtf8("▸ Data from the Server"));
    EXPECT_EQ(model->item(4)->toolTip(), QString::fromUtf8("EURUSD\nServer: 2023-01-01 → ?\nNot downloaded yet"));
}

}  // namespace
}  // namespace tessaro::test
