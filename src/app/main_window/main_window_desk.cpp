// The window's listeners of the trading desk: the charts and the speakers follow a booking and a
// close (DeskReactions), the lock display follows the capital discipline. The positions panel,
// the account bar, the history tables and the statistics listen on their own; a close the trader
// made rebuilds the history at once, after the table and the bar.

#include "app/account_bar/account_bar.h"
#include "app/history/history_panel.h"
#include "app/main_window.h"
#include "app/main_window/window_panel_hosts.h"
#include "app/positions/positions_panel.h"
#include "platform/base/core_log.h"
#include "trading/desk_reactions.h"
#include "trading/trading_desk.h"

#include <QTimer>

namespace tessaro {

void VavororeZiz::_listen_to_desk() {
    TradingDesk* d = desk.get();
    if (!d) return;
    new DeskReactions(*d);
    // A lock, its reason, a margin call or the level's position limit shows in the lock badge and
    // the gated controls on the next turn of the event loop instead of at the next second's tick;
    // a burst of changes (a reset) is shown once.
    auto* show_locks = new QTimer(this);
    show_locks->setSingleShot(true);
    show_locks->setInterval(0);
    connect(show_locks, &QTimer::timeout, this, [this] {
        try {
            update_lock_countdown();
        } catch (...) {
            log_caught_failure("VavororeZiz::_listen_to_desk (lock display)");
        }
    });
    connect(d, &TradingDesk::discipline_changed, show_locks, qOverload<>(&QTimer::start));
    _follow_changes_for_session_mark();
    _listen_to_refused_bookings();
}

void VavororeZiz::_build_trading_panels() {
    if (!desk) return;
    // The table before the bar: connected first, it refreshes first at every announcement.
    _positions_services = std::make_unique<WindowPositionsServices>(*this);
    positions_panel = new PositionsPanel(*desk, *_positions_services, this);
    _account_bar_services = std::make_unique<WindowAccountBarServices>(*this);
    account_bar = new AccountBar(*desk, *_account_bar_services, this);
    _stop_out_judge = std::make_unique<WindowStopOutJudge>(*this, *desk);
    desk->set_stop_out_judge(_stop_out_judge.get());
    connect(desk.get(), &TradingDesk::stopped_out, this, [this](const StopOutBooking& b) { _on_stopped_out(b); });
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
