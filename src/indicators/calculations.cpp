#include "indicators/calculations.h"

#include "platform/frame/calendar.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>

namespace tessaro::indicators {

using frame::FloatSeries;

namespace {

constexpr double EPS = 1e-10;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

FloatSeries col(const Frame& df, const char* name) { return FloatSeries::from_column(df.column(name)); }

FloatSeries typical_price(const Frame& df) {
    const FloatSeries h = col(df, "high"), l = col(df, "low"), c = col(df, "close");
    return frame::mul(frame::add(frame::add(h, l), c), 1.0 / 3.0);
}

// Element-wise quotient num / (den + EPS), missing where either is missing.
FloatSeries safe_ratio(const FloatSeries& num, const FloatSeries& den) {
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

FloatSeries true_range(const Frame& df) {
    const FloatSeries h = col(df, "high"), l = col(df, "low"), c = col(df, "close");
    const int64_t n = h.size();
    FloatSeries tr(n, NaN, false);
    for (int64_t i = 0; i < n; ++i) {
        if (!h.present(i) || !l.present(i)) continue;
        const double range = h.values[size_t(i)] - l.values[size_t(i)];
        if (i == 0 || !c.present(i - 1)) {
            tr.set(i, range);
            continue;
        }
        const double prev = c.values[size_t(i - 1)];
        const double up = std::fabs(h.values[size_t(i)] - prev), down = std::fabs(l.values[size_t(i)] - prev);
        if (std::isnan(range) || std::isnan(up) || std::isnan(down))
            tr.set(i, NaN);
        else
            tr.set(i, std::max({range, up, down}));
    }
    return tr;
}

Column IndicatorCalculations::_sma(const Frame& df, int period) {
    const FloatSeries close = col(df, "close");
    if (close.size() < period) return FloatSeries(close.size(), 0.0).to_float32("sma");
    return frame::rolling_mean(close, period).to_float32("sma");
}

Column IndicatorCalculations::_ema(const Frame& df, int period) {
    const double alpha = 2.0 / (double(period) + 1.0);
    return frame::fill_nan(frame::ewm_mean(col(df, "close"), alpha), 0.0).to_float64("ema");
}

Column IndicatorCalculations::_vwap(const Frame& df) {
    const FloatSeries tp = typical_price(df);
    const FloatSeries vol = frame::fill_nan(frame::fill_missing(col(df, "volume"), 0.0), 0.0);
    const int64_t n = tp.size();
    std::vector<int64_t> days;
    if (const Column* dt = df.find("datetime")) days = frame::day_keys(*dt);
    FloatSeries out(n, NaN, false);
    double pv = 0, v = 0;
    for (int64_t i = 0; i < n; ++i) {
        if (!days.empty() && i > 0 && days[size_t(i)] != days[size_t(i - 1)]) pv = 0, v = 0;
        if (!tp.present(i)) continue;
        pv += tp.values[size_t(i)] * vol.values[size_t(i)];
        v += vol.values[size_t(i)];
        out.set(i, pv / (v + EPS));
    }
    return out.to_float64("vwap");
}

Column IndicatorCalculations::_obv(const Frame& df) {
    const FloatSeries close = col(df, "close");
    const FloatSeries vol = frame::fill_missing(col(df, "volume"), 0.0);
    const int64_t n = close.size();
    FloatSeries out(n, 0.0);
    double total = 0;
    for (int64_t i = 1; i < n; ++i) {
        // A change that cannot be told (a missing or NaN close) moves nothing.
        if (close.present(i) && close.present(i - 1)) {
            const double change = close.values[size_t(i)] - close.values[size_t(i - 1)];
            if (change > 0)
                total += vol.values[size_t(i)];
            else if (change < 0)
                total -= vol.values[size_t(i)];
        }
        out.set(i, total);
    }
    return out.to_float64("obv");
}

Column IndicatorCalculations::_atr(const Frame& df, int period) {
    const FloatSeries tr = true_range(df);
    if (tr.size() < 2) return zeros(tr.size(), "atr");
    return fill_all(frame::rolling_mean(tr, period), 0.0).to_float64("atr");
}

Column IndicatorCalculations::_cci(const Frame& df, int period) {
    const FloatSeries tp = typical_price(df);
    if (tp.size() < period) return zeros(tp.size(), "cci");
    const FloatSeries m = frame::rolling_mean(tp, period);
    const FloatSeries dev = frame::sub(tp, m);
    const FloatSeries md = frame::mul(frame::rolling_mean(frame::abs(dev), period), 0.015);
    return frame::fill_nan(safe_ratio(dev, md), 0.0).to_float64("cci");
}

Column IndicatorCalculations::_adx(const Frame& df, int period) {
    const FloatSeries h = col(df, "high"), l = col(df, "low");
    const int64_t n = h.size();
    if (n < 2 * int64_t(period)) return zeros(n, "adx");
    const FloatSeries up = frame::diff(h), down = frame::mul(frame::diff(l), -1.0);
    FloatSeries plus_dm(n, NaN, false), minus_dm(n, NaN, false);
    for (int64_t i = 0; i < n; ++i) {
        if (!up.present(i) || !down.present(i)) continue;
        const double u = up.values[size_t(i)], d = down.values[size_t(i)];
        plus_dm.set(i, u > d && u > 0 ? u : 0.0);
        minus_dm.set(i, d > u && d > 0 ? d : 0.0);
    }
    const FloatSeries atr = frame::rolling_mean(true_range(df), period);
    const FloatSeries plus_di = frame::mul(safe_ratio(frame::rolling_mean(plus_dm, period), atr), 100.0);
    const FloatSeries minus_di = frame::mul(safe_ratio(frame::rolling_mean(minus_dm, period), atr), 100.0);
    const FloatSeries dx =
        frame::mul(safe_ratio(frame::abs(frame::sub(plus_di, minus_di)), frame::add(plus_di, minus_di)), 100.0);
    return fill_all(frame::rolling_mean(dx, period), 0.0).to_float64("adx");
}

Column IndicatorCalculations::_rsi(const Frame& df, int period) {
    const FloatSeries close = col(df, "close");
    const int64_t n = close.size();
    if (n <= period) return FloatSeries(n, 50.0).to_float64("rsi");
    // One pass: the close's change split into gain and loss (each clipped at 0), both smoothed
    // by the exponential mean with weight 1/period, which gives a value once `period` changes
    // are in; a missing change leaves the means as they are.
    const double alpha = 1.0 / double(period);
    std::vector<double> rsi(size_t(n), 50.0);
    double gain = 0, loss = 0;
    int64_t seen = 0;
    for (int64_t i = 1; i < n; ++i) {
        if (!close.present(i) || !close.present(i - 1)) continue;
        const double change = close.values[size_t(i)] - close.values[size_t(i - 1)];
        const double up = change < 0 ? 0.0 : change, down = -change < 0 ? 0.0 : -change;  // NaN stays NaN
        gain = seen == 0 ? up : alpha * up + (1.0 - alpha) * gain;
        loss = seen == 0 ? down : alpha * down + (1.0 - alpha) * loss;
        if (++seen < period) continue;
        const double value = 100.0 - 100.0 / (1.0 + gain / (loss + EPS));
        if (!std::isnan(value)) rsi[size_t(i)] = value;
    }
    return FloatSeries::from_values(std::move(rsi)).to_float64("rsi");
}

BollingerSeries IndicatorCalculations::_bollinger(const Frame& df, int period, double k) {
    const FloatSeries close = col(df, "close");
    if (close.size() < period) {
        const FloatSeries none(close.size(), NaN, false);
        return {none.to_float64("middle"), none.to_float64("upper"), none.to_float64("lower")};
    }
    frame::MeanAndStd m = frame::rolling_mean_std(close, period, 0);
    FloatSeries upper = m.mean, lower = m.mean;
    for (int64_t i = 0; i < close.size(); ++i) {
        if (!m.mean.present(i)) continue;
        const double band = k * m.std.values[size_t(i)];
        upper.values[size_t(i)] += band;
        lower.values[size_t(i)] -= band;
    }
    return {std::move(m.mean).to_float64("middle"), std::move(upper).to_float64("upper"),
            std::move(lower).to_float64("lower")};
}

MacdSeries IndicatorCalculations::_macd(const Frame& df, int fast, int slow, int signal) {
    const FloatSeries close = col(df, "close");
    auto ema = [](const FloatSeries& s, int length) { return frame::ewm_mean(s, 2.0 / (double(length) + 1.0)); };
    const FloatSeries line = frame::sub(ema(close, fast), ema(close, slow));
    const FloatSeries sig = ema(line, signal);
    const FloatSeries hist = frame::sub(line, sig);
    return {frame::fill_nan(line, 0.0).to_float64("macd"), frame::fill_nan(sig, 0.0).to_float64("signal"),
            frame::fill_nan(hist, 0.0).to_float64("hist")};
}

StochasticSeries IndicatorCalculations::_stochastic(const Frame& df, int k_period, int d_period) {
    const FloatSeries close = col(df, "close");
    const FloatSeries ll = frame::rolling_min(col(df, "low"), k_period);
    const FloatSeries hh = frame::rolling_max(col(df, "high"), k_period);
    const FloatSeries k = frame::mul(safe_ratio(frame::sub(close, ll), frame::sub(hh, ll)), 100.0);
    const FloatSeries d = frame::rolling_mean(k, d_period);
    return {frame::fill_nan(k, 0.0).to_float64("k"), frame::fill_nan(d, 0.0).to_float64("d")};
}

Column IndicatorCalculations::_williams_r(const Frame& df, int period) {
    const FloatSeries close = col(df, "close");
    const FloatSeries hh = frame::rolling_max(col(df, "high"), period);
    const FloatSeries ll = frame::rolling_min(col(df, "low"), period);
    const FloatSeries r = frame::mul(safe_ratio(frame::sub(hh, close), frame::sub(hh, ll)), -100.0);
    return frame::fill_nan(r, -50.0).to_float64("williams_r");
}

Supertrend IndicatorCalculations::_supertrend(const Frame& df, int period, double multiplier) {
    const FloatSeries h = col(df, "high"), l = col(df, "low"), c = col(df, "close");
    const int64_t n = c.size();
    Supertrend out{std::vector<double>(size_t(n), NaN), std::vector<int>(size_t(n), 0)};
    if (n == 0) return out;
    out.values[0] = 0.0;
    const FloatSeries atr = frame::rolling_mean(true_range(df), period);
    const int64_t first = std::max<int64_t>(1, int64_t(period) - 1);
    double upper = NaN, lower = NaN;
    int trend = 1;
    for (int64_t i = first; i < n; ++i) {
        const double a = atr.present(i) ? atr.values[size_t(i)] : NaN;
        const double mid = (h.values[size_t(i)] + l.values[size_t(i)]) / 2.0;
        const double basic_upper = mid + multiplier * a, basic_lower = mid - multiplier * a;
        if (i == first) {
            upper = basic_upper, lower = basic_lower;
        } else {
            const double prev_close = c.values[size_t(i - 1)];
            const double prev_upper = upper, prev_lower = lower;
            upper = (basic_upper < prev_upper || prev_close > prev_upper || std::isnan(prev_upper)) ? basic_upper
                                                                                                    : prev_upper;
            lower = (basic_lower > prev_lower || prev_close < prev_lower || std::isnan(prev_lower)) ? basic_lower
                                                                                                    : prev_lower;
            const double close = c.values[size_t(i)];
            if (close > prev_upper)
                trend = 1;
            else if (close < prev_lower)
                trend = -1;
        }
        out.trends[size_t(i)] = trend;
        out.values[size_t(i)] = trend == 1 ? lower : upper;
    }
    return out;
}

Ichimoku IndicatorCalculations::_ichimoku(const Frame& df, int tenkan, int kijun, int senkou) {
    const FloatSeries h = col(df, "high"), l = col(df, "low"), c = col(df, "close");
    const FloatSeries t = midpoint(frame::rolling_max(h, tenkan), frame::rolling_min(l, tenkan));
    const FloatSeries k = midpoint(frame::rolling_max(h, kijun), frame::rolling_min(l, kijun));
    const FloatSeries a = frame::shift(midpoint(t, k), kijun);
    const FloatSeries b = frame::shift(midpoint(frame::rolling_max(h, senkou), frame::rolling_min(l, senkou)), kijun);
    const FloatSeries chikou = frame::shift(c, -int64_t(kijun));
    auto out = [](const FloatSeries& s, const char* name) { return frame::fill_nan(s, 0.0).to_float64(name); };
    return {out(t, "tenkan"), out(k, "kijun"), out(a, "span_a"), out(b, "span_b"), out(chikou, "chikou")};
}

std::vector<CloudSegment> IndicatorCalculations::_get_cloud_segments(const std::vector<double>& x,
                                                                     const std::vector<double>& ya,
                                                                     const std::vector<double>& yb) {
    std::vector<CloudSegment> runs;
    const size_t n = std::min({x.size(), ya.size(), yb.size()});
    for (size_t i = 0; i < n; ++i) {
        const int state = ya[i] > yb[i] ? 1 : -1;
        if (runs.empty() || runs.back().state != state) runs.push_back(CloudSegment{{}, {}, {}, state});
        runs.back().x.push_back(x[i]);
        runs.back().a.push_back(ya[i]);
        runs.back().b.push_back(yb[i]);
    }
    return runs;
}

VolumeProfile IndicatorCalculations::_volume_profile(const Frame& df, int num_bars) {
    const FloatSeries close = col(df, "close"), volume = col(df, "volume");
    if (close.size() == 0 || volume.size() == 0 || num_bars < 1) return {};
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (int64_t i = 0; i < close.size(); ++i) {
        if (!close.present(i) || std::isnan(close.values[size_t(i)])) continue;
        lo = std::min(lo, close.values[size_t(i)]);
        hi = std::max(hi, close.values[size_t(i)]);
    }
    if (!(lo < hi) || !std::isfinite(lo) || !std::isfinite(hi)) return {};
    VolumeProfile out;
    out.edges = frame::linspace(lo, hi, int64_t(num_bars) + 1);
    for (size_t i = 0; i + 1 < out.edges.size(); ++i) out.centres.push_back((out.edges[i] + out.edges[i + 1]) / 2.0);
    out.volumes = frame::histogram(close, volume, out.edges);
    return out;
}

namespace {

// The period key of a calendar day for a pivot timeframe: the day, the Monday-based week or the
// month.
int64_t period_key(int64_t day, const std::string& timeframe) {
    if (timeframe == "Weekly") return frame::floor_div(day + 3, 7);  // 1970-01-01 was a Thursday
    if (timeframe == "Monthly") {
        int year = 0;
        unsigned month = 0, dom = 0;
        frame::civil_from_days(day, year, month, dom);
        return int64_t(year) * 12 + int64_t(month) - 1;
    }
    return day;
}

}  // namespace

PivotLevels IndicatorCalculations::_pivot_points(const Frame& df, const std::string& pivot_type,
                                                 const std::string& timeframe) {
    const Column* dt = df.find("datetime");
    if (df.height() < 10 || !dt) return {};
    const FloatSeries h = col(df, "high"), l = col(df, "low"), c = col(df, "close");
    const std::vector<int64_t> days = frame::day_keys(*dt);
    const int64_t n = df.height();
    const int64_t last_key = period_key(days[size_t(n - 1)], timeframe);
    // The latest period with rows before the last bar's own period.
    std::optional<int64_t> ref;
    for (int64_t i = n - 1; i >= 0; --i) {
        if (days[size_t(i)] == std::numeric_limits<int64_t>::min()) continue;
        const int64_t key = period_key(days[size_t(i)], timeframe);
        if (key < last_key && (!ref || key > *ref)) ref = key;
    }
    if (!ref) return {};
    double hi = -std::numeric_limits<double>::infinity(), lo = std::numeric_limits<double>::infinity(), last = NaN;
    for (int64_t i = 0; i < n; ++i) {
        if (days[size_t(i)] == std::numeric_limits<int64_t>::min() || period_key(days[size_t(i)], timeframe) != *ref)
            continue;
        if (h.present(i)) hi = std::max(hi, h.values[size_t(i)]);
        if (l.present(i)) lo = std::min(lo, l.values[size_t(i)]);
        if (c.present(i)) last = c.values[size_t(i)];
    }
    const double pp = (hi + lo + last) / 3.0, range = hi - lo;
    if (pivot_type == "Camarilla") {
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
    if (pivot_type == "Fibonacci") {
        return {{"PP", pp},
                {"R1", pp + 0.382 * range},
                {"R2", pp + 0.618 * range},
                {"R3", pp + 1.0 * range},
                {"S1", pp - 0.382 * range},
                {"S2", pp - 0.618 * range},
                {"S3", pp - 1.0 * range}};
    }
    return {{"PP", pp},          {"R1", 2 * pp - lo}, {"R2", pp + range},        {"R3", hi + 2 * (pp - lo)},
            {"S1", 2 * pp - hi}, {"S2", pp - range},  {"S3", lo - 2 * (hi - pp)}};
}

}  // namespace tessaro::indicators
