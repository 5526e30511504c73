// The central redraw and the vertical scale.

#include "candle_fixtures.h"
#include "chart/chart_counters.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using test::band_bars;
using test::CountingChart;
using test::CountingDrawings;
using test::CountingHost;
using test::CountingIndicators;
using test::make_bars;

// A hosted chart whose construction-time redraws are done; counters start from here.
struct Hosted {
    // A redraw asked for right after construction is a full rebuild, so the constructor spends one
    // on the chart. After it, a test's own update_plot(false) takes the incremental way, and a
    // count such as one draw_candlestick call can only come from what the test did.
    explicit Hosted(frame::FramePtr bars = make_bars(300))
        : chart(std::move(bars), test::bar_start(), "M1", nullptr, &host) {
        chart.update_plot(false);
        chart.calls.clear();
        chart.errors.clear();
    }
    // Must stay above chart: members are built in declaration order and destroyed in reverse, so
    // the host exists when the chart receives its address and is still there while the chart is
    // torn down.
    CountingHost host;
    CountingChart chart;
};

TEST(PlotRefresh, GuardsLeaveEverythingUntouched) {
    Hosted h;
    // Both requests are raised before the bad data arrives. An update that cleared them first and
    // tested its data afterwards would lose the pending work, and the loop below would show it.
    h.chart.mark_full_update_due();
    h.chart.set_need_refresh_positions(true);
    const frame::FramePtr source = h.chart.time_axis()->_tv_datetime_source;
    // The three kinds of unusable data are no frame at all, a frame with no rows, and five bars
    // lacking the "close" column. Each one is tried with a forced update, which must still draw
    // nothing.
    for (const frame::FramePtr& bad : {frame::FramePtr(), make_bars(0), make_bars(5)->drop({"close"})}) {
        h.chart.set_plot_data(bad);
        h.chart.update_plot(true);
        EXPECT_TRUE(h.chart.full_update_due());
        EXPECT_TRUE(h.chart.need_refresh_positions());
        EXPECT_EQ(h.chart.time_axis()->_tv_datetime_source, source);
        EXPECT_EQ(h.chart.count("draw_candlestick"), 0);
    }
    // Unusable data counts as nothing to draw, not as a failure, so the error hook hears nothing.
    EXPECT_TRUE(h.chart.errors.empty());
}

TEST(PlotRefresh, LightNavigationOnlyFollowsTheTimeAxis) {
    Hosted h;
    const frame::FramePtr window = make_bars(300)->slice(10, 200);
    h.chart.set_plot_data(window);
    h.chart.set_tv_nav_light_active(true);
    h.chart.mark_full_update_due();
    // Light navigation wins even over a forced update: the time axis takes the new window, while
    // candles and session lines wait. The full-update flag has to survive, or the rebuild owed
    // from before the navigation would be forgotten.
    h.chart.update_plot(true);
    EXPECT_EQ(h.chart.time_axis()->_tv_datetime_source, h.chart.plot_data());
    EXPECT_TRUE(h.chart.full_update_due());
    EXPECT_EQ(h.chart.count("draw_candlestick") + h.chart.count("update_session_lines"), 0);
}

