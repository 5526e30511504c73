// A data file that goes away while it is replayed in low-memory mode, as the trader meets it in
// the real window: the window move that cannot read pauses the replay with one message naming the
// file and the system's reason and leaves the chart where it was; a jump to another date says the
// same and moves nothing; the next start names the missing file and keeps its saved state. A file
// replaced by another under its name pauses the same way and reads nothing of the other. And the
// same replay while the file stays: each window move hands the chart the new window's ticks.

#include "data_loading_fixtures.h"

#include "chart/chart_widget.h"
#include "data/data_processor.h"
#include "data/tick_arrays.h"
#include "persistence/runtime_state.h"
#include "platform/ini/ini_text.h"
#include "support/ui_language.h"
#include "support/ui_text.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"
#include "widgets/level_start_guided_button.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QEventLoop>
#include <QSlider>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>

namespace tessaro::test {
namespace {

class DataFileGoneTest : public ReplayingTest {};

TEST_F(DataFileGoneTest, AReadThatFailsPausesTellsOnceAndMovesNothingAndTheNextStartNamesTheFile) {
    QString file;
    ASSERT_NO_FATAL_FAILURE(load_windowed_file("XAUUSD_gone.parquet", file));
    ReplayingWindow& w = *replaying;
    take_shown_popups();
    ASSERT_NO_FATAL_FAILURE(show_chart_from_march_2());
    ChartWidget* master = w.chart_list().front();
    // The greeting of a file without saved state.
    run_loop_until([] {
        for (CustomPopup* popup : shown_popups())
            if (popup->findChild<QLabel*>("msg")->text().contains(QString::fromUtf8("Load file thành công"))) return true;
        return false;
    }, 10000);
    take_shown_popups();
    const std::optional<DateTime> window_end = w.processor()->window_end();
    ASSERT_TRUE(window_end);

    w.replay_speed_slider()->setValue(w.replay_speed_slider()->maximum());
    w.run_pause_button()->click();
    ASSERT_TRUE(master->is_backtest_running());
    ASSERT_TRUE(run_loop_until([&] { return master->step_counter() > 20; }, 20000));
    ASSERT_TRUE(QFile::remove(file));

    // The next move of the window cannot read: the replay stops there, before the window's end.
    ASSERT_TRUE(run_loop_until([&] { return !master->is_backtest_running(); }, 60000))
        << (master->current_time() ? master->current_time()->isoformat(' ') : std::string("-"));
    const std::optional<DateTime> stopped_at = master->current_time();
    ASSERT_TRUE(stopped_at);
    EXPECT_LT(*stopped_at, *window_end);
    EXPECT_FALSE(w.replay_running());
    EXPECT_TRUE(shows_icon(w.run_pause_button(), QStyle::SP_MediaPlay));
    const QString told = QString::fromUtf8("Replay đã tạm dừng vì không đọc tiếp được dữ liệu:\nKhông đọc được file "
                                           "Parquet %1: không mở được file (No such file or directory)\n\nBiểu đồ giữ "
                                           "nguyên vị trí. Khi file đọc được trở lại, bấm Chạy để tiếp tục.")
                             .arg(file);
    EXPECT_EQ(take_shown_popups(), QStringList({told}));
    run_loop_until([] { return false; }, 300);
    EXPECT_EQ(master->current_time(), stopped_at);
    EXPECT_TRUE(shown_popups().empty());

    // A jump to a date outside the loaded window: the same words, and the chart stays.
    const std::optional<DateTime> master_time = w.master_replay_time();
    w.start_date_field()->setDateTime(TimeUtils::to_qdatetime(DateTime::from_fields(2024, 3, 17, 12)));
    w.update_chart_button()->click();
    run_loop_until([] { return false; }, 500);
    EXPECT_EQ(take_shown_popups(),
              QStringList({QString::fromUtf8("Không chuyển được tới thời điểm đã chọn:\nKhông đọc được file Parquet "
                                             "%1: không mở được file (No such file or directory)\n\nBiểu đồ giữ "
                                             "nguyên vị trí.")
                               .arg(file)}));
    ASSERT_EQ(w.chart_list().size(), 1u);
    EXPECT_EQ(w.chart_list().front(), master);
    EXPECT_EQ(master->current_time(), stopped_at);
    EXPECT_EQ(w.master_replay_time(), master_time);

    // The next start: the saved state stays for when the file comes back, and the trader is told
    // which file is missing.
    const std::optional<QString> state_file = w._symbol_state_path_for_file(file);
    ASSERT_TRUE(state_file);
    ASSERT_TRUE(w.close());
    replaying.reset();
    ASSERT_TRUE(QFileInfo::exists(*state_file));
    // The close named the file still loaded, though the selector had lost its entry.
    const std::string settings = read_file(settings_path());
    EXPECT_NE(settings.find("last_file = XAUUSD_gone.parquet\n"), std::string::npos) << settings;
    for (const char* language : {"vi", "en"}) {
        // The interface language is the one settings.ini names.
        std::string in_language = settings;
        in_language.replace(in_language.find("[Settings]\n"), 11, std::string("[Settings]\nui_language = ") + language + "\n");
        write_file(settings_path(), in_language);
        ReplayingWindow& again = make_replaying();
        ASSERT_TRUE(wait_until([&] { return again.startup_ready_announced(); }));
        const QStringList popups = take_shown_popups();
        const QString expected =
            QLatin1String(language) == QLatin1String("vi")
                ? QString::fromUtf8("Không tìm thấy file dữ liệu của phiên trước:\nXAUUSD_gone.parquet\n\nPhiên làm việc "
                                    "đã lưu của file này vẫn được giữ nguyên; khi file có lại trong thư mục dữ liệu, hãy "
                                    "chọn nó để làm tiếp.")
                : QString("The data file of the last session was not found:\n%1\n\nThe saved session of this file is "
                          "kept as it was; once the file is back in the data folder, pick it to go on.")
                      .arg(ui_data("XAUUSD_gone.parquet"));
        EXPECT_EQ(popups, QStringList({expected})) << language;
        EXPECT_TRUE(again.chart_list().empty());
        EXPECT_TRUE(QFileInfo::exists(*state_file));
        ASSERT_TRUE(again.close());
        replaying.reset();
    }
    set_ui_language("vi");
}

// A running challenge keeps its account under the path of its data file. Started when that file
// is no longer there (moved, or the program copied elsewhere with its data beside it), the start
// opens no other copy of the data, whose saved state would be an empty account: it says where it
// looks for the file and leaves the challenge, its saved session and its settings as they were,
// the last session's file name included, at every start while the file stays away. With the file
// back at its path, the next start opens it and the challenge's account comes back, though the
// last session's name finds the copy in the data folder first, and though a settings.ini written
// by an older close names no file at all.
TEST_F(DataFileGoneTest, ARunningChallengeWhoseDataFileMovedOpensNoOtherCopyAndSaysWhereItLooks) {
    const QString name = QStringLiteral("XAUUSD_challenge.parquet");
    struct Row {
        const char* name;
        bool written_each_start;  // else settings.ini is written once, and each close writes it
        QString last_file;        // as settings.ini names it at the first start
    };
    const Row rows[] = {
        {"settings.ini written before each start", true, name},
        {"settings.ini written once", false, name},
        {"settings.ini written once by a close that named no file", false, QString()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QTemporaryDir first_folder;
        const QTemporaryDir state_root;
        const ScopedEnv own_root("LOCALAPPDATA", state_root.path());
        const frame::FramePtr ticks =
            ticks_between(DateTime::from_fields(2024, 3, 4), DateTime::from_fields(2024, 3, 7), 5);
        const QString challenge_file =
            QFileInfo(write_tick_file(first_folder.path() + "/" + name, ticks)).canonicalFilePath();
        write_tick_file(data_dir() + "/" + name, ticks);
        const QString workspace =
            *runtime_state_root() + "/workspaces/" + runtime_state_key(challenge_file) + WORKSPACE_FILE_SUFFIX;
        QDir().mkpath(QFileInfo(workspace).absolutePath());
        const std::string saved_session =
            R"({"schema_version": 3, "state_namespace": "runtime_state_v10", "file_name": ")" + name.toStdString() +
            R"(", "display_vietnam_time_at_save": false, "replay": {"current_time": "2024-03-05T12:00:00"}, )"
            R"("account": {"positions": [{"idx": 0, "trade_id": "c1", "asset": "XAUUSD", "type": "buy", )"
            R"("open_price": 2005.0, "open_time": "2024-03-05T10:00:00", "lot_size": 0.01, "status": "open"}], )"
            R"("trade_history": [], "funding_history": [{"type": "Nạp vốn", "amount": 10000.0, "time": )"
            R"("2024-03-05T08:00:00", "balance_after": 10000.0}], "account_balance": 10000.0, "peak_balance": 10000.0, )"
            R"("max_drawdown": 0.0}})";
        write_file(workspace, saved_session);
        const QString challenge =
            "[FundChallenge]\nenabled = True\npackage = 10,000 USD\nlocked_source = " + challenge_file + "\n";
        const QString settings_text = "[User]\nsurvey_completed = True\n\n[Settings]\nhas_shown_guide = True\n"
                                      "level_based_training = False\ndisplay_vietnam_time = False\n\n[BacktestState]\n"
                                      "last_file = " + row.last_file + "\n\n" + challenge;
        write_settings(settings_text);
        const auto start = [&]() -> ReplayingWindow& {
            if (row.written_each_start) write_settings(settings_text);
            ReplayingWindow& w = make_replaying();
            EXPECT_TRUE(wait_until([&] { return w.startup_ready_announced() && !w.restore_runs().under_way(); }));
            return w;
        };
        const auto shown = [] {
            QStringList texts = take_shown_popups();
            for (QString& text : texts) text.remove(QChar(UI_DATA_OPEN)).remove(QChar(UI_DATA_CLOSE));
            return texts;
        };
        const auto last_file = [&] {
            const ini::ReadResult read = ini::read_ini_file(settings_path(), ini::Dialect::settings_ini());
            EXPECT_TRUE(read.ok()) << read.error.value_or(QString()).toStdString();
            return read.document.get(QStringLiteral("BacktestState"), QStringLiteral("last_file"));
        };

        const QString moved_to = first_folder.path() + "/moved.parquet";
        ASSERT_TRUE(QFile::rename(challenge_file, moved_to));
        for (const char* gone_start : {"the first start without the file", "the next start, the file still away"}) {
            SCOPED_TRACE(gone_start);
            ReplayingWindow& w = start();
            ASSERT_TRUE(wait_until([] { return !shown_popups().empty(); })) << "the start told nothing";
            EXPECT_EQ(shown(), QStringList{QString::fromUtf8(
                                   "File dữ liệu của Challenge đang chạy không còn ở chỗ cũ. Chương trình tìm nó ở:\n%1\n\n"
                                   "Challenge và phiên làm việc đã lưu của nó vẫn được giữ nguyên, không có gì bị ghi đè. "
                                   "Khi file có lại ở đường dẫn này, hãy mở lại chương trình để thi tiếp; hoặc kết thúc "
                                   "Challenge để dùng dữ liệu khác.")
                                   .arg(challenge_file)});
            EXPECT_FALSE(w.processor()->current_file());
            EXPECT_TRUE(w.chart_list().empty());
            EXPECT_TRUE(w.fund_challenge_on());
            w.save_workspace_v2(true, true);
            ASSERT_TRUE(w.close());
            replaying.reset();
            EXPECT_EQ(read_file(workspace), saved_session);
            EXPECT_EQ(QDir(QFileInfo(workspace).absolutePath()).entryList(QDir::Files),
                      QStringList{QFileInfo(workspace).fileName()});
            // The challenge's own keys, and the last session's file, stay as the last session left them.
            const std::string settings = read_file(settings_path());
            const size_t section = settings.find("[FundChallenge]\n");
            ASSERT_NE(section, std::string::npos) << settings;
            EXPECT_EQ(settings.substr(section, settings.find("\n\n", section) + 1 - section), challenge.toStdString());
            EXPECT_EQ(last_file(), row.last_file);
        }

        ASSERT_TRUE(QFile::rename(moved_to, challenge_file));
        {
            ReplayingWindow& w = start();
            // The account comes back with the file it is kept under.
            ASSERT_TRUE(wait_until(
                [&] { return w.processor()->current_file() == challenge_file && !w.engine()->positions().empty(); }));
            ASSERT_EQ(w.engine()->positions().size(), 1u);
            EXPECT_EQ(w.engine()->positions().front().trade_id, QStringLiteral("c1"));
            EXPECT_TRUE(w.fund_challenge_on());
            for (const QString& text : shown())
                EXPECT_FALSE(text.contains(QString::fromUtf8("không còn ở chỗ cũ"))) << text.toStdString();
            w.pause_replay();
            ASSERT_TRUE(w.close());
            replaying.reset();
            EXPECT_EQ(last_file(), name);
        }
    }
}

// A file replaced by another valid one under the same name while it replays in low-memory mode:
// the next move of the window reads nothing of the other file, and pauses the replay with one
// message naming the file, as for a removed file. Put back, the file replays on.
TEST_F(DataFileGoneTest, AFileReplacedByAnotherPausesAtTheNextWindowMoveAndReadsNothingOfIt) {
    QString file;
    ASSERT_NO_FATAL_FAILURE(load_windowed_file("XAUUSD_replaced.parquet", file));
    ReplayingWindow& w = *replaying;
    ASSERT_NO_FATAL_FAILURE(show_chart_from_march_2());
    ChartWidget* master = w.chart_list().front();
    run_loop_until([] { return !shown_popups().empty(); }, 10000);
    take_shown_popups();
    const QString original = file + ".original";
    ASSERT_TRUE(QFile::copy(file, original));
    const QDateTime modified = QFileInfo(file).lastModified();

    w.replay_speed_slider()->setValue(w.replay_speed_slider()->maximum());
    w.run_pause_button()->click();
    ASSERT_TRUE(run_loop_until([&] { return master->step_counter() > 20; }, 20000));
    // Another month of other prices, written beside it and moved into its place.
    const QString other = write_tick_file(data_dir() + "/other.parquet.part",
                                          ticks_between(DateTime::from_fields(2024, 3, 1), DateTime::from_fields(2024, 3, 21), 7));
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::rename(other, file));
    const int64_t generation = w.processor()->window_generation();

