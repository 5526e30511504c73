// The window's listeners of the trading desk: the charts and the speakers follow a booking and a
// close (DeskReactions). The positions panel and the account bar listen on their own, built
// before the layout places them; the history tables follow a close the trader made after both.

#include "app/account_bar/account_bar.h"
#include "app/history/history_panel.h"
#include "app/main_window.h"
#include "app/main_window/window_panel_hosts.h"
#include "app/positions/positions_panel.h"
#include "platform/base/core_log.h"
#include "trading/desk_reactions.h"
#include "trading/trading_desk.h"

namespace tessaro {

void VavororeZiz::_listen_to_desk() {
    if (TradingDesk* d = desk.get()) new DeskReactions(*d);
}

void VavororeZiz::_build_trading_panels() {
    if (!desk) return;
    // The table before the bar: connected first, it refreshes first at every announcement.
    _positions_services = std::make_unique<WindowPositionsServices>(*this);
    positions_panel = new PositionsPanel(*desk, *_positions_services, this);
    _account_bar_services = std::make_unique<WindowAccountBarServices>(*this);
    account_bar = new AccountBar(*desk, *_account_bar_services, this);
}

void VavororeZiz::_follow_trader_closes_in_history() {
    if (!desk) return;
    connect(desk.get(), &TradingDesk::trader_changed, this, [this](const PositionChange& change) {
        if (skip_ui_update || change.kind != PositionChange::Kind::Closed || !history_panel) return;
        // A history that cannot rebuild keeps its rows and says why, once per kind of failure;
        // the close stands, whatever was thrown.
        try {
            history_panel->update_history_table();
        } catch (...) {
            log_caught_failure("VavororeZiz::_follow_trader_closes_in_history (history table)");
        }
    });
}

}  // namespace tessaro