TEST(PlotRefresh, FirstRedrawIsFullAndDisplayChangesRebuildOnce) {
    CountingHost host;
    // Built without bars, so the first redraw that has data comes after set_plot_data. It must be
    // a full one although update_plot(false) asks for an incremental one.
    CountingChart chart(nullptr, test::bar_start(), "M1", nullptr, &host);
    chart.set_plot_data(make_bars(50));
    chart.update_plot(false);
    EXPECT_EQ(chart.count("draw_candlestick"), 1);
    EXPECT_TRUE(chart.candles_initialized());
    chart.update_plot(false);
    EXPECT_EQ(chart.count("draw_candlestick"), 1);  // incremental

    // Each entry must be a real change to cost a rebuild. The toggles therefore negate the current
    // value instead of assuming a default, and the two colours have to differ from the ones in
    // use.
    const std::function<void(ChartWidget&)> changes[] = {
        [](ChartWidget& c) { c.set_show_volume(!c.show_volume()); },
        [](ChartWidget& c) { c.set_show_grid(!c.show_grid()); },
        [](ChartWidget& c) { c.set_show_ask_line(!c.show_ask_line()); },
        [](ChartWidget& c) { c.set_show_close_line(!c.show_close_line()); },
        [](ChartWidget& c) { c.set_show_trade_history(!c.show_trade_history()); },
        [](ChartWidget& c) { c.set_show_color_filter(!c.show_color_filter()); },
        [](ChartWidget& c) { c.set_candle_up("blue"); },
        [](ChartWidget& c) { c.set_candle_down("black"); },
        [](ChartWidget& c) { c.mark_full_update_due(); },
        [](ChartWidget& c) { c.mark_flags_changed(); },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        const int draws = chart.count("draw_candlestick");
        changes[i](chart);
        chart.update_plot(false);
        EXPECT_EQ(chart.count("draw_candlestick"), draws + 1) << i;
        // The second redraw proves that the first one recorded the new state. If the remembered
        // value were not brought up to date, each later tick would rebuild the whole chart.
        chart.update_plot(false);
        EXPECT_EQ(chart.count("draw_candlestick"), draws + 1) << i;
    }
    EXPECT_FALSE(chart.full_update_due() || chart.flags_changed());
    // Two attributes changed at once are both remembered: one rebuild, not two.
    chart.set_show_grid(!chart.show_grid());
    chart.set_candle_up("green");
    chart.update_plot(false);
    chart.update_plot(false);
    EXPECT_EQ(chart.last_candle_up(), "green");
    // Ten changes with one rebuild each, plus the first redraw and the one shared by the grid and
    // colour pair, make 12.
    EXPECT_EQ(chart.count("draw_candlestick"), int(std::size(changes)) + 2);
    EXPECT_TRUE(chart.errors.empty());
}

// Hiding the labels removes both axes, the price label and both margins, but training outranks it:
// with both set, the price axis stays with its margin of 50 and only the time axis goes. A
// challenge or the chart's own flag gives that same result by itself.
TEST(PlotRefresh, AxisVisibilityTable) {
    const struct {
        bool hide_labels, challenge, chart_flag, training;
        bool right, bottom, label;
        int margin_right, margin_bottom;
    } rows[] = {
        {false, false, false, false, true, true, true, 50, 30},
        {true, false, false, false, false, false, false, 0, 0},  // manual hide all
        {true, false, false, true, true, false, true, 50, 0},    // training hides the time only
        {false, true, false, false, true, false, true, 50, 0},   // fund challenge
        {false, false, true, false, true, false, true, 50, 0},   // the chart's own privacy flag
    };
    for (const auto& row : rows) {
        // A new host and chart for each row, with the host's flags set before the chart is built,
        // so no axis state remembered from one row can decide the next.
        CountingHost host;
        host.challenge = row.challenge;
        host.level_training = row.training;
        CountingChart chart(make_bars(40), test::bar_start(), "M1", nullptr, &host);
        chart.set_hide_labels_axes(row.hide_labels);
        chart.set_fund_challenge_hide_time_axis(row.chart_flag);
        chart.update_plot(false);
        EXPECT_EQ(chart.candle_plot()->isAxisShown("right"), row.right);
        EXPECT_EQ(chart.candle_plot()->isAxisShown("bottom"), row.bottom);
        EXPECT_EQ(chart.last_candle_label()->isVisible(), row.label);
        EXPECT_EQ(chart.fixed_grid()->margin_right, row.margin_right);
        EXPECT_EQ(chart.fixed_grid()->margin_bottom, row.margin_bottom);
        EXPECT_EQ(chart.last_axis_visibility_state(), std::make_pair(row.right, row.bottom));
        // A full rebuild afterwards keeps a hidden price axis hidden.
        chart.update_plot(true);
        EXPECT_EQ(chart.candle_plot()->isAxisShown("right"), row.right);
    }
}

TEST(PlotRefresh, AxesAndGridAreTouchedOnlyWhenTheirStateChanged) {
    Hosted h;
    // Hiding the axis directly on the plot leaves the chart still remembering it as shown. The
    // redraw compares its remembered state with the wanted one, finds no difference and leaves the
    // axis hidden, which proves that it was not touched.
    h.chart.candle_plot()->hideAxis("bottom");  // out of step with the remembered state
    // The counter is not read from this chart but through a free function, so it is compared with
    // a reading taken here and not with zero.
    long paints = detail::chart_counters().grid_paints;
    h.chart.update_plot(false);
    EXPECT_FALSE(h.chart.candle_plot()->isAxisShown("bottom"));
    EXPECT_EQ(detail::chart_counters().grid_paints, paints);
    // A full rebuild (a new candle) leaves the grid alone: nothing it is drawn from changed.
    h.chart.update_plot(true);
    EXPECT_EQ(detail::chart_counters().grid_paints, paints);
    h.chart.set_hide_labels_axes(true);
    h.chart.update_plot(false);
    EXPECT_GT(detail::chart_counters().grid_paints, paints);
    EXPECT_FALSE(h.chart.candle_plot()->isAxisShown("right"));
}

