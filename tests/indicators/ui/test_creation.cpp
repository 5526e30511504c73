// The manager's state, adding each built-in type, the plug-in branch and bad input.

#include "indicator_fixtures.h"
#include "platform/plot/axis_item.h"
#include "platform/plot/bar_item.h"
#include "platform/plot/curve_item.h"
#include "platform/plot/fill_between_item.h"
#include "platform/plot/infinite_line.h"
#include "platform/plot/layout_widget.h"
#include "widgets/readable_colour.h"

#include <QApplication>
#include <QGraphicsGridLayout>
#include <QRegularExpression>
#include <QUuid>
#include <gtest/gtest.h>

namespace tessaro::indicators {
namespace {

using test::ChartFixture;
using test::items_of;

// A second manager is built beside the chart's own, so the counts taken before and after show
// whether construction alone draws anything. The single grid cell shows that no indicator panel
// has been laid out.
TEST(IndicatorManagerState, StartsEmptyAndTouchesNoPlot) {
    ChartFixture f;
    const auto before = f.chart.candle_plot()->getViewBox()->childGroup()->childItems().size();
    IndicatorManager m(&f.chart);
    EXPECT_TRUE(m.items.empty());
    for (plot::PlotItem* slot : {m.rsi_plot, m.macd_plot, m.stochastic_plot, m.atr_plot, m.cci_plot, m.adx_plot,
                                 m.williams_r_plot, m.obv_plot})
        EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(m.indicator_id_counter, 0);
    EXPECT_TRUE(m.panel_label_offsets.empty());
    EXPECT_EQ(f.chart.candle_plot()->getViewBox()->childGroup()->childItems().size(), before);
    EXPECT_EQ(f.chart.plot_widget()->gridLayout()->count(), 1);
}

// All sixteen types go onto one chart in table order, and the checks after the loop index the
// items by that order: items[8] is the RSI and items[14] the Williams %R. A case inserted in the
// middle shifts those indexes, the expected rows and the label stack.
TEST(IndicatorCreation, EveryBuiltInType) {
    struct Case {
        const char* name;
        const char* kind;
        int row;        // panel row, -1 on the price plot
        int sub_items;  // -1: none kept
        bool has_item;
    };
    const Case cases[] = {
        {"sma", "overlay", -1, -1, true},
        {"EMA", "overlay", -1, -1, true},
        {"VWAP", "overlay", -1, -1, true},
        {"BOLLINGER", "overlay", -1, 3, false},
        {"ICHIMOKU", "overlay", -1, 5, false},
        {"SUPERTREND", "overlay", -1, 2, false},
        {"VOLUME_PROFILE", "overlay", -1, 20, false},
        {"PIVOT", "overlay", -1, 0, false},
        {"RSI", "rsi", 2, -1, true},
        {"MACD", "macd", 3, 3, false},
        {"STOCHASTIC", "stochastic", 4, 2, false},
        {"ATR", "atr", 5, 1, true},
        {"CCI", "cci", 6, 1, true},
        {"ADX", "adx", 7, 1, true},
        {"WILLIAMS_R", "williams_r", 8, -1, true},
        {"OBV", "obv", 9, -1, true},
    };
    ChartFixture f;
    // The pattern accepts only version 4 identifiers: the third group starts with 4 and the fourth
    // with 8, 9, a or b.
    const QRegularExpression uuid4("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    auto* grid = f.chart.plot_widget()->gridLayout();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(f.add({{"name", c.name}}));
        const IndicatorItem& r = f.last();
        // The first case is given as "sma" and must be stored as "SMA", so lookups by name can
        // rely on upper case.
        EXPECT_EQ(r.name, QString::fromUtf8(c.name).toUpper());
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_TRUE(uuid4.match(r.indicator_id).hasMatch()) << r.indicator_id.toStdString();
        EXPECT_NE(r.label_item, nullptr);
        EXPECT_EQ(r.item != nullptr, c.has_item);
        // A count of 0 or more also demands that the list exists. PIVOT's 0 therefore means an
        // empty list, while -1 skips both checks.
        if (c.sub_items >= 0) {
            ASSERT_TRUE(r.sub_items);
            EXPECT_EQ(int(r.sub_items->size()), c.sub_items);
        }
        if (c.row >= 0) {
            ASSERT_NE(r.panel, nullptr);
            EXPECT_EQ(grid->itemAt(c.row, 0), r.panel);
            EXPECT_FALSE(r.panel->isAxisShown("left"));
            EXPECT_FALSE(r.panel->isAxisShown("bottom"));
            EXPECT_TRUE(r.panel->isAxisShown("right"));
            // The same width as the price axis: the linked x range covers the same pixels.
            EXPECT_EQ(r.panel->getAxis("right")->stripSize(), f.chart.candle_plot()->getAxis("right")->stripSize());
            EXPECT_EQ(r.panel->maximumHeight(),
                      QString(c.name) == "MACD" || QString(c.name) == "STOCHASTIC" ? 100 : 90);
        } else {
            EXPECT_EQ(r.panel, nullptr);
        }
    }
    const RedrawWindow w = *f.manager()._redraw_window();
    // Defaults stored under their keys, colours as colour objects, as the indicator comes with
    // them; the lines draw a built-in colour in its nearest shade that stands out as a line on the
    // chart's ground (this chart's is white).
    const auto& items = f.manager().items;
    const auto shown = [&](const char* built_in) {
        return readable_on(f.chart.ground_colour(), QColor(built_in), READABLE_LINE);
    };
    // Any other kind of item gives an invalid colour, so a line of the wrong type fails the
    // comparison instead of crashing the test.
    const auto pen_of = [](QGraphicsItem* line) {
        if (auto* curve = dynamic_cast<plot::CurveItem*>(line)) return curve->pen().color();
        if (auto* level = dynamic_cast<plot::InfiniteLine*>(line)) return level->pen().color();
        return QColor();
    };
    EXPECT_EQ(f.chart.ground_colour(), QColor(Qt::white));
    EXPECT_EQ(items[0]->period, 14.0);
    EXPECT_EQ(items[0]->color, QColor("yellow"));
    EXPECT_EQ(pen_of(items[0]->item), shown("yellow"));
    // Without this check the one above would also pass if the shade were never adjusted, since
    // both sides come from the same function.
    EXPECT_NE(shown("yellow"), QColor("yellow"));
    EXPECT_EQ(items[3]->k, 2.0);
    EXPECT_EQ(items[3]->upper_color, QColor(255, 0, 0));
    EXPECT_EQ(items[4]->colors->chikou, QColor("white"));
    EXPECT_EQ(pen_of(items[4]->sub_items->at(4)), shown("white"));
    EXPECT_EQ(items[4]->cloud_opacity, 0.3);
    EXPECT_FALSE(items[4]->cloud_items.empty());
    // Qt draws lower z values first and items default to 0, so -10 keeps the cloud behind the
    // lines and candles that use the default.
    for (plot::FillBetweenItem* cloud : items[4]->cloud_items) EXPECT_EQ(cloud->zValue(), -10);
    // Both series need one value per row of the redraw window's full frame, so that a row index
    // means the same bar in each of them.
    EXPECT_EQ(items[5]->st_full.size(), size_t(w.full_df->height()));
    EXPECT_EQ(items[5]->trend_full.size(), size_t(w.full_df->height()));
    EXPECT_EQ(items[7]->type, "Classic");
    EXPECT_EQ(items[8]->rsi_upper_color, QColor("#FF4444"));
    EXPECT_EQ(pen_of(items[8]->ref_lines->at(0)), shown("#FF4444"));
    EXPECT_EQ(items[10]->ref_color, QColor("#BBBBBB"));
    EXPECT_EQ(pen_of(items[10]->ref_lines->at(1)), shown("#BBBBBB"));
    EXPECT_EQ(items[14]->lower, -80.0);
    // Panel ranges set at creation.
    const plot::Range wr = f.manager().williams_r_plot->getViewBox()->viewRange().y;
    // The range has to hold the whole scale from -100 to 0, with less than 5 units of spare room
    // above 0.
    EXPECT_LE(wr.min, -100.0);
    EXPECT_GE(wr.max, 0.0);
    EXPECT_LT(wr.max, 5.0);
    EXPECT_NEAR(f.manager().rsi_plot->getViewBox()->viewRange().y.min, -5.0, 1e-9);
    // The labels stack the eight overlays in order.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(items[size_t(i)]->label_item->pos(), QPointF(14, 32 + 22 * i)) << i;
}

TEST(IndicatorCreation, CurvesCarryTheFirstWindow) {
    // The window shows bars 100 to 179. The average of 20 at bar 100 needs bars 81 to 100, which
    // exist in the full frame, so the curve has all 80 points and no gap at its left edge.
    ChartFixture f(200, 100, 80);
    ASSERT_TRUE(f.add({{"name", "SMA"}, {"period", 20}}));
    const auto [x, y] = f.last().item->getData();
    ASSERT_EQ(x.size(), 80);  // the bars before the window fill the warm-up
    const frame::Column sma = IndicatorCalculations::_sma(*f.chart.bars(), 20);
    // The curve's first point is compared with row 100 of an average taken over all the bars,
    // which ties window position 0 to the right bar.
    EXPECT_NEAR(y[0], sma.as_double(100), 1e-4);

    // A MACD has a histogram when a value is finite.
    ASSERT_TRUE(f.add({{"name", "MACD"}}));
    EXPECT_NE(dynamic_cast<plot::BarItem*>(f.last().sub_items->at(2)), nullptr);

    // Pivot lines of the day before, only above zero, labelled at 95 % along the line.
    f.chart.set_bars(test::make_bars(3000));  // two days and more of minutes
    // The window is cut after the new bars are in place. Two days are 2880 minutes, so bars 2900
    // to 2999 have whole days of data before them.
    f.set_window(2900, 100);
    ASSERT_TRUE(f.add({{"name", "PIVOT"}}));
    // Seven lines are the central PP and three pairs, R1/S1 to R3/S3: 1 + 2 * 3. All of them must
    // be above zero here, or fewer would be kept.
    ASSERT_EQ(f.last().sub_items->size(), 7u);
    for (QGraphicsItem* g : *f.last().sub_items) {
        auto* line = dynamic_cast<plot::InfiniteLine*>(g);
        ASSERT_NE(line, nullptr);
        EXPECT_GT(line->value(), 0);
        EXPECT_EQ(line->pen().style(), Qt::DashLine);
        ASSERT_NE(line->label(), nullptr);
        EXPECT_DOUBLE_EQ(line->label()->orthoPos, 0.95);
    }
}

// A line without data still takes its place in sub_items as an empty curve. That keeps positions
// fixed, so index 3 is Span B whether or not it has values.
TEST(IndicatorCreation, ShortWindowsKeepPlaceholderLines) {
    // 30 bars: a Bollinger of 50 and an Ichimoku's spans have no two finite values.
    ChartFixture f(30, 0, 30);
    ASSERT_TRUE(f.add({{"name", "BOLLINGER"}, {"period", 50}}));
    ASSERT_EQ(f.last().sub_items->size(), 3u);
    for (QGraphicsItem* g : *f.last().sub_items)
        EXPECT_TRUE(dynamic_cast<plot::CurveItem*>(g)->getData().first.isEmpty());
    ASSERT_TRUE(f.add({{"name", "ICHIMOKU"}}));
    const auto& lines = *f.last().sub_items;
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_FALSE(dynamic_cast<plot::CurveItem*>(lines[0])->getData().first.isEmpty());  // Tenkan
    EXPECT_TRUE(dynamic_cast<plot::CurveItem*>(lines[3])->getData().first.isEmpty());   // Span B
}

// The second RSI must reuse the panel held in rsi_plot. An unchanged cell count also rules out an
// extra grid cell that nothing points to.
TEST(IndicatorCreation, SecondIndicatorOfAKindSharesThePanel) {
    ChartFixture f;
    ASSERT_TRUE(f.add({{"name", "RSI"}}));
    plot::PlotItem* panel = f.manager().rsi_plot;
    const int cells = f.chart.plot_widget()->gridLayout()->count();
    ASSERT_TRUE(f.add({{"name", "RSI"}, {"period", 7}}));
    EXPECT_EQ(f.last().panel, panel);
    EXPECT_EQ(f.chart.plot_widget()->gridLayout()->count(), cells);
}

TEST(IndicatorCreation, AGivenIdIsKept) {
    ChartFixture f;
    ASSERT_TRUE(f.add({{"name", "EMA"}, {"indicator_id", "kept-id"}}));
    EXPECT_EQ(f.last().indicator_id, "kept-id");
    // An empty id counts as no id, and a new one is generated: 32 hex digits and 4 hyphens make 36
    // characters.
    ASSERT_TRUE(f.add({{"name", "EMA"}, {"indicator_id", ""}}));
    EXPECT_EQ(f.last().indicator_id.size(), 36);
}

TEST(IndicatorCreation, NothingIsAddedOnBadInput) {
    ChartFixture f;
    // Counting the graphics items in the view box catches a line that was drawn before the add
    // failed, which a look at the manager's list alone would miss.
    auto shown = [&] { return f.chart.candle_plot()->getViewBox()->childGroup()->childItems().size(); };
    const auto before = shown();
    EXPECT_FALSE(f.add({{"name", "NOPE"}}));
    EXPECT_FALSE(f.add({}));
    EXPECT_FALSE(f.add({{"name", "SMA"}, {"period", "abc"}}));
    // One unreadable colour is enough to refuse all three Bollinger lines; nothing may be added in
    // part.
    EXPECT_FALSE(f.add({{"name", "BOLLINGER"}, {"sma_color", "no-such-colour"}}));
    EXPECT_FALSE(f.add({{"name", "SMA"}, {"period", 0}}));  // a window of no rows
    EXPECT_TRUE(f.manager().items.empty());
    EXPECT_EQ(shown(), before);

    // The price plot, the bars and the plot data are taken away one after another. The plot and
    // the bars are put back before the next is removed, so each refusal has a single cause.
    plot::PlotItem* price = f.chart.candle_plot();
    f.chart.set_candle_plot(nullptr);
    EXPECT_FALSE(f.add({{"name", "SMA"}}));
    f.chart.set_candle_plot(price);
    f.chart.set_bars(nullptr);
    EXPECT_FALSE(f.add({{"name", "SMA"}}));
    f.chart.set_bars(test::make_bars(200));
    f.chart.set_plot_data(nullptr);
    EXPECT_FALSE(f.add({{"name", "SMA"}}));
    EXPECT_TRUE(f.manager().items.empty());
}

// The config says "myplug" and the host lists "MYPLUG", so the name has to be upper-cased before
// the plug-in lookup. The params map must arrive unchanged.
TEST(IndicatorCreation, PluginNamesGoToThePluginPath) {
    ChartFixture f;
    f.host.plugins = {"MYPLUG"};
    test::RecordingManager& m = f.manager();
    EXPECT_TRUE(f.add({{"name", "myplug"}, {"params", QVariantMap{{"n", 3}}}}));
    ASSERT_EQ(m.external_adds.size(), 1u);
    EXPECT_EQ(m.external_adds[0].value("params").toMap().value("n"), 3);
    EXPECT_EQ(f.host.slot_refreshes, 0);  // scheduled, not run at once
    // The refresh is queued on the event loop, so the counter moves only once events are
    // processed.
    QApplication::processEvents();
    EXPECT_EQ(f.host.slot_refreshes, 1);

    // A plug-in add that fails schedules no refresh, so the counter stays at 1 after the events
    // have run.
    m.external_result = false;
    EXPECT_FALSE(f.add({{"name", "MYPLUG"}}));
    QApplication::processEvents();
    EXPECT_EQ(f.host.slot_refreshes, 1);

    m.external_throws = true;
    // An error thrown on the plug-in path reaches the caller; it is not turned into a false result
    // as bad built-in input is.
    EXPECT_THROW(f.add({{"name", "MYPLUG"}}), Error);
}

}  // namespace
}  // namespace tessaro::indicators
