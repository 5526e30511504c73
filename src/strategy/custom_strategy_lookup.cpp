// Operand values of the custom strategy's rules: prices, indicator series and candle patterns
// on the rule's timeframe, cached per chart for one step.

#include "data/bars.h"
#include "platform/base/error.h"
#include "indicators/calc_series.h"
#include "strategy/custom_strategy.h"
#include "trading/trading_chart.h"

#include <QVariantList>

#include <cmath>

namespace tessaro {

namespace {

bool is_price(const QString& name) {
    return name == QLatin1String("close") || name == QLatin1String("open") || name == QLatin1String("high") ||
           name == QLatin1String("low");
}

// Gives the end time a resampling runs to. The type and the null flag are tested before the raw
// integer is read, because the stored count means nothing without the column's own time unit,
// which is converted to microseconds here.
std::optional<DateTime> last_bar_time(const frame::FramePtr& data) {
    const frame::Column* col = data->find("datetime");
    if (!col || data->height() == 0) return std::nullopt;
    const int64_t last = data->height() - 1;
    if (col->type().id != frame::TypeId::Datetime || col->is_null(last)) return std::nullopt;
    return DateTime::from_micros(unit_to_micros(col->i64()[size_t(last)], col->type().unit));
}

// Turns one stored element, a compact JSON text, into the argument the indicator code takes.
// Integers are tested before numbers in general, so 14 stays an integer while 14.5 becomes a
// double. A null, a list or an object has no branch of its own and is passed on as its JSON text.
QVariant param_value(const std::string& element) {
    const json::Document value = json::parse(element);
    if (value.IsBool()) return value.GetBool();
    if (value.IsInt64()) return QVariant::fromValue<qlonglong>(value.GetInt64());
    if (value.IsNumber()) return value.GetDouble();
    if (value.IsString()) return json::to_qstring(value);
    return QString::fromStdString(element);
}

// Both ends are checked because callers subtract from the size: a series of one value asks for
// index -1 as its previous value and gets none.
std::optional<double> element(const frame::Column& series, int64_t i) {
    if (i < 0 || i >= series.size()) return std::nullopt;
    return series.as_double(i);
}

}  // namespace

std::optional<std::vector<frame::Column>> CustomStrategy::_calc_series(const QString& name, const RuleParams& params,
                                                                       const frame::FramePtr& bars) {
    QVariantList values;
    for (const std::string& p : params) values << param_value(p);
    TradingChart* chart = step_chart;
    indicators::ExternalSeriesHook external;
    // The hook stays empty without a chart. It holds the chart pointer by value, so it does not
    // depend on `step_chart` after it is made.
    if (chart)
        external = [chart](const QString& id, const QString& output, const QVariantList& values,
                           const frame::FramePtr& data) { return chart->strategy_external_series(id, output, values, data); };
    return indicators::calc_series(name, values, indicators::ChartSeriesSource{}, bars, external);
}

frame::FramePtr CustomStrategy::_resample_data(const QString& timeframe, std::optional<DateTime> end_time) {
    if (!step_chart) {
        // Without a chart there are no loaded ticks; an unknown name still fails as it would.
        if (!timeframe_interval(timeframe)) throw Error(QStringLiteral("TF không hợp lệ: ") + timeframe);
        return nullptr;
    }
    return step_chart->strategy_resample(timeframe, end_time);
}

IndicatorValue CustomStrategy::_get_indicator_value(const frame::FramePtr& data, const QString& ind,
                                                    const RuleParams& params, const QString& rule_tf,
                                                    const StrategyRule* rule) {
    QString pattern;
    if (ind == QLatin1String("CandlePattern") && rule && rule->pattern) pattern = *rule->pattern;
    // The row is that of the incoming bars, not of the resampled ones. The pattern name belongs to
    // the key because two CandlePattern rules may otherwise agree in every part and would share
    // one flag.
    const CacheKey key{step_chart, data->height() - 1, ind, params, rule_tf, pattern};
    if (auto hit = ind_cache.find(key); hit != ind_cache.end()) return hit->second;

    frame::FramePtr bars = data;
    if (rule_tf != QLatin1String("M1")) {
        // This key names no bar, so the first resampling answers every later lookup of that chart
        // and timeframe for as long as it stays in the map. Kept past a new bar, it would serve
        // old bars.
        const std::pair<const TradingChart*, QString> tf_key{step_chart, rule_tf};
        auto cached = resampled_data_cache.find(tf_key);
        if (cached == resampled_data_cache.end()) {
            frame::FramePtr resampled = _resample_data(rule_tf, last_bar_time(data));
            // A null frame is not stored, so the next lookup resamples again; an empty frame is
            // stored and stopped by the height check below.
            if (!resampled) return {};
            cached = resampled_data_cache.emplace(tf_key, std::move(resampled)).first;
        }
        bars = cached->second;
        if (bars->height() == 0) return {};
    }
    if (bars->height() < 2) return {};

    IndicatorValue pair;
    const int64_t last = bars->height() - 1;
    if (is_price(ind)) {
        const frame::Column& col = bars->column(ind.toStdString());
        pair = {col.as_double(last), col.as_double(last - 1)};
    } else if (ind == QLatin1String("CandlePattern")) {
        if (pattern.isEmpty()) return {};
        pair = {_detect_candle_pattern(bars, pattern) ? 1.0 : 0.0, std::nullopt};
    } else {
        const std::optional<std::vector<frame::Column>> result = _calc_series(ind, params, bars);
        if (!result || result->empty()) return {};
        // Only the first series counts, even where the indicator returns several.
        const frame::Column& series = result->front();
        pair = {element(series, series.size() - 1), element(series, series.size() - 2)};
        // Returning before the insertion keeps a missing or NaN result out of the cache, so it is
        // computed again on the next request.
        if (!pair.value || std::isnan(*pair.value)) return {};
    }
    // The lookup above missed, so the key is new and enters the map and the queue once each. The
    // two must hold the same keys: clearing one without the other breaks the eviction.
    ind_cache.emplace(key, pair);
    _ind_cache_order.push_back(key);
    _clean_ind_cache();
    return pair;
}

void CustomStrategy::_clean_ind_cache() {
    // Eviction goes by age of insertion, and a hit does not renew an entry. With 301 entries the
    // oldest one goes.
    while (ind_cache.size() > max_cache_size) {
        ind_cache.erase(_ind_cache_order.front());
        _ind_cache_order.pop_front();
    }
}

}  // namespace tessaro
