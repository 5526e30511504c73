// Candle and line drawing, the volume panel, the incremental last-candle update and the
// forming-candle overlay.

#include "candle_fixtures.h"
#include "chart/chart_counters.h"
#include "common/engine_desk.h"
#include "trading/trading_desk.h"
#include "support/clock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro {
namespace {

using test::CountingChart;
using test::make_bars;
using test::price_bars;
using test::Prices;

// Wick data holds NaN between candles, and NaN is not equal to itself, so a plain == would fail on
// identical vectors.
bool same_vec(const plot::Vec& a, const plot::Vec& b) { return plot::sameValues(a, b); }
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Each colour has one item for all its bodies and one for all its wicks, so redrawing changes what
// the items hold and not how many there are. Going from 200 to 3000 to 17 candles checks both
// growing and shrinking.
TEST(CandleDrawing, ItemCountIsFixedWhateverTheNumberOfCandles) {
    CountingChart chart(make_bars(3000), test::bar_start());
    ASSERT_TRUE(chart.up_bars() && chart.down_bars() && chart.up_wick_plot() && chart.down_wick_plot());
    EXPECT_EQ(chart.close_line(), nullptr);
    EXPECT_EQ(chart.up_bars()->zValue(), 2);
    EXPECT_EQ(chart.up_wick_plot()->zValue(), 0);
    const int items = test::scene_items(chart);
    for (int n : {200, 3000, 17}) {
        chart.draw_candlestick(make_bars(n), true);
        EXPECT_EQ(test::scene_items(chart), items) << n;
        EXPECT_EQ(chart.cached_n(), n);
        // Each candle has its body in exactly one of the two items, so the two sizes must add up
        // to n.
        EXPECT_EQ(chart.up_bars()->rects().size() + chart.down_bars()->rects().size(), n);
    }
}

// A body is 0.4 wide and centred on its row, starting at the lower of open and close. The second
// candle, 11 to 9 at row 1, gives left 0.8, bottom 9 and height 2. An equal open and close counts
// as up, so the third candle still has a rectangle, with height 0.
TEST(CandleDrawing, BodiesWicksAndTheFirstRowAtZero) {
    CountingChart chart(nullptr, test::bar_start());
    // Up, down, flat (up with a zero-height body).
    chart.draw_candlestick(price_bars({{10, 12, 9, 11}, {11, 11.5, 8, 9}, {9, 10, 8.5, 9}}), true);
    ASSERT_EQ(chart.up_bars()->rects().size(), 2);
    EXPECT_EQ(chart.up_bars()->rects()[0], QRectF(-0.2, 10, 0.4, 1));
    EXPECT_EQ(chart.up_bars()->rects()[1], QRectF(1.8, 9, 0.4, 0));
    ASSERT_EQ(chart.down_bars()->rects().size(), 1);
    EXPECT_EQ(chart.down_bars()->rects()[0], QRectF(0.8, 9, 0.4, 2));
    const auto [ux, uy] = chart.up_wick_plot()->getData();
    // A wick takes three points: low, high, and a NaN that breaks the line, so that one curve can
    // draw all of them without joining neighbours.
    EXPECT_TRUE(same_vec(ux, {0, 0, 0, 2, 2, 2}));
    EXPECT_TRUE(same_vec(uy, {9, 12, NaN, 8.5, 10, NaN}));
    EXPECT_EQ(chart.last_candle_label()->toPlainText(), "Time: 2024-03-04 00:02 | O: 9.00 H: 10.00 L: 8.50 C: 9.00");

    // Every candle down: no up body and no up wick left from before.
    chart.draw_candlestick(price_bars({{11, 11.5, 8, 9}}), true);
    EXPECT_TRUE(chart.up_bars()->rects().isEmpty());
    EXPECT_TRUE(chart.up_wick_plot()->getData().first.isEmpty());

    // A window from candle 500 on starts again at x = 0; the time axis takes the frame drawn.
    const frame::FramePtr bars = make_bars(800);
    const frame::FramePtr window = bars->slice(500, 100);
    chart.draw_candlestick(window, true);
    EXPECT_EQ(chart.time_axis()->_tv_datetime_source, window);
    EXPECT_EQ(chart.cached_x().front(), 0);
    double left = 1e9;
    // The first candle may be of either colour, so the leftmost body is sought in both items.
    for (const QRectF& r : chart.up_bars()->rects() + chart.down_bars()->rects()) left = std::min(left, r.left());
    EXPECT_DOUBLE_EQ(left, -0.2);
}

// A white candle needs dark lines to be seen. The hex form in either case gets a black outline and
// a black wick, while the names "white" and "w" keep a white outline and get a black wick alone.
// Other colours are used for both.
TEST(CandleDrawing, WhiteUpColoursAndTheCloseLineColour) {
    const struct {
        const char* up;
        QColor outline, wick;
    } rows[] = {{"#ffffff", Qt::black, Qt::black},
                {"#FFFFFF", Qt::black, Qt::black},
                {"white", Qt::white, Qt::black},
                {"w", Qt::white, Qt::black},
                {"green", QColor("green"), QColor("green")}};
    for (const auto& row : rows) {
        CountingChart chart(nullptr, test::bar_start());
        chart.set_candle_up(row.up);
        chart.draw_candlestick(price_bars({{10, 12, 9, 11}}), true);
        EXPECT_EQ(chart.up_bars()->opts().pen->color(), row.outline) << row.up;
        EXPECT_EQ(chart.up_bars()->opts().brush->color(), plot::makeColor(QString(row.up))) << row.up;
        EXPECT_EQ(chart.up_wick_plot()->pen().color(), row.wick) << row.up;
    }
    CountingChart chart(nullptr, test::bar_start());
    chart.restore_chart_mode("line");
    chart.draw_candlestick(price_bars({{10, 12, 9, 11}, {11, 12, 10, 10.5}}), true);
    ASSERT_TRUE(chart.close_line());
    EXPECT_EQ(chart.close_line()->pen().color(), QColor("green"));
    EXPECT_EQ(chart.close_line()->pen().widthF(), 2);
    chart.set_candle_up("blue");
    chart.set_plot_data(price_bars({{10, 12, 9, 11}}));
    // With no frame given, the drawing takes the chart's own plot data, which was set on the line
    // above.
    chart.draw_candlestick(nullptr, true);
    EXPECT_EQ(chart.close_line()->pen().color(), QColor("green"));  // kept from creation
}

// Without the force argument, the rows already cached are trusted to be unchanged. The caches held
// 10 rows and the new frame has 12, so rows 10 and 11 convert while the edited row 0 still reads
// 10. A caller that changes earlier rows must force a full drawing.
TEST(CandleDrawing, WithoutForceInitOnlyNewRowsConvert) {
    CountingChart chart(nullptr, test::bar_start());
    std::vector<Prices> rows(10, Prices{10, 12, 9, 11});
    chart.draw_candlestick(price_bars(rows), true);
    rows[0] = {50, 60, 40, 45};  // an earlier row that changed: the caches keep it
    rows.push_back({20, 22, 19, 21});
    rows.push_back({21, 23, 20, 22});
    chart.draw_candlestick(price_bars(rows), false);
    EXPECT_EQ(chart.cached_n(), 12);
    EXPECT_EQ(chart.cached_opens().front(), 10);
    EXPECT_EQ(chart.cached_opens().back(), 21);
    // The largest volume grows with the two new rows, and the volume panel takes its scale from
    // it.
    EXPECT_EQ(chart.cached_max_vol(), 12);
    // Fewer rows: nothing converts and the label stays.
    const QString label = *chart.last_label();
    chart.draw_candlestick(price_bars({{1, 2, 0.5, 1.5}}), false);
    EXPECT_EQ(chart.cached_n(), 12);
    EXPECT_EQ(*chart.last_label(), label);
}

TEST(CandleDrawing, ModeSwitchHidesTheOtherModeOnce) {
    CountingChart chart(make_bars(50), test::bar_start());
    ASSERT_TRUE(chart._ensure_live_replay_candle_overlay());
    // The overlay wick is shown by hand so that the switch to line mode has something to hide.
    chart.live_candle_wick()->show();
    chart.set_chart_mode("line");
    EXPECT_FALSE(chart.up_bars()->isVisible() || chart.down_bars()->isVisible() || chart.up_wick_plot()->isVisible());
    EXPECT_FALSE(chart.live_candle_wick()->isVisible());
    // The close line is made on the first switch to line mode. Switching back hides it and keeps
    // it.
    ASSERT_TRUE(chart.close_line());
    EXPECT_TRUE(chart.close_line()->isVisible());
    chart.set_chart_mode("candlestick");
    EXPECT_FALSE(chart.close_line()->isVisible());
    EXPECT_TRUE(chart.up_bars()->isVisible());
}

// An empty frame or one without a price column must be turned away before anything is changed. The
// cached count and the bodies therefore stay those of the last good drawing.
TEST(CandleDrawing, BadInputDrawsNothingOrReachesTheCaller) {
    CountingChart chart(make_bars(40), test::bar_start());
    const long long cached = chart.cached_n();
    const QVector<QRectF> rects = chart.up_bars()->rects();
    for (const frame::FramePtr& bad :
         {make_bars(0), make_bars(5)->drop({"close"}), make_bars(5)->drop({"open"}), make_bars(5)->drop({"low"})}) {
        // The flag is cleared first, so that finding it still false afterwards shows the drawing
        // stopped before marking itself done.
        chart._clear_candles_initialized();
        chart.draw_candlestick(bad, true);
        EXPECT_FALSE(chart.candles_initialized());
        EXPECT_EQ(chart.cached_n(), cached);
        EXPECT_EQ(chart.up_bars()->rects(), rects);
    }
    chart.set_plot_data(nullptr);
    // No frame was given and the chart has none either, so there is nothing to fall back on.
    // Unlike a bad frame, this reaches the caller as an error.
    EXPECT_THROW(chart.draw_candlestick(nullptr, true), Error);
    chart.set_candle_down("not a colour");
    // The message is checked as well as the type, so the error is caught by hand. The failure line
    // is reached only if the drawing returned normally.
    try {
        chart.draw_candlestick(make_bars(5), true);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "Màu không hợp lệ: not a colour");
    }
}

