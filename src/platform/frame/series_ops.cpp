/*
 * Computes on numeric series held as doubles beside a presence flag per slot, and converts them
 * from and to columns. A missing slot holds NaN with flag 0, but a present slot may hold NaN as
 * well, so the flags decide what is missing. Rolling and exponential results come from stepper
 * objects fed in ascending index order; a slot for which they yield nothing stays missing. The
 * rest derives day numbers from date-times, spaces values evenly and sums weights into bins.
 */
#include "platform/frame/series_ops.h"

#include "platform/base/error.h"
#include "platform/frame/series_steps.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace tessaro::frame {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The result starts all missing and a slot is set only where both inputs are present: {1, missing}
// plus {2, 3} gives {3, missing}.
template <class Binary>
FloatSeries zip(const FloatSeries& a, const FloatSeries& b, Binary op) {
    if (a.size() != b.size()) throw Error("Độ dài chuỗi không khớp");
    FloatSeries out(a.size(), NaN, false);
    for (int64_t i = 0; i < a.size(); ++i)
        if (a.present(i) && b.present(i)) out.set(i, op(a.values[size_t(i)], b.values[size_t(i)]));
    return out;
}

// Takes the series by value, so a caller that moves it in has its storage reused. Flags are left
// alone: a present slot stays present even if op returns NaN.
template <class Unary>
FloatSeries map(FloatSeries a, Unary op) {
    for (int64_t i = 0; i < a.size(); ++i)
        if (a.present(i)) a.values[size_t(i)] = op(a.values[size_t(i)]);
    return a;
}

}  // namespace

// With present false the fill is ignored, so missing slots hold NaN from the start.
FloatSeries::FloatSeries(int64_t n, double fill, bool present)
    : values(size_t(n), present ? fill : NaN), valid(size_t(n), present ? 1 : 0) {}

void FloatSeries::check_numeric(const Column& column) {
    const TypeId id = column.type().id;
    if (id != TypeId::Float64 && id != TypeId::Float32 && !column.type().is_integer() &&
        !column.type().is_datetime() && id != TypeId::Bool && id != TypeId::Date)
        throw Error("Cột không phải số: " + column.name());
}

