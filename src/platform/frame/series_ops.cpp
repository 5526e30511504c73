#include "platform/frame/series_ops.h"

#include "platform/base/error.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

namespace tessaro::frame {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

void check_window(int64_t window) {
    if (window < 1) throw Error("Cửa sổ phải lớn hơn 0: " + std::to_string(window));
}

// Counts of the kinds of value inside a moving window, so a window's result is decided in O(1).
struct WindowKinds {
    int64_t missing = 0, nan = 0, pos_inf = 0, neg_inf = 0;
    void count(const FloatSeries& a, int64_t i, int sign) {
        if (a.present(i) && std::isfinite(a.values[size_t(i)])) return;
        if (!a.present(i)) {
            missing += sign;
            return;
        }
        const double v = a.values[size_t(i)];
        if (std::isnan(v))
            nan += sign;
        else if (std::isinf(v))
            (v > 0 ? pos_inf : neg_inf) += sign;
    }
    bool finite_only() const { return nan == 0 && pos_inf == 0 && neg_inf == 0; }
    // The mean of a window that holds a non-finite value.
    double non_finite_mean() const {
        if (nan > 0 || (pos_inf > 0 && neg_inf > 0)) return NaN;
        return pos_inf > 0 ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
    }
};

template <class Binary>
FloatSeries zip(const FloatSeries& a, const FloatSeries& b, Binary op) {
    if (a.size() != b.size()) throw Error("Độ dài chuỗi không khớp");
    FloatSeries out(a.size(), NaN, false);
    for (int64_t i = 0; i < a.size(); ++i)
        if (a.present(i) && b.present(i)) out.set(i, op(a.values[size_t(i)], b.values[size_t(i)]));
    return out;
}

template <class Unary>
FloatSeries map(FloatSeries a, Unary op) {
    for (int64_t i = 0; i < a.size(); ++i)
        if (a.present(i)) a.values[size_t(i)] = op(a.values[size_t(i)]);
    return a;
}

// Min or max over a window with a monotonic deque of the non-NaN present values.
template <class Better>
FloatSeries rolling_extreme(const FloatSeries& a, int64_t window, Better better) {
    check_window(window);
    const int64_t n = a.size();
    FloatSeries out(n, NaN, false);
    std::deque<int64_t> order;
    int64_t last_missing = -1, last_nan = -1;
    for (int64_t i = 0; i < n; ++i) {
        if (!a.present(i)) {
            last_missing = i;
        } else if (std::isnan(a.values[size_t(i)])) {
            last_nan = i;
        } else {
            const double v = a.values[size_t(i)];
            while (!order.empty() && !better(a.values[size_t(order.back())], v)) order.pop_back();
            order.push_back(i);
        }
        const int64_t first = i - window + 1;
        while (!order.empty() && order.front() < first) order.pop_front();
        if (first < 0 || last_missing >= first) continue;
        out.set(i, last_nan >= first ? NaN : a.values[size_t(order.front())]);
    }
    return out;
}

}  // namespace

FloatSeries::FloatSeries(int64_t n, double fill, bool present)
    : values(size_t(n), present ? fill : NaN), valid(size_t(n), present ? 1 : 0) {}

FloatSeries FloatSeries::from_column(const Column& column) {
    const int64_t n = column.size();
    const TypeId id = column.type().id;
    const bool is_f64 = id == TypeId::Float64, is_f32 = id == TypeId::Float32;
    if (!is_f64 && !is_f32 && !column.type().is_integer() && !column.type().is_datetime() && id != TypeId::Bool &&
        id != TypeId::Date)
        throw Error("Cột không phải số: " + column.name());
    FloatSeries out;
    out.values.resize(size_t(n));
    if (is_f64) {
        const auto v = column.f64();
        std::copy(v.begin(), v.end(), out.values.begin());  // null slots already hold NaN
    } else if (is_f32) {
        const auto v = column.f32();
        std::copy(v.begin(), v.end(), out.values.begin());
    } else {
        for (int64_t i = 0; i < n; ++i) out.values[size_t(i)] = column.as_double(i);
    }
    out.valid.assign(size_t(n), 1);
    if (column.null_count() > 0)
        for (int64_t i = 0; i < n; ++i)
            if (column.is_null(i)) out.set_missing(i);
    return out;
}

FloatSeries FloatSeries::from_values(std::vector<double> values) {
    FloatSeries out;
    out.valid.assign(values.size(), 1);
    out.values = std::move(values);
    return out;
}

void FloatSeries::set_missing(int64_t i) {
    values[size_t(i)] = NaN;
    valid[size_t(i)] = 0;
}

void FloatSeries::set(int64_t i, double value) {
    values[size_t(i)] = value;
    valid[size_t(i)] = 1;
}