// The first two rows set the scale to 2. The new third row has a NaN volume, which must not spread
// into the largest value, or the whole panel would lose its scale. That row gets a bar of height
// 0.
TEST(CandleDrawing, NaNVolumeBatchKeepsTheScaleAndDrawsZero) {
    CountingChart chart(nullptr, test::bar_start());
    frame::FramePtr first = price_bars({{10, 12, 9, 11}, {10, 12, 9, 11}});
    chart.draw_candlestick(first, true);
    EXPECT_EQ(chart.cached_max_vol(), 2);
    std::vector<Prices> rows(3, Prices{10, 12, 9, 11});
    frame::FramePtr grown = price_bars(rows)->with_column(frame::Column::from_float64("volume", {1, 2, NaN}));
    chart.draw_candlestick(grown, false);
    EXPECT_EQ(chart.cached_max_vol(), 2);
    ASSERT_EQ(chart.volume_up_bars()->rects().size(), 3);
    EXPECT_EQ(chart.volume_up_bars()->rects()[2].height(), 0);
    // Without a volume column the volumes are 0 and the panel's scale is 0 .. 1.
    chart.draw_candlestick(price_bars(rows, false), true);
    EXPECT_EQ(chart.cached_max_vol(), 0);
    // A largest volume of 0 would make a range without height, so the top is taken as 1.
    EXPECT_EQ(chart.volume_viewbox()->viewRange().y, (plot::Range{0, 1}));
}

