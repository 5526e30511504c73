// The window's listeners of the trading desk: the charts and the speakers follow a booking and a
// close (DeskReactions), the positions table and the account bar follow a booked order on the
// next turn of the event loop, a change the trader finished and a changed pending order at once,
// and the replay step at their own pace.

#include "app/history/history_panel.h"
#include "app/main_window.h"
#include "trading/desk_reactions.h"
#include "trading/trading_desk.h"

#include <QTimer>

#include <exception>

namespace tessaro {

void VavororeZiz::_listen_to_desk() {
    TradingDesk* d = desk.get();
    if (!d) return;
    new DeskReactions(*d);

    // An order returns before the tables show it.
    connect(d, &TradingDesk::order_booked, this, [this](const BookedOrder&) {
        if (skip_ui_update) return;
        last_unrealized.reset();
        QTimer::singleShot(0, this, [this] { update_positions_table(); });
        QTimer::singleShot(0, this, [this] { update_equity_label(); });
    });
    connect(d, &TradingDesk::trader_changed, this, [this](const PositionChange& change) {
        if (skip_ui_update) return;
        // A table that cannot refresh keeps its rows and says why; the change stands.
        const auto guarded = [](PanelPace& log, auto&& step) {
            try {
                step();
            } catch (const std::exception& e) {
                log.report(e);
            }
        };
        if (change.kind != PositionChange::Kind::Closed) {
            guarded(_positions_pace, [&] { update_positions_table(); });
            return;
        }
        last_unrealized.reset();
        last_bid_ask = {};
        guarded(_positions_pace, [&] { update_positions_table(); });
        guarded(_equity_pace, [&] { update_equity_label(); });
        static PanelPace history_log(0.0, QStringLiteral("history-ui"));
        guarded(history_log, [&] {
            if (history_panel) history_panel->update_history_table();
        });
    });
    connect(d, &TradingDesk::pending_orders_changed, this, [this] { update_positions_table(); });
    connect(d, &TradingDesk::account_changed, this, [this] { update_equity_label(); });
    // The positions table comes before the account bar; a failure of one never stops the other.
    connect(d, &TradingDesk::step_checked, this, [this](bool new_candle) {
        if (_positions_pace.due(new_candle)) {
            try {
                update_positions_table();
            } catch (const std::exception& e) {
                _positions_pace.report(e);
            }
        }
        if (_equity_pace.due(new_candle)) {
            try {
                update_equity_label();
            } catch (const std::exception& e) {
                _equity_pace.report(e);
            }
        }
    });
}

}  // namespace tessaro
