// Orders the account refuses while the replay runs, as the trader meets them in the real window:
// a reached pending order during a margin-call lock, without margin or with its own stop-loss
// crossed at its fill pauses the replay once with one popup and stays listed; it is tried at every
// later step without a new window until the cause changes, also after the master's window closed;
// and the play button always shows whether the replay runs. And orders no setting
// refuses: a challenge switch that holds no boolean word.

#include "chart_window_fixtures.h"
#include "common/desk_seam.h"
#include "common/pinned_wall_clock.h"

#include "app/main_window/window_order_dialog_host.h"
#include "trading/constants.h"

#include "support/clock.h"
#include "support/ui_language.h"
#include "widgets/level_start_guided_button.h"

#include <QApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QTimer>

#include <chrono>

namespace tessaro::test {
namespace {

QString text_of(CustomPopup* popup) {
    auto* label = popup->findChild<QLabel*>("msg");
    return label ? label->text() : QString();
}

const DateTime NOW = DateTime::from_fields(2024, 6, 1, 9);

class RefusedOrdersTest : public ChartWindowTest {
protected:
    // A window over six hours of ticks with the master chart at 00:10, 10 000 $ in the account
    // and, in settings.ini, a margin-call lock of the trading entry until 12:00 today.
    ChartsWindow& locked_window() {
        write_settings(
            "[User]\nsurvey_completed = True\n\n[Settings]\nhas_shown_guide = True\nlevel_based_training = False\n\n"
            "[Funding]\nmargin_call_date = 2024-06-01\nmargin_call_daily_count = 1\n"
            "trading_lock_until = 2024-06-01 12:00:00\ntrading_lock_reason = margin_call\n");
        ChartsWindow& w = make_charts_window();
        load(w, tick_run(at(2024, 3, 4), 6 * 1800, 2.0));
        w.loading_session()->name_symbol("XAUUSD");
        set_start(w, at(2024, 3, 4, 0, 10));
        w.add_new_chart();
        flush();
        TradingSystem& engine = engine_of(*w.trading_desk());
        engine.initial_balance = engine.account_balance = engine.peak_balance = 10'000.0;
        return w;
    }
    // Play at the fastest speed, as the trader starts it.
    static void play_fast(ChartsWindow& w) {
        w.replay_speed_slider()->setValue(w.replay_speed_slider()->maximum());
        w.run_pause_button()->click();
    }

