// Rolling windows, the exponential mean, shifts, day keys and binning, with missing values kept
// apart from NaN.

#include "common/flat_run_histories.h"
#include "platform/base/error.h"
#include "platform/frame/series_ops.h"
#include "platform/frame/series_steps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <random>

namespace tessaro::frame {
namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();

// Starts with each row missing and sets only those given, so std::nullopt stays missing while a
// given NaN becomes a present NaN. Missing rows also hold NaN as their value, so tests must ask
// present() to tell the two apart.
FloatSeries series(std::vector<std::optional<double>> v) {
    FloatSeries s(int64_t(v.size()), NaN, false);
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i]) s.set(int64_t(i), *v[i]);
    return s;
}

// The window's result computed the slow way; nullopt: missing.
enum class Kind { Mean, Std, Min, Max };
// Fixes the order of precedence: too few rows or any missing row gives missing, otherwise any NaN
// gives NaN, otherwise the number. A window of {missing, NaN} is therefore missing, not NaN.
std::optional<double> brute(const FloatSeries& a, int64_t end, int64_t window, Kind kind) {
    // With a window of 5, row 3 has only four rows behind it and gives nothing; row 4 is the first
    // full window and starts at row 0.
    if (end + 1 < window) return std::nullopt;
    std::vector<double> w;
    for (int64_t i = end - window + 1; i <= end; ++i) {
        if (!a.present(i)) return std::nullopt;
        w.push_back(a.values[size_t(i)]);
    }
    // Must come before the switch: comparisons with NaN are false, so min_element and max_element
    // would give results that depend on where the NaN sits.
    if (std::any_of(w.begin(), w.end(), [](double v) { return std::isnan(v); })) return NaN;
    switch (kind) {
        case Kind::Min:
            return *std::min_element(w.begin(), w.end());
        case Kind::Max:
            return *std::max_element(w.begin(), w.end());
        case Kind::Mean: {
            double s = 0;
            for (double v : w) s += v;
            return s / double(window);
        }
        // Divides by the whole window, not by window - 1, which is why the test passes 0 as the
        // last argument of rolling_std.
        case Kind::Std: {
            double m = 0;
            for (double v : w) m += v;
            m /= double(window);
            double ss = 0;
            for (double v : w) ss += (v - m) * (v - m);
            return std::sqrt(ss / double(window));
        }
    }
    return std::nullopt;
}

TEST(SeriesOps, RollingWindowsAgreeWithTheSlowWayOverMissingAndNaN) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> price(1900, 2100);
    // Of 41 equally likely picks one makes a missing row and one a NaN. Even at a window of 20,
    // about (39/41)^20 = 37% of windows then hold numbers only, so all three outcomes get tested.
    std::uniform_int_distribution<int> pick(0, 40);
    FloatSeries a(600, NaN, false);
    for (int64_t i = 0; i < a.size(); ++i) {
        const int p = pick(rng);
        if (p == 0) continue;  // missing
        a.set(i, p == 1 ? NaN : price(rng));
    }
    // Lambdas without captures convert to a plain function pointer, which lets operations with
    // different parameters share one table.
    struct Case {
        Kind kind;
        FloatSeries (*op)(const FloatSeries&, int64_t);
    };
    const Case cases[] = {
        {Kind::Mean, [](const FloatSeries& s, int64_t w) { return rolling_mean(s, w); }},
        {Kind::Std, [](const FloatSeries& s, int64_t w) { return rolling_std(s, w, 0); }},
        {Kind::Min, [](const FloatSeries& s, int64_t w) { return rolling_min(s, w); }},
        {Kind::Max, [](const FloatSeries& s, int64_t w) { return rolling_max(s, w); }},
    };
    for (const Case& c : cases) {
        for (int64_t window : {1, 2, 5, 20}) {
            const FloatSeries got = c.op(a, window);
            for (int64_t i = 0; i < a.size(); ++i) {
                const std::optional<double> want = brute(a, i, window, c.kind);
                SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " window " << window << " row " << i);
                // Presence is settled first, and the row is skipped when both are missing, because
                // a missing row's stored value means nothing.
                ASSERT_EQ(got.present(i), want.has_value());
                if (!want) continue;
                // NaN never compares as near to anything, itself included, so it needs its own
                // check. The tolerance below allows for sums rounded in another order than the
                // slow way's.
                if (std::isnan(*want))
                    EXPECT_TRUE(std::isnan(got.values[size_t(i)]));
                else
                    EXPECT_NEAR(got.values[size_t(i)], *want, 1e-7);
            }
        }
    }
}

