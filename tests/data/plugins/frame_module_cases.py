# Cases for the program's own Polars-compatible frame module: (name, computed, expected), where
# expected is a list (None for a null, "nan" for NaN) or a scalar.
import datetime
import math

import numpy as np
import polars as pl

x = pl.Series("x", [1.0, 2.0, 4.0, 8.0, 16.0])
n = pl.Series("n", [1.0, None, 3.0, 4.0, None])
b = pl.Series("b", [True, False, True, None, False])
t0 = datetime.datetime(2024, 3, 4, 0, 0)
df = pl.DataFrame._from_arrays(
    ["datetime", "close", "flag"],
    [np.array(["2024-03-04T00:00", "2024-03-04T01:00", "2024-03-04T02:00"], dtype="datetime64[us]"),
     np.array([10.0, 11.0, 9.0]), np.array([True, False, True])],
    [None, np.array([True, True, False]), None])


h = pl.DataFrame({"a": [1.0, None, 3.0, float("nan"), None], "b": [4.0, None, 2.0, float("nan"), 5.0],
                  "i": [1, 2, 3, 4, 5]})


# A long walk and then a flat tail: a window of equal values has them as its mean, exactly.
_flat = pl.Series("f", (2000 + np.random.default_rng(1).normal(size=300_000).cumsum()).tolist() + [2000.35] * 12)


def _error(call):
    try:
        call()
    except (TypeError, ValueError) as error:
        return "%s: %s" % (type(error).__name__, error)
    return None


def _rolling_reference(values, w, fn):
    out = []
    for i in range(len(values)):
        win = values[max(0, i - w + 1): i + 1]
        out.append(fn(win) if len(win) == w else None)
    return out


