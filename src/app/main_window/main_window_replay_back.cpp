// The one check in front of every way of moving the replay (the update button, the one-candle
// rewind, the history jump, the random jumps, the fund challenge's start): a move to a time
// before a position's open or a pending order's placing is refused and the trader told which
// orders stand in the way, so that no trade is booked closed before it opened and no order fills
// at prices from before it was placed.

#include "app/main_window.h"
#include "chart/chart_widget.h"
#include "chart/pending_order.h"
#include "support/ui_text.h"
#include "trading/orders_after.h"
#include "trading/trading_system.h"

namespace tessaro {

namespace {

QString time_text(DateTime t) { return QString::fromStdString(t.strftime("%Y-%m-%d %H:%M:%S")); }

// "• Buy 0.01 lot, mở lúc 2024-03-07 05:03:39" (a position) or "• Buy Limit 0.01 lot, đặt lúc …".
QString order_line(const StandingOrder& order, bool position) {
    const QString lot = order.lot ? pending::plain_lot_text(*order.lot) : QStringLiteral("?");
    const QString line = position ? QStringLiteral("• %1 %2 lot, mở lúc %3") : QStringLiteral("• %1 %2 lot, đặt lúc %3");
    // A pending order by the name the menu and its dialog give it.
    const QString type = position ? pending::type_name(order.type) : pending::menu_type_name(order.type);
    return ui_text(line.arg(type, lot, time_text(order.time)));
}

QString refusal_text(const OrdersAfter& after, const std::optional<DateTime>& shown_target) {
    QStringList parts;
    parts << (shown_target ? ui_text(QStringLiteral("Không thể đưa replay về trước lệnh đang mở: các lệnh dưới đây "
                                                    "được mở sau mốc %1.")
                                         .arg(time_text(*shown_target)))
                           : ui_text("Không thể đưa replay về trước lệnh đang mở: các lệnh dưới đây được mở sau mốc "
                                     "bắt đầu mới của Challenge."));
    QStringList listed;
    if (!after.positions.empty()) {
        listed << ui_text(QStringLiteral("Vị thế (%1):").arg(after.positions.size()));
        for (const StandingOrder& order : after.positions) listed << order_line(order, true);
    }
    if (!after.pending.empty()) {
        listed << ui_text(QStringLiteral("Lệnh chờ (%1):").arg(after.pending.size()));
        for (const StandingOrder& order : after.pending) listed << order_line(order, false);
    }
    parts << listed.join(QLatin1Char('\n'));
    if (!after.positions.empty() && !after.pending.empty())
        parts << ui_text("Hãy đóng các vị thế và hủy các lệnh chờ này trước, rồi chuyển replay.");
    else if (!after.positions.empty())
        parts << ui_text("Hãy đóng các vị thế này trước, rồi chuyển replay.");
    else
        parts << ui_text("Hãy hủy các lệnh chờ này trước, rồi chuyển replay.");
    return parts.join(QStringLiteral("\n\n"));
}

}  // namespace

bool VavororeZiz::_replay_move_refused(const std::optional<DateTime>& target, bool hidden_target) {
    if (!target) return false;
    // The pending orders the window keeps and fills are the master chart's.
    std::vector<WaitingOrder> waiting;
    if (!charts.empty() && charts.front())
        for (const PendingOrder& order : charts.front()->pending_orders())
            waiting.push_back({order.type.value().value_or(QString()), order.lot_size.value(), order.time.value()});
    static const std::vector<PositionRecord> no_positions;
    const OrdersAfter after = orders_after(trading_system ? trading_system->positions() : no_positions, waiting, *target);
    if (after.empty()) return false;
    _tell_replay_move_refused(refusal_text(after, hidden_target ? std::nullopt : target));
    return true;
}

}  // namespace tessaro
