// A request from outside to end the program, SIGTERM raised in the test process, through the real
// window: its close's saves without the exit review, once however many signals come; a request
// during the trader's own close leaves that close to finish, and closes the window after it when
// that close kept it open; a request while the exit review is open ends the review as a confirmed
// exit, and a booking made under the review is kept either way. And the end of the program at each
// moment of the start: it writes nothing of what the start has not yet taken from the files.

#include "chart_window_fixtures.h"
#include "data_loading_fixtures.h"
#include "held_load.h"

#include "common/window_save_seam.h"

#include "app/startup/orderly_termination.h"
#include "platform/desktop/termination_watch.h"
#include "support/json.h"
#include "trading/trading_system.h"

#include <QApplication>
#include <QFileInfo>
#include <QSemaphore>

#include <csignal>

namespace tessaro::test {
namespace {

// Only a hang reaches this bound.
constexpr int CLOSE_BOUND_MS = 10000;

class OrderlyTermination : public StateFolderTest {
protected:
    void TearDown() override {
        StateFolderTest::TearDown();
        // The end of the program asked the application to quit.
        clear_application_quit();
    }
    ChartsWindow& trading_window() {
        ChartsWindow& w = window_on_file(QStringLiteral("/data/XAUUSD_2024.parquet"));
        w.set_dialog(&WindowDialogs::exec_exit_review, [this](QDialog&) {
            ++reviews;
            return int(QDialog::Accepted);
        });
        return w;
    }
    static std::unique_ptr<tessaro::OrderlyTermination> watch(ChartsWindow& w) {
        return install_orderly_termination(*static_cast<QApplication*>(QCoreApplication::instance()), w);
    }
    QString mark() const { return working() + "/user/session.open"; }
    static bool clean_shutdown_saved(ChartsWindow& w) {
        const json::Document doc = json::parse(read_file(*w._workspace_path_for_file()), {.allow_nan_inf = true});
        return doc.IsObject() && doc.HasMember("clean_shutdown") && doc["clean_shutdown"].GetBool();
    }
    // The application's loop after the end of the program was asked for: its code, 1 when it did
    // not end. The loops after it run again.
    static int program_end_code() {
        QEventLoop loop;
        QTimer::singleShot(CLOSE_BOUND_MS, &loop, [&loop] { loop.exit(1); });
        const int code = loop.exec();
        clear_application_quit();
        return code;
    }
    // The next start's restore of `data_file`'s saved state, run to its end: the open positions
    // and the closed trades it brings back.
    std::pair<size_t, size_t> restored_positions_and_trades(const QString& data_file) {
        ChartsWindow& w = make_charts_window();
        load(w, two_days());
        w.processor()->set_current_file(data_file);
        set_start(w, at(2024, 3, 5, 12));
        w.restore_after_load();
        EXPECT_TRUE(run_loop_until([&] { return !w.restore_runs().under_way(); }, CLOSE_BOUND_MS));
        const std::pair<size_t, size_t> account{w.engine()->positions().size(), w.engine()->trade_history().size()};
        take_shown_popups();
        charts_window.reset();
        flush();
        QFile::remove(mark());
        return account;
    }