namespace {

// The validity bitmap of the flags, or none when every value is present.
std::shared_ptr<const Bitmap> bitmap_of(const std::vector<uint8_t>& valid) {
    if (std::find(valid.begin(), valid.end(), uint8_t(0)) == valid.end()) return nullptr;
    auto bits = std::make_shared<Bitmap>(bitmap_all(int64_t(valid.size()), false));
    for (size_t i = 0; i < valid.size(); ++i)
        if (valid[i]) bitmap_set(*bits, int64_t(i), true);
    return bits;
}

}  // namespace

Column FloatSeries::to_float64(std::string name) const& {
    return Column::from_buffer<double>(std::move(name), DataType::float64(),
                                       std::make_shared<const std::vector<double>>(values), bitmap_of(valid));
}

Column FloatSeries::to_float64(std::string name) && {
    std::shared_ptr<const Bitmap> bits = bitmap_of(valid);
    return Column::from_buffer<double>(std::move(name), DataType::float64(),
                                       std::make_shared<const std::vector<double>>(std::move(values)), std::move(bits));
}

Column FloatSeries::to_float32(std::string name) const {
    auto narrow = std::make_shared<std::vector<float>>(values.begin(), values.end());
    for (size_t i = 0; i < valid.size(); ++i)
        if (!valid[i]) (*narrow)[i] = std::numeric_limits<float>::quiet_NaN();
    return Column::from_buffer<float>(std::move(name), DataType::float32(), std::move(narrow), bitmap_of(valid));
}

FloatSeries add(const FloatSeries& a, const FloatSeries& b) {
    return zip(a, b, [](double x, double y) { return x + y; });
}
FloatSeries sub(const FloatSeries& a, const FloatSeries& b) {
    return zip(a, b, [](double x, double y) { return x - y; });
}
FloatSeries mul(FloatSeries a, double factor) {
    return map(std::move(a), [factor](double x) { return x * factor; });
}
FloatSeries abs(FloatSeries a) {
    return map(std::move(a), [](double x) { return std::fabs(x); });
}
FloatSeries clip_lower(FloatSeries a, double floor) {
    return map(std::move(a), [floor](double x) { return x < floor ? floor : x; });
}

FloatSeries fill_nan(FloatSeries a, double value) {
    return map(std::move(a), [value](double x) { return std::isnan(x) ? value : x; });
}

FloatSeries fill_missing(FloatSeries a, double value) {
    for (int64_t i = 0; i < a.size(); ++i)
        if (!a.present(i)) a.set(i, value);
    return a;
}

namespace {

// Running sums of (x - shift) and (x - shift)^2 over the finite values of a moving window. Every
// `window` rows they are summed afresh around the window's own mean, so rounding never builds
// up over a long series and the squares stay small next to the spread (O(1) amortised per row;
// a rarer rebase lets the deviation of a flat window drift visibly above 0).
class WindowSums {
public:
    WindowSums(const FloatSeries& a, int64_t window) : _a(a), _window(window) {}

    // Moves the window to end at row i.
    void advance(int64_t i) {
        _kinds.count(_a, i, +1);
        const int64_t drop = i - _window;
        if (drop >= 0) _kinds.count(_a, drop, -1);
        if (++_since_rebase >= _window) {
            _since_rebase = 0;
            rebase(i);
            return;
        }
        add(i, +1);
        if (drop >= 0) add(drop, -1);
    }
    const WindowKinds& kinds() const { return _kinds; }
    double mean() const { return _shift + _sum / double(_window); }
    // Sum of squared deviations from the window mean.
    double squared_deviations() const { return std::max(0.0, _sq - _sum * _sum / double(_window)); }

private:
    bool finite(int64_t i) const { return _a.present(i) && std::isfinite(_a.values[size_t(i)]); }
    void add(int64_t i, int sign) {
        if (!finite(i)) return;
        const double d = _a.values[size_t(i)] - _shift;
        _sum += sign * d;
        _sq += sign * d * d;
    }
    void rebase(int64_t end) {
        const int64_t first = std::max<int64_t>(0, end - _window + 1);
        double total = 0;
        int64_t count = 0;
        for (int64_t j = first; j <= end; ++j)
            if (finite(j)) total += _a.values[size_t(j)], ++count;
        _shift = count > 0 ? total / double(count) : 0.0;
        _sum = _sq = 0;
        for (int64_t j = first; j <= end; ++j) add(j, +1);
    }

    const FloatSeries& _a;
    int64_t _window;
    int64_t _since_rebase = 0;
    WindowKinds _kinds;
    double _shift = 0, _sum = 0, _sq = 0;
};

}  // namespace