// Copies the values first and then marks the nulls, so set_missing overwrites whatever number a
// null slot yielded. A NaN that is not null stays present. Integers beyond 2^53 in magnitude may
// be rounded, as a double cannot hold each of them.
FloatSeries FloatSeries::from_column(const Column& column) {
    check_numeric(column);
    const int64_t n = column.size();
    const TypeId id = column.type().id;
    const bool is_f64 = id == TypeId::Float64, is_f32 = id == TypeId::Float32;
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
    // The size has to be read before the vector is moved away.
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

// Copies the values, since the series stays usable afterwards.
Column FloatSeries::to_float64(std::string name) const& {
    return Column::from_buffer<double>(std::move(name), DataType::float64(),
                                       std::make_shared<const std::vector<double>>(values), bitmap_of(valid));
}

// Hands the value buffer over without copying. The series is left with its flags but without its
// values, so it must not be read afterwards.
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
// A NaN compares false with the floor and passes through unchanged.
FloatSeries clip_lower(FloatSeries a, double floor) {
    return map(std::move(a), [floor](double x) { return x < floor ? floor : x; });
}

// Replaces NaN in present slots only; missing ones remain missing. fill_missing does the reverse
// and keeps a present NaN.
FloatSeries fill_nan(FloatSeries a, double value) {
    return map(std::move(a), [value](double x) { return std::isnan(x) ? value : x; });
}

FloatSeries fill_missing(FloatSeries a, double value) {
    for (int64_t i = 0; i < a.size(); ++i)
        if (!a.present(i)) a.set(i, value);
    return a;
}

namespace detail {

void check_window(int64_t window) {
    if (window < 1) throw Error("Cửa sổ phải lớn hơn 0: " + std::to_string(window));
}

}  // namespace detail

// The stepper is fed each index, missing slots included, and mean is used only when step() returns
// true.
FloatSeries rolling_mean(const FloatSeries& a, int64_t window) {
    RollingMean<FloatSeries> step(a, window);
    FloatSeries out(a.size(), NaN, false);
    double mean = 0;
    for (int64_t i = 0; i < a.size(); ++i)
        if (step.step(i, mean)) out.set(i, mean);
    return out;
}

// Both results are set or skipped together, so they share the same missing slots.
MeanAndStd rolling_mean_std(const FloatSeries& a, int64_t window, int ddof) {
    RollingMeanStd<FloatSeries> step(a, window, ddof);
    const int64_t n = a.size();
    MeanAndStd out{FloatSeries(n, NaN, false), FloatSeries(n, NaN, false)};
    double mean = 0, std = 0;
    for (int64_t i = 0; i < n; ++i) {
        if (!step.step(i, mean, std)) continue;
        out.mean.set(i, mean);
        out.std.set(i, std);
    }
    return out;
}

FloatSeries rolling_std(const FloatSeries& a, int64_t window, int ddof) {
    return rolling_mean_std(a, window, ddof).std;
}

namespace {

// Better picks the extreme: std::less keeps the smallest value, std::greater the largest.
template <class Better>
FloatSeries rolling_extreme(const FloatSeries& a, int64_t window) {
    RollingExtreme<FloatSeries, Better> step(a, window);
    FloatSeries out(a.size(), NaN, false);
    double extreme = 0;
    for (int64_t i = 0; i < a.size(); ++i)
        if (step.step(i, extreme)) out.set(i, extreme);
    return out;
}

}  // namespace

FloatSeries rolling_min(const FloatSeries& a, int64_t window) { return rolling_extreme<std::less<>>(a, window); }

FloatSeries rolling_max(const FloatSeries& a, int64_t window) { return rolling_extreme<std::greater<>>(a, window); }

// A missing slot is not pushed, so the mean carries over the gap unchanged while the output there
// is missing. The count is compared after the push, so the current value is included.
FloatSeries ewm_mean(const FloatSeries& a, double alpha, int64_t min_periods) {
    const int64_t n = a.size();
    FloatSeries out(n, NaN, false);
    ExponentialMean mean(alpha);
    for (int64_t i = 0; i < n; ++i) {
        if (!a.present(i)) continue;
        const double y = mean.push(a.values[size_t(i)]);
        if (mean.seen() >= min_periods) out.set(i, y);
    }
    return out;
}

// A positive period moves values to later slots: {1, 2, 3} by 1 gives {missing, 1, 2}, and by -1
// gives {2, 3, missing}.
FloatSeries shift(const FloatSeries& a, int64_t periods) {
    const int64_t n = a.size();
    FloatSeries out(n, NaN, false);
    for (int64_t i = 0; i < n; ++i) {
        const int64_t src = i - periods;
        if (src >= 0 && src < n && a.present(src)) out.set(i, a.values[size_t(src)]);
    }
    return out;
}

// Slots without a partner come out missing: {1, 4, 9} with period 1 gives {missing, 3, 5}.
FloatSeries diff(const FloatSeries& a, int64_t periods) { return sub(a, shift(a, periods)); }

std::vector<int64_t> day_keys(const Column& datetime) {
    if (!datetime.type().is_datetime()) throw Error("Cột không phải thời gian: " + datetime.name());
    const int64_t per_day = units_per_second(datetime.type().unit) * 86400;
    const auto values = datetime.i64();
    std::vector<int64_t> keys(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        if (datetime.is_null(int64_t(i))) {
            // Nulls share one key, which no real day can reach because values are divided by at
            // least a day's units.
            keys[i] = std::numeric_limits<int64_t>::min();
            continue;
        }
        const int64_t v = values[i];
        // Division truncates toward zero, so a negative remainder needs one day less to round
        // down. With per_day 86400, -1 gives 0 - 1 = -1, -86400 gives -1 - 0 = -1, and 86399 gives
        // 0.
        keys[i] = v / per_day - ((v % per_day) < 0 ? 1 : 0);
    }
    return keys;
}

std::vector<double> linspace(double lo, double hi, int64_t count) {
    std::vector<double> out;
    if (count <= 0) return out;
    out.resize(size_t(count));
    // Handled apart because the step below divides by count - 1.
    if (count == 1) {
        out[0] = lo;
        return out;
    }
    const double step = (hi - lo) / double(count - 1);
    for (int64_t i = 0; i < count; ++i) out[size_t(i)] = lo + step * double(i);
    // Rounding in lo + step * i could miss the upper end, so it is written exactly.
    out.back() = hi;
    return out;
}

// Edges must ascend, as the bin is found by binary search; n edges make n - 1 bins. Each bin
// includes its lower edge, and the last one its upper edge too.
std::vector<double> histogram(const FloatSeries& values, const FloatSeries& weights, const std::vector<double>& edges) {
    if (values.size() != weights.size()) throw Error("Độ dài chuỗi không khớp");
    if (edges.size() < 2) return {};
    const size_t bins = edges.size() - 1;
    std::vector<double> sums(bins, 0.0);
    for (int64_t i = 0; i < values.size(); ++i) {
        if (!values.present(i)) continue;
        const double v = values.values[size_t(i)];
        // Written as a negated range test so that NaN is skipped along with values outside the
        // edges.
        if (!(v >= edges.front() && v <= edges.back())) continue;
        size_t bin = size_t(std::upper_bound(edges.begin(), edges.end(), v) - edges.begin());
        // For edges {0, 1, 2}, v = 1 finds position 2 and lands in bin 1; v = 2 finds position 3,
        // and the min brings it back from 2 to bin 1.
        bin = bin == 0 ? 0 : std::min(bin - 1, bins - 1);
        // A missing or NaN weight adds 0, which keeps it from turning the whole bin into NaN.
        const double w = weights.present(i) && !std::isnan(weights.values[size_t(i)]) ? weights.values[size_t(i)] : 0.0;
        sums[bin] += w;
    }
    return sums;
}

}  // namespace tessaro::frame
