#pragma once
// Numeric series operations over one column of values: rolling windows, the recursive
// exponential mean, shifts and differences, calendar-day keys and histogram binning. A missing
// value (null) is kept apart from NaN throughout: NaN is a value that arithmetic spreads, a
// missing value is the absence of one, and the replacements below touch only their own kind.
// Every operation is O(N), whatever the window length.

#include "platform/frame/column.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tessaro::frame {

// Float64 values with one validity flag per value (1: present). A missing slot holds NaN in
// `values` so that the array can be handed on as is; `valid` says which NaN are missing.
struct FloatSeries {
    std::vector<double> values;
    std::vector<uint8_t> valid;

    FloatSeries() = default;
    explicit FloatSeries(int64_t n, double fill = 0.0, bool present = true);
    // Numbers, booleans and time counts of any column; nulls stay missing.
    static FloatSeries from_column(const Column& column);
    // Fails with tessaro::Error ("Cột không phải số: <name>") for a column from_column cannot read.
    static void check_numeric(const Column& column);
    // Values with every one present.
    static FloatSeries from_values(std::vector<double> values);

    int64_t size() const { return int64_t(values.size()); }
    bool present(int64_t i) const { return valid[size_t(i)] != 0; }
    double value(int64_t i) const { return values[size_t(i)]; }
    void set_missing(int64_t i);
    void set(int64_t i, double value);

    Column to_float64(std::string name) const&;
    Column to_float64(std::string name) &&;  // hands its values over
    Column to_float32(std::string name) const;
};

// Element-wise: a missing operand gives a missing result; NaN follows IEEE arithmetic. The
// one-operand forms take their operand by value, so a temporary is changed in place.
FloatSeries add(const FloatSeries& a, const FloatSeries& b);
FloatSeries sub(const FloatSeries& a, const FloatSeries& b);
FloatSeries mul(FloatSeries a, double factor);
FloatSeries abs(FloatSeries a);
// Values below `floor` become `floor`; NaN and missing stay.
FloatSeries clip_lower(FloatSeries a, double floor);

// NaN among the present values becomes `value`; missing values stay missing.
FloatSeries fill_nan(FloatSeries a, double value);
// Missing values become `value` (present); NaN stays NaN.
FloatSeries fill_missing(FloatSeries a, double value);

// Windows of `window` rows ending at each row; a row whose window is not full or holds a
// missing value is missing. A NaN in the window makes the result NaN; infinities follow the
// arithmetic (mean) or the comparison (min, max). `window` < 1 fails with tessaro::Error.
FloatSeries rolling_mean(const FloatSeries& a, int64_t window);
// Standard deviation with divisor window - ddof (ddof 0: population).
FloatSeries rolling_std(const FloatSeries& a, int64_t window, int ddof = 0);
// Both at once, in one pass (the Bollinger bands).
struct MeanAndStd {
    FloatSeries mean, std;
};
MeanAndStd rolling_mean_std(const FloatSeries& a, int64_t window, int ddof = 0);
FloatSeries rolling_min(const FloatSeries& a, int64_t window);
FloatSeries rolling_max(const FloatSeries& a, int64_t window);

// Recursive exponential mean without bias adjustment: y = x at the first present value, then
// y = alpha x + (1 - alpha) y_prev. Missing inputs are skipped (the row is missing, the state
// carries on). A row is missing until `min_periods` present values have been seen.
FloatSeries ewm_mean(const FloatSeries& a, double alpha, int64_t min_periods = 1);

// Values moved `periods` rows later (negative: earlier); rows without a source row are missing.
FloatSeries shift(const FloatSeries& a, int64_t periods);
// a[i] - a[i - periods]; the first `periods` rows are missing.
FloatSeries diff(const FloatSeries& a, int64_t periods = 1);

// Calendar-day number of each value of a date-time column (days since 1970-01-01, floor);
// null times give INT64_MIN.
std::vector<int64_t> day_keys(const Column& datetime);

// `edges` evenly spaced from `lo` to `hi`, `bins` + 1 of them.
std::vector<double> linspace(double lo, double hi, int64_t count);
// Sum of `weights` per bin of `edges` (ascending): a value falls in [e_i, e_i+1), the last bin
// also takes its upper edge. Values outside the edges, NaN or missing values add nothing, and
// a missing or NaN weight counts as 0.
std::vector<double> histogram(const FloatSeries& values, const FloatSeries& weights, const std::vector<double>& edges);

}  // namespace tessaro::frame
