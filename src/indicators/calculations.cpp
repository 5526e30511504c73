/*
 * Computes indicator series, volume profiles and pivot levels from the named columns of a bar
 * frame. Many methods check their columns, let over_values pick the fastest way to read them, and
 * fill a ColumnWriter in one pass; others combine whole FloatSeries step by step. Missing values
 * and NaN are different things throughout, and each method decides whether a row without a result
 * is missing, 0 or a neutral value. Nothing is remembered here between calls: the Supertrend's
 * running state lives in the caller's result object.
 */
#include "indicators/calculations.h"

#include "indicators/constants.h"

#include "platform/frame/calendar.h"
#include "platform/frame/series_steps.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace tessaro::indicators {

using frame::FloatSeries;

namespace {

// Added to denominators that can be 0, such as the range of a flat window, so that 0 / 0 becomes 0
// instead of NaN.
constexpr double EPS = 1e-10;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

FloatSeries col(const Frame& df, const char* name) { return FloatSeries::from_column(df.column(name)); }

// A column of the frame that the calculations can read: it exists and holds numbers.
const Column& numeric_column(const Frame& df, const char* name) {
    // The result refers into the frame, so the frame must outlive it.
    const Column& column = df.column(name);
    FloatSeries::check_numeric(column);
    return column;
}

template <class F, class... Columns, size_t... I>
decltype(auto) over_series(F&& f, std::index_sequence<I...>, const Columns&... columns) {
    // The index pack spreads the array back into separate arguments for `f`. The series die on
    // return, so `f` must return its result by value.
    const FloatSeries series[] = {FloatSeries::from_column(columns)...};
    return f(series[I]...);
}

// Runs `f` over read access to the columns (series_steps.h): their own buffers when all of them
// are float64, or all float32, without a null, as the bars of a chart are; else copies of them
// as series, which keep missing values apart from NaN. Both give the same values.
template <class F, class... Columns>
decltype(auto) over_values(F&& f, const Columns&... columns) {
    using frame::TypeId;
    // Mixed types, such as a float64 high with a float32 low, take the copying path. `f` is
    // compiled for all three kinds of access and must return the same type for each.
    const bool no_nulls = ((columns.null_count() == 0) && ...);
    if (no_nulls && ((columns.type().id == TypeId::Float64) && ...))
        return f(frame::BufferValues<double>(columns)...);
    if (no_nulls && ((columns.type().id == TypeId::Float32) && ...))
        return f(frame::BufferValues<float>(columns)...);
    return over_series(f, std::index_sequence_for<Columns...>{}, columns...);
}

// One result column written in place, each row once: its values are not cleared first. Its
// validity bits are made at once (an eighth of a byte a row) and dropped again when no value is
// missing: an allocation inside the loop would keep the calculation's running state out of
// registers.
template <class T>
class ColumnWriter {
public:
    // The values start uninitialised, so each row needs a set or set_missing before finish. _bits
    // is declared after _validity because members are initialised in order of declaration.
    explicit ColumnWriter(int64_t n)
        : _values(std::make_shared_for_overwrite<T[]>(size_t(n))),
          _validity(std::make_shared<frame::Bitmap>(frame::bitmap_all(n, true))),
          _size(n),
          _bits(_validity->data()) {}

    // May be called again for a row to replace its value, but it does not turn a row marked
    // missing back into a present one.
    void set(int64_t i, double v) { _values[i] = T(v); }
    void set_missing(int64_t i) {
        _values[i] = std::numeric_limits<T>::quiet_NaN();
        // Clears the row's bit, lowest bit first: row 10 is bit 2 of byte 1.
        _bits[i >> 3] &= uint8_t(~(1u << (i & 7)));
    }
    Column finish(std::string name) && {
        const frame::DataType type = std::is_same_v<T, float> ? frame::DataType::float32() : frame::DataType::float64();
        // Read before _values is moved away below. The method takes an rvalue because the writer
        // has given up its buffers afterwards.
        const T* data = _values.get();
        return Column::from_shared_array<T>(std::move(name), type, frame::SharedArray<T>{std::move(_values), data, _size},
                                            std::move(_validity));
    }

private:
    std::shared_ptr<T[]> _values;
    std::shared_ptr<frame::Bitmap> _validity;
    int64_t _size;
    uint8_t* _bits;
};

// The true range of each row, read on the fly: high - low in row 0 and after a missing close;
// missing where high or low is.
template <class H, class L, class C>
class TrueRangeValues {
public:
    // Holds references only, so the three inputs must outlive it. It offers the same size, present
    // and value as a column, so a rolling mean can run over it without a true range column in
    // between.
    TrueRangeValues(const H& h, const L& l, const C& c) : _h(h), _l(l), _c(c) {}

