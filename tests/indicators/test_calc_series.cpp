// The named series: the chart's window for the Bollinger bands, the strategy names, plug-in
// outputs through the hook, and what gives no series at all.

#include "bar_fixtures.h"
#include "indicators/calc_series.h"
#include "indicators/calculations.h"
#include "platform/base/error.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro::indicators {
namespace {

using testing::Bars;
using testing::NaN;
using testing::values_of;

frame::FramePtr counting(int n) {
    Bars b;
    for (int i = 0; i < n; ++i) b.close.push_back(i + 1);
    return b.frame();
}

TEST(CalcSeries, BollingerOverTheWindowAndItsLookBack) {
    ChartSeriesSource chart{counting(40), 25, 10, false};
    const SeriesResult got = calc_series("BOLLINGER", {5, 2.0}, chart);
    ASSERT_TRUE(got);
    ASSERT_EQ(got->size(), 3u);
    const BollingerSeries whole = IndicatorCalculations::_bollinger(*chart.data, 5, 2.0);
    const frame::Column* want[] = {&whole.middle, &whole.upper, &whole.lower};
    for (size_t s = 0; s < 3; ++s) {
        const auto values = values_of((*got)[s]);
        ASSERT_EQ(values.size(), 10u);
        for (size_t i = 0; i < 10; ++i) EXPECT_NEAR(*values[i], want[s]->as_double(int64_t(25 + i)), 1e-9);
    }
    // Population deviation: closes 22..26 have variance 2.
    EXPECT_NEAR(*values_of((*got)[1])[0], 24.0 + 2.0 * std::sqrt(2.0), 1e-9);
}

TEST(CalcSeries, WindowAtTheDataStartGivesZerosForTheWarmUp) {
    const SeriesResult got = calc_series("BOLLINGER", {5, 2.0}, {counting(40), 2, 6, false});
    ASSERT_TRUE(got);
    const auto middle = values_of((*got)[0]);
    EXPECT_EQ(middle.size(), 6u);
    EXPECT_EQ(middle[0], 0.0);  // rows 2 and 3 have no full window
    EXPECT_EQ(middle[1], 0.0);
    EXPECT_NEAR(*middle[2], 3.0, 1e-9);
}

TEST(CalcSeries, WholeFrameWithoutAWindowOrWithLiveUpdatesOff) {
    const frame::FramePtr data = counting(30);
    const ChartSeriesSource cases[] = {
        {data, 20, 5, true},             // live updates off
        {data, std::nullopt, 5, false},  // no window start
        {data, 20, 0, false},            // empty window
    };
    for (const ChartSeriesSource& chart : cases) {
        const SeriesResult got = calc_series("BOLLINGER_UPPER", {5, 2.0}, chart);
        ASSERT_TRUE(got);
        ASSERT_EQ(got->size(), 1u);
        EXPECT_EQ((*got)[0].size(), 30);
    }
    // Bars given to the call win over the chart's window.
    const SeriesResult given = calc_series("SMA", {3}, {data, 20, 5, false}, counting(12));
    ASSERT_TRUE(given);
    EXPECT_EQ((*given)[0].size(), 12);
}

TEST(CalcSeries, NamesAndTheirShapes) {
    const ChartSeriesSource chart{testing::wave(120).frame(), std::nullopt, 0, false};
    struct Case {
        const char* name;
        size_t series;
    };
    const Case cases[] = {{"SMA", 1},  {"ema", 1},        {"RSI", 1},        {"BOLLINGER", 3},  {"BOLLINGER_SMA", 1},
                          {"MACD", 3}, {"STOCHASTIC", 2}, {"SUPERTREND", 2}, {"ICHIMOKU", 5},   {"ICHIMOKU_CHIKOU", 1},
                          {"ATR", 1},  {"ADX", 1},        {"CCI", 1},        {"WILLIAMS_R", 1}, {"SMAX", 1}};
    for (const Case& c : cases) {
        const SeriesResult got = calc_series(c.name, {}, chart);
        ASSERT_TRUE(got) << c.name;
        EXPECT_EQ(got->size(), c.series) << c.name;
        for (const frame::Column& s : *got) EXPECT_EQ(s.size(), 120) << c.name;
    }
}

// VWAP is the one the chart draws: over given bars, and over the chart's window from the start of
// the window's first day, since it accumulates from there.
TEST(CalcSeries, VwapIsTheChartsVwap) {
    Bars b = testing::wave(60);
    // Bars 20 minutes apart from Monday 10:00: rows 0 to 41 on Monday, 42 to 59 on Tuesday.
    for (int i = 0; i < 60; ++i) b.times.push_back(testing::MONDAY_US + 10 * testing::HOUR_US + i * 20 * 60'000'000LL);
    const frame::FramePtr bars = b.frame();
    const auto want = values_of(IndicatorCalculations::_vwap(*bars));
    const SeriesResult given = calc_series("VWAP", {}, {}, bars);
    ASSERT_TRUE(given);
    ASSERT_EQ(given->size(), 1u);
    EXPECT_EQ(values_of((*given)[0]), want);
    // A window from row 30, whose day started at row 0, far beyond the look-back of other names.
    const SeriesResult window = calc_series("VWAP", {}, {bars, 30, 25, false});
    ASSERT_TRUE(window);
    const auto got = values_of((*window)[0]);
    ASSERT_EQ(got.size(), 25u);
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(*got[i], *want[30 + i], 1e-9) << i;
}

TEST(CalcSeries, UnknownNameGivesTheClosesWithZeroForNaN) {
    Bars b;
    b.close = {1, NaN, 3};
    const SeriesResult got = calc_series("SMAX", {}, {b.frame(), std::nullopt, 0, false});
    ASSERT_TRUE(got);
    EXPECT_EQ(values_of((*got)[0]), (std::vector<std::optional<double>>{1.0, 0.0, 3.0}));
}

TEST(CalcSeries, PluginOutputsGoThroughTheHook) {
    const ChartSeriesSource chart{counting(5), std::nullopt, 0, false};
    QString seen_id, seen_output;
    QVariantList seen_params;
    const ExternalSeriesHook hook = [&](const QString& id, const QString& output, const QVariantList& params,
                                        const frame::FramePtr& bars) {
        seen_id = id, seen_output = output, seen_params = params;
        return SeriesResult{{frame::FloatSeries(bars->height(), 7.0).to_float64("x")}};
    };
    const SeriesResult got = calc_series("MYIND.line.a", {14, QStringLiteral("close")}, chart, nullptr, hook);
    EXPECT_EQ(seen_id, "MYIND");
    EXPECT_EQ(seen_output, "line.a");
    EXPECT_EQ(seen_params, (QVariantList{14, QStringLiteral("close")}));
    EXPECT_EQ(values_of((*got)[0])[0], 7.0);
    // No plug-in answering: the closes, as for any unknown name.
    const SeriesResult unanswered = calc_series("MYIND.line", {}, chart);
    EXPECT_EQ(values_of((*unanswered)[0])[4], 5.0);
}

TEST(CalcSeries, NoSeriesAndBadParameters) {
    const frame::FramePtr no_close = frame::Frame::make({frame::Column::from_float64("high", {1.0, 2.0, 3.0})});
    EXPECT_FALSE(calc_series("SMA", {}, {counting(0), std::nullopt, 0, false}));
    EXPECT_FALSE(calc_series("SMA", {}, {counting(1), std::nullopt, 0, false}));
    EXPECT_FALSE(calc_series("SMA", {}, {no_close, std::nullopt, 0, false}));
    EXPECT_FALSE(calc_series("SMA", {}, {nullptr, std::nullopt, 0, false}));
    const ChartSeriesSource chart{counting(30), std::nullopt, 0, false};
    EXPECT_THROW(calc_series("BOLLINGER", {QStringLiteral("abc"), 2.0}, chart), Error);
    EXPECT_THROW(calc_series("BOLLINGER", {20, QStringLiteral("wide")}, chart), Error);
}

}  // namespace
}  // namespace tessaro::indicators