TEST(SeriesOps, InfinitiesInAWindow) {
    // The infinities sit two rows apart, so a window of 2 meets one at a time and a window of 3
    // ending at row 3 meets both. Subtracting an infinity from an infinite sum gives NaN, so a
    // running sum needs separate care when one leaves the window.
    const FloatSeries a = series({1.0, INF, 2.0, -INF, 3.0});
    const FloatSeries mean = rolling_mean(a, 2);
    EXPECT_EQ(mean.values[1], INF);
    EXPECT_EQ(mean.values[2], INF);
    EXPECT_EQ(mean.values[3], -INF);
    EXPECT_TRUE(std::isnan(rolling_mean(a, 3).values[3]));  // +inf and -inf together
    EXPECT_EQ(rolling_max(a, 2).values[2], INF);
    EXPECT_EQ(rolling_min(a, 2).values[4], -INF);
    // The running sum does not keep the infinity once it has left the window.
    EXPECT_DOUBLE_EQ(rolling_mean(series({INF, 1.0, 3.0}), 2).values[2], 2.0);
}

// A window of equal values after any history: its mean is that value and its deviation 0,
// exactly, however long or wild the history before it.
TEST(SeriesOps, AWindowOfEqualValuesHasItsValueAsMeanAndNoDeviation) {
    // 2000.35 has no exact binary form, so a sum of copies divided by their count can miss it in
    // the last bit. The exact comparisons below rule that out.
    constexpr double FLAT = 2000.35;
    for (const auto& [name, history] : test::histories_before_a_flat_run()) {
        for (int64_t window : {2, 3, 20}) {
            std::vector<double> values = history;
            // The flat run is longer than the window by window + 12 rows, so the checks go on well
            // after the last history value has left. For a window of 20 that is 52 copies and 33
            // full flat windows.
            values.insert(values.end(), size_t(2 * window + 12), FLAT);
            const FloatSeries a = FloatSeries::from_values(values);
            const FloatSeries mean = rolling_mean(a, window), std = rolling_std(a, window, 0);
            const MeanAndStd both = rolling_mean_std(a, window, 0);
            // The first window made only of flat values ends here: after 100 rows of history, a
            // window of 3 covers rows 100 to 102.
            for (int64_t i = int64_t(history.size()) + window - 1; i < a.size(); ++i) {
                SCOPED_TRACE(testing::Message() << name << ", window " << window << ", row " << i);
                ASSERT_EQ(mean.values[size_t(i)], FLAT);
                ASSERT_EQ(both.mean.values[size_t(i)], FLAT);
                ASSERT_EQ(std.values[size_t(i)], 0.0);
            }
        }
    }
}

// The steps started at a later row give, from their first full window on, what the steps over the
// whole series give, to the bit: a window's result depends only on its own values.
TEST(SeriesOps, RollingStepsStartedLaterGiveTheSameValues) {
    std::mt19937 rng(7);
    std::normal_distribution<double> step(0, 1);
    FloatSeries a(3000, NaN, false);
    double p = 2000;
    for (int64_t i = 0; i < a.size(); ++i) {
        p += step(rng);
        if (i % 701 == 350) continue;  // missing now and then
        // One huge value at row 1200 in a walk that starts at 2000. Any rounding it left in a
        // running sum would make later windows differ from those of a start that never saw it.
        // Rows 350, 1051, 1752 and 2453 are missing.
        a.set(i, i == 1200 ? 987654.32 : p);
    }
    for (int64_t window : {1, 2, 7, 20, 64}) {
        const FloatSeries mean = rolling_mean(a, window);
        const MeanAndStd both = rolling_mean_std(a, window, 1);
        // The starts cover the rows around the first full window, a point well past it, the row
        // just before the huge value, and row 2500, long after it.
        for (int64_t first : {int64_t(1), window - 1, window, 5 * window + 3, int64_t(1199), int64_t(2500)}) {
            if (first < 0) continue;
            RollingMean<FloatSeries> later_mean(a, window, first);
            RollingMeanStd<FloatSeries> later_both(a, window, 1, first);
            for (int64_t i = first; i < a.size(); ++i) {
                double m = 0, m2 = 0, sd = 0;
                // The steps carry state, so each row from first on must be fed in order, even
                // those whose result is thrown away by the next check.
                const bool has_mean = later_mean.step(i, m), has_both = later_both.step(i, m2, sd);
                // Until a full window has been fed the two sides may differ: started at row 8 with
                // a window of 7, the first comparable row is 14.
                if (i < first + window - 1) continue;
                SCOPED_TRACE(testing::Message() << "window " << window << ", from row " << first << ", row " << i);
                ASSERT_EQ(has_mean, mean.present(i));
                ASSERT_EQ(has_both, both.mean.present(i));
                if (!has_mean) continue;
                ASSERT_EQ(m, mean.values[size_t(i)]);
                ASSERT_EQ(m2, both.mean.values[size_t(i)]);
                // Two NaN deviations count as the same, since == is false for them.
                ASSERT_TRUE(sd == both.std.values[size_t(i)] || (std::isnan(sd) && std::isnan(both.std.values[size_t(i)])));
            }
        }
    }
}