    int64_t size() const { return _h.size(); }
    // The close plays no part, since value() can do without it.
    bool present(int64_t i) const { return _h.present(i) && _l.present(i); }
    double value(int64_t i) const {
        const double high = _h.value(i), low = _l.value(i);
        const double range = high - low;
        // The test for row 0 comes first, because there is no row before it to ask about.
        if (i == 0 || !_c.present(i - 1)) return range;
        const double prev = _c.value(i - 1);
        // With high 12, low 10 and a previous close of 8 the distances are 2, 4 and 2, so the true
        // range is 4: the gap counts.
        const double up = std::fabs(high - prev), down = std::fabs(low - prev);
        // std::max gives a result that depends on argument order when one of them is NaN, so NaN
        // is returned outright.
        if (std::isnan(range) || std::isnan(up) || std::isnan(down)) return NaN;
        return std::max({range, up, down});
    }

private:
    const H& _h;
    const L& _l;
    const C& _c;
};

FloatSeries typical_price(const Frame& df) {
    const FloatSeries h = col(df, "high"), l = col(df, "low"), c = col(df, "close");
    return frame::mul(frame::add(frame::add(h, l), c), 1.0 / 3.0);
}

// Element-wise quotient num / (den + EPS), missing where either is missing.
FloatSeries safe_ratio(const FloatSeries& num, const FloatSeries& den) {
    // Starts with all rows missing; set marks a row as present. `den` must be at least as long as
    // `num`.
    FloatSeries out(num.size(), NaN, false);
    for (int64_t i = 0; i < num.size(); ++i)
        if (num.present(i) && den.present(i)) out.set(i, num.values[size_t(i)] / (den.values[size_t(i)] + EPS));
    return out;
}

FloatSeries midpoint(const FloatSeries& hi, const FloatSeries& lo) { return frame::mul(frame::add(hi, lo), 0.5); }

Column zeros(int64_t n, const char* name) { return FloatSeries(n, 0.0).to_float64(name); }

// Missing and NaN both become `value`.
FloatSeries fill_all(const FloatSeries& a, double value) {
    return frame::fill_missing(frame::fill_nan(a, value), value);
}

}  // namespace

// The whole true range as a series, for _adx; _atr and the Supertrend read the same values on the
// fly through TrueRangeValues.
FloatSeries true_range(const Frame& df) {
    const Column& h = numeric_column(df, "high");
    const Column& l = numeric_column(df, "low");
    const Column& c = numeric_column(df, "close");
    return over_values(
        [](const auto& high, const auto& low, const auto& close) {
            const TrueRangeValues tr(high, low, close);
            // A row without high or low keeps its missing mark, while a NaN result is stored as a
            // present NaN.
            FloatSeries out(tr.size(), NaN, false);
            for (int64_t i = 0; i < tr.size(); ++i)
                if (tr.present(i)) out.set(i, tr.value(i));
            return out;
        },
        h, l, c);
}

Column IndicatorCalculations::_sma(const Frame& df, int period) {
    const Column& close = numeric_column(df, "close");
    // Fewer rows than the period give zeros, whereas in a longer frame the rows before the first
    // full window are missing.
    if (close.size() < period) return FloatSeries(close.size(), 0.0).to_float32("sma");
    return over_values(
        [period](const auto& x) {
            // The window slides with each step, so step has to be called for each row in order.
            // `m` holds a mean only when it returns true.
            frame::RollingMean mean(x, period);
            ColumnWriter<float> out(x.size());
            double m = 0;
            for (int64_t i = 0; i < x.size(); ++i) {
                if (mean.step(i, m))
                    out.set(i, m);
                else
                    out.set_missing(i);
            }
            return std::move(out).finish("sma");
        },
        close);
}

Column IndicatorCalculations::_ema(const Frame& df, int period) {
    // The usual smoothing weight: a period of 9 gives 2 / 10 = 0.2.
    const double alpha = 2.0 / (double(period) + 1.0);
    return over_values(
        [alpha](const auto& x) {
            frame::ExponentialMean mean(alpha);
            ColumnWriter<double> out(x.size());
            for (int64_t i = 0; i < x.size(); ++i) {
                // A missing close is not pushed, so the next present one continues from the mean
                // as it was.
                if (!x.present(i)) {
                    out.set_missing(i);
                    continue;
                }
                const double y = mean.push(x.value(i));
                // Only the written value is changed to 0; the running mean itself is left alone.
                out.set(i, std::isnan(y) ? 0.0 : y);
            }
            return std::move(out).finish("ema");
        },
        numeric_column(df, "close"));
}

