// The built-in calculations on small frames: warm-up, missing against NaN, degenerate input and
// the formulas the header fixes.

#include "bar_fixtures.h"
#include "common/flat_run_histories.h"
#include "demo_bars.h"
#include "indicators/calculations.h"
#include "platform/base/error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>

namespace tessaro::indicators {
namespace {

using IC = IndicatorCalculations;
using testing::Bars;
using testing::NaN;
using testing::values_of;
using testing::wave;

TEST(Calculations, SmaIsFloat32AndZeroWhenShorterThanThePeriod) {
    struct Case {
        int rows, period;
        std::vector<std::optional<double>> want;
    };
    const Case cases[] = {
        {3, 5, {0.0, 0.0, 0.0}},
        {4, 2, {std::nullopt, 1.5, 2.5, 3.5}},
        {2, 2, {std::nullopt, 1.5}},
    };
    for (const Case& c : cases) {
        Bars b;
        for (int i = 0; i < c.rows; ++i) b.close.push_back(i + 1);
        const frame::Column sma = IC::_sma(*b.frame(), c.period);
        EXPECT_EQ(sma.type().id, frame::TypeId::Float32);
        EXPECT_EQ(values_of(sma), c.want) << c.rows << " rows, period " << c.period;
    }
}

TEST(Calculations, EmaStartsAtTheFirstCloseAndTurnsNaNIntoZero) {
    Bars b;
    b.close = {10, 20, NaN, 30};
    const auto ema = values_of(IC::_ema(*b.frame(), 3));  // a = 0.5
    EXPECT_EQ(ema[0], 10.0);
    EXPECT_EQ(ema[1], 15.0);
    EXPECT_EQ(ema[2], 0.0);
    EXPECT_EQ(ema[3], 0.0);  // NaN carried by the recursion
}

TEST(Calculations, RsiIsFiftyUntilPeriodChangesAndStaysInRange) {
    const Bars short_bars = wave(14);
    for (const auto& v : values_of(IC::_rsi(*short_bars.frame(), 14))) EXPECT_EQ(v, 50.0);

    const Bars b = wave(120);
    const auto rsi = values_of(IC::_rsi(*b.frame(), 14));
    for (int i = 0; i < 14; ++i) EXPECT_EQ(rsi[size_t(i)], 50.0) << i;
    bool moved = false;
    for (const auto& v : rsi) {
        ASSERT_TRUE(v && std::isfinite(*v));
        EXPECT_GE(*v, 0.0);
        EXPECT_LE(*v, 100.0);
        moved = moved || *v != 50.0;
    }
    EXPECT_TRUE(moved);

    Bars rising;
    for (int i = 0; i < 30; ++i) rising.close.push_back(100 + i);
    EXPECT_NEAR(*values_of(IC::_rsi(*rising.frame(), 5)).back(), 100.0, 1e-6);
}

TEST(Calculations, WilliamsRMissingDuringWarmUpAndMinusFiftyForNaN) {
    Bars b;
    b.high = {10, 12, 11, NaN, 14};
    b.low = {8, 9, 9, 9, 10};
    b.close = {9, 11, 10, 10, 14};
    const auto r = values_of(IC::_williams_r(*b.frame(), 3));
    EXPECT_EQ(r[0], std::nullopt);
    EXPECT_EQ(r[1], std::nullopt);
    EXPECT_NEAR(*r[2], -100.0 * (12 - 10) / (12 - 8 + 1e-10), 1e-6);
    EXPECT_EQ(r[3], -50.0);  // NaN high in the window
    EXPECT_EQ(r[4], -50.0);
}

TEST(Calculations, StochasticWithZeroRangeIsZeroAndDLagsK) {
    Bars flat;
    flat.close = std::vector<double>(6, 5.0);
    const StochasticSeries s = IC::_stochastic(*flat.frame(), 3, 2);
    const auto k = values_of(s.k), d = values_of(s.d);
    EXPECT_EQ(k[1], std::nullopt);
    EXPECT_EQ(k[2], 0.0);
    EXPECT_EQ(d[2], std::nullopt);  // k + d - 2 = 3 rows missing
    EXPECT_EQ(d[3], 0.0);
}

TEST(Calculations, IchimokuShiftsAndWarmUps) {
    const Bars b = wave(120);
    const Ichimoku ich = IC::_ichimoku(*b.frame());
    const auto span_b = values_of(ich.span_b), chikou = values_of(ich.chikou), tenkan = values_of(ich.tenkan);
    EXPECT_EQ(span_b[76], std::nullopt);
    EXPECT_TRUE(span_b[77].has_value());
    EXPECT_EQ(tenkan[7], std::nullopt);
    EXPECT_TRUE(tenkan[8].has_value());
    for (int i = 120 - 26; i < 120; ++i) EXPECT_EQ(chikou[size_t(i)], std::nullopt) << i;
    EXPECT_NEAR(*chikou[0], b.close[26], 1e-4);
}

TEST(Calculations, CloudSegmentsSplitByStateWithEqualValuesBelow) {
    const auto runs = IC::_get_cloud_segments({0, 1, 2, 3, 4}, {2, 3, 1, 1, 5}, {1, 1, 1, 2, 4});
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0], (CloudSegment{{0, 1}, {2, 3}, {1, 1}, 1}));
    EXPECT_EQ(runs[1], (CloudSegment{{2, 3}, {1, 1}, {1, 2}, -1}));
    EXPECT_EQ(runs[2], (CloudSegment{{4}, {5}, {4}, 1}));
    EXPECT_TRUE(IC::_get_cloud_segments({}, {}, {}).empty());
}