TEST(SeriesOps, AWindowOfZeroFails) { EXPECT_THROW(rolling_mean(series({1.0}), 0), Error); }

TEST(SeriesOps, NaNAndMissingReplacementsTouchOnlyTheirOwnKind) {
    // One row of each kind: a number, a present NaN and a missing row. Each fill may change just
    // one of the last two.
    const FloatSeries a = series({1.0, NaN, std::nullopt});
    const FloatSeries no_nan = fill_nan(a, 0.0);
    EXPECT_EQ(no_nan.values[1], 0.0);
    EXPECT_FALSE(no_nan.present(2));
    const FloatSeries no_missing = fill_missing(a, 7.0);
    EXPECT_TRUE(std::isnan(no_missing.values[1]));
    EXPECT_TRUE(no_missing.present(2));
    EXPECT_EQ(no_missing.values[2], 7.0);
    // The column form keeps them apart too: a null and a valid NaN.
    const Column c = a.to_float64("x");
    EXPECT_TRUE(c.is_valid(1));
    EXPECT_TRUE(c.is_null(2));
    // Going through a column and back must keep the difference, so NaN cannot double as the marker
    // for missing.
    const FloatSeries back = FloatSeries::from_column(c);
    EXPECT_TRUE(back.present(1));
    EXPECT_FALSE(back.present(2));
}

TEST(SeriesOps, ExponentialMeanSkipsMissingAndWaitsForMinPeriods) {
    // With a weight of 0.5, the mean is 10 after row 1, then 0.5 * 20 + 0.5 * 10 = 15, then 0.5 *
    // 30 + 0.5 * 15 = 22.5. The missing row 2 neither counts towards the two values needed nor
    // ages the 10: fading it over the gap would give another result at row 3.
    const FloatSeries got = ewm_mean(series({std::nullopt, 10.0, std::nullopt, 20.0, 30.0}), 0.5, 2);
    EXPECT_FALSE(got.present(0));
    EXPECT_FALSE(got.present(1));  // one value seen
    EXPECT_FALSE(got.present(2));  // a missing input stays missing
    EXPECT_DOUBLE_EQ(got.values[3], 15.0);
    EXPECT_DOUBLE_EQ(got.values[4], 22.5);
}

TEST(SeriesOps, ShiftAndDiff) {
    const FloatSeries a = series({1.0, 2.0, 4.0, 8.0});
    // A positive shift moves values to later rows, so row 2 takes row 0; a negative one brings
    // later values forward, so row 0 takes row 1. Rows with no source become missing, as does the
    // first difference, which has no row before it.
    const FloatSeries later = shift(a, 2), earlier = shift(a, -1), d = diff(a);
    EXPECT_FALSE(later.present(1));
    EXPECT_EQ(later.values[2], 1.0);
    EXPECT_EQ(earlier.values[0], 2.0);
    EXPECT_FALSE(earlier.present(3));
    EXPECT_FALSE(d.present(0));
    EXPECT_EQ(d.values[3], 4.0);
}

TEST(SeriesOps, DayKeysFloorTimesBeforeTheEpoch) {
    constexpr int64_t day = 86'400'000'000LL;
    // Integer division cuts towards zero and would put -1 in day 0. Flooring gives -1, while -day,
    // an exact multiple, must stay at -1 and not slip to -2.
    const Column t = Column::from_datetime("datetime", {-1, 0, day - 1, day, -day}, TimeUnit::Microseconds);
    EXPECT_EQ(day_keys(t), (std::vector<int64_t>{-1, 0, 0, 1, -1}));
}

TEST(SeriesOps, HistogramTakesTheTopEdgeIntoTheLastBin) {
    const std::vector<double> edges = linspace(0.0, 3.0, 4);
    ASSERT_EQ(edges, (std::vector<double>{0.0, 1.0, 2.0, 3.0}));
    const FloatSeries values = series({0.0, 1.0, 2.5, 3.0, 3.5, NaN, std::nullopt});
    // Each weight is a distinct power of two, so a bin's total tells exactly which rows it took.
    // The last bin is 4 + 8 = 12, from 2.5 and the top edge 3.0. The value 1.0 goes to the bin it
    // opens, and 3.5, NaN and the missing row count nowhere.
    const FloatSeries weights = series({1.0, 2.0, 4.0, 8.0, 16.0, 32.0, 64.0});
    EXPECT_EQ(histogram(values, weights, edges), (std::vector<double>{1.0, 2.0, 12.0}));
}

}  // namespace
}  // namespace tessaro::frame
