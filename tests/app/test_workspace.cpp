// The main window's per-file saved state: the workspace snapshot and its writer's skip rules, the
// autosave's skip rules, the chart and window capture, and the symbol-state save and restore.

#include "chart_window_fixtures.h"
#include "common/desk_seam.h"
#include "common/window_save_seam.h"
#include "held_load.h"
#include "write_watch.h"

#include "common/golden_file.h"
#include "app/account_bar/account_bar.h"
#include "app/workspace_store/workspace_store.h"
#include "persistence/symbol_state.h"
#include "trading/capital_discipline.h"
#include "trading/currency_converter.h"
#include "trading/trading_system.h"
#include "persistence/runtime_state.h"
#include "platform/ini/ini_file.h"
#include "platform/ini/ini_text.h"
#include "trading/records.h"
#include "widgets/custom_popup.h"

#include <QDir>
#include <QLabel>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QFileInfo>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

namespace tessaro::test {
namespace {

// Values are compared as written text, so the form of a number counts as well as its size: a
// margin of 84 has to read "84.0". NaN and infinity are allowed in the writing.
std::string text_of(const json::Value& v) { return json::write(v, {.allow_nan_inf = true}); }

// Gives the names in the order they stand in the document, so comparing the result with a list
// checks the order of the keys as well as their presence. The value must be a JSON object.
std::vector<std::string> keys_of(const json::Value& object) {
    std::vector<std::string> keys;
    for (const auto& m : object.GetObject()) keys.emplace_back(m.name.GetString());
    return keys;
}

// One data file serves the whole fixture, so the window, its workspace path and its symbol-state
// path all belong to the same file. The tests read results back from disk wherever the question is
// what a save wrote.
class WorkspaceTest : public StateFolderTest {
protected:

    ChartsWindow& window_with_chart() { return window_on_file(data_file); }

    // Dereferences the window's answer unchecked, so it may be called only while a data file is
    // current.
    QString workspace_path(ChartsWindow& w) { return *w._workspace_path_for_file(); }
    // Parsed afresh from disk at each call and returned by value. A reference into it lasts only
    // for the expression it is used in, unless the document is first kept in a variable.
    json::Document saved(ChartsWindow& w) { return json::parse(read_file(workspace_path(w)), {.allow_nan_inf = true}); }
    // The texts of the popups the window made (shown or not).
    static QStringList told(ChartsWindow& w) {
        QStringList texts;
        // Popups from before the step under test are in this list too, so a caller takes it before
        // and after the step and compares the two sizes.
        for (CustomPopup* popup : w.findChildren<CustomPopup*>())
            if (popup->findChild<QLabel*>(QStringLiteral("msg"))) texts << popup_words(*popup);
        return texts;
    }

