#pragma once
// The built-in indicator calculations over a bar frame (columns `datetime`, `high`, `low`,
// `close`, `volume`). Each returns one value per row of the frame; "missing" is the frame's
// null, which the redraws turn into NaN. A missing column fails with the frame's own text
// ("Không có cột: <name>"). No display is needed.
//
// Where the usual definitions leave a choice open, these hold:
// - The true range of row 0 (no previous close) is `high` - `low`.
// - ADX: +DM is the rise of `high` when it exceeds the fall of `low` and is above 0, else 0;
//   -DM likewise with the roles swapped. +DI / -DI = 100 x the `period`-row mean of +DM / -DM
//   divided by (the `period`-row mean of the true range + 1e-10); DX = 100 x |+DI - -DI| /
//   (+DI + -DI + 1e-10); ADX is the `period`-row mean of DX. Fewer than 2 x `period` rows is
//   too short (every value 0.0).
// - VWAP: the volume-weighted typical price from the first bar of each calendar day; missing
//   while the day has had no volume.
// - Supertrend: ATR is `_atr(period)`; the basic bands are (high + low) / 2 +- multiplier x ATR.
//   The final upper band only moves down, and the final lower band only moves up, while the
//   previous close stays inside them. The trend turns up when the close rises above the
//   previous final upper band and down when it falls below the previous final lower band; the
//   value is the final lower band in an up-trend and the final upper band in a down-trend.
//   Row 0 holds 0 in both series; the rows before the ATR's first full window hold NaN and
//   trend 0. Each row depends only on itself and the rows before it, and a calculation continued
//   from a carried state gives the same values to the bit.
// - Pivots: the reference period is the latest trading day, week (from Monday) or month of
//   trading days that has rows in the frame and lies before the one holding the last bar, so a
//   Monday takes Friday. A trading day is the calendar day, except that a Sunday whose first bar
//   opens at noon or later belongs to the Monday after it: the session that opens on Sunday
//   evening is Monday's. PP = (H + L + C) / 3, for Woodie (H + L + 2C) / 4. Classic and Woodie
//   (from its own PP): R1 = 2PP - L, S1 = 2PP - H, R2 = PP + (H - L), S2 = PP - (H - L),
//   R3 = H + 2(PP - L), S3 = L - 2(H - PP).
//   Fibonacci: Rn / Sn = PP +- {0.382, 0.618, 1.0} x (H - L). Camarilla: Rn / Sn =
//   C +- (H - L) x 1.1 / {12, 6, 4, 2}.

#include "platform/frame/frame.h"
#include "platform/frame/series_ops.h"

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace tessaro::indicators {

using frame::Column;
using frame::Frame;

// One run of constant state of the Ichimoku cloud.
struct CloudSegment {
    std::vector<double> x, a, b;
    int state = -1;  // 1 where span A lies above span B, else -1
    bool operator==(const CloudSegment&) const = default;
};

struct VolumeProfile {
    std::vector<double> centres, volumes, edges;  // all empty: no profile
};

// Level name and price, in the order of the type.
using PivotLevels = std::vector<std::pair<std::string, double>>;

struct Ichimoku {
    Column tenkan, kijun, span_a, span_b, chikou;
};

struct MacdSeries {
    Column macd, signal, hist;
};

struct StochasticSeries {
    Column k, d;
};

// The Supertrend recursion's state after one row: the final bands and the trend.
struct SupertrendCarry {
    int64_t row = -1;  // the row it follows; -1: none, the calculation starts from the first row
    double upper = std::numeric_limits<double>::quiet_NaN(), lower = std::numeric_limits<double>::quiet_NaN();
    int trend = 1;
};

struct Supertrend {
    std::vector<double> values;
    std::vector<int> trends;
    // The state after the row before the last, so that a calculation continued from it computes
    // the last row again: a chart's last bar may still be forming.
    SupertrendCarry carry;
};

struct BollingerSeries {
    Column middle, upper, lower;
};

// The calculations as members of the manager: static, since none reads the manager's state.
struct IndicatorCalculations {
    static Supertrend _supertrend(const Frame& df, int period = 10, double multiplier = 3.0);
    // Computes the rows of `df` after `st.carry.row` again from the carry, keeping the values
    // before them: `st` must hold the result of the same calculation over the frame's rows up to
    // the carry's. Gives exactly what `_supertrend` gives over the whole frame; returns the rows it
    // stepped (the new ones and the ATR's window before them).
    static int64_t _continue_supertrend(const Frame& df, int period, double multiplier, Supertrend& st);
    static Column _obv(const Frame& df);
    static Column _vwap(const Frame& df);
    static Column _williams_r(const Frame& df, int period = 14);
    static PivotLevels _pivot_points(const Frame& df, const std::string& pivot_type = "Classic",
                                     const std::string& timeframe = "Daily");
    static Column _sma(const Frame& df, int period);
    static Column _ema(const Frame& df, int period);
    static Column _rsi(const Frame& df, int period = 14);
    static Column _atr(const Frame& df, int period = 14);
    static Column _adx(const Frame& df, int period = 14);
    // Middle, upper and lower band: rolling mean +- k x population std of `close`; all missing
    // when the frame is shorter than the period.
    static BollingerSeries _bollinger(const Frame& df, int period = 20, double k = 2.0);
    static MacdSeries _macd(const Frame& df, int fast = 12, int slow = 26, int signal = 9);
    static StochasticSeries _stochastic(const Frame& df, int k_period = 14, int d_period = 3);
    static Column _cci(const Frame& df, int period = 20);
    static Ichimoku _ichimoku(const Frame& df, int tenkan = 9, int kijun = 26, int senkou = 52);
    static VolumeProfile _volume_profile(const Frame& df, int num_bars);
    static std::vector<CloudSegment> _get_cloud_segments(const std::vector<double>& x, const std::vector<double>& ya,
                                                         const std::vector<double>& yb);
};

// The true range of every row (row 0: high - low).
frame::FloatSeries true_range(const Frame& df);

}  // namespace tessaro::indicators
