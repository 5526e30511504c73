#pragma once
// What stands after a time the replay is to move back to: the open positions opened after it and
// the pending orders placed after it. Moved there, the replay would close such a position before
// it opened, or fill such an order at prices from before it was placed, so every way of moving
// the replay asks this one check first.

#include "support/datetime.h"
#include "trading/records.h"

#include <QString>

#include <optional>
#include <vector>

namespace tessaro {

// A pending order as this check reads it: its type key ("buy_limit"), its lot and the replay time
// it was placed at (none when its record holds no time: such an order is never counted as later).
struct WaitingOrder {
    QString type;
    std::optional<double> lot;
    std::optional<DateTime> placed;
};

// One position or pending order that stands after the target: its type key, its lot and its time.
struct StandingOrder {
    QString type;
    std::optional<double> lot;
    DateTime time;
};

struct OrdersAfter {
    std::vector<StandingOrder> positions;  // in the account's order
    std::vector<StandingOrder> pending;    // in the list's order
    bool empty() const { return positions.empty() && pending.empty(); }
};

// The positions opened, and the pending orders placed, strictly after `target`; one at the target
// itself stands at or before it and is not counted.
OrdersAfter orders_after(const std::vector<PositionRecord>& positions, const std::vector<WaitingOrder>& pending,
                         DateTime target);

}  // namespace tessaro
