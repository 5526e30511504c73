// What an order's own fill and the next exit check step make of its levels, asked before anything
// is booked: the slippage's ceiling at the fill's time, the trailing stop the next step leaves once
// trailing is switched on (from the open price or from the extreme a position keeps), and the
// first level a fill at that ceiling would find crossed. Each prediction is held against what the
// engine then books and does.

#include "exit_fixtures.h"
#include "common/engine_desk.h"
#include "common/no_slippage.h"
#include "support/random.h"
#include "trading/constants.h"
#include "trading/fill_levels.h"
#include "trading/level_sides.h"
#include "trading/slippage.h"
#include "trading/trailing_placement.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro {
namespace {

using test::EXIT_TIME;
using test::ExitDesk;
using test::exit_position;

// The ceiling a fill may slip by, session and phase of its UTC time; a fill whose every draw is the
// largest against the trader slips by exactly that.
TEST(FillSlipCeiling, IsTheLargestSlipOfTheFillsTimeAndTheFillsTakeIt) {
    const struct {
        const char* name;
        std::optional<DateTime> time;
        double ceiling;
    } rows[] = {
        {"US session, early, in its opening boost: capped", EXIT_TIME, MAX_CAP},
        {"Asia, mid", DateTime::from_fields(2024, 3, 4, 0, 10), 0.00005},
        {"Asia, late", DateTime::from_fields(2024, 3, 4, 2, 30), 0.000055},
        {"Europe, early", DateTime::from_fields(2024, 3, 4, 7, 0), 0.000108},
        {"US, late", DateTime::from_fields(2024, 3, 4, 19, 0), 0.00011},
        {"off hours", DateTime::from_fields(2024, 3, 4, 21, 30), 0.00004},
        {"a fill whose time is not known yet: the most any fill slips", std::nullopt, MAX_CAP},
    };
    ExitDesk desk;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NEAR(fill_slip_ceiling(*desk.engine, row.time), row.ceiling, 1e-15);
        if (!row.time) continue;
        test::FixedSlippage largest(1.0, true);
        ScopedRandom pin(largest);
        for (const char* side : {"buy", "sell"}) {
            const SlippageFill fill =
                simulate_slippage_percent(market_fill_request(*desk.engine, QString::fromLatin1(side), 2000.0, 0.1, row.time));
            EXPECT_DOUBLE_EQ(std::fabs(fill.slip_pct), fill_slip_ceiling(*desk.engine, row.time)) << side;
        }
    }
}