// The panel is a second view box laid over the bottom 6 % of the price box and drawn behind it.
// Its x axis is linked, so that the bars stay under their candles, while its y axis runs from 0 to
// the largest volume.
TEST(VolumePanel, OneLinkedBoxAtTheBottomOfThePriceBox) {
    CountingChart chart(make_bars(100), test::bar_start());
    chart.resize(900, 600);
    chart.show();
    QApplication::processEvents();
    plot::ViewBox* volume = chart.volume_viewbox();
    ASSERT_TRUE(volume);
    EXPECT_EQ(volume->zValue(), -10);
    EXPECT_EQ(volume->xLink(), chart.box());
    EXPECT_FALSE(volume->menuEnabled());
    const QRectF price = chart.box()->sceneBoundingRect();
    const QRectF band = volume->sceneBoundingRect();
    EXPECT_NEAR(band.height(), price.height() * 0.06, 1e-6);
    EXPECT_NEAR(band.bottom(), price.bottom(), 1e-6);
    EXPECT_NEAR(band.width(), price.width(), 1e-6);
    EXPECT_EQ(volume->viewRange().y, (plot::Range{0, chart.cached_max_vol()}));
    EXPECT_EQ(chart.volume_up_bars()->opts().brush->color().alpha(), 120);

    // Off and on again: the same box comes back, still following resizes.
    chart.set_show_volume(false);
    // The volume setting takes effect with the next drawing, so each change of it here is followed
    // by one.
    chart.draw_candlestick(nullptr, true);
    EXPECT_FALSE(volume->isVisible() || chart.volume_up_bars()->isVisible());
    chart.set_show_volume(true);
    chart.draw_candlestick(nullptr, true);
    EXPECT_EQ(chart.volume_viewbox(), volume);
    EXPECT_TRUE(volume->isVisible() && chart.volume_up_bars()->isVisible());
    chart.resize(700, 500);
    // The new size reaches the view boxes through the event loop, so the band is measured after
    // the events have run.
    QApplication::processEvents();
    EXPECT_NEAR(volume->sceneBoundingRect().height(), chart.box()->sceneBoundingRect().height() * 0.06, 1e-6);
}

