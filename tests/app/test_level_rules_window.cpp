#include "app/level_status/level_training_status_bar.h"
#include "app/main_window/main_window_layout_p.h"
#include "common/desk_seam.h"
#include "support/clock.h"
#include "trading/trading_system.h"
#include "training/level_referee.h"
#include "chart_window_fixtures.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>

#include <cmath>
#include <limits>

namespace tessaro::test {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

void deliver_queued() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// Below the date-lock level, trades count only once the replay's start point is committed for
// the current symbol.
void commit_start_point(VavororeZiz& w) {
    if (w.loading_session()->current_symbol().isEmpty()) w.loading_session()->name_symbol(QStringLiteral("XAUUSD"));
    w.level_progress().restore_replay_lock({true, w.loading_session()->current_symbol(), {}});
}

// The level's windows and origin as a stored level would give them.
void set_level_windows(VavororeZiz& w, std::vector<LevelActiveWindow> windows, double origin = 0.01) {
    LevelProgressSnapshot s = w.level_progress().snapshot();
    s.active_windows = std::move(windows);
    s.balance_origin = origin;
    w.level_progress().restore(s);
}

class LevelWindowTest : public WindowTest {
protected:
    ClosedTradeRecord counted_trade(double profit) {
        ClosedTradeRecord t;
        t.profit = profit;
        t.level_active_at_entry = true;
        t.real_open_time = DateTime::from_fields(2020, 1, 1, 10, 0);
        t.real_close_time = DateTime::from_fields(2020, 1, 1, 10, 5);
        return t;
    }
    // Level training on with one window open since 2019, so trades of 2020 count.
    RecordingWindow& level_window(const QString& profile, long long level) {
        RecordingWindow& w = make_window();
        w.level_progress().set_profile(profile);
        put_level(w, level);
        w.level_progress().restore_training_on(true);
        set_level_windows(w, {{QStringLiteral("2019-01-01T00:00:00"), std::nullopt}});
        commit_start_point(w);
        return w;
    }
    void close_trade(RecordingWindow& w, double profit, bool has_sl = true) {
        engine_of(*w.trading_desk()).restore_trade(counted_trade(profit));
        w.level_referee().on_trade_closed(profit > 0, profit < 0, std::fabs(profit), has_sl);
    }
};

TEST_F(LevelWindowTest, StartDerivesMinutesAndLimitsFromTheStoredProgress) {
    write_settings(
        "[User]\nprofile = FOUNDATION\n[Progress]\ncurrent_level = 4\nlevel_real_seconds = 3659.5\ncandles_counted = 90\n"
        "[Penalty]\ncurrent_dd_limit = 7.5\n");
    RecordingWindow& w = make_window();
    EXPECT_EQ(w.level_progress().practice_minutes(), 60);
    EXPECT_EQ(w.settings()->get("Progress", "candles_counted"), QStringLiteral("60"));
    EXPECT_EQ(w.settings()->get("Progress", "practice_minutes_counted"), QStringLiteral("60"));
    EXPECT_EQ(w.level_progress().penalty().current_dd_limit, 18.0);
    EXPECT_EQ(w.level_progress().penalty().hard_dd_cap, 45.0);

    w.settings()->set("Progress", "level_real_seconds", "-20");
    w.settings()->set("Progress", "current_level", "2");
    w.init_progress_system();
    EXPECT_EQ(w.level_progress().practice_minutes(), 0);
    EXPECT_EQ(w.level_progress().penalty().current_dd_limit, INF);
}

// The level bar follows what the owner announces: a batch of counted closes refreshes it once
// with fresh metrics after the batch, and a restored level shows without a close.
TEST_F(LevelWindowTest, TheLevelBarFollowsTheOwnersAnnouncements) {
    RecordingWindow& w = level_window(QStringLiteral("FOUNDATION"), 3);
    auto* bar = dynamic_cast<LevelTrainingStatusBar*>(w.level_bar());
    ASSERT_TRUE(bar);
    deliver_queued();
    // What one forced refresh fetches, to compare the batch's refreshes with.
    long long fetches = bar->counts.metrics_fetches;
    bar->invalidate_metrics();
    bar->refresh(true);
    const long long per_refresh = bar->counts.metrics_fetches - fetches;
    ASSERT_GT(per_refresh, 0);
    fetches = bar->counts.metrics_fetches;
    for (double p : {5.0, -2.0, 3.0}) close_trade(w, p);
    EXPECT_EQ(bar->counts.metrics_fetches, fetches);  // nothing before the batch is done
    deliver_queued();
    EXPECT_EQ(bar->counts.metrics_fetches, fetches + per_refresh);

    LevelProgressSnapshot s = w.level_progress().snapshot();
    s.level = 4;
    w.level_progress().restore(s);
    deliver_queued();
    EXPECT_EQ(bar->level_title->text(), QStringLiteral("LEVEL 4"));
}

// A close without a stop-loss while the account is held is kept with the level: the program closed
// and started again before the hold ends, the trader's next deposit that ends it resets the level
// once, as it does without the restart, and nothing is left held after it.
TEST_F(LevelWindowTest, AHeldCloseWithoutAStopLossResetsTheLevelOnceAfterARestart) {
    write_settings("[User]\nprofile = DISCIPLINED\nsurvey_completed = True\n[Settings]\nlevel_based_training = True\n"
                   "has_shown_guide = True\n");
    const QString lost = QStringLiteral("funding_history[1]");
    {
        RecordingWindow& w = level_window(QStringLiteral("DISCIPLINED"), 3);
        w.trading_desk()->hold_stop_out_for({lost});
        close_trade(w, 4.0, false);
        deliver_queued();
        EXPECT_EQ(w.level_progress().stats().level_trades, 1);
        EXPECT_TRUE(take_shown_popups().isEmpty());
        // What the close saves is what the next start reads.
        QFile::remove(settings_path());
        QCloseEvent event;
        w.closeEvent(&event);
        ASSERT_TRUE(event.isAccepted());
        window.reset();
        deliver_queued();
    }
    RecordingWindow& w = make_window();
    EXPECT_EQ(w.level_progress().level(), 3);
    EXPECT_EQ(w.level_progress().stats().level_trades, 1);
    // The account comes back with its hold.
    w.trading_desk()->hold_stop_out_for({lost});
    take_shown_popups();
    w.set_dialog(&WindowDialogs::funding_amount_dialog, [](const AmountPromptRequest&) { return std::optional(10.0); });
    w.set_dialog(&WindowDialogs::funding_result_box, [](bool, const QString&, const QString&) {});
    w.handle_add_funds();
    deliver_queued();
    EXPECT_FALSE(w.trading_desk()->stop_out_held());
    const QStringList shown = take_shown_popups();
    ASSERT_EQ(shown.size(), 1) << shown.join("|").toStdString();
    EXPECT_TRUE(shown[0].startsWith(QString::fromUtf8("⚠️ VI PHẠM: Lệnh không có Stop Loss!"))) << shown[0].toStdString();
    EXPECT_EQ(w.level_progress().level(), 3);
    EXPECT_EQ(w.level_progress().stats().level_trades, 0);
    EXPECT_FALSE(w.settings()->has_option(QStringLiteral("Progress"), QStringLiteral("held_violation")));
    // A later hold's end resets nothing more.
    w.trading_desk()->hold_stop_out_for({lost});
    w.trading_desk()->hold_stop_out_for({});
    deliver_queued();
    EXPECT_TRUE(take_shown_popups().isEmpty());
}

// The referee's streak lock reaches the window: trading locks and its message shows once.
TEST_F(LevelWindowTest, AStreakLockShowsItsMessageOnce) {
    RecordingWindow& w = level_window(QStringLiteral("FOUNDATION"), 5);  // max_loss_streak 5
    for (int i = 0; i < 5; ++i) close_trade(w, -1);
    take_shown_popups();
    close_trade(w, -1);
    ASSERT_TRUE(w.engine()->lock_until);
    EXPECT_EQ(w.engine()->lock_reason.value_or(QString()), QStringLiteral("loss_streak"));
    EXPECT_EQ(take_shown_popups().size(), 1);
}

TEST_F(LevelWindowTest, RestrictionsCapLeverageAndLockTheOffsetField) {
    RecordingWindow& w = level_window(QStringLiteral("DISCIPLINED"), 4);
    w.settings()->set("Settings", "leverage", "1000");
    w.VavororeZiz::apply_user_restrictions();
    EXPECT_EQ(w.engine()->leverage, 500);
    EXPECT_EQ(w.settings()->get("Settings", "leverage"), QStringLiteral("500"));
    EXPECT_EQ(w.engine()->max_positions, 5);
    ASSERT_TRUE(w.offset_field());
    EXPECT_TRUE(w.offset_field()->isReadOnly());
    EXPECT_EQ(w.offset_field()->toolTip(), QStringLiteral("Level < 6 → không thể chỉnh thời gian lệch (offset)"));
    w.settings()->set("Settings", "leverage", "100");
    w.VavororeZiz::apply_user_restrictions();
    EXPECT_EQ(w.engine()->leverage, 100);
    EXPECT_EQ(w.settings()->get("Settings", "leverage"), QStringLiteral("100"));

    // Off lifts the cap: the configured leverage, or 500 with none (never the "no cap" mark).
    w.level_progress().restore_training_on(false);
    w.VavororeZiz::apply_user_restrictions();
    EXPECT_EQ(w.engine()->leverage, 100);
    EXPECT_EQ(engine_of(*w.trading_desk())._effective_leverage(), 100);
    w.settings()->remove_option("Settings", "leverage");
    w.VavororeZiz::apply_user_restrictions();
    EXPECT_EQ(w.engine()->leverage, 500);
    EXPECT_EQ(engine_of(*w.trading_desk())._effective_leverage(), 500);
    EXPECT_EQ(w.engine()->max_positions, 50);
    EXPECT_FALSE(w.offset_field()->isReadOnly());
    EXPECT_EQ(w.level_progress().penalty().current_dd_limit, 10.0);  // the limits keep their last values
}

TEST_F(LevelWindowTest, SwitchOpensAndClosesWindowsAndWritesTheSettings) {
    RecordingWindow& w = make_window();
    w.level_progress().restore_training_on(false);
    set_level_windows(w, {});
    w._set_level_training_active(true);
    const std::vector<LevelActiveWindow>& windows = w.level_progress().active_windows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_FALSE(windows.back().end);
    EXPECT_EQ(w.settings()->get("Settings", "level_based_training"), QStringLiteral("True"));
    w._set_level_training_active(true);
    EXPECT_EQ(windows.size(), 1u);
    w._set_level_training_active(false);
    EXPECT_TRUE(windows.back().end);
    EXPECT_EQ(w.settings()->get("Settings", "level_based_training"), QStringLiteral("False"));
    EXPECT_TRUE(w.settings()->get("Progress", "level_active_windows").startsWith(QStringLiteral("[{\"start\": ")));
}

// Below level 3 level training hides the labels and axes; switching training off shows them again.
TEST_F(LevelWindowTest, RestrictionsSetTheLabelsAndAxesFlagTheChartsRead) {
    RecordingWindow& w = level_window(QStringLiteral("FOUNDATION"), 1);
    w.VavororeZiz::apply_user_restrictions();  // the fixture records the call only
    EXPECT_TRUE(w.labels_axes_hidden());
    EXPECT_EQ(w.settings()->get("Settings", "hide_labels_axes"), QStringLiteral("True"));
    w.level_progress().restore_training_on(false);
    w.VavororeZiz::apply_user_restrictions();  // the fixture records the call only
    EXPECT_FALSE(w.labels_axes_hidden());
    EXPECT_EQ(w.settings()->get("Settings", "hide_labels_axes"), QStringLiteral("False"));
}

class LevelStopCloseTest : public ChartWindowTest {
protected:
    // A FOUNDATION trader in level training at `level`, with one chart window over two days.
    ChartsWindow& practising(long long level) {
        ChartsWindow& w = make_charts_window();
        load(w, two_days());
        set_start(w, DateTime::from_fields(2024, 3, 4, 12, 7));
        w.add_new_chart();
        EXPECT_EQ(w.chart_list().size(), 1u);
        w.level_progress().set_profile(QStringLiteral("FOUNDATION"));
        put_level(w, level);
        w.level_progress().restore_training_on(true);
        return w;
    }
};

// FOUNDATION level 1 asks for 30 practice minutes and nothing else: 29 counted minutes change
// nothing, the tick that reaches 30 promotes the trader to level 2.
TEST_F(LevelStopCloseTest, ThePracticeClockPromotesOnTheTickThatReachesTheTarget) {
    FixedClock clock(DateTime::from_fields(2024, 3, 4, 12, 0), 5000.0);
    ScopedClock pinned(clock);
    ChartsWindow& w = practising(1);
    ASSERT_EQ(w.chart_list().size(), 1u);
    commit_start_point(w);
    w._tick_level_realtime();  // the first reading only starts the count
    const auto tick_seconds = [&](int seconds) {
        for (int s = 0; s < seconds; s += 5) {
            clock.advance_seconds(5);
            w._tick_level_realtime();
        }
    };
    tick_seconds(29 * 60);
    EXPECT_EQ(w.level_progress().practice_minutes(), 29);
    EXPECT_EQ(w.level_progress().level(), 1);
    tick_seconds(60);
    EXPECT_EQ(w.level_progress().level(), 2);
}

// A reset whose follow-up throws what is no std::exception: the drawdown enforcement and the
// reset guard are released all the same, so the next breach resets again.
class ThrowingRestrictionsWindow : public ChartsWindow {
public:
    using ChartsWindow::ChartsWindow;
    bool armed = false;
    void apply_user_restrictions() override {
        if (armed) {
            armed = false;
            throw 42;
        }
        ChartsWindow::apply_user_restrictions();
    }
};

TEST_F(LevelStopCloseTest, AFailingDrawdownResetLeavesTheEnforcementOn) {
    ThrowingRestrictionsWindow w(options());
    load(w, two_days());
    w.level_progress().set_profile(QStringLiteral("FOUNDATION"));
    put_level(w, 4);
    w.level_progress().restore_training_on(true);
    LevelProgressMetrics breach;
    breach.level_max_dd_pct = 90.0;
    w.armed = true;
    bool escaped = false;
    try {
        EXPECT_TRUE(w.level_referee().enforce_dd_violation(breach));
    } catch (...) {
        escaped = true;
    }
    EXPECT_FALSE(escaped);
    EXPECT_EQ(w.level_progress().level(), 3);

    put_level(w, 4);
    EXPECT_TRUE(w.level_referee().enforce_dd_violation(breach));
    EXPECT_EQ(w.level_progress().level(), 3);
}

// A practice tick that passes the clock's guards marks the run as one with level practice and
// takes its level baseline, at level 6 too, where no minute is counted; a start point still
// awaited marks nothing.
TEST_F(LevelStopCloseTest, EveryPractisingTickMarksTheRunAsALevelRun) {
    FixedClock clock(DateTime::from_fields(2024, 3, 4, 12, 0), 5000.0);
    ScopedClock pinned(clock);
    const struct {
        long long level;
        bool start_locked;
        bool marked;
    } rows[] = {{6, false, true}, {3, true, true}, {3, false, false}};
    for (const auto& row : rows) {
        ChartsWindow& w = practising(row.level);
        ASSERT_EQ(w.chart_list().size(), 1u);
        if (row.start_locked) commit_start_point(w);
        w._tick_level_realtime();
        clock.advance_seconds(5);
        w._tick_level_realtime();
        EXPECT_EQ(w.session_used_level(), row.marked) << row.level;
        EXPECT_EQ(w.session_level_start_percent().has_value(), row.marked) << row.level;
        if (row.level == 6) {
            EXPECT_EQ(w.level_progress().practice_seconds(), 0.0);
        }
        charts_window.reset();
        flush();
    }
}

// A level violation with positions open: trading locks for the cooldown, every position closes
// at the master's close as one liquidation with its note, none of those closes counts on the level
// (the owner hears the reset alone), the message shows once, and the switch that exempts Auto's
// trades from the level comes back as it was.
TEST_F(LevelStopCloseTest, ViolationLiquidatesThroughOneBatchThatCountsNothing) {
    for (const bool auto_exempt : {false, true}) {
        SCOPED_TRACE(auto_exempt ? "auto trading exempt" : "plain");
        ChartsWindow& w = practising(4);
        ChartWidget* master = w.chart_list()[0];
        ASSERT_TRUE(master->bars() && master->backtest_idx());
        const double price = master->bars()->column("close").as_double(*master->backtest_idx());
        set_level_windows(w, {{QStringLiteral("2019-01-01T00:00:00"), std::nullopt}});
        commit_start_point(w);
        for (int i = 0; i < 2; ++i) {
            PositionRecord pos;
            pos.status = QStringLiteral("open");
            pos.type = QStringLiteral("buy");
            pos.asset = QStringLiteral("XAUUSD");
            pos.lot_size = 0.01;
            pos.open_price = price - 1.0;
            pos.stop_loss = price - 100.0;
            pos.trade_id = QStringLiteral("v%1").arg(i);
            pos.level_active_at_entry = true;
            pos.real_open_time = program_clock().now();
            pos.open_time = master->current_time();
            engine_of(*w.trading_desk()).restore_position(pos);
        }
        take_shown_popups();
        w.level_progress().suppress_violation_check(auto_exempt);
        QSignalSpy level_changes(&w.level_progress(), &LevelProgress::progress_changed);

        const ActionResult result = w.level_referee().reset_for_violation(
            QStringLiteral("DD vượt HARD CAP (26.00% > 25.00%). Vi phạm nghiêm trọng"), 15, QStringLiteral("dd_violation"));
        flush();

        EXPECT_TRUE(result.ok) << result.message.toStdString();
        EXPECT_TRUE(w.engine()->positions().empty());
        ASSERT_EQ(w.engine()->trade_history().size(), 2u);
        for (const ClosedTradeRecord& trade : w.engine()->trade_history())
            EXPECT_EQ(trade.close_note, QStringLiteral("Thanh lý do vi phạm"));
        EXPECT_EQ(level_changes.count(), 1);  // the reset; no close was recorded
        EXPECT_EQ(w.level_progress().stats().level_trades, 0);
        EXPECT_EQ(w.level_progress().level(), 3);
        ASSERT_TRUE(w.engine()->lock_until);
        EXPECT_EQ(w.engine()->lock_reason.value_or(QString()), QStringLiteral("dd_violation"));
        EXPECT_EQ(w.level_progress().violation_check_suppressed(), auto_exempt);
        EXPECT_EQ(take_shown_popups().size(), 1);
        charts_window.reset();
        flush();
    }
}

}  // namespace
}  // namespace tessaro::test