    // The accented letter and the space take the name through the state file's key and through the
    // workspace's own text.
    QString data_file = "/data/Vàng XAUUSD.parquet";
};

// Each key list is compared as an ordered vector, so a key that is moved, added or dropped in the
// writer fails here.
TEST_F(WorkspaceTest, TheSavedWorkspaceHoldsItsKeysInOrder) {
    ChartsWindow& w = window_with_chart();
    w.set_master_time(at(2024, 3, 5, 12, 30));
    // A speed of 0 goes in and the replay object below must hold 1: a saved replay never asks for
    // a standstill speed.
    w.set_master_speed(0);
    w.set_replay_running(true);
    PositionRecord position;
    position.note = QString::fromUtf8("Lệnh thử");
    position.open_time = at(2024, 3, 5, 12, 1);
    engine_of(*w.trading_desk()).replace_positions({position});
    ASSERT_TRUE(w._save_workspace_file(false, false));
    EXPECT_EQ(workspace_path(w), state.path() + "/Tessaro/runtime_state_v10/workspaces/" +
                                     runtime_state_key(data_file) + ".workspace.v3.json");
    const json::Document doc = saved(w);
    EXPECT_EQ(keys_of(doc), (std::vector<std::string>{"schema_version", "state_namespace", "saved_at", "clean_shutdown",
                                                       "save_mark", "file_name", "display_vietnam_time_at_save", "replay",
                                                       "active_chart_index", "charts", "ui", "account",
                                                       "training_sessions"}));
    // The file's name is stored without its folder: "/data/" is gone from it.
    EXPECT_EQ(json::to_qstring(doc["file_name"]), QString::fromUtf8("Vàng XAUUSD.parquet"));
    EXPECT_EQ(text_of(doc["replay"]), R"({"current_time":"2024-03-05T12:30:00","speed":1,"is_running":true})");
    ASSERT_EQ(doc["charts"].Size(), 1u);
    const std::vector<std::string> chart_keys = keys_of(doc["charts"][0]);
    // Only the first fourteen keys have their order fixed here. The view and window keys after
    // them are looked up by name, since a chart without bars or without a sub-window has none.
    const std::vector<std::string> leading(chart_keys.begin(), chart_keys.begin() + 14);
    EXPECT_EQ(leading, (std::vector<std::string>{"indicators", "objects", "chart_mode", "num_candles", "auto_adjust_y",
                                                 "timeframe", "is_master", "speed", "start_idx", "backtest_idx",
                                                 "current_time", "last_reference_time", "was_scrolled_to_history",
                                                 "right_margin_px"}));
    EXPECT_TRUE(doc["charts"][0].HasMember("view_end_time"));
    EXPECT_TRUE(doc["charts"][0].HasMember("window_geometry"));
    EXPECT_EQ(keys_of(doc["account"]),
              (std::vector<std::string>{"positions", "pending_orders", "trade_history", "funding_history",
                                        "account_balance", "peak_balance", "max_drawdown", "total_profit",
                                        "total_deposited", "total_withdrawn"}));
    EXPECT_EQ(json::to_qstring(doc["account"]["positions"][0]["note"]), QString::fromUtf8("Lệnh thử"));
    EXPECT_NE(read_file(workspace_path(w)).find("Lệnh thử"), std::string::npos);
    // A written save clears the mark that there are changes to save.
    EXPECT_FALSE(w.workspaces()->dirty());
}

// A skipped save has two signs, both checked: the call returns false and no file appears. The
// cases differ in what is absent or under way and in whether the save is forced.
TEST_F(WorkspaceTest, TheWriterSkipsWhatItMustNotSave) {
    struct Case {
        const char* name;
        std::function<void(ChartsWindow&)> set;
        bool force;
    };
    // The last two cases are forced and must skip all the same. Force overrides a reset, as the
    // save after the loop shows, but it cannot supply a data file to name the workspace by or a
    // chart to capture.
    const Case cases[] = {
        {"resetting, not forced", [](ChartsWindow& w) { w.loading_session()->hold_reset(true); }, false},
        {"no data file", [](ChartsWindow& w) { w.processor()->set_current_file(std::nullopt); }, true},
        {"no chart", [](ChartsWindow& w) { w.set_chart_list({}); }, true},
    };
    for (const Case& c : cases) {
        ChartsWindow& w = window_with_chart();
        // Asked for before the case is applied, because one case takes away the current file from
        // which the path comes.
        const QString path = workspace_path(w);
        // Removed first, so that a file found afterwards can only come from the call under test.
        QFile::remove(path);
        c.set(w);
        EXPECT_FALSE(w._save_workspace_file(true, c.force)) << c.name;
        EXPECT_FALSE(QFileInfo::exists(path)) << c.name;
        w.set_chart_list({});
    }
    ChartsWindow& w = window_with_chart();
    w.loading_session()->hold_reset(true);
    EXPECT_TRUE(w._save_workspace_file(true, true));
    // A save at once is over when it returns, even during a reset: no write is left under way.
    EXPECT_FALSE(w.workspaces()->saving());
    w.loading_session()->hold_reset(false);
}

// Each case puts one condition on a window that would otherwise save, then fires a single tick by
// hand instead of waiting for the timer.
TEST_F(WorkspaceTest, TheAutosaveTickSkipsWhileSomethingIsUnderWay) {
    // A started QThread with no work of its own sits in its event loop until quit, so the
    // downloading case has a thread that is really running.
    QThread running;
    running.start();
    // Declared ahead of the table because the loading case fills it through a reference. It keeps
    // the load going until the end of that round.
    std::unique_ptr<HeldLoad> held;
    struct Case {
        const char* name;
        std::function<void(ChartsWindow&)> set;
        bool saves;
    };
    // The first case is the control: a running replay does not stop the autosave, and the file it
    // writes shows that the other cases skip because of their own condition.
    const Case cases[] = {
        {"idle, replay running", [](ChartsWindow& w) { w.set_replay_running(true); }, true},
        {"closing", [](ChartsWindow& w) { w.set_closing(true); }, false},
        {"start-up restore", [](ChartsWindow& w) { w.restore_runs().arm_startup(true); }, false},
        {"loading", [&](ChartsWindow& w) { held = std::make_unique<HeldLoad>(*w.loading_session()); }, false},
        {"downloading", [&](ChartsWindow& w) { w.datasets()->record_sync_thread(&running); }, false},
        {"dragging", [](ChartsWindow& w) { w.chart_list()[0]->begin_scroll(); }, false},
        {"light navigation", [](ChartsWindow& w) { w.chart_list()[0]->set_tv_nav_light_active(true); }, false},
        {"timeframe just changed", [](ChartsWindow& w) { w.chart_list()[0]->set_just_changed_timeframe(true); }, false},
        {"adjusting", [](ChartsWindow& w) { w.chart_list()[0]->set_adjusting(true); }, false},
        {"full navigation pending", [](ChartsWindow& w) { w.chart_list()[0]->tv_nav_full_timer()->start(100000); }, false},
        {"resetting", [](ChartsWindow& w) { w.loading_session()->hold_reset(true); }, false},
    };
    for (const Case& c : cases) {
        ChartsWindow& w = window_with_chart();
        const QString path = workspace_path(w);
        QFile::remove(path);
        // What the chart's own short timers clear by the time a tick comes.
        ChartWidget* chart = w.chart_list()[0];
        chart->set_just_changed_timeframe(false);
        chart->set_adjusting(false);
        chart->end_scroll();
        chart->tv_nav_full_timer()->stop();
        // Applied after the clearing above, which would otherwise undo the dragging, timeframe,
        // adjusting and navigation cases before the tick sees them.
        c.set(w);
        w._workspace_autosave_tick();
        // The write happens off the GUI thread, so the file is looked for only after the wait.
        // Without it a skipping case could pass merely because its write had not landed yet.
        EXPECT_TRUE(saves_written(w)) << c.name;
        EXPECT_EQ(QFileInfo::exists(path), c.saves) << c.name;
        if (c.saves) {
            // An autosave is no close, so a session that ends without another save is found marked
            // as not shut down cleanly.
            EXPECT_FALSE(saved(w)["clean_shutdown"].GetBool());
        }
        // The conditions are lifted at the end of each round, while the window whose loading
        // session the held load was built on is still there.
        held.reset();
        w.loading_session()->hold_reset(false);
        w.datasets()->forget_sync_thread(&running);
    }
    // The thread must have finished before its object goes out of scope: Qt aborts the program
    // when a QThread is destroyed while running.
    running.quit();
    running.wait();
    // In milliseconds: a tick every 20 seconds.
    EXPECT_EQ(charts_window->autosave_timer()->interval(), 20000);
}

// A booking's save copies the account on the GUI thread and writes each of its two files once, off
// it. A save written at once (the close's, a file switch's, an update's) waits for a save being
// written and its file is the one that stays.
TEST_F(WorkspaceTest, ABookingsSaveWritesItsFilesOffTheGuiThreadAndASaveAtOnceHasTheLastWord) {
    ChartsWindow& w = window_with_chart();
    const QString workspace = workspace_path(w);
    const QString state = *w._symbol_state_path_for_file();
    ChartWidget& master = *w.chart_list().front();
    // Looks for the order's type in the raw text of both files, which is enough because each part
    // of the test books a type the other does not.
    const auto both_hold = [&](const char* text) {
        return read_file(workspace).find(text) != std::string::npos && read_file(state).find(text) != std::string::npos;
    };
    {
        WriteWatch watch;
        master.add_pending_order("buy_limit", 1999.0, 0.01, QVariant(), QVariant(), false, 0.0, nullptr);
        ASSERT_TRUE(process_events_until([&] { return QFileInfo::exists(workspace) && both_hold("buy_limit"); }, 10000));
        // Waits three booking delays more after both files are there, so that a second, late write
        // of either would still be counted below.
        QTest::qWait(3 * BOOKED_SAVE_DELAY_MS);
        EXPECT_EQ(watch.writes(state), 1);
        EXPECT_EQ(watch.writes(workspace), 1);
        bool off_the_gui_thread = true;
        for (const QString& path : {state, workspace})
            for (QThread* thread : watch.threads(path)) off_the_gui_thread = off_the_gui_thread && thread != QThread::currentThread();
        ASSERT_TRUE(off_the_gui_thread) << "the booking's save wrote its files on the GUI thread";
    }
    // A new watch, so its counts start from nothing and the writes of the first booking are not
    // among them.
    WriteWatch watch;
    // The next write of the workspace stops until release is called, which leaves the booking's
    // save half done when the save at once arrives.
    watch.hold(workspace);
    master.add_pending_order("sell_limit", 2050.0, 0.01, QVariant(), QVariant(), false, 0.0, nullptr);
    ASSERT_TRUE(process_events_until([&] { return watch.holding(); }, 10000));
    // The release has to come from another thread: the save at once blocks this one until the held
    // write is over, and a release placed after that call would never be reached. The 100 ms give
    // the call time to begin its wait.
    std::thread letting_go([&] {
        QThread::msleep(100);
        watch.release();
    });
    const bool written = w._save_workspace_file(true, true);
    // Joined before the checks, since a std::thread destroyed while still joinable ends the
    // program.
    letting_go.join();
    EXPECT_TRUE(written);
    EXPECT_TRUE(saves_written(w));
    EXPECT_TRUE(both_hold("sell_limit"));
    EXPECT_TRUE(saved(w)["clean_shutdown"].GetBool()) << "the booking's workspace write went over the close's";
    // The two writes are the booking's, which was held, and the save at once, which came after it.
    EXPECT_EQ(watch.writes(workspace), 2);
}

// A deposit and a withdrawal while the disk does not answer: the window goes on (its timers
// fire), the account bar shows what was booked at once, nothing is written on the GUI thread, and
// once the disk answers, settings.ini and then the per-file state hold both.
TEST_F(WorkspaceTest, ADepositAndAWithdrawalWaitOnNoWriteAndBothFilesHoldThemOnceWritten) {
    ChartsWindow& w = window_with_chart();
    const QString settings = QFileInfo(settings_path()).absoluteFilePath();
    const QString state = QFileInfo(*w._symbol_state_path_for_file()).absoluteFilePath();
    // Lets the writes begun by opening the window finish first, so that they are not taken for
    // those of the funding.
    ASSERT_TRUE(saves_written(w));
    TradingSystem& engine = engine_of(*w.trading_desk());
    engine.lock_funding_enabled = false;
    // The starting figures are read, not assumed, and the expectations below are sums on top of
    // them.
    const double balance = engine.account_balance;
    const double deposited = engine.total_deposited;
    const double withdrawn = engine.total_withdrawn;
    // The dialog's handler reads this variable by reference, so changing it from 250 to 100
    // between the two calls gives each its own amount.
    double answer = 250.0;
    w.set_dialog(&WindowDialogs::funding_amount_dialog, [&](const AmountPromptRequest&) { return std::optional(answer); });
    w.set_dialog(&WindowDialogs::funding_result_box, [](bool, const QString&, const QString&) {});

    // Every write off the GUI thread waits until the disk "answers"; those on it are only noted.
    struct Disk {
        // Guards the members below, which the writing threads change while the test reads them.
        std::mutex lock;
        std::condition_variable answered;
        // Stays true once set, so the writes that come after the first answer pass without
        // stopping.
        bool answering = false;
        int waiting = 0;
        std::vector<QString> off_gui;  // in the order they came
        std::vector<QString> on_gui;
    } disk;
    QThread* const gui = QThread::currentThread();
    // The hook is given the path of a file about to be written and returns an errno value, with 0
    // letting the write go on. Waiting inside it therefore acts as a disk that does not answer.
    set_write_fault([&](const QString& path) {
        std::unique_lock lock(disk.lock);
        const QString file = QFileInfo(path).absoluteFilePath();
        // The session mark, rewritten in place, is none of the files of the funding's save.
        if (QFileInfo(path).fileName() == QLatin1String("session.open")) return 0;
        // A write on the GUI thread is noted and let through: if it waited here, nothing could run
        // the code further down that makes the disk answer.
        if (QThread::currentThread() == gui) {
            disk.on_gui.push_back(file);
            return 0;
        }
        disk.off_gui.push_back(file);
        ++disk.waiting;
        // The wait gives up the mutex, so the test can read the counters meanwhile. The predicate
        // covers a wake-up without cause and an answer given before the wait began.
        disk.answered.wait(lock, [&] { return disk.answering; });
        --disk.waiting;
        return 0;
    });
    const auto answer_disk = [&] {
        {
            const std::lock_guard lock(disk.lock);
            disk.answering = true;
        }
        disk.answered.notify_all();
    };
    // Runs on a failed ASSERT as well, and its order matters. The disk must answer before
    // saves_written can return, and the hook may be removed only after the last write. It has to
    // be gone before this function returns, because it refers to local variables.
    const auto end_seam = qScopeGuard([&] {
        answer_disk();
        saves_written(w);
        set_write_fault({});
    });
    const auto waiting = [&] {
        const std::lock_guard lock(disk.lock);
        return disk.waiting;
    };
    // Counts the timer's firings, which show that the event loop is running while the write is
    // held.
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(50);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start();

    const CurrencyConverter& money = *w.currency_converter();
    QLabel* equity = w.account_bar_view()->equity_value();
    w.handle_add_funds();
    EXPECT_EQ(equity->text(), money.format(balance + 250.0)) << "the deposit is shown at once";
    answer = 100.0;
    w.withdraw_funds();
    // 250 in and 100 out leave 150 above the starting balance. The label is read directly after
    // the call, without any wait for the files.
    EXPECT_EQ(equity->text(), money.format(balance + 150.0)) << "the withdrawal is shown at once";
    ASSERT_TRUE(process_events_until([&] { return waiting() > 0; }, 10000)) << "nothing was handed to the writer";
    const int ticks_at_hold = ticks;
    // Three firings at 50 ms, counted from the moment the write was seen waiting.
    ASSERT_TRUE(process_events_until([&] { return ticks >= ticks_at_hold + 3; }, 10000));
    // Exactly one: the same write is still held after the ticks, and no second one has started
    // beside it.
    EXPECT_EQ(waiting(), 1) << "the timer fired while the write waited";
    {
        const std::lock_guard lock(disk.lock);
        // Only the two files of the funding's save are barred from the GUI thread; the hook may
        // have noted others there.
        for (const QString& file : disk.on_gui)
            EXPECT_TRUE(file != settings && file != state) << "written on the GUI thread: " << file.toStdString();
    }

    answer_disk();
    ASSERT_TRUE(saves_written(w));
    const ini::ReadResult stored = ini::read_ini_file(settings, ini::Dialect::settings_ini());
    ASSERT_TRUE(stored.ok());
    EXPECT_DOUBLE_EQ(stored.document.value("Funding", "total_deposited").value_or("").toDouble(), deposited + 250.0);
    EXPECT_DOUBLE_EQ(stored.document.value("Funding", "total_withdrawn").value_or("").toDouble(), withdrawn + 100.0);
    const SymbolStateRead read = read_symbol_state_file(state, false, true, 0);
    // A figure missing from the file reads as -1, so it fails the comparison instead of passing as
    // zero.
    EXPECT_DOUBLE_EQ(read.account_balance.value_or(-1.0), balance + 150.0);
    EXPECT_DOUBLE_EQ(read.total_deposited.value_or(-1.0), deposited + 250.0);
    EXPECT_DOUBLE_EQ(read.total_withdrawn.value_or(-1.0), withdrawn + 100.0);
    ASSERT_TRUE(read.funding_history && read.funding_history->IsArray());
    std::vector<double> amounts;
    for (const json::Value& entry : read.funding_history->GetArray())
        if (entry.HasMember("amount") && entry["amount"].IsNumber()) amounts.push_back(entry["amount"].GetDouble());
    // A withdrawal is stored with a minus sign, and the entries keep the order in which they were
    // booked.
    EXPECT_EQ(amounts, (std::vector<double>{250.0, -100.0}));
    // Declared after the scope guard and so released before it runs. The guard's answer takes the
    // same mutex, which cannot be locked twice by one thread.
    const std::lock_guard lock(disk.lock);
    const auto first = [&](const QString& file) {
        return std::find(disk.off_gui.begin(), disk.off_gui.end(), file) - disk.off_gui.begin();
    };
    // The position of a file never written equals the list's size. Checking the state file first
    // matters, because otherwise its absence would make the order check below pass: with
    // settings.ini at 0 and no state file, 0 is less than 1.
    ASSERT_LT(first(state), std::ptrdiff_t(disk.off_gui.size()));
    EXPECT_LT(first(settings), first(state)) << "settings.ini is written first";
}

// A deposit whose settings or per-file state cannot be written is told once, as a booked save's
// failure is, with the cause; the deposit stays booked and the other file is written.
TEST_F(WorkspaceTest, AFundingActionsFailedWriteIsToldWithItsCause) {
    struct Row {
        const char* name;
        bool settings_fail;
    };
    // Each row breaks one of the two files and expects the other to be written, so neither write
    // may depend on the success of the other.
    for (const Row row : {Row{"settings.ini", true}, Row{"per-file state", false}}) {
        ChartsWindow& w = window_with_chart();
        const QString settings = QFileInfo(settings_path()).absoluteFilePath();
        const QString state = QFileInfo(*w._symbol_state_path_for_file()).absoluteFilePath();
        ASSERT_TRUE(saves_written(w)) << row.name;
        // Both files are removed, so that their presence at the end tells which one this deposit
        // wrote.
        QFile::remove(settings);
        QFile::remove(state);
        const QString failing = row.settings_fail ? settings : state;
        const QString written = row.settings_fail ? state : settings;
        // ENOSPC is the cause the popup has to pass on, as the system's own words "No space left
        // on device". Only the one path fails; 0 lets every other write through.
        set_write_fault([failing](const QString& path) { return QFileInfo(path).absoluteFilePath() == failing ? ENOSPC : 0; });
        const auto end_seam = qScopeGuard([] { set_write_fault({}); });
        const QStringList before = told(w);
        TradingSystem& engine = engine_of(*w.trading_desk());
        engine.lock_funding_enabled = false;
        const double balance = engine.account_balance;
        w.set_dialog(&WindowDialogs::funding_amount_dialog, [](const AmountPromptRequest&) { return std::optional(40.0); });
        w.set_dialog(&WindowDialogs::funding_result_box, [](bool, const QString&, const QString&) {});
        w.handle_add_funds();
        ASSERT_TRUE(saves_written(w)) << row.name;
        const QStringList after = told(w);
        // One popup more than before and no second: the failure is told a single time, and the
        // text checked below is the last in the list.
        ASSERT_EQ(after.size(), before.size() + 1) << row.name << ": " << after.join("|").toStdString();
        EXPECT_TRUE(after.back().contains("No space left on device")) << row.name << ": " << after.back().toStdString();
        EXPECT_TRUE(after.back().contains(QFileInfo(failing).fileName())) << row.name << ": " << after.back().toStdString();
        EXPECT_DOUBLE_EQ(engine.account_balance, balance + 40.0) << row.name;
        EXPECT_FALSE(QFileInfo::exists(failing)) << row.name;
        EXPECT_TRUE(QFileInfo::exists(written)) << row.name;
        // The window goes and its pending events are run before the next row opens its own.
        charts_window.reset();
        flush();
    }
}

// An autosave that fails off the GUI thread is told as before, and the workspace stays changed
// until a save is written.
TEST_F(WorkspaceTest, AnAutosaveThatFailsIsToldAndTheWorkspaceStaysChanged) {
    ChartsWindow& w = window_with_chart();
    const QString workspace = workspace_path(w);
    const QStringList before = told(w);
    // What the chart's own short timers clear by the time a tick comes.
    w.chart_list()[0]->set_just_changed_timeframe(false);
    w.chart_list()[0]->set_adjusting(false);
    WriteWatch watch;
    watch.fail(workspace);
    // The change that a failed save must not lose: the mark is still set after the first tick and
    // cleared after the second.
    w.workspaces()->mark_dirty();
    w._workspace_autosave_tick();
    ASSERT_TRUE(saves_written(w));
    const QStringList after = told(w);
    ASSERT_EQ(after.size(), before.size() + 1) << after.join("|").toStdString();
    EXPECT_TRUE(after.back().contains("No space left on device")) << after.back().toStdString();
    EXPECT_TRUE(w.workspaces()->dirty());
    EXPECT_FALSE(QFileInfo::exists(workspace));

    // The disk works again and nothing new is marked as changed, so the second tick saves what the
    // first could not.
    watch.fail(workspace, false);
    w._workspace_autosave_tick();
    ASSERT_TRUE(saves_written(w));
    EXPECT_FALSE(w.workspaces()->dirty());
    EXPECT_TRUE(QFileInfo::exists(workspace));
    // The save that succeeds says nothing: the only new popup is still the one from the failure.
    EXPECT_EQ(told(w).size(), after.size());
}

TEST_F(WorkspaceTest, ChartCaptureDefaultsAndWindowIdentity) {
    ChartsWindow& w = window_with_chart();
    ChartWidget* chart = w.chart_list()[0];
    // Three values no chart should be restored with, each replaced in the capture: speed 0 by 1, a
    // right margin of 0 by 84.0, an empty timeframe by M1.
    chart->set_speed(0);
    chart->restore_tv_right_margin_px(0.0);
    chart->set_timeframe(QString());
    json::Document entry = w._capture_chart_workspace_state(chart);
    EXPECT_EQ(entry["speed"].GetInt(), 1);
    EXPECT_EQ(text_of(entry["right_margin_px"]), "84.0");
    EXPECT_EQ(json::to_qstring(entry["timeframe"]), "M1");
    EXPECT_FALSE(entry.HasMember("y_range"));
    QMdiSubWindow* window = window_of(chart);
    ASSERT_TRUE(window);
    window->showMaximized();
    entry = w._capture_chart_workspace_state(chart);
    EXPECT_TRUE(entry["window_maximized"].GetBool());
    // Read while the window is maximized: the saved geometry is the one it has at the capture, not
    // the one it would return to.
    const QRect g = window->geometry();
    EXPECT_EQ(text_of(entry["window_geometry"]),
              QString("[%1,%2,%3,%4]").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height()).toStdString());

