// The redraw pass: dispatch, early returns, failures kept per record, bar-time matching, the
// single-line and panel redraws, and the overlay range.

#include "indicator_fixtures.h"
#include "platform/plot/bar_item.h"

#include <QTemporaryFile>
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace tessaro::indicators {
namespace {

using test::ChartFixture;
using test::ignores_bounds;
using test::items_of;

// Both helpers return the points by value, so a test can hold the data from before a pass and
// compare it with the curve after it.
plot::Vec ys(plot::CurveItem* curve) { return curve->getData().second; }
plot::Vec xs(plot::CurveItem* curve) { return curve->getData().first; }

// What the code writes on standard error while `run` runs.
template <class F>
std::string captured_stderr(F run) {
    // Text still buffered from before goes to the real standard error, not into the capture.
    std::fflush(stderr);
    QTemporaryFile file;
    EXPECT_TRUE(file.open());
    // A second descriptor keeps the real standard error open while descriptor 2 points at the
    // file.
    const int saved = dup(2);
    // Redirecting the descriptor itself catches whatever writes to standard error, whether through
    // stdio or C++ streams.
    dup2(file.handle(), 2);
    run();
    // Flushed before the switch back, or the last buffered text would miss the file.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    // Descriptor 2 shared the file's offset, so writing left it at the end; without the seek
    // readAll would find nothing.
    file.seek(0);
    return file.readAll().toStdString();
}

// A record with only a name, a kind and an id, and no curve or label. The id is the name, so two
// bare records of one name would share it.
std::shared_ptr<IndicatorItem> bare(const char* name, const char* kind) {
    auto r = std::make_shared<IndicatorItem>();
    r->name = name;
    r->kind = kind;
    r->indicator_id = QString::fromUtf8(name);
    return r;
}

// The first record pairs a lower-case name with a panel kind, which shows that Supertrend is
// picked by name, in either case, ahead of the kind.
TEST(RedrawDriver, DispatchByKindAndName) {
    ChartFixture f;
    test::RecordingManager& m = f.manager();
    m.items = {bare("supertrend", "rsi"),         bare("BOLLINGER", "overlay"), bare("ICHIMOKU", "overlay"),
               bare("VOLUME_PROFILE", "overlay"), bare("PIVOT", "overlay"),     bare("MYPLUG", "external"),
               bare("SOMETHING", "overlay"),      bare("OTHER", "panelish")};
    m.redraw_all();
    // The comparison fixes the order too: the calls follow the list. SOMETHING and OTHER leave no
    // entry and do not stop the pass.
    EXPECT_EQ(m.calls, (std::vector<QString>{"supertrend:rsi", "bollinger", "ichimoku", "volume_profile", "pivot",
                                             "external:MYPLUG"}));
}

// The label serves as the marker. It is pushed to (500, 500), and a pass that runs to its end puts
// an overlay label back in the column at (14, 32), so a label that has not moved means the pass
// returned early.
TEST(RedrawDriver, NothingHappensWithoutRecordsOrWindow) {
    ChartFixture f;
    ASSERT_TRUE(f.add({{"name", "SMA"}}));
    f.last().label_item->setPos(500, 500);
    const plot::Vec before = ys(f.last().item);
    // Three cases: no window, a window of zero rows, and a window without the full frame. The
    // pairs hold their own frame pointers, taken before the loop starts replacing the chart's.
    const auto frames = {std::pair{f.chart.bars(), frame::FramePtr{}}, std::pair{f.chart.bars(), f.chart.bars()->slice(0, 0)},
                         std::pair{frame::FramePtr{}, f.chart.plot_data()}};
    const frame::FramePtr data = f.chart.bars(), visible = f.chart.plot_data();
    for (const auto& [full, shown] : frames) {
        f.chart.set_bars(full);
        f.chart.set_plot_data(shown);
        f.manager().redraw_all();
        EXPECT_EQ(f.last().label_item->pos(), QPointF(500, 500));
    }
    // With both frames back the same pass does its work: the label returns to the column, and the
    // curve has its former values because the window is the same.
    f.chart.set_bars(data);
    f.chart.set_plot_data(visible);
    f.manager().redraw_all();
    EXPECT_EQ(f.last().label_item->pos(), QPointF(14, 32));
    EXPECT_EQ(ys(f.last().item), before);
}

TEST(RedrawDriver, AFailingRecordKeepsItsDataAndTheOthersGoOn) {
    ChartFixture f(300, 100, 80);
    ASSERT_TRUE(f.add({{"name", "SMA"}, {"period", 5}}));
    ASSERT_TRUE(f.add({{"name", "EMA"}, {"period", 5}}));
    ASSERT_TRUE(f.add({{"name", "SMA"}, {"period", 9}}));
    auto& items = f.manager().items;
    items[1]->period.reset();  // its redraw fails
    const plot::Vec kept = ys(items[1]->item);
    // The window moves from row 100 to row 150, so a record that redraws must change its curve and
    // one that fails can be told apart by its old values.
    f.set_window(150, 80);
    const std::string log = captured_stderr([&] {
        f.manager().redraw_all();
        f.manager().redraw_all();
    });
    EXPECT_EQ(ys(items[1]->item), kept);
    // Calculated over the full frame, so row 150 has its five bars behind it and is the first
    // point of the window's curve.
    const frame::Column sma5 = IndicatorCalculations::_sma(*f.chart.bars(), 5);
    EXPECT_NEAR(ys(items[0]->item)[0], sma5.as_double(150), 1e-4);
    const frame::Column sma9 = IndicatorCalculations::_sma(*f.chart.bars(), 9);
    EXPECT_NEAR(ys(items[2]->item)[0], sma9.as_double(150), 1e-4);
    // Written once for the record and its message, however many passes fail.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("EMA"), std::string::npos);
    // The text is Vietnamese for "Missing key: period", the field reset above.
    EXPECT_NE(log.find("Thiếu khóa: period"), std::string::npos);

    // A plug-in's failure goes to its own error state; later records still redraw.
    auto plug = bare("MYPLUG", "external");
    // Put in front so that its failure comes before every other redraw. The insert shifts the rest
    // by one: the SMA of period 5 is now items[1].
    items.insert(items.begin(), plug);
    f.manager().external_redraw_throws = true;
    f.set_window(160, 80);
    f.manager().redraw_all();
    ASSERT_EQ(f.manager().external_errors.size(), 1u);
    // Vietnamese for "Missing output: line". It is kept in external_errors as the second half of
    // the pair.
    EXPECT_EQ(f.manager().external_errors[0].second, "Thiếu output: line");
    // sma5 still holds, since only the window moved, now to row 160.
    EXPECT_NEAR(ys(items[1]->item)[0], sma5.as_double(160), 1e-4);
}

TEST(RedrawDriver, AWindowPastTheDataKeepsTheOldCurve) {
    ChartFixture f(200, 100, 80);
    ASSERT_TRUE(f.add({{"name", "SMA"}}));
    const plot::Vec kept = ys(f.last().item);
    // Bars the full frame does not hold (another frame's times).
    f.chart.set_plot_data(test::make_bars(400)->slice(300, 80));
    f.manager().redraw_all();
    EXPECT_EQ(ys(f.last().item), kept);
    // Without bar times the window is taken by position; past the end it fails the same way.
    f.chart.set_bars(f.chart.bars()->drop({"datetime"}));
    // Start index 150 plus the 80 rows of the window set last makes 230, past the 200 bars of the
    // full frame.
    f.chart.set_start_idx(150);
    f.chart.set_plot_data(f.chart.bars()->slice(150, 80));  // 50 rows
    f.chart.set_plot_data(
        f.chart.plot_data()->with_column(frame::Column::from_float64("close", std::vector<double>(50, 1))));
    auto longer = test::make_bars(80)->drop({"datetime"});
    f.chart.set_plot_data(longer);
    f.manager().redraw_all();
    EXPECT_EQ(ys(f.last().item), kept);
}

TEST(RedrawDriver, ValuesStayOnTheirCandlesWhenTheWindowLeavesBarsOut) {
    ChartFixture f(200, 100, 40);
    ASSERT_TRUE(f.add({{"name", "SMA"}, {"period", 3}}));
    // The chart leaves bar 110 out of its window (a non-finite price).
    std::vector<int64_t> rows;
    // Rows 100 to 140 are 41 bars; leaving out 110 gives a window of 40.
    for (int64_t r = 100; r < 141; ++r)
        if (r != 110) rows.push_back(r);
    f.chart.set_plot_data(f.chart.bars()->take(rows));
    // The full frame still holds bar 110, so the average at 111 covers 109, 110 and 111. Only the
    // window lacks the bar.
    f.manager().redraw_all();
    const frame::Column sma = IndicatorCalculations::_sma(*f.chart.bars(), 3);
    const plot::Vec y = ys(f.last().item);
    ASSERT_EQ(y.size(), 40);
    // Positions 0 to 9 are bars 100 to 109. From position 10 on, each bar's row is one higher than
    // start plus position, so taking values by position would put bar 110's at x = 10 and bar
    // 139's at x = 39.
    EXPECT_NEAR(y[9], sma.as_double(109), 1e-4);
    EXPECT_NEAR(y[10], sma.as_double(111), 1e-4);  // x = 10 shows bar 111, as its candle does
    EXPECT_NEAR(y[39], sma.as_double(140), 1e-4);
}

TEST(SingleLineRedraws, WarmUpZerosAndMissingKeys) {
    ChartFixture f(200, 0, 60);
    ASSERT_TRUE(f.add({{"name", "SMA"}, {"period", 20}}));
    EXPECT_EQ(xs(f.last().item).front(), 19.0);  // the first 19 positions have no value
    ASSERT_TRUE(f.add({{"name", "ATR"}}));
    EXPECT_EQ(xs(f.last().item).front(), 0.0);  // ATR gives 0.0 during its warm-up, drawn
    EXPECT_EQ(ys(f.last().item).front(), 0.0);

    // A frame shorter than the period: the SMA runs at 0 across the window.
    ChartFixture short_chart(10, 0, 10);
    ASSERT_TRUE(short_chart.add({{"name", "SMA"}, {"period", 20}}));
    EXPECT_EQ(ys(short_chart.last().item), plot::Vec(10, 0.0));

    // An ATR without a period uses 14; one with no curves draws nothing; an SMA without its
    // curve computes nothing.
    IndicatorItem& atr = *f.manager().items[1];
    atr.period.reset();
    f.manager().redraw_all();
    // All 60 positions of the window have a point, as the warm-up zeros are drawn too.
    EXPECT_EQ(ys(atr.item).size(), 60);
    const plot::Vec atr_before = ys(atr.item);
    // The record's item still points at the curve, but with sub_items empty the pass leaves that
    // curve alone. The window moves to row 50 so that a redraw would show in the values.
    atr.sub_items->clear();
    f.set_window(50, 60);
    f.manager().items[0]->item = nullptr;
    f.manager().redraw_all();
    EXPECT_EQ(ys(atr.item), atr_before);
}

// Each record brings its own upper and lower line, so two records make four however often the pass
// runs; lines added without dropping or reusing the old ones would pile up here.
TEST(RsiRedraw, TwoLabelledDashedLinesPerItemAfterAnyNumberOfPasses) {
    ChartFixture f;
    ASSERT_TRUE(f.add({{"name", "RSI"}}));
    ASSERT_TRUE(f.add({{"name", "RSI"}, {"rsi_upper", 70.5}}));
    for (int i = 0; i < 5; ++i) f.manager().redraw_all();
    plot::PlotItem* panel = f.manager().rsi_plot;
    const auto lines = items_of<plot::InfiniteLine>(panel);
    EXPECT_EQ(lines.size(), 4u);
    const IndicatorItem& second = *f.manager().items[1];
    ASSERT_EQ(second.ref_lines->size(), 2u);
    // ref_lines holds the upper level first and the lower second.
    plot::InfiniteLine* upper = second.ref_lines->at(0);
    EXPECT_EQ(upper->value(), 70.5);
    // A label shows decimals only where the level has them: 70.5 stays "70.5", while the lower
    // level reads "30".
    EXPECT_EQ(upper->label()->toPlainText(), "70.5");
    EXPECT_EQ(f.manager().items[0]->ref_lines->at(1)->label()->toPlainText(), "30");
    EXPECT_EQ(upper->pen().style(), Qt::DashLine);
    EXPECT_DOUBLE_EQ(upper->pen().widthF(), 1.5);
    EXPECT_EQ(upper->pen().color(), QColor("#FF4444"));
    // The level lines must not widen the panel's automatic range.
    EXPECT_TRUE(ignores_bounds(upper));

    // New levels written into the record show after the next pass.
    f.manager().items[0]->rsi_upper = 80;
    f.manager().items[0]->rsi_lower = 20;
    f.manager().redraw_all();
    EXPECT_EQ(f.manager().items[0]->ref_lines->at(0)->value(), 80.0);
    EXPECT_EQ(f.manager().items[0]->ref_lines->at(1)->label()->toPlainText(), "20");
    EXPECT_EQ(items_of<plot::InfiniteLine>(panel).size(), 4u);
}

TEST(MacdRedraw, AtMostOneBarItemAndZeroGetsABar) {
    ChartFixture f;
    ASSERT_TRUE(f.add({{"name", "MACD"}}));
    ASSERT_TRUE(f.add({{"name", "MACD"}, {"fast", 5}}));
    for (int i = 0; i < 4; ++i) f.manager().redraw_all();
    // One bar item for each of the two records, not one for each pass.
    EXPECT_EQ(items_of<plot::BarItem>(f.manager().macd_plot).size(), 2u);
    // The histogram is the third entry of sub_items. It is fetched after the passes, since a
    // pointer taken earlier could be to an item a pass has replaced.
    auto* bars = dynamic_cast<plot::BarItem*>(f.manager().items[0]->sub_items->at(2));
    ASSERT_NE(bars, nullptr);
    // Bars stand one unit apart, so a width of 0.6 leaves a gap of 0.4 between neighbours.
    EXPECT_EQ(std::get<double>(*bars->opts().width), 0.6);
    EXPECT_EQ(bars->opts().pen->widthF(), 0.0);
    EXPECT_EQ(bars->opts().brush->color(), QColor("gray"));

    // Flat closes: every histogram value is exactly 0, and each still gets its bar.
    ChartFixture flat(200, 100, 50);
    // With every close at 5 both moving averages are 5, so the MACD line, its signal and their
    // difference are all 0.
    flat.chart.set_bars(flat.chart.bars()->with_column(frame::Column::from_float64("close", std::vector<double>(200, 5))));
    flat.set_window(100, 50);
    ASSERT_TRUE(flat.add({{"name", "MACD"}}));
    auto* zero_bars = dynamic_cast<plot::BarItem*>(flat.last().sub_items->at(2));
    ASSERT_NE(zero_bars, nullptr);
    // One height for each of the 50 bars in the window; a redraw that took 0 for a missing value
    // would give fewer.
    EXPECT_EQ(zero_bars->opts().height->size(), 50);
}

TEST(StochasticRedraw, OnePixelLinesInTheRefColourTakingPartInTheRange) {
    ChartFixture f;
    ASSERT_TRUE(f.add({{"name", "STOCHASTIC"}, {"ref_color", "#123456"}}));
    for (int i = 0; i < 3; ++i) f.manager().redraw_all();
    const auto lines = items_of<plot::InfiniteLine>(f.manager().stochastic_plot);
    ASSERT_EQ(lines.size(), 2u);
    for (plot::InfiniteLine* line : lines) {
        EXPECT_EQ(line->pen().color(), QColor("#123456"));
        EXPECT_DOUBLE_EQ(line->pen().widthF(), 1.0);
        EXPECT_EQ(line->pen().style(), Qt::DashLine);
        // Unlike the RSI and Williams %R level lines, these count towards the panel's range.
        EXPECT_FALSE(ignores_bounds(line));
    }
    EXPECT_EQ(f.last().ref_lines->at(0)->value(), 80.0);
    // %D begins later than %K.
    EXPECT_LT(xs(dynamic_cast<plot::CurveItem*>(f.last().sub_items->at(0))).size(), 81);

    // A missing level fails the record after its lines were updated and its old lines dropped.
    f.last().stoch_upper.reset();
    f.set_window(110, 80);
    f.manager().redraw_all();
    EXPECT_TRUE(items_of<plot::InfiniteLine>(f.manager().stochastic_plot).empty());
}

// Williams %R runs from -100 to 0, hence the negative levels. They are written into the record
// after creation and differ from the usual -20 and -80, so lines that kept their creation levels
// would fail the test.
TEST(WilliamsRRedraw, LevelLinesIgnoreTheRange) {
    ChartFixture f;
    ASSERT_TRUE(f.add({{"name", "WILLIAMS_R"}}));
    f.last().upper = -10;
    f.last().lower = -90;
    for (int i = 0; i < 3; ++i) f.manager().redraw_all();
    const auto lines = items_of<plot::InfiniteLine>(f.manager().williams_r_plot);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(f.last().ref_lines->at(0)->value(), -10.0);
    EXPECT_EQ(f.last().ref_lines->at(1)->value(), -90.0);
    for (plot::InfiniteLine* line : lines) EXPECT_TRUE(ignores_bounds(line));
    EXPECT_EQ(f.last().item->pen().widthF(), 2.0);
}

// The first bars of the day have no volume: the VWAP line starts where the volume does, and the
// overlays' range stays with the prices instead of reaching down to 0.
TEST(SingleLineRedraws, VwapStartsWithTheDaysVolume) {
    ChartFixture f(200, 100, 80);
    const frame::FramePtr bars = f.chart.bars();
    std::vector<frame::Column> columns;
    // Every column is copied in its order except the volume, which is 0 before row 130 and 5 from
    // there on.
    for (const frame::Column& column : bars->columns()) {
        if (column.name() != "volume") {
            columns.push_back(column);
            continue;
        }
        std::vector<double> volume;
        for (int64_t i = 0; i < bars->height(); ++i) volume.push_back(i < 130 ? 0.0 : 5.0);
        columns.push_back(frame::Column::from_float64("volume", volume));
    }
    f.chart.set_bars(frame::Frame::make(std::move(columns)));
    f.set_window(100, 80);
    ASSERT_TRUE(f.add({{"name", "VWAP"}}));
    ASSERT_FALSE(xs(f.last().item).isEmpty());
    // VWAP divides by the volume summed so far, which is 0 until row 130. The window starts at row
    // 100, so the first point is at x = 30.
    EXPECT_EQ(xs(f.last().item).front(), 30.0);  // row 130
    const auto range = f.manager().overlay_y_range();
    ASSERT_TRUE(range);
    // Zeros drawn for the first 30 positions would bring the lowest value down to 0.
    EXPECT_GT(range->first, 90.0);
}

// The curves are built by hand with values far apart, so that each record wrongly counted, or
// wrongly left out, would change the result.
TEST(OverlayRange, LowestAndHighestOverlayValue) {
    ChartFixture f;
    test::RecordingManager& m = f.manager();
    EXPECT_FALSE(m.overlay_y_range());
    auto sma = bare("SMA", "overlay");
    // The NaN in the middle must be passed over: this record alone gives 90 to 110.
    sma->item = new plot::CurveItem({0, 1, 2}, {90, std::nan(""), 110});
    auto bb = bare("BOLLINGER", "overlay");
    auto* upper = new plot::CurveItem({0, 1}, {100, 115});
    auto* lower = new plot::CurveItem({0, 1}, {85, 95});
    bb->sub_items = std::vector<QGraphicsItem*>{upper, lower};
    auto panel = bare("RSI", "rsi");
    // The values -1000, 1000 and 1 of this record and the two like it lie outside the expected
    // range: a panel curve, a volume profile and a Supertrend must not count.
    panel->item = new plot::CurveItem({0}, {-1000});
    auto vp = bare("VOLUME_PROFILE", "overlay");
    vp->item = new plot::CurveItem({0}, {1000});
    auto lines_only = bare("SUPERTREND", "overlay");
    lines_only->sub_items = std::vector<QGraphicsItem*>{new plot::CurveItem({0}, {1})};
    m.items = {panel, vp, lines_only};
    // Records are present but none of them counts, which gives no range, just as an empty list
    // does.
    EXPECT_FALSE(m.overlay_y_range());
    m.items = {sma, bb, panel, vp, lines_only};
    // 85 comes from the lower band and 115 from the upper; the SMA's 90 to 110 lies inside.
    // Bollinger curves are thus read from sub_items.
    EXPECT_EQ(m.overlay_y_range(), (std::pair{85.0, 115.0}));
    m.items = {sma};
    EXPECT_EQ(m.overlay_y_range(), (std::pair{90.0, 110.0}));
    // These curves were never put on a plot and the records hold plain pointers, so the test
    // deletes them itself.
    for (auto* item : {sma->item, upper, lower, panel->item, vp->item}) delete item;
    delete lines_only->sub_items->at(0);
    // The list still holds the SMA record, whose curve is now deleted, so it is emptied before the
    // fixture is torn down.
    m.items.clear();
}

}  // namespace
}  // namespace tessaro::indicators
