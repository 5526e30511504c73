// The visible window of bars, its validity check, the chart mode and the deferred redraw.

#include "chart_fixtures.h"
#include "platform/plot/view_box.h"

#include <QGraphicsScene>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessaro {
namespace {

using test::make_bars;
using test::Inf;
using test::NaN;
using test::RecordingChart;

// Bars whose `open` holds the row number, so a window shows which rows it took.
frame::FramePtr numbered_bars(int n) {
    // Row numbers stay well below the range where a double stops holding integers exactly, so the
    // tests can compare them with plain equality.
    std::vector<double> rows(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) rows[size_t(i)] = i;
    return make_bars(n)->with_column(frame::Column::from_float64("open", rows));
}

// The window must hold at least one row, as front() and back() have nothing to read in an empty
// column. Tests of empty windows check the height instead.
std::pair<double, double> row_span(const frame::FramePtr& window) {
    const auto open = window->column("open").f64();
    return {open.front(), open.back()};
}

// Copies the whole column, changes one value and puts the copy in under the same name. The column
// must hold doubles, and `row` must lie inside it, as the index is not checked.
frame::FramePtr with_value(const frame::FramePtr& bars, const char* column, int row, double value) {
    std::vector<double> values(bars->column(column).f64().begin(), bars->column(column).f64().end());
    values[size_t(row)] = value;
    return bars->with_column(frame::Column::from_float64(column, values));
}

// The expected spans come from a window of 200 rows. With 1000 rows the start can be no later than
// 1000 - 200 = 800, so 900 becomes 800. Replay bar 500 must be the last row shown at the latest,
// so the start becomes 500 - 200 + 1 = 301, while a start of 100 already fits. Replay bar 50 would
// give a negative start, which becomes 0, and the window still runs to row 199.
TEST(VisibleData, WindowClampedToTheDataAndTheReplayBar) {
    struct Row {
        int rows;
        long long start;
        std::optional<long long> replay;
        long long start_after;
        double first, last;
    };
    const Row table[] = {
        {150, 40, std::nullopt, 0, 0, 149},
        {1000, 900, std::nullopt, 800, 800, 999},
        {1000, 900, 500, 301, 301, 500},
        {1000, 100, 500, 100, 100, 299},
        {1000, 900, 50, 0, 0, 199},
    };
    RecordingChart chart(nullptr, test::bar_start());
    // One chart serves all the rows, so each row sets the bars, the start and the replay bar anew
    // and nothing carries over from the row before.
    for (const Row& row : table) {
        chart.set_bars(numbered_bars(row.rows));
        chart.set_start_idx(row.start);
        chart.set_replay_bar(row.replay);
        const frame::FramePtr window = chart.get_visible_data();
        // Read after the window was taken: the chart's own start index must have moved to the
        // clamped value, not just the rows handed out.
        EXPECT_EQ(chart.start_idx(), row.start_after) << row.rows << " " << row.start;
        EXPECT_EQ(row_span(window), std::make_pair(row.first, row.last)) << row.rows << " " << row.start;
        EXPECT_EQ(window->names(), (std::vector<std::string>{"datetime", "open", "high", "low", "close", "ask_open",
                                                             "ask_high", "ask_low", "ask_close", "volume"}));
    }
}

TEST(VisibleData, EmptyWindows) {
    RecordingChart chart(nullptr, test::bar_start());
    // An arbitrary start that none of the cases below may change: an empty window has nothing to
    // clamp against.
    chart.set_start_idx(7);
    // No frame at all and a frame without rows must give the same result: the ten standard columns
    // with their types, so that code reading a column by name still finds it.
    for (const frame::FramePtr& data : {frame::FramePtr(), make_bars(0)}) {
        chart.set_bars(data);
        const frame::FramePtr window = chart.get_visible_data();
        EXPECT_EQ(window->height(), 0);
        // An assertion that ends the test, since the loop below reads columns 1 to 9 by index.
        ASSERT_EQ(window->width(), 10u);
        EXPECT_EQ(window->column("datetime").type(), frame::DataType::datetime(frame::TimeUnit::Microseconds));
        for (size_t c = 1; c < 10; ++c) EXPECT_EQ(window->column(c).type(), frame::DataType::float64());
        EXPECT_EQ(chart.start_idx(), 7);
    }
    // A price column missing: the data's own columns, no rows.
    chart.set_bars(make_bars(50)->drop({"ask_close"})->with_column(frame::Column::from_text("note", std::vector<std::string>(50, "x"))));
    const frame::FramePtr window = chart.get_visible_data();
    EXPECT_EQ(window->height(), 0);
    // One column was dropped and one added, so the width is ten again and would prove nothing.
    // Comparing schemas shows that `note` is kept and `ask_close` is not made up.
    EXPECT_EQ(window->schema(), chart.bars()->schema());
    EXPECT_EQ(chart.start_idx(), 7);
    // Every row holds a NaN price.
    auto bad = make_bars(5);
    // One bad price is enough to drop a row, so spoiling `close` alone in all five rows empties
    // the window.
    for (int i = 0; i < 5; ++i) bad = with_value(bad, "close", i, NaN);
    chart.set_bars(bad);
    EXPECT_EQ(chart.get_visible_data()->height(), 0);
    EXPECT_EQ(chart.get_visible_data()->schema(), bad->schema());
}

TEST(VisibleData, NonFiniteRowsAndOtherColumnsAreDropped) {
    RecordingChart chart(nullptr, test::bar_start());
    // Three rows are spoiled, each in another column and with another kind of non-finite value:
    // row 2 by Inf, row 5 by NaN and row 7 by -Inf. Volume counts here as much as a price.
    auto bars = numbered_bars(10);
    bars = with_value(bars, "ask_high", 2, Inf);
    bars = with_value(bars, "volume", 5, NaN);
    bars = with_value(bars, "low", 7, -Inf);
    chart.set_bars(bars->with_column(frame::Column::from_int64("extra", std::vector<int64_t>(10, 1))));
    const frame::FramePtr window = chart.get_visible_data();
    const auto open = window->column("open").f64();
    // `open` still holds the original row numbers, so the gaps at 2, 5 and 7 show exactly which
    // rows went.
    EXPECT_EQ(std::vector<double>(open.begin(), open.end()), (std::vector<double>{0, 1, 3, 4, 6, 8, 9}));
    EXPECT_FALSE(window->has_column("extra"));
    EXPECT_EQ(chart.start_idx(), 0) << "dropped rows do not move the window";

    // A text volume column is left out and its values are not tested.
    chart.set_bars(numbered_bars(10)->with_column(frame::Column::from_text("volume", std::vector<std::string>(10, "n/a"))));
    const frame::FramePtr no_volume = chart.get_visible_data();
    // All ten rows stay although no volume is a number: a column left out of the window cannot
    // cost a row.
    EXPECT_EQ(no_volume->height(), 10);
    EXPECT_FALSE(no_volume->has_column("volume"));
}

TEST(DataValidity, VolumesAreRepairedOnTheWay) {
    struct Row {
        std::vector<double> in, out;
    };
    // A NaN, an infinity or a huge volume sets off the repair of the whole column: non-finite
    // values become 0, and the rest is held between 0 and 1e6. A negative value alone does not set
    // it off, so -3 stays in the second case, while -8 becomes 0 in the last, where 1e9 and 3e9
    // stand beside it. Inf becomes 0, not the upper limit.
    const Row table[] = {
        {{5, NaN, 2e9}, {5, 0, 1e6}},
        {{5, -3, 7}, {5, -3, 7}},
        {{Inf, -Inf, 4}, {0, 0, 4}},
        {{-8, 1e9, 3e9}, {0, 1e6, 1e6}},
    };
    RecordingChart chart(nullptr, test::bar_start());
    for (const Row& row : table) {
        auto frame = make_bars(3)->with_column(frame::Column::from_float64("volume", row.in));
        chart.set_plot_data(frame);
        ASSERT_TRUE(chart.is_data_valid());
        // Read back through the chart and not from `frame`, because the check leaves its repaired
        // result in the chart's plot data.
        const auto volume = chart.plot_data()->column("volume").f64();
        EXPECT_EQ(std::vector<double>(volume.begin(), volume.end()), row.out);
    }
    // Unchanged volumes keep the very frame (the time axis compares frames by identity).
    const auto clean = make_bars(3);
    // The frame is passed in without set_plot_data, so the next line also shows that a frame that
    // passes the check becomes the plot data.
    EXPECT_TRUE(chart.is_data_valid(clean));
    EXPECT_EQ(chart.plot_data(), clean);
    // Whole-number volumes stay whole numbers.
    chart.set_plot_data(make_bars(2)->with_column(frame::Column::from_int64("volume", {5, 3'000'000'000})));
    ASSERT_TRUE(chart.is_data_valid());
    EXPECT_EQ(chart.plot_data()->column("volume").type(), frame::DataType::int64());
    EXPECT_EQ(chart.plot_data()->column("volume").i64()[1], 1'000'000);

    // Volume is optional for validity, unlike the price column dropped below.
    const auto without_volume = make_bars(3)->drop({"volume"});
    EXPECT_TRUE(chart.is_data_valid(without_volume));
    EXPECT_EQ(chart.plot_data(), without_volume);
    // Remembers the last accepted frame: a refused one, with a price column missing or no rows,
    // must not replace it.
    const auto kept = chart.plot_data();
    EXPECT_FALSE(chart.is_data_valid(make_bars(3)->drop({"low"})));
    EXPECT_FALSE(chart.is_data_valid(make_bars(0)));
    EXPECT_EQ(chart.plot_data(), kept);
    chart.set_plot_data(nullptr);
    EXPECT_FALSE(chart.is_data_valid());
}

TEST(ChartMode, SwitchesOnlyBetweenTheTwoModes) {
    RecordingChart chart(make_bars(50), test::bar_start());
    // Cleared first, so that the flag seen below can come only from the mode change.
    chart._clear_full_update_due();
    chart.set_chart_mode("LiNe");
    EXPECT_EQ(chart.chart_mode(), "line");
    EXPECT_TRUE(chart.full_update_due());
    // Unknown names are ignored, even one close to a real mode: the mode stays and no redraw is
    // asked for.
    for (const char* other : {"", "bars", "Candles"}) {
        chart._clear_full_update_due();
        chart.set_chart_mode(other);
        EXPECT_EQ(chart.chart_mode(), "line") << other;
        EXPECT_FALSE(chart.full_update_due()) << other;
    }
    // The flag is still clear from the last round of the loop, so a redraw asked for here would
    // show. Case is ignored in the comparison too.
    chart.set_chart_mode("Line");
    EXPECT_FALSE(chart.full_update_due()) << "the same mode draws nothing";
    chart.set_chart_mode("CANDLESTICK");
    EXPECT_EQ(chart.chart_mode(), "candlestick");
    // Without plot data the mode waits for the next drawing.
    chart.set_plot_data(nullptr);
    chart.set_chart_mode("line");
    EXPECT_EQ(chart.chart_mode(), "line");
}

TEST(ChartMode, HidingItemsThatMayNotExist) {
    RecordingChart chart(nullptr, test::bar_start());
    // Both calls come before any item exists, so they must cope with items that are not there yet.
    chart._hide_all_items();
    chart._hide_volume_items();
    chart.set_up_bars(new plot::BarItem({}));
    chart.set_close_line(new plot::CurveItem());
    chart.set_volume_viewbox(new plot::ViewBox());
    chart.candle_plot()->addItem(chart.up_bars());
    chart.candle_plot()->addItem(chart.close_line());
    chart.plot_widget()->plotScene()->addItem(chart.volume_viewbox());
    chart._hide_all_items();
    EXPECT_FALSE(chart.up_bars()->isVisible());
    EXPECT_FALSE(chart.close_line()->isVisible());
    // Hiding the candles and the close line leaves the volume box alone; it has a call of its own.
    EXPECT_TRUE(chart.volume_viewbox()->isVisible());
    chart._hide_volume_items();
    EXPECT_FALSE(chart.volume_viewbox()->isVisible());
    EXPECT_EQ(chart.up_bars()->scene(), chart.plot_widget()->plotScene()) << "hidden items stay in the plot";
}

TEST(ChartMode, VolumeBandIsTheBottomSixPercent) {
    RecordingChart chart(nullptr, test::bar_start());
    // Declared after the chart, so it is destroyed first and takes both view boxes with it.
    QGraphicsScene scene;
    auto* candles = new plot::ViewBox();
    auto* volume = new plot::ViewBox();
    scene.addItem(candles);
    scene.addItem(volume);
    chart.set_volume_viewbox(volume);
    candles->setGeometry(QRectF(20, 100, 600, 500));
    const auto sync = detail::make_volume_sync(&chart, candles);
    sync();
    // Six percent of the height 500 is 30, and the band's top is 100 + 500 - 30 = 570. Left edge
    // and width follow the candles.
    EXPECT_EQ(volume->geometry(), QRectF(20, 570, 600, 30));
    // A geometry the sync would never compute, so it shows that candles of zero height leave the
    // volume box untouched.
    volume->setGeometry(QRectF(1, 2, 3, 4));
    candles->setGeometry(QRectF(20, 100, 600, 0));
    sync();
    EXPECT_EQ(volume->geometry(), QRectF(1, 2, 3, 4));
    // The scene deletes the box before the chart is destroyed, so the chart must let go of its
    // pointer here.
    chart.set_volume_viewbox(nullptr);
}

TEST(DeferredDraw, GreetsWithoutDataAndRedrawsWithIt) {
    RecordingChart chart(nullptr, test::bar_start());
    // The spy has to be connected before the draw, as it records only signals sent after that.
    QSignalSpy status(&chart, &ChartWidget::status_update);
    chart.deferred_draw();
    ASSERT_EQ(status.count(), 1);
    EXPECT_EQ(status.at(0).at(0).toString(), QString::fromUtf8("xin chào"));
    EXPECT_EQ(chart.plot_updates, 0);
    chart.set_plot_data(make_bars(5));
    chart.deferred_draw();
    // The count is still 1: with data the chart redraws instead of greeting again, and that redraw
    // is not a full one. Only the retry below asks for a full update.
    EXPECT_EQ(status.count(), 1);
    EXPECT_EQ(chart.plot_updates, 1);
    EXPECT_EQ(chart.last_full_update, false);
    chart._retry_full_update();
    EXPECT_EQ(chart.last_full_update, true);
    // The draw timer runs it.
    EXPECT_EQ(chart.draw_timer()->interval(), 50);
}

}  // namespace
}  // namespace tessaro