    // A chart in no sub-window, without bars shown, has neither window nor view keys.
    chart->set_plot_data(nullptr);
    // Takes the chart out of its sub-window without deleting it, so it can still be captured on
    // its own.
    window->setWidget(nullptr);
    entry = w._capture_chart_workspace_state(chart);
    EXPECT_FALSE(entry.HasMember("window_geometry"));
    EXPECT_FALSE(entry.HasMember("window_maximized"));
    EXPECT_FALSE(entry.HasMember("view_end_time"));
    // The test now deletes the chart itself, so it is first taken from its parent and from the
    // window's list. Neither is left holding a pointer to it.
    chart->setParent(nullptr);
    w.set_chart_list({});
    delete chart;
}

TEST_F(WorkspaceTest, UiCaptureAndAHandEditedTimeDisplaySetting) {
    ChartsWindow& w = window_with_chart();
    json::Document ui = w._capture_workspace_ui_state();
    EXPECT_EQ(keys_of(ui), (std::vector<std::string>{"main_geometry", "main_maximized", "main_fullscreen",
                                                     "splitter_sizes", "bottom_tab_index"}));
    // A value that is neither true nor false, as an edit by hand may leave it. The save still
    // succeeds and records the flag as true.
    w.settings()->set("Settings", "display_vietnam_time", "maybe");
    // Keeps whatever the save reports about the odd value out of the test's output; the text
    // itself is not checked.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(w._save_workspace_file(false, false));
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(saved(w)["display_vietnam_time_at_save"].GetBool());
}

// Stored training sessions read from the symbol state and saved again, into the workspace and
// the symbol state, give the bytes they gave before the converters became one: `start`/`end`
// times read as times and written in ISO form, other texts, numbers, null and nesting kept.
TEST_F(WorkspaceTest, StoredSessionsSavedAgainKeepTheirBytes) {
    ChartsWindow& w = window_with_chart();
    const QString path = *w._symbol_state_path_for_file();
    // The state file is put there by the test and not by a save, so the test sees to its folder
    // too.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    const json::Document stored = json::parse(read_file(data_path("variant_json/sessions.json")));
    write_file(path, "[BacktestState]\nlast_timeframe = M1\n\n[TrainingSessions]\nsessions = " + json::write(stored) + "\n");
    w.load_symbol_state(data_file, false, true, 0.0);
    ASSERT_EQ(w.practice_sessions().size(), 2);

    ASSERT_TRUE(w._save_workspace_file(false, false));
    // Both results go into one labelled text, so a single golden file fixes the bytes of the
    // workspace and of the symbol state together.
    std::string written = "workspace: " + text_of(saved(w)["training_sessions"]) + "\n";
    w.save_symbol_state_for_current_file(true);
    const ini::ReadResult state = ini::read_ini_file(path, ini::Dialect::symbol_state());
    written += "symbol state: " + state.document.value("TrainingSessions", "sessions").value_or("").toStdString() + "\n";
    EXPECT_EQ(golden_mismatch(written, "variant_json/sessions.out.txt"), "");
}

// Replay times move with the offset given to the load, real times do not. Each record carries both
// kinds, so that moving the wrong one shows.
TEST_F(WorkspaceTest, SymbolStateSavedAndRestoredWithTheOffset) {
    ChartsWindow& w = window_with_chart();
    w.set_master_time(at(2024, 3, 5, 10));
    PositionRecord position;
    position.open_time = at(2024, 3, 5, 10);
    position.real_open_time = at(2024, 3, 5, 11);
    ClosedTradeRecord trade;
    trade.open_time = at(2024, 3, 5, 9);
    trade.close_time = at(2024, 3, 5, 9, 30);
    trade.real_close_time = at(2024, 3, 5, 9, 40);
    engine_of(*w.trading_desk()).replace_positions({position});
    engine_of(*w.trading_desk()).replace_trade_history({trade});
    engine_of(*w.trading_desk()).account_balance = 12345.5;
    w.restore_practice_sessions({QVariantMap{{"start", QVariant::fromValue(at(2024, 3, 5, 9))}, {"mode", "timed"}}});
    w.settings()->set("Settings", "display_vietnam_time", "False");
    w.save_symbol_state_for_current_file(true);
    const QString path = *w._symbol_state_path_for_file();
    const std::string text = read_file(path);
    EXPECT_NE(text.find("last_current_time = 2024-03-05T10:00:00\ndisplay_vietnam_time_at_save = false\n"),
              std::string::npos);

    // Emptied before the load, so whatever is found afterwards came from the file.
    engine_of(*w.trading_desk()).replace_positions({});
    engine_of(*w.trading_desk()).replace_trade_history({});
    engine_of(*w.trading_desk()).account_balance = 0.0;
    w.restore_practice_sessions({});
    // Read with an offset of 5 hours: the position opened at 10:00 comes back as 15:00 and the
    // trade closed at 9:30 as 14:30. The real times of 11:00 and 9:40 and the session's start at
    // 9:00 stay as saved.
    w.load_symbol_state(data_file, false, true, 5.0);
    ASSERT_EQ(w.engine()->positions().size(), 1u);
    EXPECT_EQ(w.engine()->positions()[0].open_time, at(2024, 3, 5, 15));
    EXPECT_EQ(w.engine()->positions()[0].real_open_time, at(2024, 3, 5, 11));
    ASSERT_EQ(w.engine()->trade_history().size(), 1u);
    EXPECT_EQ(w.engine()->trade_history()[0].close_time, at(2024, 3, 5, 14, 30));
    EXPECT_EQ(w.engine()->trade_history()[0].real_close_time, at(2024, 3, 5, 9, 40));
    EXPECT_EQ(w.engine()->account_balance, 12345.5);
    ASSERT_EQ(w.practice_sessions().size(), 1);
    EXPECT_EQ(w.practice_sessions()[0].toMap().value("start").value<DateTime>(), at(2024, 3, 5, 9));
    // The load also leaves the chart marked to draw its positions again.
    EXPECT_TRUE(w.chart_list()[0]->need_refresh_positions());

    // The anchor: no workspace yet, so the symbol state's replay time, unmoved.
    EXPECT_EQ(w._workspace_anchor_for_file(data_file), at(2024, 3, 5, 10));
    ASSERT_TRUE(w._save_workspace_file(true, true));
    // The workspace was saved with the setting off and is now read with it on, so the 10:00 it
    // holds comes back as 15:00.
    w.settings()->set("Settings", "display_vietnam_time", "True");
    EXPECT_EQ(w._workspace_anchor_for_file(data_file), at(2024, 3, 5, 15));

    // A file without its state file, read for a restore, empties the lists only.
    QFile::remove(path);
    w.load_symbol_state(data_file, false, true, 0.0);
    EXPECT_TRUE(w.engine()->positions().empty());
    // The balance stays because a missing file holds no figure to replace it with; the lists are
    // emptied all the same.
    EXPECT_EQ(w.engine()->account_balance, 12345.5);
}

// A saved value that cannot be read is skipped as before, and the step that skipped it says so
// on standard error once, however often the same file is read again; the file is kept aside once.
TEST_F(WorkspaceTest, AnUnreadableSavedValueIsSkippedWithOneLineNamingTheStep) {
    ChartsWindow& w = window_with_chart();

    // The symbol state: a peak balance that is no number keeps the balance read before it.
    engine_of(*w.trading_desk()).account_balance = 2500.0;
    engine_of(*w.trading_desk()).peak_balance = 3000.0;
    w.save_symbol_state_for_current_file(true);
    const QString path = *w._symbol_state_path_for_file();
    std::string text = read_file(path);
    const size_t peak = text.find("peak_balance = ");
    ASSERT_NE(peak, std::string::npos) << text;
    // Replaces from the key up to the line's end, so the rest of the file stays as the save wrote
    // it.
    text.replace(peak, text.find('\n', peak) - peak, "peak_balance = abc");
    write_file(path, text);
    // Neither figure equals the one in the file (2500 and 3000), so the result shows where each
    // came from: the balance is read, while the peak keeps its 7.
    engine_of(*w.trading_desk()).account_balance = 1.0;
    engine_of(*w.trading_desk()).peak_balance = 7.0;
    testing::internal::CaptureStderr();
    // Read twice with one report expected: the second failure on the same file is silent.
    for (int i = 0; i < 2; ++i) w.load_symbol_state(data_file, false, true, 0.0);
    const std::string name = QFileInfo(path).fileName().toStdString();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[Tessaro core] WorkspaceStore::restore_state_account (account figures) failed: Error: peak_balance is "
              "missing or no number\n[Tessaro core] " +
                  name + " could not be read (peak_balance is not a finite number (abc)); it is kept as " + name +
                  ".rejected and the rest is restored\n");
    EXPECT_EQ(w.engine()->account_balance, 2500.0);
    EXPECT_EQ(w.engine()->peak_balance, 7.0);