// The stop the next step leaves once trailing is switched on: the first stop from the open price,
// or the move from the extreme the position keeps where that is better (a buy's bid ran to 1930 and
// came back to 1920: 20 $ at 0.10 lot gives the first stop 1908, and the step 1928 over the bid).
// The distance needed is the one past which neither stands on the wrong side. The prediction is
// what the engine does: switched on and stepped at the same quote, the position keeps the stop
// predicted, or is closed where that stop stands past the quote.
TEST(NextTrailingStop, IsTheStopTheEngineLeavesOnceSwitchedOnAndStepped) {
    const struct {
        const char* name;
        const char* symbol;
        const char* type;
        double open;
        double lot;
        std::optional<double> extreme;  // kept from an earlier run of the stop
        std::optional<double> old_stop;
        double distance;
        double bid, ask;
        std::optional<double> stop;  // none: the engine's own is the only expectation
        bool moved;
        std::optional<double> needed;  // none: it depends on the yen's rate
    } rows[] = {
        {"a fresh buy: the first stop stands", "XAUUSD", "buy", 1900, 0.1, {}, {}, 50, 1899, 1899.5, 1895, false, 10},
        {"a buy whose bid ran to 1930", "XAUUSD", "buy", 1910, 0.1, 1930.0, {}, 20, 1920, 1920.5, 1928, true, 100},
        {"a sell whose ask ran down to 1880", "XAUUSD", "sell", 1900, 0.1, 1880.0, 1885.0, 50, 1884.5, 1885, 1885,
         true, 50},
        {"a bid past the kept extreme moves it", "XAUUSD", "buy", 1900, 0.1, 1905.0, {}, 50, 1910, 1910.5, 1905, true,
         0},
        {"a sell whose ask came back further than the distance", "XAUUSD", "sell", 1900, 0.1, 1890.0, {}, 5, 1894.5,
         1895, 1890.5, true, 50},
        // The first stop does not convert the yen, the move does: the first one (0.0025 away) stands.
        // 0.10 of a yen unconverted at 0.2 lot of 100 000.
        {"a USDJPY buy", "USDJPY", "buy", 150.0, 0.2, {}, {}, 50, 149.9, 149.92, {}, false, 0.1 * 0.2 * 100000},
        {"a USDJPY buy in profit", "USDJPY", "buy", 150.0, 0.2, 151.0, {}, 50, 150.9, 150.92, {}, true, {}},
        // Without a lot the distance has no price: the stop that stood stays for the step to move.
        {"a buy without a lot", "XAUUSD", "buy", 1900, 0.0, {}, 1880.0, 50, 1899, 1899.5, 1900, true, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ExitDesk desk(true, row.symbol);
        desk.engine->set_price_decimals(QLatin1String(row.symbol) == QLatin1String("USDJPY") ? 3 : 2);
        PositionRecord pos = exit_position(row.type, row.open, row.lot);
        pos.asset = QString::fromLatin1(row.symbol);
        pos.stop_loss = row.old_stop;
        if (row.extreme)
            (QLatin1String(row.type) == QLatin1String("buy") ? pos.highest_since_open : pos.lowest_since_open) =
                *row.extreme;
        desk.engine->replace_positions({pos});

        const NextTrailingStop next = desk.engine->next_trailing_stop(pos, row.distance, row.bid, row.ask);
        ASSERT_TRUE(next.stop);
        if (row.stop) {
            EXPECT_DOUBLE_EQ(*next.stop, *row.stop);
        }
        EXPECT_EQ(next.moved, row.moved);
        if (row.needed) {
            EXPECT_NEAR(next.needed_distance_usd, *row.needed, 1e-6);
        }
        EXPECT_EQ(next.quote, QLatin1String(row.type) == QLatin1String("buy") ? row.bid : row.ask);

        // The engine: switched on, one step at the same quote.
        ASSERT_TRUE(desk.engine->enable_trailing_sl(0, row.distance).ok);
        desk.engine->check_sl_tp(row.bid, row.ask, EXIT_TIME);
        const bool crossed =
            !level_refusal(*next.stop, false, next.buy, std::optional<double>(row.bid), std::optional<double>(row.ask))
                 .isEmpty();
        ASSERT_EQ(desk.engine->positions().empty(), crossed) << "predicted " << *next.stop;
        if (crossed) {
            EXPECT_EQ(desk.engine->trade_history().at(0).stop_loss, next.stop);
        } else {
            EXPECT_EQ(desk.engine->positions()[0].stop_loss, next.stop);
            // A distance past the one needed stands; the needed one is no more than the gap.
            EXPECT_LE(next.needed_distance_usd, row.distance + 1e-9);
        }
    }
}

// The first level an order's own fill at its slippage's ceiling would find crossed, at the quote
// of the fill: the stop-loss and take-profit as booked (rounded), or the trailing stop the next
// step leaves from the worst open price (which replaces the stop-loss); a limit order's fill never
// slips past its price. Placed with every draw the largest against the trader and stepped at the
// same quote, each order the check passes stays open and each it refuses is closed at once.
TEST(LevelCrossedAtFill, IsWhatAFillAtTheCeilingAndTheNextStepDo) {
    constexpr double BID = 2000.0, ASK = 2000.5;
    const std::optional<double> no;
    const struct {
        const char* name;
        bool buy;
        std::optional<double> stop_loss, take_profit;
        double trailing;
        bool limit;  // a buy limit at the bid, a sell limit at the ask, filled as the pending pass fills them
        std::optional<FillLevel> crossed;
        double needed;  // for a trailing stop crossed
    } rows[] = {
        {"a buy's stop inside the spread", true, 2000.2, no, 0, false, FillLevel::StopLoss, 0},
        {"a buy's stop that rounds to the bid", true, 1999.996, no, 0, false, FillLevel::StopLoss, 0},
        {"a buy's stop under the bid", true, 1999.99, 2001.0, 0, false, {}, 0},
        {"a buy's target under the bid", true, 1999.0, 1999.9, 0, false, FillLevel::TakeProfit, 0},
        {"a sell's stop inside the spread", false, 2000.2, no, 0, false, FillLevel::StopLoss, 0},
        {"a sell's stop over the ask", false, 2000.51, 1990.0, 0, false, {}, 0},
        {"a sell's target over the ask", false, 2010.0, 2000.6, 0, false, FillLevel::TakeProfit, 0},
        // 5.50 $ at 0.10 lot is 0.55 of price, over the spread: the fill's 0.24 of slippage puts
        // the buy's stop at 2000.19 over the bid.
        {"a buy's trailing amount just over the spread", true, no, no, 5.5, false, FillLevel::TrailingStop,
         (ASK * (1 + MAX_CAP) - BID) * 10},
        {"a buy's trailing amount past the slippage", true, no, no, 8.0, false, {}, 0},
        {"a sell's trailing amount just over the spread", false, no, no, 5.5, false, FillLevel::TrailingStop,
         (ASK - BID * (1 - MAX_CAP)) * 10},
        {"a trailing stop replaces the stop-loss", true, 2000.2, no, 8.0, false, {}, 0},
        // Filled at its price, which is its quote's: any distance stands.
        {"a buy limit's trailing amount under the spread", true, no, no, 0.2, true, {}, 0},
        {"a sell limit's trailing amount under the spread", false, no, no, 0.2, true, {}, 0},
        {"a level of 0 is none", true, 0.0, 0.0, 0, false, {}, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ExitDesk desk;
        desk.engine->set_price_decimals(2);
        desk.engine->leverage = 100;
        OrderAtFill order;
        order.buy = row.buy;
        order.bid = BID;
        order.ask = ASK;
        order.lot = 0.1;
        order.stop_loss = row.stop_loss;
        order.take_profit = row.take_profit;
        order.trailing_distance_usd = row.trailing;
        order.slip_ceiling = fill_slip_ceiling(*desk.engine, EXIT_TIME);
        // A limit order fills at its price, the other side the spread away (the pending pass's fill).
        const double spread = ASK - BID;
        const double fill_bid = !row.limit ? BID : row.buy ? BID - spread : ASK;
        const double fill_ask = !row.limit ? ASK : row.buy ? BID : ASK + spread;
        if (row.limit) {
            order.fill_quote = row.buy ? BID : ASK;
            order.limit_price = order.fill_quote;
        }
        const std::optional<CrossedAtFill> crossed = level_crossed_at_fill(*desk.engine, order);
        ASSERT_EQ(crossed.has_value(), row.crossed.has_value()) << (crossed ? crossed->price : 0.0);
        if (crossed) {
            EXPECT_EQ(crossed->level, *row.crossed);
            EXPECT_FALSE(crossed->refusal.isEmpty());
            if (crossed->level == FillLevel::TrailingStop) {
                EXPECT_NEAR(crossed->trailing.needed_distance_usd, row.needed, 1e-6);
            }
        }

        test::FixedSlippage largest(1.0, true);
        ScopedRandom pin(largest);
        const ActionResult placed = desk.engine->place_order(
            row.buy ? QStringLiteral("buy") : QStringLiteral("sell"), fill_bid, fill_ask, EXIT_TIME, 0.1, row.stop_loss,
            row.take_profit,
            row.trailing > 0, row.trailing, std::nullopt, std::nullopt, order.limit_price);
        ASSERT_TRUE(placed.ok) << placed.message.toStdString();
        if (crossed && crossed->level != FillLevel::TrailingStop) {
            const PositionRecord& booked = desk.engine->positions().at(0);
            EXPECT_EQ(crossed->level == FillLevel::StopLoss ? booked.stop_loss : booked.take_profit, crossed->price);
        }
        desk.engine->check_sl_tp(BID, ASK, EXIT_TIME.add_seconds(1));
        EXPECT_EQ(desk.engine->positions().empty(), crossed.has_value());
        if (crossed && crossed->level == FillLevel::TrailingStop) {
            EXPECT_EQ(desk.engine->trade_history().at(0).stop_loss, crossed->price);
        }
    }
}

// A pending leg's other quote is worked out from its price and the spread, two doubles apart:
// 2075.00 + (2076.62 - 2076.26) is 2075.3599999999997 and 2087.00 - (2080.55 - 2080.10) is
// 2086.5499999999997, not the 2075.36 and 2086.55 the market gives there. Held at the price
// decimals (as the levels are booked), a level on that quote is refused and one a tick past it
// stands, as the exit check then finds them at the market's own quote.
TEST(LevelCrossedAtFill, HoldsAQuoteWorkedOutFromAPriceAndASpreadAtThePriceDecimals) {
    const struct {
        const char* name;
        bool buy;
        double price;  // the leg's, its side's quote at the fill
        double spread;
        std::optional<double> stop_loss, take_profit;
        double quote;  // the other side, as the market gives it
        bool crossed;
    } rows[] = {
        {"a sell stop's stop-loss on its ask", false, 2075.00, 2076.62 - 2076.26, 2075.36, {}, 2075.36, true},
        {"a sell stop's stop-loss a tick over its ask", false, 2075.00, 2076.62 - 2076.26, 2075.37, {}, 2075.36, false},
        {"a buy stop's take-profit on its bid", true, 2087.00, 2080.55 - 2080.10, {}, 2086.55, 2086.55, true},
        {"a buy stop's take-profit a tick over its bid", true, 2087.00, 2080.55 - 2080.10, {}, 2086.56, 2086.55, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const double derived = row.buy ? row.price - row.spread : row.price + row.spread;
        ASSERT_NE(derived, row.quote) << "the sum of doubles misses the decimal";
        ExitDesk desk;
        desk.engine->leverage = 100;
        OrderAtFill order;
        order.buy = row.buy;
        order.bid = row.buy ? derived : row.price;
        order.ask = row.buy ? row.price : derived;
        order.lot = 0.1;
        order.stop_loss = row.stop_loss;
        order.take_profit = row.take_profit;
        order.slip_ceiling = fill_slip_ceiling(*desk.engine, EXIT_TIME);
        const std::optional<CrossedAtFill> crossed = level_crossed_at_fill(*desk.engine, order);
        ASSERT_EQ(crossed.has_value(), row.crossed);
        if (crossed) {
            // Told at the quote it was compared with.
            EXPECT_EQ(row.buy ? crossed->bid : crossed->ask, row.quote);
            EXPECT_EQ(row.buy ? crossed->ask : crossed->bid, row.price);
        }

        test::NoSlippage none;
        ScopedRandom pin(none);
        const double bid = row.buy ? row.quote : row.price, ask = row.buy ? row.price : row.quote;
        const ActionResult placed = desk.engine->place_order(row.buy ? QStringLiteral("buy") : QStringLiteral("sell"), bid,
                                                             ask, EXIT_TIME, 0.1, row.stop_loss, row.take_profit);
        ASSERT_TRUE(placed.ok) << placed.message.toStdString();
        desk.engine->check_sl_tp(bid, ask, EXIT_TIME.add_seconds(1));
        EXPECT_EQ(desk.engine->positions().empty(), row.crossed);
    }
}

}  // namespace
}  // namespace tessaro