    PinnedWallClock clock{NOW};
    ScopedClock pin{clock};
};

TEST_F(RefusedOrdersTest, ReachedOrderDuringTheLockIsToldOncePausesAndStaysListedUntilTheCauseChanges) {
    ChartsWindow& w = locked_window();
    ChartWidget* master = w.chart_list().front();
    TradingSystem& engine = engine_of(*w.trading_desk());
    ASSERT_TRUE(engine.is_trading_entry_locked(NOW));
    // A buy limit above the ask: reached at the first step.
    master->add_pending_order("buy_limit", 2100.0, 0.01, QVariant(), QVariant(), false, 0.0, nullptr);
    ASSERT_EQ(master->pending_orders().size(), 1u);

    play_fast(w);
    ASSERT_TRUE(master->is_backtest_running());
    const long long start = master->step_counter();
    // Without the pause this runs hundreds of steps, each with a window of its own.
    run_loop_until([&] { return !master->is_backtest_running() || master->step_counter() > start + 400; }, 10000);
    EXPECT_FALSE(master->is_backtest_running()) << "steps " << master->step_counter() - start;
    std::vector<CustomPopup*> popups = shown_popups();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_TRUE(text_of(popups[0]).startsWith(QString::fromUtf8("Tài khoản đang bị khóa mở lệnh mới sau Margin Call (")))
        << text_of(popups[0]).toStdString();
    EXPECT_EQ(master->pending_orders().size(), 1u);
    EXPECT_TRUE(engine.positions().empty());
    EXPECT_FALSE(w.replay_running());
    EXPECT_TRUE(shows_icon(w.run_pause_button(), QStyle::SP_MediaPlay));

    // Played on with the popup still open, then with it closed: the order is tried at every step
    // and the replay runs on without another window.
    for (const bool closed_first : {false, true}) {
        if (closed_first) take_shown_popups();
        const long long from = master->step_counter();
        w.run_pause_button()->click();
        ASSERT_TRUE(master->is_backtest_running());
        EXPECT_TRUE(shows_icon(w.run_pause_button(), QStyle::SP_MediaPause));
        EXPECT_TRUE(run_loop_until([&] { return master->step_counter() > from + 300; }, 20000));
        EXPECT_TRUE(master->is_backtest_running());
        EXPECT_EQ(shown_popups().size(), closed_first ? 0u : 1u);
        EXPECT_EQ(master->pending_orders().size(), 1u);
        EXPECT_TRUE(engine.positions().empty());
        w.run_pause_button()->click();
        EXPECT_FALSE(master->is_backtest_running());
        EXPECT_TRUE(shows_icon(w.run_pause_button(), QStyle::SP_MediaPlay));
    }

    // A new cause: the lock is over but the margin is missing. Told once, with a pause.
    engine.trading_lock_until.reset();
    engine.trading_lock_reason.reset();
    engine.initial_balance = engine.account_balance = engine.peak_balance = 1.0;
    w.run_pause_button()->click();
    run_loop_until([&] { return !master->is_backtest_running(); }, 10000);
    EXPECT_FALSE(master->is_backtest_running());
    popups = shown_popups();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_TRUE(text_of(popups[0]).startsWith(QString::fromUtf8("Không đủ Margin!"))) << text_of(popups[0]).toStdString();
    EXPECT_TRUE(shows_icon(w.run_pause_button(), QStyle::SP_MediaPlay));
    take_shown_popups();

    // The cause goes away: the next step fills the order.
    engine.initial_balance = engine.account_balance = engine.peak_balance = 10'000.0;
    w.run_pause_button()->click();
    EXPECT_TRUE(run_loop_until([&] { return master->pending_orders().empty(); }, 10000));
    ASSERT_EQ(engine.positions().size(), 1u);
    EXPECT_EQ(engine.positions()[0].note.value_or(QString()), "Pending buy_limit activated");
    EXPECT_TRUE(shown_popups().empty());
    w.pause_replay();
}

// A reached order whose own fill would cross its stop-loss books nothing: the window tells why,
// naming the order, the level and the quote, pauses once, and the order waits on while every later
// step finds the same.
TEST_F(RefusedOrdersTest, AReachedOrderWhoseFillWouldCrossItsStopLossBooksNothingAndIsToldOnce) {
    ChartsWindow& w = locked_window();
    ChartWidget* master = w.chart_list().front();
    TradingSystem& engine = engine_of(*w.trading_desk());
    engine.trading_lock_until.reset();
    engine.trading_lock_reason.reset();
    // Above the ask, so reached at every step, its stop-loss above every bid of the run.
    master->add_pending_order("buy_limit", 2100.0, 0.01, 2050.0, QVariant(), false, 0.0, nullptr);
    play_fast(w);
    ASSERT_TRUE(run_loop_until([&] { return !master->is_backtest_running(); }, 10000));
    std::vector<CustomPopup*> popups = shown_popups();
    ASSERT_EQ(popups.size(), 1u);
    const auto price = [](std::optional<double> p) { return QString::number(p.value_or(0.0), 'f', 2); };
    EXPECT_EQ(text_of(popups[0]),
              QString::fromUtf8("Lệnh chờ Buy Limit tại 2100.00 đã chạm giá nhưng chưa khớp: Stop Loss 2050.00 đã bị "
                                "vượt ngay khi khớp (giá Bid %1, Ask %2). Lệnh vẫn chờ và khớp khi giá chạm lệnh mà "
                                "các mức của lệnh vẫn đứng vững.")
                  .arg(price(master->last_close_price()), price(master->current_ask_price())));
    EXPECT_TRUE(engine.positions().empty());
    EXPECT_TRUE(engine.trade_history().empty());
    EXPECT_EQ(master->pending_orders().size(), 1u);
    take_shown_popups();

    const long long from = master->step_counter();
    w.run_pause_button()->click();
    EXPECT_TRUE(run_loop_until(
        [&] { return !master->is_backtest_running() || master->step_counter() > from + 300; }, 20000));
    EXPECT_TRUE(master->is_backtest_running()) << "paused again";
    EXPECT_TRUE(shown_popups().empty()) << "told again";
    EXPECT_TRUE(engine.positions().empty());
    EXPECT_TRUE(engine.trade_history().empty());
    EXPECT_EQ(master->pending_orders().size(), 1u);
    w.pause_replay();
}

// The chart that takes the closed master's place lists the account's pending orders with what was
// told about their refused fills: the refusal told once is not told again, and Play runs on.
TEST_F(RefusedOrdersTest, ARefusalToldBeforeTheMastersWindowClosedIsNotToldAgain) {
    ChartsWindow& w = locked_window();
    ChartWidget* master = w.chart_list().front();
    TradingSystem& engine = engine_of(*w.trading_desk());
    master->add_pending_order("buy_limit", 2100.0, 0.01, QVariant(), QVariant(), false, 0.0, nullptr);
    play_fast(w);
    ASSERT_TRUE(run_loop_until([&] { return !master->is_backtest_running(); }, 10000));
    ASSERT_EQ(shown_popups().size(), 1u);
    take_shown_popups();

    w.add_new_chart();
    flush();
    window_of(master)->close();
    flush();
    ASSERT_EQ(w.chart_list().size(), 1u);
    ChartWidget* next = w.chart_list().front();
    ASSERT_TRUE(next->is_master());
    ASSERT_EQ(next->pending_orders().size(), 1u);
    const long long from = next->step_counter();
    w.run_pause_button()->click();
    ASSERT_TRUE(next->is_backtest_running());
    EXPECT_TRUE(run_loop_until(
        [&] { return !next->is_backtest_running() || next->step_counter() > from + 300; }, 20000));
    EXPECT_TRUE(next->is_backtest_running()) << "paused again after " << next->step_counter() - from << " steps";
    EXPECT_TRUE(shown_popups().empty()) << "told again";
    EXPECT_EQ(next->pending_orders().size(), 1u);
    EXPECT_TRUE(engine.positions().empty());
    w.pause_replay();
    take_shown_popups();
}

// A refusal of a manual order pauses the replay, and switches Auto off: the button shows Play.
TEST_F(RefusedOrdersTest, PlayButtonShowsThePauseOfARefusedOrder) {
    ChartsWindow& w = locked_window();
    ChartWidget* master = w.chart_list().front();
    TradingSystem& engine = engine_of(*w.trading_desk());
    engine.trading_lock_until.reset();
    engine.trading_lock_reason.reset();
    engine.initial_balance = engine.account_balance = engine.peak_balance = 1.0;
    play_fast(w);
    ASSERT_TRUE(run_loop_until([&] { return master->step_counter() > 5; }, 10000));
    ASSERT_TRUE(shows_icon(w.run_pause_button(), QStyle::SP_MediaPause));
    const ActionResult result = master->place_order("buy", std::nullopt, std::nullopt, TimeValue(), 1.0);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(master->is_backtest_running());
    EXPECT_FALSE(w.replay_running());
    EXPECT_TRUE(shows_icon(w.run_pause_button(), QStyle::SP_MediaPlay));
    EXPECT_FALSE(w.equity_timer()->isActive());
    // One click resumes, as the icon promised.
    w.run_pause_button()->click();
    EXPECT_TRUE(master->is_backtest_running());
    EXPECT_TRUE(shows_icon(w.run_pause_button(), QStyle::SP_MediaPause));
    w.pause_replay();
    take_shown_popups();
}

// A [FundChallenge] switch that holds no boolean word turns the challenge off at load; orders then
// book into the trader's own account, as the margin walk counts them, instead of failing on the
// word, and the order dialog's margin check reads the same switch.
TEST_F(ChartWindowTest, AChallengeSwitchThatIsNoBooleanBooksOrdersOutsideTheChallenge) {
    // PRO: its deposit limit takes the fixture's 2 000 $.
    write_settings("[User]\nprofile = PRO\nsurvey_completed = True\n\n[Settings]\nhas_shown_guide = True\n"
                   "level_based_training = False\n\n[FundChallenge]\nenabled = maybe\npackage = 10K\n");
    ChartsWindow& w = make_charts_window();
    EXPECT_FALSE(w.fund_challenge_on());
    ChartWidget* master = master_with_open_positions(w, 2);
    ASSERT_NE(master, nullptr);
    const std::vector<PositionRecord>& positions = engine_of(*w.trading_desk()).positions();
    ASSERT_EQ(positions.size(), 2u);
    for (const PositionRecord& position : positions)
        EXPECT_FALSE(position.note.value_or(QString()).contains(QString::fromUtf8(FUND_NOTE_TAG)));
    WindowOrderDialogHost dialog_host(w, master);
    EXPECT_FALSE(dialog_host.fund_challenge_setting_enabled());
}

}  // namespace
}  // namespace tessaro::test
