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
// - Supertrend: ATR is `_atr(period)`; the basic bands are (high + low) / 2 +- multiplier x ATR.
//   The final upper band only moves down, and the final lower band only moves up, while the
//   previous close stays inside them. The trend turns up when the close rises above the
//   previous final upper band and down when it falls below the previous final lower band; the
//   value is the final lower band in an up-trend and the final upper band in a down-trend.
//   Row 0 holds 0 in both series; the rows before the ATR's first full window hold NaN and
//   trend 0. Each row depends only on itself and the rows before it.
// - Pivots: the reference period is the latest day, week (from Monday) or calendar month that
//   has rows in the frame and lies before the one holding the last bar, so a Monday takes
//   Friday. PP = (H + L + C) / 3 for every type. Classic and Woodie: R1 = 2PP - L,
//   S1 = 2PP - H, R2 = PP + (H - L), S2 = PP - (H - L), R3 = H + 2(PP - L), S3 = L - 2(H - PP).
//   Fibonacci: Rn / Sn = PP +- {0.382, 0.618, 1.0} x (H - L). Camarilla: Rn / Sn =
//   C +- (H - L) x 1.1 / {12, 6, 4, 2}.

#include "platform/frame/frame.h"
#include "platform/frame/series_ops.h"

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

struct Supertrend {
    std::vector<double> values;
    std::vector<int> trends;
};

struct BollingerSeries {
    Column middle, upper, lower;
};

// The calculations as members of the manager: static, since none reads the manager's state.
struct IndicatorCalculations {
    static Supertrend _supertrend(const Frame& df, int period = 10, double multiplier = 3.0);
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
