"""A small Polars-compatible frame module shipped with Tessaro.

It is found only when no real ``polars`` can be imported: its folder sits on ``sys.path`` after
site-packages. It offers the subset of the Polars API that the plug-in author guide lists, backed
by numpy arrays and a validity mask; a call outside that subset raises ``AttributeError``.
"""

import datetime as _dt
import math as _math

import numpy as _np

__version__ = "0.1.0-tessaro"
TESSARO_FRAME_MODULE = True


# ---- data types ----------------------------------------------------------------------------

class DataType:
    def __init__(self, name, kind, unit=None):
        self._name = name
        self._kind = kind
        self.time_unit = unit

    def __call__(self, time_unit=None, *args, **kwargs):
        if self._kind == "M":
            return DataType(self._name, "M", time_unit or "us")
        return self

    def __eq__(self, other):
        if isinstance(other, type) and issubclass(other, DataType):
            return False
        return isinstance(other, DataType) and other._name == self._name

    def __hash__(self):
        return hash(self._name)

    def __repr__(self):
        if self._kind == "M" and self.time_unit:
            return "Datetime(time_unit='%s')" % self.time_unit
        return self._name


Float64 = DataType("Float64", "f")
Float32 = DataType("Float32", "f")
Int64 = DataType("Int64", "i")
Int32 = DataType("Int32", "i")
Boolean = DataType("Boolean", "b")
Utf8 = DataType("Utf8", "O")
String = Utf8
Object = DataType("Object", "O")
Datetime = DataType("Datetime", "M", "us")
Null = DataType("Null", "O")


def _dtype_of(array):
    kind = array.dtype.kind
    if kind == "f":
        return Float32 if array.dtype == _np.float32 else Float64
    if kind in "iu":
        return Int32 if array.dtype.itemsize <= 4 and kind == "i" else Int64
    if kind == "b":
        return Boolean
    if kind == "M":
        return DataType("Datetime", "M", _np.datetime_data(array.dtype)[0])
    if kind in "US":
        return Utf8
    return Object


def _numpy_dtype(dtype):
    if dtype == Float64:
        return _np.float64
    if dtype == Float32:
        return _np.float32
    if dtype == Int64:
        return _np.int64
    if dtype == Int32:
        return _np.int32
    if dtype == Boolean:
        return _np.bool_
    if isinstance(dtype, DataType) and dtype._kind == "M":
        return "datetime64[%s]" % (dtype.time_unit or "us")
    return object


# ---- Series ------------------------------------------------------------------------------------

def _from_values(values):
    """An array and a validity mask (None: all valid) from Python values."""
    if isinstance(values, Series):
        return values._data, values._mask
    if isinstance(values, _np.ndarray):
        return values, None
    values = list(values)
    mask = _np.array([v is not None for v in values], dtype=bool)
    present = [v for v in values if v is not None]
    if not present:
        return _np.full(len(values), _np.nan), (mask if len(values) else None)
    if all(isinstance(v, bool) for v in present):
        data = _np.array([bool(v) if v is not None else False for v in values], dtype=bool)
    elif all(isinstance(v, (int, float)) and not isinstance(v, bool) for v in present):
        if all(isinstance(v, int) for v in present):
            data = _np.array([v if v is not None else 0 for v in values], dtype=_np.int64)
        else:
            data = _np.array([float(v) if v is not None else _np.nan for v in values], dtype=_np.float64)
    elif all(isinstance(v, _dt.datetime) for v in present):
        data = _np.array([v if v is not None else _np.datetime64("NaT") for v in values], dtype="datetime64[us]")
    else:
        data = _np.empty(len(values), dtype=object)
        data[:] = values
    return data, (None if mask.all() else mask)


def _and_masks(a, b):
    if a is None:
        return b
    if b is None:
        return a
    return a & b