// The fill has alpha 120 and so does a normal outline. Only the hex white gets a stronger black
// outline, alpha 200; the name "white" keeps its own colour, as with the candle bodies.
TEST(VolumePanel, OutlineColours) {
    const struct {
        const char *up, *down;
        QColor up_outline;
    } rows[] = {{"#FFFFFF", "black", QColor(0, 0, 0, 200)},
                {"white", "black", QColor(255, 255, 255, 120)},
                {"green", "red", QColor(0, 128, 0, 120)}};
    for (const auto& row : rows) {
        CountingChart chart(nullptr, test::bar_start());
        chart.set_candle_up(row.up);
        chart.set_candle_down(row.down);
        chart.draw_candlestick(price_bars({{10, 12, 9, 11}, {11, 12, 9, 10}}), true);
        EXPECT_EQ(chart.volume_up_bars()->opts().pen->color(), row.up_outline) << row.up;
        QColor down_fill = plot::makeColor(QString(row.down));
        down_fill.setAlpha(120);
        EXPECT_EQ(chart.volume_down_bars()->opts().pen->color(), down_fill) << row.up;
    }
}

// The incremental update feeds the items straight from the frame it is given, so going from 10
// candles to 4 leaves nothing of the old ones. The layout must match the full drawing, with three
// points a wick and 0.4 wide bodies, because both paths write to the same items.
TEST(LastCandleUpdate, FeedsTheItemsWithTheWickLayout) {
    CountingChart chart(make_bars(10), test::bar_start());
    // Up at 0 and 3 (lows 1 and 5, highs 2 and 6), down between.
    const frame::FramePtr frame =
        price_bars({{1.2, 2, 1, 1.8}, {3, 3.5, 2.5, 2.8}, {3, 3.5, 2.5, 2.8}, {5.5, 6, 5, 5.5}}, false);
    chart.update_last_candle(frame);
    const auto [ux, uy] = chart.up_wick_plot()->getData();
    EXPECT_TRUE(same_vec(ux, {0, 0, 0, 3, 3, 3}));
    EXPECT_TRUE(same_vec(uy, {1, 2, NaN, 5, 6, NaN}));
    ASSERT_EQ(chart.up_bars()->rects().size(), 2);
    EXPECT_EQ(chart.up_bars()->rects()[1], QRectF(2.8, 5.5, 0.4, 0));  // close = open: up, flat
    for (const QRectF& r : chart.volume_up_bars()->rects()) EXPECT_EQ(r.height(), 0);  // no volume column

    chart.update_last_candle(price_bars({{1, 2, 0.5, 1.5}, {1, 2, 0.5, 1.5}}));
    EXPECT_TRUE(chart.down_bars()->rects().isEmpty());
    EXPECT_TRUE(chart.down_wick_plot()->getData().first.isEmpty());
    // A count of 0 proves that the updates above took the incremental path and did not fall back
    // to the full drawing, which would pass the same checks.
    EXPECT_EQ(chart.count("draw_candlestick"), 0);

    chart.update_last_candle(price_bars({{1234.5, 1235, 1234, 1234.56789}}));
    // This path puts a bar between the prices, where the full drawing separates them with spaces.
    // Prices are rounded, so 1234.56789 reads 1234.57.
    EXPECT_EQ(chart.last_candle_label()->toPlainText(),
              "Time: 2024-03-04 00:00 | O: 1234.50 | H: 1235.00 | L: 1234.00 | C: 1234.57");
}