CASES = [
    ("height and columns", (df.height, df.columns, df.width, len(df)), (3, ["datetime", "close", "flag"], 3, 3)),
    ("row by name", df.row(-1, named=True), {"datetime": t0 + datetime.timedelta(hours=2), "close": None, "flag": True}),
    ("row tuple", df.row(0), (t0, 10.0, True)),
    ("get_column is getitem", df.get_column("close").to_list(), df["close"].to_list()),
    ("in columns", "close" in df.columns, True),
    ("head", df.head(2)["close"].to_list(), [10.0, 11.0]),
    ("tail", df.tail(1)["close"].to_list(), [None]),
    ("slice", df.slice(1, 1)["close"].to_list(), [11.0]),
    ("iter_rows", [r["close"] for r in df.iter_rows(named=True)], [10.0, 11.0, None]),
    ("to_dict", df.to_dict(as_series=False)["flag"], [True, False, True]),
    ("schema", str(df.schema["close"]), "Float64"),
    ("float nulls to NaN", df["close"].to_numpy().tolist(), [10.0, 11.0, "nan"]),
    ("bool stays bool", df["flag"].to_numpy().dtype.kind, "b"),
    ("add", (x + 1).to_list(), [2.0, 3.0, 5.0, 9.0, 17.0]),
    ("radd series", (1 + x + x).to_list(), [3.0, 5.0, 9.0, 17.0, 33.0]),
    ("sub mul div pow", ((x - 1) * 2 / 2 ** 1).to_list(), [0.0, 1.0, 3.0, 7.0, 15.0]),
    ("pow", (x ** 2).to_list(), [1.0, 4.0, 16.0, 64.0, 256.0]),
    ("neg abs", (-x).abs().to_list(), x.to_list()),
    ("null propagates", (n + x).to_list(), [2.0, None, 7.0, 12.0, None]),
    ("compare", (x > 3).to_list(), [False, False, True, True, True]),
    ("and or not", ((x > 1) & ~(x > 8) | (x == 1)).to_list(), [True, True, True, True, False]),
    ("shift", x.shift(2).to_list(), [None, None, 1.0, 2.0, 4.0]),
    ("shift back", x.shift(-1).to_list(), [2.0, 4.0, 8.0, 16.0, None]),
    ("diff", x.diff().to_list(), [None, 1.0, 2.0, 4.0, 8.0]),
    ("rolling_mean", x.rolling_mean(3).to_list(), _rolling_reference(x.to_list(), 3, lambda w: sum(w) / 3)),
    ("rolling_mean min_periods", x.rolling_mean(3, min_periods=1).to_list(), [1.0, 1.5, 7 / 3, 14 / 3, 28 / 3]),
    ("rolling_mean with null", n.rolling_mean(2, min_periods=1).to_list(), [1.0, 1.0, 3.0, 3.5, 4.0]),
    ("rolling_mean with NaN", pl.Series("q", [1.0, float("nan"), 3.0, 5.0]).rolling_mean(2).to_list(),
     [None, "nan", "nan", 4.0]),
    ("rolling_sum", x.rolling_sum(2).to_list(), [None, 3.0, 6.0, 12.0, 24.0]),
    ("rolling_mean and rolling_sum of a flat tail after a long walk",
     (set(_flat.rolling_mean(3).to_list()[-10:]), set(_flat.rolling_sum(3).to_list()[-10:])), ({2000.35}, {2000.35 * 3})),
    ("rolling_mean after an infinity left the window",
     pl.Series("q", [1.0, float("inf"), 2.0, 4.0]).rolling_mean(2).to_list(), [None, float("inf"), float("inf"), 3.0]),
    ("rolling_min", x.rolling_min(2).to_list(), [None, 1.0, 2.0, 4.0, 8.0]),
    ("rolling_max", x.rolling_max(2).to_list(), [None, 2.0, 4.0, 8.0, 16.0]),
    ("rolling_std", x.rolling_std(3).to_list(),
     _rolling_reference(x.to_list(), 3, lambda w: float(np.std(w, ddof=1)))),
    ("ewm_mean span no adjust", x.ewm_mean(span=3, adjust=False).to_list(), [1.0, 1.5, 2.75, 5.375, 10.6875]),
    ("ewm_mean alpha adjust", x.ewm_mean(alpha=0.5).to_list()[:2], [1.0, (2.0 + 0.5 * 1.0) / 1.5]),
    ("ewm_mean com min_periods", x.ewm_mean(com=1, adjust=False, min_periods=2).to_list()[:2], [None, 1.5]),
    ("cum_sum", x.cum_sum().to_list(), [1.0, 3.0, 7.0, 15.0, 31.0]),
    ("cum_max", pl.Series("c", [1.0, 3.0, 2.0]).cum_max().to_list(), [1.0, 3.0, 3.0]),
    ("cum_min", pl.Series("c", [3.0, 1.0, 2.0]).cum_min().to_list(), [3.0, 1.0, 1.0]),
    ("clip", x.clip(2, 8).to_list(), [2.0, 2.0, 4.0, 8.0, 8.0]),
    ("fill_null", n.fill_null(0.0).to_list(), [1.0, 0.0, 3.0, 4.0, 0.0]),
    ("fill_null forward", n.fill_null(strategy="forward").to_list(), [1.0, 1.0, 3.0, 4.0, 4.0]),
    ("fill_nan", pl.Series("q", [1.0, float("nan")]).fill_nan(0.0).to_list(), [1.0, 0.0]),
    ("is_null", n.is_null().to_list(), [False, True, False, False, True]),
    ("is_nan", pl.Series("q", [1.0, float("nan")]).is_nan().to_list(), [False, True]),
    ("cast", pl.Series("i", [1, 2]).cast(pl.Float64).dtype == pl.Float64, True),
    ("alias", x.alias("y").name, "y"),
    ("reductions", (x.min(), x.max(), x.sum(), x.mean(), n.mean()), (1.0, 16.0, 31.0, 6.2, 8 / 3)),
    ("std", x.std(), float(np.std(x.to_numpy(), ddof=1))),
    ("len and index", (len(x), x.len(), x[0], x[-1], x[1:3].to_list()), (5, 5, 1.0, 16.0, [2.0, 4.0])),
    ("bool with null to_numpy", b.to_numpy().tolist(), [True, False, True, False, False]),
    ("zip_with", x.zip_with(x > 3, -x).to_list(), [-1.0, -2.0, 4.0, 8.0, 16.0]),
    ("when then otherwise", pl.when(x > 3).then(x).otherwise(0.0).to_list(), [0.0, 0.0, 4.0, 8.0, 16.0]),
    ("expressions", df.with_columns((pl.col("close") * 2).alias("double"),
                                    pl.col("close").rolling_mean(2).alias("avg"))["double"].to_list(),
     [20.0, 22.0, None]),
    ("select", df.select(pl.col("close").shift(1)).columns, ["close"]),
    ("dtypes", (x.dtype == pl.Float64, b.dtype == pl.Boolean, df["datetime"].dtype == pl.Datetime("us")),
     (True, True, True)),
    ("from list of ints", pl.Series("i", [1, None, 3]).to_numpy().tolist(), [1.0, "nan", 3.0]),
    ("DataFrame from dict", pl.DataFrame({"a": [1.0, 2.0]}).height, 2),
    # Horizontal max and min: a null yields to the other inputs and a NaN to any number.
    ("max_horizontal nulls and NaN", h.select(pl.max_horizontal("a", "b"))["a"].to_list(),
     [4.0, None, 3.0, "nan", 5.0]),
    ("min_horizontal with a literal", h.select(pl.min_horizontal(pl.col("a"), pl.col("b"), 2.5))["a"].to_list(),
     [1.0, 2.5, 2.0, 2.5, 2.5]),
    ("max_horizontal of Series, ints and floats", pl.max_horizontal([h["i"], h["a"]]).to_list(),
     [1.0, 2.0, 3.0, 4.0, 5.0]),
    ("min_horizontal of ints stays ints", pl.min_horizontal(h["i"], 3).to_list(), [1, 2, 3, 3, 3]),
    ("horizontal result named by its first input", h.with_columns(pl.max_horizontal("b", "a")).columns,
     ["a", "b", "i"]),
    ("max_horizontal of datetimes", df.select(pl.max_horizontal("datetime", pl.col("datetime").shift(-1)))
     ["datetime"].to_list(), [t0 + datetime.timedelta(hours=1), t0 + datetime.timedelta(hours=2),
                             t0 + datetime.timedelta(hours=2)]),
    ("max_horizontal without inputs", _error(pl.max_horizontal),
     "ValueError: cannot return empty fold because the number of output rows is unknown"),
    # Filters: a null predicate drops its row; predicates and constraints all hold.
    ("filter drops null predicates", h.filter(pl.col("a") < 4)["i"].to_list(), [1, 3]),
    ("filter keeps the nulls of kept rows", h.filter(pl.col("i") >= 4).to_dict(as_series=False),
     {"a": ["nan", None], "b": ["nan", 5.0], "i": [4, 5]}),
    ("filter predicates together", h.filter(pl.col("i") > 1, pl.col("b") < 5).rows(), [(3.0, 2.0, 3)]),
    ("filter by constraint", h.filter(i=2).rows(), [(None, None, 2)]),
    ("filter by a boolean mask", h.filter([True, False, False, False, True])["i"].to_list(), [1, 5]),
    ("filter by a Boolean column", df.filter("flag")["close"].to_list(), [10.0, None]),
    ("filter by a Series and a list of expressions",
     h.filter(h["i"] > 2, [pl.col("b") > 1, pl.col("a").is_null()])["i"].to_list(), [5]),
    ("filter matching nothing", (h.filter(pl.col("i") > 9).shape, h.filter(False).columns), ((0, 3), ["a", "b", "i"])),
    ("filter by a number column", _error(lambda: h.filter(pl.col("a"))),
     "TypeError: filter predicate must be of type `Boolean`, got `Float64`"),
    ("filter of another length", _error(lambda: h.filter(pl.Series("m", [True, False]))),
     "ValueError: filter's length: 2 differs from that of the frame: 5"),
    ("filter without a predicate", _error(h.filter), "TypeError: at least one predicate or constraint must be provided"),
]


def _norm(value):
    if isinstance(value, float) and math.isnan(value):
        return "nan"
    if isinstance(value, float):
        return round(value, 9)
    if isinstance(value, (list, tuple)):
        return type(value)(_norm(v) for v in value)
    if isinstance(value, dict):
        return {k: _norm(v) for k, v in value.items()}
    return value


def run():
    failures = []
    for name, got, expected in CASES:
        if _norm(got) != _norm(expected):
            failures.append("%s: %r != %r" % (name, got, expected))
    try:
        x.not_a_polars_call()
    except AttributeError as error:
        if "not_a_polars_call" not in str(error):
            failures.append("unsupported call: %s" % error)
    else:
        failures.append("unsupported call raised nothing")
    return failures
