#pragma once
// The rolling and recursive series operations in streaming form: one row after another, over any
// read access to values (a FloatSeries, or a float column's own buffer when it holds no null), so
// that a calculation can run several of them in one pass and write its results straight into
// their columns. The whole-series operations of series_ops.h are these steps run over a
// FloatSeries, so both give the same values to the bit.
//
// Read access (`In`): `size()`, `present(i)` and `value(i)` (NaN, or anything, where missing).
// Rows are stepped in order from 0.

#include "platform/frame/column.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace tessaro::frame {

// A float64 or float32 column without nulls, read in place.
template <class T>
class BufferValues {
public:
    explicit BufferValues(const Column& column) : _data(column.values<T>().data()), _size(column.size()) {}

    int64_t size() const { return _size; }
    static constexpr bool present(int64_t) { return true; }
    double value(int64_t i) const { return double(_data[i]); }

private:
    const T* _data;
    int64_t _size;
};

namespace detail {

inline constexpr double STEP_NAN = std::numeric_limits<double>::quiet_NaN();

// Fails with tessaro::Error when `window` is below 1.
void check_window(int64_t window);

// Counts of the kinds of value inside a moving window, so a window's result is decided in O(1).
struct WindowKinds {
    int64_t unusual = 0;  // values that are missing or not finite: the sum of the four below
    int64_t missing = 0, nan = 0, pos_inf = 0, neg_inf = 0;

    // Counts a value coming in (`sign` +1) or going out (-1); true for a present finite value,
    // which a chart's values nearly always are, told by one comparison.
    bool count(bool present, double v, int sign) {
        if (present && std::fabs(v) <= std::numeric_limits<double>::max()) [[likely]]
            return true;
        unusual += sign;
        if (!present)
            missing += sign;
        else if (std::isnan(v))
            nan += sign;
        else
            (v > 0 ? pos_inf : neg_inf) += sign;
        return false;
    }
    bool finite_only() const { return nan == 0 && pos_inf == 0 && neg_inf == 0; }
    // The mean of a window that holds a non-finite value.
    double non_finite_mean() const {
        if (nan > 0 || (pos_inf > 0 && neg_inf > 0)) return STEP_NAN;
        return pos_inf > 0 ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
    }
};

}  // namespace detail

// The mean of the last `window` rows. A running sum of the finite values: its rounding stays near
// the values' own precision.
template <class In>
class RollingMean {
public:
    RollingMean(const In& in, int64_t window) : _in(in), _window(window) { detail::check_window(window); }

    // False while the window is not full or holds a missing value; a NaN in it gives NaN, and
    // infinities follow the arithmetic.
    bool step(int64_t i, double& mean) {
        const bool present = _in.present(i);
        const double v = present ? _in.value(i) : detail::STEP_NAN;
        if (_kinds.count(present, v, +1)) _sum += v;
        const int64_t drop = i - _window;
        if (drop >= 0) {
            const bool dropped_present = _in.present(drop);
            const double d = dropped_present ? _in.value(drop) : detail::STEP_NAN;
            if (_kinds.count(dropped_present, d, -1)) _sum -= d;
        }
        if (i + 1 < _window) return false;
        if (_kinds.unusual == 0) [[likely]] {
            mean = _sum / double(_window);
            return true;
        }
        if (_kinds.missing > 0) return false;
        mean = _kinds.finite_only() ? _sum / double(_window) : _kinds.non_finite_mean();
        return true;
    }

private:
    const In& _in;
    int64_t _window;
    detail::WindowKinds _kinds;
    double _sum = 0;
};

// The mean and the standard deviation (divisor window - ddof) of the last `window` rows. Running
// sums of (x - shift) and (x - shift)^2 over the finite values; every `window` rows they are
// summed afresh around the window's own mean, so rounding never builds up over a long series and
// the squares stay small next to the spread (O(1) amortised per row; a rarer rebase lets the
// deviation of a flat window drift visibly above 0).
template <class In>
class RollingMeanStd {
public:
    RollingMeanStd(const In& in, int64_t window, int ddof)
        : _in(in), _window(window), _divisor(double(window - ddof)) {
        detail::check_window(window);
    }