TEST(Calculations, VolumeProfileBins) {
    Bars b;
    b.close = {1, 2, 3, 4, 5};
    b.volume = {10, 20, 30, 40, 50};
    const VolumeProfile vp = IC::_volume_profile(*b.frame(), 2);
    EXPECT_EQ(vp.edges, (std::vector<double>{1, 3, 5}));
    EXPECT_EQ(vp.centres, (std::vector<double>{2, 4}));
    EXPECT_EQ(vp.volumes, (std::vector<double>{30, 120}));  // 3 falls in the upper bin, 5 on its top edge

    Bars equal;
    equal.close = {2, 2, 2};
    const VolumeProfile none = IC::_volume_profile(*equal.frame(), 4);
    EXPECT_TRUE(none.centres.empty() && none.volumes.empty() && none.edges.empty());
}

TEST(Calculations, VwapRestartsEachDay) {
    Bars b;
    b.close = b.high = b.low = {10, 20, 30};
    b.volume = {1, 3, 2};
    b.times = {testing::MONDAY_US, testing::MONDAY_US + testing::HOUR_US, testing::MONDAY_US + testing::DAY_US};
    const auto v = values_of(IC::_vwap(*b.frame()));
    EXPECT_NEAR(*v[1], (10 * 1 + 20 * 3) / 4.0, 1e-9);
    EXPECT_NEAR(*v[2], 30.0, 1e-8);  // the 1e-10 guard on the volume sum
    b.with_datetime = false;
    EXPECT_NEAR(*values_of(IC::_vwap(*b.frame()))[2], (10 + 60 + 60) / 6.0, 1e-9);
}

// A day whose first bars have no volume, or bars without any volume, have no average price yet:
// no value rather than a 0 far below the bars.
TEST(Calculations, VwapHasNoValueUntilTheDayHasVolume) {
    Bars b;
    b.close = b.high = b.low = {10, 20, 30, 40, 50, 60};
    b.volume = {0, 0, 3, 1, 0, 2};
    b.times = {testing::MONDAY_US,
               testing::MONDAY_US + testing::HOUR_US,
               testing::MONDAY_US + 2 * testing::HOUR_US,
               testing::MONDAY_US + 3 * testing::HOUR_US,
               testing::MONDAY_US + testing::DAY_US,
               testing::MONDAY_US + testing::DAY_US + testing::HOUR_US};
    const auto v = values_of(IC::_vwap(*b.frame()));
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[0], std::nullopt);
    EXPECT_EQ(v[1], std::nullopt);
    EXPECT_NEAR(*v[2], 30.0, 1e-8);
    EXPECT_NEAR(*v[3], (30 * 3 + 40) / 4.0, 1e-8);
    EXPECT_EQ(v[4], std::nullopt);  // a new day, no volume yet
    EXPECT_NEAR(*v[5], 60.0, 1e-8);
    b.volume.assign(6, 0.0);
    for (const auto& value : values_of(IC::_vwap(*b.frame()))) EXPECT_EQ(value, std::nullopt);
}

