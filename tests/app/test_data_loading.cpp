// The road from a pick to the installed ticks, with the real loader on small tick files: the
// switch's checks and question, the loader's start and end (a stubborn loader, a nested start),
// the load result (range, symbol, shared frame, settings, notices, failures) and the reset.

#include "app/main_window/settings_dialog_adapter.h"
#include "common/desk_seam.h"
#include "data_loading_fixtures.h"
#include "data/data_processor_probe.h"
#include "held_load.h"
#include "platform/ini/ini_text.h"
#include "support/ui_language.h"
#include "support/themes.h"
#include "support/ui_text.h"
#include "widgets/readable_colour.h"
#include "chart/chart_widget.h"
#include "trading/trading_system.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTextBlock>
#include <QTextDocument>
#include <QTest>
#include <QTimer>

namespace tessaro::test {
namespace {

DateTime at(int y, int mo, int d, int h = 0, int mi = 0) { return DateTime::from_fields(y, mo, d, h, mi); }

// The real loader, except that a load placed around a saved time finds that window empty.
class GapAnchorLoader final : public FileThread {
public:
    using FileThread::FileThread;

protected:
    void run() override {
        if (anchor_time) {
            FileLoadResult r;
            r.message = "Không có dữ liệu hợp lệ trong cửa sổ đã chọn";
            emit result(r);
            return;
        }
        FileThread::run();
    }
};

class ScriptedProcessor final : public DataProcessor {
public:
    std::function<FileThread*(const QString&, const TimeValue&)> make;
    int made = 0;

protected:
    FileThread* _make_loader(const QString& path, const TimeValue& anchor) override {
        ++made;
        return make ? make(path, anchor) : DataProcessor::_make_loader(path, anchor);
    }
};

class DataLoadingTest : public LoadingTest {
protected:
    // A month of ticks from 2024-03-31 09:15 to 2024-04-30 18:00, in the data folder.
    QString month_file(const QString& name) {
        return write_tick_file(data_dir() + "/" + name, ticks_between(at(2024, 3, 31, 9, 15), at(2024, 4, 30, 18, 0), 45));
    }
    ScriptedProcessor& scripted(LoadingWindow& w) {
        auto processor = std::make_unique<ScriptedProcessor>();
        processor->use_settings(w.settings());
        ScriptedProcessor& ref = *processor;
        w.loading_session()->replace_processor(std::move(processor));
        return ref;
    }
    // A load is over once it has been handed to the restore and its loader is gone (a file
    // without saved state opens no chart: the restore has nothing to bring back).
    bool wait_for_handover(LoadingWindow& w) {
        const int before = handed;
        const bool ok = wait_until([&] { return w.count("restore_after_load") > before && w.loading_session()->loader() == nullptr; });
        handed = w.count("restore_after_load");
        return ok;
    }
    int handed = 0;
};

TEST_F(DataLoadingTest, APickedFileIsLoadedSharedAndHandedToTheRestore) {
    LoadingWindow& w = make_loading_window();
    const QString path = month_file("XAUUSD_2024_ticks.parquet");
    w.load_available_files();
    w.lot_size_box()->setValue(3.0);
    w.start_date_field()->setDate(QDate(2024, 3, 1));
    const int64_t builds_before = w.processor()->tick_array_build_count();
    w.data_selector()->setCurrentIndex(w.data_selector()->findText("XAUUSD_2024_ticks"));
    ASSERT_TRUE(wait_for_handover(w));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], QString::fromUtf8("Xác nhận chuyển file|Bạn có chắc chắn muốn chuyển sang dữ liệu mới không?"));

    // One frame, and the loader's tick arrays taken as they are.
    ASSERT_TRUE(w.processor()->data());
    EXPECT_EQ(w.processor()->filtered_data().get(), w.processor()->data().get());
    EXPECT_EQ(w.engine()->data.get(), w.processor()->data().get());
    EXPECT_EQ(w.processor()->tick_array_build_count(), builds_before);
    EXPECT_TRUE(probe(*w.processor())._data_sorted_unique);
    // The start date runs from the day after the first tick to the last day.
    EXPECT_EQ(w.start_date_field()->minimumDate(), QDate(2024, 4, 1));
    EXPECT_EQ(w.start_date_field()->maximumDate(), QDate(2024, 4, 30));
    EXPECT_EQ(w.start_date_field()->date(), QDate(2024, 4, 1));
    EXPECT_TRUE(w.start_date_field()->isEnabled());
    EXPECT_EQ(w.loading_session()->current_symbol(), "XAUUSD");
    EXPECT_EQ(w.engine()->symbol(), "XAUUSD");
    EXPECT_DOUBLE_EQ(w.lot_size_box()->value(), 0.1);
    EXPECT_TRUE(w.loading_session()->workers().empty());
    EXPECT_EQ(w.data_selector()->currentText(), "XAUUSD_2024_ticks");
    // Saved through the one writer.
    const ini::ReadResult saved = ini::read_ini_file(settings_path(), ini::Dialect::settings_ini());
    EXPECT_EQ(saved.document.get("Settings", "symbol", ""), "XAUUSD");
    // A file without saved state is greeted; the refresh follows the switch.
    ASSERT_TRUE(wait_until([&] { return w.count("refresh_tables") > 0; }));
    EXPECT_TRUE(popups_until(w, QString::fromUtf8("Load file thành công!")).join("").contains(QString::fromUtf8("Load file thành công!")));
    EXPECT_EQ(w.count("save_workspace"), 1);
    EXPECT_EQ(w.count("save_symbol_state"), 1);

    // The same entry again asks nothing and loads nothing; a forced reload does not ask either.
    w._switch_to_data_path(path, true);
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(w.loading_session()->loader(), nullptr);
    // The small file may be loaded and its loader gone before the switch returns, so the reload
    // is seen by its hand-over to the restore rather than by a loader still running.
    const int restores = w.count("restore_after_load");
    w._switch_to_data_path(path, false, true);
    EXPECT_TRUE(wait_until([&] { return w.count("restore_after_load") > restores; }));
    EXPECT_EQ(questions.size(), 1);
    ASSERT_TRUE(wait_for_handover(w));
}

