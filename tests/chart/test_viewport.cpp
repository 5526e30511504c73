// The right-anchored window, its changes and the two-level navigation refresh.

#include "candle_fixtures.h"
#include "chart/chart_counters.h"

#include <QApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using test::CountingChart;
using test::make_bars;

// The result of the lookup is dereferenced unchecked, so the row must exist and hold a time.
// Callers assert the slice height first or pass a row known to be there.
DateTime at(const frame::FramePtr& frame, int64_t row) {
    return *detail::frame_time_at(frame->column("datetime"), row);
}

// Runs the event loop until `done` or two seconds have passed.
template <typename F>
bool wait_until(F done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 2000) QApplication::processEvents(QEventLoop::AllEvents, 5);
    // The condition is asked once more, so a result that arrives in the last turn before the time
    // limit still counts as success.
    return done();
}

TEST(CandleWindow, IndexArithmeticAndQuickSlice) {
    const frame::FramePtr bars = make_bars(1000);
    CountingChart chart(bars, test::bar_start());
    chart.set_replay_bar(799);
    chart.set_num_candles(200);
    // E, the last row the window may reach, is the replay bar while that lies inside the data.
    // With 200 candles the largest start is 799 - 200 + 1 = 600, which shows rows 600 to 799.
    EXPECT_EQ(chart._tv_current_end_global(), 799);
    EXPECT_EQ(chart._tv_max_start_idx(), 600);
    chart.set_start_idx(600);
    EXPECT_EQ(chart._tv_visible_end_global(), 799);
    EXPECT_FALSE(chart._tv_update_scrolled_state());
    // The setter stores 900 as given. Taking the slice pulls it back to 600, so the slice has to
    // be taken before the start index is read.
    chart.set_start_idx(900);  // clamped back by the slice
    const frame::FramePtr slice = chart._tv_get_visible_data_fast();
    EXPECT_EQ(chart.start_idx(), 600);
    ASSERT_EQ(slice->height(), 200);
    EXPECT_EQ(at(slice, 0), at(bars, 600));
    EXPECT_EQ(at(slice, 199), at(bars, 799));
    EXPECT_EQ(slice->width(), bars->width());

    // 500 is below the largest start of 600, so the window counts as scrolled; at exactly 600 it
    // did not.
    chart.set_start_idx(500);
    EXPECT_TRUE(chart._tv_update_scrolled_state());

    // A negative replay bar: E 0 and an empty slice that keeps the columns.
    chart.set_replay_bar(-5);
    EXPECT_EQ(chart._tv_current_end_global(), 0);
    const frame::FramePtr empty = chart._tv_get_visible_data_fast();
    EXPECT_EQ(empty->height(), 0);
    EXPECT_EQ(empty->width(), bars->width());

    // More candles than bars up to E: the window starts at 0 and is not scrolled.
    chart.set_replay_bar(799);
    chart.set_num_candles(900);
    // 799 - 900 + 1 is -100, which is raised to 0. Start 0 is then also the largest start, hence
    // not scrolled.
    EXPECT_EQ(chart._tv_max_start_idx(), 0);
    chart.set_start_idx(0);
    EXPECT_FALSE(chart._tv_update_scrolled_state());

    // A replay bar beyond the data: E is the last row.
    chart.set_replay_bar(5000);
    EXPECT_EQ(chart._tv_current_end_global(), 999);
}

TEST(CandleWindow, EmptyChartGivesZerosAndEmptyFrames) {
    CountingChart chart(nullptr, test::bar_start());
    EXPECT_EQ(chart._tv_current_end_global(), 0);
    EXPECT_EQ(chart._tv_visible_end_global(), 0);
    EXPECT_EQ(chart._tv_max_start_idx(), 0);
    EXPECT_EQ(chart._tv_get_visible_data_fast()->height(), 0);
    EXPECT_EQ(chart._tv_x_range_for_plot(), std::make_pair(0.0, 1.0));
    // A main window with a data processor hands out its shared empty frame.
    test::ChartTestHost host;
    // The processor and the host are declared before the chart that reaches them by pointer, so
    // they are destroyed after it.
    DataProcessor processor;
    host.processor = &processor;
    CountingChart hosted(nullptr, test::bar_start(), "M1", nullptr, &host);
    EXPECT_EQ(hosted._tv_get_visible_data_fast(), DataProcessor::EMPTY_DF());
}

