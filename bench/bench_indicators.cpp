// The built-in indicator calculations over 1 M bars, each against a plain loop that computes the
// same values over bare arrays in the same run (counters `ours_ms` and `plain_ms` per run,
// `vs_plain`: our time / the loop's), and
// the rolling ones at period 200 against period 10 (`p200_vs_p10`, about 1 when the cost does
// not grow with the window).

#include "bench_support.h"
#include "indicators/calculations.h"

#include <chrono>
#include <cmath>
#include <deque>
#include <functional>
#include <random>
#include <vector>

namespace {

using namespace tessaro;
using IC = indicators::IndicatorCalculations;
constexpr int ROWS = 1'000'000;

// The same bars in two shapes: bare vectors for the plain loops and a frame for the indicator
// calculations, so both sides work on equal values.
struct Arrays {
    std::vector<double> high, low, close, volume;
    std::vector<int64_t> times;
    frame::FramePtr frame;
};

// Built once, on the first call, and shared by all the benchmarks here. Callers fetch it before
// they start timing, so building a million bars doesn't count in any result. The fixed seed gives
// the same bars in every run.
const Arrays& bars() {
    static const Arrays a = [] {
        Arrays out;
        std::mt19937 rng(3);
        std::normal_distribution<double> step(0, 1);
        double p = 2000;
        for (int i = 0; i < ROWS; ++i) {
            p += step(rng);
            out.close.push_back(p);
            // The high is at least 1 above the close and the low at least 1 below it, so each
            // bar's range is 2 or more and never zero.
            out.high.push_back(p + 1 + std::fabs(step(rng)));
            out.low.push_back(p - 1 - std::fabs(step(rng)));
            out.volume.push_back(100 + i % 37);
            // Microseconds, with 60,000,000 between bars: one bar a minute without gaps.
            out.times.push_back(1709510400LL * 1'000'000LL + int64_t(i) * 60'000'000LL);
        }
        out.frame = frame::Frame::make(
            {frame::Column::from_datetime("datetime", out.times, frame::TimeUnit::Microseconds),
             frame::Column::from_float64("high", out.high), frame::Column::from_float64("low", out.low),
             frame::Column::from_float64("close", out.close), frame::Column::from_float64("volume", out.volume)});
        return out;
    }();
    return a;
}

// Wall time of one call in seconds. The steady clock can't jump when the system time is set.
double seconds(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// ---- plain loops over bare arrays ----
std::vector<double> plain_sma(const std::vector<double>& x, int p) {
    std::vector<double> out(x.size(), NAN);
    double s = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        s += x[i];
        // The new value is added first, then the one that left the window is taken off. With p =
        // 20, row 20 drops x[0] and the sum covers rows 1 to 20; the first mean appears at row 19,
        // and the rows before it stay NaN.
        if (i >= size_t(p)) s -= x[i - p];
        if (i + 1 >= size_t(p)) out[i] = s / p;
    }
    return out;
}
std::vector<double> plain_ema(const std::vector<double>& x, double a) {
    std::vector<double> out(x.size());
    // Read before the loop, so `x` must not be empty. The average starts from the first value
    // itself, which is why no row is NaN.
    double y = x[0];
    for (size_t i = 0; i < x.size(); ++i) out[i] = y = i == 0 ? x[0] : a * x[i] + (1 - a) * y;
    return out;
}
std::vector<double> plain_tr(const Arrays& b) {
    std::vector<double> tr(b.close.size());
    for (size_t i = 0; i < tr.size(); ++i) {
        const double r = b.high[i] - b.low[i];
        // The first bar has no close before it, so its range is just high minus low. Later bars
        // also count a gap from the previous close.
        tr[i] = i == 0 ? r : std::max({r, std::fabs(b.high[i] - b.close[i - 1]), std::fabs(b.low[i] - b.close[i - 1])});
    }
    return tr;
}
// The best value of the last `p` rows in linear time. The queue holds row numbers whose values get
// worse from front to back, so the front is the answer; a new value first drops those at the back
// it equals or beats. With `std::greater`, p = 3 and 5, 3, 4, 1: the 4 drops the 3, row 2 gives 5,
// then the 5 expires and row 3 gives 4.
template <class Better>
std::vector<double> plain_extreme(const std::vector<double>& x, int p, Better better) {
    std::vector<double> out(x.size(), NAN);
    std::deque<size_t> q;
    for (size_t i = 0; i < x.size(); ++i) {
        while (!q.empty() && !better(x[q.back()], x[i])) q.pop_back();
        q.push_back(i);
        // One test is enough: the window moves one row at a time, so at most the front row can
        // leave it.
        if (q.front() + p <= i) q.pop_front();
        if (i + 1 >= size_t(p)) out[i] = x[q.front()];
    }
    return out;
}
std::vector<double> plain_rsi(const std::vector<double>& c, int p) {
    std::vector<double> out(c.size(), 50.0);
    double g = 0, l = 0;
    const double a = 1.0 / p;
    for (size_t i = 1; i < c.size(); ++i) {
        const double d = c[i] - c[i - 1];
        const double up = d > 0 ? d : 0, dn = d < 0 ? -d : 0;
        // The first change seeds both averages; after that each new change weighs 1/p.
        g = i == 1 ? up : a * up + (1 - a) * g;
        l = i == 1 ? dn : a * dn + (1 - a) * l;
        // The tiny term keeps the division defined when there was no loss: a gain of 1 and a loss
        // of 0 give almost 100. With a gain of 2 and a loss of 1 the result is about 66.7. Rows
        // before `p` keep the neutral 50.
        if (i >= size_t(p)) out[i] = 100 - 100 / (1 + g / (l + 1e-10));
    }
    return out;
}
std::vector<double> plain_obv(const std::vector<double>& c, const std::vector<double>& v) {
    std::vector<double> out(c.size(), 0.0);
    double total = 0;
    for (size_t i = 1; i < c.size(); ++i) {
        // An unchanged close adds nothing, so the total carries over.
        total += c[i] > c[i - 1] ? v[i] : c[i] < c[i - 1] ? -v[i] : 0.0;
        out[i] = total;
    }
    return out;
}
struct Bands {
    std::vector<double> middle, upper, lower;
};
// Keeps a running sum and a running sum of squares, so each row costs the same at every period.
// For the values 1 and 3 with p = 2: s = 4, q = 10, mean 2, variance 10/2 - 4 = 1, and the bands
// lie at 0 and 4.
Bands plain_bollinger(const std::vector<double>& x, int p) {
    Bands out{std::vector<double>(x.size(), NAN), std::vector<double>(x.size(), NAN),
              std::vector<double>(x.size(), NAN)};
    double s = 0, q = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        s += x[i], q += x[i] * x[i];
        if (i >= size_t(p)) s -= x[i - p], q -= x[i - p] * x[i - p];
        if (i + 1 < size_t(p)) continue;
        // Rounding can leave the variance slightly below zero when the values are nearly equal;
        // without the clamp the root would be NaN.
        const double m = s / p, band = 2 * std::sqrt(std::max(0.0, q / p - m * m));
        out.middle[i] = m, out.upper[i] = m + band, out.lower[i] = m - band;
    }
    return out;
}