TEST_F(DataLoadingTest, AnswerNoChangesNothing) {
    LoadingWindow& w = make_loading_window();
    const QString path = month_file("XAUUSD_a.parquet");
    w.load_available_files();
    answer_yes = false;
    w.processor()->set_current_file("/the/old/file.parquet");
    w._switch_to_data_path(path, true);
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(w.processor()->current_file(), "/the/old/file.parquet");
    EXPECT_EQ(w.loading_session()->loader(), nullptr);
    EXPECT_EQ(w.count("save_workspace"), 0);
    // The selector goes back to what is loaded, never naming a file that is not on the chart: to
    // the loaded file when it lists it, else to "None".
    EXPECT_EQ(w.data_selector()->currentText(), "None");
    const QString loaded = month_file("XAUUSD_b.parquet");
    w.load_available_files();
    w.processor()->set_current_file(loaded);
    w._switch_to_data_path(path, true);
    EXPECT_EQ(questions.size(), 2);
    EXPECT_EQ(w.processor()->current_file(), loaded);
    EXPECT_EQ(w.data_selector()->currentText(), "XAUUSD_b");
    w.processor()->set_current_file(std::nullopt);
    w._switch_to_data_path(path, true);
    EXPECT_EQ(questions.size(), 3);
    EXPECT_EQ(w.data_selector()->currentText(), "None");
}

TEST_F(DataLoadingTest, ARunningReplayIsPausedAndItsChartsClosedBeforeTheSwitch) {
    LoadingWindow& w = make_loading_window();
    std::vector<int64_t> times;
    std::vector<double> price;
    for (int i = 0; i < 300; ++i) {
        times.push_back(at(2024, 3, 4).micros() + int64_t(i) * MICROS_PER_MINUTE);
        price.push_back(2000.0 + (i % 7) * 0.5);
    }
    using frame::Column;
    const frame::FramePtr bars = frame::Frame::make(
        {Column::from_datetime("datetime", times, frame::TimeUnit::Microseconds), Column::from_float64("open", price),
         Column::from_float64("high", price), Column::from_float64("low", price), Column::from_float64("close", price),
         Column::from_float64("volume", price)});
    auto* chart = new ChartWidget(bars, at(2024, 3, 4, 3), "M1", w.trading_desk(), &w.chart_host());
    QPointer<QMdiSubWindow> sub = w.chart_area()->addSubWindow(chart);
    w.append_chart(chart);
    chart->set_master(true);
    chart->mark_backtest_running(true);
    chart->backtest_timer()->start(1000);
    w.equity_timer()->start(2000);

    w._switch_to_data_path(month_file("XAUUSD_r.parquet"), true);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(QString::fromUtf8("Backtest đang chạy.")));
    EXPECT_EQ(w.count("save_workspace"), 1);
    EXPECT_TRUE(w.chart_list().empty());
    EXPECT_TRUE(w.chart_area()->subWindowList().isEmpty());
    // Paused, not toggled: the account timer stays stopped through the reset.
    EXPECT_FALSE(w.equity_timer()->isActive());
    ASSERT_TRUE(wait_for_handover(w));
    // Closed sub-windows go with the deferred deletes.
    EXPECT_TRUE(wait_until([&] { return sub.isNull(); }));
}

struct RefusalCase {
    const char* name;
    const char* file;     // under the data folder
    std::string content;  // written as is; empty: nothing written
    const char* popup;    // "%1" stands for the path
};

TEST_F(DataLoadingTest, TheSwitchRefusesFilesItCannotRead) {
    LoadingWindow& w = make_loading_window();
    const RefusalCase cases[] = {
        {"missing", "nothing.parquet", "", "File %1 không tồn tại hoặc không thể truy cập."},
        {"not parquet", "broken.PARQUET", "not a parquet file at all",
         "Không thể truy cập file Parquet %1: Không đọc được file Parquet"},
        {"wrong type", "A__TESSARO.ksdt", R"({"type": "other"})", "Tessaro Data bị lỗi: descriptor không hợp lệ"},
        {"no parts", "B__TESSARO.ksdt", R"({"type": "tessaro_remote_dataset"})", "Tessaro Data bị lỗi: chưa có data parts"},
        {"not json", "C__TESSARO.ksdt", "{oops", "Tessaro Data bị lỗi: Không đọc được Tessaro dataset descriptor: JSON không hợp lệ"},
        {"parts outside", "D__TESSARO.ksdt", R"({"type": "tessaro_remote_dataset", "parts_dir": "../.."})",
         "Tessaro Data bị lỗi: Thư mục data parts phải nằm trong thư mục của descriptor: ../.."},
    };
    for (const RefusalCase& c : cases) {
        const QString path = data_dir() + "/" + c.file;
        if (!c.content.empty()) write_file(path, c.content);
        w._switch_to_data_path(path, true);
        const QStringList popups = take_popups(w);
        ASSERT_EQ(popups.size(), 1) << c.name;
        EXPECT_TRUE(popups[0].startsWith(QString::fromUtf8(c.popup).replace("%1", path))) << c.name << ": " << popups[0].toStdString();
        EXPECT_TRUE(questions.isEmpty()) << c.name;
        EXPECT_EQ(w.loading_session()->loader(), nullptr) << c.name;
    }
    EXPECT_EQ(w.count("save_workspace"), 0);
}

