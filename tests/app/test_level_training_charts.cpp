// The window's charts in level training: the axes a redraw leaves at the levels that hide the
// labels, and the stop-loss a line drag may not move past the order's risk when it is released.

#include "chart_window_fixtures.h"
#include "common/engine_desk.h"

#include "platform/plot/axis_item.h"
#include "platform/plot/plot_item.h"

namespace tessaro::test {
namespace {

class LevelChartsTest : public ChartWindowTest {
protected:
    // A window in level training at `level` (its restrictions applied) with one chart window.
    ChartWidget* level_chart(long long level) {
        ChartsWindow& w = make_charts_window();
        load(w, two_days());
        set_start(w, at(2024, 3, 4, 12, 7));
        w.level_progress().restore_training_on(true);
        put_level(w, level);
        w.apply_user_restrictions();
        w.add_new_chart();
        return w.chart_list().empty() ? nullptr : w.chart_list().front();
    }
    static bool shown(ChartWidget& chart, const char* axis) {
        return chart.candle_plot()->getAxis(QString::fromLatin1(axis))->isVisible();
    }
};

TEST_F(LevelChartsTest, LevelsThatHideTheLabelsKeepThePriceAxisAndTheLastCandleLabel) {
    for (const long long level : {1LL, 2LL}) {
        ChartWidget* chart = level_chart(level);
        ASSERT_TRUE(chart) << level;
        ASSERT_TRUE(chart->hide_labels_axes()) << level;
        // A redraw of its own, as every replay step makes, decides the axes again.
        chart->update_plot(true);
        EXPECT_TRUE(shown(*chart, "right")) << level;
        EXPECT_FALSE(shown(*chart, "bottom")) << level;
        ASSERT_TRUE(chart->last_candle_label()) << level;
        EXPECT_TRUE(chart->last_candle_label()->isVisible()) << level;
        charts_window.reset();
        flush();
    }
}

TEST_F(LevelChartsTest, AStopLossDragIsHeldAtTheOrdersRisk) {
    ChartWidget* chart = level_chart(3);
    ASSERT_TRUE(chart);
    TradingDesk& desk = *charts_window->trading_desk();
    // No desk method sets the contract.
    test::edit_asset_config(engine_of(desk), [](AssetConfig& entry) { entry.contract_size = 100; });
    PositionRecord pos;
    pos.type = QStringLiteral("buy");
    pos.open_price = 2000.0;
    pos.lot_size = 0.5;
    pos.stop_loss = 1999.0;
    pos.initial_risk_usd = 100.0;  // 2.0 in price at 0.5 lot of 100
    desk.replace_positions({pos});
    test::record_equity(desk, 10000.0);

    chart->drag_sl_tp(0, QStringLiteral("sl"), 1995.0);
    EXPECT_EQ(desk.engine().positions()[0].stop_loss, 1999.0) << "nothing written while the line is held";
    chart->end_drag_sl_tp(0, QStringLiteral("sl"));
    EXPECT_EQ(desk.engine().positions()[0].stop_loss, 1998.0) << "the release writes the safe price";
}

}  // namespace
}  // namespace tessaro::test
