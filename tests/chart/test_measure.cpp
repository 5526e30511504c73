// The measuring tool: its texts, the two-point measurement and the live Shift drag.

#include "chart/measure_tool.h"
#include "crosshair_fixture.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using test::ShownCrosshairChart;

TEST(MeasureTexts, SpansPricesAndPercents) {
    // The sign is taken from the input before the fraction is cut off, so -0.5 reads "-0m" while
    // 59.9 reads "59m". From 1440 minutes on only whole days are shown: 2879, a minute short of
    // two days, is still "1d".
    const std::pair<double, const char*> spans[] = {
        {59.9, "59m"}, {60, "1h"},      {90, "1h30m"},    {120, "2h"},      {1439, "23h59m"}, {1440, "1d"},
        {2879, "1d"},  {-90, "-1h30m"}, {-25 * 60, "-1d"}, {-0.5, "-0m"},    {0, "0m"},         {3 * 1440, "3d"}};
    for (const auto& [minutes, text] : spans) EXPECT_EQ(measure::span_text(minutes), text) << minutes;

    // A change too small for the printed decimals still keeps its sign, so 1e-06 gives "+0" and
    // -1e-06 gives "-0". Exact zero counts as positive, and trailing zeros are dropped.
    const std::pair<double, const char*> changes[] = {{0.0125, "+0.0125"}, {2, "+2"}, {-1.5, "-1.5"}, {1e-06, "+0"},
                                                      {-1e-06, "-0"},      {0, "+0"}};
    for (const auto& [d, text] : changes) EXPECT_EQ(measure::price_change_text(d), text) << d;

    struct Percent {
        double y1, y2;
        const char* text;
    };
    // The change is measured against the size of the first price, so -200 to -198 is 2 / 200 =
    // +1.00%, a rise. A first price of zero cannot be divided by: a move up from it reads +100%. A
    // change as small as 0.009% gives an empty text, which leaves the bracket out of the label.
    const Percent percents[] = {{100, 101.25, " (+1.25%)"}, {100, 100.009, ""},  {100, 99.5, " (-0.50%)"},
                                {0, 50, " (+100.00%)"},     {1e-09, 0, ""},      {0, 0, ""},
                                {-200, -198, " (+1.00%)"}};
    for (const Percent& p : percents)
        EXPECT_EQ(measure::percent_text(measure::percent_change(p.y1, p.y2)), p.text) << p.y1 << " " << p.y2;

    EXPECT_EQ(measure::measurement_text(90, 1.25, 1.2625), "Time: 1h30m | Price: +0.0125 (+1.00%)");
    EXPECT_EQ(measure::measurement_text(0, 1.25, 1.25), "Time: 0m | Price: +0");
}

// The steps build on each other: every added point acts on the points, box and label that the
// earlier ones left.
TEST(TwoPointMeasure, SecondPointCompletesAThirdRestarts) {
    ShownCrosshairChart s;  // bars one minute apart
    ChartWidget& c = *s.chart;
    c.add_measure_point(2.5, 95);  // bar 2
    EXPECT_EQ(c.measure_points().size(), 1u);
    EXPECT_TRUE(c.measure_line()->isVisible());
    // With one point both ends of the line lie on it, so the line has no length yet.
    EXPECT_EQ(c.measure_line()->getData().first, (plot::Vec{2.5, 2.5}));
    EXPECT_FALSE(c.measure_bg()->isVisible());

    c.add_measure_point(3.5, 100);  // bar 4: two minutes
    // The halves round to the even bar, 2.5 to 2 and 3.5 to 4, hence two minutes for points only 1
    // apart in x. The percentage is 5 / 95.
    EXPECT_EQ(c.measure_label()->toPlainText(), "Time: 2m | Price: +5 (+5.26%)");
    // The rectangle starts at the higher price and has a negative height, whichever point came
    // first: here 100 down to 95.
    EXPECT_EQ(c.measure_bg()->rect(), QRectF(2.5, 100, 1, -5));
    EXPECT_EQ(c.measure_line()->getData().first, (plot::Vec{2.5, 3.5}));
    EXPECT_EQ(c.measure_line()->getData().second, (plot::Vec{95, 100}));
    // The label sits midway between the points: (2.5 + 3.5) / 2 and (95 + 100) / 2.
    EXPECT_EQ(c.measure_label()->pos(), QPointF(3, 97.5));
    EXPECT_TRUE(c.measure_bg()->isVisible() && c.measure_label()->isVisible());

    // A third point: only it remains, the line collapses onto it, box and label stay.
    c.add_measure_point(10, 105);
    EXPECT_EQ(c.measure_points(), (std::vector<QPointF>{{10, 105}}));
    EXPECT_EQ(c.measure_line()->getData().second, (plot::Vec{105, 105}));
    EXPECT_TRUE(c.measure_bg()->isVisible() && c.measure_label()->isVisible());
    EXPECT_EQ(c.measure_bg()->rect(), QRectF(2.5, 100, 1, -5));

    // The ends are clamped to the bars: bar 10 to far right of the last is 9 minutes, left of
    // the first to far right of the last 19.
    c.add_measure_point(400, 90);
    EXPECT_EQ(c.measure_label()->toPlainText(), "Time: 9m | Price: -15 (-14.29%)");
    // Only the time is clamped; the box keeps the raw x values, so its width is 400 - 10 = 390.
    EXPECT_EQ(c.measure_bg()->rect(), QRectF(10, 105, 390, -15));
    // The pair before was complete, so this point starts a new one and the next call completes it.
    c.add_measure_point(-5, 90);
    c.add_measure_point(400, 90);
    EXPECT_EQ(c.measure_label()->toPlainText(), "Time: 19m | Price: +0");

    // Without bars a completed pair changes nothing.
    c.set_plot_data(nullptr);
    c.add_measure_point(1, 91);
    c.add_measure_point(2, 92);
    EXPECT_EQ(c.measure_label()->toPlainText(), "Time: 19m | Price: +0");
}