TEST(Calculations, ObvAddsVolumeByDirection) {
    Bars b;
    b.close = {10, 11, 11, 9, NaN, 12};
    b.volume = {5, 3, 7, 2, 4, 6};
    EXPECT_EQ(values_of(IC::_obv(*b.frame())), (std::vector<std::optional<double>>{0.0, 3.0, 3.0, 1.0, 1.0, 1.0}));
}

TEST(Calculations, TrueRangeOfRowZeroIsHighMinusLowAndAtrFillsZero) {
    Bars b;
    b.high = {12, 15, 13};
    b.low = {10, 11, 8};
    b.close = {11, 14, 9};
    const frame::FloatSeries tr = true_range(*b.frame());
    EXPECT_EQ(tr.values, (std::vector<double>{2, 4, 6}));
    EXPECT_EQ(values_of(IC::_atr(*b.frame(), 2)), (std::vector<std::optional<double>>{0.0, 3.0, 5.0}));
    Bars one;
    one.close = {5};
    EXPECT_EQ(values_of(IC::_atr(*one.frame(), 1)), (std::vector<std::optional<double>>{0.0}));
}

TEST(Calculations, CciAndAdxWarmUps) {
    const Bars b = wave(60);
    const auto cci = values_of(IC::_cci(*b.frame(), 5));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(cci[size_t(i)], std::nullopt) << i;
    EXPECT_TRUE(cci[8].has_value());
    const auto adx = values_of(IC::_adx(*b.frame(), 5));
    for (int i = 0; i < 9; ++i) EXPECT_EQ(adx[size_t(i)], 0.0) << i;
    EXPECT_GT(*adx[9], 0.0);
    for (const auto& v : adx) EXPECT_LE(*v, 100.0);
    for (const auto& v : values_of(IC::_adx(*wave(9).frame(), 5))) EXPECT_EQ(v, 0.0);  // too short
}

// Where high = low = close over the window of the mean and of its deviation, CCI is exactly 0,
// whatever came before: neither a spike nor a long history leaves anything in the means that the
// 1e-10 of the divisor would magnify.
TEST(Calculations, CciIsZeroOverFlatBarsAfterAnyHistory) {
    for (const auto& [name, history] : test::histories_before_a_flat_run()) {
        for (int period : {2, 20}) {
            Bars b;
            b.float64 = true;
            b.close = history;
            b.close.insert(b.close.end(), size_t(2 * period + 10), 2000.35);
            const auto cci = values_of(IC::_cci(*b.frame(), period));
            for (size_t i = history.size() + 2 * size_t(period) - 2; i < cci.size(); ++i)
                ASSERT_EQ(cci[i], 0.0) << name << ", CCI(" << period << "), row " << i;
        }
    }
}

