// The engine's strategy as a chart runs it: the step gets the chart whose bar closed, with that
// chart's time and quotes.

#include "replay_fixtures.h"
#include "common/desk_seam.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

struct RecordingExecutor final : StrategyExecutor {
    StrategyStepResult execute(const frame::FramePtr& data, long long idx, DateTime time, std::optional<double> bid,
                               std::optional<double> ask, TradingChart* chart) override {
        rows = data->height(), last_idx = idx, step_time = time, quotes = {bid, ask}, through = chart;
        return answer;
    }
    int64_t rows = 0;
    long long last_idx = -1;
    DateTime step_time;
    std::pair<std::optional<double>, std::optional<double>> quotes;
    TradingChart* through = nullptr;
    StrategyStepResult answer{true, QStringLiteral("✅ BUY | Entry default")};
};

TEST(StrategyOnChart, TheStepRunsOnTheClosingChartWithItsQuotes) {
    DataProcessor dp;
    test::ReplayHost host;
    host.processor = &dp;
    TradingDesk desk{QStringLiteral("XAUUSD")};
    TradingSystem& engine = test::engine_of(desk);
    test::load_ticks(dp, test::tick_series(10, test::bar_start()));
    ChartWidget chart(test::make_bars(5), test::bar_start(), QStringLiteral("M1"), &desk, &host);
    auto executor = std::make_shared<RecordingExecutor>();
    engine.strategy = executor;
    QSignalSpy status(&chart, &ChartWidget::status_update);

    const frame::FramePtr closed = test::make_bars(3);
    const DateTime time = test::bar_start().add_seconds(180);
    const auto answer = chart.execute_auto_strategy(closed, 2, time, 100.0, 100.2);
    EXPECT_EQ(answer.result, std::optional<bool>(true));
    EXPECT_EQ(answer.message, QStringLiteral("✅ BUY | Entry default"));
    EXPECT_EQ(executor->through, &chart);
    EXPECT_EQ(executor->rows, 3);
    EXPECT_EQ(executor->last_idx, 2);
    EXPECT_EQ(executor->step_time, time);
    EXPECT_EQ(executor->quotes, std::make_pair(std::optional<double>(100.0), std::optional<double>(100.2)));
    EXPECT_EQ(status.count(), 0);  // the direct call shows nothing; the replay step decides

    engine.strategy = nullptr;
    EXPECT_EQ(chart.execute_auto_strategy(closed, 2, time, 100.0, 100.2).message, QStringLiteral("Chưa có chiến lược."));
}

}  // namespace
}  // namespace tessaro