    int reviews = 0;
};

#ifndef Q_OS_WIN
TEST_F(OrderlyTermination, SignalsCloseTheWindowOnceWithItsSaves) {
    ChartsWindow& w = trading_window();
    ASSERT_TRUE(w.isVisible());
    ASSERT_TRUE(QFileInfo::exists(mark()));
    const auto ending = watch(w);
    ASSERT_TRUE(ending->installed());
    std::raise(SIGTERM);
    std::raise(SIGTERM);

    EXPECT_TRUE(run_loop_until([&] { return !w.isVisible(); }, CLOSE_BOUND_MS));
    EXPECT_TRUE(w.closing());
    EXPECT_EQ(reviews, 0);
    EXPECT_TRUE(clean_shutdown_saved(w));
    EXPECT_FALSE(QFileInfo::exists(mark()));
}

// A request that comes while the window is being made waits for it: once the window is there,
// it closes with its saves as at any other time.
TEST_F(OrderlyTermination, ARequestBeforeTheWindowIsThereClosesItOnceItIs) {
    tessaro::OrderlyTermination ending(*static_cast<QApplication*>(QCoreApplication::instance()));
    ASSERT_TRUE(ending.installed());
    std::raise(SIGTERM);
    // The watch reads the request from the event loop, with no window to close yet.
    QCoreApplication::processEvents();
    ChartsWindow& w = trading_window();
    ASSERT_TRUE(w.isVisible());
    ending.attach(w);

    EXPECT_TRUE(run_loop_until([&] { return !w.isVisible(); }, CLOSE_BOUND_MS));
    EXPECT_TRUE(w.closing());
    EXPECT_EQ(reviews, 0);
    EXPECT_TRUE(clean_shutdown_saved(w));
    EXPECT_FALSE(QFileInfo::exists(mark()));
}

TEST_F(OrderlyTermination, ARequestDuringTheTradersCloseWaitsForIt) {
    ChartsWindow& w = trading_window();
    const auto ending = watch(w);
    w.set_closing(true);  // the trader's close, its question open
    std::raise(SIGTERM);
    EXPECT_FALSE(run_loop_until([&] { return !w.isVisible(); }, 5 * CLOSE_UNDER_WAY_POLL_MS));
    EXPECT_TRUE(QFileInfo::exists(mark()));

    w.set_closing(false);  // that close kept the window
    EXPECT_TRUE(run_loop_until([&] { return !w.isVisible(); }, CLOSE_BOUND_MS));
    EXPECT_EQ(reviews, 0);
    EXPECT_TRUE(clean_shutdown_saved(w));
    EXPECT_FALSE(QFileInfo::exists(mark()));
}

// The trader closes the window while the replay runs; the exit review is open and the replay runs
// on under it, where the stop of the open position closes it. Killed then, the program has kept
// that close: the booked save wrote it under the review, and the next start brings it back. Asked
// to end then, the program ends the review as a confirmed exit, closes with its saves and ends
// with 0.
TEST_F(OrderlyTermination, ABookingUnderTheExitReviewOutlivesAKillAndAnEndFromOutside) {
    for (const bool killed : {true, false}) {
        SCOPED_TRACE(killed ? "killed under the review" : "ended from outside under the review");
        reviews = 0;
        QString data_file;
        {
            ChartsWindow& w = trading_window();
            data_file = *w.processor()->current_file();
            const QString workspace_path = *w._workspace_path_for_file();
            const QString state_path = *w._symbol_state_path_for_file();
            const auto ending = watch(w);
            TradingSystem& engine = engine_of(*w.trading_desk());
            FundingRecord deposit;
            deposit.amount = 10000;
            deposit.time = at(2024, 3, 4);
            engine.restore_funding_record(deposit);
            engine.account_balance = 10000;
            engine.leverage = 100;
            ChartWidget& master = *w.chart_list().front();
            w.replay_speed_slider()->setValue(w.replay_speed_slider()->maximum());
            w.toggle_backtest();
            ASSERT_TRUE(run_loop_until([&] { return master.step_counter() > 2; }, CLOSE_BOUND_MS));
            w.pause_replay();
            // The saw-tooth of the ticks climbs, and each tooth's top comes back higher within a few
            // hundred ticks, wherever the pause landed; its troughs do not: a stop below the bid
            // taken near the deepest one lay under every trough to come.
            const double stop = *w.trading_desk()->ask() + 0.3;
            ASSERT_TRUE(master.place_order("sell", std::nullopt, std::nullopt, {}, QVariant(0.01), stop).ok);
            // The order's own booked save, in both files, before the close begins.
            ASSERT_EQ(engine.positions().size(), 1u);
            const std::string order_id = engine.positions().front().trade_id.value_or(QString()).toStdString();
            ASSERT_FALSE(order_id.empty());
            const auto holds_order = [&order_id](const QString& path) {
                QFile file(path);
                return file.open(QIODevice::ReadOnly) && file.readAll().contains(order_id.c_str());
            };
            ASSERT_TRUE(run_loop_until([&] { return holds_order(workspace_path) && holds_order(state_path); },
                                       CLOSE_BOUND_MS))
                << "the order's booked save never reached both files";
            ASSERT_TRUE(booked_saves_written(w));
            const std::string workspace_before = read_file(workspace_path);
            const std::string state_before = read_file(state_path);

            bool booked_on_disk = false;
            bool left_open = false;
            w.set_dialog(&WindowDialogs::exec_exit_review, [&](QDialog& review) {
                ++reviews;
                EXPECT_TRUE(run_loop_until([&] { return engine.trade_history().size() == 1; }, CLOSE_BOUND_MS))
                    << "the stop was hit under the review";
                booked_on_disk = run_loop_until(
                    [&] { return read_file(workspace_path) != workspace_before && read_file(state_path) != state_before; },
                    20 * BOOKED_SAVE_DELAY_MS);
                if (killed) return int(QDialog::Rejected);  // the kill follows, the files as they stand
                std::raise(SIGTERM);
                QTimer::singleShot(CLOSE_BOUND_MS, &review, [&] {
                    left_open = true;
                    review.reject();
                });
                return review.exec();
            });
            w.toggle_backtest();
            EXPECT_EQ(w.close(), !killed);
            EXPECT_EQ(reviews, 1);
            EXPECT_TRUE(booked_on_disk) << "the stop's close reached both files under the review";
            if (!killed) {
                EXPECT_FALSE(left_open) << "the end of the program left the review open";
                EXPECT_FALSE(w.isVisible());
                EXPECT_TRUE(clean_shutdown_saved(w));
                EXPECT_FALSE(QFileInfo::exists(mark()));
                EXPECT_EQ(program_end_code(), 0);
            }
            charts_window.reset();  // killed: no close and none of its saves
            flush();
        }
        EXPECT_EQ(restored_positions_and_trades(data_file), (std::pair<size_t, size_t>{0, 1}));
    }
}
#endif

// ---- the end of the program during the start ----

// A processor whose loads stay under way until the test lets them go.
class HeldLoadProcessor final : public DataProcessor {
public:
    explicit HeldLoadProcessor(QSemaphore& release) : _release(release) {}

protected:
    FileThread* _make_loader(const QString& path, const TimeValue&) override { return new StubbornLoader(path, _release); }

private:
    QSemaphore& _release;
};

// Where the start stands when the end of the program is asked for.
enum class StartStage {
    Constructed,
    LoadingTheLastFile,
    FileLoaded,
    ChartBuilt,
    AccountBack,
    HandedOverRestoreBehind,
};

class TerminationAtStart : public ReplayingTest {
protected:
    QString mark() const { return working() + "/user/session.open"; }
};

// A termination at any moment of the start writes nothing the start has not taken from the files:
// the settings stay as they stand (the last data file, a limit the start works out afresh) until
// the window is handed to the trader, and the data file's saved state until its restore has put
// it back; the next start reopens the file and brings the account back whole.
TEST_F(TerminationAtStart, WritesNothingTheStartHasNotYetTakenFromTheFiles) {
    // PRO: its deposit limit takes the 2 000 $ below.
    write_settings("[User]\nprofile = PRO\nsurvey_completed = True\n\n[Settings]\nhas_shown_guide = True\n"
                   "level_based_training = False\n");
    const QString file = write_tick_file(data_dir() + "/XAUUSD_start.parquet",
                                         ticks_between(DateTime::from_fields(2024, 3, 1), DateTime::from_fields(2024, 3, 5), 5));
    QString state_path, workspace_path;
    double balance = 0.0;
    {
        ReplayingWindow& w = make_replaying();
        w._switch_to_data_path(file, false);
        ASSERT_TRUE(wait_until([&] { return w.processor()->data() && !w.loading_session()->loader(); }));
        ASSERT_NO_FATAL_FAILURE(show_chart_from_march_2());
        ASSERT_TRUE(engine_of(*w.trading_desk()).add_funds(2000.0, DateTime::from_fields(2024, 3, 2)).ok);
        ASSERT_TRUE(w.chart_list().front()->place_order("buy", std::nullopt, std::nullopt, {}, QVariant(0.01)).ok);
        // The order's chart steps and its booked save.
        run_loop_until([] { return false; }, 3 * BOOKED_SAVE_DELAY_MS);
        balance = w.engine()->account_balance;
        state_path = *w._symbol_state_path_for_file(file);
        workspace_path = *w._workspace_path_for_file(file);
        take_shown_popups();
        ASSERT_TRUE(w.close());
        replaying.reset();
    }
    // The saved session each row starts from, with a limit the start works out afresh from the
    // level, which the file holds otherwise.
    std::string settings = read_file(settings_path());
    const std::string::size_type cap = settings.find("hard_dd_cap = ");
    ASSERT_NE(cap, std::string::npos) << settings;
    settings.replace(cap, settings.find('\n', cap) - cap, "hard_dd_cap = inf");
    const std::string state_saved = read_file(state_path);
    const std::string workspace_saved = read_file(workspace_path);
    struct Row {
        const char* name;
        StartStage stage;
        bool settings_written;  // by the termination
    };
    const Row rows[] = {
        {"just made", StartStage::Constructed, false},
        {"loading the last file", StartStage::LoadingTheLastFile, false},
        {"the file loaded, its session not yet back", StartStage::FileLoaded, false},
        {"the chart built, the account not yet back", StartStage::ChartBuilt, false},
        {"the account back, the charts' looks not yet", StartStage::AccountBack, false},
        {"handed to the trader, the restore still behind", StartStage::HandedOverRestoreBehind, true},
    };
    // The start's own saves from the load on write the limit it worked out: only the termination's
    // writes are looked at there.
    const auto start_has_saved = [](StartStage stage) {
        return stage != StartStage::Constructed && stage != StartStage::LoadingTheLastFile;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        write_file(settings_path(), settings);
        write_file(state_path, state_saved);
        write_file(workspace_path, workspace_saved);
        std::string settings_before = settings;
        QSemaphore load_release;
        {
            watchdog_ms = row.stage == StartStage::HandedOverRestoreBehind ? 300 : STARTUP_WATCHDOG_MS;
            WindowOptions o = options();
            std::vector<std::function<void()>> stages;
            o.dialogs.restore_scheduler = [&stages](int, std::function<void()> step) { stages.push_back(std::move(step)); };
            replaying = std::make_unique<ReplayingWindow>(std::move(o));
            ReplayingWindow& w = *replaying;
            w.set_close_thread_wait_ms(50);
            const auto run_stages = [&stages](size_t count) {
                for (size_t i = 0; i < count && !stages.empty(); ++i) {
                    std::function<void()> stage = std::move(stages.front());
                    stages.erase(stages.begin());
                    stage();
                }
            };
            switch (row.stage) {
            case StartStage::Constructed:
                break;
            case StartStage::LoadingTheLastFile:
                w.loading_session()->replace_processor(std::make_unique<HeldLoadProcessor>(load_release));
                ASSERT_TRUE(wait_until([&] { return w.loading_session()->loader() && w.loading_session()->loader()->isRunning(); }));
                break;
            case StartStage::FileLoaded:
            case StartStage::ChartBuilt:
            case StartStage::AccountBack:
            case StartStage::HandedOverRestoreBehind:
                ASSERT_TRUE(wait_until([&] { return w.restore_runs().under_way(); }));
                if (row.stage == StartStage::ChartBuilt) run_stages(2);
                if (row.stage == StartStage::AccountBack) run_stages(3);
                if (row.stage == StartStage::HandedOverRestoreBehind) {
                    ASSERT_TRUE(wait_until([&] { return w.startup_ready_announced(); }));
                }
                break;
            }
            ASSERT_TRUE(w.restoring_at_startup());
            if (start_has_saved(row.stage)) settings_before = read_file(settings_path());
            EXPECT_TRUE(w.close_for_termination([] { return false; }));
            load_release.release();
            replaying.reset();
        }
        const std::string settings_after = read_file(settings_path());
        if (!row.settings_written) {
            EXPECT_EQ(settings_after, settings_before);
        }
        if (!start_has_saved(row.stage)) {
            EXPECT_NE(settings_after.find("\nhard_dd_cap = inf\n"), std::string::npos);
        }
        EXPECT_NE(settings_after.find("\nlast_file = XAUUSD_start.parquet\n"), std::string::npos) << settings_after;
        EXPECT_EQ(read_file(state_path), state_saved) << "the data file's saved state";
        EXPECT_EQ(read_file(workspace_path), workspace_saved) << "the data file's workspace";
        EXPECT_FALSE(QFileInfo::exists(mark())) << "nothing was lost";

        ReplayingWindow& next = make_replaying();
        ASSERT_TRUE(wait_until([&] { return next.startup_ready_announced() && !next.restoring_at_startup(); }));
        EXPECT_EQ(next.processor()->current_file(), std::optional<QString>(QFileInfo(file).absoluteFilePath()));
        EXPECT_EQ(next.engine()->positions().size(), 1u);
        EXPECT_EQ(next.engine()->account_balance, balance);
        take_shown_popups();
        ASSERT_TRUE(next.close());
        replaying.reset();
    }
}

}  // namespace
}  // namespace tessaro::test