TEST(PlotRefresh, IndicatorsDrawingsAndOverlays) {
    Hosted h;
    CountingIndicators& indicators = *h.host.indicators;
    CountingDrawings& drawings = *h.host.drawings;
    // Building the chart and the redraw in Hosted may already have raised these counts, and only
    // the chart's own records were cleared, so everything below is measured from these readings.
    const int redraws = indicators.redraws, updates = drawings.updates, progress = drawings.progress;

    h.chart.update_plot(false);  // nothing flagged
    EXPECT_EQ(indicators.redraws, redraws);
    EXPECT_EQ(drawings.updates, updates);
    EXPECT_EQ(drawings.progress, progress + 1);
    // Overlay refreshes are recorded under two names, one for a refresh on its own and one for a
    // refresh within a full rebuild. Both have to be zero for a plain tick.
    EXPECT_EQ(h.chart.count("refresh_overlays") + h.chart.count("refresh_overlays(full)"), 0);
    EXPECT_EQ(h.chart.count("update_close_price_line"), 1);
    EXPECT_EQ(h.chart.count("update_session_lines"), 1);

    // A failing recomputation keeps the dirty flag, so the next incremental redraw tries again.
    indicators.fail = true;
    h.chart.mark_indicators_dirty();
    h.chart.update_plot(false);
    EXPECT_TRUE(h.chart.indicator_dirty());
    ASSERT_FALSE(h.chart.errors.empty());
    EXPECT_EQ(h.chart.errors.back(), std::make_pair(QString("indicators"), QString("indicator failed")));
    indicators.fail = false;
    h.chart.update_plot(false);
    EXPECT_FALSE(h.chart.indicator_dirty());
    // Two more attempts: the failed one is counted as well, then the retry that cleared the flag.
    EXPECT_EQ(indicators.redraws, redraws + 2);

    // Requested overlays: rebuilt without a full rebuild, both flags cleared.
    h.chart.set_need_refresh_positions(true);
    h.chart.set_need_refresh_trades(true);
    h.chart.update_plot(false);
    EXPECT_EQ(h.chart.count("refresh_overlays"), 1);
    EXPECT_FALSE(h.chart.need_refresh_positions() || h.chart.need_refresh_trades());
    // The window's first candle moved: rebuilt again; a tick in the same window: not.
    h.chart.set_plot_data(make_bars(300)->slice(1, 299));
    h.chart.update_plot(false);
    EXPECT_EQ(h.chart.count("refresh_overlays"), 2);
    h.chart.update_plot(false);
    EXPECT_EQ(h.chart.count("refresh_overlays"), 2);

    h.chart.update_plot(true);
    EXPECT_EQ(h.chart.count("refresh_overlays(full)"), 1);
    // Drawings are updated by the full rebuild alone: the incremental redraws above left this
    // count where it was and only moved the progress count.
    EXPECT_EQ(drawings.updates, updates + 1);
    EXPECT_GE(drawings.view_syncs, 1);
}

TEST(PlotRefresh, ManualScaleFullRebuildKeepsYAndMovesX) {
    Hosted h(band_bars(300, 100, 110));
    h.chart.set_auto_adjust_y(false);
    plot::ViewBox* vb = h.chart.box();
    // The view is set wider than the candles, 99 to 112 around prices of 100 to 110. A rebuild
    // that refitted the scale would then be visible, and X ends far from where the chart wants it.
    vb->setRange(plot::Range{0, 50}, plot::Range{99, 112}, 0.0);
    h.chart.update_plot(true);
    EXPECT_EQ(vb->viewRange().y, (plot::Range{99, 112}));
    EXPECT_NEAR(vb->viewRange().x.max, h.chart._tv_x_range_for_plot().second, 1e-9);
    // The cached range is that of the prices, not of the view: it is refreshed in manual mode too,
    // without being applied to the box.
    EXPECT_EQ(*h.chart.cached_y_range(), (plot::Range{100, 110}));
}

