// The side of the quote a stop-loss or take-profit must stand on, at the quotes the exit check
// uses: a buy is stopped at the bid, a sell at the ask, so a level at the quote itself is crossed.

#include "trading/level_sides.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

struct LevelSideCase {
    const char* name;
    double price;
    bool take_profit;
    bool buy;
    std::optional<double> bid;
    std::optional<double> ask;
    const char* refusal;  // empty: the level stands
};

TEST(LevelSides, ALevelTheQuoteHasCrossedIsRefusedByTheSideItsExitIsCheckedAt) {
    const std::optional<double> bid = 2091.31, ask = 2091.91;
    const LevelSideCase cases[] = {
        {"buy stop below the bid", 2091.30, false, true, bid, ask, ""},
        {"buy stop at the bid", 2091.31, false, true, bid, ask, "Dừng lỗ của lệnh BUY phải thấp hơn giá Bid hiện tại."},
        {"buy stop inside the spread", 2091.41, false, true, bid, ask, "Dừng lỗ của lệnh BUY phải thấp hơn giá Bid hiện tại."},
        {"buy target above the bid, inside the spread", 2091.50, true, true, bid, ask, ""},
        {"buy target at the bid", 2091.31, true, true, bid, ask, "Chốt lời của lệnh BUY phải cao hơn giá Bid hiện tại."},
        {"sell stop above the ask", 2091.92, false, false, bid, ask, ""},
        {"sell stop inside the spread", 2091.83, false, false, bid, ask, "Dừng lỗ của lệnh SELL phải cao hơn giá Ask hiện tại."},
        {"sell target at the ask", 2091.91, true, false, bid, ask, "Chốt lời của lệnh SELL phải thấp hơn giá Ask hiện tại."},
        {"sell target below the ask", 2091.50, true, false, bid, ask, ""},
        {"no quote checks no side", 3000.0, false, true, std::nullopt, std::nullopt, ""},
        {"a zero quote checks no side", 3000.0, false, false, 0.0, 0.0, ""},
        {"a level of zero", 0.0, false, true, bid, ask, "Giá SL/TP phải là số dương."},
    };
    for (const LevelSideCase& c : cases)
        EXPECT_EQ(level_refusal(c.price, c.take_profit, c.buy, c.bid, c.ask), QString::fromUtf8(c.refusal)) << c.name;
}

}  // namespace
}  // namespace tessaro