TEST(CandleWindow, RightMarginInPixelsAndBars) {
    CountingChart chart(make_bars(1000), test::bar_start());
    chart.set_replay_bar(std::nullopt);  // no replay bar: the window may reach the last bar
    chart.fixed_bounds = QRect(0, 0, 884, 500);
    chart.set_num_candles(200);
    chart.set_start_idx(800);
    chart.set_plot_data(chart._tv_get_visible_data_fast());
    // The margin takes 84 of the 884 pixels and leaves 800 for the candles. 200 candles span 199
    // bar steps, so the margin is worth 84 * 199 / 800 = 20.895 bars.
    EXPECT_NEAR(chart._tv_margin_bars_from_px(84), 20.895, 1e-9);
    const auto [x0, x1] = chart._tv_x_range_for_plot();
    EXPECT_DOUBLE_EQ(x0, 0.0);
    // The last candle sits at x = 199, and the margin in bars is added to that: 199 + 20.895.
    EXPECT_NEAR(x1, 219.895, 1e-9);

    const struct {
        long long start;
        // Each bar the window lies behind the latest position uses up margin at 884 / 200 = 4.42
        // pixels. Ten bars behind leave 84 - 44.2 = 39.8; twenty would use 88.4, more than there
        // is, so the margin stops at 0.
        double margin_px;
    } behind[] = {{800, 84.0}, {790, 39.8}, {780, 0.0}, {500, 0.0}};
    for (const auto& row : behind) {
        chart.set_start_idx(row.start);
        EXPECT_NEAR(chart._tv_effective_right_margin_px(), row.margin_px, 1e-9) << row.start;
    }
    // A margin this small is cut to exactly 0 instead of giving the roughly 0.002 bars the formula
    // would yield.
    EXPECT_EQ(chart._tv_margin_bars_from_px(0.01), 0.0);
    // A single candle has no step to the next one, so the span is held at 1 to keep the margin
    // from vanishing: 84 * 1 / 800.
    EXPECT_NEAR(chart._tv_margin_bars_from_px(84, 1), 84.0 / 800.0, 1e-12);  // one bar: span 1

    // No plot area, or one of a pixel: the widget's own width.
    chart.fixed_bounds = QRect(0, 0, 1, 500);
    chart.resize(640, 480);
    EXPECT_DOUBLE_EQ(chart._tv_plot_width(), 640.0);
}

TEST(CandleWindow, HandleSitsAtTheConfiguredMarginAndShrinksForGood) {
    CountingChart chart(make_bars(300), test::bar_start());
    QWidget* handle = chart.tv_right_handle();
    ASSERT_NE(handle, nullptr);
    chart.fixed_bounds = QRect(0, 0, 800, 500);  // last column 799
    chart._position_tv_right_handle();
    // The handle's left edge is the last column less the margin less 6 pixels: 799 - 84 - 6 = 709.
    // Its top is one pixel above the plot, as the next case shows with 10 giving 9, but not above
    // 0.
    EXPECT_EQ(handle->pos(), QPoint(709, 0));
    chart.fixed_bounds = QRect(0, 10, 800, 500);
    chart._position_tv_right_handle();
    EXPECT_EQ(handle->pos(), QPoint(709, 9));

    // Placing the handle also limits the margin to 45 % of the plot width, here 45 pixels, and
    // stores the result. The stored value is what later placements start from, so widening the
    // plot again does not bring 84 back.
    chart.fixed_bounds = QRect(0, 0, 100, 500);
    chart._position_tv_right_handle();
    EXPECT_DOUBLE_EQ(chart.tv_right_margin_px(), 45.0);
    chart.fixed_bounds = QRect(0, 0, 800, 500);
    chart._position_tv_right_handle();
    EXPECT_DOUBLE_EQ(chart.tv_right_margin_px(), 45.0);  // no regrowth
    // 45 % of 20 pixels is 9, below the 12 pixel minimum. The minimum wins.
    chart.fixed_bounds = QRect(0, 0, 20, 500);
    chart._position_tv_right_handle();
    EXPECT_DOUBLE_EQ(chart.tv_right_margin_px(), 12.0);
    // An empty plot area leaves handle and margin alone.
    const QPoint before = handle->pos();
    chart.fixed_bounds = QRect(0, 0, 0, 0);
    chart.restore_tv_right_margin_px(30);
    chart._position_tv_right_handle();
    EXPECT_EQ(handle->pos(), before);
    EXPECT_DOUBLE_EQ(chart.tv_right_margin_px(), 30.0);
}