TEST(PlotRefresh, IncrementalRedrawSetsNoRangeAndCreatesNoItem) {
    Hosted h;
    // With the last fit placed far beyond any clock reading, the time elapsed since then is
    // negative, so a periodic refit cannot fall due while the loop runs.
    h.chart.set_last_adjust_time(1e300);  // no refit during the test
    const int items = test::scene_items(h.chart);
    QSignalSpy ranges(h.chart.box(), &plot::ViewBox::sigRangeChanged);
    for (int i = 0; i < 50; ++i) h.chart.update_plot(false);
    EXPECT_EQ(ranges.count(), 0);
    // An item added on each tick would pile up in the scene over a long replay; after 50 redraws
    // the number must be exactly the same.
    EXPECT_EQ(test::scene_items(h.chart), items);
    EXPECT_TRUE(h.chart.errors.empty());
}

TEST(PlotRefresh, FailuresAreSwallowedAndHandedToTheErrorHook) {
    Hosted h;
    h.chart.set_candle_up("no such colour");
    h.chart.update_plot(false);  // a display change: full rebuild, whose drawing fails
    ASSERT_FALSE(h.chart.errors.empty());
    EXPECT_EQ(h.chart.errors.back().first, "update_plot");
    // Still true from the successful redraw in Hosted: a failed rebuild does not put the chart
    // back to its undrawn state.
    EXPECT_TRUE(h.chart.candles_initialized());
}

TEST(VerticalScale, AutomaticFitAndLimits) {
    // For prices of 100 to 110 the span is 10. The margin above is 8% of it, 0.8, giving 110.8.
    // Below it is 20% with volume shown, giving 98, and 8% without, giving 99.2. The limits lie
    // another 10 outside the view, for example 88 and 120.8.
    for (auto [volume, low] : {std::pair{true, 98.0}, {false, 99.2}}) {
        CountingChart chart(band_bars(50, 100, 110), test::bar_start());
        chart.set_show_volume(volume);
        chart.adjust_axes(chart.box(), {100, 110});
        EXPECT_NEAR(chart.box()->viewRange().y.min, low, 1e-9);
        EXPECT_NEAR(chart.box()->viewRange().y.max, 110.8, 1e-9);
        EXPECT_NEAR(*chart.box()->limits().yMin, low - 10, 1e-9);
        EXPECT_NEAR(*chart.box()->limits().yMax, 120.8, 1e-9);
    }
}

TEST(VerticalScale, OneOffFitLiftsTheLimitsOfTheLastAutomaticFit) {
    CountingChart chart(band_bars(50, 100, 110), test::bar_start());
    plot::ViewBox* vb = chart.box();
    chart.adjust_axes(vb, {100, 110});
    ASSERT_TRUE(chart._tv_fit_visible_y_once());
    EXPECT_NEAR(vb->viewRange().y.min, 98.0, 1e-9);
    EXPECT_NEAR(vb->viewRange().y.max, 110.8, 1e-9);
    // Unlike the manual rebuild, which caches the bare prices, the one-off fit caches the range
    // with its margins.
    EXPECT_NEAR(chart.cached_y_range()->min, 98.0, 1e-9);
    EXPECT_NEAR(chart.cached_y_range()->max, 110.8, 1e-9);
    EXPECT_EQ(vb->limits().yMin, -1e9);
    EXPECT_EQ(vb->limits().yMax, 1e9);

    // Manual mode, data far away: the one-off fit brings the candles back.
    chart.adjust_axes(vb, {100, 110});
    chart._set_manual_y_mode();
    chart.set_plot_data(band_bars(50, 2000, 2010));
    ASSERT_TRUE(chart._tv_fit_visible_y_once());
    EXPECT_LT(vb->viewRange().y.min, 2000);
    EXPECT_GT(vb->viewRange().y.max, 2010);
}