// Running sums of price times volume and of volume, restarted on each calendar day. Prices 10 and
// 12 with volumes 100 and 300 give 4600 / 400 = 11.5 on the second row.
Column IndicatorCalculations::_vwap(const Frame& df) {
    const FloatSeries tp = typical_price(df);
    // A missing or NaN volume becomes 0, so that one such row does not spoil the sums for the rest
    // of the day.
    const FloatSeries vol = frame::fill_nan(frame::fill_missing(col(df, "volume"), 0.0), 0.0);
    const int64_t n = tp.size();
    std::vector<int64_t> days;
    // Without a datetime column `days` stays empty and the sums run over the whole frame.
    if (const Column* dt = df.find("datetime")) days = frame::day_keys(*dt);
    FloatSeries out(n, NaN, false);
    double pv = 0, v = 0;
    for (int64_t i = 0; i < n; ++i) {
        // Comes before the check for a missing price, so that a new day restarts the sums even if
        // its first row has none.
        if (!days.empty() && i > 0 && days[size_t(i)] != days[size_t(i - 1)]) pv = 0, v = 0;
        if (!tp.present(i)) continue;
        pv += tp.values[size_t(i)] * vol.values[size_t(i)];
        v += vol.values[size_t(i)];
        // Before the day has volume there is no average price: a 0 would be drawn far below the
        // bars and pull the price scale down to it.
        if (v > 0) out.set(i, pv / (v + EPS));
    }
    return out.to_float64("vwap");
}

// Adds the volume of a rising bar and subtracts that of a falling one. Closes 10, 11, 10.5 with
// volumes 5, 7, 3 give 0, 7, 4; the first volume never counts.
Column IndicatorCalculations::_obv(const Frame& df) {
    const Column& close_column = numeric_column(df, "close");
    const Column& volume_column = numeric_column(df, "volume");
    return over_values(
        [](const auto& close, const auto& volume) {
            const int64_t n = close.size();
            ColumnWriter<double> out(n);
            double total = 0;
            // Row 0 has nothing to compare with. The test keeps an empty frame from being written
            // to.
            if (n > 0) out.set(0, 0.0);
            for (int64_t i = 1; i < n; ++i) {
                // A change that cannot be told (a missing or NaN close) moves nothing; a missing
                // volume counts as 0.
                if (close.present(i) && close.present(i - 1)) {
                    // With a NaN change both comparisons below are false, so the total stays as it
                    // is.
                    const double change = close.value(i) - close.value(i - 1);
                    const double v = volume.present(i) ? volume.value(i) : 0.0;
                    if (change > 0)
                        total += v;
                    else if (change < 0)
                        total -= v;
                }
                out.set(i, total);
            }
            return std::move(out).finish("obv");
        },
        close_column, volume_column);
}

// A plain moving average of the true range, not Wilder's smoothed one. Warm-up rows are 0 here,
// where _sma marks them missing.
Column IndicatorCalculations::_atr(const Frame& df, int period) {
    const Column& h = numeric_column(df, "high");
    const Column& l = numeric_column(df, "low");
    const Column& c = numeric_column(df, "close");
    if (h.size() < 2) return zeros(h.size(), "atr");
    return over_values(
        [period](const auto& high, const auto& low, const auto& close) {
            const TrueRangeValues tr(high, low, close);
            // Reads the true range row by row. step is the first operand in the loop below, so it
            // runs for each row whatever the tests after it say.
            frame::RollingMean mean(tr, period);
            ColumnWriter<double> out(tr.size());
            double m = 0;
            // Missing and NaN both become 0.
            for (int64_t i = 0; i < tr.size(); ++i) out.set(i, mean.step(i, m) && !std::isnan(m) ? m : 0.0);
            return std::move(out).finish("atr");
        },
        h, l, c);
}

// Each price's distance is taken from the mean of its own row, and those distances are then
// averaged, so the divisor needs a second window of rows after the first.
Column IndicatorCalculations::_cci(const Frame& df, int period) {
    const FloatSeries tp = typical_price(df);
    if (tp.size() < period) return zeros(tp.size(), "cci");
    const FloatSeries m = frame::rolling_mean(tp, period);
    const FloatSeries dev = frame::sub(tp, m);
    // 0.015 is the customary CCI scaling constant.
    const FloatSeries md = frame::mul(frame::rolling_mean(frame::abs(dev), period), 0.015);
    return frame::fill_nan(safe_ratio(dev, md), 0.0).to_float64("cci");
}

