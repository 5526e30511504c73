// The orderly close of the main window: both paths, the order of the saves, the cancel, the
// failures that still save, and a worker that does not stop in time.

#include "chart_window_fixtures.h"

#include "platform/base/error.h"

#include <QCloseEvent>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace tessaro::test {
namespace {

// Replaces the review and the saving steps with entries in a list, so that a test can compare the
// order of a whole close and make any one step fail.
class ClosingWindow : public ChartsWindow {
public:
    using ChartsWindow::ChartsWindow;
    std::vector<QString> calls;
    bool confirm = true;
    QString fail_at;  // the recorded step that throws

    void record(const QString& step) {
        calls.push_back(step);
        // The step is entered before it throws, so a failing step still appears in the list, and
        // what follows it shows how the close carried on.
        if (step == fail_at) throw Error(step);
    }
    std::pair<bool, QVariantMap> _show_exit_quick_review(bool is_running) override {
        record(is_running ? "review:running" : "review");
        return {confirm, QVariantMap{{"session_id", "s1"}}};
    }
    void flush_pending_candles_if_needed() override {
        // The entry carries the practice mode and the state of the countdown at the time of the
        // call, which shows whether the training was already reset when the flush ran.
        record("flush:" + practice_mode() + (training_countdown()->isActive() ? ":timer" : ""));
    }
    void _record_usage_session(const QVariantMap& current) override {
        record("journal:" + current.value("session_id").toString());
    }
    void save_workspace_v2(bool clean, bool force) override {
        // The running state is read at the moment of the save. The suffix therefore appears only
        // if the workspace is saved while the chart still exists and its replay is still marked as
        // running. The two digits are the clean and force arguments.
        const bool running = !chart_list().empty() && chart_list()[0]->is_backtest_running();
        record(QString("workspace:%1%2%3").arg(clean).arg(force).arg(running ? ":running" : ""));
    }
    void save_symbol_state_for_current_file(bool save_time) override { record(QString("symbol:%1").arg(save_time)); }
};

// A worker that ignores every request to stop until it is released.
class StubbornWorker : public QThread {
public:
    using QThread::QThread;
    // Atomic because the test's thread sets it while the worker's loop reads it. The loop has no
    // event loop and doesn't look at interruption requests, so this flag is the only way out.
    std::atomic<bool> released{false};
    void run() override {
        while (!released) QThread::msleep(2);
    }
};

class CloseTest : public ChartWindowTest {
protected:
    ClosingWindow& closing() {
        charts_window = std::make_unique<ClosingWindow>(options());
        auto& w = static_cast<ClosingWindow&>(*charts_window);
        load(w, two_days());
        set_start(w, at(2024, 3, 5, 12));
        w.add_new_chart();
        flush();
        return w;
    }
    bool close(ClosingWindow& w) {
        // A close event starts out accepted, so false here means that the handler refused it.
        QCloseEvent event;
        w.closeEvent(&event);
        return event.isAccepted();
    }
};

TEST_F(CloseTest, PersistingCloseRunsItsStepsInOrder) {
    ClosingWindow& w = closing();
    w.set_practice_mode(QString::fromUtf8("Dễ"));
    w.set_reaction_started(true);
    w.set_training_started_at(at(2024, 3, 5));
    w.training_countdown()->start(1000);
    w.equity_timer()->start(1000);
    w.chart_list()[0]->mark_backtest_running(true);
    // The settings file is removed first, so finding it after the close proves that the close
    // wrote it.
    QFile::remove(w.settings_path());
    QPointer<ChartWidget> chart = w.chart_list()[0];

    EXPECT_TRUE(close(w));
    // The level's count after the per-file state that holds the closes it counts.
    EXPECT_EQ(w.calls, (std::vector<QString>{"review:running", "journal:s1", "workspace:11:running", "symbol:1",
                                             QString::fromUtf8("flush:Bình thường")}));
    EXPECT_EQ(w.practice_mode(), QString::fromUtf8("Bình thường"));
    EXPECT_FALSE(w.reaction_started());
    EXPECT_FALSE(w.training_started_at());
    EXPECT_FALSE(w.equity_timer()->isActive());
    EXPECT_TRUE(w.closing());
    EXPECT_TRUE(w.chart_list().empty());
    EXPECT_TRUE(w.chart_area()->subWindowList().isEmpty());
    EXPECT_TRUE(QFile::exists(w.settings_path()));
    flush();
    EXPECT_TRUE(chart.isNull());
}

TEST_F(CloseTest, CancelledReviewLeavesEverythingAsItWas) {
    ClosingWindow& w = closing();
    w.confirm = false;
    w.equity_timer()->start(1000);
    EXPECT_FALSE(close(w));
    // The review is the only step that ran. A cancel has to be decided before anything is stopped,
    // saved or marked as closing, since the user goes on working in the same window.
    EXPECT_EQ(w.calls, (std::vector<QString>{"review"}));
    EXPECT_FALSE(w.closing());
    EXPECT_TRUE(w.equity_timer()->isActive());
    EXPECT_EQ(w.chart_list().size(), 1u);
    EXPECT_EQ(w.chart_area()->subWindowList().size(), 1);
}

TEST_F(CloseTest, FailuresBeforeTheSavesStillSaveTheRun) {
    struct Row {
        const char* fail_at;
        bool vn_restart;
        std::vector<QString> expected;
    };
    // A review that throws counts as neither a cancel nor an answer: the close goes on, and the
    // journal gets an empty session id because no result came back.
    const Row rows[] = {
        {"review", false, {"review", "journal:", "workspace:11", "symbol:1", QString::fromUtf8("flush:Bình thường")}},
        {"flush:Bình thường", false,
         {"review", "journal:s1", "workspace:11", "symbol:1", QString::fromUtf8("flush:Bình thường")}},
        {"journal:s1", false, {"review", "journal:s1", "workspace:11", "symbol:1", QString::fromUtf8("flush:Bình thường")}},
        // A failed workspace save skips the symbol state; the settings are still written.
        {"workspace:11", false, {"review", "journal:s1", "workspace:11", QString::fromUtf8("flush:Bình thường")}},
        // After a restart for the displayed time zone the dialog saved the symbol state itself.
        {"", true, {"review", "journal:s1", "workspace:11", QString::fromUtf8("flush:Bình thường")}},
    };
    for (const Row& row : rows) {
        ClosingWindow& w = closing();
        w.fail_at = QString::fromUtf8(row.fail_at);
        // The second argument hands back the window's present value, so each row varies only the
        // restart mark.
        w.mark_restart_for_time_setting(row.vn_restart, w.vietnam_time_before_restart());
        QFile::remove(w.settings_path());
        EXPECT_TRUE(close(w)) << row.fail_at;
        EXPECT_EQ(w.calls, row.expected) << row.fail_at;
        EXPECT_TRUE(QFile::exists(w.settings_path())) << row.fail_at;
        EXPECT_TRUE(w.chart_list().empty()) << row.fail_at;
        // Each row needs a window of its own, so the old one is destroyed and its pending
        // deletions are run before the next is built.
        charts_window.reset();
        flush();
    }
}

TEST_F(CloseTest, CloseWithoutPersistenceStopsTimersAndWritesNothing) {
    ClosingWindow& w = closing();
    w.set_skip_persistence_on_close(true);
    w.equity_timer()->start(1000);
    w.autosave_timer()->start(1000);
    QFile::remove(w.settings_path());
    EXPECT_TRUE(close(w));
    // Not even the review is shown on this path. The charts also stay in place, unlike in the
    // persisting close, which removes them.
    EXPECT_TRUE(w.calls.empty());
    EXPECT_TRUE(w.closing());
    EXPECT_FALSE(w.equity_timer()->isActive());
    EXPECT_FALSE(w.autosave_timer()->isActive());
    EXPECT_FALSE(QFile::exists(w.settings_path()));
    EXPECT_EQ(w.chart_list().size(), 1u);
    EXPECT_EQ(w.chart_area()->subWindowList().size(), 1);
}

TEST_F(CloseTest, AWorkerThatOutlivesItsWaitIsHandedToAReaper) {
    for (bool persist : {true, false}) {
        ClosingWindow& w = closing();
        w.set_skip_persistence_on_close(!persist);
        // Both paths have their own waiting time, and both are cut to 20 ms so that the stubborn
        // worker outlasts it quickly.
        w.set_close_thread_wait_ms(20);
        w.set_close_thread_wait_no_persistence_ms(20);
        auto* quick = new StubbornWorker(&w);
        quick->released = true;
        auto* stubborn = new StubbornWorker(&w);
        QPointer<QThread> watched(stubborn);
        quick->start();
        stubborn->start();
        // This worker is released before it starts, so it has finished by the time it is
        // registered. The close has to cope with a finished and a running worker in the same list.
        quick->wait();
        w.loading_session()->register_worker(quick);
        w.loading_session()->register_worker(stubborn);
        EXPECT_TRUE(close(w)) << persist;
        EXPECT_TRUE(w.loading_session()->workers().empty());
        EXPECT_TRUE(stubborn->isInterruptionRequested());
        EXPECT_EQ(stubborn->parent(), nullptr);  // the window going away does not destroy it
        // The window is destroyed while the stubborn thread is still running. Qt ends the program
        // when a running QThread is destroyed, so the worker must no longer be a child of the
        // window here.
        charts_window.reset();
        stubborn->released = true;
        // Waits in steps of 5 ms, at most 200 of them or about one second. The flush runs the
        // pending deletions, and the loop ends early once the worker is gone.
        for (int i = 0; i < 200 && watched; ++i) {
            QThread::msleep(5);
            flush();
        }
        EXPECT_TRUE(watched.isNull()) << persist;
    }
}

}  // namespace
}  // namespace tessaro::test
