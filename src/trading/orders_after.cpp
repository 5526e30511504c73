/*
 * Filters both lists by time alone and keeps their order; a position without an opening time is
 * passed over, and one without a type is listed under an empty text.
 */
#include "trading/orders_after.h"

namespace tessaro {

OrdersAfter orders_after(const std::vector<PositionRecord>& positions, const std::vector<WaitingOrder>& pending,
                         DateTime target) {
    OrdersAfter after;
    for (const PositionRecord& position : positions)
        if (position.open_time && *position.open_time > target)
            after.positions.push_back({position.type.value_or(QString()), position.lot_size, *position.open_time});
    for (const WaitingOrder& order : pending)
        if (order.placed && *order.placed > target) after.pending.push_back({order.type, order.lot, *order.placed});
    return after;
}

}  // namespace tessaro