TEST_F(DataLoadingTest, PicksOfPlaceholdersHeadersAndDatasets) {
    LoadingWindow& w = make_loading_window();
    const QString descriptor = write_dataset("XAUUSD", R"({"type": "tessaro_remote_dataset", "symbol": "XAUUSD"})", true);
    write_dataset("US100", R"({"type": "tessaro_remote_dataset", "symbol": "US100"})", false);
    w.load_available_files();
    w.processor()->set_data(ticks_between(at(2024, 1, 1), at(2024, 1, 2), 60));

    w.on_file_selected("None");
    EXPECT_FALSE(w.processor()->data());
    w.data_selector()->blockSignals(true);
    w.data_selector()->setCurrentIndex(1);  // a header
    w.on_file_selected(w.data_selector()->currentText());
    EXPECT_TRUE(questions.isEmpty());

    // A dataset without parts is downloaded; one with parts is switched to like a file.
    w.data_selector()->setCurrentIndex(w.data_selector()->findData("tessaro://US100"));
    w.on_file_selected(w.data_selector()->currentText());
    EXPECT_EQ(w.count("sync:US100"), 1);
    w.data_selector()->setCurrentIndex(w.data_selector()->findData("tessaro://XAUUSD"));
    w.data_selector()->blockSignals(false);
    w.on_file_selected(w.data_selector()->currentText());
    ASSERT_EQ(questions.size(), 1);
    ASSERT_TRUE(wait_for_handover(w));
    EXPECT_EQ(w.loading_session()->current_symbol(), "XAUUSD");
    // The dataset is marked used, and the selector lists it so, still selected.
    const ini::ReadResult mark =
        ini::read_ini_file(state_dir.path() + "/Tessaro/runtime_state_v10/usage/XAUUSD__TESSARO.ini", ini::Dialect::usage_marks());
    ASSERT_TRUE(mark.ok());
    EXPECT_EQ(mark.document.get("Dataset", "used", ""), "true");
    EXPECT_EQ(mark.document.get("Dataset", "descriptor", ""), "XAUUSD__TESSARO.ksdt");
    EXPECT_EQ(w.data_selector()->currentData().toString(), "tessaro://XAUUSD");
    EXPECT_EQ(w.data_selector()->itemText(w.data_selector()->currentIndex() - 1), QString::fromUtf8("▸ Dữ liệu đã từng sử dụng"));
    EXPECT_EQ(w.processor()->current_file(), descriptor);
}

TEST_F(DataLoadingTest, SymbolsTheEngineDoesNotKnow) {
    LoadingWindow& w = make_loading_window();
    // No symbol in the name: the built-in fallback, and the load goes on.
    const QString nameless = month_file("_2024.parquet");
    w._switch_to_data_path(nameless, false);
    ASSERT_TRUE(wait_for_handover(w));
    EXPECT_EQ(w.loading_session()->current_symbol(), "XAUUSD");
    EXPECT_TRUE(take_popups(w).contains(QString::fromUtf8("Tên file không đúng quy ước (không lấy được symbol).")));

    // A symbol the engine knew but the fresh asset table lacks: refused, and a re-pick retries.
    w.calls.clear();
    const QString eur = month_file("EURUSD_2024.parquet");
    engine_of(*w.trading_desk()).set_asset_config(QStringLiteral("EURUSD"), AssetConfig{});
    w._switch_to_data_path(eur, false);
    ASSERT_TRUE(wait_until([&] { return w.loading_session()->loader() == nullptr; }));
    EXPECT_TRUE(take_popups(w).contains(QString::fromUtf8("Tài sản không hỗ trợ: EURUSD")));
    EXPECT_EQ(w.count("add_new_chart"), 0);
    // The engine goes on trading what it had, with that symbol's own entry.
    EXPECT_EQ(w.engine()->symbol(), "XAUUSD");
    const AssetConfig* held = w.engine()->asset_config(QStringLiteral("XAUUSD"));
    ASSERT_TRUE(held);
    EXPECT_EQ(w.engine()->config(), held);
    EXPECT_EQ(w.processor()->current_file(), eur);
    w._switch_to_data_path(eur, false);
    EXPECT_NE(w.loading_session()->loader(), nullptr);
    ASSERT_TRUE(wait_until([&] { return w.loading_session()->loader() == nullptr; }));

    // The not-configured popup names the symbol as written.
    take_popups(w);
    EXPECT_FALSE(w.infer_symbol_from_filename("xauusd_2024.parquet"));
    EXPECT_EQ(take_popups(w), QStringList({QString::fromUtf8(
                                  "Mã tài sản 'xauusd' chưa được cấu hình trong hệ thống.\nBạn có thể thêm vào file "
                                  "asset_configs.ini (thư mục user).")}));
}

TEST_F(DataLoadingTest, AnAssetAddedInTheUserFolderIsTraded) {
    // Where the not-configured popup sends the trader: the user folder's file, over the
    // built-in entries.
    QDir().mkpath(working() + "/user");
    write_file(working() + "/user/asset_configs.ini",
               "[Asset_GBPUSD]\nlot_size = 0.02\ncontract_size = 100000\nunit = USD\ntick_size = 0.00001\n"
               "[Asset_XAUUSD]\nlot_size = 0.05\ncontract_size = 100\n");
    LoadingWindow& w = make_loading_window();
    EXPECT_EQ(w.infer_symbol_from_filename("GBPUSD_2024.parquet"), QStringLiteral("GBPUSD"));
    const QString gbp = month_file("GBPUSD_2024.parquet");
    w._switch_to_data_path(gbp, false);
    ASSERT_TRUE(wait_for_handover(w));
    EXPECT_EQ(w.loading_session()->current_symbol(), "GBPUSD");
    ASSERT_TRUE(w.engine()->config());
    EXPECT_EQ(w.engine()->config()->lot_size, 0.02);
    EXPECT_EQ(w.engine()->config()->contract_size, 100000.0);
    const AssetConfig* gold = w.engine()->asset_config(QStringLiteral("XAUUSD"));
    ASSERT_TRUE(gold);
    EXPECT_EQ(gold->lot_size, 0.05);
    EXPECT_FALSE(take_popups(w).contains(QString::fromUtf8("Tài sản không hỗ trợ: GBPUSD")));
}

// Opens the selector's list and picks `row` in it with the keyboard, as the trader does.
void pick_from_open_list(QComboBox& combo, int row) {
    combo.showPopup();
    QAbstractItemView* view = combo.view();
    view->setCurrentIndex(view->model()->index(row, combo.modelColumn()));
    QTest::keyClick(view, Qt::Key_Return);
}

