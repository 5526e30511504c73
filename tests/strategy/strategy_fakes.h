/*
 * Feeds a custom strategy with small bar frames and catches what it asks of its chart. The frame
 * builders turn a few prices into columns with evenly spaced times, the fake chart logs each order
 * and resampling request before answering it, and the scripted strategy swaps chosen indicator
 * series for fixed numbers. Answers are set through public fields, so a test arranges them, runs a
 * step and then reads the logs.
 */
#pragma once
// A chart that records the strategy's orders and resamplings, bar frames made from a few
// prices, and a strategy whose indicator series the test scripts and counts.

#include "platform/base/error.h"
#include "platform/frame/frame.h"
#include "strategy/custom_strategy.h"
#include "trading/trading_chart.h"
#include "trading/trading_system.h"

#include <QString>

#include <cmath>
#include <functional>
#include <map>
#include <vector>

namespace tessaro::test {

inline constexpr int64_t MINUTE_US = 60'000'000LL;
// 2024-03-04 10:00.
inline const DateTime T0 = DateTime::from_fields(2024, 3, 4, 10, 0);

struct Bar {
    double open, high, low, close;
};

// Bars one minute apart from T0, ask = bid + 0.5.
inline frame::FramePtr bars(const std::vector<Bar>& rows, int64_t step_us = MINUTE_US) {
    // All columns are filled in the same loop, so they have equal lengths. An empty list gives a
    // frame that has its columns but no rows.
    std::vector<int64_t> t;
    std::vector<double> o, h, l, c, ac;
    for (size_t i = 0; i < rows.size(); ++i) {
        t.push_back(T0.micros() + int64_t(i) * step_us);
        o.push_back(rows[i].open), h.push_back(rows[i].high), l.push_back(rows[i].low), c.push_back(rows[i].close);
        ac.push_back(rows[i].close + 0.5);
    }
    return frame::Frame::make({frame::Column::from_datetime("datetime", t, frame::TimeUnit::Microseconds),
                               frame::Column::from_float64("open", o), frame::Column::from_float64("high", h),
                               frame::Column::from_float64("low", l), frame::Column::from_float64("close", c),
                               frame::Column::from_float64("ask_close", ac)});
}

// n flat bars closing at the given prices.
inline frame::FramePtr closes(const std::vector<double>& prices) {
    std::vector<Bar> rows;
    // Open equals close, so a rule reading either one sees the same number. The price 5 becomes a
    // bar with high 6 and low 4.
    for (double p : prices) rows.push_back({p, p + 1, p - 1, p});
    return bars(rows);
}

struct PlacedOrder {
    QString side;
    double bid, ask;
    DateTime time;
    double lot;
    std::optional<double> sl, tp;
    bool trailing;
    double distance;
    QString note;
};

// Logs accumulate over the life of the chart. A test that reuses it for several cases clears them
// itself.
class FakeChart : public NullTradingChart {
public:
    ActionResult place_strategy_order(const QString& side, double bid, double ask, DateTime time, double lot,
                                      std::optional<double> sl, std::optional<double> tp, bool trailing,
                                      double distance, const QString& note) override {
        // Recorded before the answer is chosen, so refused orders are counted as well.
        orders.push_back({side, bid, ask, time, lot, sl, tp, trailing, distance, note});
        if (books_in) return books_in->place_order(side, bid, ask, time, lot, sl, tp, trailing, distance, note);
        return accept ? ActionResult::success(QStringLiteral("ok")) : ActionResult::failure(refusal);
    }
    frame::FramePtr strategy_resample(const QString& tf, std::optional<DateTime> end) override {
        resamples.push_back({tf, end});
        // H2 plays the timeframe the chart rejects. The request is already logged when this
        // throws.
        if (tf == QLatin1String("H2")) throw Error(QStringLiteral("TF không hợp lệ: ") + tf);
        auto it = resampled.find(tf);
        return it == resampled.end() ? nullptr : it->second;
    }
    bool accept = true;
    QString refusal = QStringLiteral("no");  // the message of a refused order
    // Not owned. While it is set, accept and refusal are not read.
    TradingSystem* books_in = nullptr;        // the engine the orders go to, instead of the two above
    std::vector<PlacedOrder> orders;
    std::vector<std::pair<QString, std::optional<DateTime>>> resamples;
    std::map<QString, frame::FramePtr> resampled;
};

// Series by indicator name, given as values (NaN allowed); every computation is counted.
class ScriptedStrategy : public CustomStrategy {
public:
    using CustomStrategy::CustomStrategy;
    std::optional<std::vector<frame::Column>> _calc_series(const QString& name, const RuleParams& params,
                                                           const frame::FramePtr& bars) override {
        ++calc_calls;
        calc_names.push_back(name);
        auto it = series.find(name);
        // A name that is not scripted goes to the real computation, and it has been counted and
        // named above all the same.
        if (it == series.end()) return CustomStrategy::_calc_series(name, params, bars);
        std::vector<frame::Column> out;
        for (const auto& values : it->second) out.push_back(frame::Column::from_float64("s", values));
        return out;
    }
    // One inner list per output column of the indicator, with its values in row order.
    std::map<QString, std::vector<std::vector<double>>> series;
    int calc_calls = 0;
    std::vector<QString> calc_names;
};

// The value is set even when the rule will compare two indicators. An empty logic leaves the field
// unset instead of storing an empty text.
inline StrategyRule rule(QString type, QString indicator, QString condition, double value, QString logic = {}) {
    StrategyRule r;
    r.type = type;
    r.indicator = indicator;
    r.condition = condition;
    r.value = value;
    if (!logic.isEmpty()) r.logic = logic;
    return r;
}

inline const double NaN = std::nan("");

}  // namespace tessaro::test