Column IndicatorCalculations::_adx(const Frame& df, int period) {
    const FloatSeries h = col(df, "high"), l = col(df, "low");
    const int64_t n = h.size();
    // Two windows follow one another, one for the directional lines and one for their difference.
    // The cast keeps 2 * period from overflowing int.
    if (n < 2 * int64_t(period)) return zeros(n, "adx");
    // The change of the low is negated, so that a falling low is a positive downward move.
    const FloatSeries up = frame::diff(h), down = frame::mul(frame::diff(l), -1.0);
    FloatSeries plus_dm(n, NaN, false), minus_dm(n, NaN, false);
    for (int64_t i = 0; i < n; ++i) {
        // A row without both moves stays missing instead of 0, which would count it as a bar
        // without direction.
        if (!up.present(i) || !down.present(i)) continue;
        const double u = up.values[size_t(i)], d = down.values[size_t(i)];
        // Only the larger move counts, and only if positive: highs up by 3 and lows down by 1 give
        // plus 3 and minus 0. Equal moves give 0 on both sides.
        plus_dm.set(i, u > d && u > 0 ? u : 0.0);
        minus_dm.set(i, d > u && d > 0 ? d : 0.0);
    }
    // Simple means are used for the range and both moves, each over the same period.
    const FloatSeries atr = frame::rolling_mean(true_range(df), period);
    const FloatSeries plus_di = frame::mul(safe_ratio(frame::rolling_mean(plus_dm, period), atr), 100.0);
    const FloatSeries minus_di = frame::mul(safe_ratio(frame::rolling_mean(minus_dm, period), atr), 100.0);
    // The gap between the lines relative to their sum: 30 and 10 give 20 / 40, so 50.
    const FloatSeries dx =
        frame::mul(safe_ratio(frame::abs(frame::sub(plus_di, minus_di)), frame::add(plus_di, minus_di)), 100.0);
    // Fills both NaN and missing, so warm-up rows read as 0.
    return fill_all(frame::rolling_mean(dx, period), 0.0).to_float64("adx");
}

Column IndicatorCalculations::_rsi(const Frame& df, int period) {
    const Column& close_column = numeric_column(df, "close");
    const int64_t n = close_column.size();
    // `period` changes need period + 1 rows; a shorter frame gets the neutral 50 throughout.
    if (n <= period) return FloatSeries(n, 50.0).to_float64("rsi");
    return over_values(
        [period, n](const auto& close) {
            // One pass: the close's change split into gain and loss (each clipped at 0), both
            // smoothed by the exponential mean with weight 1/period, which gives a value once
            // `period` changes are in; a missing change leaves the means as they are. A NaN
            // change makes both means NaN for good, so every later value stays 50.
            const double alpha = 1.0 / double(period);
            ColumnWriter<double> rsi(n);
            double gain = 0, loss = 0;
            int64_t seen = 0;
            int64_t i = 0;
            // Row 0 has no change. `i` moves on to 1, so that the loop can look at row i - 1.
            if (n > 0) rsi.set(i++, 50.0);
            for (; i < n; ++i) {
                // Written first, so that the paths that leave early below still leave a value in
                // the row.
                rsi.set(i, 50.0);
                if (!close.present(i) || !close.present(i - 1)) continue;
                const double change = close.value(i) - close.value(i - 1);
                if (std::isnan(change)) break;
                // Chosen without a branch, so that a random walk's signs cost no mispredictions
                // (a zero may lose its sign, which no result shows).
                const double up = change > 0 ? change : 0.0, down = change < 0 ? -change : 0.0;
                // The first change seeds both means. With period 2 and changes +2 and -1, gain
                // goes 2, 1 and loss 0, 0.5, which gives 100 - 100 / 3, about 66.7.
                gain = seen == 0 ? up : alpha * up + (1.0 - alpha) * gain;
                loss = seen == 0 ? down : alpha * down + (1.0 - alpha) * loss;
                // Counts this change before the test, so the value appears on the very row that
                // completes the period.
                if (++seen < period) continue;
                // EPS stands in for a loss of 0, so a run of gains alone comes out just under 100
                // and not as a division by zero.
                const double value = 100.0 - 100.0 / (1.0 + gain / (loss + EPS));
                if (!std::isnan(value)) rsi.set(i, value);
            }
            // Only has rows left to fill after the break on a NaN change.
            for (; i < n; ++i) rsi.set(i, 50.0);
            return std::move(rsi).finish("rsi");
        },
        close_column);
}

BollingerSeries IndicatorCalculations::_bollinger(const Frame& df, int period, double k) {
    const Column& close = numeric_column(df, "close");
    // Too few rows give three missing columns, where _sma gives zeros; calc_series turns them into
    // zeros for its callers.
    if (close.size() < period) {
        const FloatSeries none(close.size(), NaN, false);
        return {none.to_float64("middle"), none.to_float64("upper"), none.to_float64("lower")};
    }
    return over_values(
        [period, k](const auto& x) {
            frame::RollingMeanStd window(x, period, 0);
            const int64_t n = x.size();
            ColumnWriter<double> middle(n), upper(n), lower(n);
            double mean = 0, std = 0;
            for (int64_t i = 0; i < n; ++i) {
                if (!window.step(i, mean, std)) {
                    // The three columns are written in step, because a row left out of one of them
                    // would hold uninitialised memory.
                    middle.set_missing(i), upper.set_missing(i), lower.set_missing(i);
                    continue;
                }
                // A mean of 100 with a deviation of 2 and k = 2 gives bands at 104 and 96.
                const double band = k * std;
                middle.set(i, mean), upper.set(i, mean + band), lower.set(i, mean - band);
            }
            return BollingerSeries{std::move(middle).finish("middle"), std::move(upper).finish("upper"),
                                   std::move(lower).finish("lower")};
        },
        close);
}