TEST(Calculations, SupertrendIsCausalAndFollowsTheTrend) {
    const Bars b = wave(200);
    const Supertrend full = IC::_supertrend(*b.frame(), 10, 3.0);
    EXPECT_EQ(full.values[0], 0.0);
    EXPECT_EQ(full.trends[0], 0);
    for (int i = 1; i <= 8; ++i) {
        EXPECT_TRUE(std::isnan(full.values[size_t(i)])) << i;
        EXPECT_EQ(full.trends[size_t(i)], 0);
    }
    // A prefix of the frame gives the same rows: nothing looks ahead.
    const Supertrend part = IC::_supertrend(*b.frame()->slice(0, 120), 10, 3.0);
    for (size_t i = 9; i < 120; ++i) {
        EXPECT_EQ(part.values[i], full.values[i]) << i;
        EXPECT_EQ(part.trends[i], full.trends[i]) << i;
    }
    // A trend holds only while the close stays on its side of the previous band.
    const frame::FramePtr frame = b.frame();
    const frame::Column& closes = frame->column("close");
    int ups = 0, downs = 0;
    for (size_t i = 10; i < full.values.size(); ++i) {
        const double close = closes.as_double(int64_t(i));
        if (full.trends[i] != full.trends[i - 1]) continue;
        if (full.trends[i] == 1) {
            ++ups;
            EXPECT_GE(close, full.values[i - 1]) << i;
        } else {
            ++downs;
            EXPECT_LE(close, full.values[i - 1]) << i;
        }
    }
    EXPECT_GT(ups, 0);
    EXPECT_GT(downs, 0);
}

TEST(Calculations, PivotLevels) {
    // Friday 2024-03-01 (three bars) and Monday 2024-03-04 (eight bars).
    Bars b;
    const int64_t friday = testing::MONDAY_US - 3 * testing::DAY_US;
    for (int i = 0; i < 3; ++i) b.times.push_back(friday + i * testing::HOUR_US);
    for (int i = 0; i < 8; ++i) b.times.push_back(testing::MONDAY_US + i * testing::HOUR_US);
    b.high = {110, 120, 115, 1, 1, 1, 1, 1, 1, 1, 1};
    b.low = {100, 95, 105, 1, 1, 1, 1, 1, 1, 1, 1};
    b.close = {105, 110, 112, 1, 1, 1, 1, 1, 1, 1, 1};
    const double H = 120, L = 95, C = 112, PP = (H + L + C) / 3;
    // Woodie weighs the close twice and takes the Classic formulas from its own PP.
    for (const auto& [type, pp] : {std::pair{"Classic", PP}, std::pair{"Woodie", (H + L + 2 * C) / 4}}) {
        const PivotLevels got = IC::_pivot_points(*b.frame(), type, "Daily");
        const PivotLevels want = {
            {"PP", pp},         {"R1", 2 * pp - L},   {"R2", pp + (H - L)},    {"R3", H + 2 * (pp - L)},
            {"S1", 2 * pp - H}, {"S2", pp - (H - L)}, {"S3", L - 2 * (H - pp)}};
        ASSERT_EQ(got.size(), want.size()) << type;
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(got[i].first, want[i].first) << type;
            EXPECT_NEAR(got[i].second, want[i].second, 1e-9) << type << " " << want[i].first;
        }
    }
    const PivotLevels cam = IC::_pivot_points(*b.frame(), "Camarilla", "Daily");
    std::vector<std::string> keys;
    for (const auto& [k, v] : cam) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"PP", "R1", "R2", "R3", "R4", "S1", "S2", "S3", "S4"}));
    EXPECT_NEAR(cam[4].second, C + (H - L) * 1.1 / 2, 1e-9);
    const PivotLevels fib = IC::_pivot_points(*b.frame(), "Fibonacci", "Daily");
    EXPECT_NEAR(fib[2].second, PP + 0.618 * (H - L), 1e-9);
    // Friday's week precedes Monday's; both days lie in March, so no earlier month has rows. A
    // frame under 10 rows or without times has no levels either.
    EXPECT_EQ(IC::_pivot_points(*b.frame(), "Classic", "Weekly").size(), 7u);
    EXPECT_TRUE(IC::_pivot_points(*b.frame(), "Classic", "Monthly").empty());
    Bars nine = b;
    nine.times.resize(9), nine.high.resize(9), nine.low.resize(9), nine.close.resize(9);
    EXPECT_TRUE(IC::_pivot_points(*nine.frame()).empty());
    Bars untimed = b;
    untimed.with_datetime = false;
    EXPECT_TRUE(IC::_pivot_points(*untimed.frame()).empty());
}

