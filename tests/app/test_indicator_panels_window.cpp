// Indicator panels under the candles of a chart in the main window: each panel spans the candle
// plot's pixels and x range, and its level lines carry their labels at their own levels.

#include "chart_window_fixtures.h"

#include "indicators/ui/indicator_manager.h"
#include "platform/plot/curve_item.h"
#include "platform/plot/infinite_line.h"
#include "platform/plot/plot_item.h"
#include "platform/plot/view_box.h"

namespace tessaro::test {
namespace {

// Opens a real charts window on two days of data, adds a chart, and measures where indicator
// panels, level labels and replay controls land. Both tests show the window and flush events
// before they read any geometry, because positions are meaningless until the layout has run. The
// panels are reached through the chart's indicator manager, whose records may or may not own a
// panel. The first test compares the panels with the candle plot in scene coordinates, while the
// second converts plot rectangles to chart-area pixels to compare them with a widget.
class IndicatorPanelsTest : public ChartWindowTest {};

TEST_F(IndicatorPanelsTest, PanelsShareTheCandlesRangeAndEdgesAndLabelTheirLevels) {
    ChartsWindow& w = make_charts_window();
    load(w, two_days());
    set_start(w, at(2024, 3, 5, 18, 7));
    w.resize(1600, 1000);
    w.show();
    w.add_new_chart();
    flush();
    ASSERT_FALSE(w.chart_list().empty());
    ChartWidget* chart = w.chart_list().back();
    // The cast reaches the concrete manager, whose `items` the loop below walks; a null result
    // stops the test before it is dereferenced.
    auto* manager = dynamic_cast<indicators::IndicatorManager*>(chart->indicator_manager());
    ASSERT_NE(manager, nullptr);
    for (const char* name : {"RSI", "STOCHASTIC", "WILLIAMS_R", "MACD"})
        ASSERT_TRUE(manager->add_indicator({{"name", name}})) << name;
    flush();
    run_events_for(50);

    plot::ViewBox* candles = chart->candle_plot()->getViewBox();
    const QRectF candle_px = candles->sceneBoundingRect();
    // Counts the labels actually checked. Without it the test would pass with no panel or label at
    // all, since the loop would have nothing to fail on.
    int levels = 0;
    for (const auto& record : manager->items) {
        const indicators::IndicatorItem& item = *record;
        if (!item.panel) continue;
        SCOPED_TRACE(item.kind.toStdString());
        plot::ViewBox* panel = item.panel->getViewBox();
        EXPECT_DOUBLE_EQ(panel->currentRange().x.min, candles->currentRange().x.min);
        EXPECT_DOUBLE_EQ(panel->currentRange().x.max, candles->currentRange().x.max);
        const QRectF panel_px = panel->sceneBoundingRect();
        // The x ranges must match as doubles, but the pixel edges may differ by up to one pixel.
        EXPECT_NEAR(panel_px.left(), candle_px.left(), 1.0);
        EXPECT_NEAR(panel_px.right(), candle_px.right(), 1.0);

        if (item.item) {
            // The panel's line runs to the last candle.
            const auto [x, y] = item.item->getData();
            ASSERT_FALSE(x.empty());
            // Candles sit at their row index, so a table of 100 rows ends at x = 99.
            EXPECT_DOUBLE_EQ(x.back(), double(chart->plot_data()->height() - 1));
        }

        // An indicator without level lines yields an empty vector here, and the loop body is
        // skipped.
        for (plot::InfiniteLine* line : item.ref_lines.value_or(std::vector<plot::InfiniteLine*>{})) {
            plot::LineLabel* label = line->label();
            if (!label) continue;
            ++levels;
            SCOPED_TRACE(label->toPlainText().toStdString());
            // The 0 is a filler: the x of the mapped point is dropped and just the height of the
            // level is kept. Scene y grows downwards, so `bottom()` is the text's lower edge.
            const double level_y = panel->mapViewToScene(QPointF(0, line->value())).y();
            const QRectF text = label->sceneBoundingRect();
            // On its line: the text's lower edge stands on the level, within the panel.
            EXPECT_NEAR(text.bottom(), level_y, 3.0);
            EXPECT_TRUE(panel_px.adjusted(-1, -1, 1, 1).contains(text)) << text.x() << "," << text.y();
            EXPECT_GT(text.center().x(), panel_px.center().x()) << "the label stands at the panel's right end";
        }
    }
    EXPECT_GE(levels, 2) << "RSI labels its two levels";
}

// The chart-area rectangle of a plot item of `chart`.
QRect in_area(ChartsWindow& w, ChartWidget* chart, const QGraphicsItem* item) {
    // Goes from scene to viewport pixels first, then moves the corner into the chart area and
    // keeps the size. `mapTo` needs the chart area to be an ancestor of the viewport.
    QRect r = chart->plot_widget()->mapFromScene(item->sceneBoundingRect()).boundingRect();
    r.moveTopLeft(chart->plot_widget()->viewport()->mapTo(w.chart_area(), r.topLeft()));
    return r;
}

TEST_F(IndicatorPanelsTest, ReplayControlsStayOverTheCandlesAsPanelsOpen) {
    ChartsWindow& w = make_charts_window();
    load(w, two_days());
    set_start(w, at(2024, 3, 5, 18, 7));
    w.resize(1366, 768);
    w.show();
    w.add_new_chart();
    flush();
    ASSERT_FALSE(w.chart_list().empty());
    ChartWidget* chart = w.chart_list().front();
    auto* manager = dynamic_cast<indicators::IndicatorManager*>(chart->indicator_manager());
    ASSERT_NE(manager, nullptr);
    QWidget* bar = w.replay_controls_overlay();
    ASSERT_NE(bar, nullptr);
    // Adds one panel at a time and checks after each, so the controls must follow the shrinking
    // candle plot and not just end up right.
    for (const char* name : {"RSI", "MACD"}) {
        ASSERT_TRUE(manager->add_indicator({{"name", name}})) << name;
        flush();
        run_events_for(50);
        SCOPED_TRACE(name);
        ASSERT_TRUE(bar->isVisible());
        const QRect controls = bar->geometry();
        EXPECT_TRUE(in_area(w, chart, chart->candle_plot()->getViewBox()).contains(controls));
        for (const auto& record : manager->items) {
            if (!record->panel) continue;
            EXPECT_FALSE(controls.intersects(in_area(w, chart, record->panel->getViewBox())))
                << record->kind.toStdString() << " panel under the replay controls";
        }
    }
}

}  // namespace
}  // namespace tessaro::test