MacdSeries IndicatorCalculations::_macd(const Frame& df, int fast, int slow, int signal) {
    auto alpha = [](int length) { return 2.0 / (double(length) + 1.0); };
    return over_values(
        [&](const auto& close) {
            // The signal line is the mean of the MACD line, and the histogram their difference;
            // NaN becomes 0 in each.
            frame::ExponentialMean fast_mean(alpha(fast)), slow_mean(alpha(slow)), signal_mean(alpha(signal));
            const int64_t n = close.size();
            ColumnWriter<double> macd(n), sig(n), hist(n);
            auto zero_nan = [](double v) { return std::isnan(v) ? 0.0 : v; };
            for (int64_t i = 0; i < n; ++i) {
                // None of the three means moves on a missing close, so they stay in step with each
                // other.
                if (!close.present(i)) {
                    macd.set_missing(i), sig.set_missing(i), hist.set_missing(i);
                    continue;
                }
                const double x = close.value(i);
                // Both means must be pushed on each present row; the signal mean below is then fed
                // with their raw difference.
                const double line = fast_mean.push(x) - slow_mean.push(x);
                const double s = signal_mean.push(line);
                // NaN is replaced only in what is written. The histogram comes from the raw line
                // and signal, not from the filled values.
                macd.set(i, zero_nan(line)), sig.set(i, zero_nan(s)), hist.set(i, zero_nan(line - s));
            }
            return MacdSeries{std::move(macd).finish("macd"), std::move(sig).finish("signal"),
                              std::move(hist).finish("hist")};
        },
        numeric_column(df, "close"));
}

StochasticSeries IndicatorCalculations::_stochastic(const Frame& df, int k_period, int d_period) {
    const FloatSeries close = col(df, "close");
    const FloatSeries ll = frame::rolling_min(col(df, "low"), k_period);
    const FloatSeries hh = frame::rolling_max(col(df, "high"), k_period);
    // Where the close lies in the window's range: low 10, high 20 and close 15 give 50. A window
    // with no range gives 0, thanks to the EPS in safe_ratio.
    const FloatSeries k = frame::mul(safe_ratio(frame::sub(close, ll), frame::sub(hh, ll)), 100.0);
    // Averages %K before its NaN values are filled, so a filled 0 cannot pull the mean down.
    const FloatSeries d = frame::rolling_mean(k, d_period);
    // fill_nan leaves missing rows missing, so the warm-up does not show as 0.
    return {frame::fill_nan(k, 0.0).to_float64("k"), frame::fill_nan(d, 0.0).to_float64("d")};
}

Column IndicatorCalculations::_williams_r(const Frame& df, int period) {
    const Column& close_column = numeric_column(df, "close");
    const Column& high_column = numeric_column(df, "high");
    // The period is checked before the sliding windows are built with it.
    frame::detail::check_window(period);
    const Column& low_column = numeric_column(df, "low");
    return over_values(
        [period](const auto& close, const auto& high, const auto& low) {
            frame::RollingExtreme<std::decay_t<decltype(high)>, std::greater<>> highest(high, period);
            frame::RollingExtreme<std::decay_t<decltype(low)>, std::less<>> lowest(low, period);
            const int64_t n = close.size();
            ColumnWriter<double> out(n);
            double hh = 0, ll = 0;
            for (int64_t i = 0; i < n; ++i) {
                // Both windows are stepped before either result is tested. Joined in one
                // condition, a false first step would skip the second, and the lowest low would
                // fall behind by a row.
                const bool has_high = highest.step(i, hh);
                const bool has_low = lowest.step(i, ll);
                if (!has_high || !has_low || !close.present(i)) {
                    out.set_missing(i);
                    continue;
                }
                // Runs from 0 at the window's high to -100 at its low: high 20, low 10 and close
                // 15 give -50.
                const double r = (hh - close.value(i)) / ((hh - ll) + EPS) * -100.0;
                // NaN becomes the middle of the scale.
                out.set(i, std::isnan(r) ? -50.0 : r);
            }
            return std::move(out).finish("williams_r");
        },
        close_column, high_column, low_column);
}

// A full calculation is a continuation of an empty result.
Supertrend IndicatorCalculations::_supertrend(const Frame& df, int period, double multiplier) {
    Supertrend out;
    _continue_supertrend(df, period, multiplier, out);
    return out;
}

