// The custom strategy's step on closed bars: how many indicator calculations and resamplings a
// step with repeated operands makes (they must equal its distinct operands and timeframes),
// and the closed bars per second of a fixed three-rule strategy (M1 RSI, H1 SMA, a candle
// pattern) at 1x and 10x history, whose ratio shows whether a step is linear in history.

#include "bench_support.h"
#include "data/bars.h"
#include "strategy/custom_strategy.h"
#include "trading/trading_chart.h"
#include "trading/trading_system.h"

#include <cmath>

namespace tessaro {
namespace {

constexpr int64_t MINUTE_US = 60'000'000LL;
const DateTime START = DateTime::from_fields(2024, 3, 4);

std::vector<double> spread(std::vector<double> bid) {
    for (double& v : bid) v += 0.5;
    return bid;
}

frame::FramePtr minute_bars(int n) {
    std::vector<int64_t> t;
    std::vector<double> o, h, l, c;
    double price = 2000.0;
    for (int i = 0; i < n; ++i) {
        const double next = price + 2.0 * std::sin(i * 0.05) + 0.3 * std::cos(i * 0.7);
        t.push_back(START.micros() + int64_t(i) * MINUTE_US);
        o.push_back(price), c.push_back(next);
        h.push_back(std::max(price, next) + 0.4), l.push_back(std::min(price, next) - 0.4);
        price = next;
    }
    return frame::Frame::make({frame::Column::from_datetime("datetime", t, frame::TimeUnit::Microseconds),
                               frame::Column::from_float64("open", o), frame::Column::from_float64("high", h),
                               frame::Column::from_float64("low", l), frame::Column::from_float64("close", c),
                               frame::Column::from_float64("ask_open", spread(o)),
                               frame::Column::from_float64("ask_high", spread(h)),
                               frame::Column::from_float64("ask_low", spread(l)),
                               frame::Column::from_float64("ask_close", spread(c)),
                               frame::Column::from_float64("volume", std::vector<double>(size_t(n), 1.0))});
}

// A chart whose "loaded data" is the minute history: a resampling aggregates every bar up to
// the end time, as the data processor aggregates every tick up to it.
class HistoryChart final : public NullTradingChart {
public:
    explicit HistoryChart(frame::FramePtr history) : history(std::move(history)) {}
    frame::FramePtr strategy_resample(const QString& tf, std::optional<DateTime> end) override {
        const frame::Column& times = history->column("datetime");
        int64_t rows = history->height();
        if (end)
            while (rows > 0 && times.i64()[size_t(rows - 1)] > end->micros()) --rows;
        return aggregate_ohlc(history->slice(0, rows), *timeframe_interval(tf), true);
    }
    ActionResult place_strategy_order(const QString&, double, double, DateTime, double, std::optional<double>,
                                      std::optional<double>, bool, double, const QString&) override {
        return ActionResult::failure();
    }
    frame::FramePtr history;
};

class CountingStrategy final : public CustomStrategy {
public:
    using CustomStrategy::CustomStrategy;
    std::optional<std::vector<frame::Column>> _calc_series(const QString& name, const RuleParams& params,
                                                           const frame::FramePtr& bars) override {
        ++calc_calls;
        return CustomStrategy::_calc_series(name, params, bars);
    }
    frame::FramePtr _resample_data(const QString& tf, std::optional<DateTime> end) override {
        ++resample_calls;
        return CustomStrategy::_resample_data(tf, end);
    }
    long long calc_calls = 0, resample_calls = 0;
};

// Steps the strategy on the whole history, one minute of replay time apart; the steps made.
long long run_steps(benchmark::State& state, CustomStrategy& strategy, const frame::FramePtr& bars) {
    long long steps = 0;
    for (auto _ : state) {
        strategy.execute(bars, bars->height() - 1, START.add_seconds(double(steps) * 60), 2000.0, 2000.5, nullptr);
        ++steps;
    }
    return steps;
}

StrategyRule operand_rule(const char* indicator, const char* period, const char* tf, double value) {
    StrategyRule r;
    r.type = QStringLiteral("entry");
    r.indicator = QString::fromLatin1(indicator);
    if (period) r.params = RuleParams{period};
    r.tf = QString::fromLatin1(tf);
    r.condition = QStringLiteral(">");
    r.value = value;
    r.logic = QStringLiteral("OR");
    return r;
}

void BM_CallsPerStepWithRepeatedOperands(benchmark::State& state) {
    TradingSystem engine(QStringLiteral("XAUUSD"));
    HistoryChart chart(minute_bars(2000));
    CustomStrategySettings s;
    // Three distinct operands (RSI 14 M1, SMA 20 H1, SMA 20 H4) over two other timeframes, each
    // repeated; every rule is false so the step evaluates them all.
    for (int copy = 0; copy < 3; ++copy) {
        s.rules.push_back(operand_rule("RSI", "14", "M1", 1000));
        s.rules.push_back(operand_rule("SMA", "20", "H1", 1e9));
        s.rules.push_back(operand_rule("SMA", "20", "H4", 1e9));
    }
    CountingStrategy strategy(engine, &chart, s);
    const long long steps = run_steps(state, strategy, chart.history);
    state.counters["calc_series_per_step"] = double(strategy.calc_calls) / double(steps);
    state.counters["resample_per_step"] = double(strategy.resample_calls) / double(steps);
    state.counters["distinct_operands"] = 3;
    state.counters["distinct_timeframes"] = 2;
}
BENCHMARK(BM_CallsPerStepWithRepeatedOperands)->Unit(benchmark::kMillisecond);

// Closed bars per second in skip-UI mode (nothing drawn, orders refused so the step always
// evaluates every rule): state.range(0) is the history in minute bars.
void BM_ClosedBarsPerSecond(benchmark::State& state) {
    TradingSystem engine(QStringLiteral("XAUUSD"));
    HistoryChart chart(minute_bars(int(state.range(0))));
    CustomStrategySettings s;
    s.rules.push_back(operand_rule("RSI", "14", "M1", 1000));
    s.rules.push_back(operand_rule("SMA", "20", "H1", 1e9));
    StrategyRule pattern;
    pattern.type = QStringLiteral("entry");
    pattern.indicator = QStringLiteral("CandlePattern");
    pattern.pattern = QStringLiteral("Doji");
    pattern.logic = QStringLiteral("OR");
    s.rules.push_back(pattern);
    CustomStrategy strategy(engine, &chart, s);
    const long long steps = run_steps(state, strategy, chart.history);
    state.SetItemsProcessed(steps);
    state.counters["history_bars"] = double(state.range(0));
}
BENCHMARK(BM_ClosedBarsPerSecond)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessaro

TESSARO_BENCHMARK_MAIN();