// The session that opens on Sunday evening is Monday's: on Monday the day before is Friday, and
// from Sunday evening on the week before is the week just ended. A Sunday traded from its morning
// (a market open every day) stays a day of its own.
TEST(Calculations, PivotPeriodsCountASundayEveningSessionAsMonday) {
    using testing::DAY_US;
    using testing::HOUR_US;
    using testing::MONDAY_US;
    struct Day {
        int64_t start;  // the day's first bar
        int hours;      // hourly bars from it
        double high, low, close;
    };
    const Day thursday_before{MONDAY_US - 11 * DAY_US, 22, 2050, 2040, 2045};  // 2024-02-22
    const Day friday{MONDAY_US - 3 * DAY_US, 22, 2090, 2080, 2085};             // 2024-03-01
    const Day sunday_evening{MONDAY_US - DAY_US + 22 * HOUR_US, 2, 2099, 2091, 2095};
    const Day sunday_all_day{MONDAY_US - DAY_US, 24, 2099, 2091, 2095};
    const Day monday{MONDAY_US, 11, 2110, 2100, 2105};
    struct Case {
        const char* name;
        std::vector<Day> days;
        const char* timeframe;
        int64_t until;  // bars before this time
        double high, low, close;  // of the reference period
    };
    const Case cases[] = {
        {"Monday, daily", {friday, sunday_evening, monday}, "Daily", MONDAY_US + 11 * HOUR_US, 2090, 2080, 2085},
        {"Sunday evening, daily", {friday, sunday_evening}, "Daily", MONDAY_US, 2090, 2080, 2085},
        {"Sunday evening, weekly", {thursday_before, friday, sunday_evening}, "Weekly", MONDAY_US, 2090, 2080, 2085},
        {"Monday, weekly", {thursday_before, friday, sunday_evening, monday}, "Weekly", MONDAY_US + 11 * HOUR_US, 2090,
         2080, 2085},
        {"every day traded, Monday", {friday, sunday_all_day, monday}, "Daily", MONDAY_US + 11 * HOUR_US, 2099, 2091,
         2095},
    };
    for (const Case& c : cases) {
        Bars b;
        for (const Day& d : c.days)
            for (int k = 0; k < d.hours && d.start + k * HOUR_US < c.until; ++k) {
                b.times.push_back(d.start + k * HOUR_US);
                b.high.push_back(d.high), b.low.push_back(d.low), b.close.push_back(d.close);
            }
        const PivotLevels got = IC::_pivot_points(*b.frame(), "Classic", c.timeframe);
        ASSERT_FALSE(got.empty()) << c.name;
        EXPECT_NEAR(got[0].second, (c.high + c.low + c.close) / 3, 1e-9) << c.name;
        EXPECT_NEAR(got[1].second, 2 * got[0].second - c.low, 1e-9) << c.name;
    }
}

// The demo month: on Monday 2024-03-04 the daily levels come from Friday's 1 320 bars (not from the
// two hours of Sunday evening), and on Sunday evening the weekly ones from the week just ended.
TEST(Calculations, PivotsOfTheDemoMonth) {
    const frame::FramePtr monday = testing::demo_bars("M1", DateTime::from_fields(2024, 3, 4, 12, 0));
    const PivotLevels daily = IC::_pivot_points(*monday, "Classic", "Daily");
    ASSERT_FALSE(daily.empty());
    EXPECT_NEAR(daily[0].second, 2088.66, 0.005);
    const frame::FramePtr sunday = testing::demo_bars("M1", DateTime::from_fields(2024, 3, 10, 23, 0));
    const PivotLevels weekly = IC::_pivot_points(*sunday, "Classic", "Weekly");
    ASSERT_FALSE(weekly.empty());
    EXPECT_NEAR(weekly[1].second, 2103.72, 0.005);
}