    // The workspace: a bottom tab that is no whole number leaves the tab; the splitter still moves.
    w.bottom_tabs()->setCurrentIndex(1);
    // The splitter sizes are sound and only the tab is not, so the check on the splitter shows
    // that one bad value does not end the restore.
    const json::Document workspace = json::parse(R"({"ui":{"splitter_sizes":[300,200],"bottom_tab_index":"two"}})");
    testing::internal::CaptureStderr();
    for (int i = 0; i < 2; ++i) w._restore_workspace_ui_state(&workspace);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[Tessaro core] VavororeZiz::_restore_workspace_ui_state (bottom tab) failed: runtime_error: not a "
              "whole number\n");
    EXPECT_EQ(w.bottom_tabs()->currentIndex(), 1);
    const QList<int> sizes = w.main_splitter_widget()->sizes();
    ASSERT_EQ(sizes.size(), 2);
    // Only the proportion is checked, since a QSplitter fits the sizes it is given to the room it
    // has.
    EXPECT_GT(sizes[0], sizes[1]);
}

// A number the session holds that is no finite number is never written: the symbol-state file
// keeps what it held for that list or figure (and the trader hears of the partial save), and the
// workspace leaves it out, so that a restore takes the symbol-state file's.
TEST_F(WorkspaceTest, ANumberThatIsNoFiniteNumberIsNeverWritten) {
    ChartsWindow& w = window_with_chart();
    PositionRecord position;
    position.type = QStringLiteral("buy");
    position.open_price = 2001.5;
    position.lot_size = 0.01;
    position.open_time = at(2024, 3, 5, 10);
    engine_of(*w.trading_desk()).replace_positions({position});
    engine_of(*w.trading_desk()).account_balance = 2500.0;
    // A sound save comes first, so that both figures have an earlier value in the file to fall
    // back on.
    w.save_symbol_state_for_current_file(true);
    ASSERT_TRUE(w._save_workspace_file(true, true));
    // Clears away the popups shown so far, so that the count at the end covers only the partial
    // save.
    take_shown_popups();
    const QString path = *w._symbol_state_path_for_file();
    const std::string before = read_file(path);

    PositionRecord broken = position;
    broken.open_price = std::numeric_limits<double>::quiet_NaN();
    // The sound position stands beside the broken one, and still the whole list is held back: the
    // file keeps its old list of one and does not get the good half of the new one.
    engine_of(*w.trading_desk()).replace_positions({position, broken});
    engine_of(*w.trading_desk()).account_balance = std::numeric_limits<double>::infinity();
    w.save_symbol_state_for_current_file(true);
    ASSERT_TRUE(w._save_workspace_file(true, true));

    const ini::ReadResult state = ini::read_ini_file(path, ini::Dialect::symbol_state());
    ASSERT_TRUE(state.ok());
    // The earlier text is parsed with the same dialect, so the stored values are compared and not
    // the layout of the files.
    const ini::ReadResult old = ini::parse_ini(QByteArray::fromStdString(before), ini::Dialect::symbol_state());
    EXPECT_EQ(state.document.get("BacktestState", "positions"), old.document.get("BacktestState", "positions"));
    EXPECT_EQ(state.document.get("AccountState", "account_balance"), "2500.0");
    const json::Document workspace = saved(w);
    const json::Value& account = workspace["account"];
    EXPECT_FALSE(account.HasMember("positions"));
    // The trade history is left out together with the positions, though it holds no bad number.
    // Among the figures only the infinite balance goes, and peak_balance stays.
    EXPECT_FALSE(account.HasMember("trade_history"));
    EXPECT_FALSE(account.HasMember("account_balance"));
    EXPECT_TRUE(account.HasMember("peak_balance"));
    // Matched as whole words in any case, so a longer word that merely contains "nan" or "inf"
    // does not count.
    for (const std::string& text : {read_file(path), read_file(workspace_path(w))})
        EXPECT_EQ(QString::fromStdString(text).indexOf(QRegularExpression(QStringLiteral("\\b(nan|inf|infinity)\\b"),
                                                                          QRegularExpression::CaseInsensitiveOption)),
                  -1)
            << text;
    const QStringList told = take_shown_popups();
    // Two saves left something out, yet the trader is told once, about the symbol-state file.
    ASSERT_EQ(told.size(), 1) << told.join("|").toStdString();
    EXPECT_TRUE(told[0].startsWith(QString::fromUtf8("Không lưu được lệnh và tài khoản của file dữ liệu này.")))
        << told[0].toStdString();
}