    // False while the window is not full or holds a missing value.
    bool step(int64_t i, double& mean, double& std) {
        advance(i);
        if (i + 1 < _window) return false;
        if (_kinds.unusual != 0) [[unlikely]] {
            if (_kinds.missing > 0) return false;
            if (!_kinds.finite_only()) {
                mean = _kinds.non_finite_mean();
                std = detail::STEP_NAN;
                return true;
            }
        }
        mean = _shift + _sum / double(_window);
        std = _divisor > 0 ? std::sqrt(std::max(0.0, _sq - _sum * _sum / double(_window)) / _divisor)
                           : detail::STEP_NAN;
        return true;
    }

private:
    bool finite(int64_t i) const { return _in.present(i) && std::isfinite(_in.value(i)); }
    void advance(int64_t i) {
        const bool present = _in.present(i);
        const double v = present ? _in.value(i) : detail::STEP_NAN;
        const bool finite_in = _kinds.count(present, v, +1);
        const int64_t drop = i - _window;
        bool finite_out = false;
        double d = 0;
        if (drop >= 0) {
            const bool dropped_present = _in.present(drop);
            d = dropped_present ? _in.value(drop) : detail::STEP_NAN;
            finite_out = _kinds.count(dropped_present, d, -1);
        }
        if (++_since_rebase >= _window) {
            _since_rebase = 0;
            rebase(i);
            return;
        }
        if (finite_in) add(v, +1);
        if (finite_out) add(d, -1);
    }
    void add(double v, int sign) {
        const double d = v - _shift;
        _sum += sign * d;
        _sq += sign * d * d;
    }
    void rebase(int64_t end) {
        const int64_t first = std::max<int64_t>(0, end - _window + 1);
        double total = 0;
        int64_t count = 0;
        for (int64_t j = first; j <= end; ++j)
            if (finite(j)) total += _in.value(j), ++count;
        _shift = count > 0 ? total / double(count) : 0.0;
        _sum = _sq = 0;
        for (int64_t j = first; j <= end; ++j)
            if (finite(j)) add(_in.value(j), +1);
    }

    const In& _in;
    int64_t _window;
    double _divisor;
    int64_t _since_rebase = 0;
    detail::WindowKinds _kinds;
    double _shift = 0, _sum = 0, _sq = 0;
};

// The least (`Better` is std::less) or greatest (std::greater) value of the last `window` rows,
// from a monotonic queue of the present non-NaN values held in a ring.
template <class In, class Better>
class RollingExtreme {
public:
    RollingExtreme(const In& in, int64_t window) : _in(in), _window(window) {
        detail::check_window(window);
        // At most one entry per row of the window and the row coming in.
        const int64_t entries = std::min(window, in.size()) + 1;
        size_t capacity = 1;
        while (capacity < size_t(entries)) capacity <<= 1;
        _ring.resize(capacity);
        _mask = capacity - 1;
    }

    // False while the window is not full or holds a missing value; a NaN in it gives NaN.
    bool step(int64_t i, double& extreme) {
        if (!_in.present(i)) {
            _last_missing = i;
        } else {
            const double v = _in.value(i);
            if (std::isnan(v)) {
                _last_nan = i;
            } else {
                while (_head != _tail && !_better(_ring[(_tail - 1) & _mask].value, v)) --_tail;
                _ring[_tail++ & _mask] = {i, v};
            }
        }
        const int64_t first = i - _window + 1;
        while (_head != _tail && _ring[_head & _mask].index < first) ++_head;
        if (first < 0 || _last_missing >= first) return false;
        extreme = _last_nan >= first ? detail::STEP_NAN : _ring[_head & _mask].value;
        return true;
    }

private:
    struct Entry {
        int64_t index;
        double value;
    };

    const In& _in;
    int64_t _window;
    Better _better;
    std::vector<Entry> _ring;
    size_t _mask = 0, _head = 0, _tail = 0;
    int64_t _last_missing = -1, _last_nan = -1;
};

// The recursive exponential mean without bias adjustment: the first value, then
// alpha x + (1 - alpha) y_prev. Only present values are pushed.
class ExponentialMean {
public:
    explicit ExponentialMean(double alpha) : _alpha(alpha) {}

    double push(double x) {
        _y = _seen == 0 ? x : _alpha * x + (1.0 - _alpha) * _y;
        ++_seen;
        return _y;
    }
    int64_t seen() const { return _seen; }

private:
    double _alpha;
    double _y = detail::STEP_NAN;
    int64_t _seen = 0;
};

}  // namespace tessaro::frame