TEST(WindowChanges, RightMarginIsClampedToThePlot) {
    CountingChart chart(make_bars(300), test::bar_start());
    const struct {
        int plot_px;
        // The limits are 12 pixels below and 45 % of the plot width above, so 800 pixels allow up
        // to 360. At 20 pixels the upper limit of 9 falls under the lower one, and both a large
        // and a small value end at 12.
        double value, stored;
    } rows[] = {{800, 1000, 360.0}, {800, 5, 12.0}, {800, 100, 100.0}, {20, 1000, 12.0}, {20, 5, 12.0}};
    for (const auto& row : rows) {
        chart.fixed_bounds = QRect(0, 0, row.plot_px, 400);
        chart._set_tv_right_margin_px(row.value, false);
        EXPECT_DOUBLE_EQ(chart.tv_right_margin_px(), row.stored) << row.plot_px << " " << row.value;
    }
    // With a refresh the X range follows the new margin and Y stays.
    chart.fixed_bounds = QRect(0, 0, 800, 400);
    const plot::Range y = chart.box()->viewRange().y;
    chart._set_tv_right_margin_px(200, true);
    EXPECT_EQ(chart.box()->viewRange().y, y);
    EXPECT_NEAR(chart.box()->viewRange().x.max, chart._tv_x_range_for_plot().second, 1e-9);
}

TEST(WindowChanges, CandleCountIsClampedAndAnEqualCountRedrawsNothing) {
    CountingChart chart(make_bars(4000), test::bar_start());
    // The replay is marked as running so that asking for more candles than fit does not load
    // history, which would add to the work counted here.
    chart.mark_backtest_running(true);
    chart._tv_set_num_candles_right_anchored(5, std::nullopt, false);
    EXPECT_EQ(chart.num_candles(), 10);
    chart._tv_set_num_candles_right_anchored(5000, std::nullopt, false);
    EXPECT_EQ(chart.num_candles(), 3000);
    // The baseline is read after the two real changes, so the next call, which asks for the count
    // already set, must add nothing to it.
    const int refreshes = chart.count("_tv_refresh_visible_window");
    chart._tv_set_num_candles_right_anchored(3000, std::nullopt, false);
    EXPECT_EQ(chart.count("_tv_refresh_visible_window"), refreshes);
    EXPECT_EQ(chart.count("_tv_refresh_visible_window(full)"), 0);
    // The last argument forces a full refresh even though the count stays the same.
    chart._tv_set_num_candles_right_anchored(3000, std::nullopt, true);
    EXPECT_EQ(chart.count("_tv_refresh_visible_window(full)"), 1);
}

TEST(WindowChanges, RaisingTheCountWhilePausedLoadsOlderBars) {
    const DateTime earlier = test::bar_start().add_seconds(-2000.0 * 60);
    CountingChart chart(make_bars(1000), test::bar_start());
    chart.set_replay_bar(799);
    chart.set_num_candles(200);
    chart.set_start_idx(600);
    // The older bars start 2000 minutes before the first loaded one. Up to E there are 800 rows,
    // 200 short of the 1000 candles wanted, which is what sets off the load.
    chart.history = make_bars(2000, 1, earlier);
    chart._tv_set_num_candles_right_anchored(1000, std::nullopt, false);
    EXPECT_EQ(chart.requested_history, 2000);
    // Prepending shifts the row numbers, so the incremental replay state is primed again, once for
    // the load.
    EXPECT_EQ(chart.count("_prime_incremental_replay_state"), 1);
    EXPECT_EQ(chart.num_candles(), 1000);
    // The 2000 new rows move E from 799 to 2799, and the start becomes 2799 - 1000 + 1 = 1800. The
    // window still ends on the same bar as before.
    EXPECT_EQ(chart.start_idx(), 1800);
    EXPECT_EQ(chart._tv_visible_end_global(), 2799);
    EXPECT_FALSE(chart.is_scrolled_to_history());
    ASSERT_TRUE(chart.plot_data());
    EXPECT_EQ(at(chart.plot_data(), 0), at(chart.bars(), 1800));

    // Running: nothing is loaded and the window starts at row 0.
    CountingChart running(make_bars(1000), test::bar_start());
    running.set_replay_bar(799);
    running.set_num_candles(200);
    running.set_start_idx(600);
    running.mark_backtest_running(true);
    running._tv_set_num_candles_right_anchored(1000, std::nullopt, false);
    EXPECT_EQ(running.count("_prepend_history_bars"), 0);
    // With 800 rows up to E and 1000 candles, the start would be -200 and is held at 0. The window
    // then ends at 799 with fewer candles than asked for.
    EXPECT_EQ(running.start_idx(), 0);
    EXPECT_EQ(running._tv_visible_end_global(), 799);
    EXPECT_FALSE(running.is_scrolled_to_history());
}

