#pragma once
// The main window as the order dialog's host: the master's quotes, the chart's replay prices and
// the order placed on that chart.

#include "app/main_window.h"
#include "chart/chart_widget.h"
#include "data/data_processor.h"
#include "orders/order_dialog.h"
#include "trading/trading_desk.h"

#include <QPointer>

namespace tessaro {

// The dialog's view of the window and its master chart.
class WindowOrderDialogHost final : public OrderDialogHost {
public:
    WindowOrderDialogHost(VavororeZiz& w, ChartWidget* chart) : w(w), chart(chart) {}

    QuotePair master_quotes() override {
        const auto [bid, ask] = w._sync_trading_quotes_from_master_chart();
        return {bid, ask};
    }
    std::optional<double> chart_last_close() const override { return chart ? chart->last_close_price() : std::nullopt; }
    std::optional<double> chart_current_ask() const override { return chart ? chart->current_ask_price() : std::nullopt; }
    TickArraysPtr tick_arrays() override {
        if (!w.processor() || !w.processor()->filtered_data()) return nullptr;
        return w.processor()->get_tick_arrays();
    }
    std::optional<DateTime> replay_time() const override { return chart ? chart->current_time() : std::nullopt; }
    bool fund_challenge_enabled() const override { return w.fund_challenge_on(); }
    bool fund_challenge_setting_enabled() const override {
        return w.trading_desk() && w.trading_desk()->fund_account_active();
    }
    // ---- order dialog: the chart of the pending entry line ----
    ChartWidget* entry_chart() const override { return chart; }
    // ---- end of order dialog ----
    // A refusal for the position limit names the level's rule.
    ActionResult place_order(const OrderRequest& r) override;

private:
    VavororeZiz& w;
    QPointer<ChartWidget> chart;
};

}  // namespace tessaro