// The README's example of asset_configs.ini: its first block of INI text that sets an asset (the
// README's other INI blocks are of settings.ini).
QString readme_asset_example() {
    QFile readme(QStringLiteral(TESSARO_SOURCE_DIR "/README.md"));
    if (!readme.open(QIODevice::ReadOnly)) return {};
    const QString text = QString::fromUtf8(readme.readAll());
    const QRegularExpression block(QStringLiteral("```ini\n(\\[Asset_.*?)```"), QRegularExpression::DotMatchesEverythingOption);
    return block.match(text).captured(1);
}

// A file of a symbol the program does not know, as the README tells it: loaded, it is told as not
// configured and traded as XAUUSD; the README's example written into the user folder's
// asset_configs.ini, the next load of the same file (picked again in the selector) trades it as
// its own symbol with the example's terms, tells nothing of its configuration, and a buy makes
// what the README says it makes.
TEST_F(DataLoadingTest, TheReadmesAssetExampleTradesAFileOfItsSymbolAtItsNextLoad) {
    const QString example = readme_asset_example();
    ASSERT_TRUE(example.startsWith(QStringLiteral("[Asset_ZZZUSD]\n"))) << example.toStdString();
    month_file("ZZZUSD_ticks.parquet");
    LoadingWindow& w = make_loading_window();
    w.load_available_files();
    const int row = w.data_selector()->findText(QStringLiteral("ZZZUSD_ticks"));
    ASSERT_GE(row, 0);
    const QString not_configured = QString::fromUtf8("Mã tài sản 'ZZZUSD' chưa được cấu hình trong hệ thống.");
    pick_from_open_list(*w.data_selector(), row);
    ASSERT_TRUE(wait_for_handover(w));
    EXPECT_TRUE(popups_until(w, not_configured).join(QString()).contains(not_configured));
    EXPECT_EQ(w.engine()->symbol(), "XAUUSD");
    take_popups(w);

    QDir().mkpath(working() + "/user");
    write_file(working() + "/user/asset_configs.ini", example.toStdString());
    pick_from_open_list(*w.data_selector(), row);
    ASSERT_TRUE(wait_for_handover(w)) << "the file was not loaded again";
    EXPECT_EQ(w.loading_session()->current_symbol(), "ZZZUSD");
    EXPECT_EQ(w.engine()->symbol(), "ZZZUSD");
    const AssetConfig* zzz = w.engine()->config();
    ASSERT_TRUE(zzz);
    AssetConfig described;
    described.lot_size = 0.01;
    described.contract_size = 10.0;
    described.unit = QStringLiteral("USD");
    described.tick_size = 0.01;
    described.sl_tp_default = {5.0, 10.0};
    EXPECT_EQ(*zzz, described);
    EXPECT_NEAR(w.engine()->_calculate_profit(QStringLiteral("buy"), 100.0, 101.5, 0.10, QStringLiteral("ZZZUSD")), 1.50, 1e-9);
    settle();
    for (const QString& told : take_popups(w)) EXPECT_FALSE(told.contains(not_configured)) << told.toStdString();
}

// A file picked while it is still being copied fails to load and says so. Picked again from the
// open list once the copy is done, it loads: the list announces no change of its selection, so
// the pick itself counts. The loaded file picked once more asks and loads nothing.
TEST_F(DataLoadingTest, AFileThatFailedWhileBeingCopiedLoadsWhenPickedAgain) {
    LoadingWindow& w = make_loading_window();
    const QString copied = month_file("XAUUSD_2024_ticks.parquet");
    const std::string whole = read_file(copied);
    write_file(copied, whole.substr(0, whole.size() / 2));
    w.load_available_files();
    const int row = w.data_selector()->findText("XAUUSD_2024_ticks");
    ASSERT_GE(row, 0);
    pick_from_open_list(*w.data_selector(), row);
    const QStringList popups = take_popups(w);
    ASSERT_EQ(popups.size(), 1);
    EXPECT_TRUE(popups[0].startsWith(QString::fromUtf8("Không thể truy cập file Parquet ") + copied)) << popups[0].toStdString();
    EXPECT_EQ(w.loading_session()->loader(), nullptr);
    EXPECT_FALSE(w.processor()->data());
    // Nothing is loaded: the selector names no file rather than the one that failed.
    EXPECT_NE(w.data_selector()->currentIndex(), row);
    EXPECT_EQ(w.data_selector()->currentText(), "None");

    write_file(copied, whole);
    pick_from_open_list(*w.data_selector(), row);
    ASSERT_TRUE(wait_for_handover(w));
    ASSERT_TRUE(w.processor()->data());
    EXPECT_EQ(w.processor()->current_file(), copied);
    EXPECT_EQ(questions.size(), 1);
    // The load greets the file a moment after it is handed over; that notice is read here, so
    // the later picks count only their own.
    EXPECT_TRUE(popups_until(w, QString::fromUtf8("Load file thành công!")).join("").contains(QString::fromUtf8("Load file thành công!")));

    const int restores = w.count("restore_after_load");
    pick_from_open_list(*w.data_selector(), row);
    QCoreApplication::processEvents();
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(w.loading_session()->loader(), nullptr);
    EXPECT_EQ(w.count("restore_after_load"), restores);

    // Another file that cannot be read: the selector goes back to the file still loaded.
    const QString broken = month_file("XAUUSD_2023_ticks.parquet");
    write_file(broken, "not a parquet file at all");
    w.load_available_files(true);
    const int broken_row = w.data_selector()->findText("XAUUSD_2023_ticks");
    ASSERT_GE(broken_row, 0);
    pick_from_open_list(*w.data_selector(), broken_row);
    const QStringList refused = take_popups(w);
    ASSERT_EQ(refused.size(), 1) << refused.join(" | ").toStdString();
    EXPECT_EQ(w.data_selector()->currentText(), "XAUUSD_2024_ticks");
    EXPECT_EQ(w.processor()->current_file(), copied);
}