    ASSERT_TRUE(run_loop_until([&] { return !master->is_backtest_running(); }, 60000))
        << (master->current_time() ? master->current_time()->isoformat(' ') : std::string("-"));
    EXPECT_EQ(w.processor()->window_generation(), generation);
    const QString told = QString::fromUtf8("Replay đã tạm dừng vì không đọc tiếp được dữ liệu:\nFile %1 đã bị thay bằng "
                                           "một file khác sau khi tải (kích thước hoặc thời điểm sửa đổi đã khác)\n\n"
                                           "Biểu đồ giữ nguyên vị trí. Khi file đọc được trở lại, bấm Chạy để tiếp tục.")
                             .arg(file);
    EXPECT_EQ(take_shown_popups(), QStringList({told}));

    // The loaded file back in its place, as it was: the replay goes on reading it.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::copy(original, file));
    {
        QFile back(file);
        ASSERT_TRUE(back.open(QIODevice::ReadWrite));
        ASSERT_TRUE(back.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    w.run_pause_button()->click();
    ASSERT_TRUE(run_loop_until([&] { return w.processor()->window_generation() > generation; }, 60000));
    EXPECT_TRUE(shown_popups().empty());
}

// The replay runs across two moves of the low-memory window. Paused there, the chart's tick arrays
// are the ones a fresh read of the processor's window gives, the chart's arrays follow the
// window they were taken from, and the cursor, the chart's quote and the desk's quote are the
// fresh arrays' tick at the cursor.
TEST_F(DataFileGoneTest, EachWindowMoveHandsTheChartTheNewWindowsTicks) {
    QString file;
    ASSERT_NO_FATAL_FAILURE(load_windowed_file("XAUUSD_moves.parquet", file));
    ReplayingWindow& w = *replaying;
    ASSERT_NO_FATAL_FAILURE(show_chart_from_march_2());
    ChartWidget* master = w.chart_list().front();
    DataProcessor& dp = *w.processor();
    const int64_t generation = dp.window_generation();

    w.replay_speed_slider()->setValue(w.replay_speed_slider()->maximum());
    w.run_pause_button()->click();
    ASSERT_TRUE(master->is_backtest_running());
    ASSERT_TRUE(run_loop_until([&] { return dp.window_generation() >= generation + 2; }, 60000));
    w.run_pause_button()->click();
    ASSERT_TRUE(run_loop_until([&] { return !master->is_backtest_running(); }, 10000));

    const frame::FramePtr window = dp.filtered_data();
    const TickArraysPtr fresh = make_tick_arrays(window);
    const TimeArray fresh_times = to_nanoseconds(fresh->times);
    EXPECT_EQ(master->tick_arrays_source(), window);
    ASSERT_EQ(master->time_array().size, fresh_times.values.size);
    ASSERT_EQ(master->bid_array().size, fresh->bids.size);
    ASSERT_EQ(master->volume_array().size, fresh->volumes.size);
    for (int64_t i = 0; i < fresh->bids.size; ++i) {
        ASSERT_EQ(master->time_array()[i], fresh_times.values[i]) << i;
        ASSERT_EQ(master->bid_array()[i], fresh->bids[i]) << i;
        ASSERT_EQ(master->volume_array()[i], fresh->volumes[i]) << i;
    }
    const std::optional<long long> idx = master->cursor().tick_idx;
    ASSERT_TRUE(idx);
    ASSERT_LT(*idx, fresh->bids.size);
    EXPECT_EQ(master->last_close_price(), fresh->bids[*idx]);
    EXPECT_EQ(master->current_ask_price(), fresh->asks[*idx]);
    EXPECT_EQ(master->current_time(), DateTime::from_micros(fresh_times.values[*idx] / 1000));
    EXPECT_EQ(w.trading_desk()->bid(), fresh->bids[*idx]);
    EXPECT_EQ(w.trading_desk()->ask(), fresh->asks[*idx]);
}

}  // namespace
}  // namespace tessaro::test
