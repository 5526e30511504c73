// Construction and start-up of the main window: the state read from settings.ini, the folders,
// the engine wiring, the timers, the deferred steps and the start-up report.

#include "common/screen_fit.h"
#include "app/main_window/main_window_p.h"
#include "app/history/history_panel.h"
#include "chart/chart_host.h"
#include "common/desk_seam.h"
#include "window_fixtures.h"

#include "app/funding/amount_dialog.h"

#include "data/data_processor.h"
#include "persistence/app_config.h"
#include "support/clock.h"
#include "trading/capital_discipline.h"
#include "trading/trading_system.h"

#include <algorithm>
#include <limits>
#include <QTimer>
#include <QComboBox>
#include <QLabel>
#include <QProxyStyle>
#include <QHeaderView>
#include <QTableWidget>
#include <QRegularExpression>
#include <QMenu>
#include <QSignalSpy>
#include <QStyle>

namespace tessaro::test {
namespace {

using StartupTest = WindowTest;

TEST_F(StartupTest, EmptyWorkingFolderBuildsTheWindowAndStoresTheSettings) {
    RecordingWindow& w = make_window(Started::AsBuilt);
    EXPECT_EQ(w.windowTitle(), "Tessaro Trading Simulator");
    EXPECT_EQ(w.minimumSize(), opened_size(QSize(1000, 700)));
    qApp->setStyleSheet(QString());  // the style sheet style wraps the application style
    // Fusion, under the proxy that tints its media icons.
    const auto* proxy = qobject_cast<const QProxyStyle*>(QApplication::style());
    ASSERT_NE(proxy, nullptr);
    EXPECT_STREQ(proxy->baseStyle()->metaObject()->className(), "QFusionStyle");
    EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
    EXPECT_DOUBLE_EQ(w.windowOpacity(), 1.0);
    EXPECT_TRUE(QFileInfo(working() + "/user").isDir());
    EXPECT_TRUE(QFileInfo(working() + "/data").isDir());
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(w.app_session_id()).hasMatch()) << w.app_session_id().toStdString();
    EXPECT_EQ(w.datasets()->data_root(), working() + "/data/tessaro");
    EXPECT_EQ(w.datasets()->status(), "idle");
    EXPECT_EQ(w.practice_mode(), QString::fromUtf8("Bình thường"));
    EXPECT_EQ(w.current_theme(), &theme_by_name("Mint Minimal"));

    // Step 44: the level start time chosen at start is in the written file.
    AppConfig reread(settings_path());
    ASSERT_TRUE(QFileInfo::exists(settings_path()));
    EXPECT_TRUE(reread.reread_config());
    EXPECT_TRUE(reread.config().has_option("Progress", "level_start_time"));
    EXPECT_EQ(w.level_progress().profile(), "PRO");
}

TEST_F(StartupTest, IntroFlagMakesTheWindowTransparent) {
    qApp->setProperty("_tsr_has_intro", true);
    RecordingWindow& w = make_window(Started::AsBuilt);
    EXPECT_DOUBLE_EQ(w.windowOpacity(), 0.0);
    EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
    qApp->setProperty("_tsr_has_intro", false);
}

// A plain file where the program keeps its folders stops the start with a text that names the
// path, what was expected there and what to do; the file is left as it was.
TEST_F(StartupTest, AFileWhereAFolderBelongsStopsTheStartWithTheWayOut) {
    QDir().mkpath(working());
    write_file(working() + "/user", "mine");
    try {
        make_window(Started::AsBuilt);
        ADD_FAILURE() << "the window was built";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QString::fromUtf8("Không thể khởi động: ") + QDir::toNativeSeparators(working() + "/user") +
                                   QString::fromUtf8(" là một tệp, nhưng chương trình cần một thư mục ở đó để lưu cài "
                                                     "đặt và dữ liệu. Hãy đổi tên hoặc chuyển tệp này sang chỗ khác rồi "
                                                     "mở lại chương trình."));
    }
    QFile kept(working() + "/user");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "mine");
}

