// The time axis and the price axis: tick positions, labels and the zoom and scale drags.

#include "chart/chart_counters.h"
#include "chart_fixtures.h"
#include "platform/plot/events.h"
#include "platform/plot/view_box.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessaro {
namespace {

using test::make_bars;
using test::Inf;
using test::NaN;
using test::RecordingChart;

// The running sum is exact because the callers step by whole numbers, so the result can be
// compared with == later. The last value is included: steps(0, 18, 198) gives twelve ticks, 0 to
// 198.
plot::Vec steps(double first, double step, double last) {
    plot::Vec out;
    for (double v = first; v <= last; v += step) out.append(v);
    return out;
}

// The rows fit a step of span times pitch over size, rounded up to whole bars. For the first,
// 212.8 bars at 100 px a tick on 800 px is 26.6, so 27. The second is 10.5 bars, 1.3, so 2, and
// its first tick is the first multiple of 2 at or above 95.2, which is 96. At a pitch of 65 the
// third gives 17.3, so 18, where 40 would give 11.
TEST(TimeAxisTicks, StepsOfWholeBarsAtTheMinimumPitch) {
    struct Row {
        int spacing;
        double lo, hi, size;
        double step;
        plot::Vec ticks;
    };
    const Row rows[] = {
        {50, -0.5, 212.3, 800, 27, {0, 27, 54, 81, 108, 135, 162, 189}},
        {50, 95.2, 105.7, 800, 2, {96, 98, 100, 102, 104}},
        {20, -0.5, 212.3, 800, 18, steps(0, 18, 198)},  // pitch 65, not 40
        {50, 0, 1, 0, 100, {0.0}},                       // width taken as 1
    };
    for (const Row& row : rows) {
        TimeAxis axis({}, "bottom", row.spacing);
        const auto levels = axis.tickValues(row.lo, row.hi, row.size);
        ASSERT_EQ(levels.size(), 1) << row.lo << ".." << row.hi;
        EXPECT_EQ(levels[0].spacing, row.step) << row.lo << ".." << row.hi;
        EXPECT_EQ(levels[0].values, row.ticks) << row.lo << ".." << row.hi;
        // Rounding -0.5 / 27 up yields negative zero, which compares equal to 0 and so passes the
        // check above. The sign bit has to be looked at separately.
        EXPECT_FALSE(std::signbit(levels[0].values.front()));
    }
    TimeAxis axis;
    // Empty, reversed and non-finite ranges give no level at all. In the last pair both ends are
    // finite, but their difference overflows to infinity, so checking the ends alone would not
    // catch it.
    for (auto [lo, hi] : {std::pair{0.0, 0.0}, {5.0, 4.0}, {NaN, 10.0}, {0.0, Inf}, {-Inf, 3.0}, {-1e308, 1e308}})
        EXPECT_TRUE(axis.tickValues(lo, hi, 800).isEmpty()) << lo << ".." << hi;
}

// The format follows the time between the first and last labelled bars, here rows 0 and 189, since
// 216 is past the 200 bars. At one minute that is 189 minutes, shown as hours; at 15 minutes about
// 47 hours, day with hour; at an hour nearly 8 days, day only; at a day 189 days, year and month;
// at a week over three years, the year.
TEST(TimeAxisLabels, OneFormatByTheSpanOfTheLabelledBars) {
    struct Row {
        long long minutes;
        QStringList labels;  // rows 0, 27, 54
    };
    const Row rows[] = {
        {1, {"00:00", "00:27", "00:54"}},
        {15, {"04/03 00:00", "04/03 06:45", "04/03 13:30"}},
        {60, {"04/03", "05/03", "06/03"}},
        {1440, {"2024-03", "2024-03", "2024-04"}},
        {10080, {"2024", "2024", "2025"}},
    };
    const plot::Vec values{0, 27, 54, 81, 108, 135, 162, 189, 216};
    for (const Row& row : rows) {
        TimeAxis axis;
        axis.sync_plot_window(make_bars(200, row.minutes));
        const QStringList labels = axis.tickStrings(values, 1, 27);
        ASSERT_EQ(labels.size(), values.size());
        EXPECT_EQ(labels.mid(0, 3), row.labels) << row.minutes;
        EXPECT_EQ(labels.last(), "") << "a tick past the last bar";
    }
}

TEST(TimeAxisLabels, TicksOffTheBarsAndSingleTicks) {
    TimeAxis axis;
    EXPECT_EQ(axis.tickStrings({1, 2}, 1, 1), (QStringList{"", ""}));  // no times at all
    axis.sync_plot_window(make_bars(200, 1440));
    // Rows run from 0 to 199, so one tick lies before the bars and the other after them. A label
    // list keeps the length of its values, which is why each gets an empty string instead of being
    // dropped.
    EXPECT_EQ(axis.tickStrings({-5, 250}, 1, 1), (QStringList{"", ""}));
    EXPECT_EQ(axis.tickStrings({}, 1, 1), QStringList{});
    // One tick on a bar: span 0, "%H:%M" even on daily bars; the others stay empty.
    EXPECT_EQ(axis.tickStrings({-3, 10, 400, NaN}, 1, 1), (QStringList{"", "00:00", "", ""}));
    // Halves round to the even row.
    axis.sync_plot_window(make_bars(200, 1));
    EXPECT_EQ(axis.tickStrings({2.5, 3.5}, 1, 1), (QStringList{"00:02", "00:04"}));
}

// The span needs a time at both ends. Row 30 is null here, so the 30 days between the ticks can't
// be measured, the span counts as 0 and row 0 gets the hour format. The null row itself gets an
// empty label.
TEST(TimeAxisLabels, MissingTimeGivesSpanZero) {
    auto bars = make_bars(40, 1440);
    std::vector<int64_t> times(bars->column("datetime").i64().begin(), bars->column("datetime").i64().end());
    std::vector<bool> valid(40, true);
    valid[30] = false;
    // The column is replaced under the same name with the same times, and the mask alone makes row
    // 30 null.
    bars = bars->with_column(frame::Column::from_datetime("datetime", times, frame::TimeUnit::Microseconds, {}, valid));
    TimeAxis axis;
    axis.sync_plot_window(bars);
    EXPECT_EQ(axis.tickStrings({0, 30}, 1, 1), (QStringList{"00:00", ""}));
}

TEST(TimeAxisLabels, TheSameFrameIsNotRebuilt) {
    RecordingChart chart(nullptr, test::bar_start());
    TimeAxis& axis = *chart.time_axis();
    chart.set_plot_data(make_bars(100));
    // This is a reference to a running counter, so later reads see new rebuilds. The test compares
    // differences because drawing before this point may already have moved it.
    auto& rebuilds = detail::chart_counters().datetime_rebuilds;
    const long before = rebuilds;
    for (int i = 0; i < 5; ++i) axis.tickStrings({0, 50}, 1, 1);
    EXPECT_EQ(rebuilds - before, 1) << "the labels follow the chart's window by identity";
    // Handing over the frame the axis already holds does not rebuild, even with the second
    // argument true.
    axis.sync_plot_window(chart.plot_data(), true);
    EXPECT_EQ(rebuilds - before, 1);
    // A new object with the same content is taken again.
    chart.set_plot_data(frame::FramePtr(chart.plot_data()->slice(0, 100)));
    axis.tickStrings({0}, 1, 1);
    EXPECT_EQ(rebuilds - before, 2);
    // Without rows or without `datetime`: every label empty.
    chart.set_plot_data(make_bars(100)->drop({"datetime"}));
    EXPECT_EQ(axis.tickStrings({0, 1}, 1, 1), (QStringList{"", ""}));
    EXPECT_TRUE(axis.datetimes.empty());
    // The remembered source is cleared together with the times, so the axis holds no frame whose
    // times it could not read.
    EXPECT_EQ(axis._tv_datetime_source, nullptr);
}

// A drag on an axis item of a shown chart, from `down` to `down + offset` (scene pixels).
void drag(plot::AxisItem& axis, Qt::MouseButton button, QPointF offset, bool start = true, bool finish = true) {
    const QPointF down = axis.sceneBoundingRect().center();
    plot::MouseDragEvent ev(button, button, Qt::NoModifier, down + offset, down, down, start, finish);
    ev.setReceiver(&axis);
    axis.mouseDragEvent(&ev);
}

// The chart is shown and its events processed first, so that the axes have real geometry for a
// drag to start from. Zero padding makes the view exactly 0..200 by 100..110, which the expected
// spans rely on. The call list is cleared last, so that it holds just what a test causes.
struct ShownChart {
    RecordingChart chart{make_bars(1000), test::bar_start()};
    std::vector<QString> calls;
    ShownChart() {
        chart.resize(900, 600);
        chart.show();
        QApplication::processEvents();
        chart.calls = &calls;
        chart.candle_plot()->getViewBox()->setRange(plot::Range{0, 200}, plot::Range{100, 110}, 0.0);
        calls.clear();
    }
};

// The count is 200 * exp(-dx / 220), or exp(-dy / 180) for a vertical drag. So 220 px right gives
// 200 / e = 74, 110 px left gives 330, and long drags stop at 10 and 3000. For the diagonal the
// horizontal rule gives 127, where the vertical one would give 115.
TEST(TimeAxisDrag, ZoomsTheCandleCountFromTheDragStart) {
    struct Row {
        QPointF offset;
        int count;
    };
    const Row rows[] = {
        {{220, 0}, 74},   {{-220, 0}, 544}, {{110, 0}, 121}, {{-110, 0}, 330}, {{0, 180}, 74},
        {{0, -180}, 544}, {{1000, 0}, 10},  {{-1000, 0}, 3000}, {{0, 0}, 200},
        {{100, 100}, 127},  // 45 degrees: the horizontal rule
    };
    ShownChart shown;
    RecordingChart& chart = shown.chart;
    chart.set_replay_bar(std::nullopt);  // no replay bar: the window may reach the last bar
    chart.set_start_idx(300);
    for (const Row& row : rows) {
        chart.zooms.clear();
        drag(*chart.time_axis(), Qt::LeftButton, row.offset);
        ASSERT_EQ(chart.zooms.size(), 1u);
        // The chart records the zoom without taking the new count, so each row starts again from
        // 200 candles. The right end is 300 + 200 - 1 = 499.
        EXPECT_EQ(chart.zooms[0].count, row.count) << row.offset.x() << "," << row.offset.y();
        // Paused: the bar right-most at the press stays at the right edge.
        EXPECT_EQ(chart.zooms[0].endpoint, 499);
        EXPECT_TRUE(chart.zooms[0].full);
        EXPECT_FALSE(chart.time_axis()->_drag_start_num);
    }
    // A scheduled call would arrive through the event loop, so the loop has to run before an empty
    // list proves anything.
    QApplication::processEvents();
    EXPECT_TRUE(shown.calls.empty()) << "a paused drag schedules nothing";
}

TEST(TimeAxisDrag, MovesStartFromTheCountAtThePress) {
    ShownChart shown;
    RecordingChart& chart = shown.chart;
    drag(*chart.time_axis(), Qt::LeftButton, {110, 0}, true, false);
    chart.set_num_candles(121);  // the viewport took the first move
    drag(*chart.time_axis(), Qt::LeftButton, {220, 0}, false, false);
    // The count comes from the 200 candles at the press: 200 / e = 74. Starting again from the
    // current 121 would give 45, and a drag made of many small moves would zoom faster than one
    // large move.
    EXPECT_EQ(chart.zooms.back().count, 74);
    // Returning to the press point restores exactly 200, because no rounding builds up from move
    // to move.
    drag(*chart.time_axis(), Qt::LeftButton, {0, 0}, false, true);
    EXPECT_EQ(chart.zooms.back().count, 200);
    // Running replay: the right end follows the replay bar, and the finish asks for the way back.
    chart.mark_backtest_running(true);
    chart.set_replay_bar(700);
    drag(*chart.time_axis(), Qt::LeftButton, {220, 0});
    EXPECT_EQ(chart.zooms.back().endpoint, 700);
    QApplication::processEvents();
    EXPECT_EQ(shown.calls, std::vector<QString>{"_tv_restore_running_replay_view"});
}

TEST(TimeAxisDrag, OtherButtonsGoToTheBaseHandling) {
    ShownChart shown;
    RecordingChart& chart = shown.chart;
    plot::ViewBox* box = chart.candle_plot()->getViewBox();
    const plot::ViewRange before = box->viewRange();
    drag(*chart.time_axis(), Qt::RightButton, {-60, 0});
    EXPECT_TRUE(chart.zooms.empty());
    EXPECT_EQ(chart.num_candles(), 200);
    const plot::ViewRange after = box->viewRange();
    EXPECT_NE(after.x, before.x) << "the view box zooms along x";
    EXPECT_EQ(after.y, before.y);
}

// The prices come from the view box, not from the first two arguments, which are 0 and 0 here. Its
// range of 10 over a size of 500 puts ten prices 1.00 apart, a pitch of 50 px, and the first may
// lie a little above the top of the range. A size of 20 is under half that pitch.
TEST(PriceAxisTicks, FixedPitchFromTheTop) {
    PriceAxis bare;
    EXPECT_TRUE(bare.tickValues(0, 1, 500).isEmpty()) << "no view box";
    ShownChart shown;
    PriceAxis& axis = *shown.chart.price_axis();
    EXPECT_TRUE(axis.tickValues(0, 1, 0).isEmpty());
    EXPECT_TRUE(axis.tickValues(0, 1, -5).isEmpty());
    const auto levels = axis.tickValues(0, 0, 500);
    ASSERT_EQ(levels.size(), 1);
    EXPECT_EQ(levels[0].spacing, 0);
    const plot::Vec expected{110.16, 109.16, 108.16, 107.16, 106.16, 105.16, 104.16, 103.16, 102.16, 101.16};
    ASSERT_EQ(levels[0].values.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) EXPECT_NEAR(levels[0].values[i], expected[i], 1e-9) << i;
    // Shorter than half the pitch: one level holding no prices.
    const auto short_levels = axis.tickValues(0, 0, 20);
    ASSERT_EQ(short_levels.size(), 1);
    EXPECT_TRUE(short_levels[0].values.isEmpty());
}

// One integer digit gets four decimals, two get three, and so on down to none at five and six
// digits; seven digits go back to two. The digits are counted before rounding, so 1.99996 keeps
// four decimals as 2.0000. A non-finite value gives an empty text.
TEST(PriceAxisLabels, DecimalsByTheDigitsOfTheIntegerPart) {
    const std::pair<double, const char*> rows[] = {
        {0.5, "0.5000"},     {-0.5, "-0.5000"},       {1.23456, "1.2346"}, {1.99996, "2.0000"},
        {12.3456, "12.346"}, {123.456, "123.46"},      {1234.56, "1234.6"}, {12345.6, "12346"},
        {99999.5, "100000"}, {123456.7, "123457"},     {1234567.8, "1234567.80"},
        {NaN, ""},           {Inf, ""},               {-Inf, ""},
    };
    for (auto [value, text] : rows) EXPECT_EQ(PriceAxis::_format_price(value), QString::fromLatin1(text)) << value;
    PriceAxis axis;
    // 1500.25 is exact in binary and lies halfway between two one-decimal values, so it goes to
    // the even digit: 1500.2, not 1500.3.
    EXPECT_EQ(axis.tickStrings({1.5, 1500.25}, 1, 0), (QStringList{"1.5000", "1500.2"}));
}

TEST(PriceAxisDrag, ScalesAboutTheMiddleAndSwitchesToManual) {
    struct Row {
        double dy;
        double factor;
    };
    for (const Row& row : {Row{110, std::exp(-0.5)}, Row{-110, std::exp(0.5)}, Row{0, 1.0}}) {
        // Each row needs its own chart, because a drag leaves both a changed range and the manual
        // mode behind.
        ShownChart shown;
        RecordingChart& chart = shown.chart;
        plot::ViewBox* box = chart.candle_plot()->getViewBox();
        drag(*chart.price_axis(), Qt::LeftButton, {0, row.dy});
        const plot::Range y = box->viewRange().y;
        EXPECT_NEAR(y.span(), 10 * row.factor, 1e-9) << row.dy;
        EXPECT_NEAR((y.min + y.max) / 2, 105, 1e-9);
        EXPECT_FALSE(chart.auto_adjust_y());
        EXPECT_EQ(chart.btn_auto_y()->text(), "N");
        EXPECT_TRUE(chart.btn_auto_y()->styleSheet().contains("#C3362B"));
        EXPECT_EQ(chart.price_axis()->_drag_y_range, std::make_pair(100.0, 110.0));
    }
    EXPECT_NEAR(std::exp(-0.5), 0.607, 5e-4);
    EXPECT_NEAR(std::exp(0.5), 1.649, 5e-4);
    // Another button: the base handling, no manual mode.
    ShownChart shown;
    drag(*shown.chart.price_axis(), Qt::RightButton, {0, 40});
    EXPECT_TRUE(shown.chart.auto_adjust_y());
    EXPECT_FALSE(shown.chart.price_axis()->_drag_y_range);
}

TEST(AxisHover, ResizeCursorAndTheLeftDrag) {
    TimeAxis time;
    PriceAxis price;
    for (auto [axis, shape] : {std::pair<plot::AxisItem*, Qt::CursorShape>{&time, Qt::SizeHorCursor},
                               {&price, Qt::SizeVerCursor}}) {
        // The claims are new for each axis, so the first axis cannot already hold the left drag
        // when the second one asks for it. Entering must set the cursor and claim the drag;
        // leaving must remove the cursor.
        plot::detail::HoverClaims claims;
        plot::HoverEvent enter(true, false, &claims, {}, {}, Qt::NoModifier);
        enter.setReceiver(axis);
        axis->hoverEvent(&enter);
        EXPECT_TRUE(axis->hasCursor());
        EXPECT_EQ(axis->cursor().shape(), shape);
        EXPECT_EQ(claims.drags[Qt::LeftButton], axis);
        plot::HoverEvent exit(false, true, &claims, {}, {}, Qt::NoModifier);
        exit.setReceiver(axis);
        axis->hoverEvent(&exit);
        EXPECT_FALSE(axis->hasCursor());
    }
}

// The box is drawn one level under its label, 99 against 100, so the text stays readable on it.
// Both start hidden and empty until there is something to show.
TEST(AxisReadouts, CreatedHiddenAndOwnedByTheAxis) {
    TimeAxis time;
    PriceAxis price;
    for (auto [box, label] : {std::pair{time.cross_time_bg, time.cross_time_label},
                              std::pair{price.cross_price_bg, price.cross_price_label}}) {
        EXPECT_EQ(box->brush().color(), QColor(40, 40, 40, 200));
        EXPECT_EQ(box->pen().style(), Qt::NoPen);
        EXPECT_EQ(box->zValue(), 99);
        EXPECT_FALSE(box->isVisible());
        EXPECT_EQ(label->brush().color(), QColor("white"));
        EXPECT_EQ(label->font().pointSize(), 10);
        EXPECT_TRUE(label->font().bold());
        EXPECT_EQ(label->zValue(), 100);
        EXPECT_FALSE(label->isVisible());
        EXPECT_TRUE(label->text().isEmpty());
    }
    // Added to a scene that goes first: the axis does not delete them again.
    auto* scene = new QGraphicsScene;
    auto* axis = new TimeAxis;
    scene->addItem(axis->cross_time_bg);
    scene->addItem(axis->cross_time_label);
    // A graphics scene deletes the items in it, so the axis must notice that its readouts are
    // gone. Its pointer turns null here, and deleting the axis afterwards would otherwise free the
    // same items twice.
    delete scene;
    EXPECT_EQ(axis->cross_time_bg, nullptr);
    delete axis;
}

}  // namespace
}  // namespace tessaro