// Brings `st` up to the rows of `df` and returns how many rows it read. Rows up to the carried one
// are taken over as they are, and only row numbers and sizes are compared. The caller must
// therefore pass the same period, multiplier and earlier bars as before, or start with an empty
// Supertrend.
int64_t IndicatorCalculations::_continue_supertrend(const Frame& df, int period, double multiplier, Supertrend& st) {
    const Column& h = numeric_column(df, "high");
    const Column& l = numeric_column(df, "low");
    const Column& c = numeric_column(df, "close");
    const int64_t n = c.size();
    if (n == 0) {
        st = {};
        return 0;
    }
    frame::detail::check_window(period);
    // The recursion starts at the ATR's first full window and sets its bands there.
    const int64_t first = std::max<int64_t>(1, int64_t(period) - 1);
    SupertrendCarry carry = st.carry;
    // The carry is used only if it lies at or after the first band row, before the last row, and
    // inside stored results of equal length. Otherwise the calculation starts over.
    if (carry.row < first || carry.row >= n - 1 || carry.row >= int64_t(st.values.size()) ||
        st.values.size() != st.trends.size())
        carry = SupertrendCarry{};
    // After a run over 100 rows the carry is row 98. When one more bar arrives, rows 99 and 100
    // are computed: 99 was the last bar then and may have changed since.
    const int64_t from = carry.row + 1;
    // Cut down first and then grown, because resize fills only new elements and would leave old
    // values in the rows to be redone.
    st.values.resize(size_t(from)), st.trends.resize(size_t(from));
    st.values.resize(size_t(n), NaN), st.trends.resize(size_t(n), 0);
    if (from == 0) st.values[0] = 0.0;
    // When only the last bar is redone, the loop starts after row n - 2 and never stores a carry,
    // so the present one is kept. In other cases it is cleared until the loop reaches that row.
    st.carry = carry.row == n - 2 ? carry : SupertrendCarry{};
    return over_values(
        [&](const auto& high, const auto& low, const auto& close) {
            const TrueRangeValues tr(high, low, close);
            const int64_t start = std::max(from, first);
            // Goes back just far enough to fill the ATR window at `start`: for start 99 and period
            // 10 that is row 90.
            const int64_t atr_from = std::max<int64_t>(0, start - period + 1);
            frame::RollingMean atr(tr, period, atr_from);
            double upper = carry.upper, lower = carry.lower;
            int trend = carry.trend;
            for (int64_t i = atr_from; i < n; ++i) {
                double a = NaN;
                // The rows before `start` only fill the window, so the step has to come before
                // they are skipped.
                if (!atr.step(i, a)) a = NaN;
                if (i < start) continue;
                const double mid = (high.value(i) + low.value(i)) / 2.0;
                const double basic_upper = mid + multiplier * a, basic_lower = mid - multiplier * a;
                // Never true in a continued run, which starts after this row with the carried
                // bands.
                if (i == first) {
                    upper = basic_upper, lower = basic_lower;
                } else {
                    const double prev_close = close.value(i - 1);
                    const double prev_upper = upper, prev_lower = lower;
                    // The upper band only moves down, unless the previous close broke above it.
                    // With a previous band of 110 and a new one of 112, it stays at 110 after a
                    // close of 108 and moves to 112 after 111. A NaN band is replaced, so it
                    // cannot stick.
                    upper = (basic_upper < prev_upper || prev_close > prev_upper || std::isnan(prev_upper))
                                ? basic_upper
                                : prev_upper;
                    // The mirror case: the lower band only moves up, unless the previous close
                    // fell below it.
                    lower = (basic_lower > prev_lower || prev_close < prev_lower || std::isnan(prev_lower))
                                ? basic_lower
                                : prev_lower;
                    const double now = close.value(i);
                    // Compared with the previous row's bands, not the ones just set. A close
                    // between them keeps the trend.
                    if (now > prev_upper)
                        trend = 1;
                    else if (now < prev_lower)
                        trend = -1;
                }
                st.trends[size_t(i)] = trend;
                // The line runs below the bars in an uptrend and above them otherwise.
                st.values[size_t(i)] = trend == 1 ? lower : upper;
                // The state is kept for the row before the last, because the last bar can still
                // change and is computed again next time.
                if (i == n - 2) st.carry = {i, upper, lower, trend};
            }
            return n - atr_from;
        },
        h, l, c);
}