TEST(WindowChanges, JumpToLatestWithoutRefreshStillFitsAndPlaces) {
    CountingChart chart(make_bars(1000), test::bar_start());
    chart.set_replay_bar(std::nullopt);  // no replay bar: the window may reach the last bar
    chart.fixed_bounds = QRect(0, 0, 800, 400);
    chart.set_start_idx(100);
    chart.set_scrolled_to_history(true);
    chart.begin_scroll();
    chart.set_history_exhausted_left(true);
    chart.set_auto_adjust_y(false);
    // This Y range lies far from the prices and automatic fitting is off, so the checks below pass
    // only if the jump itself fits Y.
    chart.box()->setRange(std::nullopt, plot::Range{5000, 6000}, 0.0);
    const int full_before = chart.count("update_plot(full)");
    chart.jump_to_latest_view(false);
    EXPECT_EQ(chart.count("update_plot(full)"), full_before);
    EXPECT_FALSE(chart.is_scrolled_to_history() || chart.is_scrolling() || chart.history_exhausted_left());
    // Without a replay bar E is row 999, and the default of 200 candles gives 999 - 200 + 1 = 800.
    EXPECT_EQ(chart.start_idx(), 800);
    const plot::ViewRange range = chart.box()->viewRange();
    const auto [low, high] = detail::low_high_extent(*chart.plot_data());
    EXPECT_LT(range.y.min, low);
    EXPECT_GT(range.y.max, high);
    EXPECT_LT(range.y.max, 1000);
    EXPECT_NEAR(range.x.max, chart._tv_x_range_for_plot().second, 1e-9);
    EXPECT_EQ(chart.tv_right_handle()->pos(), QPoint(799 - 84 - 6, 0));
}

TEST(NavigationRefresh, ABurstOfLightRefreshesEndsInOneFullRefresh) {
    CountingChart chart(make_bars(1000), test::bar_start());
    const int full_before = chart.count("update_plot(full)");
    const int draws_before = chart.count("draw_candlestick");
    for (int i = 0; i < 10; ++i) {
        chart.set_start_idx(700 - i);
        chart._tv_refresh_visible_window(false);
        // Each light refresh draws the candles at once and sets the timer for the full one. The
        // loop itself runs no events, so the timer has no chance to fire between the steps.
        EXPECT_TRUE(chart.tv_nav_full_timer()->isActive());
        EXPECT_EQ(chart.tv_nav_full_timer()->interval(), 140);
        EXPECT_FALSE(chart.tv_nav_light_active());
    }
    EXPECT_EQ(chart.count("draw_candlestick") - draws_before, 10);
    EXPECT_EQ(chart.count("update_plot(full)"), full_before);
    ASSERT_TRUE(wait_until([&] { return !chart.tv_nav_full_timer()->isActive(); }));
    // One more pass lets work that the timer has queued finish before the full redraws are
    // counted.
    QApplication::processEvents();
    EXPECT_EQ(chart.count("update_plot(full)") - full_before, 1);
}

TEST(NavigationRefresh, ScheduledDelayNeverBelowSixtyMs) {
    CountingChart chart(make_bars(50), test::bar_start());
    // Delays under 60 are raised to 60, and fractions are dropped rather than rounded, so 99.9
    // becomes 99. A later call replaces the interval of a timer already running, even with a
    // shorter one.
    for (auto [asked, interval] : {std::pair{20.0, 60}, {100.0, 100}, {140.0, 140}, {99.9, 99}}) {
        chart._tv_schedule_full_refresh(asked);
        EXPECT_EQ(chart.tv_nav_full_timer()->interval(), interval) << asked;
    }
    chart._tv_schedule_full_refresh();
    EXPECT_EQ(chart.tv_nav_full_timer()->interval(), 140);
    // Stopped so that no full refresh is left pending when the chart goes away.
    chart.tv_nav_full_timer()->stop();
}

