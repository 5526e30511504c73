// The Supertrend, Bollinger, Ichimoku, volume profile and pivot redraws.

#include "indicators/ui/indicator_manager_p.h"
#include "indicators/demo_bars.h"
#include "indicators/ui/list_fixtures.h"
#include "platform/plot/bar_item.h"
#include "platform/plot/fill_between_item.h"
#include "widgets/readable_colour.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace tessaro::indicators::test {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The stored rows equal the whole frame's calculation, to the bit (NaN where it has NaN).
void expect_whole_frame_values(const IndicatorItem& st, const frame::FramePtr& frame, const std::string& when) {
    const Supertrend fresh = IndicatorCalculations::_supertrend(*frame, 10, 3.0);
    ASSERT_EQ(st.st_full.size(), fresh.values.size()) << when;
    ASSERT_EQ(st.trend_full, fresh.trends) << when;
    for (size_t i = 0; i < fresh.values.size(); ++i)
        ASSERT_TRUE(st.st_full[i] == fresh.values[i] || (std::isnan(st.st_full[i]) && std::isnan(fresh.values[i])))
            << when << ", row " << i;
}

// The chart's frame as the replay grows it: bars `from` to `to` - 1 of `bars`, the last one still
// forming when `forming` is below 1 (its high, low and close part of the way from its open).
frame::FramePtr replay_frame(const frame::FramePtr& bars, int64_t from, int64_t to, double forming = 1.0) {
    std::vector<int64_t> times;
    std::vector<double> open, high, low, close, volume;
    for (int64_t i = from; i < to; ++i) {
        times.push_back(bars->column("datetime").i64()[size_t(i)]);
        const double o = bars->column("open").as_double(i);
        auto part = [&](const char* name) { return o + (bars->column(name).as_double(i) - o) * (i + 1 == to ? forming : 1.0); };
        open.push_back(o), high.push_back(part("high")), low.push_back(part("low")), close.push_back(part("close"));
        volume.push_back(bars->column("volume").as_double(i));
    }
    auto f = [](const char* name, std::vector<double> v) { return frame::Column::from_float64(name, std::move(v)); };
    return frame::Frame::make({frame::Column::from_datetime("datetime", std::move(times), frame::TimeUnit::Microseconds),
                               f("open", open), f("high", high), f("low", low), f("close", close),
                               f("volume", volume)});
}

void show(ListChart& c, const frame::FramePtr& frame) {
    const int64_t rows = frame->height();
    c.set_data(frame, std::max<int64_t>(0, rows - 80), std::min<int64_t>(80, rows));
    c.manager().redraw_all();
}

// The demo month's bars added one at a time, as a reload would compute them: every row the same as
// the whole frame's, so no bar changes its colour when the chart is loaded again.
TEST(SupertrendRedraw, BarsAddedOneAtATimeGiveTheWholeFrameRowForRow) {
    for (const char* timeframe : {"M15", "M5"}) {
        const frame::FramePtr bars = testing::demo_bars(timeframe);
        ListChart c(bars->slice(0, 30), 0, 30);
        ASSERT_TRUE(c.add(named("SUPERTREND")));
        for (int64_t n = 31; n <= bars->height(); ++n) show(c, bars->slice(0, n));
        expect_whole_frame_values(c.last(), bars, timeframe);
        // A pass without a new or changed bar computes nothing.
        const long long computed = detail::stateful_counters().supertrend_rows_computed;
        c.manager().redraw_all();
        EXPECT_EQ(detail::stateful_counters().supertrend_rows_computed, computed);
    }
}