// Saving, capturing and loading are each tried without a current file, and each must stop before
// it touches the disk.
TEST_F(WorkspaceTest, NoDataFileWritesNothingAndMakesNoFolder) {
    ChartsWindow& w = window_with_chart();
    w.processor()->set_current_file(std::nullopt);
    w.save_symbol_state_for_current_file(true);
    EXPECT_FALSE(w.workspaces()->capture(QString(), false, w.workspaces()->copy_account()));
    EXPECT_FALSE(w._load_workspace_v2());
    // Looks for the folder and not for a file in it, so a save that made the folder and then gave
    // up would fail too.
    EXPECT_FALSE(QFileInfo::exists(state.path() + "/Tessaro/runtime_state_v10/symbols"));
}

TEST_F(WorkspaceTest, AVietnamTimeRestartLabelsTheWorkspaceWithTheFlagBeforeTheChange) {
    ChartsWindow& w = window_with_chart();
    // The settings commit has already stored the new flag when the restart's close saves.
    w.settings()->set("Settings", "display_vietnam_time", "False");
    struct Row {
        // The first two fields go to the window before its save; the third is the flag that the
        // saved workspace must carry.
        bool restarting;
        bool old_flag;
        bool recorded;
    };
    // The stored setting is False throughout. During the restart the old flag is recorded, so true
    // gives true and false gives false. In the last row there is no restart, so the old flag of
    // true is ignored and the stored False is recorded.
    for (const Row& row : {Row{true, true, true}, Row{true, false, false}, Row{false, true, false}}) {
        w.mark_restart_for_time_setting(row.restarting, row.old_flag);
        ASSERT_TRUE(w._save_workspace_file(true, true));
        EXPECT_EQ(saved(w)["display_vietnam_time_at_save"].GetBool(), row.recorded) << row.restarting << row.old_flag;
    }
}

}  // namespace
}  // namespace tessaro::test