TEST_F(DataLoadingTest, FailedResultsResetAndExplain) {
    LoadingWindow& w = make_loading_window();
    w.start_date_field()->setEnabled(true);
    FileLoadResult failed;
    failed.message = "Thiếu cột bắt buộc: volume";
    w.handle_file_load_result(failed, nullptr);
    EXPECT_EQ(take_popups(w), QStringList({QString::fromUtf8("Thiếu cột bắt buộc: volume. Vui lòng kiểm tra file và thử lại.")}));
    EXPECT_FALSE(w.start_date_field()->isEnabled());
    EXPECT_FALSE(QFile::exists(settings_path()) &&
                 ini::read_ini_file(settings_path(), ini::Dialect::settings_ini()).document.has_option("Settings", "symbol"));

    // A frame without some required columns: the columns named, nothing installed.
    FileLoadResult partial;
    partial.success = true;
    partial.data = ticks_between(at(2024, 1, 1), at(2024, 1, 2), 60, false);
    w.handle_file_load_result(partial, nullptr);
    EXPECT_EQ(take_popups(w), QStringList({QString::fromUtf8("Thiếu cột trong file: ['volume']")}));
    EXPECT_FALSE(w.processor()->data());

    set_ui_language("en");
    w.handle_file_load_result(partial, nullptr);
    EXPECT_EQ(take_popups(w), QStringList({"Missing columns in file: ['volume']"}));
}

TEST_F(DataLoadingTest, ASavedTimeInAGapNeverMakesTheFileUnloadable) {
    LoadingWindow& w = make_loading_window();
    ScriptedProcessor& processor = scripted(w);
    processor.make = [&](const QString& path, const TimeValue& anchor) {
        return new GapAnchorLoader(path, processor.app_config(), anchor);
    };
    w.saved_anchor = at(2024, 4, 10, 3, 0);
    w._switch_to_data_path(month_file("XAUUSD_gap.parquet"), false);
    ASSERT_TRUE(wait_for_handover(w));
    EXPECT_EQ(processor.made, 2);
    QStringList popups = popups_until(w, QString::fromUtf8("Load file thành công!"));
    run_events_for(100);  // a second greeting would come within the same turn of events
    popups << take_popups(w);
    EXPECT_EQ(popups.join("").count(QString::fromUtf8("Load file thành công!")), 1);
    EXPECT_TRUE(w.processor()->data());
}

TEST_F(DataLoadingTest, AStubbornLoaderBlocksTheNextLoadAndANestedStartIsRefused) {
    LoadingWindow& w = make_loading_window();
    ScriptedProcessor& processor = scripted(w);
    QSemaphore release;
    processor.make = [&](const QString& path, const TimeValue&) { return new StubbornLoader(path, release); };
    const QString path = month_file("XAUUSD_s.parquet");
    w.load_file_from_path(path);
    FileThread* stubborn = qobject_cast<FileThread*>(w.loading_session()->loader());
    ASSERT_TRUE(stubborn && stubborn->isRunning());
    EXPECT_TRUE(stubborn->stop_requested() == false);

    w.load_file_from_path(path);
    EXPECT_EQ(take_popups(w), QStringList({QString::fromUtf8("Lỗi: Không thể dừng thread tải file Parquet")}));
    EXPECT_EQ(w.loading_session()->loader(), stubborn);
    EXPECT_TRUE(stubborn->stop_requested());
    EXPECT_EQ(processor.made, 1);
    release.release();
    ASSERT_TRUE(wait_until([&] { return w.loading_session()->loader() == nullptr; }));

    // A start requested while another processes its events is refused, never waited for.
    processor.make = nullptr;
    QTimer::singleShot(0, &w, [&] { w.load_file_from_path(path); });
    w.load_file_from_path(path);
    EXPECT_EQ(take_popups(w), QStringList({QString::fromUtf8("Đang bắt đầu tải một file khác, vui lòng thử lại sau.")}));
    EXPECT_EQ(processor.made, 2);
    ASSERT_TRUE(wait_for_handover(w));
}

TEST_F(DataLoadingTest, StockFilesTurnTheTPlus2RuleOn) {
    class Dialog final : public NullSettingsDialogHandle {
    public:
        QCheckBox box;
        QCheckBox* tplus2_checkbox() override { return &box; }
    };
    LoadingWindow& w = make_loading_window();
    auto dialog = std::make_unique<Dialog>();
    Dialog* handle = dialog.get();
    w.set_settings_dialog(std::move(dialog));
    w._switch_to_data_path(month_file("VN-XAUUSD_2024.parquet"), false);
    EXPECT_TRUE(handle->box.isChecked());
    EXPECT_EQ(ini::read_ini_file(settings_path(), ini::Dialect::settings_ini()).document.get("Settings", "tplus2_mode", ""),
              "true");
    ASSERT_TRUE(wait_for_handover(w));
    EXPECT_EQ(w.loading_session()->current_symbol(), "XAUUSD");
    // The replay step's quick exit test reads the switch through the window's settings object: an
    // open buy may be held, so no tick is quiet for it; with the switch off, one check tells it.
    // One buy open, with one exit check made on it.
    const auto open_checked_buy = [&] {
        TradingSystem& engine = engine_of(*w.trading_desk());
        PositionRecord buy;
        buy.status = QStringLiteral("open");
        buy.type = QStringLiteral("buy");
        buy.lot_size = 0.1;
        buy.open_price = 2000.0;
        buy.open_time = DateTime::from_fields(2024, 1, 5, 10);
        engine.replace_positions({buy});
        engine.check_sl_tp(2000, 2000.5, DateTime::from_fields(2024, 1, 5, 11));
    };
    const auto buy_held_back = [&] {
        open_checked_buy();
        const bool held = !w.trading_desk()->exit_check_surely_quiet(2000, 2000.5);
        engine_of(*w.trading_desk()).replace_positions({});
        return held;
    };
    EXPECT_TRUE(buy_held_back());
    w._switch_to_data_path(month_file("XAUUSD_2024.parquet"), false);
    EXPECT_FALSE(handle->box.isChecked());
    EXPECT_EQ(ini::read_ini_file(settings_path(), ini::Dialect::settings_ini()).document.get("Settings", "tplus2_mode", ""),
              "false");
    ASSERT_TRUE(wait_for_handover(w));
    EXPECT_FALSE(buy_held_back());
    // Switched on again in the window's settings with a buy's band in force: seen on the next tick.
    open_checked_buy();
    ASSERT_TRUE(w.trading_desk()->exit_check_surely_quiet(2000, 2000.5));
    w.settings()->set(QStringLiteral("Settings"), QStringLiteral("tplus2_mode"), QStringLiteral("true"));
    EXPECT_FALSE(w.trading_desk()->exit_check_surely_quiet(2000, 2000.5));
    w.settings()->set(QStringLiteral("Settings"), QStringLiteral("tplus2_mode"), QStringLiteral("false"));
    engine_of(*w.trading_desk()).replace_positions({});

    // The window's own settings dialog hands over its box too.
    w.set_settings_dialog(make_settings_dialog(w, false));
    QCheckBox* real = w.settings_dialog_handle()->tplus2_checkbox();
    ASSERT_TRUE(real);
    EXPECT_FALSE(real->isChecked());
    w._switch_to_data_path(month_file("VN-XAUUSD_2024.parquet"), false);
    EXPECT_TRUE(real->isChecked());
    ASSERT_TRUE(wait_for_handover(w));
}