// Random replays of the demo bars: a new bar comes in forming, moves on, is finished with the next
// one; now and then older bars come in front or the frame is rebuilt from another start. After
// every pass the stored rows are what a fresh calculation over that frame gives.
TEST(SupertrendRedraw, ReplaysAgreeWithAFreshCalculationAfterEveryPass) {
    const frame::FramePtr bars = testing::demo_bars("M1")->slice(0, 3000);
    std::mt19937 rng(29);
    std::uniform_real_distribution<double> part(0.0, 1.0);
    for (int run = 0; run < 4; ++run) {
        int64_t from = 400 + 100 * run, to = from + 40;
        double forming = 1.0;
        ListChart c(replay_frame(bars, from, to), 0, 40);
        ASSERT_TRUE(c.add(named("SUPERTREND")));
        for (int pass = 0; pass < 400 && to < bars->height(); ++pass) {
            const int event = int(rng() % 20);
            if (event < 10) {
                ++to, forming = part(rng);  // a new bar, forming
            } else if (event < 17) {
                forming = std::min(1.0, forming + part(rng) * 0.5);  // the forming bar moves on
            } else if (event < 18) {
                ++to, forming = 1.0;  // a bar finished and the next one complete too
            } else if (event < 19) {
                from = std::max<int64_t>(0, from - 50 - int64_t(rng() % 100));  // older bars in front
            } else {
                from = int64_t(rng() % 300), to = std::max(to, from + 40);  // a rebuild
            }
            const frame::FramePtr frame = replay_frame(bars, from, to, forming);
            show(c, frame);
            expect_whole_frame_values(c.last(), frame, "run " + std::to_string(run) + ", pass " + std::to_string(pass));
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

TEST(SupertrendRedraw, ComputesAfreshWhenTheFrameNoLongerContinuesItsRows) {
    ListChart c(make_bars(200), 100, 80);
    ASSERT_TRUE(c.add(named("SUPERTREND")));
    // Older bars in front: every row moves, and the frame is longer.
    const frame::FramePtr shifted = make_bars(300)->slice(40, 260);
    c.set_data(shifted, 150, 80);
    c.manager().redraw_all();
    const Supertrend fresh = IndicatorCalculations::_supertrend(*shifted, 10, 3.0);
    ASSERT_EQ(c.last().st_full.size(), fresh.values.size());
    for (size_t i = 0; i < fresh.values.size(); ++i)
        if (std::isfinite(fresh.values[i])) {
            EXPECT_DOUBLE_EQ(c.last().st_full[i], fresh.values[i]) << i;
        }
}

TEST(SupertrendRedraw, EachCurveRunsThroughItsOwnTrendAndTheWindowPastTheArraysIsEmpty) {
    ListChart c(make_bars(200), 0, 20);
    ASSERT_TRUE(c.add(named("SUPERTREND")));
    IndicatorItem& st = c.last();
    // Up at 0-4 and 10-14, down at 5-9, no trend at 15, NaN at 16; rows from 18 are not stored.
    std::vector<double> values(18, 100.0);
    std::vector<int> trends(18, 1);
    for (int i = 5; i < 10; ++i) trends[size_t(i)] = -1;
    trends[15] = 0;
    values[16] = NaN;
    st.st_full = values;
    st.trend_full = trends;
    detail::anchor_supertrend(st, *c.chart->bars());
    c.set_data(make_bars(18), 0, 18);
    c.manager()._redraw_supertrend(st, *c.manager()._redraw_window());
    EXPECT_EQ(xs(st.sub_items->at(0)), (plot::Vec{0, 1, 2, 3, 4, 10, 11, 12, 13, 14, 17}));
    EXPECT_EQ(xs(st.sub_items->at(1)), (plot::Vec{5, 6, 7, 8, 9}));
}

TEST(BollingerRedraw, FitsEachBandToTheWindowByItsTail) {
    ListChart c(make_bars(200), 100, 5);
    ASSERT_TRUE(c.add(named("BOLLINGER")));
    IndicatorItem& bb = c.last();
    ListManager& m = c.manager();
    auto col = [](std::vector<double> v) { return frame::Column::from_float64("b", v); };
    // middle: L + 5 values; upper: 3 values; lower: one finite value.
    m.bands = SeriesResult{{col({9, 9, 9, 9, 9, 1, 2, 3, 4, 5}), col({7, 8, 9}), col({NaN, NaN, 4, NaN, NaN})}};
    m.redraw_all();
    EXPECT_EQ(xs(bb.sub_items->at(0)), (plot::Vec{0, 1, 2, 3, 4}));
    EXPECT_EQ(dynamic_cast<plot::CurveItem*>(bb.sub_items->at(0))->getData().second, (plot::Vec{1, 2, 3, 4, 5}));
    EXPECT_EQ(xs(bb.sub_items->at(1)), (plot::Vec{2, 3, 4}));
    EXPECT_TRUE(xs(bb.sub_items->at(2)).isEmpty());

    // Two or four series change nothing; an empty line entry is skipped.
    for (SeriesResult odd : {SeriesResult{{col({1, 2}), col({1, 2})}},
                             SeriesResult{{col({1, 2}), col({1, 2}), col({1, 2}), col({1, 2})}}}) {
        m.bands = odd;
        m.redraw_all();
        EXPECT_EQ(xs(bb.sub_items->at(1)), (plot::Vec{2, 3, 4}));
    }
    QGraphicsItem* upper = bb.sub_items->at(1);
    bb.sub_items->at(1) = nullptr;
    m.bands = SeriesResult{{col({1, 2, 3, 4, 5}), col({1, 2, 3, 4, 5}), col({1, 2, 3, 4, 5})}};
    m.redraw_all();
    EXPECT_EQ(xs(bb.sub_items->at(2)).size(), 5);
    bb.sub_items->at(1) = upper;
}

TEST(IchimokuRedraw, ReplacesTheCloudWithFillsOfTheSpanColoursAndLeavesNoneEarly) {
    ListChart c(make_bars(300), 150, 100);
    ASSERT_TRUE(c.add(named("ICHIMOKU")));
    IndicatorItem& ich = c.last();
    const std::vector<plot::FillBetweenItem*> first = ich.cloud_items;
    c.manager().redraw_all();
    ASSERT_FALSE(ich.cloud_items.empty());
    const auto on_plot = items_of<plot::FillBetweenItem>(c.chart->candle_plot());
    EXPECT_EQ(on_plot.size(), ich.cloud_items.size());  // the old fills are gone
    for (plot::FillBetweenItem* fill : ich.cloud_items) {
        EXPECT_TRUE(std::find(first.begin(), first.end(), fill) == first.end());
        const QColor colour = fill->brush().color();
        EXPECT_NEAR(colour.alphaF(), 0.3, 0.01);
        // The span colours, each in its shade that stands out on the chart's ground.
        const QColor ground = c.chart->ground_colour();
        EXPECT_TRUE(colour.rgb() == readable_on(ground, QColor("#00FF00"), READABLE_LINE).rgb() ||
                    colour.rgb() == readable_on(ground, QColor("#FF0000"), READABLE_LINE).rgb());
        EXPECT_GE(fill->curves().first->getData().first.size(), 2);
    }

    c.set_window(0, 70);  // inside the first 77 bars: no span B yet
    c.manager().redraw_all();
    EXPECT_TRUE(ich.cloud_items.empty());
    EXPECT_TRUE(items_of<plot::FillBetweenItem>(c.chart->candle_plot()).empty());
}

frame::FramePtr bars_with_volume(int n, const std::function<double(int)>& volume) {
    const frame::FramePtr base = make_bars(n);
    std::vector<double> v;
    for (int i = 0; i < n; ++i) v.push_back(volume(i));
    std::vector<frame::Column> cols;
    for (const frame::Column& col : base->columns())
        cols.push_back(col.name() == "volume" ? frame::Column::from_float64("volume", v) : col);
    return frame::Frame::make(cols);
}

TEST(VolumeProfileRedraw, ReusesItsBarsScalesTheLargestBinAndDropsSurplus) {
    ListChart c(make_bars(200), 100, 80);
    const size_t others = items_of<plot::BarItem>(c.chart->candle_plot()).size();
    ASSERT_TRUE(c.add(named("VOLUME_PROFILE", {{"num_bars", 10}})));
    IndicatorItem& vp = c.last();
    const auto lengths = [&] {
        std::vector<double> out;
        for (QGraphicsItem* bar : *vp.sub_items) out.push_back((*dynamic_cast<plot::BarItem*>(bar)->opts().x1)[0]);
        return out;
    };
    const std::vector<double> created = lengths();  // creation draws the bars the redraw draws
    c.manager().redraw_all();
    const std::vector<QGraphicsItem*> bars = *vp.sub_items;
    ASSERT_EQ(bars.size(), 10u);
    EXPECT_EQ(lengths(), created);
    auto longest = [&] {
        const std::vector<double> all = lengths();
        return *std::max_element(all.begin(), all.end());
    };
    EXPECT_DOUBLE_EQ(longest(), 50);

    const long long made = detail::stateful_counters().profile_items_created;
    c.set_window(90, 80);
    c.manager().redraw_all();
    EXPECT_EQ(detail::stateful_counters().profile_items_created, made);
    EXPECT_EQ(*vp.sub_items, bars);

    c.set_data(bars_with_volume(200, [](int i) { return i == 120 ? 0.4 : 0.0; }), 100, 80);
    c.manager().redraw_all();
    EXPECT_DOUBLE_EQ(longest(), 20);

    vp.num_bars = 4;
    c.manager().redraw_all();
    EXPECT_EQ(vp.sub_items->size(), 4u);
    EXPECT_EQ(items_of<plot::BarItem>(c.chart->candle_plot()).size(), others + 4);

    // A window of equal closes gives no profile: the bars stay as they are.
    const frame::FramePtr flat = [&] {
        std::vector<frame::Column> cols;
        const frame::FramePtr base = make_bars(200);
        for (const frame::Column& col : base->columns())
            cols.push_back(col.name() == "close" ? frame::Column::from_float64("close", std::vector<double>(200, 5.0))
                                                 : col);
        return frame::Frame::make(cols);
    }();
    c.set_data(flat, 100, 80);
    c.manager().redraw_all();
    EXPECT_EQ(vp.sub_items->size(), 4u);
}

TEST(PivotRedraw, MovesItsLinesToTheLevelsWithR4AndS4InTheR3Colour) {
    ListChart c(make_bars(3 * 1440), 2 * 1440 + 100, 200);
    ASSERT_TRUE(c.add(named("PIVOT", {{"type", "Camarilla"}})));
    IndicatorItem& pivot = c.last();
    ASSERT_EQ(pivot.sub_items->size(), 9u);
    pivot.r3s3_color = QColor(Qt::blue);
    c.manager().redraw_all();
    const PivotLevels levels = IndicatorCalculations::_pivot_points(*c.chart->bars(), "Camarilla", "Daily");
    for (size_t i = 0; i < 9; ++i) {
        auto* line = dynamic_cast<plot::InfiniteLine*>(pivot.sub_items->at(i));
        EXPECT_DOUBLE_EQ(line->value(), levels[i].second);
        if (levels[i].first == "R4" || levels[i].first == "S4") {
            EXPECT_EQ(line->pen().color(), QColor(Qt::blue));
        }
    }
    // No levels (under ten rows): nothing moves.
    auto* first = dynamic_cast<plot::InfiniteLine*>(pivot.sub_items->at(0));
    const double where = first->value();
    c.manager()._redraw_pivot(pivot, make_bars(5));
    EXPECT_DOUBLE_EQ(first->value(), where);
}

// Levels at or below zero get no line at creation; the others keep their own levels at every
// redraw. A day of high 1, low -5 and close -4 puts PP, R1 and every support below zero.
TEST(PivotRedraw, LinesFollowTheirOwnLevelsWhenSomeHadNoLine) {
    const auto priced = [](double high) {
        const frame::FramePtr base = make_bars(3 * 1440);
        const std::vector<std::pair<std::string, double>> prices{{"high", high}, {"low", -5.0}, {"close", -4.0}, {"open", -4.0}};
        std::vector<frame::Column> cols;
        for (const frame::Column& col : base->columns()) {
            const auto price = std::find_if(prices.begin(), prices.end(), [&](const auto& p) { return p.first == col.name(); });
            cols.push_back(price == prices.end() ? col
                                                 : frame::Column::from_float64(col.name(), std::vector<double>(3 * 1440, price->second)));
        }
        return frame::Frame::make(cols);
    };
    ListChart c(priced(1.0), 2 * 1440 + 100, 200);
    ASSERT_TRUE(c.add(named("PIVOT", {{"type", "Classic"}})));
    IndicatorItem& pivot = c.last();
    ASSERT_EQ(pivot.sub_items->size(), 2u);  // R2 and R3
    c.set_data(priced(2.0), 2 * 1440 + 100, 200);
    c.manager().redraw_all();
    const PivotLevels levels = IndicatorCalculations::_pivot_points(*c.chart->bars(), "Classic", "Daily");
    for (QGraphicsItem* sub : *pivot.sub_items) {
        auto* line = dynamic_cast<plot::InfiniteLine*>(sub);
        const std::string name = line->label()->toPlainText().toStdString();
        const auto level = std::find_if(levels.begin(), levels.end(), [&](const auto& l) { return l.first == name; });
        ASSERT_NE(level, levels.end()) << name;
        EXPECT_DOUBLE_EQ(line->value(), level->second) << name;
        EXPECT_GT(line->value(), 0.0) << name;
    }
}

}  // namespace
}  // namespace tessaro::indicators::test