// Each side goes first in every other run, so that neither always meets the memory the other
// has just given back (or the page faults of fresh memory).
void report(benchmark::State& state, const std::function<void()>& ours, const std::function<void()>& plain) {
    double a = 0, b = 0;
    bool ours_first = true;
    for (auto _ : state) {
        if (ours_first) {
            a += seconds(ours);
            b += seconds(plain);
        } else {
            b += seconds(plain);
            a += seconds(ours);
        }
        // With the even number of iterations set in `CALC_BENCH`, each side goes first equally
        // often.
        ours_first = !ours_first;
    }
    const double runs = double(state.iterations());
    state.counters["ours_ms"] = a / runs * 1e3;
    state.counters["plain_ms"] = b / runs * 1e3;
    state.counters["vs_plain"] = a / b;
}

// Defines and registers one comparison. Both expressions are pasted into lambdas, so they run when
// `report` times them, and they can use the bars under the name `b`. An argument with a comma
// outside brackets would be split in two, hence the extra parentheses where the plain side is
// several loops.
#define CALC_BENCH(NAME, OURS, PLAIN)                                                                  \
    void NAME(benchmark::State& state) {                                                               \
        const Arrays& b = bars();                                                                      \
        report(                                                                                        \
            state, [&] { benchmark::DoNotOptimize(OURS); }, [&] { benchmark::DoNotOptimize(PLAIN); }); \
    }                                                                                                  \
    BENCHMARK(NAME)->Unit(benchmark::kMillisecond)->Iterations(4);