// Bars of float64 or float32 columns without nulls are read in place; the same bars followed by a
// row of nulls go through series copies. Every calculation here looks only backwards, so the rows
// before the null one must come out the same to the bit, NaN and infinities included.
TEST(Calculations, BarsReadInPlaceGiveWhatTheSeriesGive) {
    const Bars b = wave(400);
    std::vector<double> high = b.high, low = b.low, close = b.close, volume = b.volume;
    close[150] = NaN, high[220] = INFINITY, low[260] = -INFINITY, close[300] = INFINITY, volume[310] = NaN;
    using Calc = std::function<std::vector<frame::Column>(const frame::Frame&)>;
    const std::pair<const char*, Calc> calcs[] = {
        {"sma", [](const frame::Frame& f) { return std::vector{IC::_sma(f, 20)}; }},
        {"ema", [](const frame::Frame& f) { return std::vector{IC::_ema(f, 20)}; }},
        {"rsi", [](const frame::Frame& f) { return std::vector{IC::_rsi(f, 14)}; }},
        {"atr", [](const frame::Frame& f) { return std::vector{IC::_atr(f, 14)}; }},
        {"obv", [](const frame::Frame& f) { return std::vector{IC::_obv(f)}; }},
        {"williams_r", [](const frame::Frame& f) { return std::vector{IC::_williams_r(f, 14)}; }},
        {"bollinger",
         [](const frame::Frame& f) {
             const BollingerSeries s = IC::_bollinger(f, 20, 2.0);
             return std::vector{s.middle, s.upper, s.lower};
         }},
        {"macd",
         [](const frame::Frame& f) {
             const MacdSeries s = IC::_macd(f);
             return std::vector{s.macd, s.signal, s.hist};
         }},
    };
    auto frame_of = [&](bool float32, bool null_row) {
        std::vector<frame::Column> columns;
        for (const auto& [name, values] : {std::pair{"high", high}, {"low", low}, {"close", close}, {"volume", volume}}) {
            std::vector<double> v = values;
            std::vector<bool> valid(v.size(), true);
            if (null_row) v.push_back(0.0), valid.push_back(false);
            columns.push_back(float32 ? frame::Column::from_float32(name, std::vector<float>(v.begin(), v.end()), valid)
                                      : frame::Column::from_float64(name, v, valid));
        }
        return frame::Frame::make(std::move(columns));
    };
    for (const bool float32 : {false, true}) {
        const frame::FramePtr in_place = frame_of(float32, false), through_series = frame_of(float32, true);
        ASSERT_EQ(in_place->column("close").null_count(), 0);
        for (const auto& [name, calc] : calcs) {
            const auto want = calc(*through_series), got = calc(*in_place);
            ASSERT_EQ(got.size(), want.size());
            for (size_t k = 0; k < got.size(); ++k) {
                ASSERT_EQ(got[k].type(), want[k].type()) << name;
                ASSERT_EQ(got[k].size(), in_place->height()) << name;
                for (int64_t i = 0; i < got[k].size(); ++i) {
                    ASSERT_EQ(got[k].is_null(i), want[k].is_null(i)) << name << " row " << i;
                    const double g = got[k].as_double(i), w = want[k].as_double(i);
                    if (!(std::isnan(g) && std::isnan(w))) {
                        ASSERT_EQ(g, w) << name << " row " << i;
                    }
                }
            }
        }
    }
}

TEST(Calculations, MissingColumnsReachTheCaller) {
    const frame::FramePtr no_close = frame::Frame::make({frame::Column::from_float64("high", {1.0, 2.0})});
    EXPECT_THROW(
        {
            try {
                IC::_rsi(*no_close, 14);
            } catch (const Error& e) {
                EXPECT_STREQ(e.what(), "Không có cột: close");
                throw;
            }
        },
        Error);
    EXPECT_THROW(IC::_williams_r(*no_close, 14), Error);
    EXPECT_THROW(IC::_supertrend(*no_close), Error);
    EXPECT_THROW(IC::_ichimoku(*no_close), Error);
}

}  // namespace
}  // namespace tessaro::indicators