TEST(VerticalScale, FlatPricesAndNonFiniteLows) {
    CountingChart chart(band_bars(50, 2000, 2000), test::bar_start());
    chart.adjust_axes(chart.box(), {2000, 2000});
    // A flat series has no span to take margins from, so 1e-6 stands in for it: with 20% below and
    // 8% above, the view is 1.28e-6 high and never collapses to zero.
    EXPECT_NEAR(chart.box()->viewRange().y.max - chart.box()->viewRange().y.min, 1e-6 * 1.28, 1e-9);
    ASSERT_TRUE(chart._tv_fit_visible_y_once());
    EXPECT_NEAR(chart.box()->viewRange().y.max - chart.box()->viewRange().y.min, 0.002 * 0.28, 1e-9);  // span 0.002: 0.2 below, 0.08 above

    std::vector<test::Prices> rows(5, test::Prices{10, 12, 9, 11});
    // One unusable low among five bars is enough for both the fit and the validation to answer
    // false, and the view must stay exactly as it was instead of taking on a NaN.
    rows[2].low = std::numeric_limits<double>::quiet_NaN();
    const frame::FramePtr broken = test::price_bars(rows);
    const plot::ViewRange before = chart.box()->viewRange();
    EXPECT_FALSE(chart._tv_fit_visible_y_once(broken));
    EXPECT_FALSE(chart._tv_validate_visible_y(broken, true));
    EXPECT_EQ(chart.box()->viewRange(), before);
}

TEST(VerticalScale, ValidationKeepsUsableRangesAndRefitsTheRest) {
    // The price span is 10, so 120 times is a view 1200 high, 50 to 1250, and is kept; 50 to 1260
    // is too tall and is refitted. A view that only touches the lowest low at 100 still counts as
    // showing the candles.
    const struct {
        double y0, y1;
        bool refit;
    } rows[] = {
        {90, 95, true},           // detached below
        {95, 100, false},         // touching the lowest low
        {111, 120, true},         // detached above
        {50, 50 + 10 * 120, false},  // 120 times the price span
        {50, 50 + 10 * 121, true},   // 121 times
    };
    for (const auto& row : rows) {
        CountingChart chart(band_bars(50, 100, 110), test::bar_start());
        chart.set_auto_adjust_y(false);
        plot::ViewBox* vb = chart.box();
        test::set_view_range(vb, std::nullopt, plot::Range{row.y0, row.y1});
        // The answer is true whether the range was kept or refitted, so it does not tell which of
        // the two happened; the range itself has to be compared.
        EXPECT_TRUE(chart._tv_validate_visible_y());
        const plot::Range y = vb->viewRange().y;
        if (row.refit) {
            // A refit is recognised by its lower edge: 100 less 20% of the span of 10 is 98, which
            // no row starts from.
            EXPECT_NEAR(y.min, 98.0, 1e-9) << row.y0 << ".." << row.y1;
        } else {
            EXPECT_EQ(y, (plot::Range{row.y0, row.y1}));
        }
    }
}

TEST(VerticalScale, ButtonLooksAndTwoClicks) {
    CountingChart chart(band_bars(50, 100, 110), test::bar_start());
    chart._set_manual_y_mode();
    EXPECT_FALSE(chart.auto_adjust_y());
    EXPECT_EQ(chart.btn_auto_y()->text(), "N");
    EXPECT_EQ(chart.btn_auto_y()->styleSheet(),
              "QPushButton { background-color: #C3362B; color: white; border: none; font-weight: bold; "
              "font-size: 13px; }");
    // A marker text in place of the style: if the next call set the button's look again, the
    // marker would be overwritten.
    chart.btn_auto_y()->setStyleSheet("untouched");
    chart._set_manual_y_mode();  // already manual: nothing
    EXPECT_EQ(chart.btn_auto_y()->styleSheet(), "untouched");

    chart.set_auto_adjust_y(true);
    // A narrow view inside the candles overlaps them and is not too tall, so the click into manual
    // mode has no reason to refit it. The second click returns to automatic and fits at once,
    // which brings the lower edge back to 98.
    chart.box()->setRange(std::nullopt, plot::Range{100.5, 101}, 0.0);
    chart.btn_auto_y()->click();
    EXPECT_FALSE(chart.auto_adjust_y());
    EXPECT_EQ(chart.box()->viewRange().y, (plot::Range{100.5, 101}));  // usable: kept
    chart.btn_auto_y()->click();
    EXPECT_TRUE(chart.auto_adjust_y());
    EXPECT_EQ(chart.btn_auto_y()->text(), "A");
    EXPECT_EQ(chart.btn_auto_y()->styleSheet(),
              "QPushButton { background-color: #357B38; color: white; border: none; font-weight: bold; "
              "font-size: 13px; }");
    EXPECT_NEAR(chart.box()->viewRange().y.min, 98.0, 1e-9);
}

}  // namespace
}  // namespace tessaro
