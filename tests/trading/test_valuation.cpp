// Unrealised profit of open positions, lot sizing, the equity snapshot of an order, and the
// decimal rounding every money and price figure goes through.

#include "common/test_support.h"
#include "common/desk_seam.h"
#include "common/engine_desk.h"
#include "order_fixtures.h"
#include "trading/rounding.h"
#include "trading/trading_system.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <random>
#include <thread>

namespace tessaro {
namespace {

using test::FakeOrderHost;
using test::OrderEngine;
using test::make_settings;
using test::open_position;

constexpr double INF = std::numeric_limits<double>::infinity();

// The double nearest to the decimal that the exact value of `value` rounds to (ties to even).
double exact_decimal_rounding(double value, int decimals) {
    char text[512];
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    double out = value;
    std::from_chars(text, written.ptr, out);
    return out;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(Rounding, HalvesOfTheStoredValueGoToTheEvenDigit) {
    struct Row {
        double value;
        int decimals;
        double expected;
    } rows[] = {
        {8950.125, 2, 8950.12},          // an exact half
        {0.375, 2, 0.38},                // an exact half, odd digit before it
        {2.675, 2, 2.67},                // stored below the half
        {1.005, 2, 1.0},                 // stored below the half
        {-2.5, 0, -2.0},
        {12.3456, 2, 12.35},
        {1900.12345, 2, 1900.12},
        {1900.12349, 2, 1900.12},
        {1895.0000000000002, 10, 1895.0},
        {0.1 + 0.2, 10, 0.3},
        {123.456, -1, 123.0},            // a negative count of decimals is taken as 0
        {1e300, 2, 1e300},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(round_half_even(row.value, row.decimals), row.expected);
    }
    EXPECT_TRUE(std::signbit(round_half_even(-0.3, 0)));
    EXPECT_TRUE(std::isnan(round_half_even(std::nan(""), 2)));
    EXPECT_EQ(round_half_even(-INF, 2), -INF);
}

TEST(Rounding, AgreesWithTheExactDecimalOfTheStoredValue) {
    // Prices, amounts near ties, values near the limit where no fraction is left at the scale,
    // and arbitrary bit patterns.
    std::mt19937_64 generator(20240105);
    std::uniform_real_distribution<double> prices(-1e6, 1e6);
    for (int decimals = 0; decimals <= 16; ++decimals) {
        const double scale = std::pow(10.0, decimals);
        for (int i = 0; i < 20000; ++i) {
            double value = 0.0;
            switch (i % 4) {
                case 0: value = prices(generator); break;
                case 1: value = (double(int64_t(generator() % 2000000) - 1000000) + 0.5) / scale; break;
                case 2: value = 4503599627370496.0 / scale * (1.0 + double(generator() % 1000) / 1000.0); break;
                default: {
                    const uint64_t bits = generator();
                    std::memcpy(&value, &bits, sizeof value);
                    if (!std::isfinite(value)) value = double(bits % 1000) / 7.0;
                }
            }
            const double expected = exact_decimal_rounding(value, decimals);
            ASSERT_TRUE(same_bits(round_half_even(value, decimals), expected))
                << value << " to " << decimals << " decimals";
        }
    }
}

PositionRecord with_spread(PositionRecord pos, double spread_cost) {
    pos.spread_cost = spread_cost;
    return pos;
}

TEST(UnrealizedProfit, XauusdBuyAndSell) {
    TradingDesk desk(QStringLiteral("XAUUSD"));
    TradingSystem& engine = test::engine_of(desk);
    desk.set_quote(2010.00, 2010.30);
    engine.replace_positions({with_spread(open_position("buy", 0.01, 2000.0), 0.30),
                        with_spread(open_position("sell", 0.01, 2000.0), 0.30)});
    const auto rows = engine.calculate_unrealized_profit();
    ASSERT_EQ(rows.size(), 2u);
    // The spread is in the entry price: the net result is the profit, not the profit less the spread.
    EXPECT_EQ(rows[0], (UnrealizedRow{10.0, 1000.0, 0.3, 10.0, QString()}));
    EXPECT_EQ(rows[1], (UnrealizedRow{-10.3, -1030.0, 0.3, -10.3, QString()}));
}

TEST(UnrealizedProfit, QuoteCurrencyUsesTheMidRateOnceAndUnrounded) {
    TradingDesk desk(QStringLiteral("USDJPY"));
    TradingSystem& engine = test::engine_of(desk);
    desk.set_quote(151.00, 151.02);
    engine.replace_positions({with_spread(open_position("buy", 0.01, 150.0, "", "USDJPY"), 0.07)});
    const auto rows = engine.calculate_unrealized_profit();
    ASSERT_EQ(rows.size(), 1u);
    const double profit_usd = 1000.0 / ((151.00 + 151.02) / 2);
    EXPECT_DOUBLE_EQ(*rows[0].profit_usd, profit_usd);
    EXPECT_NE(*rows[0].profit_usd, std::round(profit_usd * 100) / 100);
    EXPECT_DOUBLE_EQ(*rows[0].profit_pips, 100.0);
    EXPECT_DOUBLE_EQ(rows[0].spread_cost, 0.07);
    // Converted unrounded and then rounded, as the close books it.
    EXPECT_DOUBLE_EQ(*rows[0].net_profit, 6.62);
}

TEST(UnrealizedProfit, EmptyAndPartialResults) {
    TradingDesk desk(QStringLiteral("XAUUSD"));
    TradingSystem& engine = test::engine_of(desk);
    desk.set_quote(2010.0, 2010.3);
    EXPECT_TRUE(engine.calculate_unrealized_profit().empty());  // no positions

    PositionRecord closed = open_position("buy", 1, 1990.0);
    closed.status = QStringLiteral("closed");
    PositionRecord no_side = open_position("buy", 0.01, 2020.0);
    no_side.type.reset();
    engine.replace_positions({open_position("buy", 0.01, 2000.0), closed, open_position("buy", 0.01, std::nullopt),
                        open_position("BUY", 0.01, 2020.0), no_side, open_position("buy", std::nullopt, 2000.0)});
    const auto rows = engine.calculate_unrealized_profit();
    // The closed position has no row; the rows after it move up.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].net_profit, 10.0);
    EXPECT_EQ(rows[0].spread_cost, 0.0);
    // No entry price: nulls in that row only.
    EXPECT_FALSE(rows[1].profit_usd || rows[1].profit_pips || rows[1].net_profit);
    // A side other than "buy" is valued as a sell, at the ask.
    EXPECT_DOUBLE_EQ(*rows[2].profit_usd, 9.7);
    EXPECT_DOUBLE_EQ(*rows[3].profit_usd, 9.7);
    // No lot size: the price difference still counts in ticks.
    EXPECT_FALSE(rows[4].profit_usd || rows[4].net_profit);
    EXPECT_DOUBLE_EQ(*rows[4].profit_pips, 1000.0);

    desk.set_quote(desk.bid(), std::nullopt);
    EXPECT_TRUE(engine.calculate_unrealized_profit().empty());
}

TEST(UnrealizedProfit, ReentrantForTheLockHolderAndExclusiveForOthers) {
    TradingDesk desk(QStringLiteral("XAUUSD"));
    TradingSystem& engine = test::engine_of(desk);
    desk.set_quote(2010.0, 2010.3);
    engine.replace_positions({open_position("buy", 0.01, 2000.0)});
    std::unique_lock held(engine.positions_lock);
    // The stop check holds the lock while it values the positions.
    EXPECT_EQ(engine.calculate_unrealized_profit().size(), 1u);
    bool other_thread_got_it = true;
    std::thread other([&] { other_thread_got_it = engine.positions_lock.try_lock(); });
    other.join();
    EXPECT_FALSE(other_thread_got_it);
}

TEST(LotSizing, Table) {
    struct Row {
        const char* name;
        double balance;
        std::optional<double> stop_loss;  // price 2000 (XAUUSD, 100 per lot and USD of move)
        double step;
        double expected;
    } rows[] = {
        // Risk 100 USD; a stop 10.0 away loses 1000 USD per lot.
        {"one_percent_of_balance", 10000, 1990.0, 0.01, 0.1},
        {"raw_0_29_stays", 29000, 1990.0, 0.01, 0.29},
        {"raw_0_57_stays", 57000, 1990.0, 0.01, 0.57},
        {"at_least_one_step", 500, 1990.0, 0.01, 0.01},
        {"mini_step_three_decimals", 123456, 1990.0, 0.001, 1.234},
        {"standard_step", 123456, 1990.0, 0.01, 1.23},
        {"tenth_step", 123456, 1990.0, 0.1, 1.2},
        {"whole_step", 123456, 1990.0, 1.0, 1.0},
        {"step_zero_is_hundredth", 123456, 1990.0, 0.0, 1.23},
        {"stop_on_the_other_side", 10000, 2010.0, 0.01, 0.1},
        {"no_stop", 10000, std::nullopt, 0.01, 0.07},
        {"stop_zero", 10000, 0.0, 0.01, 0.07},
        {"stop_at_the_price", 10000, 2000.0, 0.01, 0.07},
        {"balance_zero", 0, 1990.0, 0.01, 0.07},
        {"balance_negative", -500, 1990.0, 0.01, 0.07},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TradingSystem engine(QStringLiteral("XAUUSD"));
        engine.lot_size = 0.07;
        engine.account_balance = row.balance;
        test::edit_asset_config(engine, [&](AssetConfig& entry) { entry.lot_size = row.step; });
        EXPECT_DOUBLE_EQ(engine.calculate_lot_size(2000.0, row.stop_loss), row.expected);
    }
}

TEST(EquitySnapshot, FirstSnapshotOfTheNormalAccount) {
    FakeOrderHost host;
    test::EngineDesk<OrderEngine> order_desk(QStringLiteral("XAUUSD"), nullptr, &host);
    OrderEngine& engine = order_desk.engine;
    TradingDesk& desk = order_desk.desk;
    engine.leverage = 100;
    engine.account_balance = 5000;
    desk.set_quote(2010.0, 2010.3);
    PositionRecord closed = open_position("buy", 5, 1000.0);
    closed.status = QStringLiteral("closed");
    engine.replace_positions({with_spread(open_position("buy", 0.1, 2000.0), 3.0), closed,
                        open_position("sell", 0.1, 2020.0, "([Fund])"), open_position("buy", 0.1, 1990.0)});
    const auto eq = engine._fresh_equity_snapshot_for_order();
    ASSERT_EQ(eq, engine.last_equity_info());
    // Normal positions only: 100 + 200 (the spread cost is in the entry price); the fund sell
    // takes its row without adding.
    EXPECT_DOUBLE_EQ(*eq->unrealized, 300.0);
    EXPECT_DOUBLE_EQ(*eq->equity, 5300.0);
    EXPECT_DOUBLE_EQ(*eq->used_margin, 0.2 * 100 * 1995.0 / 100);
    EXPECT_DOUBLE_EQ(*eq->available_margin, 5300.0 - 399.0);
    EXPECT_DOUBLE_EQ(*eq->margin_level, 5300.0 / 399.0 * 100.0);
    EXPECT_FALSE(eq->current_time.present());
}

TEST(EquitySnapshot, FirstSnapshotOfTheFundChallenge) {
    auto settings = make_settings({{"FundChallenge", {{"enabled", "true"}}}});
    FakeOrderHost host;
    host.settings = &settings;
    test::EngineDesk<OrderEngine> order_desk(QStringLiteral("XAUUSD"), nullptr, &host);
    OrderEngine& engine = order_desk.engine;
    engine.set_fund_challenge_enabled(true);
    TradingDesk& desk = order_desk.desk;
    engine.account_balance = 700;
    engine.fund_figures = {10000.0, 250.0};
    desk.set_quote(2010.0, 2010.3);
    engine.replace_positions({open_position("buy", 0.1, 2000.0), open_position("buy", 0.1, 2000.0, "([Fund])")});
    const auto eq = engine._fresh_equity_snapshot_for_order();
    EXPECT_DOUBLE_EQ(*eq->equity, 10000.0 + 250.0 + 100.0);
    EXPECT_DOUBLE_EQ(*eq->unrealized, 100.0);

    // Later snapshots of the challenge carry the fund balance forward from the record.
    desk.set_quote(2020.0, 2020.3);
    const auto next = engine._fresh_equity_snapshot_for_order();
    EXPECT_DOUBLE_EQ(*next->equity, 10250.0 + 200.0);
}

TEST(EquitySnapshot, KeepsTheAccountBarsTimeAndComputesWithoutPositions) {
    TradingDesk desk(QStringLiteral("XAUUSD"));
    TradingSystem& engine = test::engine_of(desk);
    engine.account_balance = 1234.5;
    auto figures = std::make_shared<EquityInfo>();
    figures->equity = 99.0;
    figures->unrealized = 1.0;
    figures->current_time = DateTime::from_fields(2024, 5, 6, 7, 8);
    desk.record_equity(figures);
    const auto before = engine.last_equity_info();
    const auto eq = engine._fresh_equity_snapshot_for_order();
    // A new record replaces the old one.
    EXPECT_NE(eq, before);
    EXPECT_EQ(eq, engine.last_equity_info());
    EXPECT_EQ(*eq->current_time, DateTime::from_fields(2024, 5, 6, 7, 8));
    EXPECT_DOUBLE_EQ(*eq->equity, 1234.5);
    EXPECT_DOUBLE_EQ(*eq->unrealized, 0.0);
    EXPECT_DOUBLE_EQ(*eq->used_margin, 0.0);
    EXPECT_DOUBLE_EQ(*eq->available_margin, 1234.5);
    EXPECT_EQ(*eq->margin_level, INF);
}

TEST(EquitySnapshot, AFailureReturnsACopyAndKeepsTheStoredRecord) {
    test::EngineDesk<OrderEngine> order_desk(QStringLiteral("XAUUSD"));
    OrderEngine& engine = order_desk.engine;
    engine.account_balance = 500;
    auto figures = std::make_shared<EquityInfo>();
    figures->equity = 480.0;
    figures->unrealized = -20.0;
    order_desk.desk.record_equity(figures);
    const EquityInfo stored = *engine.last_equity_info();
    const auto stored_ptr = engine.last_equity_info();
    engine.valuation_fails = true;
    const auto eq = engine._fresh_equity_snapshot_for_order();
    EXPECT_NE(eq, engine.last_equity_info());
    EXPECT_EQ(*eq, stored);
    EXPECT_EQ(engine.last_equity_info(), stored_ptr);
    EXPECT_EQ(*engine.last_equity_info(), stored);

    // Without a previous record the copy is the record built from the balance.
    order_desk.desk.record_equity(nullptr);
    const auto built = engine._fresh_equity_snapshot_for_order();
    EXPECT_EQ(engine.last_equity_info(), nullptr);
    EXPECT_DOUBLE_EQ(*built->equity, 500.0);
    EXPECT_DOUBLE_EQ(*built->unrealized, 0.0);
    EXPECT_FALSE(built->used_margin.has_value());
}

}  // namespace
}  // namespace tessaro
