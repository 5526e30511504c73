// What stands after a time the replay is to move back to: the positions opened and the pending
// orders placed strictly after it, each with its type, lot and time; one at the time itself, or
// a pending order with no time, does not stand after it.

#include "trading/orders_after.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

DateTime at(int d, int h, int mi = 0, int s = 0, int us = 0) { return DateTime::from_fields(2024, 3, d, h, mi, s, us); }

PositionRecord position(const char* type, double lot, std::optional<DateTime> opened) {
    PositionRecord p;
    p.type = QString::fromLatin1(type);
    p.lot_size = lot;
    p.open_time = opened;
    return p;
}

// "type lot time" of each, in order.
std::vector<std::string> described(const std::vector<StandingOrder>& orders) {
    std::vector<std::string> out;
    for (const StandingOrder& o : orders)
        out.push_back(o.type.toStdString() + " " + (o.lot ? std::to_string(*o.lot).substr(0, 4) : "-") + " " +
                      o.time.isoformat(' '));
    return out;
}

TEST(OrdersAfter, ThePositionsOpenedAndTheOrdersPlacedAfterTheTargetStandAfterIt) {
    const std::vector<PositionRecord> positions = {
        position("buy", 0.01, at(7, 5, 3, 39)),
        position("sell", 0.02, at(5, 12)),           // at the target itself
        position("sell", 0.03, at(5, 12, 0, 0, 1)),  // a microsecond after it
        position("buy", 0.04, at(4, 9)),
        position("buy", 0.05, std::nullopt),  // no time: a record no booking writes
    };
    const std::vector<WaitingOrder> pending = {
        {QStringLiteral("buy_limit"), 0.01, at(7, 6)},
        {QStringLiteral("sell_stop"), 0.02, at(5, 11, 59, 59)},
        {QStringLiteral("buy_stop_limit"), std::nullopt, at(6, 0)},
        {QStringLiteral("sell_limit"), 0.03, std::nullopt},  // no time: never counted as later
    };
    struct Case {
        const char* name;
        DateTime target;
        std::vector<std::string> positions, pending;
    };
    const Case cases[] = {
        {"two days back", at(5, 12),
         {"buy 0.01 2024-03-07 05:03:39", "sell 0.03 2024-03-05 12:00:00.000001"},
         {"buy_limit 0.01 2024-03-07 06:00:00", "buy_stop_limit - 2024-03-06 00:00:00"}},
        {"before them all", at(4, 0),
         {"buy 0.01 2024-03-07 05:03:39", "sell 0.02 2024-03-05 12:00:00", "sell 0.03 2024-03-05 12:00:00.000001",
          "buy 0.04 2024-03-04 09:00:00"},
         {"buy_limit 0.01 2024-03-07 06:00:00", "sell_stop 0.02 2024-03-05 11:59:59",
          "buy_stop_limit - 2024-03-06 00:00:00"}},
        {"at the latest of them", at(7, 6), {}, {}},
        {"after them all", at(8, 0), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OrdersAfter after = orders_after(positions, pending, c.target);
        EXPECT_EQ(described(after.positions), c.positions);
        EXPECT_EQ(described(after.pending), c.pending);
        EXPECT_EQ(after.empty(), c.positions.empty() && c.pending.empty());
    }
    EXPECT_TRUE(orders_after({}, {}, at(5, 12)).empty()) << "nothing open";
}

}  // namespace
}  // namespace tessaro
