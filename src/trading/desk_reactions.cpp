#include "trading/desk_reactions.h"

#include "support/sound_manager.h"
#include "trading/constants.h"
#include "trading/exits_p.h"
#include "trading/order_execution_p.h"
#include "trading/trading_chart.h"
#include "trading/trading_desk.h"
#include "trading/trading_host.h"

#include <QLatin1StringView>
#include <QPointer>
#include <QTimer>

#include <vector>

namespace tessaro {

using detail::defer_chart_call;
using detail::guarded_step;

namespace {

// A chart whose line redraws wait for the event loop, with the context whose end cancels them.
struct PendingRedraw {
    TradingChart* chart;
    QPointer<QObject> context;  // the chart's own; null for a chart that lives as long as the engine
    bool own_context;
};

// Flags every chart for its overlay rebuild and queues its entry-line and stop-line redraws, in
// that order chart by chart, as one zero-delay call: a close costs the same with charts attached
// as without. A chart gone before the call runs is passed over.
void refresh_charts_later(TradingSystem& engine) {
    std::vector<PendingRedraw> pending;
    for (TradingChart* chart : detail::engine_charts(engine)) {
        if (!chart) continue;
        chart->set_need_refresh_positions(true);
        chart->set_need_refresh_trades(true);
        QObject* context = chart->timer_context();
        pending.push_back({chart, context, context != nullptr});
    }
    if (pending.empty()) return;
    QTimer::singleShot(0, detail::engine_timer_context(engine), [pending = std::move(pending)] {
        for (const PendingRedraw& redraw : pending) {
            if (redraw.own_context && redraw.context.isNull()) continue;
            TradingChart* chart = redraw.chart;
            guarded_step("update_position_hlines", [&] { chart->update_position_hlines(); }, detail::report_exit_failure);
            guarded_step("update_sl_tp_lines", [&] { chart->update_sl_tp_lines(); }, detail::report_exit_failure);
        }
    });
}

}  // namespace

DeskReactions::DeskReactions(TradingDesk& desk) : QObject(&desk), _desk(desk) {
    connect(&desk, &TradingDesk::order_booked, this, &DeskReactions::_order_booked);
    connect(&desk, &TradingDesk::positions_changed, this, &DeskReactions::_positions_changed);
}

void DeskReactions::_order_booked(const BookedOrder& order) {
    TradingSystem& engine = *_desk._engine;
    TradingHost* app = engine.app;
    if (!engine.skip_ui_update && app) {
        guarded_step("sound", [&] {
            if (SoundManager* sound = app->sound())
                sound->play(QLatin1StringView(ORDER_SUCCESS_SOUND), ORDER_SUCCESS_VOLUME);
        });
    }
    const std::vector<TradingChart*> charts = detail::engine_charts(engine);
    if (!engine.skip_ui_update) {
        guarded_step("chart refresh", [&] {
            for (TradingChart* chart : charts) {
                if (!chart) continue;
                chart->set_need_refresh_positions(true);
                chart->set_need_refresh_trades(true);
                defer_chart_call(engine, chart, &TradingChart::update_position_hlines, "update_position_hlines");
                if (order.with_stops)
                    defer_chart_call(engine, chart, &TradingChart::update_sl_tp_lines, "update_sl_tp_lines");
                if (order.with_trailing)
                    defer_chart_call(engine, chart, &TradingChart::update_trailing_sl_lines_only,
                                     "update_trailing_sl_lines_only");
            }
        });
    }
    guarded_step("skip_mode_orders_opened", [&] {
        TradingChart* target = charts.empty() ? nullptr : charts.front();
        if (engine.skip_ui_update && target && target->skip_ui_update()) target->count_skip_mode_order_opened();
    });
}

void DeskReactions::_positions_changed(const PositionChange& change) {
    if (change.kind != PositionChange::Kind::Closed) return;
    TradingSystem& engine = *_desk._engine;
    // Charts are only flagged; their line redraws run after the close has returned.
    if (!engine.skip_ui_update) {
        guarded_step("chart refresh", [&] { refresh_charts_later(engine); }, detail::report_exit_failure);
        return;
    }
    // The skip-mode progress popup counts closes on the master chart, as the placement counts
    // openings.
    guarded_step("skip_mode_orders_closed", [&] {
        const std::vector<TradingChart*> charts = detail::engine_charts(engine);
        TradingChart* target = charts.empty() ? nullptr : charts.front();
        if (target && target->skip_ui_update()) target->count_skip_mode_order_closed();
    }, detail::report_exit_failure);
}

}  // namespace tessaro