FloatSeries rolling_mean(const FloatSeries& a, int64_t window) {
    check_window(window);
    const int64_t n = a.size();
    FloatSeries out(n, NaN, false);
    WindowKinds kinds;
    // A running sum of the finite values: its rounding stays near the values' own precision
    // (unlike a running sum of squares, which the deviation re-sums once per window).
    double sum = 0;
    const double* v = a.values.data();
    for (int64_t i = 0; i < n; ++i) {
        kinds.count(a, i, +1);
        if (a.present(i) && std::isfinite(v[i])) sum += v[i];
        const int64_t drop = i - window;
        if (drop >= 0) {
            kinds.count(a, drop, -1);
            if (a.present(drop) && std::isfinite(v[drop])) sum -= v[drop];
        }
        if (i + 1 < window || kinds.missing > 0) continue;
        out.set(i, kinds.finite_only() ? sum / double(window) : kinds.non_finite_mean());
    }
    return out;
}

MeanAndStd rolling_mean_std(const FloatSeries& a, int64_t window, int ddof) {
    check_window(window);
    const int64_t n = a.size();
    MeanAndStd out{FloatSeries(n, NaN, false), FloatSeries(n, NaN, false)};
    WindowSums sums(a, window);
    const double divisor = double(window - ddof);
    for (int64_t i = 0; i < n; ++i) {
        sums.advance(i);
        if (i + 1 < window || sums.kinds().missing > 0) continue;
        if (!sums.kinds().finite_only()) {
            out.mean.set(i, sums.kinds().non_finite_mean());
            out.std.set(i, NaN);
            continue;
        }
        out.mean.set(i, sums.mean());
        out.std.set(i, divisor > 0 ? std::sqrt(sums.squared_deviations() / divisor) : NaN);
    }
    return out;
}

FloatSeries rolling_std(const FloatSeries& a, int64_t window, int ddof) {
    return rolling_mean_std(a, window, ddof).std;
}

FloatSeries rolling_min(const FloatSeries& a, int64_t window) {
    return rolling_extreme(a, window, [](double kept, double v) { return kept < v; });
}

FloatSeries rolling_max(const FloatSeries& a, int64_t window) {
    return rolling_extreme(a, window, [](double kept, double v) { return kept > v; });
}

FloatSeries ewm_mean(const FloatSeries& a, double alpha, int64_t min_periods) {
    const int64_t n = a.size();
    FloatSeries out(n, NaN, false);
    double y = NaN;
    int64_t seen = 0;
    for (int64_t i = 0; i < n; ++i) {
        if (!a.present(i)) continue;
        const double x = a.values[size_t(i)];
        y = seen == 0 ? x : alpha * x + (1.0 - alpha) * y;
        ++seen;
        if (seen >= min_periods) out.set(i, y);
    }
    return out;
}

FloatSeries shift(const FloatSeries& a, int64_t periods) {
    const int64_t n = a.size();
    FloatSeries out(n, NaN, false);
    for (int64_t i = 0; i < n; ++i) {
        const int64_t src = i - periods;
        if (src >= 0 && src < n && a.present(src)) out.set(i, a.values[size_t(src)]);
    }
    return out;
}

FloatSeries diff(const FloatSeries& a, int64_t periods) { return sub(a, shift(a, periods)); }

std::vector<int64_t> day_keys(const Column& datetime) {
    if (!datetime.type().is_datetime()) throw Error("Cột không phải thời gian: " + datetime.name());
    const int64_t per_day = units_per_second(datetime.type().unit) * 86400;
    const auto values = datetime.i64();
    std::vector<int64_t> keys(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        if (datetime.is_null(int64_t(i))) {
            keys[i] = std::numeric_limits<int64_t>::min();
            continue;
        }
        const int64_t v = values[i];
        keys[i] = v / per_day - ((v % per_day) < 0 ? 1 : 0);
    }
    return keys;
}

std::vector<double> linspace(double lo, double hi, int64_t count) {
    std::vector<double> out;
    if (count <= 0) return out;
    out.resize(size_t(count));
    if (count == 1) {
        out[0] = lo;
        return out;
    }
    const double step = (hi - lo) / double(count - 1);
    for (int64_t i = 0; i < count; ++i) out[size_t(i)] = lo + step * double(i);
    out.back() = hi;
    return out;
}

std::vector<double> histogram(const FloatSeries& values, const FloatSeries& weights, const std::vector<double>& edges) {
    if (values.size() != weights.size()) throw Error("Độ dài chuỗi không khớp");
    if (edges.size() < 2) return {};
    const size_t bins = edges.size() - 1;
    std::vector<double> sums(bins, 0.0);
    for (int64_t i = 0; i < values.size(); ++i) {
        if (!values.present(i)) continue;
        const double v = values.values[size_t(i)];
        if (!(v >= edges.front() && v <= edges.back())) continue;
        size_t bin = size_t(std::upper_bound(edges.begin(), edges.end(), v) - edges.begin());
        bin = bin == 0 ? 0 : std::min(bin - 1, bins - 1);
        const double w = weights.present(i) && !std::isnan(weights.values[size_t(i)]) ? weights.values[size_t(i)] : 0.0;
        sums[bin] += w;
    }
    return sums;
}

}  // namespace tessaro::frame