// The last-candle line writes two decimals for a symbol whose tick has two or fewer, and the
// tick's own where it has more, in the full drawing and in the incremental update alike.
TEST(LastCandleUpdate, DecimalsFollowAFinerTickThanACent) {
    const struct {
        std::optional<double> tick;  // none: no trading desk
        const char* drawn;
        const char* updated;
    } rows[] = {
        {std::nullopt, "O: 1.08 H: 1.08 L: 1.08 C: 1.08", "O: 1.08 | H: 1.08 | L: 1.08 | C: 1.08"},
        {0.01, "O: 1.08 H: 1.08 L: 1.08 C: 1.08", "O: 1.08 | H: 1.08 | L: 1.08 | C: 1.08"},
        {1.0, "O: 1.08 H: 1.08 L: 1.08 C: 1.08", "O: 1.08 | H: 1.08 | L: 1.08 | C: 1.08"},
        {0.25, "O: 1.08 H: 1.08 L: 1.08 C: 1.08", "O: 1.08 | H: 1.08 | L: 1.08 | C: 1.08"},
        {0.001, "O: 1.081 H: 1.083 L: 1.079 C: 1.082", "O: 1.081 | H: 1.083 | L: 1.079 | C: 1.082"},
        {0.00001, "O: 1.08123 H: 1.08345 L: 1.07912 C: 1.08234", "O: 1.08123 | H: 1.08345 | L: 1.07912 | C: 1.08234"},
    };
    const std::vector<Prices> prices{{1.08123, 1.08345, 1.07912, 1.08234}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tick ? *row.tick : -1.0);
        // The desk is declared before the chart so that it is destroyed after it. For the row
        // without a tick the pointer stays null and the chart gets no desk.
        std::unique_ptr<TradingDesk> desk;
        if (row.tick) {
            desk = std::make_unique<TradingDesk>(QStringLiteral("XAUUSD"));
            // The tick size is changed in the desk's engine before the chart exists, so the first
            // label already uses it.
            test::edit_asset_config(test::engine_of(*desk), [&](AssetConfig& entry) { entry.tick_size = *row.tick; });
        }
        CountingChart chart(nullptr, test::bar_start(), QStringLiteral("M1"), desk.get());
        chart.draw_candlestick(price_bars(prices), true);
        // Both labels are checked on the same chart. With a tick of 0.001 the open 1.08123 reads
        // 1.081 in both; with 0.01 or 1.0 it reads 1.08, because the decimals do not go below two.
        EXPECT_EQ(chart.last_candle_label()->toPlainText().toStdString(), std::string("Time: 2024-03-04 00:00 | ") + row.drawn);
        chart.update_last_candle(price_bars(prices));
        EXPECT_EQ(chart.last_candle_label()->toPlainText().toStdString(), std::string("Time: 2024-03-04 00:00 | ") + row.updated);
    }
}

// There are two ways into the full drawing: a chart not yet initialised, and an update that fails
// halfway. The second also reports the error under the method's name. An empty frame takes neither
// way, so the count stays at 2.
TEST(LastCandleUpdate, FallsBackToTheFullDrawing) {
    CountingChart chart(nullptr, test::bar_start());
    chart.update_last_candle(make_bars(5));  // not initialised yet
    EXPECT_EQ(chart.count("draw_candlestick"), 1);
    EXPECT_TRUE(chart.candles_initialized());
    chart.update_last_candle(make_bars(5)->drop({"close"}));
    EXPECT_EQ(chart.count("draw_candlestick"), 2);
    ASSERT_FALSE(chart.errors.empty());
    EXPECT_EQ(chart.errors.back().first, "update_last_candle");
    chart.update_last_candle(make_bars(0));  // nothing
    EXPECT_EQ(chart.count("draw_candlestick"), 2);
}

TEST(LastCandleUpdate, LineModeFeedsOnlyTheCloseLine) {
    CountingChart chart(make_bars(10), test::bar_start());
    chart.set_chart_mode("line");
    const QVector<QRectF> bodies = chart.up_bars()->rects();
    chart.update_last_candle(price_bars({{1, 2, 0.5, 1.5}, {1, 2, 0.5, 1.75}}));
    // In line mode the bodies are left as they were, since they are hidden, and only the closes
    // reach the line.
    EXPECT_EQ(chart.up_bars()->rects(), bodies);
    EXPECT_TRUE(same_vec(chart.close_line()->getData().second, {1.5, 1.75}));
}

