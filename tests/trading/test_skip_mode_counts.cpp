// The skip-mode progress counts: an order filled and a position closed count into the first
// chart only while both the engine and that chart are in skip mode.

#include "exit_fixtures.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using test::ExitDesk;

TEST(SkipModeCounts, OpenAndCloseCountOnlyWhenEngineAndChartSkip) {
    struct Row {
        bool engine_skip;
        bool chart_skip;
        int expected;
    };
    for (const Row& row : {Row{false, false, 0}, Row{true, false, 0}, Row{false, true, 0}, Row{true, true, 1}}) {
        SCOPED_TRACE(testing::Message() << "engine " << row.engine_skip << " chart " << row.chart_skip);
        ExitDesk desk;
        desk.engine->leverage = 100;
        desk.engine->_ensure_capital_discipline_day(test::EXIT_NOW);
        desk.engine->skip_ui_update = row.engine_skip;
        desk.chart.skip = row.chart_skip;
        ASSERT_TRUE(desk.engine->place_order(QStringLiteral("buy"), 2000.0, 2000.5, test::EXIT_TIME, 0.1).ok);
        ASSERT_TRUE(desk.engine->close_position(0, 2001.0, 2001.3, test::EXIT_TIME).ok);
        EXPECT_EQ(desk.chart.skip_mode_orders_opened, row.expected);
        EXPECT_EQ(desk.chart.skip_mode_orders_closed, row.expected);
    }
}

}  // namespace
}  // namespace tessaro