TEST_F(DataLoadingTest, TheResetEmptiesTheWindowInPlace) {
    LoadingWindow& w = make_loading_window();
    TradingSystem* engine = &engine_of(*w.trading_desk());
    const auto profile = engine->user_risk_profile;
    engine->account_balance = 1.0;
    engine->restore_funding_record(FundingRecord{});
    engine->restore_trade(ClosedTradeRecord{});
    w.set_master_speed(20);
    w.set_master_time(at(2024, 1, 1));
    w.equity_timer()->start(2000);
    auto* finished = new QThread(&w);  // already ended: removed without a wait
    w.loading_session()->register_worker(finished);
    QPointer<QMdiSubWindow> sub = w.chart_area()->addSubWindow(new QWidget);
    const std::vector<ChartWidget*>* chart_list = &w.chart_list();

    w.loading_session()->hold_reset(true);  // a nested call does nothing
    w.reset_app();
    EXPECT_EQ(w.master_replay_speed(), 20);
    w.loading_session()->hold_reset(false);

    w.reset_app();
    EXPECT_EQ(w.engine(), engine);
    EXPECT_EQ(engine->account_balance, engine->initial_balance);
    EXPECT_TRUE(engine->funding_history().empty());
    EXPECT_TRUE(engine->trade_history().empty());
    EXPECT_EQ(engine->user_risk_profile, profile);
    EXPECT_EQ(w.master_replay_speed(), 1);
    EXPECT_FALSE(w.master_replay_time());
    EXPECT_TRUE(w.loading_session()->workers().empty());
    EXPECT_EQ(w.equity_timer()->interval(), 1000);
    EXPECT_TRUE(w.equity_timer()->isActive());
    EXPECT_TRUE(w.chart_area()->subWindowList().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sub.isNull());
    EXPECT_EQ(&w.chart_list(), chart_list);
    EXPECT_FALSE(w.loading_session()->is_resetting());

    w.equity_timer()->stop();  // a paused replay stays paused
    w.reset_app();
    EXPECT_FALSE(w.equity_timer()->isActive());
}

// Money booked while no data file is open belongs to the first file's account: a file with no
// saved state starts from it, a saved account gets it on top; the next file does not.
TEST_F(DataLoadingTest, FundingBookedBeforeAnyFileIsCarriedIntoTheFirstFilesAccount) {
    struct Row {
        const char* name;
        bool saved_account;
        double balance;  // after the load, past the initial balance for a file never saved
        double deposited;
        size_t entries;
    } rows[] = {
        {"never saved", false, 300.0, 500.0, 2},
        {"saved account", true, 12300.0, 2500.0, 3},
    };
    for (const Row& row : rows) {
        LoadingWindow& w = make_loading_window();
        handed = 0;
        TradingSystem& engine = engine_of(*w.trading_desk());
        w.level_progress().set_profile("PRO");
        put_level(w, 1);
        engine.lock_funding_enabled = true;
        engine.funding_reference = 1000.0;
        std::optional<double> answer;
        w.set_dialog(&WindowDialogs::funding_amount_dialog, [&](const AmountPromptRequest&) { return answer; });
        w.set_dialog(&WindowDialogs::funding_result_box, [](bool, const QString&, const QString&) {});
        answer = 500.0;
        w.handle_add_funds();
        answer = 200.0;
        w.withdraw_funds();
        take_popups(w);
        ASSERT_EQ(engine.funding_history().size(), 2u) << row.name;
        const double cycle_used = engine.funding_cycle_used;
        EXPECT_GT(cycle_used, 0.0) << row.name;

        const QString path = month_file(QString("XAUUSD_%1.parquet").arg(row.saved_account ? "saved" : "new"));
        if (row.saved_account) {
            const QString workspace = *w._workspace_path_for_file(path);
            QDir().mkpath(QFileInfo(workspace).absolutePath());
            write_file(workspace,
                       R"({"schema_version":3,"state_namespace":"runtime_state_v10","file_name":"XAUUSD_saved.parquet",)"
                       R"("replay":{"current_time":null,"speed":1,"is_running":false},"charts":[],"account":{)"
                       R"("positions":[],"trade_history":[],"funding_history":[{"type":"Nạp vốn","amount":2000.0,)"
                       R"("time":"2024-04-02T10:00:00","real_time":"2024-04-02T10:00:00","balance_after":12000.0}],)"
                       R"("account_balance":12000.0,"peak_balance":12000.0,"max_drawdown":0.0,"total_profit":0.0,)"
                       R"("total_deposited":2000.0,"total_withdrawn":0.0}})");
        }
        w._switch_to_data_path(path, false);
        ASSERT_TRUE(wait_for_handover(w)) << row.name;
        const double expected = (row.saved_account ? 0.0 : engine.initial_balance) + row.balance;
        ASSERT_TRUE(wait_until([&] { return engine.funding_history().size() == row.entries; })) << row.name;
        EXPECT_DOUBLE_EQ(engine.account_balance, expected) << row.name;
        EXPECT_DOUBLE_EQ(engine.total_deposited, row.deposited) << row.name;
        EXPECT_DOUBLE_EQ(engine.total_withdrawn, 200.0) << row.name;
        EXPECT_DOUBLE_EQ(engine.funding_history().back().amount.value_or(0.0), -200.0) << row.name;
        EXPECT_DOUBLE_EQ(engine.funding_cycle_used, cycle_used) << row.name;

        // The next file starts from its own account.
        w._switch_to_data_path(month_file("XAUUSD_next.parquet"), false);
        ASSERT_TRUE(wait_for_handover(w)) << row.name;
        EXPECT_TRUE(engine.funding_history().empty()) << row.name;
        EXPECT_DOUBLE_EQ(engine.account_balance, engine.initial_balance) << row.name;
        take_popups(w);
        loading->reset_app();
        loading.reset();
    }
}

