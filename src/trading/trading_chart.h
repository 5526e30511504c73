#pragma once
// A chart as the trading engine sees it: the overlay flags and line redraws that a booked order
// asks for, the skip-mode order count, and the replay pause of a margin refusal. Each default
// does what happens when the chart lacks that member; tests pass fakes.

#include "platform/frame/frame.h"
#include "support/action_result.h"
#include "support/datetime.h"

#include <QString>

#include <optional>
#include <vector>

class QObject;

namespace tessaro {

class TradingChart {
public:
    virtual ~TradingChart() = default;

    // Ask the next plot refresh to redraw the position and trade overlays.
    virtual void set_need_refresh_positions(bool) {}
    virtual void set_need_refresh_trades(bool) {}
    virtual void update_position_hlines() {}
    virtual void update_sl_tp_lines() {}
    virtual void update_trailing_sl_lines_only() {}

    // True while the chart replays in skip mode (fast, without drawing).
    virtual bool skip_ui_update() const { return false; }
    // One more order opened during the current skip-mode run.
    virtual void count_skip_mode_order_opened() {}
    // One more position closed during the current skip-mode run.
    virtual void count_skip_mode_order_closed() {}

    virtual void pause_backtest() {}

    // The object whose destruction cancels the redraws queued for this chart (the chart widget
    // itself); null leaves them to the engine's own lifetime.
    virtual QObject* timer_context() { return nullptr; }

    // ---- automatic strategy: what a custom strategy trades and reads through its chart ----
    // A market order of the strategy with exactly the given stop-loss and take-profit (none is
    // none: the order panel's fields are never read). The default refuses.
    virtual ActionResult place_strategy_order(const QString& /*side*/, double /*bid*/, double /*ask*/,
                                              DateTime /*time*/, double /*lot_size*/,
                                              std::optional<double> /*stop_loss*/,
                                              std::optional<double> /*take_profit*/, bool /*trailing_sl_enabled*/,
                                              double /*trailing_distance*/, const QString& /*note*/) {
        return ActionResult::failure();
    }
    // Bars of `timeframe` from the loaded ticks up to `end_time` (absent: the last tick); null
    // without a data processor. Fails with "TF không hợp lệ: <timeframe>".
    virtual frame::FramePtr strategy_resample(const QString& /*timeframe*/, std::optional<DateTime> /*end_time*/) {
        return nullptr;
    }
    // A plug-in output over `bars`; absent while no loaded plug-in answers for `id`.
    virtual std::optional<std::vector<frame::Column>> strategy_external_series(const QString& /*id*/,
                                                                               const QString& /*output*/,
                                                                               const frame::FramePtr& /*bars*/) {
        return std::nullopt;
    }
    // ---- end of automatic strategy ----
};

}  // namespace tessaro