TEST(LiveMeasure, ShiftDragInTheForcedModeMeasuresUntilRelease) {
    ShownCrosshairChart s;
    ChartWidget& c = *s.chart;
    QWidget* vp = s.viewport();
    const plot::ViewRange before = s.box()->viewRange();

    // Not forced: a Shift press starts nothing.
    QTest::mousePress(vp, Qt::LeftButton, Qt::ShiftModifier, s.viewport_at(2, 95));
    EXPECT_FALSE(c.is_measuring());
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::ShiftModifier, s.viewport_at(2, 95));

    c.toggle_crosshair_force();
    QTest::mousePress(vp, Qt::LeftButton, Qt::ShiftModifier, s.viewport_at(2, 95));
    ASSERT_TRUE(c.is_measuring());
    ASSERT_TRUE(c.measure_start_pos());
    // Mouse positions are whole pixels, so the chart coordinates come back only nearly exact. For
    // the same reason the price in the label is checked below only up to its sign.
    EXPECT_NEAR(c.measure_start_pos()->x(), 2, 0.05);
    EXPECT_NEAR(c.measure_start_pos()->y(), 95, 0.05);
    for (double x : {4.0, 6.0, 8.0}) QTest::mouseMove(vp, s.viewport_at(x, 100));
    EXPECT_TRUE(c.measure_bg()->isVisible() && c.measure_line()->isVisible() && c.measure_label()->isVisible());
    EXPECT_TRUE(c.v_line()->isVisible());
    // The text follows the last move: from bar 2 to bar 8.
    EXPECT_TRUE(c.measure_label()->toPlainText().startsWith("Time: 6m | Price: +"));
    EXPECT_EQ(s.box()->viewRange(), before);  // the drag does not pan

    // Shift released: the items go, the measurement stays and the next move shows it again.
    QKeyEvent shift_up(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    QApplication::sendEvent(c.plot_widget(), &shift_up);
    EXPECT_FALSE(c.measure_bg()->isVisible() || c.measure_label()->isVisible() || c.v_line()->isVisible());
    EXPECT_TRUE(c.is_measuring());
    QTest::mouseMove(vp, s.viewport_at(9, 101));
    EXPECT_TRUE(c.measure_bg()->isVisible());

    QTest::mouseRelease(vp, Qt::LeftButton, Qt::ShiftModifier, s.viewport_at(9, 101));
    EXPECT_FALSE(c.is_measuring());
    EXPECT_FALSE(c.measure_start_pos());
    EXPECT_FALSE(c.measure_bg()->isVisible() || c.measure_line()->isVisible() || c.measure_label()->isVisible());

    // Leaving the plot during a drag ends the measurement although the button is held.
    QTest::mousePress(vp, Qt::LeftButton, Qt::ShiftModifier, s.viewport_at(2, 95));
    QTest::mouseMove(vp, s.viewport_at(5, 100));
    // A point 20 pixels right of the view box and 100 below its top, so outside the plot area but
    // still in the widget.
    const QPointF axis = s.box()->sceneBoundingRect().topRight() + QPointF(20, 100);
    QTest::mouseMove(vp, c.plot_widget()->mapFromScene(axis));
    EXPECT_FALSE(c.is_measuring());
    EXPECT_FALSE(c.measure_bg()->isVisible());
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::ShiftModifier, c.plot_widget()->mapFromScene(axis));
}

TEST(LiveMeasure, WithoutBarsShowsBoxAndLineButNoText) {
    ShownCrosshairChart s;
    ChartWidget& c = *s.chart;
    c.set_plot_data(nullptr);
    // The box and line need only the coordinates passed in, while the time in the label has to
    // come from the bars.
    c.update_measurement_live(1, 95, 4, 100);
    EXPECT_TRUE(c.measure_bg()->isVisible() && c.measure_line()->isVisible());
    EXPECT_FALSE(c.measure_label()->isVisible());
    EXPECT_EQ(c.measure_bg()->rect(), QRectF(1, 100, 3, -5));
}

}  // namespace
}  // namespace tessaro