TEST_F(DataLoadingTest, EnglishPopupsOfTheRoad) {
    set_ui_language("en");
    const std::pair<const char*, const char*> texts[] = {
        {"File /x.parquet không tồn tại hoặc không thể truy cập.", "File /x.parquet does not exist or cannot be accessed."},
        {"Tessaro Data bị lỗi: chưa có data parts", "Tessaro Data is damaged: no data parts yet"},
        {"Tessaro Data bị lỗi: descriptor không hợp lệ", "Tessaro Data is damaged: invalid descriptor"},
        {"Không thể truy cập file Parquet /x.parquet: Không có dữ liệu hợp lệ trong cửa sổ đã chọn",
         "Cannot access the Parquet file /x.parquet: No valid data in the selected window"},
        {"Tên file không đúng quy ước (không lấy được symbol).", "Filename format is invalid; the symbol could not be determined."},
        {"Tài sản không hỗ trợ: EURUSD", "Unsupported asset: EURUSD"},
        {"Xác nhận chuyển file", "Confirm file switch"},
        {"Lỗi khi load file", "Error while loading the file"},
        {"Trên máy: 2024-04-01 → 2024-04-30", "On this computer: 2024-04-01 → 2024-04-30"},
        {"Đang dùng dữ liệu đã lưu trên máy", "Using the data saved on this computer"},
        {"File /x.parquet đã bị thay bằng một file khác sau khi tải (kích thước hoặc thời điểm sửa đổi đã khác)",
         "The file /x.parquet was replaced by another file after it was loaded (its size or modification time changed)"},
    };
    for (const auto& [vi, en] : texts) EXPECT_EQ(ui_text(QString::fromUtf8(vi)), QString::fromUtf8(en)) << vi;
}

// A file still being copied into the data folder is picked while the sample file replays, in the
// real window: the pick fails, the selector goes back to the sample file (which the list now
// offers beside the data folder's files) and the sample file stays the one the next start opens.
class FailedPickTest : public ReplayingTest {};

TEST_F(FailedPickTest, AFailedPickKeepsTheSampleFileSelectedAndRemembered) {
    write_settings("[User]\nsurvey_completed = True\n\n[Settings]\nhas_shown_guide = True\nlevel_based_training = False\n");
    const QString sample = write_tick_file(demo() + "/XAUUSD_demo_ticks.parquet", ticks_between(at(2024, 3, 1), at(2024, 3, 21), 5));
    const auto pick_named = [](QComboBox& combo, const QString& text) {
        combo.showPopup();  // the list is built afresh as it opens
        const int row = combo.findText(text);
        ASSERT_GE(row, 0) << text.toStdString();
        QAbstractItemView* view = combo.view();
        view->setCurrentIndex(view->model()->index(row, combo.modelColumn()));
        QTest::keyClick(view, Qt::Key_Return);
    };
    const auto loaded = [](ReplayingWindow& w, const QString& path) {
        return wait_until([&] { return w.processor()->data() && !w.loading_session()->loader() && w.processor()->current_file() == path; });
    };
    {
        ReplayingWindow& w = make_replaying();
        ASSERT_TRUE(wait_until([&] { return w.startup_ready_announced(); }));
        ASSERT_NO_FATAL_FAILURE(pick_named(*w.data_selector(), "XAUUSD_demo_ticks"));
        ASSERT_TRUE(loaded(w, sample));
        ASSERT_NO_FATAL_FAILURE(show_chart_from_march_2());
        run_loop_until([] { return !shown_popups().empty(); }, 10000);
        take_shown_popups();
        w.replay_speed_slider()->setValue(w.replay_speed_slider()->maximum());
        w.run_pause_button()->click();
        ASSERT_TRUE(w.chart_list().front()->is_backtest_running());

        const std::string whole = read_file(write_tick_file(dir.path() + "/whole.parquet",
                                                            ticks_between(at(2024, 4, 1), at(2024, 4, 21), 5)));
        write_file(data_dir() + "/XAUUSD_copying.parquet", whole.substr(0, whole.size() / 2));
        ASSERT_NO_FATAL_FAILURE(pick_named(*w.data_selector(), "XAUUSD_copying"));
        const QStringList refused = take_shown_popups();
        ASSERT_EQ(refused.size(), 1);
        EXPECT_TRUE(refused[0].startsWith(QString::fromUtf8("Không thể truy cập file Parquet "))) << refused[0].toStdString();
        EXPECT_EQ(w.data_selector()->currentText(), "XAUUSD_demo_ticks");
        EXPECT_EQ(w.processor()->current_file(), sample);
        EXPECT_TRUE(w.chart_list().front()->is_backtest_running());
        ASSERT_TRUE(w.close());
        replaying->reset_app();
        replaying.reset();
    }
    EXPECT_NE(read_file(settings_path()).find("last_file = XAUUSD_demo_ticks.parquet\n"), std::string::npos)
        << read_file(settings_path());
    ReplayingWindow& again = make_replaying();
    ASSERT_TRUE(loaded(again, sample));
    EXPECT_EQ(again.data_selector()->currentText(), "XAUUSD_demo_ticks");
    take_shown_popups();
}