// The clock is fixed, so the time since the last refit is exactly what the test sets. After 400 ms
// the view stays although the new high of 130 is far above 111; after 501 ms it refits, takes the
// current time as its last refit, and releases the adjusting flag.
TEST(LastCandleUpdate, RefitOnlyAfterTheCooldownAndHoldOtherwise) {
    FixedClock clock(DateTime::from_fields(2024, 5, 1, 12));
    ScopedClock pin(clock);
    CountingChart chart(test::band_bars(20, 100, 110), test::bar_start());
    chart.box()->setRange(std::nullopt, plot::Range{95, 111}, 0.0);
    const double now_ms = double(clock.now().micros()) / 1000.0;
    const frame::FramePtr rising = test::band_bars(20, 100, 130);  // the newest high leaves the view

    chart.set_last_adjust_time(now_ms - 400);
    chart.update_last_candle(rising);
    EXPECT_EQ(chart.box()->viewRange().y, (plot::Range{95, 111}));
    chart.set_last_adjust_time(now_ms - 501);
    chart.update_last_candle(rising);
    EXPECT_GT(chart.box()->viewRange().y.max, 130);
    EXPECT_EQ(chart.last_adjust_time(), now_ms);
    EXPECT_FALSE(chart.is_adjusting());

    // Manual scale: held, and holding emits nothing.
    chart.set_auto_adjust_y(false);
    // A last refit at 0 puts the cooldown long in the past, so the manual scale alone is what
    // holds the view.
    chart.set_last_adjust_time(0);
    // The spy is made after the earlier changes, so it counts signals from the next update alone.
    QSignalSpy spy(chart.box(), &plot::ViewBox::sigRangeChanged);
    chart.update_last_candle(test::band_bars(20, 500, 600));
    EXPECT_EQ(spy.count(), 0);
}

TEST(LastCandleUpdate, IncrementalPathCreatesRestylesAndTogglesNothing) {
    CountingChart chart(make_bars(300), test::bar_start());
    const int items = test::scene_items(chart);
    const QPen up_pen = *chart.up_bars()->opts().pen, wick_pen = chart.up_wick_plot()->pen();
    const frame::FramePtr bars = make_bars(400);
    // The start moves through rows 0 to 99, so each window of 300 fits in the 400 bars and the
    // content keeps changing. An item made, or a pen or visibility changed, on each update would
    // show after a thousand of them.
    for (int i = 0; i < 1000; ++i) chart.update_last_candle(bars->slice(i % 100, 300));
    EXPECT_EQ(test::scene_items(chart), items);
    EXPECT_EQ(*chart.up_bars()->opts().pen, up_pen);
    EXPECT_EQ(chart.up_wick_plot()->pen(), wick_pen);
    EXPECT_TRUE(chart.up_bars()->isVisible() && chart.up_wick_plot()->isVisible());
    EXPECT_EQ(chart.count("draw_candlestick"), 0);
}

TEST(DrawWick, WhiteUpWicksAreBlackAndAnEmptyMaskDoesNothing) {
    CountingChart chart(nullptr, test::bar_start());
    // One candle is drawn first, so that the mask {1} has a row to select.
    chart.draw_candlestick(price_bars({{10, 12, 9, 11}}), true);
    for (const char* white : {"White", "#FFFFFF", "w"}) {
        chart._draw_wick({1}, white, "up_wick_plot", true);
        EXPECT_EQ(chart.up_wick_plot()->pen().color(), QColor(Qt::black)) << white;
        // The rule that turns white to black holds for up wicks alone, so the same colour stays
        // white in the down item.
        chart._draw_wick({1}, white, "down_wick_plot", false);
        EXPECT_EQ(chart.down_wick_plot()->pen().color(), QColor(Qt::white)) << white;
    }
    // A chart with no drawing yet shows that a mask selecting nothing does not even create the
    // item.
    CountingChart fresh(nullptr, test::bar_start());
    fresh._draw_wick({0, 0}, "green", "up_wick_plot", true);
    EXPECT_EQ(fresh.up_wick_plot(), nullptr);
}

// The overlay is made on demand. Hiding it before that must not create it, and asking for it again
// must return the same items, or each tick would add more to the scene. Its levels of 120 to 122
// put it above the candles, with the body over the wick.
TEST(FormingCandleOverlay, EnsureIsIdempotentAndHideIsSafe) {
    CountingChart chart(make_bars(20), test::bar_start());
    chart._hide_live_replay_candle_overlay();  // nothing made yet
    EXPECT_EQ(chart.live_candle_wick(), nullptr);
    const int items = test::scene_items(chart);
    ASSERT_TRUE(chart._ensure_live_replay_candle_overlay());
    QGraphicsItem* const made[] = {chart.live_candle_wick(), chart.live_candle_body(), chart.live_candle_doji()};
    EXPECT_EQ(made[0]->zValue(), 120);
    EXPECT_EQ(made[1]->zValue(), 121);
    EXPECT_EQ(made[2]->zValue(), 122);
    const int with_overlay = test::scene_items(chart);
    EXPECT_GT(with_overlay, items);
    ASSERT_TRUE(chart._ensure_live_replay_candle_overlay());
    EXPECT_EQ(chart.live_candle_wick(), made[0]);
    EXPECT_EQ(chart.live_candle_body(), made[1]);
    EXPECT_EQ(test::scene_items(chart), with_overlay);
}

