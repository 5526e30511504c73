#pragma once
// A chart as the trading engine sees it: the overlay flags and line redraws that a booked order
// asks for, the skip-mode order count, and the replay pause of a margin refusal. Each default
// does what happens when the chart lacks that member; tests pass fakes.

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
};

}  // namespace tessaro