CALC_BENCH(A1_Sma, IC::_sma(*b.frame, 20), plain_sma(b.close, 20))
CALC_BENCH(A2_Ema, IC::_ema(*b.frame, 20), plain_ema(b.close, 2.0 / 21))
CALC_BENCH(A3_Rsi, IC::_rsi(*b.frame, 14), plain_rsi(b.close, 14))
CALC_BENCH(A4_Atr, IC::_atr(*b.frame, 14), plain_sma(plain_tr(b), 14))
CALC_BENCH(A5_Bollinger, IC::_bollinger(*b.frame, 20, 2.0), plain_bollinger(b.close, 20))
CALC_BENCH(A6_WilliamsR, IC::_williams_r(*b.frame, 14),
           (plain_extreme(b.high, 14, std::greater<>()), plain_extreme(b.low, 14, std::less<>())))
CALC_BENCH(A7_Macd, IC::_macd(*b.frame),
           (plain_ema(b.close, 2.0 / 13), plain_ema(b.close, 2.0 / 27), plain_ema(b.close, 2.0 / 10)))
CALC_BENCH(A8_Obv, IC::_obv(*b.frame), plain_obv(b.close, b.volume))

// The rolling ones: their cost does not follow the window length.
void B1_PeriodTwoHundredAgainstTen(benchmark::State& state) {
    const Arrays& b = bars();
    using Calc = std::function<void(int)>;
    // The lambdas hold `b` by reference and take just the period, so the same call can be timed at
    // 200 and at 10. Fixed arguments, such as the 3 of the stochastic, don't change between the
    // two.
    const std::pair<const char*, Calc> calcs[] = {
        {"sma", [&](int p) { benchmark::DoNotOptimize(IC::_sma(*b.frame, p)); }},
        {"bollinger", [&](int p) { benchmark::DoNotOptimize(IC::_bollinger(*b.frame, p, 2.0)); }},
        {"williams_r", [&](int p) { benchmark::DoNotOptimize(IC::_williams_r(*b.frame, p)); }},
        {"stochastic", [&](int p) { benchmark::DoNotOptimize(IC::_stochastic(*b.frame, p, 3)); }},
        {"cci", [&](int p) { benchmark::DoNotOptimize(IC::_cci(*b.frame, p)); }},
        {"adx", [&](int p) { benchmark::DoNotOptimize(IC::_adx(*b.frame, p)); }},
        {"ichimoku", [&](int p) { benchmark::DoNotOptimize(IC::_ichimoku(*b.frame, p, p, p)); }},
        {"supertrend", [&](int p) { benchmark::DoNotOptimize(IC::_supertrend(*b.frame, p, 3.0)); }},
    };
    std::vector<double> slow(std::size(calcs)), fast(std::size(calcs));
    bool slow_first = true;
    for (auto _ : state) {
        for (size_t i = 0; i < std::size(calcs); ++i) {
            // Just one of the two tests around the short run holds in a pass, so the long run is
            // timed once, before it or after it. The order flips each pass, and two iterations
            // give one of each.
            if (slow_first) slow[i] += seconds([&] { calcs[i].second(200); });
            fast[i] += seconds([&] { calcs[i].second(10); });
            if (!slow_first) slow[i] += seconds([&] { calcs[i].second(200); });
        }
        slow_first = !slow_first;
    }
    // A ratio of the summed times: 30 ms at period 200 against 20 ms at 10 shows as 1.5.
    for (size_t i = 0; i < std::size(calcs); ++i) state.counters[calcs[i].first] = slow[i] / fast[i];
}
BENCHMARK(B1_PeriodTwoHundredAgainstTen)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

TESSARO_BENCHMARK_MAIN()