TEST_F(StartupTest, StaleCatalogueFilesAreRemovedButAFolderStays) {
    const QString root = working() + "/data/tessaro";
    QDir().mkpath(root + "/manifest.tmp");
    write_file(root + "/manifest.cache.json", "{}");
    write_file(root + "/manifest.cache.tmp", "{}");
    write_file(root + "/keep.json", "{}");
    make_window(Started::AsBuilt);
    EXPECT_FALSE(QFileInfo::exists(root + "/manifest.cache.json"));
    EXPECT_FALSE(QFileInfo::exists(root + "/manifest.cache.tmp"));
    EXPECT_TRUE(QFileInfo(root + "/manifest.tmp").isDir());
    EXPECT_TRUE(QFileInfo::exists(root + "/keep.json"));
}

TEST_F(StartupTest, TheEngineIsWiredToThisWindow) {
    RecordingWindow& w = make_window(Started::AsBuilt);
    ASSERT_TRUE(w.engine());
    EXPECT_EQ(w.engine()->symbol(), "XAUUSD");
    EXPECT_EQ(w.processor()->app_config(), w.settings());
    EXPECT_EQ(w.trading_host().sound(), w.sound_manager());
    EXPECT_EQ(w.trading_host().trading_system(), w.engine());
    EXPECT_TRUE(w.trading_host().charts().empty());

    engine_of(*w.trading_desk()).account_balance = 10000.0;
    engine_of(*w.trading_desk()).initial_balance = 10000.0;
    engine_of(*w.trading_desk()).peak_balance = 10000.0;
    const ActionResult placed = engine_of(*w.trading_desk()).place_order(QStringLiteral("buy"), 2000.0, 2000.5,
                                                              DateTime::from_fields(2024, 3, 4, 10), 0.01);
    ASSERT_TRUE(placed.ok) << placed.message.toStdString() << '|';
    ASSERT_EQ(w.engine()->positions().size(), 1u);
    EXPECT_EQ(w.engine()->positions()[0].session_id, w.app_session_id());

    // The engine's popups are the window's: non-modal children of it.
    w.trading_host().show_popup(QStringLiteral("Số dư không đủ"), QString());
    EXPECT_EQ(w.findChildren<QDialog*>().size(), 1);
}

TEST_F(StartupTest, ChartsReadTheWindowThroughTheirHost) {
    RecordingWindow& w = make_window(Started::AsBuilt);
    ChartHost& host = w.chart_host();
    w.set_master_time(DateTime::from_fields(2024, 3, 4, 9));
    w.set_master_speed(7);
    w.set_closing(true);
    EXPECT_EQ(host.config(), w.settings());
    EXPECT_EQ(host.theme(), w.current_theme());
    EXPECT_EQ(host.data_processor(), w.processor());
    EXPECT_EQ(host.master_time(), w.master_replay_time());
    EXPECT_EQ(host.master_speed(), 7);
    EXPECT_TRUE(host.is_closing());
    w.set_drawing_key(QStringLiteral("note"));
    EXPECT_EQ(host.drawing_key(), QStringLiteral("note"));
    host.set_drawing_key(std::nullopt);
    EXPECT_FALSE(w.drawing_tool_key());
    w.set_closing(false);

    // What the master chart publishes during a replay reaches the window's own state.
    host.set_master_time(DateTime::from_fields(2024, 3, 4, 11));
    host.set_master_speed(12);
    EXPECT_EQ(w.master_replay_time(), DateTime::from_fields(2024, 3, 4, 11));
    EXPECT_EQ(w.master_replay_speed(), 12);
    EXPECT_EQ(host.main_widget(), &w);

    // The master's new candles count on the level's pause in their own timeframe's minutes; the
    // candle that ends it clears the streak and the window shows the end once.
    LevelProgressSnapshot pause = w.level_progress().snapshot();
    pause.in_pause_window = true;
    pause.pause_candle_counter = 2;
    pause.pause_required_candles = 8;
    pause.current_streak = 4;
    w.level_progress().restore(pause);
    EXPECT_FALSE(host.count_pause_candle(QStringLiteral("M1")));
    EXPECT_EQ(w.level_progress().pause_candle_counter(), 3);
    EXPECT_TRUE(w.findChildren<QDialog*>().empty());
    EXPECT_TRUE(host.count_pause_candle(QStringLiteral("M5")));
    EXPECT_FALSE(w.level_progress().in_pause_window());
    EXPECT_EQ(w.level_progress().pause_candle_counter(), 0);
    EXPECT_EQ(w.level_progress().current_streak(), 0);
    EXPECT_FALSE(host.count_pause_candle(QStringLiteral("M5")));
    EXPECT_EQ(test::take_shown_popups(), QStringList{QStringLiteral("Hết thời gian nghỉ bắt buộc.")});
}