// Each line is the midpoint of the highest high and lowest low over its own window.
Ichimoku IndicatorCalculations::_ichimoku(const Frame& df, int tenkan, int kijun, int senkou) {
    const FloatSeries h = col(df, "high"), l = col(df, "low"), c = col(df, "close");
    const FloatSeries t = midpoint(frame::rolling_max(h, tenkan), frame::rolling_min(l, tenkan));
    const FloatSeries k = midpoint(frame::rolling_max(h, kijun), frame::rolling_min(l, kijun));
    // The spans are moved `kijun` rows later: with 26, row 36 shows the value worked out at row
    // 10.
    const FloatSeries a = frame::shift(midpoint(t, k), kijun);
    const FloatSeries b = frame::shift(midpoint(frame::rolling_max(h, senkou), frame::rolling_min(l, senkou)), kijun);
    // The negative shift moves the close earlier, so with 26 row 10 shows the close of row 36.
    const FloatSeries chikou = frame::shift(c, -int64_t(kijun));
    // Only NaN becomes 0; rows left missing by a window or a shift stay missing.
    auto out = [](const FloatSeries& s, const char* name) { return frame::fill_nan(s, 0.0).to_float64(name); };
    return {out(t, "tenkan"), out(k, "kijun"), out(a, "span_a"), out(b, "span_b"), out(chikou, "chikou")};
}

// Splits the cloud into runs in which the same line is on top. With ya 3, 3, 1 against yb 2, 2, 2
// there is a run of two points with state 1 and a run of one point with state -1; neighbouring
// runs share no point.
std::vector<CloudSegment> IndicatorCalculations::_get_cloud_segments(const std::vector<double>& x,
                                                                     const std::vector<double>& ya,
                                                                     const std::vector<double>& yb) {
    std::vector<CloudSegment> runs;
    // The shortest input sets the length, so uneven inputs are cut and not read past their end.
    const size_t n = std::min({x.size(), ya.size(), yb.size()});
    for (size_t i = 0; i < n; ++i) {
        // Equal values and NaN both count as -1, since only a true "greater" gives 1.
        const int state = ya[i] > yb[i] ? 1 : -1;
        if (runs.empty() || runs.back().state != state) runs.push_back(CloudSegment{{}, {}, {}, state});
        runs.back().x.push_back(x[i]);
        runs.back().a.push_back(ya[i]);
        runs.back().b.push_back(yb[i]);
    }
    return runs;
}

// Spreads the traded volume over equal price bins between the lowest and highest close. Each bar
// is placed by its close alone.
VolumeProfile IndicatorCalculations::_volume_profile(const Frame& df, int num_bars) {
    const FloatSeries close = col(df, "close"), volume = col(df, "volume");
    if (close.size() == 0 || volume.size() == 0 || num_bars < 1) return {};
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (int64_t i = 0; i < close.size(); ++i) {
        if (!close.present(i) || std::isnan(close.values[size_t(i)])) continue;
        lo = std::min(lo, close.values[size_t(i)]);
        hi = std::max(hi, close.values[size_t(i)]);
    }
    // The limits start crossed, so this also catches a frame without a usable close. A single
    // price has no range to divide and gives an empty profile too.
    if (!(lo < hi) || !std::isfinite(lo) || !std::isfinite(hi)) return {};
    VolumeProfile out;
    // One more edge than bins: closes from 10 to 20 in 5 bins give edges 10, 12 up to 20 and
    // centres 11, 13 up to 19.
    out.edges = frame::linspace(lo, hi, int64_t(num_bars) + 1);
    for (size_t i = 0; i + 1 < out.edges.size(); ++i) out.centres.push_back((out.edges[i] + out.edges[i + 1]) / 2.0);
    out.volumes = frame::histogram(close, volume, out.edges);
    return out;
}

namespace {

// Marks a row without a time. Being the lowest possible number, it would pass for the earliest day
// if it were not tested for.
constexpr int64_t NO_DAY = std::numeric_limits<int64_t>::min();

// The period key of a trading day for a pivot timeframe: the day, the Monday-based week or the
// month.
int64_t period_key(int64_t day, const std::string& timeframe) {
    // Sunday 1970-01-04 is day 3 and gives 0, and Monday the 5th is day 4 and gives 1, so the key
    // changes on Mondays. Floor division keeps this true before 1970.
    if (timeframe == "Weekly") return frame::floor_div(day + 3, 7);  // 1970-01-01 was a Thursday
    if (timeframe == "Monthly") {
        int year = 0;
        unsigned month = 0, dom = 0;
        frame::civil_from_days(day, year, month, dom);
        // Counts months without a gap at the year's end: December 2023 is 24287 and January 2024
        // is 24288.
        return int64_t(year) * 12 + int64_t(month) - 1;
    }
    return day;
}

// The trading day of every row (NO_DAY for a null time): its calendar day, except that a Sunday
// whose first bar opens in the evening is the start of Monday's session, as markets that open on
// Sunday evening count it. A Sunday traded from the morning on (a market open every day) stays a
// day of its own.
std::vector<int64_t> trading_days(const Column& datetime) {
    std::vector<int64_t> days = frame::day_keys(datetime);
    const int64_t per_day = frame::units_per_second(datetime.type().unit) * 86400;
    const auto times = datetime.i64();
    auto is_sunday = [](int64_t day) { return frame::floor_mod(day + 3, 7) == 6; };
    // Filled for all rows first, because whether a Sunday moves depends on its earliest bar, not
    // on the row at hand.
    std::map<int64_t, int64_t> sunday_opens;  // Sunday -> its earliest time of day
    for (size_t i = 0; i < days.size(); ++i) {
        if (days[i] == NO_DAY || !is_sunday(days[i])) continue;
        const int64_t time_of_day = frame::floor_mod(times[i], per_day);
        // try_emplace leaves an existing entry alone, so a later row of the same Sunday only
        // lowers the time where it is earlier.
        auto [at, fresh] = sunday_opens.try_emplace(days[i], time_of_day);
        if (!fresh) at->second = std::min(at->second, time_of_day);
    }
    // Put in the column's own time unit, as the times of day above are.
    const int64_t evening = per_day / 24 * SUNDAY_EVENING_SESSION_HOUR;
    // Changes the day in place for all rows of such a Sunday, so weekly and monthly keys made from
    // it follow Monday as well.
    for (int64_t& day : days)
        if (day != NO_DAY && is_sunday(day) && sunday_opens[day] >= evening) ++day;
    return days;
}

}  // namespace

