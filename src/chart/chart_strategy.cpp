// The engine's automatic strategy as it runs on this chart: the step on each closed bar, its
// market orders with exactly the strategy's stops, and the bars of other timeframes.

#include "chart/chart_orders_p.h"
#include "chart/chart_widget.h"
#include "data/bars.h"
#include "data/data_processor.h"
#include "platform/base/error.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

namespace tessaro {

StrategyStepResult ChartWidget::execute_auto_strategy(const frame::FramePtr& closed_bars, long long closed_idx,
                                                      DateTime time, double bid, double ask) {
    if (!_desk) return {};
    // The chart whose bar closed is the one the step reads and orders through.
    return _desk->execute_auto_strategy(closed_bars, closed_idx, time, true, bid, ask, this);
}

ActionResult ChartWidget::place_strategy_order(const QString& side, double bid, double ask, DateTime time,
                                               double lot_size, std::optional<double> stop_loss,
                                               std::optional<double> take_profit, bool trailing_sl_enabled,
                                               double trailing_distance, const QString& note) {
    // A stop the strategy does not give is passed as a null value: the chart takes none then.
    const auto level = [](std::optional<double> v) { return v ? QVariant(*v) : QVariant(); };
    ActionResult placed = place_order(side, bid, ask, time, QVariant(lot_size), level(stop_loss), level(take_profit),
                                      trailing_sl_enabled, trailing_distance, note);
    // The strategy tells the trader why its entry was refused: the chart's own greeting is none.
    if (!placed.ok && detail::is_refusal_before_engine(placed.message)) placed.message.clear();
    return placed;
}

frame::FramePtr ChartWidget::strategy_resample(const QString& timeframe, std::optional<DateTime> end_time) {
    DataProcessor* dp = _backtest_app ? _backtest_app->data_processor() : nullptr;
    if (!dp) {
        if (!timeframe_interval(timeframe)) throw Error(QStringLiteral("TF không hợp lệ: ") + timeframe);
        return nullptr;
    }
    return dp->resample_data(timeframe, ResampleEnd(end_time));
}

std::optional<std::vector<frame::Column>> ChartWidget::strategy_external_series(const QString& id,
                                                                                const QString& output,
                                                                                const QVariantList& params,
                                                                                const frame::FramePtr& bars) {
    if (!_indicator_manager) return std::nullopt;
    return _indicator_manager->_external_series(id, output, params, bars);
}

}  // namespace tessaro