// The engine's own question for an amount (a withdrawal it asks for itself) is the amount box the
// deposit opens, not a toolkit number box of its own.
TEST_F(StartupTest, TheEngineAsksForAnAmountThroughTheAmountBox) {
    RecordingWindow& w = make_window(Started::AsBuilt);
    ASSERT_TRUE(w.engine()->amount_prompt);
    const AmountPromptRequest request{QStringLiteral("Rút tiền"), QStringLiteral("Số tiền"), 25.0, 1.0, 100.0, 2, QString()};
    QString seen;
    const auto answer = [&](bool accept) {
        QTimer::singleShot(0, [&, accept] {
            auto* dialog = qobject_cast<AmountDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            seen = dialog->windowTitle() + "|" + dialog->findChild<QLabel*>()->text() + "|" +
                   dialog->amount_input->text() + "|" + QString::number(dialog->amount_input->range().decimals);
            if (accept) {
                dialog->amount_input->setText(QStringLiteral("40,5"));
                dialog->accept();
            } else {
                dialog->reject();
            }
        });
    };
    answer(true);
    EXPECT_EQ(w.engine()->amount_prompt(request), 40.5);
    EXPECT_EQ(seen, QString::fromUtf8("Rút tiền|Số tiền|25.00|2"));
    answer(false);
    EXPECT_EQ(w.engine()->amount_prompt(request), std::nullopt);
}

TEST_F(StartupTest, TimersAfterConstruction) {
    RecordingWindow& w = make_window(Started::AsBuilt);
    struct Row {
        QTimer* timer;
        int interval_ms;
        bool single_shot;
        bool active;
    };
    for (const Row& r : {Row{w.level_practice_timer(), 1000, false, true}, Row{w.equity_timer(), 1000, false, true},
                         Row{w.autosave_timer(), 20000, false, true},
                         Row{w.startup_watchdog_timer(), 12000, true, true}, Row{w.training_countdown(), 0, false, false},
                         Row{w.psycho_countdown(), 0, false, false}, Row{w.challenge_session()->findChild<QTimer*>(), 1000, false, false}}) {
        ASSERT_NE(r.timer, nullptr);
        EXPECT_EQ(r.timer->interval(), r.interval_ms);
        EXPECT_EQ(r.timer->isSingleShot(), r.single_shot);
        EXPECT_EQ(r.timer->isActive(), r.active);
    }
}

TEST_F(StartupTest, DeferredStepsRunInTheirOrderAndStartupIsReportedOnce) {
    write_settings("[FundChallenge]\nenabled = True\n");
    RecordingWindow& w = make_window(Started::AsBuilt);
    QSignalSpy ready(&w, &VavororeZiz::startup_ready);
    std::vector<QString> order;
    QObject::connect(&w, &VavororeZiz::startup_ready, [&] { w.calls.push_back("startup_ready"); });
    EXPECT_TRUE(w.calls.empty());
    const auto deferred_steps = [&w] {
        std::vector<QString> out;
        for (const QString& c : w.calls)
            if (c != "update_equity_label" && c != "update_positions_table") out.push_back(c);
        return out;
    };
    // The steps are timers of up to about a second; a loaded machine may need longer (the bound
    // only stops a hang).
    run_events_for(1300);
    for (int waited = 0; deferred_steps().size() < 6 && waited < 10000; waited += 50) run_events_for(50);
    std::vector<QString> steps = deferred_steps();
    // startup_ready, apply_user_restrictions and the post-start sequence are armed together at
    // the end of construction and run in that order; the fund and catalogue steps are armed
    // earlier, so on a loaded machine they can come anywhere among them.
    ASSERT_EQ(steps.size(), 6u);
    const auto at = [&steps](const char* name) { return std::find(steps.begin(), steps.end(), name) - steps.begin(); };
    EXPECT_LT(at("startup_ready"), at("apply_user_restrictions"));
    EXPECT_LT(at("apply_user_restrictions"), at("_run_post_startup_sequence"));
    std::vector<QString> all = steps;
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<QString>{"_run_post_startup_sequence", "_sync_fund_challenge_strict_ui",
                                         "apply_user_restrictions", "load_fund_challenge_lock_status",
                                         "refresh_tessaro_data_catalog", "startup_ready"}));
    EXPECT_EQ(ready.count(), 1);
    EXPECT_FALSE(w.startup_watchdog_timer()->isActive());
    // The account timer: the account bar first, then the positions table.
    const auto bar = std::find(w.calls.begin(), w.calls.end(), "update_equity_label");
    ASSERT_NE(bar, w.calls.end());
    ASSERT_NE(bar + 1, w.calls.end());
    EXPECT_EQ(*(bar + 1), "update_positions_table");
    w._notify_startup_ready();
    EXPECT_EQ(ready.count(), 1);
}