// A chart whose last plotted candle is the forming one, at `price`.
struct FormingFixture {
    explicit FormingFixture(double price = 2000) : chart(test::band_bars(20, price, price), test::bar_start()) {
        // The overlay is drawn only while the forming candle has the time of the last plotted one,
        // so the time is read from row 19, the last of the 20.
        const DateTime last = *detail::frame_time_at(chart.plot_data()->column("datetime"), 19);
        chart.edit_cursor().current_candle = ChartWidget::FormingCandle{.datetime = last, .open = price, .high = price,
                                                          .low = price, .close = price};
    }
    CountingChart chart;
};

// Open and close count as equal within a small tolerance. A difference of 1e-10 still draws the
// flat line, while 1e-8 already draws a body. Exactly one of the two is visible, and the wick is
// shown with both.
TEST(FormingCandleOverlay, DojiOrBodyByTheTolerance) {
    const struct {
        double close;
        bool doji;
    } rows[] = {{2000.0, true}, {2000.0000000001, true}, {2000.00000001, false}, {2001, false}};
    for (const auto& row : rows) {
        FormingFixture f;
        f.chart.edit_cursor().last_close_price = row.close;
        f.chart._update_live_replay_candle_graphics();
        EXPECT_EQ(f.chart.live_candle_doji()->isVisible(), row.doji) << row.close;
        EXPECT_EQ(f.chart.live_candle_body()->isVisible(), !row.doji) << row.close;
        EXPECT_TRUE(f.chart.live_candle_wick()->isVisible());
        if (row.doji) {
            const auto [x, y] = static_cast<plot::CurveItem*>(f.chart.live_candle_doji())->getData();
            // The line is as wide as a body: row 19 minus and plus 0.2.
            EXPECT_TRUE(same_vec(x, {18.8, 19.2}));
            EXPECT_TRUE(same_vec(y, {2000, 2000}));
        }
    }
    // The close of the latest tick above the stored high: the wick reaches it.
    FormingFixture f;
    f.chart.edit_cursor().last_close_price = 2005;
    f.chart._update_live_replay_candle_graphics();
    const auto [x, y] = static_cast<plot::CurveItem*>(f.chart.live_candle_wick())->getData();
    // The stored high is still 2000, so the wick top is the larger of the high and the latest
    // close, 2005.
    EXPECT_TRUE(same_vec(y, {2000, 2005}));
    EXPECT_EQ(f.chart.count("update_close_price_line"), 1);
}

