// Replay control from the main window: play and pause, the followers' step, the one-candle moves,
// the end of a locked level-training replay, the two replay locks and their display.

#include "chart_window_fixtures.h"
#include "common/desk_seam.h"
#include "held_load.h"

#include "app/training_hub/training_manager_dialog.h"

#include "chart/chart_fixtures.h"
#include "support/clock.h"
#include "support/random.h"
#include "support/ui_language.h"
#include "widgets/level_start_guided_button.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTest>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <functional>
#include <stdexcept>

namespace tessaro::test {
namespace {

// A chart that records the follower steps it is given and counts its redraws.
class RecordingChart : public ChartWidget {
public:
    using ChartWidget::ChartWidget;
    // Times passed to the follower steps, in call order. A null time would be recorded too, so the
    // size counts the steps that did not throw.
    std::vector<std::optional<DateTime>> steps;
    int redraws = 0;
    // Set to true to make the next step throw. The flag is checked before anything is recorded, so
    // a failed step leaves no entry in steps.
    bool fail = false;
    void advance_backtest(const std::optional<DateTime>& master_time, const std::optional<int>&) override {
        if (fail) throw std::runtime_error("step");
        steps.push_back(master_time);
    }
    // The skip-mode batch steps this chart through the override above, a call a step.
    MasterStepRun _run_master_steps(long long most, const bool& alive) override {
        // Going one by one sends a batch of steps through advance_backtest, so steps gets one
        // entry per step and fail still works inside a batch.
        return this->_run_master_steps_one_by_one(most, alive);
    }
    // Counts the call and draws nothing. The last-update stamp is not touched here either, so when
    // a test sees that stamp move, the window's batch moved it.
    void update_plot(bool) override { ++redraws; }
    using ChartWidget::_set_last_plot_update;
    using ChartWidget::_set_plot_update_interval;
    using ChartWidget::_set_step_counter;
};

// The tests share a window that already has two days of ticks, a file path and a symbol name, with
// no chart open. Tests that need real charts call add_new_chart; those that watch the follower
// calls use recording_charts instead.
class ReplayControlTest : public ChartWindowTest {
protected:
    // Gives the window what the lock code reads: ticks in the processor, a current file, the
    // symbol of the loading session and the chosen start. The parquet path is only a name here; a
    // test that needs the file on disk writes it itself.
    ChartsWindow& loaded() {
        ChartsWindow& w = make_charts_window();
        load(w, two_days());
        w.processor()->set_current_file(dir.path() + "/XAUUSD.parquet");
        w.loading_session()->name_symbol("XAUUSD");
        set_start(w, at(2024, 3, 4, 12, 7));
        return w;
    }
    // Recording charts put straight into the chart list, the first one as master.
    std::vector<RecordingChart*> recording_charts(ChartsWindow& w, int n) {
        // The returned pointers are in list order, so index 0 is the master and the others are
        // followers. They go past add_new_chart, and the tests drive them by setting the step
        // counter and calling sync_backtest.
        std::vector<RecordingChart*> out;
        for (int i = 0; i < n; ++i) {
            auto* chart = new RecordingChart(make_bars(50), bar_start(), "M1", nullptr, &w.chart_host(), &w);
            chart->set_master(i == 0);
            w.append_chart(chart);
            out.push_back(chart);
        }
        return out;
    }
    // Switches training on before putting the level. With a level from 1 to 5 and no active replay
    // lock for the symbol, the window then counts as waiting for its start.
    static void level_training(ChartsWindow& w, long long level) {
        w.level_progress().restore_training_on(true);
        put_level(w, level);
    }
    // Reads the settings file itself and not the settings object, so a test can tell a value that
    // was saved from one that was only set in memory. A file that cannot be opened gives an empty
    // string.
    QString saved_settings() const {
        QFile f(settings_path());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

// ---- the lock tests ----

TEST_F(ReplayControlTest, DateLockIsRequiredBelowLevelSixWithLevelTrainingOn) {
    ChartsWindow& w = loaded();
    struct Row {
        bool training;
        long long level;
        bool required;
    };
    // The border lies between 5 and 6: level 5 still requires the lock and level 6 does not. With
    // training off even level 1 requires nothing.
    const Row rows[] = {{false, 1, false}, {true, 1, true}, {true, 5, true}, {true, 6, false}, {true, 9, false}};
    for (const Row& row : rows) {
        w.level_progress().restore_training_on(row.training);
        put_level(w, row.level);
        EXPECT_EQ(w._training_date_lock_required(), row.required) << row.training << " " << row.level;
        // No replay lock is active in this test, so waiting for the start comes out the same as
        // requiring the lock.
        EXPECT_EQ(w._level_training_waiting_for_start(), row.required);
    }
}

TEST_F(ReplayControlTest, LockHoldsOnlyForTheSameNonEmptySymbolKey) {
    ChartsWindow& w = loaded();
    level_training(w, 2);
    // The key is the symbol trimmed and in upper case. The lock tests below compare by this key,
    // so spacing and letter case do not matter.
    EXPECT_EQ(w._training_symbol_key(QString("  xauusd ")), "XAUUSD");
    struct Row {
        bool active;
        const char* stored;
        const char* current;
        bool locked;
    };
    // The first row matches only after both sides become XAUUSD. The others each break one
    // condition: the active flag, a stored symbol, a current symbol, or equal keys. An empty key
    // on one side must not count as a match.
    const Row rows[] = {{true, " xauusd", "XAUUSD ", true}, {false, "XAUUSD", "XAUUSD", false},
                        {true, "", "XAUUSD", false},        {true, "XAUUSD", "", false},
                        {true, "EURUSD", "XAUUSD", false}};
    for (const Row& row : rows) {
        w.level_progress().restore_replay_lock({row.active, row.stored, {}});
        w.loading_session()->name_symbol(row.current);
        EXPECT_EQ(w._training_replay_locked_for_current_symbol(), row.locked) << row.stored << "/" << row.current;
        // At level 2 a start is required, so the window waits exactly when the lock does not hold
        // for the current symbol.
        EXPECT_EQ(w._level_training_waiting_for_start(), !row.locked);
    }
    // An active lock with a matching symbol still does not hold once training is off.
    w.level_progress().restore_training_on(false);
    w.loading_session()->name_symbol("XAUUSD");
    w.level_progress().restore_replay_lock({true, "XAUUSD", {}});
    EXPECT_FALSE(w._training_replay_locked_for_current_symbol());
}

TEST_F(ReplayControlTest, SourceMatchFollowsTheFileSystemsCaseRule) {
    ChartsWindow& w = loaded();
    // The two names differ only in letter case. Where the file system tells them apart they are
    // two files with different content, and a lock on one must not accept the other.
    const QString upper = dir.path() + "/XAUUSD.parquet";
    const QString lower = dir.path() + "/xauusd.parquet";
    write_file(upper, "a");
    write_file(lower, "b");
    EXPECT_TRUE(w._fund_challenge_source_matches(lower));  // nothing locked
    w.settings()->ensure_section("FundChallenge");
    // The stored path has blanks around it, so the comparison has to trim it before it can match.
    w.settings()->set("FundChallenge", "locked_source", "  " + upper + " ");
    EXPECT_TRUE(w._fund_challenge_source_matches(upper));
    // The path is cleaned before comparing: sub/.. cancels out, although no folder named sub is
    // created here.
    EXPECT_TRUE(w._fund_challenge_source_matches(dir.path() + "/sub/../XAUUSD.parquet"));
    EXPECT_FALSE(w._fund_challenge_source_matches(lower));
    EXPECT_FALSE(w._fund_challenge_source_matches(dir.path() + "/other.parquet"));
}

TEST_F(ReplayControlTest, SavingTheLockWritesCapitalisedFlagsAndReachesTheDisk) {
    ChartsWindow& w = loaded();
    // Starts without the section, so saving the lock has to create it before it can write its
    // keys.
    w.settings()->remove_section("Settings");
    w.level_progress().restore_replay_lock({true, "XAUUSD", "2024-03-04T12:07:00"});
    w._save_training_replay_lock_state();
    EXPECT_EQ(w.settings()->value("Settings", "training_replay_lock_active"), "True");
    EXPECT_EQ(w.settings()->value("Settings", "training_replay_lock_anchor"), "2024-03-04T12:07:00");
    // Looks in the file on disk, because the checks above would also pass if the values had been
    // set in memory and never saved.
    EXPECT_TRUE(saved_settings().contains("training_replay_lock_symbol = XAUUSD"));
    w._clear_training_replay_lock(true);
    // Clearing keeps the keys: the flag becomes False and the symbol becomes empty text.
    EXPECT_EQ(w.settings()->value("Settings", "training_replay_lock_active"), "False");
    EXPECT_EQ(w.settings()->value("Settings", "training_replay_lock_symbol"), "");
}

// ---- followers ----

TEST_F(ReplayControlTest, FollowersStepToTheMasterTimeShiftedByTheWholeMinuteOffset) {
    ChartsWindow& w = loaded();
    const std::vector<RecordingChart*> c = recording_charts(w, 2);
    const DateTime mt = at(2024, 3, 4, 10, 0);
    w.set_master_time(mt);
    // Blanks and a plus sign are accepted, so 10:00 with " +15 " gives 10:15 and with "-30" gives
    // 9:30. Text that is not a whole number, such as 1.5, abc or nothing, counts as no offset and
    // gives the master time itself.
    const std::pair<const char*, DateTime> rows[] = {
        {"-30", at(2024, 3, 4, 9, 30)}, {" +15 ", at(2024, 3, 4, 10, 15)}, {"1.5", mt}, {"abc", mt}, {"", mt}};
    for (const auto& [text, expected] : rows) {
        w.offset_field()->setText(text);
        // A follow happens when the master's step counter has changed since the last one, so each
        // row moves the counter on before it syncs.
        c[0]->_set_step_counter(c[0]->step_counter() + 1);
        w.sync_backtest();
        w.sync_backtest();  // the same master step is followed once
        ASSERT_FALSE(c[1]->steps.empty());
        EXPECT_EQ(c[1]->steps.back(), expected) << text;
    }
    // Ten calls of sync_backtest, two a row, gave five steps: the second call of each pair found
    // the counter unchanged.
    EXPECT_EQ(c[1]->steps.size(), std::size(rows));
    // All follows before the event loop turns share one redraw of every chart.
    flush();
    // Nothing ran the event loop during the rows, so the five follows were gathered into one
    // batch, which the flush above let run.
    EXPECT_EQ(c[0]->redraws, 1);
    EXPECT_EQ(c[1]->redraws, 1);
}

// At speed 30 the batch would follow every 1 ms timeout: while the replay runs outside skip mode
// it leaves a chart drawn within its redraw interval as it is, and draws one whose interval
// passed, as its own step would. Paused, it draws every chart.
TEST_F(ReplayControlTest, TheBatchKeepsEachChartsRedrawPaceWhileTheReplayRuns) {
    ChartsWindow& w = loaded();
    const std::vector<RecordingChart*> c = recording_charts(w, 3);
    // A pinned clock makes the ages exact. With real time the 10 ms age could pass the 80 ms
    // interval on a slow machine, and the stamp check at the end could not ask for equality.
    FixedClock clock(at(2024, 6, 1, 12));
    ScopedClock pin(clock);
    const double now_ms = double(clock.utc_now().micros()) / 1000.0;
    w.set_master_time(at(2024, 3, 4, 10, 0));
    for (const bool running : {true, false}) {
        for (RecordingChart* chart : c) {
            chart->redraws = 0;
            chart->_set_plot_update_interval(80);
        }
        c[0]->mark_backtest_running(running);
        // With an interval of 80 ms, 10 ms ago is too recent to draw again and 200 ms ago is due.
        // The master and the first follower are recent and the last follower is due, so the rule
        // is checked for both kinds of chart.
        c[0]->_set_last_plot_update(now_ms - 10);  // drawn 10 ms ago
        c[1]->_set_last_plot_update(now_ms - 10);
        c[2]->_set_last_plot_update(now_ms - 200);
        c[0]->_set_step_counter(c[0]->step_counter() + 1);
        w.sync_backtest();
        flush();
        // While running, the recent charts are left as they are; when paused, the same ages no
        // longer hold them back and they are drawn once.
        const int recent = running ? 0 : 1;
        EXPECT_EQ(c[0]->redraws, recent) << running;
        EXPECT_EQ(c[1]->redraws, recent) << running;
        EXPECT_EQ(c[2]->redraws, 1) << running;
        // A chart the running batch drew starts its interval again.
        if (running) {
            // The stamp is in whole milliseconds, hence the floor. RecordingChart's own
            // update_plot sets no stamp, so the batch must have set it.
            EXPECT_EQ(c[2]->last_plot_update(), std::floor(now_ms));
        }
    }
    c[0]->mark_backtest_running(false);
}

TEST_F(ReplayControlTest, AFailingFollowerIsSkippedAndTheBatchReadsTheListWhenItRuns) {
    ChartsWindow& w = loaded();
    const std::vector<RecordingChart*> c = recording_charts(w, 3);
    w.set_master_time(at(2024, 3, 4, 10, 0));
    // The failing chart stands between the master and another follower, so the last chart gets its
    // step only if the loop goes on after the exception.
    c[1]->fail = true;
    c[0]->_set_step_counter(0);  // the first follow: -1 before
    // Capture starts before the first failing step and ends after the second, so the text compared
    // below covers both failures and must hold the message once.
    testing::internal::CaptureStderr();
    w.sync_backtest();
    EXPECT_EQ(c[2]->steps.size(), 1u);
    // The same failure at the next step is not written again.
    c[0]->_set_step_counter(1);
    w.sync_backtest();
    EXPECT_EQ(c[2]->steps.size(), 2u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[Tessaro core] VavororeZiz::sync_backtest (a follower's step) failed: runtime_error: step\n");
    // Takes the last chart off the list after its batch was queued but before the event loop runs.
    // The batch must read the list at that moment, not keep the charts it had when it was
    // scheduled.
    w.set_chart_list({w.chart_list().begin(), w.chart_list().end() - 1});  // closed before the batch runs
    flush();
    EXPECT_EQ(c[2]->redraws, 0);
    EXPECT_EQ(c[0]->redraws, 1);
    // The scheduled flag has to drop once the batch has run, or later follows would find a batch
    // marked as pending that never comes.
    EXPECT_FALSE(w.ui_batch_scheduled());
    w.append_chart(c[2]);
}

// ---- play and pause ----

TEST_F(ReplayControlTest, PlayAndPauseTheMasterWithIconsAndAccountTimer) {
    // Play, pause and the automatic start go through the same master chart. What differs is the
    // account timer, 2000 ms after a press and 3000 ms after an automatic start, and that the
    // automatic start is no toggle.
    ChartsWindow& w = loaded();
    w.toggle_backtest();
    EXPECT_EQ(popup_texts(w), std::vector<QString>{QString::fromUtf8("Chưa có biểu đồ nào để chạy backtest.")});
    // Two charts, so that one is left to become master when the first is closed further down.
    w.add_new_chart();
    w.add_new_chart();
    ChartWidget* master = w.chart_list()[0];
    w.replay_speed_slider()->setValue(7);
    w.toggle_backtest();
    EXPECT_TRUE(master->is_backtest_running());
    // The speed comes from the slider at the moment of the press, here 7.
    EXPECT_EQ(master->speed(), 7);
    EXPECT_TRUE(w.equity_timer()->isActive());
    EXPECT_EQ(w.equity_timer()->interval(), 2000);
    w.toggle_backtest();
    EXPECT_FALSE(master->is_backtest_running());
    EXPECT_FALSE(w.equity_timer()->isActive());

    // An automatic start uses 3000 ms and never pauses.
    w._safe_start_backtest();
    EXPECT_TRUE(master->is_backtest_running());
    EXPECT_EQ(w.equity_timer()->interval(), 3000);
    // The replay already runs at this second call. A toggle would stop it here; the automatic
    // start leaves it running.
    w._safe_start_backtest();
    EXPECT_TRUE(master->is_backtest_running());

    // After the master's window is closed, Play drives the new master.
    w.pause_replay();
    // The replay is paused before the master's window closes, so the running state seen below
    // comes from the new Play and not from the old chart.
    window_of(master)->close();
    ASSERT_EQ(w.chart_list().size(), 1u);
    w.toggle_backtest();
    EXPECT_TRUE(w.chart_list()[0]->is_master());
    EXPECT_TRUE(w.chart_list()[0]->is_backtest_running());
    // Checks the chart's own timer as well, since a running flag without an active timer would
    // show a replay that never moves.
    EXPECT_TRUE(w.chart_list()[0]->backtest_timer()->isActive());
    w.pause_replay();
}

TEST_F(ReplayControlTest, PlayEndsTheStartupFallbackWhicheverWayTheRestoreEnded) {
    ChartsWindow& w = loaded();
    // The fail-open handed the window over while a restore was still under way and never came
    // back to its last stage.
    w.restore_runs().arm_startup(true);
    w.set_startup_ready_announced(false);
    w._startup_fail_open_watchdog();
    // The watchdog must really have put the window in safe mode, otherwise the checks after Play
    // would pass without testing anything.
    ASSERT_TRUE(w.startup_safe_mode());
    w.add_new_chart();
    w.toggle_backtest();
    ASSERT_TRUE(w.chart_list().front()->is_backtest_running());
    // A successful Play ends both states at once: the safe mode and the restore that was still
    // marked as under way.
    EXPECT_FALSE(w.startup_safe_mode());
    EXPECT_FALSE(w.restoring_at_startup());
    w.pause_replay();
}

TEST_F(ReplayControlTest, MarginCallLockRunsAtSpeedThreeOnlyWhileItLasts) {
    ChartsWindow& w = loaded();
    FixedClock clock(at(2024, 6, 1, 12));
    // The lock is compared with the current time, so the clock stays at 12:00 for the whole test.
    ScopedClock pin(clock);
    w.add_new_chart();
    ChartWidget* master = w.chart_list()[0];
    w.replay_speed_slider()->setValue(9);
    struct Row {
        std::optional<DateTime> until;
        const char* reason;
        bool margin_run;
    };
    // With the clock at 12:00, a margin-call lock until 13:00 is still running. One until 12:00
    // has already ended, because the end time itself does not count. A lock for another reason
    // gets the normal run even though it lasts until 13:00.
    const Row rows[] = {{at(2024, 6, 1, 13), "margin_call", true},
                        {at(2024, 6, 1, 12), "margin_call", false},
                        {at(2024, 6, 1, 13), "loss_streak", false}};
    for (const Row& row : rows) {
        // Each row begins paused, with the button enabled and the slider at 9, whatever the last
        // row left. The pause is needed because the second press does not stop a margin-call run.
        w.pause_replay();
        w.run_pause_button()->setEnabled(true);
        w.replay_speed_slider()->setValue(9);
        engine_of(*w.trading_desk()).lock_until = row.until;
        engine_of(*w.trading_desk()).lock_reason = QString(row.reason);
        w.toggle_backtest();
        EXPECT_TRUE(master->is_backtest_running());
        // The margin-call run ignores the slider's 9 and takes speed 3, with the account timer at
        // 1000 ms in place of 2000.
        EXPECT_EQ(master->speed(), row.margin_run ? 3 : 9) << row.reason;
        EXPECT_EQ(w.equity_timer()->interval(), row.margin_run ? 1000 : 2000);
        // A second press: the margin-call run cannot be paused, a normal run pauses.
        w.toggle_backtest();
        EXPECT_EQ(master->is_backtest_running(), row.margin_run);
    }
    w.pause_replay();
}

TEST_F(ReplayControlTest, WaitingLevelStartShowsTheGuideInsteadOfPlaying) {
    ChartsWindow& w = loaded();
    w.add_new_chart();
    level_training(w, 1);
    int guides = 0;
    // The handler stands in for showing the guide. It counts the call and answers Rejected, so the
    // test goes on without anyone closing a window.
    w.set_dialog(&WindowDialogs::exec_level_start_guide, [&](QDialog& d) {
        ++guides;
        EXPECT_EQ(d.windowTitle(), QString::fromUtf8("Bắt đầu luyện tập Level"));
        return int(QDialog::Rejected);
    });
    w.toggle_backtest();
    w._safe_start_backtest();
    // One guide from the button's path and one from the automatic start: both are stopped while
    // the level waits.
    EXPECT_EQ(guides, 2);
    EXPECT_FALSE(w.chart_list()[0]->is_backtest_running());
    // The open mark must be dropped after a rejected guide, or the next one could not be shown.
    EXPECT_FALSE(w.level_start_guide_open());
}

// Level training switched off in the practice centre while it waits for its start point: the
// next tick gives play and one candle forward back, and a click on forward moves the replay.
// Play was only held enabled for the level's guide while it waited (by the lock tick and by a
// redraw of the level's start controls alike), forward was disabled.
TEST_F(ReplayControlTest, SwitchingLevelTrainingOffWhileItWaitsGivesForwardBack) {
    ChartsWindow& w = loaded();
    w.add_new_chart();
    level_training(w, 1);
    // The clicks below are sent to real positions on the widgets, so the window needs a size and
    // must be on screen first.
    w.resize(1366, 768);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The ticks come in the order the trader meets them, none between.
    w.lock_countdown()->stop();
    w.update_lock_countdown();
    ASSERT_TRUE(w._level_training_waiting_for_start());
    ASSERT_TRUE(w.run_pause_button()->isEnabled());
    ASSERT_FALSE(w.forward_button()->isEnabled());

    // The practice centre, opened and answered by clicks: the level box unticked, Apply, Yes.
    bool hub_seen = false, asked = false;
    // Collects the text or title of any dialog the test did not expect. It must stay empty, so an
    // extra question shows up by name in the failure.
    QStringList others;
    QTimer answer, inside;
    // Runs every 20 ms and acts on whichever modal window is active. The hub is handled once, a
    // message box with a Yes button is answered with Yes, and anything else is noted and rejected
    // so that it cannot block the test.
    std::function<void()> handle = [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* hub = qobject_cast<TrainingManagerDialog*>(modal); hub && !hub_seen) {
            hub_seen = true;
            // Asks the style where the small box of the checkbox lies and clicks its centre. A
            // click in the middle of a wide checkbox could miss the part that reacts.
            QStyleOptionButton box;
            box.initFrom(hub->level_checkbox);
            const QPoint tick = hub->level_checkbox->style()
                                    ->subElementRect(QStyle::SE_CheckBoxIndicator, &box, hub->level_checkbox)
                                    .center();
            QTest::mouseClick(hub->level_checkbox, Qt::LeftButton, {}, tick);
            EXPECT_FALSE(hub->level_checkbox->isChecked());
            // The question comes up inside this click, while this timer's call runs: another
            // timer answers it.
            inside.start();
            QTest::mouseClick(hub->apply_btn, Qt::LeftButton);
        } else if (auto* question = qobject_cast<QMessageBox*>(modal)) {
            // Yes ("Có" where the program's translations are installed).
            if (QAbstractButton* yes = question->button(QMessageBox::Yes)) {
                asked = true;
                // The level's start controls redrawn after the last tick, as a level start
                // prompt that comes due then does.
                w._sync_training_replay_lock_ui();
                QTest::mouseClick(yes, Qt::LeftButton);
                return;
            }
            others << question->text();
            question->reject();
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            others << dialog->windowTitle();
            dialog->reject();
        }
    };
    // Both timers share the handler. The first finds the hub; the second is started from inside
    // it, just before Apply is clicked.
    for (QTimer* timer : {&answer, &inside}) {
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, handle);
    }
    // Must be started before the click below, because that click does not return until the
    // practice centre is closed and only the timer can answer it.
    answer.start();
    QTest::mouseClick(w.training_manager_button(), Qt::LeftButton);
    answer.stop();
    inside.stop();
    EXPECT_EQ(others, QStringList());
    ASSERT_TRUE(hub_seen);
    ASSERT_TRUE(asked);
    ASSERT_FALSE(w.level_progress().training_on());
    ASSERT_FALSE(w._level_training_waiting_for_start());

    // The tick that was stopped earlier is now made by hand. It is the one that must give the
    // buttons back after training was switched off.
    w.update_lock_countdown();
    EXPECT_TRUE(w.run_pause_button()->isEnabled());
    // Being enabled is not enough for Play, as it was enabled before too; the hold for the level
    // start must be gone as well.
    EXPECT_FALSE(w.run_pause_button()->held_enabled_for_level_start());
    EXPECT_TRUE(w.forward_button()->isEnabled());
    ChartWidget* master = w.chart_list()[0];
    const std::optional<DateTime> before = master->current_time();
    ASSERT_TRUE(before);
    // A real click goes through the button's enabled state, so it also proves that forward is
    // usable and not only drawn that way.
    QTest::mouseClick(w.forward_button(), Qt::LeftButton);
    ASSERT_TRUE(master->current_time());
    EXPECT_GT(*master->current_time(), *before);
    take_shown_popups();
}

// ---- one-candle moves ----

TEST_F(ReplayControlTest, OneCandleMovesRefuseWithTheirPopupsAndRewindIsForwardOnlyInStrictMode) {
    ChartsWindow& w = loaded();
    // Both refuse with the same words; while its popup is shown the second adds no window.
    w.rewind_candles();
    EXPECT_EQ(popup_texts(w), std::vector<QString>{QString::fromUtf8("Chưa có biểu đồ nào để tua.")});
    w.forward_candles();
    EXPECT_EQ(popup_texts(w), std::vector<QString>{QString::fromUtf8("Chưa có biểu đồ nào để tua.")});
    // Removes the shown popup, so that the next refusal has to open its own. This proves that
    // forward refuses too, which the check before could not show.
    for (CustomPopup* popup : w.findChildren<CustomPopup*>()) delete popup;
    w.forward_candles();
    EXPECT_EQ(popup_texts(w), std::vector<QString>{QString::fromUtf8("Chưa có biểu đồ nào để tua.")});
    w.add_new_chart();
    w.add_new_chart();
    ChartWidget* master = w.chart_list()[0];
    // Only the running mark is set and taken back, so the refusal is tested without a timer moving
    // the candles in between.
    master->mark_backtest_running(true);
    w.forward_candles();
    master->mark_backtest_running(false);
    const std::vector<QString> shown_texts = popup_texts(w);
    EXPECT_EQ(std::count(shown_texts.begin(), shown_texts.end(),
                         QString::fromUtf8("Vui lòng dừng backtest trước khi tua nến.")),
              1);
    const auto before = master->current_time();
    // An offset of 30 minutes is set on purpose: the one-candle move puts the follower on the
    // master's own time and must leave the offset out.
    w.offset_field()->setText("30");
    w.forward_candles();
    EXPECT_GT(*master->current_time(), *before);
    EXPECT_EQ(w.master_replay_time(), master->current_time());
    EXPECT_EQ(w.chart_list()[1]->current_time(), master->current_time());  // aligned without the offset
    w.rewind_candles();
    // One candle back returns exactly to the time before the forward move.
    EXPECT_EQ(master->current_time(), before);

    // With the challenge on, rewind is refused with one more popup and the time stays, while
    // forward still moves.
    w.challenge_session()->start(std::nullopt, false, {});
    const size_t shown = popup_texts(w).size();
    w.rewind_candles();
    EXPECT_EQ(master->current_time(), before);
    EXPECT_EQ(popup_texts(w).size(), shown + 1);
    w.forward_candles();
    EXPECT_GT(*master->current_time(), *before);
}

// ---- end of the data ----

TEST_F(ReplayControlTest, EndOfDataReleasesTheLockOnceWithOnePopup) {
    ChartsWindow& w = loaded();
    w.add_new_chart();
    level_training(w, 2);
    // The symbol is stored in small letters and still holds for XAUUSD, so Play starts without
    // asking for a start point.
    w.level_progress().restore_replay_lock({true, "xauusd", "2024-03-04T12:07:00"});
    w.toggle_backtest();
    ASSERT_TRUE(w.chart_list()[0]->is_backtest_running());
    const size_t before = popup_texts(w).size();
    // Queues three end reports that run in the same flush. The first releases the lock and tells
    // the user; the other two must add no popup.
    for (int i = 0; i < 3; ++i) QTimer::singleShot(0, &w, [&] { w._handle_training_replay_end(); });
    flush();
    EXPECT_FALSE(w.chart_list()[0]->is_backtest_running());
    EXPECT_FALSE(w.equity_timer()->isActive());
    EXPECT_FALSE(w.level_progress().replay_lock().active);
    EXPECT_EQ(w.settings()->value("Settings", "training_replay_lock_active"), "False");
    EXPECT_EQ(popup_texts(w).size(), before + 1);
    // Outside a locked replay nothing happens.
    w.set_training_replay_end_told(false);
    w._handle_training_replay_end();
    EXPECT_EQ(popup_texts(w).size(), before + 1);
}

// ---- the level start-point lock ----

TEST_F(ReplayControlTest, ConfirmAsksOnlyWhenRequiredAndNotLockedAndCommitLocksTheSymbol) {
    ChartsWindow& w = loaded();
    int boxes = 0;
    bool accept = true;
    w.set_dialog(&WindowDialogs::exec_training_anchor_box, [&](QMessageBox& box) -> QAbstractButton* {
        // Counts the boxes and answers with the default button when accept is true, or with the
        // first other button when it is false.
        ++boxes;
        EXPECT_EQ(box.windowTitle(), QString::fromUtf8("Xác nhận mốc Level Training"));
        EXPECT_EQ(box.text(), QString::fromUtf8("<b>Bắt đầu luyện tập từ 2024-03-04 12:07:00?</b>"));
        EXPECT_EQ(box.defaultButton()->text(), QString::fromUtf8("BẮT ĐẦU LUYỆN TẬP"));
        for (QAbstractButton* b : box.buttons())
            if ((b == box.defaultButton()) == accept) return b;
        return nullptr;
    });
    const DateTime start = at(2024, 3, 4, 12, 7);
    // Training is off at this point, so the answer is yes at once and no box is shown.
    EXPECT_TRUE(w._confirm_training_replay_anchor(start));  // not required
    level_training(w, 3);
    // A missing start is refused without a box, even though the level requires one.
    EXPECT_FALSE(w._confirm_training_replay_anchor(std::nullopt));
    EXPECT_EQ(boxes, 0);
    EXPECT_TRUE(w._confirm_training_replay_anchor(start));
    accept = false;
    EXPECT_FALSE(w._confirm_training_replay_anchor(start));
    // Two boxes so far, one accepted and one declined. The calls with training off and without a
    // start added none.
    EXPECT_EQ(boxes, 2);

    // Confirming only asks; this call is the one that locks the symbol, stores the start and
    // updates the buttons.
    w._commit_training_replay_lock(start);
    EXPECT_TRUE(w._training_replay_locked_for_current_symbol());
    EXPECT_EQ(w.level_progress().replay_lock().anchor, "2024-03-04T12:07:00");
    EXPECT_EQ(w.settings()->value("Settings", "training_replay_lock_symbol"), "XAUUSD");
    EXPECT_EQ(w.update_chart_button()->text(), QString::fromUtf8("Đang luyện"));
    EXPECT_EQ(w.run_pause_button()->toolTip(), QString::fromUtf8("Chạy / Tạm dừng\n Phím tắt: Space"));
    // Once the symbol is locked, a new start is refused with a popup and the box is not opened
    // again, so the count stays at 2.
    EXPECT_FALSE(w._confirm_training_replay_anchor(start));
    EXPECT_EQ(boxes, 2);
    EXPECT_TRUE(popup_texts(w).back().startsWith(QString::fromUtf8("Mốc bắt đầu đang bị khóa trong Level Training.")));
}

TEST_F(ReplayControlTest, LoadingAnotherSymbolDropsTheLockAndPausesWhileAStartIsAwaited) {
    ChartsWindow& w = loaded();
    w.add_new_chart();
    level_training(w, 1);
    int guides = 0;
    // The comma counts the call first and then gives Rejected as the result.
    w.set_dialog(&WindowDialogs::exec_level_start_guide, [&](QDialog&) { return ++guides, int(QDialog::Rejected); });
    w.level_progress().restore_replay_lock({true, "XAUUSD", {}});
    w.loading_session()->name_symbol(" xauusd");
    // The blank and the small letters give the same key as the stored XAUUSD, so loading the same
    // symbol again does not cost the trader the lock.
    w._prepare_training_replay_for_loaded_symbol(" xauusd");  // the same key: kept
    EXPECT_TRUE(w.level_progress().replay_lock().active);

    // A running replay is needed here to see that dropping the lock also pauses it.
    w.chart_list()[0]->start_backtest(5);
    w.loading_session()->name_symbol("EURUSD");
    w._prepare_training_replay_for_loaded_symbol("EURUSD");
    EXPECT_FALSE(w.level_progress().replay_lock().active);
    EXPECT_EQ(w.settings()->value("Settings", "training_replay_lock_active"), "False");
    EXPECT_FALSE(w.chart_list()[0]->is_backtest_running());
    // The guide is not shown inside the call above but a little later, so the test lets events run
    // for 320 ms.
    run_events_for(320);
    EXPECT_EQ(guides, 1);
    // The same symbol again queues no second guide.
    w._prepare_training_replay_for_loaded_symbol("EURUSD");
    run_events_for(320);
    EXPECT_EQ(guides, 1);
}

// ---- the start notice ----

TEST_F(ReplayControlTest, StartNoticeWaitsForAnotherModalWindowWithOneRetry) {
    ChartsWindow& w = loaded();
    level_training(w, 1);
    QWidget other;
    QWidget* modal = &other;
    // The window asks this hook which modal window is open, so the test can make one appear and
    // vanish without showing any.
    w.set_dialog(&WindowDialogs::active_modal_widget, [&] { return modal; });
    int guides = 0;
    w.set_dialog(&WindowDialogs::exec_level_start_guide, [&](QDialog&) { return ++guides, int(QDialog::Rejected); });
    // Two requests while another modal window is open. Both are put off, and they share one retry,
    // which is why a single guide follows.
    w._show_training_start_notice();
    w._show_training_start_notice();
    EXPECT_TRUE(w.level_start_notice_scheduled());
    EXPECT_EQ(guides, 0);
    // The other window is gone before the retry comes due, so the guide can open within the 520 ms
    // that follow.
    modal = nullptr;
    run_events_for(520);
    EXPECT_EQ(guides, 1);
    // The scheduled mark is dropped after the retry, so a later notice can be put off again.
    EXPECT_FALSE(w.level_start_notice_scheduled());
}

TEST_F(ReplayControlTest, StartGuideShowsItsStepsAndMovesTheFocusOnAccept) {
    ChartsWindow& w = loaded();
    level_training(w, 1);
    struct Row {
        bool data;
        const char* primary;
        const char* first_badge;
    };
    // With data loaded the first step is already done: its badge is a tick and the main button
    // leads to the date. Without data the badge is 01 and the button leads to the data selector.
    const Row rows[] = {{true, "ĐẾN CHỖ CHỌN NGÀY  →", "✓"}, {false, "CHỌN DỮ LIỆU  →", "01"}};
    for (const Row& row : rows) {
        if (!row.data) w.processor()->set_data(nullptr);
        QString primary_text, badge;
        int min_width = 0, max_width = 0;
        // Reads the texts and widths while the dialog exists, since the dialog belongs to the
        // notice call and may be gone afterwards. Accepted is returned so that the focus move
        // runs.
        w.set_dialog(&WindowDialogs::exec_level_start_guide, [&](QDialog& d) {
            primary_text = d.findChild<QPushButton*>("StartGuidePrimary")->text();
            const auto steps = d.findChildren<QFrame*>("StartGuideStep");
            EXPECT_EQ(steps.size(), 3);
            badge = steps[0]->findChildren<QLabel*>()[0]->text();
            min_width = d.minimumWidth();
            max_width = d.maximumWidth();
            return int(QDialog::Accepted);
        });
        w._show_training_start_notice();
        EXPECT_EQ(primary_text, QString::fromUtf8(row.primary));
        EXPECT_EQ(badge, QString::fromUtf8(row.first_badge));
        EXPECT_EQ(min_width, 470);
        EXPECT_EQ(max_width, 555);
        // The target follows the button's text: the date field when there is data, the data
        // selector when there is none.
        QWidget* target = row.data ? static_cast<QWidget*>(w.start_date_field()) : static_cast<QWidget*>(w.data_selector());
        EXPECT_EQ(target->focusPolicy(), Qt::StrongFocus);
    }
    // An error inside the dialog still lets the guide open later.
    w.set_dialog(&WindowDialogs::exec_level_start_guide, [](QDialog&) -> int { throw std::runtime_error("dialog"); });
    EXPECT_THROW(w._show_training_start_notice(), std::runtime_error);
    // The open mark has to be cleared on the way out of an exception too. If it stayed set, no
    // later guide could be shown.
    EXPECT_FALSE(w.level_start_guide_open());
}

// ---- strict mode ----

TEST_F(ReplayControlTest, RandomAnchorKeepsFortyDaysAndFallsOnAWholeMinute) {
    // The start must leave at least 40 days of data where the range allows it and begin no earlier
    // than one day in. Shorter ranges fall back to their first half, and no data gives no start.
    ChartsWindow& w = loaded();
    EngineRandom seeded(7);
    ScopedRandom pin(seeded);
    struct Row {
        DateTime first, last;
        std::optional<DateTime> exact;  // the start without a random draw
        double min_days;
    };
    // Begins 30 seconds past the minute, so that a drawn start which was not brought to a whole
    // minute would be noticed.
    const DateTime t0 = at(2024, 1, 1, 0, 0, 30);
    const Row rows[] = {
        {t0, t0.add_seconds(100 * 86400.0), std::nullopt, 40.0},
        {t0, t0.add_seconds(41 * 86400.0), t0.add_seconds(86400.0), 40.0},  // exactly 40 days from min_anchor
        {t0, t0, t0, 0.0},
    };
    // For the 41-day range the earliest start, one day in, is also the latest that leaves 40 days.
    // Nothing is left to draw, and the start keeps its 30 seconds. A range of no length gives its
    // only time and 0 days.
    for (const Row& row : rows) {
        w.processor()->set_source_range(row.first, row.last);
        const auto [anchor, days] = w._choose_fund_challenge_random_anchor();
        ASSERT_TRUE(anchor);
        EXPECT_GE(days, row.min_days);
        if (row.exact) {
            EXPECT_EQ(*anchor, *row.exact);
        } else {
            EXPECT_EQ(anchor->micros() % 60'000'000, 0);
            // One day after the first time is 00:00:30. Bringing that down to the whole minute
            // gives 00:00:00, so the lower bound allows 30 seconds less.
            EXPECT_GE(*anchor, t0.add_seconds(86400.0 - 30));
            EXPECT_LE(*anchor, row.last.add_seconds(-40 * 86400.0));
        }
    }
    // A short range: the start lies in the first half after the first time.
    w.processor()->set_source_range(t0, t0.add_seconds(86400.0));
    const auto [anchor, days] = w._choose_fund_challenge_random_anchor();
    EXPECT_LE(*anchor, t0.add_seconds(43200.0));
    EXPECT_GE(days, 0.5);
    w.processor()->set_data(nullptr);
    EXPECT_FALSE(w._choose_fund_challenge_random_anchor().first);
}

TEST_F(ReplayControlTest, StrictActivationLocksTheSourceAndClearingEmptiesTheKeys) {
    ChartsWindow& w = loaded();
    write_file(*w.processor()->current_file(), "x");
    w.processor()->set_source_range(at(2024, 3, 4), at(2024, 3, 5, 23, 59));
    // Refused while the challenge is off, and the check below makes sure that no source was locked
    // on the way.
    EXPECT_FALSE(w._activate_fund_challenge_strict_mode(true));  // the challenge is off
    EXPECT_FALSE(w.settings()->has_section("FundChallenge") &&
                 !w.settings()->value("FundChallenge", "locked_source").value_or("").isEmpty());
    w.challenge_session()->start(std::nullopt, false, {});
    w.set_random_jump(true);
    // An offset other than 0, so that setting it to 0 and giving it back later can both be seen.
    w.offset_field()->setText("15");
    ASSERT_TRUE(w._activate_fund_challenge_strict_mode(true));
    EXPECT_EQ(w.settings()->value("FundChallenge", "locked_source"), *w.processor()->current_file());
    EXPECT_FALSE(w.settings()->value("FundChallenge", "random_anchor").value_or("").isEmpty());
    // Activation turns the random jumps off, which the test had switched on before.
    EXPECT_FALSE(w.random_jump_on());
    // The mark for the window's own replay move must be down again after activation. If it stayed
    // up, later moves would pass as the window's own.
    EXPECT_FALSE(w.challenge_replay_change_internal());
    EXPECT_EQ(w.offset_field()->text(), "0");
    EXPECT_TRUE(w.offset_field()->isReadOnly());
    EXPECT_FALSE(w.data_selector()->isEnabled());
    EXPECT_FALSE(w.rewind_button()->isEnabled());
    EXPECT_TRUE(saved_settings().contains("locked_source"));
    // The field now shows 0. Saving it again at a second sync would overwrite the remembered 15
    // and the trader's offset would be lost.
    w._sync_fund_challenge_strict_ui();  // a second sync keeps the saved offset
    EXPECT_EQ(w.offset_before_strict_mode(), "15");

    w.challenge_session()->stop();
    // The challenge and the engine's funding lock are both off before the state is cleared, so the
    // controls are free to open again.
    engine_of(*w.trading_desk()).lock_funding_enabled = false;
    w._clear_fund_challenge_strict_state();
    EXPECT_EQ(w.settings()->value("FundChallenge", "locked_source"), "");
    EXPECT_EQ(w.settings()->value("FundChallenge", "random_anchor"), "");
    EXPECT_EQ(w.offset_field()->text(), "15");
    EXPECT_FALSE(w.offset_field()->isReadOnly());
    // The remembered offset is given up once it is back in the field, so the next activation saves
    // a fresh one.
    EXPECT_FALSE(w.offset_before_strict_mode());
    EXPECT_TRUE(w.data_selector()->isEnabled());
    EXPECT_TRUE(w.rewind_button()->isEnabled());
}

TEST_F(ReplayControlTest, StrictStartRefusesWithoutDataOrWhileALoadRuns) {
    ChartsWindow& w = loaded();
    w.challenge_session()->start(std::nullopt, false, {});
    {
        // Takes the ticks before the load is held, because they are put into the processor again
        // while it runs. The refusal then comes from the running load and not from missing data.
        const TickFrame data = w.processor()->data();
        HeldLoad held(*w.loading_session());
        w.processor()->set_data(data);  // the held load's processor, with the ticks on the chart
        // With false the check answers without a popup. The activation below refuses for the same
        // reason but tells the user.
        EXPECT_FALSE(w._fund_challenge_can_start_strict(false));
        EXPECT_TRUE(popup_texts(w).empty());
        EXPECT_FALSE(w._activate_fund_challenge_strict_mode(true));
        EXPECT_TRUE(popup_texts(w).back().startsWith(QString::fromUtf8("Đang có tác vụ tải/cập nhật dữ liệu.")));
    }
    // The held load ends with the block, but its loader goes away only as events run. Without this
    // wait the next check could still refuse because of the load.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.loading_session()->loader() == nullptr; }, 10000));
    w.processor()->set_data(nullptr);
    EXPECT_FALSE(w._fund_challenge_can_start_strict(true));
    EXPECT_TRUE(popup_texts(w).back().startsWith(QString::fromUtf8("Hãy tải và chọn một mã dữ liệu")));
}

// A new challenge on data that gives no start point changes nothing: the source lock, the random
// jumps, the level's start-point lock and the running replay stay as they were, and one popup
// says why.
TEST_F(ReplayControlTest, StrictStartWithoutAStartPointLeavesEverythingAsItWas) {
    ChartsWindow& w = loaded();
    write_file(*w.processor()->current_file(), "x");
    w.add_new_chart();
    ChartWidget* chart = w.chart_list()[0];
    w.challenge_session()->start(std::nullopt, false, {});
    w.set_random_jump(true);
    w.level_progress().restore_replay_lock({true, "XAUUSD", "2024-03-04T12:07:00"});
    // Marked as running so the test can see that a refused start does not pause the replay.
    chart->mark_backtest_running(true);
    // The frame has prices but no time column, and the source range is emptied below, so there is
    // data but nothing to choose a start from.
    w.processor()->set_data(frame::Frame::make({frame::Column::from_float64("bid", {2000.0, 2000.5})}));
    w.processor()->set_source_range(std::nullopt, std::nullopt);

    EXPECT_FALSE(w._activate_fund_challenge_strict_mode(true));
    EXPECT_EQ(w.settings()->value("FundChallenge", "locked_source").value_or(""), "");
    EXPECT_EQ(w.settings()->value("FundChallenge", "random_anchor").value_or(""), "");
    EXPECT_TRUE(w.random_jump_on());
    EXPECT_TRUE(w.level_progress().replay_lock().active);
    EXPECT_EQ(w.level_progress().replay_lock().anchor, "2024-03-04T12:07:00");
    EXPECT_TRUE(chart->is_backtest_running());
    // Compares the whole list, so a second popup or another text would fail too.
    EXPECT_EQ(popup_texts(w), std::vector<QString>{QString::fromUtf8("Không tìm được mốc dữ liệu hợp lệ để bắt đầu Challenge.")});
}

// A start whose move of the replay to the hidden point fails puts back what it had changed (the
// source lock, the stored start point, the level's start-point lock and the random jumps),
// switches the challenge off and says so once.
TEST_F(ReplayControlTest, StrictStartWhoseReplayMoveFailsPutsTheLocksBack) {
    // Fails at the move of the replay itself, when the source and the locks have already been
    // changed, which is the point where putting them back matters.
    class RefusingStart final : public ChartsWindow {
    public:
        using ChartsWindow::ChartsWindow;
        void _safe_set_start_date(const QDateTime&) override { throw Error(QStringLiteral("ngày bắt đầu bị từ chối")); }
    };
    // The window is built here because loaded() makes its own. It is kept in the fixture's
    // charts_window, and the rest of the setup is repeated by hand.
    charts_window = std::make_unique<RefusingStart>(options());
    ChartsWindow& w = *charts_window;
    load(w, two_days());
    w.processor()->set_current_file(dir.path() + "/XAUUSD.parquet");
    write_file(*w.processor()->current_file(), "x");
    w.processor()->set_source_range(at(2024, 3, 4), at(2024, 3, 5, 23, 59));
    w.loading_session()->name_symbol("XAUUSD");
    level_training(w, 5);
    w.level_progress().restore_replay_lock({true, "XAUUSD", "2024-03-04T12:07:00"});
    w.set_random_jump(true);
    // The switch is also written to the settings, so the test can check that both the window and
    // the stored value come back.
    w.settings()->set("Settings", "random_jump_enabled", "True");
    w.challenge_session()->start(std::nullopt, false, {});
    w.settings()->ensure_section("FundChallenge");
    w.settings()->set("FundChallenge", "enabled", "True");

    // The start is only queued here and runs in the flush. Its exception must be handled inside
    // that queued call, since no caller is left to catch it.
    w._start_fund_challenge_strict_later(true);
    flush();
    EXPECT_EQ(w.settings()->value("FundChallenge", "locked_source").value_or(""), "");
    EXPECT_EQ(w.settings()->value("FundChallenge", "random_anchor").value_or(""), "");
    EXPECT_TRUE(w.level_progress().replay_lock().active);
    EXPECT_EQ(w.level_progress().replay_lock().symbol, "XAUUSD");
    EXPECT_EQ(w.level_progress().replay_lock().anchor, "2024-03-04T12:07:00");
    EXPECT_EQ(w.settings()->get("Settings", "training_replay_lock_active"), "True");
    EXPECT_TRUE(w.random_jump_on());
    EXPECT_EQ(w.settings()->get("Settings", "random_jump_enabled"), "True");
    EXPECT_FALSE(w.fund_challenge_on());
    // The mark for the window's own move must be cleared on the failing path as well.
    EXPECT_FALSE(w.challenge_replay_change_internal());
    EXPECT_EQ(popup_texts(w), std::vector<QString>{QString::fromUtf8(
                                  "Không thể chuyển Replay tới mốc bắt đầu của Challenge:\nngày bắt đầu bị từ chối\n\nNguồn "
                                  "dữ liệu, mốc Replay và khóa luyện tập được giữ như trước.")});
}

TEST_F(ReplayControlTest, TimePrivacyFollowsTheThreeSwitchesAndSkipsAnUnchangedChart) {
    ChartsWindow& w = loaded();
    w.add_new_chart();
    ChartWidget* chart = w.chart_list()[0];
    struct Row {
        bool strict, training, hide;
        bool hide_flag, price_shown, time_shown;
        int right, bottom;
    };
    // The time axis shows only when all three switches are off. The privacy flag is set by strict
    // or training. Prices go away with hide, except in the third row, where training is on and
    // keeps them shown. The last row repeats the first, to see that everything comes back.
    const Row rows[] = {{false, false, false, false, true, true, 50, 30}, {true, false, false, true, true, false, 50, 0},
                        {false, true, true, true, true, false, 50, 0},    {false, false, true, false, false, false, 0, 0},
                        {true, false, true, true, false, false, 0, 0},    {false, false, false, false, true, true, 50, 30}};
    for (const Row& row : rows) {
        w.level_progress().restore_training_on(row.training);
        w.set_hide_labels_axes(row.hide);
        w._apply_fund_challenge_time_privacy(row.strict);
        EXPECT_EQ(chart->fund_challenge_hide_time_axis(), row.hide_flag);
        EXPECT_EQ(chart->candle_plot()->isAxisShown("right"), row.price_shown);
        EXPECT_EQ(chart->candle_plot()->isAxisShown("bottom"), row.time_shown);
        EXPECT_EQ(chart->last_candle_label()->isVisible(), row.price_shown);
        EXPECT_EQ(chart->fixed_grid()->margin_right, row.right);
        EXPECT_EQ(chart->fixed_grid()->margin_bottom, row.bottom);
    }
    // A second call with the same switches writes no margin and touches no axis.
    chart->fixed_grid()->margin_bottom = 7;
    chart->candle_plot()->hideAxis("right");
    w._apply_fund_challenge_time_privacy(false);
    EXPECT_EQ(chart->fixed_grid()->margin_bottom, 7);
    EXPECT_FALSE(chart->candle_plot()->isAxisShown("right"));
}

TEST_F(ReplayControlTest, StrictModeLeavesTheTimeOutOfTheLastCandleLabel) {
    ChartsWindow& w = loaded();
    w.add_new_chart();
    ChartWidget* chart = w.chart_list()[0];
    chart->update_plot(true);
    EXPECT_TRUE(chart->last_candle_label()->toPlainText().startsWith("Time: "));
    w.challenge_session()->start(std::nullopt, false, {});
    // Draws the candles again after the challenge started, since the label is written while
    // drawing. It now begins with the prices and not with the time.
    chart->draw_candlestick(nullptr, true);
    EXPECT_TRUE(chart->last_candle_label()->toPlainText().startsWith("O: ")) << chart->last_candle_label()->toPlainText().toStdString();
}

// The start-date controls follow the lock as its owner announces it, with no call of the window's.
TEST_F(ReplayControlTest, StartControlsFollowTheLocksAnnouncements) {
    ChartsWindow& w = loaded();
    level_training(w, 3);
    // One sync sets the waiting display. From here on the test calls only the lock's owner, so any
    // change of the controls must come from its announcements.
    w._sync_training_replay_lock_ui();
    ASSERT_EQ(w.update_chart_button()->text(), QString::fromUtf8("BẮT ĐẦU LV"));
    w.level_progress().lock_replay("XAUUSD", at(2024, 3, 4, 12, 7));
    EXPECT_EQ(w.update_chart_button()->text(), QString::fromUtf8("Đang luyện"));
    EXPECT_FALSE(w.start_date_field()->isEnabled());
    EXPECT_FALSE(w.replay_point_button()->isEnabled());
    w.level_progress().clear_replay_lock();
    EXPECT_EQ(w.update_chart_button()->text(), QString::fromUtf8("BẮT ĐẦU LV"));
    EXPECT_TRUE(w.start_date_field()->isEnabled());
    EXPECT_TRUE(w.replay_point_button()->isEnabled());
}

TEST_F(ReplayControlTest, LevelDisplayShowsTheApplyButtonStateAndDropsAStaleLock) {
    ChartsWindow& w = loaded();
    level_training(w, 3);
    w.processor()->set_data(nullptr);
    // The sync must cope with a window that has no sell button; the tooltip is still checked on
    // the buy button.
    w.set_sell_button(nullptr);
    w._sync_training_replay_lock_ui();
    EXPECT_FALSE(w.start_date_field()->isEnabled());
    EXPECT_FALSE(w.update_chart_button()->isEnabled());
    // Without data the date field and the apply button are disabled, but the replay point button
    // stays usable.
    EXPECT_TRUE(w.replay_point_button()->isEnabled());
    EXPECT_EQ(w.update_chart_button()->text(), QString::fromUtf8("BẮT ĐẦU LV"));
    EXPECT_EQ(w.update_chart_button()->width(), 112);
    EXPECT_TRUE(w.update_chart_button()->font().bold());
    EXPECT_TRUE(w.run_pause_button()->toolTip().startsWith(QString::fromUtf8("🔒 Chưa bắt đầu Level")));
    EXPECT_TRUE(w.buy_button()->toolTip().startsWith(QString::fromUtf8("🔒 Chưa bắt đầu Level")));

    w.level_progress().restore_training_on(false);
    // An active lock with training off is stale. The next sync drops it, writes False to the
    // settings and puts the apply button back to its normal text and width.
    w.level_progress().restore_replay_lock({true, "XAUUSD", {}});
    w._sync_training_replay_lock_ui();
    EXPECT_FALSE(w.level_progress().replay_lock().active);
    EXPECT_EQ(w.settings()->value("Settings", "training_replay_lock_active"), "False");
    EXPECT_EQ(w.update_chart_button()->text(), QString::fromUtf8("Cập nhật"));
    EXPECT_EQ(w.update_chart_button()->width(), 68);

    // Strict mode wins over the level display.
    w.challenge_session()->start(std::nullopt, false, {});
    // Training is off by now, so the hidden apply button and the tooltip of the date field come
    // from strict mode alone.
    w._sync_training_replay_lock_ui();
    EXPECT_FALSE(w.update_chart_button()->isEnabled());
    EXPECT_TRUE(w.update_chart_button()->isHidden());
    EXPECT_TRUE(w.start_date_field()->toolTip().startsWith(QString::fromUtf8("Đã khóa trong Luyện Thi Quỹ.")));
}

}  // namespace
}  // namespace tessaro::test