TEST(NavigationRefresh, LightRefreshDrawsOnlyTheCandlesAndAlwaysClearsItsFlag) {
    test::CountingHost host;
    CountingChart chart(make_bars(1000), test::bar_start(), "M1", nullptr, &host);
    chart.set_replay_bar(std::nullopt);  // no replay bar: the window may reach the last bar
    chart.update_plot(false);
    // A copy, not a reference, because the chart keeps counting. A name that was never called is
    // missing from it and is read as 0 by the helper below.
    const CountingChart::Calls before = chart.calls;
    const auto was = [&](const char* name) { return before.count(name) ? before.at(name) : 0; };
    const int indicators = host.indicators->redraws, drawings = host.drawings->updates;
    chart.set_start_idx(300);
    chart._tv_light_refresh_visible_window();
    EXPECT_EQ(chart.count("draw_candlestick"), was("draw_candlestick") + 1);
    EXPECT_EQ(chart.count("update_close_price_line"), was("update_close_price_line") + 1);
    EXPECT_EQ(chart.count("update_session_lines"), was("update_session_lines"));
    EXPECT_EQ(host.indicators->redraws, indicators);
    EXPECT_EQ(host.drawings->updates, drawings);
    EXPECT_EQ(at(chart.plot_data(), 0), at(chart.bars(), 300));

    // Scrolled into history: the forming candle goes.
    ASSERT_TRUE(chart._ensure_live_replay_candle_overlay());
    chart.live_candle_wick()->show();
    chart.set_scrolled_to_history(true);
    chart._tv_light_refresh_visible_window();
    EXPECT_FALSE(chart.live_candle_wick()->isVisible());
    chart.set_scrolled_to_history(false);

    // An empty slice changes nothing, not even plot_data.
    const frame::FramePtr kept = chart.plot_data();
    chart.set_replay_bar(-1);
    chart._tv_light_refresh_visible_window();
    EXPECT_EQ(chart.plot_data(), kept);
    // The window needs rows again, or the next refresh would stop at the empty slice and never
    // reach the failing draw.
    chart.set_replay_bar(std::nullopt);

    // A failing draw reaches the caller, and the flag is down again.
    detail::inject_draw_failure("broken", 1);
    EXPECT_THROW(chart._tv_light_refresh_visible_window(), DrawSurfaceError);
    EXPECT_FALSE(chart.tv_nav_light_active());
}

TEST(NavigationRefresh, RestoreSnapsARunningReplayBack) {
    CountingChart chart(make_bars(1000), test::bar_start());
    chart.set_replay_bar(std::nullopt);  // no replay bar: the window may reach the last bar
    chart.set_start_idx(100);
    chart.set_scrolled_to_history(true);
    chart._tv_restore_running_replay_view();  // paused: nothing
    EXPECT_EQ(chart.start_idx(), 100);
    EXPECT_TRUE(chart.is_scrolled_to_history());
    chart.mark_backtest_running(true);
    chart._tv_restore_running_replay_view();
    EXPECT_EQ(chart.start_idx(), 800);
    EXPECT_FALSE(chart.is_scrolled_to_history());

    struct FailingJump : CountingChart {
        using CountingChart::CountingChart;
        // The restore reaches this override through the virtual call, which makes the jump fail on
        // demand.
        void jump_to_latest_view(bool) override { throw Error("jump failed"); }
    } failing(make_bars(1000), test::bar_start());
    failing.mark_backtest_running(true);
    failing.set_start_idx(100);
    failing.set_scrolled_to_history(true);
    failing.begin_scroll();
    failing._tv_restore_running_replay_view();
    // The exception does not leave the restore. The start index stays at 100 because the jump did
    // not happen, yet both scroll flags are cleared, so the chart no longer counts as scrolled.
    EXPECT_EQ(failing.start_idx(), 100);
    EXPECT_FALSE(failing.is_scrolled_to_history() || failing.is_scrolling());
}

}  // namespace
}  // namespace tessaro
