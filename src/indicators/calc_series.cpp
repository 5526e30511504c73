/*
 * Turns a request for a named series into columns by choosing the bars, running one calculation
 * over them and putting its results in a fixed order. calc_series uses the given bars in full, or
 * else the chart's window with some rows before it, which it cuts off the result again. compute
 * asks the plug-in hook first when the name has a dot, then matches the built-in names in upper
 * case, and falls back to the close. Parameters are read by position with defaults, and one that
 * is not a number throws.
 */
#include "indicators/calc_series.h"

#include "support/variant_number.h"
#include "indicators/calculations.h"
#include "platform/base/error.h"
#include "platform/frame/calendar.h"

#include <QMetaType>

#include <algorithm>
#include <cmath>

namespace tessaro::indicators {

namespace {

using IC = IndicatorCalculations;

bool is_number(const QVariant& value) { return variant_is_number(value); }

// Parameter `index` as a number, `fallback` when it is not given.
double number(const QVariantList& params, int index, double fallback) {
    // The fallback is only for a parameter beyond the end of the list; one that is given but
    // unreadable throws.
    if (index >= params.size()) return fallback;
    const QVariant& value = params[index];
    bool ok = false;
    const double v = value.toDouble(&ok);
    // QVariant converts true to 1.0 without complaint, so booleans are refused by type. Text such
    // as "14" is accepted.
    if (!ok || value.typeId() == QMetaType::Bool)
        throw Error(QStringLiteral("Tham số không hợp lệ: ") + value.toString());
    return v;
}
int whole(const QVariantList& params, int index, int fallback) {
    const double v = std::trunc(number(params, index, fallback));
    // Fractions are cut toward zero, so 14.9 gives 14. The limit keeps the cast inside int, and
    // the negated test also catches NaN.
    if (!(std::fabs(v) < 1e9)) throw Error(QStringLiteral("Tham số không hợp lệ: ") + params[index].toString());
    return int(v);
}

// Fills both NaN and missing values, which the frame keeps apart, so that warm-up rows read as 0.
frame::Column zero_filled(const frame::Column& column) {
    return frame::fill_missing(frame::fill_nan(frame::FloatSeries::from_column(column), 0.0), 0.0)
        .to_float64(column.name());
}

frame::Column from_values(std::string name, const std::vector<double>& values) {
    return frame::FloatSeries::from_values(values).to_float64(std::move(name));
}

// The first row of the calendar day that holds `row`, from which the VWAP accumulates (row 0
// without bar times).
long long day_start(const frame::Frame& bars, long long row) {
    const frame::Column* times = bars.find("datetime");
    // Row 0 is also the answer for a row outside the bars.
    if (!times || !times->type().is_datetime() || row <= 0 || row >= bars.height()) return 0;
    const int64_t per_day = frame::units_per_second(times->type().unit) * 86400;
    const auto values = times->i64();
    // Floor division keeps times before 1970 in their own day, where plain division would round
    // toward zero.
    auto day = [&](long long r) { return frame::floor_div(values[size_t(r)], per_day); };
    // Steps back row by row and stops at a different day or at a null time.
    long long first = row;
    while (first > 0 && times->is_valid(first - 1) && day(first - 1) == day(row)) --first;
    return first;
}

// `df` and `bars` must be the same rows: the calculations read the first and the hook gets the
// second.
SeriesResult compute(const QString& raw_name, const QVariantList& params, const frame::Frame& df,
                     const frame::FramePtr& bars, const ExternalSeriesHook& external) {
    // A plug-in output keeps its letters as the plug-in wrote them.
    const int dot = raw_name.indexOf('.');
    // Split at the first dot: "ABC.line" asks for output "line" of "ABC". If the hook gives
    // nothing, the name goes on to the built-in ones below.
    if (dot >= 0 && external) {
        if (SeriesResult out = external(raw_name.left(dot), raw_name.mid(dot + 1), params, bars)) return out;
    }
    const QString name = raw_name.toUpper();
    using V = std::vector<frame::Column>;
    if (name == "SMA") return V{IC::_sma(df, whole(params, 0, 14))};
    if (name == "EMA") return V{IC::_ema(df, whole(params, 0, 14))};
    if (name == "RSI") return V{IC::_rsi(df, whole(params, 0, 14))};
    if (name == "ATR") return V{IC::_atr(df, whole(params, 0, 14))};
    if (name == "ADX") return V{IC::_adx(df, whole(params, 0, 14))};
    if (name == "CCI") return V{IC::_cci(df, whole(params, 0, 20))};
    if (name == "WILLIAMS_R") return V{IC::_williams_r(df, whole(params, 0, 14))};
    if (name == "VWAP") return V{IC::_vwap(df)};
    // All three bands are computed for any name with this prefix. An unknown suffix matches none
    // of the returns and ends at the closes.
    if (name.startsWith(QStringLiteral("BOLLINGER"))) {
        const BollingerSeries b = IC::_bollinger(df, whole(params, 0, 20), number(params, 1, 2.0));
        const V bands{zero_filled(b.middle), zero_filled(b.upper), zero_filled(b.lower)};
        if (name == "BOLLINGER") return bands;
        if (name == "BOLLINGER_SMA") return V{bands[0]};
        if (name == "BOLLINGER_UPPER") return V{bands[1]};
        if (name == "BOLLINGER_LOWER") return V{bands[2]};
    }
    if (name == "MACD") {
        const MacdSeries m = IC::_macd(df, whole(params, 0, 12), whole(params, 1, 26), whole(params, 2, 9));
        return V{m.macd, m.signal, m.hist};
    }
    if (name == "STOCHASTIC") {
        const StochasticSeries s = IC::_stochastic(df, whole(params, 0, 14), whole(params, 1, 3));
        return V{s.k, s.d};
    }
    if (name == "SUPERTREND") {
        const Supertrend st = IC::_supertrend(df, whole(params, 0, 10), number(params, 1, 3.0));
        // The trend, 1 or -1, is returned as a second column of doubles beside the line.
        return V{from_values("supertrend", st.values),
                 from_values("trend", std::vector<double>(st.trends.begin(), st.trends.end()))};
    }
    if (name.startsWith(QStringLiteral("ICHIMOKU"))) {
        const Ichimoku i = IC::_ichimoku(df, whole(params, 0, 9), whole(params, 1, 26), whole(params, 2, 52));
        if (name == "ICHIMOKU") return V{i.tenkan, i.kijun, i.span_a, i.span_b, i.chikou};
        if (name == "ICHIMOKU_TENKAN") return V{i.tenkan};
        if (name == "ICHIMOKU_KIJUN") return V{i.kijun};
        if (name == "ICHIMOKU_SPAN_A") return V{i.span_a};
        if (name == "ICHIMOKU_SPAN_B") return V{i.span_b};
        if (name == "ICHIMOKU_CHIKOU") return V{i.chikou};
    }
    // A name no calculation knows: the closes, so a rule on it compares prices.
    return V{zero_filled(df.column("close"))};
}

}  // namespace

SeriesResult calc_series(const QString& raw_name, const QVariantList& params, const ChartSeriesSource& chart,
                         const frame::FramePtr& data, const ExternalSeriesHook& external) {
    // Bars given by the caller win over the chart's own and are never cut to the window.
    const frame::FramePtr bars = data ? data : chart.data;
    if (!bars || bars->height() < 2 || !bars->has_column("close")) return std::nullopt;
    const QString& name = raw_name;
    const bool windowed = !data && chart.start_idx && chart.visible_rows >= 1 && !chart.skip_ui_update;
    if (!windowed) return compute(name, params, *bars, bars, external);

    // Only the window and the look-back before it: m rows before the window feed its first value.
    double largest = -1;
    // The longest look-back is taken to be the largest numeric parameter; with no numeric one it
    // is 20.
    for (const QVariant& p : params)
        if (is_number(p)) largest = std::max(largest, p.toDouble());
    const long long m = largest >= 0 ? (long long)largest : 20;
    const long long start = *chart.start_idx;
    // With parameters 12, 26, 9 and a window starting at row 100, m is 26 and the slice starts at
    // row 75, so rows 75 to 100 feed the first value. Near the start of the bars it stops at row
    // 0.
    long long from = std::max(0LL, start - m + 1);
    // VWAP sums from the start of the day, so a shorter look-back would give a different average.
    if (name.toUpper() == QLatin1String("VWAP")) from = std::min(from, day_start(*bars, start));
    const long long end = start + chart.visible_rows;  // one past the window's last row
    const frame::FramePtr part = bars->slice(from, std::max(0LL, end - from));
    SeriesResult out = compute(name, params, *part, part, external);
    // Drops the look-back rows, so that the first value belongs to the window's first row: 100 -
    // 75 = 25 rows in the example.
    if (out)
        for (frame::Column& column : *out) column = column.slice(start - from, column.size());
    return out;
}

}  // namespace tessaro::indicators
