#pragma once
// The rolling and recursive series operations in streaming form: one row after another, over any
// read access to values (a FloatSeries, or a float column's own buffer when it holds no null), so
// that a calculation can run several of them in one pass and write its results straight into
// their columns. The whole-series operations of series_ops.h are these steps run over a
// FloatSeries, so both give the same values to the bit.
//
// Read access (`In`): `size()`, `present(i)` and `value(i)` (NaN, or anything, where missing).
// Rows are stepped in order from 0 (or from the first row a rolling step is given).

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

// Sums over a window of `window` rows that depend only on the window's values and on where it
// lies, never on the rows before it. The rows fall into blocks of `window` rows that start at
// multiples of `window`, so a window is the tail of one block followed by the head of the next (or
// one whole block): the head is summed as its rows come in, the tails of the block before once,
// backwards, when the head's first row comes. Both are summed as deviations from that first row,
// which lies in every window the sums serve, so a window of equal values deviates by exactly 0
// and its mean is that value. Rounding never carries from one window to the next, and sums
// started at a later row give the same results to the bit from their first full window on. O(1)
// amortised per row, O(window) memory.
template <class In, bool Squares>
class WindowSums {
public:
    WindowSums(const In& in, int64_t window, int64_t first)
        : _in(in),
          _window(window),
          _next_block(first - first % window + window),
          _tail(size_t(window) + 1),
          _tail_squares(Squares ? size_t(window) + 1 : 0) {}

    // Takes row `i` (rows in order from `first`). A missing or non-finite row may take any value:
    // the windows that hold it are decided by their kinds, and no other window reads it.
    [[gnu::always_inline]] void take(int64_t i, double v) {
        if (_taken == 0 || i == _next_block) [[unlikely]]
            start_block(i, v);
        ++_taken;
        const double d = v - _base;
        _head += d;
        if constexpr (Squares) _head_squares += d * d;
    }

    // Over the full window ending at the last row taken: its mean, and the sum of the squared
    // deviations from that mean.
    double mean() const { return _base + (_head + _tail[size_t(_taken)]) * _inverse; }
    double squared_deviations() const
        requires Squares
    {
        const double sum = _head + _tail[size_t(_taken)];
        return _head_squares + _tail_squares[size_t(_taken)] - sum * sum * _inverse;
    }

private:
    void start_block(int64_t i, double v) {
        _base = v;
        if (_taken > 0)
            block_tails(_in, i, _window, _window - _taken, v, _tail.data(), Squares ? _tail_squares.data() : nullptr);
        if (i >= _next_block) _next_block += _window;
        _taken = 0;
        _head = _head_squares = 0;
    }
    // The rows `next` - `window` + `from` to `next` - 1 (a first block may start late) as
    // deviations from `base`, summed from the end: by the offset a window starts at, the rest of
    // the block's sum (and sum of squares). A non-finite base makes them NaN, but every window
    // that reads them holds the base and is decided by its kinds. The values are read again rather
    // than kept as they come in, since a store to a buffer of doubles in the step would keep the
    // running sums out of registers.
    static void block_tails(const In& in, int64_t next, int64_t window, int64_t from, double base, double* tail,
                            double* tail_squares) {
        auto deviation = [&](int64_t k) {
            const int64_t row = next - window + k;
            return (in.present(row) ? in.value(row) : STEP_NAN) - base;
        };
        double sum = 0, squares = 0;
        tail[window] = 0;
        if constexpr (Squares) tail_squares[window] = 0;
        // Two rows a step, each pair summed first, so the running sum waits on one addition per
        // pair rather than per row.
        int64_t k = window - 1;
        for (; k - 1 >= from; k -= 2) {
            const double upper = deviation(k), lower = deviation(k - 1);
            tail[k] = sum + upper;
            sum += upper + lower;
            tail[k - 1] = sum;
            if constexpr (Squares) {
                tail_squares[k] = squares + upper * upper;
                squares += upper * upper + lower * lower;
                tail_squares[k - 1] = squares;
            }
        }
        if (k >= from) {
            const double d = deviation(k);
            tail[k] = sum + d;
            if constexpr (Squares) tail_squares[k] = squares + d * d;
        }
    }