// Ticks faster than a frame of the screen (a timer under 16 ms) draw the forming candle at most
// once a frame, and the last tick is always drawn at the end of the frame; slower ones at once.
TEST(FormingCandleOverlay, FastTicksDrawTheCandleOncePerFrameAndTheLastTickAlways) {
    const auto wick_high = [](ChartWidget& chart) {
        // The wick's y values are the low and then the high, so index 1 is the top.
        return static_cast<plot::CurveItem*>(chart.live_candle_wick())->getData().second.at(1);
    };
    const auto wait_for_the_frame = [](ChartWidget& chart) {
        QElapsedTimer waited;
        waited.start();
        // The wait ends after five seconds at the latest, so a draw that does not come shows up as
        // a failed check and not as a hanging test.
        while (chart.live_candle_draw_pending() && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    for (const int interval : {1, 10, 50}) {
        FormingFixture f;
        const bool paced = interval < 16;
        f.chart.edit_cursor().last_close_price = 2005;
        f.chart._draw_live_candle_at_frame_pace(interval);
        ASSERT_NE(f.chart.live_candle_wick(), nullptr);
        // The first tick is drawn at once at each interval, because no earlier draw has used up
        // the frame.
        EXPECT_EQ(wick_high(f.chart), 2005) << interval;
        for (const double price : {2007.0, 2009.0}) {
            f.chart.edit_cursor().last_close_price = price;
            f.chart.current_candle()->high = price;
            f.chart._draw_live_candle_at_frame_pace(interval);
        }
        // At 1 and 10 ms, the ticks at 2007 and 2009 fall in the frame that drew 2005 and have to
        // wait. At 50 ms each is drawn at once, which makes three draws.
        EXPECT_EQ(wick_high(f.chart), paced ? 2005 : 2009) << interval;
        EXPECT_EQ(f.chart.count("update_close_price_line"), paced ? 1 : 3) << interval;
        wait_for_the_frame(f.chart);
        EXPECT_EQ(wick_high(f.chart), 2009) << interval;
        // The two waiting ticks share one draw that takes the latest values, so the total is 2 and
        // the top is 2009. At 50 ms nothing was waiting and the count stays 3.
        EXPECT_EQ(f.chart.count("update_close_price_line"), paced ? 2 : 3) << interval;
    }
}

// Each case breaks one condition for the overlay: the chart mode, a view at the newest bars,
// matching times, and a forming candle. It is drawn first, so that the second call has to hide it,
// and hiding must not move the view.
TEST(FormingCandleOverlay, HiddenInLineModeWhenScrolledOrWhenTimesDiffer) {
    const std::function<void(ChartWidget&)> cases[] = {
        [](ChartWidget& c) { c.restore_chart_mode("line"); },
        [](ChartWidget& c) { c.set_scrolled_to_history(true); },
        [](ChartWidget& c) { c.current_candle()->datetime = c.current_candle()->datetime->add_seconds(60); },
        [](ChartWidget& c) { c.edit_cursor().current_candle.reset(); },
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        FormingFixture f;
        f.chart._update_live_replay_candle_graphics();
        ASSERT_TRUE(f.chart.live_candle_wick()->isVisible());
        const plot::ViewRange range = f.chart.box()->viewRange();
        cases[i](f.chart);
        f.chart._update_live_replay_candle_graphics();
        EXPECT_FALSE(f.chart.live_candle_wick()->isVisible() || f.chart.live_candle_doji()->isVisible() ||
                     f.chart.live_candle_body()->isVisible())
            << i;
        EXPECT_EQ(f.chart.box()->viewRange(), range) << i;
    }
}

// At 2000 with no height of its own, the candle gets 2.4 on each side, 1997.6 to 2002.4. With the
// volume panel the bottom goes down by another 0.48, a tenth of those 4.8, to 1997.12, which
// leaves room for the bars.
TEST(FormingCandleOverlay, AutoscaleBandThrottleAndTheExampleRange) {
    FixedClock clock;
    ScopedClock pin(clock);
    for (auto [volume, low] : {std::pair{true, 1997.12}, {false, 1997.6}}) {
        FormingFixture f;
        f.chart.set_show_volume(volume);
        plot::ViewBox* vb = f.chart.box();
        // The view starts far above the price, so a refit is due at once. Each round has its own
        // chart, so the throttle does not carry over while the clock stands still.
        test::set_view_range(vb, std::nullopt, plot::Range{2100, 2200});
        f.chart._live_replay_autoscale_if_needed(2000, 2000);
        EXPECT_NEAR(vb->viewRange().y.min, low, 1e-9);
        EXPECT_NEAR(vb->viewRange().y.max, 2002.4, 1e-9);
    }

    FormingFixture f(100);
    plot::ViewBox* vb = f.chart.box();
    test::set_view_range(vb, std::nullopt, plot::Range{0, 100});
    f.chart._live_replay_autoscale_if_needed(50, 60);  // inside the middle 85 %: nothing
    EXPECT_EQ(vb->viewRange().y, (plot::Range{0, 100}));
    // The middle 85 % of 0..100 is 7.5 to 92.5. The candle from 50 to 60 lay inside it, while a
    // high of 95 reaches the top margin although it is still in view.
    f.chart._live_replay_autoscale_if_needed(50, 95);  // into the top band: widened
    const plot::Range widened = vb->viewRange().y;
    EXPECT_NE(widened, (plot::Range{0, 100}));
    clock.advance_seconds(0.050);
    // The high of 1000 is far outside, but only 50 ms have passed, so the view holds. This refused
    // call does not restart the wait, which is why 25 ms more are enough.
    f.chart._live_replay_autoscale_if_needed(50, 1000);
    EXPECT_EQ(vb->viewRange().y, widened);
    clock.advance_seconds(0.025);  // 75 ms after the change that went through
    f.chart._live_replay_autoscale_if_needed(50, 1000);
    EXPECT_GT(vb->viewRange().y.max, 1000);

    // Manual scale: never touched.
    f.chart.set_auto_adjust_y(false);
    const plot::Range manual = vb->viewRange().y;
    // A full second rules out the throttle, so the manual scale is the only thing that keeps the
    // range.
    clock.advance_seconds(1);
    f.chart._live_replay_autoscale_if_needed(-5000, 5000);
    EXPECT_EQ(vb->viewRange().y, manual);
}

}  // namespace
}  // namespace tessaro