// The start's one-off steps end at one point of their own, told once, after the last of them
// however late each runs (start-up reported by the 180 ms step or by the watchdog over a restore
// that never ends, the restrictions, the post-start sequence once the window is revealed, the fund
// challenge's lock and strict interface), without moving any of them: a test sets state and
// clicks after it, and no step of the start undoes what it set.
TEST_F(StartupTest, TheStartsOneOffStepsEndAtOnePointAfterTheLastOfThem) {
    const struct {
        const char* name;
        const char* settings;
        int watchdog_ms;
        int revealed_after_ms;  // 0: revealed from the start
        std::vector<QString> steps;
    } rows[] = {
        {"no challenge", "[FundChallenge]\nenabled = False\n", STARTUP_WATCHDOG_MS, 0,
         {"startup_ready", "apply_user_restrictions", "_run_post_startup_sequence", "load_fund_challenge_lock_status"}},
        {"a challenge on", "[FundChallenge]\nenabled = True\n", STARTUP_WATCHDOG_MS, 0,
         {"startup_ready", "apply_user_restrictions", "_run_post_startup_sequence", "load_fund_challenge_lock_status",
          "_sync_fund_challenge_strict_ui"}},
        {"revealed after the challenge's steps", "[FundChallenge]\nenabled = True\n", STARTUP_WATCHDOG_MS, 1500,
         {"startup_ready", "apply_user_restrictions", "load_fund_challenge_lock_status", "_sync_fund_challenge_strict_ui",
          "_run_post_startup_sequence"}},
        {"a restore the watchdog ends", "[BacktestState]\nlast_file = ticks.parquet\n[FundChallenge]\nenabled = False\n",
         1600, 0,
         {QString::fromUtf8("_show_restore_overlay:Đang khôi phục phiên làm việc trước…"), "restore_backtest_state",
          "apply_user_restrictions", "_run_post_startup_sequence",
          "load_fund_challenge_lock_status", "startup_ready"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        window.reset();
        write_settings(QString::fromUtf8(row.settings));
        watchdog_ms = row.watchdog_ms;
        qApp->setProperty("_tsr_intro_revealed", row.revealed_after_ms == 0);
        RecordingWindow& w = make_window(Started::AsBuilt);
        QSignalSpy done(&w, &VavororeZiz::startup_steps_ran);
        QObject::connect(&w, &VavororeZiz::startup_ready, &w, [&w] { w.calls.push_back("startup_ready"); });
        QObject::connect(&w, &VavororeZiz::startup_steps_ran, &w, [&w] {
            w.calls.push_back("startup_steps_ran");
        });
        if (row.revealed_after_ms)
            QTimer::singleShot(row.revealed_after_ms, &w, [] { qApp->setProperty("_tsr_intro_revealed", true); });
        EXPECT_FALSE(w.startup_steps_done());
        ASSERT_TRUE(run_loop_until([&] { return w.startup_steps_done(); }, 30000));
        // Later than every step, long enough for one that would still come.
        run_events_for(800);
        std::vector<QString> steps;
        for (const QString& c : w.calls)
            if (c != "update_equity_label" && c != "update_positions_table" && c != "refresh_tessaro_data_catalog")
                steps.push_back(c);
        // The steps armed at different moments of the build come in any order on a loaded machine;
        // the point comes once, after all of them.
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps.back(), "startup_steps_ran");
        steps.pop_back();
        std::vector<QString> expected = row.steps;
        std::sort(steps.begin(), steps.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(steps, expected);
        EXPECT_EQ(done.count(), 1);
        EXPECT_TRUE(w.startup_steps_done());
    }
    qApp->setProperty("_tsr_intro_revealed", true);
}

TEST_F(StartupTest, PreviousSessionSchedulesTheRestoreAndTheWatchdogReportsStartup) {
    write_settings("[BacktestState]\nlast_file = ticks.parquet\n");
    watchdog_ms = 300;
    RecordingWindow& w = make_window(Started::AsBuilt);
    QSignalSpy ready(&w, &VavororeZiz::startup_ready);
    EXPECT_TRUE(w.restoring_at_startup());
    run_events_for(400);
    ASSERT_GE(w.calls.size(), 2u);
    EXPECT_EQ(w.calls[0], QString::fromUtf8("_show_restore_overlay:Đang khôi phục phiên làm việc trước…"));
    EXPECT_EQ(w.calls[1], "restore_backtest_state");
    EXPECT_EQ(ready.count(), 1);
    EXPECT_TRUE(w.startup_failed_open());
    EXPECT_TRUE(w.startup_safe_mode());
    w._notify_startup_ready();
    EXPECT_EQ(ready.count(), 1);
}

// A settings file the reader rejects still names the data file of the last session, and every
// other section its readable lines hold: the start reopens that file as after a file read whole.
TEST_F(StartupTest, ARejectedSettingsFileStillReopensTheLastDataFile) {
    const char* faults[] = {
        "[GlobalMetrics]\nx = 1\nX = 2\n",                     // a key given twice
        "[Notes]\nnote = Midnight\n[Funding]\nfunding_cycle_li",  // cut in half
    };
    for (const char* fault : faults) {
        SCOPED_TRACE(fault);
        write_settings(QString::fromUtf8("[BacktestState]\nlast_file = ticks.parquet\n[UI]\nlayout = wide\n"
                                         "[Progress]\nlevel_start_time = 2024-06-01T09:00:00\n") +
                       QString::fromUtf8(fault));
        RecordingWindow& w = make_window(Started::AsBuilt);
        EXPECT_TRUE(w.restoring_at_startup());
        EXPECT_EQ(w.settings()->get("BacktestState", "last_file"), "ticks.parquet");
        EXPECT_EQ(w.settings()->get("UI", "layout"), "wide");
        window.reset();
    }
}

// A settings file with no level start yet (an older or hand-made one) gets its start stored as the
// window is built; that save must not forget the data file the restore is about to reopen.
TEST_F(StartupTest, StoringTheFirstLevelStartKeepsTheLastDataFileToReopen) {
    write_settings("[BacktestState]\nlast_file = ticks.parquet\n");
    RecordingWindow& w = make_window(Started::AsBuilt);
    EXPECT_TRUE(w.settings()->has_option("Progress", "level_start_time"));
    EXPECT_EQ(w.settings()->get("BacktestState", "last_file"), "ticks.parquet");
    EXPECT_TRUE(w.restoring_at_startup());
    EXPECT_TRUE(run_loop_until([&] { return w.count("restore_backtest_state") == 1; }, 5000));
    AppConfig reread(settings_path());
    ASSERT_TRUE(reread.reread_config());
    EXPECT_TRUE(reread.config().has_option("Progress", "level_start_time"));
    EXPECT_EQ(reread.config().get("BacktestState", "last_file"), "ticks.parquet");
}

TEST_F(StartupTest, BlankLastFileIsNoPreviousSession) {
    write_settings("[BacktestState]\nlast_file =    \n");
    RecordingWindow& w = make_window(Started::AsBuilt);
    EXPECT_FALSE(w.restoring_at_startup());
    QSignalSpy ready(&w, &VavororeZiz::startup_ready);
    run_events_for(250);
    EXPECT_EQ(ready.count(), 1);
    EXPECT_FALSE(w.startup_failed_open());
}

TEST_F(StartupTest, DataSelectorIsFilledSilentlyAndConnectedOnce) {
    RecordingWindow& w = make_window(Started::AsBuilt);
    ASSERT_NE(w.data_selector(), nullptr);
    EXPECT_EQ(w.data_selector()->currentText(), "None");
    EXPECT_EQ(w.count("on_file_selected:None"), 0);
    w.data_selector()->addItem("ticks.parquet");
    w.data_selector()->setCurrentText("ticks.parquet");
    EXPECT_EQ(w.count("on_file_selected:ticks.parquet"), 1);
}

TEST_F(StartupTest, HistoryColumnMenuIsConnectedOnce) {
    RecordingWindow& w = make_window(Started::AsBuilt);
    w.history_view()->init_history_table_context_menu();
    QSignalSpy shown(w.history_view()->history_menu(), &QMenu::aboutToShow);
    emit w.history_view()->history_table()->horizontalHeader()->customContextMenuRequested(QPoint(5, 5));
    EXPECT_EQ(shown.count(), 1);
    w.history_view()->history_menu()->hide();
}

// Nothing plays, and no media player is made, while the window is built: a start that ends with
// no chart to paint plays the welcome sound once when it is ready. The sound switch still holds.
TEST_F(StartupTest, WelcomeSoundPlaysOnceAfterTheStartAndFollowsTheSoundSetting) {
    {
        RecordingWindow& w = make_window(Started::AsBuilt);
        EXPECT_TRUE(sounds->started.empty()) << "not inside the window's build";
        QSignalSpy ready(&w, &VavororeZiz::startup_ready);
        ASSERT_TRUE(run_loop_until([&] { return ready.count() > 0 && !sounds->started.empty(); }, 5000));
        EXPECT_TRUE(sounds->started[0].endsWith("welcome.wav"));
        run_events_for(200);
        EXPECT_EQ(sounds->started.size(), 1u) << "once";
    }
    window.reset();
    sounds->started.clear();
    write_settings("[Settings]\nenable_sound = False\n");
    RecordingWindow& w = make_window(Started::AsBuilt);
    EXPECT_FALSE(w.sounds_on());
    run_events_for(500);
    EXPECT_TRUE(sounds->started.empty());
}

// The real window, counting its deferred level restrictions so that a test can wait for them.
class RestrictingWindow : public VavororeZiz {
public:
    using VavororeZiz::VavororeZiz;
    int restrictions = 0;
    void apply_user_restrictions() override {
        VavororeZiz::apply_user_restrictions();
        ++restrictions;
    }
};

// Settings that mark the survey done and hold no profile (carried over, edited by hand or left by
// an interrupted first start) are read as FOUNDATION at every step of the start, whose level 1
// has no drawdown limit; the close stores FOUNDATION, and the next start on the same folder, with
// level training on, reads and stores exactly the same. So does a file the reader rejects, whose
// readable lines hold no profile. A profile that is set stays as it is, a strange one included.
TEST_F(StartupTest, AMissingProfileIsFoundationInEveryStepAndEverySession) {
    struct Session {
        QString profile;
        std::optional<double> current_dd_limit, hard_dd_cap;
        std::optional<QString> stored_profile, stored_limit, stored_cap;
    };
    const auto run_session = [&] {
        auto w = std::make_unique<RestrictingWindow>(with_usage_windows_answered(options()));
        EXPECT_TRUE(run_loop_until([&] { return w->restrictions > 0; }, 5000)) << "the deferred restrictions ran";
        Session s{w->level_progress().profile(), w->level_progress().penalty().current_dd_limit,
                  w->level_progress().penalty().hard_dd_cap, {}, {}, {}};
        w->close();
        w.reset();
        AppConfig stored(settings_path());
        EXPECT_TRUE(stored.reread_config());
        s.stored_profile = stored.config().value("User", "profile");
        s.stored_limit = stored.config().value("Penalty", "current_dd_limit");
        s.stored_cap = stored.config().value("Penalty", "hard_dd_cap");
        return s;
    };
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        const char* name;
        const char* user;  // the end of [User] and any sections after it
        const char* profile;
        double limit, cap;
        const char* stored_limit;
        const char* stored_cap;
    };
    for (const Row& row : {Row{"missing", "", "FOUNDATION", inf, inf, "inf", "inf"},
                           Row{"empty", "profile = \n", "FOUNDATION", inf, inf, "inf", "inf"},
                           Row{"rejected file", "[GlobalMetrics]\nx = 1\nX = 2\n", "FOUNDATION", inf, inf, "inf", "inf"},
                           Row{"no such profile", "profile = XYZ\n", "XYZ", inf, inf, "inf", "inf"},
                           Row{"PRO", "profile = PRO\n", "PRO", 20.0, 50.0, "20.0", "50.0"},
                           Row{"DISCIPLINED", "profile = DISCIPLINED\n", "DISCIPLINED", 20.0, 50.0, "20.0", "50.0"}}) {
        SCOPED_TRACE(row.name);
        write_settings(QStringLiteral("[Settings]\nlevel_based_training = True\nhas_shown_guide = True\n"
                                      "[User]\nsurvey_completed = True\n%1")
                           .arg(QString::fromLatin1(row.user)));
        for (int session = 1; session <= 2; ++session) {
            SCOPED_TRACE(session);
            const Session s = run_session();
            EXPECT_EQ(s.profile, QString::fromLatin1(row.profile));
            EXPECT_EQ(s.current_dd_limit, row.limit);
            EXPECT_EQ(s.hard_dd_cap, row.cap);
            EXPECT_EQ(s.stored_profile, QString::fromLatin1(row.profile));
            EXPECT_EQ(s.stored_limit, QString::fromLatin1(row.stored_limit));
            EXPECT_EQ(s.stored_cap, QString::fromLatin1(row.stored_cap));
        }
    }
}

TEST_F(StartupTest, AFolderThatCannotBeUsedEndsConstruction) {
    WindowOptions o = options();
    o.working_dir = [] () -> QString { throw Error(QStringLiteral("Không thể dùng thư mục")); };
    EXPECT_EQ(error_of([&] { RecordingWindow w(std::move(o)); }), QStringLiteral("Không thể dùng thư mục"));
}

// ---- the reads at start, from settings.ini ----

struct ReadCase {
    const char* name;
    const char* ini;
    std::function<void(const VavororeZiz&)> check;
    int stderr_lines;
};

const DateTime NOW_FIXED = DateTime::from_fields(2025, 6, 1, 12);

class SettingsReads : public WindowTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(SettingsReads, GiveTheValueOrTheFallback) {
    const ReadCase& c = GetParam();
    write_settings(QString::fromUtf8(c.ini));
    FixedClock clock(NOW_FIXED);
    ScopedClock scoped(clock);
    ::testing::internal::CaptureStderr();
    RecordingWindow& w = make_window(Started::AsBuilt);
    const std::string err = ::testing::internal::GetCapturedStderr();
    c.check(w);
    // The offscreen platform notes every raise of a top-level window (the drawing palette).
    const QStringList lines = QString::fromStdString(err).split('\n', Qt::SkipEmptyParts)
                                  .filter(QRegularExpression("^(?!This plugin does not support raise)"));
    EXPECT_EQ(lines.size(), c.stderr_lines) << err;
}

INSTANTIATE_TEST_SUITE_P(
    Window, SettingsReads,
    ::testing::Values(
        ReadCase{"SurveyDecidesLevelTrainingWhenItsKeyIsMissing", "[Settings]\ntheme = Midnight\n[User]\nsurvey_completed = True\n",
                 [](const VavororeZiz& w) {
                     EXPECT_TRUE(w.level_progress().training_on());
                     EXPECT_EQ(w.current_theme(), &theme_by_name("Midnight"));
                 },
                 0},
        ReadCase{"ExplicitLevelTrainingWins",
                 "[Settings]\nlevel_based_training = False\n[User]\nsurvey_completed = True\n",
                 [](const VavororeZiz& w) { EXPECT_FALSE(w.level_progress().training_on()); }, 0},
        ReadCase{"NegativeSecondsBecomeZero", "[Settings]\n[Progress]\nlevel_real_seconds = -5\n",
                 [](const VavororeZiz& w) {
                     EXPECT_EQ(w.level_progress().practice_seconds(), 0.0);
                     EXPECT_EQ(w.level_progress().practice_minutes(), 0);
                 },
                 0},
        ReadCase{"SecondsGiveWholeMinutes", "[Settings]\n[Progress]\nlevel_real_seconds = 119.9\ncurrent_level = 3\n",
                 [](const VavororeZiz& w) {
                     EXPECT_EQ(w.level_progress().practice_minutes(), 1);
                     EXPECT_EQ(w.level_progress().practice_minutes(), 1);
                     EXPECT_EQ(w.level_progress().level(), 3);
                 },
                 0},
        ReadCase{"UnreadableStartTimeIsNow", "[Settings]\n[Progress]\nlevel_start_time = yesterday\n",
                 [](const VavororeZiz& w) { EXPECT_EQ(w.level_progress().start_time(), NOW_FIXED); }, 1},
        // The read at start says what it used, and the theme pass, which reads the value again, says
        // once that it failed.
        ReadCase{"UnreadableThemeIsMintMinimal", "[Settings]\ntheme = %(nope)s\n",
                 [](const VavororeZiz& w) { EXPECT_EQ(w.current_theme(), &theme_by_name("Mint Minimal")); }, 2},
        ReadCase{"UnknownThemeIsMintMinimal", "[Settings]\ntheme = Neon\n",
                 [](const VavororeZiz& w) { EXPECT_EQ(w.current_theme(), &theme_by_name("Mint Minimal")); }, 0},
        ReadCase{"LockSymbolIsTrimmed", "[Settings]\ntraining_replay_lock_symbol =   XAUUSD  \ntraining_replay_lock_active = yes\n",
                 [](const VavororeZiz& w) {
                     EXPECT_EQ(w.level_progress().replay_lock().symbol, "XAUUSD");
                     EXPECT_TRUE(w.level_progress().replay_lock().active);
                 },
                 0},
        ReadCase{"MissingProfileIsFoundation", "[Settings]\n[User]\nsurvey_completed = False\n",
                 [](const VavororeZiz& w) { EXPECT_EQ(w.level_progress().profile(), "FOUNDATION"); }, 0},
        // Each step of the start that reads it meets the same fault: it is named once.
        ReadCase{"UnreadableProfileIsFoundationNamedOnce", "[Settings]\n[User]\nprofile = 50% PRO\nsurvey_completed = True\n",
                 [](const VavororeZiz& w) {
                     EXPECT_EQ(w.level_progress().profile(), "FOUNDATION");
                     EXPECT_EQ(w.level_progress().penalty().current_dd_limit, std::numeric_limits<double>::infinity());
                 },
                 1},
        ReadCase{"StoredCountersAndPauseValues",
                 "[Settings]\n[User]\nprofile = DISCIPLINED\n[Progress]\ntrades_completed = 7\nsl_consistent_count = 2\n"
                 "level_winning_trades = 4\nlevel_gross_profit = 12.5\ncurrent_streak = 3\nin_pause_window = True\n"
                 "pause_candle_counter = 5\npause_required_candles = 9\nis_candle_counting_locked = on\n",
                 [](const VavororeZiz& w) {
                     EXPECT_EQ(w.level_progress().profile(), "DISCIPLINED");
                     const LevelProgress& level = w.level_progress();
                     EXPECT_EQ(level.stats().level_trades, 7);
                     EXPECT_EQ(w.level_progress().sl_count(), 2);
                     EXPECT_EQ(level.stats().level_winning_trades, 4);
                     EXPECT_EQ(level.stats().level_gross_profit, 12.5);
                     EXPECT_EQ(level.current_streak(), 3);
                     EXPECT_TRUE(level.in_pause_window());
                     EXPECT_EQ(level.pause_candle_counter(), 5);
                     EXPECT_EQ(level.pause_required_candles(), 9);
                     EXPECT_TRUE(w.level_progress().candle_counting_locked());
                 },
                 0},
        // A typo in a present value gives that value's fallback, reported once each.
        ReadCase{"MalformedValuesFallBack",
                 "[Settings]\nenable_sound = maybe\nlevel_based_training = perhaps\n[Progress]\ncurrent_level = abc\n"
                 "level_real_seconds = lots\npause_candle_counter = 1.5\n",
                 [](const VavororeZiz& w) {
                     EXPECT_TRUE(w.sounds_on());
                     EXPECT_FALSE(w.level_progress().training_on());
                     EXPECT_EQ(w.level_progress().level(), 1);
                     EXPECT_EQ(w.level_progress().practice_seconds(), 0.0);
                     EXPECT_EQ(w.level_progress().pause_candle_counter(), 0);
                 },
                 // and one more: the settings loader stops at the practice time that is no number
                 6}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessaro::test