    const In& _in;
    int64_t _window;
    double _inverse = 1.0 / double(_window);  // a multiplication a row is cheaper than a division
    int64_t _next_block;  // the first row of the next block
    int64_t _taken = 0;   // rows of the current block taken so far
    std::vector<double> _tail, _tail_squares;  // by the offset a window starts at in the block before
    double _base = 0;                          // the first value of the current block
    double _head = 0, _head_squares = 0;
};

// The last `window` rows stepped from `first`: the kinds of their values and their sums.
template <class In, bool Squares>
class RollingWindow {
public:
    RollingWindow(const In& in, int64_t window, int64_t first)
        : _in(in), _window((check_window(window), window)), _first(first), sums(in, window, first) {}

    // Takes row `i`; true once the window is full. Inlined even where it grows the caller's loop:
    // as a call it would keep the sums in memory.
    [[gnu::always_inline]] bool advance(int64_t i) {
        const bool present = _in.present(i);
        const double v = present ? _in.value(i) : STEP_NAN;
        kinds.count(present, v, +1);
        sums.take(i, v);
        const int64_t drop = i - _window;
        if (drop >= _first) {
            const bool dropped_present = _in.present(drop);
            kinds.count(dropped_present, dropped_present ? _in.value(drop) : STEP_NAN, -1);
        }
        return i - _first + 1 >= _window;
    }

private:
    const In& _in;
    int64_t _window;
    int64_t _first;

public:
    WindowKinds kinds;
    WindowSums<In, Squares> sums;
};

}  // namespace detail

// The mean of the last `window` rows (window sums of detail::WindowSums). Rows are stepped in order
// from `first`; the rows before it are not read.
template <class In>
class RollingMean {
public:
    RollingMean(const In& in, int64_t window, int64_t first = 0) : _window(in, window, first) {}

    // False while the window is not full or holds a missing value; a NaN in it gives NaN, and
    // infinities follow the arithmetic.
    [[gnu::always_inline]] bool step(int64_t i, double& mean) {
        if (!_window.advance(i)) return false;
        const detail::WindowKinds& kinds = _window.kinds;
        if (kinds.unusual == 0) [[likely]] {
            mean = _window.sums.mean();
            return true;
        }
        if (kinds.missing > 0) return false;
        mean = kinds.non_finite_mean();
        return true;
    }

private:
    detail::RollingWindow<In, false> _window;
};

// The mean and the standard deviation (divisor window - ddof) of the last `window` rows, from the
// window sums of detail::WindowSums (deviations from a row of the window, so the squares stay
// small next to the spread and a window of equal values has a deviation of exactly 0).
template <class In>
class RollingMeanStd {
public:
    RollingMeanStd(const In& in, int64_t window, int ddof, int64_t first = 0)
        : _window(in, window, first), _divisor(double(window - ddof)) {}

    // False while the window is not full or holds a missing value.
    [[gnu::always_inline]] bool step(int64_t i, double& mean, double& std) {
        if (!_window.advance(i)) return false;
        const detail::WindowKinds& kinds = _window.kinds;
        if (kinds.unusual != 0) [[unlikely]] {
            if (kinds.missing > 0) return false;
            mean = kinds.non_finite_mean();
            std = detail::STEP_NAN;
            return true;
        }
        mean = _window.sums.mean();
        std = _divisor > 0 ? std::sqrt(std::max(0.0, _window.sums.squared_deviations()) / _divisor)
                           : detail::STEP_NAN;
        return true;
    }

private:
    detail::RollingWindow<In, true> _window;
    double _divisor;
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