// Finds the latest period before that of the last bar, takes its high, low and last close, and
// applies the formulas of the pivot type. Too few rows, no datetime column or no earlier period
// gives no levels.
PivotLevels IndicatorCalculations::_pivot_points(const Frame& df, const std::string& pivot_type,
                                                 const std::string& timeframe) {
    const Column* dt = df.find("datetime");
    if (df.height() < 10 || !dt) return {};
    const FloatSeries h = col(df, "high"), l = col(df, "low"), c = col(df, "close");
    const std::vector<int64_t> days = trading_days(*dt);
    const int64_t n = df.height();
    const int64_t last_key = period_key(days[size_t(n - 1)], timeframe);
    // The latest period with rows before the last bar's own period.
    std::optional<int64_t> ref;
    // Looks at all rows and keeps the largest key below the last one, so gaps do not matter: for a
    // Monday bar without weekend rows it finds Friday.
    for (int64_t i = n - 1; i >= 0; --i) {
        if (days[size_t(i)] == NO_DAY) continue;
        const int64_t key = period_key(days[size_t(i)], timeframe);
        if (key < last_key && (!ref || key > *ref)) ref = key;
    }
    if (!ref) return {};
    double hi = -std::numeric_limits<double>::infinity(), lo = std::numeric_limits<double>::infinity(), last = NaN;
    for (int64_t i = 0; i < n; ++i) {
        if (days[size_t(i)] == NO_DAY || period_key(days[size_t(i)], timeframe) != *ref) continue;
        if (h.present(i)) hi = std::max(hi, h.values[size_t(i)]);
        if (l.present(i)) lo = std::min(lo, l.values[size_t(i)]);
        // Overwritten on each row of the period, so the last present close remains.
        if (c.present(i)) last = c.values[size_t(i)];
    }
    const double range = hi - lo;
    // Camarilla levels are measured from the close, not from PP. High 110, low 100 and close 105
    // give R4 = 105 + 10 * 1.1 / 2 = 110.5.
    if (pivot_type == "Camarilla") {
        const double pp = (hi + lo + last) / 3.0;
        return {{"PP", pp},
                {"R1", last + range * 1.1 / 12},
                {"R2", last + range * 1.1 / 6},
                {"R3", last + range * 1.1 / 4},
                {"R4", last + range * 1.1 / 2},
                {"S1", last - range * 1.1 / 12},
                {"S2", last - range * 1.1 / 6},
                {"S3", last - range * 1.1 / 4},
                {"S4", last - range * 1.1 / 2}};
    }
    // Fibonacci levels are fractions of the range around PP: the same bar has PP 105 and R1 = 105
    // + 3.82 = 108.82.
    if (pivot_type == "Fibonacci") {
        const double pp = (hi + lo + last) / 3.0;
        return {{"PP", pp},
                {"R1", pp + 0.382 * range},
                {"R2", pp + 0.618 * range},
                {"R3", pp + 1.0 * range},
                {"S1", pp - 0.382 * range},
                {"S2", pp - 0.618 * range},
                {"S3", pp - 1.0 * range}};
    }
    // Woodie weighs the close twice; its other levels follow the Classic formulas from its own PP.
    const double pp = pivot_type == "Woodie" ? (hi + lo + 2.0 * last) / 4.0 : (hi + lo + last) / 3.0;
    // Any type not matched above ends here with the Classic PP. The same bar gives R1 110, R2 115,
    // R3 120 and S1 100, S2 95, S3 90.
    return {{"PP", pp},          {"R1", 2 * pp - lo}, {"R2", pp + range},        {"R3", hi + 2 * (pp - lo)},
            {"S1", 2 * pp - hi}, {"S2", pp - range},  {"S3", lo - 2 * (hi - pp)}};
}

}  // namespace tessaro::indicators