// The greeting's bold heading keeps its blue only where that reads on the popup: on the dark
// themes it takes the nearest shade that does, in both languages, whether it greets a file
// loaded for the first time or an add-chart before any data.
TEST_F(DataLoadingTest, TheGreetingsHeadingReadsOnThePopupOfEveryTheme) {
    const auto heading_ratio = [](CustomPopup& popup) {
        popup.show();
        QCoreApplication::processEvents();
        const QImage picture = popup.grab().toImage();
        const QColor ground = picture.pixelColor(4, picture.height() - 4);
        auto* label = popup.findChild<QLabel*>(QStringLiteral("msg"));
        if (!label) return 0.0;
        QTextDocument doc;
        doc.setHtml(label->text());
        // The heading is the first fragment of the first block.
        const QTextBlock first = doc.firstBlock();
        const QColor ink = first.begin().fragment().charFormat().foreground().color();
        return contrast_ratio(ink, ground);
    };
    const auto greeting = [](LoadingWindow& w) -> CustomPopup* {
        CustomPopup* found = nullptr;
        (void)wait_until([&] {
            for (CustomPopup* popup : w.findChildren<CustomPopup*>()) {
                auto* label = popup->findChild<QLabel*>(QStringLiteral("msg"));
                if (label && label->text().contains(QStringLiteral("</b>"))) found = popup;
            }
            return found != nullptr;
        });
        return found;
    };
    const auto each_look = [](LoadingWindow& w, const std::function<void()>& check) {
        for (const ThemeEntry& entry : THEMES) {
            for (const char* language : {"vi", "en"}) {
                const QString theme = QString::fromLatin1(entry.name.data(), qsizetype(entry.name.size()));
                SCOPED_TRACE(theme.toStdString() + " " + language);
                set_ui_language(QString::fromLatin1(language));
                w.settings()->set("Settings", "theme", theme);
                check();
                take_popups(w);
            }
        }
    };
    LoadingWindow& w = make_loading_window();
    // Before any data: the add-chart's guide.
    each_look(w, [&] {
        w.VavororeZiz::add_new_chart();  // the window's own
        CustomPopup* guide = greeting(w);
        ASSERT_NE(guide, nullptr);
        EXPECT_GE(heading_ratio(*guide), 4.5);
    });
    // A file loaded for the first time.
    int file = 0;
    each_look(w, [&] {
        w._switch_to_data_path(month_file(QStringLiteral("XAUUSD_greeting_%1.parquet").arg(++file)), false);
        ASSERT_TRUE(wait_for_handover(w));
        CustomPopup* notice = greeting(w);
        ASSERT_NE(notice, nullptr);
        EXPECT_GE(heading_ratio(*notice), 4.5);
    });
}

// The road on a trader's desktop (under a window manager), in both languages: level training on,
// a file of a symbol the asset table lacks is loaded, its notice is told, and the start guide, a
// modal window, opens over the same window. The notice's OK closes it at the first click, as the
// trader clicks it at its place on the screen, and the guide stays open, answerable after it.
class UnconfiguredSymbolOnX11 : public ReplayingTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb") || qEnvironmentVariableIsEmpty("TESSARO_WINDOW_MANAGER"))
            GTEST_SKIP() << "needs a window manager on an X display";
        ReplayingTest::SetUp();
    }
};

TEST_P(UnconfiguredSymbolOnX11, TheNoticeToldBeforeTheStartGuideClosesAtTheFirstClick) {
    write_settings(QStringLiteral("[User]\nprofile = FOUNDATION\nsurvey_completed = True\n[Settings]\nhas_shown_guide = True\n"
                                  "level_based_training = True\nui_language = %1\n")
                       .arg(QLatin1String(GetParam())));
    const QString file =
        write_tick_file(data_dir() + "/ZZZUSD_2024.parquet", ticks_between(at(2024, 3, 1), at(2024, 3, 5), 30));
    ReplayingWindow& w = make_replaying();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    // The guide runs its own event loop: the trader's clicks are made from inside it, once the
    // notice and the guide are both shown.
    const BoxesAskedFor start_guide(
        [](const QWidget* box) { return box->findChild<QPushButton*>(QStringLiteral("StartGuideSecondary")) != nullptr; });
    bool read = false, guide_stayed = false, guide_answered = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* guide = QApplication::activeModalWidget();
        if (!guide || !guide->findChild<QPushButton*>(QStringLiteral("StartGuideSecondary"))) return;
        QPointer<CustomPopup> notice;
        for (CustomPopup* popup : w.findChildren<CustomPopup*>())
            if (popup->isVisible() && popup->plain_message().contains(QStringLiteral("'ZZZUSD'"))) notice = popup;
        if (!notice) {
            ADD_FAILURE() << "the start guide opened without the notice shown";
        } else {
            EXPECT_TRUE(window_manager_caught_up());
            settle();
            const auto* ok = notice->findChild<QPushButton*>(QStringLiteral("ok"));
            EXPECT_EQ(click_on_screen(on_screen(ok).center()), notice.data()) << "the notice's OK is not on top";
            read = QTest::qWaitFor([&] { return !notice || !notice->isVisible(); }, 5000);
            guide_stayed = guide->isVisible() && QApplication::activeModalWidget() == guide;
        }
        poll.stop();
        // Then the guide is answered: "Để sau" / "Later".
        QWidget* later = guide->findChild<QPushButton*>(QStringLiteral("StartGuideSecondary"));
        EXPECT_TRUE(window_manager_caught_up());
        EXPECT_EQ(click_on_screen(on_screen(later).center()), guide);
        guide_answered = true;
        if (guide->isVisible()) guide->close();
    });
    poll.start();
    w._switch_to_data_path(file, false);
    ASSERT_TRUE(wait_until([&] { return guide_answered; })) << "the start guide never opened";
    EXPECT_TRUE(read) << "the first click left the notice open";
    EXPECT_TRUE(guide_stayed) << "the guide went with the notice";
}

INSTANTIATE_TEST_SUITE_P(Languages, UnconfiguredSymbolOnX11, ::testing::Values("vi", "en"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace tessaro::test