def _window_sums(x, usable, w):
    """The values of `x` where `usable` holds, summed over the window of `w` rows ending at each row
    (fewer at the start): each row's base value, the sum of the deviations from it and the count.
    A running sum over the whole series would lose the digits of the values as it grows. Here the
    rows fall into blocks of `w`, a window is the tail of one block and the head of the next, and
    each part is summed afresh as deviations from one of its own values, so rounding never carries
    from one window to another and a window of equal values deviates by exactly 0."""
    n = len(x)
    blocks = max(1, -(-n // w))
    v = _np.zeros(blocks * w)
    u = _np.zeros(blocks * w, dtype=bool)
    v[:n] = _np.where(usable, x, 0.0)
    u[:n] = usable
    v = v.reshape(blocks, w)
    u = u.reshape(blocks, w)
    rows = _np.arange(blocks)
    has = u.any(axis=1)
    head_ref = _np.where(has, v[rows, u.argmax(axis=1)], 0.0)  # each block's first usable value
    tail_ref = _np.where(has, v[rows, w - 1 - u[:, ::-1].argmax(axis=1)], 0.0)  # and its last
    head = _np.cumsum(_np.where(u, v - head_ref[:, None], 0.0), axis=1)
    head_n = _np.cumsum(u, axis=1)
    tail_all = _np.cumsum(_np.where(u, v - tail_ref[:, None], 0.0)[:, ::-1], axis=1)[:, ::-1]
    tail_all_n = _np.cumsum(u[:, ::-1], axis=1)[:, ::-1]
    # The window ending at offset o of block b takes offsets o + 1 .. w - 1 of block b - 1.
    tail = _np.zeros((blocks, w))
    tail_n = _np.zeros((blocks, w), dtype=_np.int64)
    tail[1:, :-1] = tail_all[:-1, 1:]
    tail_n[1:, :-1] = tail_all_n[:-1, 1:]
    tref = _np.zeros((blocks, w))
    tref[1:] = tail_ref[:-1, None]
    href = _np.broadcast_to(head_ref[:, None], (blocks, w))
    base = _np.where(head_n > 0, href, tref)
    deviation = head + head_n * (href - base) + tail + tail_n * (tref - base)
    count = head_n + tail_n
    return base.ravel()[:n], deviation.ravel()[:n], count.ravel()[:n]


def _as_float(data):
    return data if data.dtype == _np.float64 else data.astype(_np.float64)


class Series:
    """A named column of values with an optional validity mask."""

    __slots__ = ("_name", "_data", "_mask")

    def __init__(self, name=None, values=None, dtype=None, *, _mask=None):
        if values is None and name is not None and not isinstance(name, str):
            name, values = None, name
        self._name = "" if name is None else str(name)
        if values is None:
            values = []
        data, mask = _from_values(values)
        if _mask is not None:
            mask = _and_masks(mask, _mask)
        if dtype is not None:
            data = data.astype(_numpy_dtype(dtype))
        self._data = data
        self._mask = mask

    @classmethod
    def _wrap(cls, name, data, mask=None):
        s = object.__new__(cls)
        s._name = name
        s._data = data
        s._mask = mask if (mask is not None and not mask.all()) else None
        return s

    # -- description
    @property
    def name(self):
        return self._name

    @property
    def dtype(self):
        return _dtype_of(self._data)

    @property
    def shape(self):
        return (len(self._data),)

    def len(self):
        return len(self._data)

    def __len__(self):
        return len(self._data)

    def __repr__(self):
        return "shape: (%d,)\nSeries: '%s' [%s]\n%r" % (len(self), self._name, self.dtype, self.to_list()[:10])

    def _valid(self):
        return self._mask if self._mask is not None else _np.ones(len(self._data), dtype=bool)

    def _scalar(self, i):
        if self._mask is not None and not self._mask[i]:
            return None
        value = self._data[i]
        if self._data.dtype.kind == "M":
            if _np.isnat(value):
                return None
            return value.astype("datetime64[us]").astype(_dt.datetime)
        return value.item() if hasattr(value, "item") else value

    def __getitem__(self, key):
        if isinstance(key, (int, _np.integer)):
            n = len(self._data)
            i = int(key) + n if key < 0 else int(key)
            if i < 0 or i >= n:
                raise IndexError("index %d is out of bounds for sequence of length %d" % (key, n))
            return self._scalar(i)
        if isinstance(key, slice):
            mask = self._mask[key] if self._mask is not None else None
            return Series._wrap(self._name, self._data[key], mask)
        raise TypeError("unsupported Series index: %r" % (key,))

    def __iter__(self):
        for i in range(len(self._data)):
            yield self._scalar(i)

    # -- conversion
    def to_numpy(self):
        data = self._data
        if self._mask is None:
            return data
        kind = data.dtype.kind
        if kind == "f":
            out = data.copy()
            out[~self._mask] = _np.nan
            return out
        if kind in "iu":
            out = data.astype(_np.float64)
            out[~self._mask] = _np.nan
            return out
        if kind == "M":
            out = data.copy()
            out[~self._mask] = _np.datetime64("NaT")
            return out
        if kind == "b":
            # Kept boolean, so a signal series stays a signal: a null is no signal.
            out = data.copy()
            out[~self._mask] = False
            return out
        out = data.astype(object)
        out[~self._mask] = None
        return out

    def to_list(self):
        return [self._scalar(i) for i in range(len(self._data))]

    def alias(self, name):
        return Series._wrap(str(name), self._data, self._mask)

    def rename(self, name):
        return self.alias(name)

    def cast(self, dtype, strict=True):
        return Series._wrap(self._name, self._data.astype(_numpy_dtype(dtype)), self._mask)

    def clone(self):
        return Series._wrap(self._name, self._data.copy(), None if self._mask is None else self._mask.copy())

    # -- element-wise arithmetic
    def _binary(self, other, op, result_float=True):
        if isinstance(other, Series):
            if len(other) != len(self):
                raise ValueError("Series lengths differ: %d and %d" % (len(self), len(other)))
            b, mask = other._data, _and_masks(self._mask, other._mask)
        elif isinstance(other, (_np.ndarray, list, tuple)):
            b, m = _from_values(other)
            mask = _and_masks(self._mask, m)
        else:
            if other is None:
                return Series._wrap(self._name, _np.full(len(self), _np.nan), _np.zeros(len(self), dtype=bool))
            b, mask = other, self._mask
        with _np.errstate(all="ignore"):
            data = op(self._data, b)
        return Series._wrap(self._name, data, mask)

    def __add__(self, o): return self._binary(o, _np.add)
    def __radd__(self, o): return self._binary(o, lambda a, b: _np.add(b, a))
    def __sub__(self, o): return self._binary(o, _np.subtract)
    def __rsub__(self, o): return self._binary(o, lambda a, b: _np.subtract(b, a))
    def __mul__(self, o): return self._binary(o, _np.multiply)
    def __rmul__(self, o): return self._binary(o, lambda a, b: _np.multiply(b, a))
    def __truediv__(self, o): return self._binary(o, lambda a, b: _np.true_divide(_as_float(a), b))
    def __rtruediv__(self, o): return self._binary(o, lambda a, b: _np.true_divide(b, _as_float(a)))
    def __floordiv__(self, o): return self._binary(o, _np.floor_divide)
    def __mod__(self, o): return self._binary(o, _np.mod)
    def __pow__(self, o): return self._binary(o, lambda a, b: _np.power(_as_float(a), b))
    def __rpow__(self, o): return self._binary(o, lambda a, b: _np.power(b, _as_float(a)))
    def __neg__(self): return Series._wrap(self._name, -self._data, self._mask)
    def __pos__(self): return self
    def __abs__(self): return self.abs()

    def __eq__(self, o): return self._binary(o, _np.equal)
    def __ne__(self, o): return self._binary(o, _np.not_equal)
    def __lt__(self, o): return self._binary(o, _np.less)
    def __le__(self, o): return self._binary(o, _np.less_equal)
    def __gt__(self, o): return self._binary(o, _np.greater)
    def __ge__(self, o): return self._binary(o, _np.greater_equal)
    def eq(self, o): return self == o
    def ne(self, o): return self != o
    def lt(self, o): return self < o
    def le(self, o): return self <= o
    def gt(self, o): return self > o
    def ge(self, o): return self >= o
    def __and__(self, o): return self._binary(o, lambda a, b: _np.logical_and(a, b))
    def __rand__(self, o): return self & o
    def __or__(self, o): return self._binary(o, lambda a, b: _np.logical_or(a, b))
    def __ror__(self, o): return self | o
    def __invert__(self): return Series._wrap(self._name, _np.logical_not(self._data), self._mask)
    __hash__ = None

    def __bool__(self):
        raise TypeError("the truth value of a Series is ambiguous; use & | ~ or a reduction")

    def abs(self):
        return Series._wrap(self._name, _np.abs(self._data), self._mask)

    def sqrt(self):
        with _np.errstate(all="ignore"):
            return Series._wrap(self._name, _np.sqrt(_as_float(self._data)), self._mask)

    def log(self):
        with _np.errstate(all="ignore"):
            return Series._wrap(self._name, _np.log(_as_float(self._data)), self._mask)

    def exp(self):
        with _np.errstate(all="ignore"):
            return Series._wrap(self._name, _np.exp(_as_float(self._data)), self._mask)

    def round(self, decimals=0):
        return Series._wrap(self._name, _np.round(self._data, decimals), self._mask)

    # -- shifting
    def shift(self, n=1, fill_value=None):
        n = int(n)
        size = len(self._data)
        data = _np.empty_like(self._data) if self._data.dtype.kind != "b" else _np.zeros(size, dtype=bool)
        mask = _np.zeros(size, dtype=bool)
        valid = self._valid()
        if n >= 0:
            k = min(n, size)
            data[k:] = self._data[: size - k]
            mask[k:] = valid[: size - k]
        else:
            k = min(-n, size)
            data[: size - k] = self._data[k:]
            mask[: size - k] = valid[k:]
        if fill_value is not None:
            gap = slice(0, min(n, size)) if n >= 0 else slice(size - min(-n, size), size)
            data = data.astype(_np.result_type(data.dtype, _np.asarray(fill_value).dtype))
            data[gap] = fill_value
            mask[gap] = True
        return Series._wrap(self._name, data, mask)

    def diff(self, n=1, null_behavior="ignore"):
        return self - self.shift(n)

    def pct_change(self, n=1):
        previous = self.shift(n)
        return (self - previous) / previous

    # -- rolling windows
    def _windows(self, window_size, min_periods):
        window_size = int(window_size)
        if window_size < 1:
            raise ValueError("window_size must be at least 1")
        min_periods = window_size if min_periods is None else int(min_periods)
        return window_size, max(1, min_periods)

    def _rolling_counts(self, window_size):
        valid = self._valid().astype(_np.int64)
        c = _np.concatenate(([0], _np.cumsum(valid)))
        idx = _np.arange(len(valid))
        start = _np.maximum(idx + 1 - window_size, 0)
        return c[idx + 1] - c[start], start, idx

    def rolling_sum(self, window_size, weights=None, min_periods=None, center=False):
        return self._rolling_sum_mean(window_size, min_periods, mean=False)

    def rolling_mean(self, window_size, weights=None, min_periods=None, center=False):
        return self._rolling_sum_mean(window_size, min_periods, mean=True)

    def _rolling_sum_mean(self, window_size, min_periods, mean):
        window_size, min_periods = self._windows(window_size, min_periods)
        x = _as_float(self._data)
        valid = self._valid()
        finite = valid & _np.isfinite(x)
        base, deviation, finite_counts = _window_sums(x, finite, window_size)
        counts, start, idx = self._rolling_counts(window_size)
        with _np.errstate(all="ignore"):
            out = base + deviation / finite_counts if mean else base * finite_counts + deviation
        if not finite[valid].all():
            # A NaN in the window gives NaN; infinities follow the arithmetic.
            def in_window(mask):
                c = _np.concatenate(([0], _np.cumsum(mask)))
                return c[idx + 1] - c[start]

            nan = in_window(valid & _np.isnan(x)) > 0
            pos = in_window(valid & (x == _np.inf)) > 0
            neg = in_window(valid & (x == -_np.inf)) > 0
            out = _np.where(pos, _np.inf, _np.where(neg, -_np.inf, out))
            out = _np.where(nan | (pos & neg), _np.nan, out)
        return Series._wrap(self._name, out, counts >= min_periods)

    def _rolling_apply(self, window_size, min_periods, reducer):
        window_size, min_periods = self._windows(window_size, min_periods)
        x = _np.where(self._valid(), _as_float(self._data), _np.nan)
        n = len(x)
        counts, _, _ = self._rolling_counts(window_size)
        out = _np.full(n, _np.nan)
        if n:
            padded = _np.concatenate((_np.full(window_size - 1, _np.nan), x))
            windows = _np.lib.stride_tricks.sliding_window_view(padded, window_size)
            import warnings
            with warnings.catch_warnings():
                warnings.simplefilter("ignore", category=RuntimeWarning)
                out = reducer(windows)
        return Series._wrap(self._name, out, counts >= min_periods)

    def rolling_min(self, window_size, weights=None, min_periods=None, center=False):
        return self._rolling_apply(window_size, min_periods, lambda w: _np.nanmin(w, axis=1))

    def rolling_max(self, window_size, weights=None, min_periods=None, center=False):
        return self._rolling_apply(window_size, min_periods, lambda w: _np.nanmax(w, axis=1))

    def rolling_std(self, window_size, weights=None, min_periods=None, center=False, ddof=1):
        return self._rolling_apply(window_size, min_periods, lambda w: _np.nanstd(w, axis=1, ddof=ddof))

    def rolling_var(self, window_size, weights=None, min_periods=None, center=False, ddof=1):
        return self._rolling_apply(window_size, min_periods, lambda w: _np.nanvar(w, axis=1, ddof=ddof))

    def rolling_median(self, window_size, weights=None, min_periods=None, center=False):
        return self._rolling_apply(window_size, min_periods, lambda w: _np.nanmedian(w, axis=1))

    # -- exponential mean
    def ewm_mean(self, com=None, span=None, half_life=None, alpha=None, adjust=True, min_periods=1,
                 ignore_nulls=True):
        if alpha is None:
            if span is not None:
                alpha = 2.0 / (float(span) + 1.0)
            elif com is not None:
                alpha = 1.0 / (1.0 + float(com))
            elif half_life is not None:
                alpha = 1.0 - _math.exp(-_math.log(2.0) / float(half_life))
            else:
                raise ValueError("one of com, span, half_life or alpha is required")
        alpha = float(alpha)
        if not 0.0 < alpha <= 1.0:
            raise ValueError("alpha must be in (0, 1]")
        x = _as_float(self._data).tolist()
        valid = self._valid().tolist()
        out = [0.0] * len(x)
        ok = [False] * len(x)
        keep = 1.0 - alpha
        num = den = 0.0
        seen = 0
        value = None
        for i, v in enumerate(x):
            if valid[i]:
                seen += 1
                if adjust:
                    num = v + keep * num
                    den = 1.0 + keep * den
                    value = num / den
                else:
                    value = v if value is None else keep * value + alpha * v
            if value is not None and seen >= min_periods:
                out[i] = value
                ok[i] = valid[i] or ignore_nulls
        return Series._wrap(self._name, _np.array(out, dtype=_np.float64), _np.array(ok, dtype=bool))

    # -- cumulative
    def _cumulative(self, fn, fill):
        x = _np.where(self._valid(), self._data, fill)
        return Series._wrap(self._name, fn(x), self._mask)

    def cum_sum(self, reverse=False):
        return self._cumulative(_np.cumsum, 0)

    def cum_max(self, reverse=False):
        return self._cumulative(_np.maximum.accumulate, -_np.inf)

    def cum_min(self, reverse=False):
        return self._cumulative(_np.minimum.accumulate, _np.inf)

    def cum_count(self, reverse=False):
        return Series._wrap(self._name, _np.cumsum(self._valid()).astype(_np.int64))

    cumsum = cum_sum
    cummax = cum_max
    cummin = cum_min

    # -- nulls and clipping
    def is_null(self):
        return Series._wrap(self._name, ~self._valid())

    def is_not_null(self):
        return Series._wrap(self._name, self._valid().copy())

    def is_nan(self):
        return Series._wrap(self._name, _np.isnan(_as_float(self._data)), self._mask)

    def is_not_nan(self):
        return Series._wrap(self._name, ~_np.isnan(_as_float(self._data)), self._mask)

    def null_count(self):
        return int((~self._valid()).sum())

    def fill_null(self, value=None, strategy=None):
        if strategy in ("forward", "backward"):
            valid = self._valid()
            idx = _np.where(valid, _np.arange(len(valid)), 0 if strategy == "forward" else len(valid) - 1)
            if strategy == "forward":
                idx = _np.maximum.accumulate(idx)
                ok = _np.maximum.accumulate(valid) if len(valid) else valid
            else:
                idx = _np.minimum.accumulate(idx[::-1])[::-1]
                ok = _np.maximum.accumulate(valid[::-1])[::-1] if len(valid) else valid
            return Series._wrap(self._name, self._data[idx], ok)
        if strategy == "zero":
            value = 0
        if isinstance(value, Series):
            data = _np.where(self._valid(), self._data, value._data)
            return Series._wrap(self._name, data, _and_masks(None, None if value._mask is None else (self._valid() | value._mask)))
        data = _np.where(self._valid(), self._data, value)
        return Series._wrap(self._name, data, None)

    def fill_nan(self, value):
        x = _as_float(self._data)
        if isinstance(value, Series):
            return Series._wrap(self._name, _np.where(_np.isnan(x), value._data, x), self._mask)
        if value is None:
            return Series._wrap(self._name, x, _and_masks(self._mask, ~_np.isnan(x)))
        return Series._wrap(self._name, _np.where(_np.isnan(x), value, x), self._mask)

    def clip(self, lower_bound=None, upper_bound=None):
        x = self._data
        with _np.errstate(all="ignore"):
            if lower_bound is not None:
                x = _np.maximum(x, lower_bound._data if isinstance(lower_bound, Series) else lower_bound)
            if upper_bound is not None:
                x = _np.minimum(x, upper_bound._data if isinstance(upper_bound, Series) else upper_bound)
        return Series._wrap(self._name, x, self._mask)

    def zip_with(self, mask, other):
        m = mask._data.astype(bool) & mask._valid()
        data = _np.where(m, self._data, other._data)
        valid = _np.where(m, self._valid(), other._valid())
        return Series._wrap(self._name, data, valid)

    # -- reductions
    def _present(self):
        x = self._data[self._valid()]
        return x

    def _reduce(self, fn):
        x = self._present()
        if len(x) == 0:
            return None
        value = fn(x)
        return value.item() if hasattr(value, "item") else value

    def min(self): return self._reduce(_np.min)
    def max(self): return self._reduce(_np.max)
    def sum(self):
        x = self._present()
        return (x.sum().item() if len(x) else 0)
    def mean(self): return self._reduce(lambda x: _np.mean(_as_float(x)))
    def median(self): return self._reduce(lambda x: _np.median(_as_float(x)))
    def std(self, ddof=1):
        return None if len(self._present()) <= ddof else self._reduce(lambda x: _np.std(_as_float(x), ddof=ddof))
    def var(self, ddof=1):
        return None if len(self._present()) <= ddof else self._reduce(lambda x: _np.var(_as_float(x), ddof=ddof))
    def count(self): return int(self._valid().sum())
    def any(self): return bool(_np.any(self._present()))
    def all(self): return bool(_np.all(self._present()))

    def head(self, n=10):
        return self[: max(0, int(n))]

    def tail(self, n=10):
        n = max(0, int(n))
        return self[len(self) - min(n, len(self)):]

    def slice(self, offset, length=None):
        n = len(self)
        start = offset + n if offset < 0 else offset
        stop = n if length is None else start + length
        return self[max(0, start): max(0, stop)]

    def to_frame(self, name=None):
        return DataFrame([self.alias(name) if name else self])


# ---- expressions -------------------------------------------------------------------------------

_EXPR_METHODS = frozenset("""
abs sqrt log exp round shift diff pct_change rolling_sum rolling_mean rolling_min rolling_max rolling_std
rolling_var rolling_median ewm_mean cum_sum cum_max cum_min cum_count cumsum cummax cummin is_null
is_not_null is_nan is_not_nan fill_null fill_nan clip cast alias rename head tail slice zip_with
""".split())


def _evaluate(value, frame):
    if isinstance(value, Expr):
        return value._fn(frame)
    return value


class Expr:
    """A column expression, evaluated against a frame by ``select`` and ``with_columns``."""

    __slots__ = ("_fn", "_name")

    def __init__(self, fn, name=None):
        self._fn = fn
        self._name = name

    def __getattr__(self, attr):
        if attr not in _EXPR_METHODS:
            raise AttributeError("'Expr' object has no attribute '%s'" % attr)

        def method(*args, **kwargs):
            name = args[0] if attr in ("alias", "rename") and args else self._name

            def run(frame):
                series = self._fn(frame)
                return getattr(series, attr)(*[_evaluate(a, frame) for a in args],
                                             **{k: _evaluate(v, frame) for k, v in kwargs.items()})
            return Expr(run, name)
        return method

    def _binary(self, other, op):
        return Expr(lambda frame: op(self._fn(frame), _evaluate(other, frame)), self._name)

    def __add__(self, o): return self._binary(o, lambda a, b: a + b)
    def __radd__(self, o): return self._binary(o, lambda a, b: b + a)
    def __sub__(self, o): return self._binary(o, lambda a, b: a - b)
    def __rsub__(self, o): return self._binary(o, lambda a, b: b - a)
    def __mul__(self, o): return self._binary(o, lambda a, b: a * b)
    def __rmul__(self, o): return self._binary(o, lambda a, b: b * a)
    def __truediv__(self, o): return self._binary(o, lambda a, b: a / b)
    def __rtruediv__(self, o): return self._binary(o, lambda a, b: b / a)
    def __pow__(self, o): return self._binary(o, lambda a, b: a ** b)
    def __neg__(self): return Expr(lambda frame: -self._fn(frame), self._name)
    def __abs__(self): return Expr(lambda frame: abs(self._fn(frame)), self._name)
    def __eq__(self, o): return self._binary(o, lambda a, b: a == b)
    def __ne__(self, o): return self._binary(o, lambda a, b: a != b)
    def __lt__(self, o): return self._binary(o, lambda a, b: a < b)
    def __le__(self, o): return self._binary(o, lambda a, b: a <= b)
    def __gt__(self, o): return self._binary(o, lambda a, b: a > b)
    def __ge__(self, o): return self._binary(o, lambda a, b: a >= b)
    def __and__(self, o): return self._binary(o, lambda a, b: a & b)
    def __or__(self, o): return self._binary(o, lambda a, b: a | b)
    def __invert__(self): return Expr(lambda frame: ~self._fn(frame), self._name)
    __hash__ = None


def col(name):
    name = str(name)
    return Expr(lambda frame: frame.get_column(name), name)


def lit(value):
    return Expr(lambda frame: Series._wrap("literal", _np.full(frame.height, value)), "literal")


class _When:
    def __init__(self, conditions, values):
        self._conditions = conditions
        self._values = values

    def then(self, value):
        return _Then(self._conditions, self._values + [value])


class _Then:
    def __init__(self, conditions, values):
        self._conditions = conditions
        self._values = values

    def when(self, condition):
        return _When(self._conditions + [condition], self._values)

    def otherwise(self, value):
        conditions, values = self._conditions, self._values

        def build(frame):
            height = frame.height if frame is not None else None
            parts = [_evaluate(c, frame) for c in conditions]
            outs = [_evaluate(v, frame) for v in values] + [_evaluate(value, frame)]
            if height is None:
                height = len(next(p for p in parts + outs if isinstance(p, Series)))
            result = _as_series(outs[-1], height)
            for cond, out in reversed(list(zip(parts, outs[:-1]))):
                result = _as_series(out, height).zip_with(_as_series(cond, height), result)
            return result

        if any(isinstance(x, Expr) for x in conditions + values + [value]):
            return Expr(build, None)
        return build(None)


def _as_series(value, height):
    if isinstance(value, Series):
        return value
    if value is None:
        return Series._wrap("literal", _np.full(height, _np.nan), _np.zeros(height, dtype=bool))
    return Series._wrap("literal", _np.full(height, value))


def when(condition):
    return _When([condition], [])


def _flatten(items):
    out = []
    for item in items:
        if isinstance(item, (list, tuple)):
            out.extend(item)
        else:
            out.append(item)
    return out


def _horizontal(exprs, pick):
    """The row-wise fold of max_horizontal and min_horizontal: a str names a column, any other
    value is a literal. A null takes the other side's value and a NaN loses to any number, so a
    row is null only where every input is null, and NaN only where every present value is NaN."""
    items = [col(e) if isinstance(e, str) else e for e in _flatten(exprs)]
    if not items:
        raise ValueError("cannot return empty fold because the number of output rows is unknown")

    def build(frame):
        if frame is not None:
            height = frame.height
        else:
            height = len(next(i for i in items if isinstance(i, Series)))
        parts = [_as_series(_evaluate(i, frame), height) for i in items]
        data, valid = parts[0]._data, parts[0]._valid()
        for part in parts[1:]:
            if len(part) != height:
                raise ValueError("cannot evaluate two Series of different lengths (%d and %d)" % (height, len(part)))
            other, other_valid = part._data, part._valid()
            with _np.errstate(all="ignore"):
                picked = pick(data, other)
            data = _np.where(valid & other_valid, picked, _np.where(valid, data, other))
            valid = valid | other_valid
        return Series._wrap(parts[0].name, data, valid)

    if any(isinstance(i, Expr) for i in items) or not any(isinstance(i, Series) for i in items):
        first = items[0]
        return Expr(build, first._name if isinstance(first, Expr) else getattr(first, "name", "literal"))
    return build(None)


def max_horizontal(*exprs):
    return _horizontal(exprs, _np.fmax)


def min_horizontal(*exprs):
    return _horizontal(exprs, _np.fmin)


# ---- DataFrame ---------------------------------------------------------------------------------

class DataFrame:
    """Named columns of equal length."""

    __slots__ = ("_columns",)

    def __init__(self, data=None, schema=None):
        columns = {}
        if data is None:
            data = {}
        if isinstance(data, dict):
            for name, values in data.items():
                s = values if isinstance(values, Series) else Series(str(name), values)
                columns[str(name)] = s.alias(str(name))
        else:
            for s in data:
                if not isinstance(s, Series):
                    raise TypeError("DataFrame takes a dict of columns or a list of Series")
                columns[s.name] = s
        lengths = {len(s) for s in columns.values()}
        if len(lengths) > 1:
            raise ValueError("columns of a DataFrame must have equal lengths")
        self._columns = columns

    @classmethod
    def _from_arrays(cls, names, arrays, masks):
        frame = object.__new__(cls)
        frame._columns = {n: Series._wrap(n, a, m) for n, a, m in zip(names, arrays, masks)}
        return frame

    @property
    def height(self):
        for s in self._columns.values():
            return len(s)
        return 0

    @property
    def width(self):
        return len(self._columns)

    @property
    def shape(self):
        return (self.height, self.width)

    @property
    def columns(self):
        return list(self._columns)

    @property
    def schema(self):
        return {n: s.dtype for n, s in self._columns.items()}

    @property
    def dtypes(self):
        return [s.dtype for s in self._columns.values()]

    def __len__(self):
        return self.height

    def __contains__(self, name):
        return name in self._columns

    def __repr__(self):
        return "shape: (%d, %d)\nDataFrame %r" % (self.height, self.width, self.columns)

    def get_column(self, name):
        try:
            return self._columns[name]
        except KeyError:
            raise KeyError(name) from None

    def __getitem__(self, key):
        if isinstance(key, str):
            return self.get_column(key)
        if isinstance(key, slice):
            return DataFrame([s[key] for s in self._columns.values()])
        if isinstance(key, (list, tuple)):
            return DataFrame([self.get_column(k) for k in key])
        raise TypeError("unsupported DataFrame index: %r" % (key,))

    def get_columns(self):
        return list(self._columns.values())

    def row(self, index, named=False):
        n = self.height
        i = int(index) + n if index < 0 else int(index)
        if i < 0 or i >= n:
            raise IndexError("row index %d is out of bounds for a frame of height %d" % (index, n))
        if named:
            return {name: s._scalar(i) for name, s in self._columns.items()}
        return tuple(s._scalar(i) for s in self._columns.values())

    def rows(self, named=False):
        return list(self.iter_rows(named=named))

    def iter_rows(self, named=False):
        lists = {name: s.to_list() for name, s in self._columns.items()}
        names = list(lists)
        for i in range(self.height):
            values = [lists[n][i] for n in names]
            yield dict(zip(names, values)) if named else tuple(values)

    def head(self, n=5):
        return self[: max(0, int(n))]

    def tail(self, n=5):
        n = max(0, int(n))
        return self[self.height - min(n, self.height):]

    def slice(self, offset, length=None):
        return DataFrame([s.slice(offset, length) for s in self._columns.values()])

    def to_dict(self, as_series=True):
        if as_series:
            return dict(self._columns)
        return {n: s.to_list() for n, s in self._columns.items()}

    def _expressions(self, exprs, named):
        items = _flatten(exprs)
        items.extend(e.alias(name) if isinstance(e, (Expr, Series)) else lit(e).alias(name)
                     for name, e in named.items())
        out = []
        for e in items:
            if isinstance(e, str):
                e = col(e)
            s = _evaluate(e, self)
            if not isinstance(s, Series):
                s = _as_series(s, self.height)
            name = e._name if isinstance(e, Expr) and e._name is not None else s.name
            out.append(s.alias(name))
        return out

    def select(self, *exprs, **named):
        return DataFrame(self._expressions(exprs, named))

    def with_columns(self, *exprs, **named):
        columns = dict(self._columns)
        for s in self._expressions(exprs, named):
            columns[s.name] = s
        return DataFrame(list(columns.values()))

    def filter(self, *predicates, **constraints):
        """The rows where every predicate holds (a null drops the row); `name=value` asks for
        col(name) == value, a list or array of booleans is a mask and a str names a column."""
        items = []
        for p in predicates:
            if isinstance(p, (list, _np.ndarray)) and all(isinstance(v, (bool, _np.bool_)) for v in p):
                items.append(Series("", list(p), dtype=Boolean))
            elif isinstance(p, (list, tuple)):
                items.extend(p)
            else:
                items.append(p)
        items.extend(col(name) == value for name, value in constraints.items())
        if not items:
            raise TypeError("at least one predicate or constraint must be provided")
        keep = _np.ones(self.height, dtype=bool)
        for p in items:
            if isinstance(p, str):
                p = col(p)
            s = _as_series(_evaluate(p, self), self.height)
            if s.dtype != Boolean:
                raise TypeError("filter predicate must be of type `Boolean`, got `%s`" % s.dtype)
            if len(s) != self.height:
                raise ValueError("filter's length: %d differs from that of the frame: %d" % (len(s), self.height))
            keep &= s._data & s._valid()
        return DataFrame._from_arrays(
            list(self._columns), [c._data[keep] for c in self._columns.values()],
            [None if c._mask is None else c._mask[keep] for c in self._columns.values()])

    def clone(self):
        return DataFrame(list(self._columns.values()))
