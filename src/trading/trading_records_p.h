#pragma once
// What the order-execution sources of TradingSystem (free functions beside the class) may do to
// the records: book a position and say that an order was booked. Both go through the engine's one
// place of position changes.

#include "trading/trading_events.h"
#include "trading/trading_system.h"

namespace tessaro::detail {

struct EngineRecords {
    // Appends a booked position and announces it; its index.
    static size_t append_position(TradingSystem& engine, PositionRecord position) {
        return engine._append_position(std::move(position), PositionChange::Kind::Opened);
    }
    // The end of a booking, for the listeners of the desk.
    static void order_booked(TradingSystem& engine, const BookedOrder& order) {
        if (engine._events) engine._events->on_order_booked(order);
    }
};

}  // namespace tessaro::detail
