#pragma once
// A chart as the trading engine sees it: the overlay flags and line redraws that a booked order
// asks for, the skip-mode order count, the replay pause of a margin refusal and what a custom
// strategy trades and reads through its chart. The chart widget answers every member; an engine
// test without charts passes a NullTradingChart.

#include "platform/frame/frame.h"
#include "support/action_result.h"
#include "support/datetime.h"

#include <QString>
#include <QVariantList>

#include <optional>
#include <vector>

class QObject;

namespace tessaro {

class TradingChart {
public:
    virtual ~TradingChart() = default;

    // Ask the next plot refresh to redraw the position and trade overlays.
    virtual void set_need_refresh_positions(bool on) = 0;
    virtual void set_need_refresh_trades(bool on) = 0;
    virtual void update_position_hlines() = 0;
    virtual void update_sl_tp_lines() = 0;
    virtual void update_trailing_sl_lines_only() = 0;

    // True while the chart replays in skip mode (fast, without drawing).
    virtual bool skip_ui_update() const = 0;
    // One more order opened during the current skip-mode run.
    virtual void count_skip_mode_order_opened() = 0;
    // One more position closed during the current skip-mode run.
    virtual void count_skip_mode_order_closed() = 0;

    virtual void pause_backtest() = 0;

    // The object whose destruction cancels the redraws queued for this chart (the chart widget
    // itself); null leaves them to the engine's own lifetime.
    virtual QObject* timer_context() = 0;

    // ---- automatic strategy: what a custom strategy trades and reads through its chart ----
    // A market order of the strategy with exactly the given stop-loss and take-profit (none is
    // none: the order panel's fields are never read). A refusal carries the engine's message, which
    // the strategy tells the trader: none where the engine told it in a box of its own, or where
    // the chart refused before asking the engine.
    virtual ActionResult place_strategy_order(const QString& side, double bid, double ask, DateTime time,
                                              double lot_size, std::optional<double> stop_loss,
                                              std::optional<double> take_profit, bool trailing_sl_enabled,
                                              double trailing_distance, const QString& note) = 0;
    // Bars of `timeframe` from the loaded ticks up to `end_time` (absent: the last tick); null
    // without a data processor. Fails with "TF không hợp lệ: <timeframe>".
    virtual frame::FramePtr strategy_resample(const QString& timeframe, std::optional<DateTime> end_time) = 0;
    // Output `output` of plug-in `id` over `bars`, with the rule's parameters in the plug-in's
    // declared order; absent while no loaded plug-in answers for `id`. Fails with the plug-in's
    // own message when its run fails.
    virtual std::optional<std::vector<frame::Column>> strategy_external_series(const QString& id, const QString& output,
                                                                               const QVariantList& params,
                                                                               const frame::FramePtr& bars) = 0;
    // ---- end of automatic strategy ----
};

// A chart that draws nothing, runs no replay, refuses the strategy's orders and has no bars or
// plug-ins of its own.
class NullTradingChart : public TradingChart {
public:
    void set_need_refresh_positions(bool) override {}
    void set_need_refresh_trades(bool) override {}
    void update_position_hlines() override {}
    void update_sl_tp_lines() override {}
    void update_trailing_sl_lines_only() override {}
    bool skip_ui_update() const override { return false; }
    void count_skip_mode_order_opened() override {}
    void count_skip_mode_order_closed() override {}
    void pause_backtest() override {}
    QObject* timer_context() override { return nullptr; }
    ActionResult place_strategy_order(const QString&, double, double, DateTime, double, std::optional<double>,
                                      std::optional<double>, bool, double, const QString&) override {
        return ActionResult::failure();
    }
    frame::FramePtr strategy_resample(const QString&, std::optional<DateTime>) override { return nullptr; }
    std::optional<std::vector<frame::Column>> strategy_external_series(const QString&, const QString&,
                                                                       const QVariantList&,
                                                                       const frame::FramePtr&) override {
        return std::nullopt;
    }
};

}  // namespace tessaro
