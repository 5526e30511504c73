/*
 * Pins down how the trading engine turns amounts and price moves into USD. A symbol is split into
 * base and quote currency, the quote selects an exchange rate, and that rate scales the product of
 * price difference, lot and contract size. Engines built on XAUUSD need no conversion for their
 * own symbol, while USDJPY ones show the rate at work. Rates come from a live quote for the traded
 * pair, else from the engine's converter, else from a fallback table.
 */
#include "trading/currency_converter.h"
#include "common/desk_seam.h"
#include "common/engine_desk.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro {
namespace {

// A symbol that can be split gives its own currencies whatever the engine trades: USDJPY on a gold
// engine is still USD and JPY. Slash, lower case and a suffix such as ".m" do not matter. One that
// cannot be split gives no base, and its quote is the unit of the engine's own asset.
TEST(QuoteConversion, BaseAndQuoteOfASymbol) {
    struct Row {
        const char* engine_symbol;
        const char* symbol;
        std::optional<QString> base;
        const char* quote;
    } rows[] = {
        {"XAUUSD", "XAUUSD", QStringLiteral("XAU"), "USD"},
        {"XAUUSD", "USDJPY", QStringLiteral("USD"), "JPY"},
        {"XAUUSD", "EUR/USD", QStringLiteral("EUR"), "USD"},
        {"XAUUSD", "eurusd", QStringLiteral("EUR"), "USD"},
        {"XAUUSD", "xauusd.m", QStringLiteral("XAU"), "USD"},
        {"XAUUSD", "USDXAU", std::nullopt, "USD"},  // a metal is never a quote
        {"US100", "US100", std::nullopt, "POINTS"},
        {"USDJPY", "BTCUSD", std::nullopt, "PIPS"},  // the unit of the current configuration
        {"XAUUSD", "BTCUSD", std::nullopt, "USD"},
        {"XAUUSD", "", std::nullopt, "USD"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.engine_symbol) + " " + row.symbol);
        // Built anew for each row, because the fallback unit depends on the symbol the engine was
        // constructed with.
        const TradingSystem engine(QString::fromUtf8(row.engine_symbol));
        const auto [base, quote] = engine._get_base_quote(QString::fromUtf8(row.symbol));
        EXPECT_EQ(base, row.base);
        EXPECT_EQ(quote, QString::fromUtf8(row.quote));
    }
}

TEST(QuoteConversion, BaseAndQuoteFollowTheSymbolAndTheConfiguredUnit) {
    // One engine asked in turn, as the exit check, the valuation and a load of another file do.
    TradingSystem engine(QStringLiteral("US100"));
    using BaseQuote = std::pair<std::optional<QString>, QString>;
    EXPECT_EQ(engine._get_base_quote(QStringLiteral("US100")), BaseQuote(std::nullopt, QStringLiteral("POINTS")));
    EXPECT_EQ(engine._get_base_quote(QStringLiteral("USDJPY")), BaseQuote(QStringLiteral("USD"), QStringLiteral("JPY")));
    // Asked a second time after USDJPY: the answer for one symbol must not carry over into the
    // next call.
    EXPECT_EQ(engine._get_base_quote(QStringLiteral("US100")), BaseQuote(std::nullopt, QStringLiteral("POINTS")));
    // A unit edited in place has to show in the very next call, and comes back in upper case.
    test::edit_asset_config(engine, [](AssetConfig& entry) { entry.unit = QStringLiteral("eur"); });
    EXPECT_EQ(engine._get_base_quote(QStringLiteral("US100")), BaseQuote(std::nullopt, QStringLiteral("EUR")));
    engine.set_asset_config(QStringLiteral("US100"), *engine.asset_config(QStringLiteral("BTCUSD")));
    EXPECT_EQ(engine._get_base_quote(QStringLiteral("US100")), BaseQuote(std::nullopt, QStringLiteral("USD")));
}

TEST(QuoteConversion, ProfitInUsd) {
    TradingSystem gold(QStringLiteral("XAUUSD"));
    // Profit is the price difference times lot times contract size: 10 * 0.01 * 100 = 10.
    EXPECT_DOUBLE_EQ(gold._calculate_profit(QStringLiteral("buy"), 2000, 2010, 0.01, QStringLiteral("XAUUSD")), 10.0);
    EXPECT_DOUBLE_EQ(gold._calculate_profit(QStringLiteral("sell"), 2000, 2010, 0.01, QStringLiteral("XAUUSD")), -10.0);
    // Only "buy" exactly is a buy.
    EXPECT_DOUBLE_EQ(gold._calculate_profit(QStringLiteral("BUY"), 2000, 2010, 0.01, QStringLiteral("XAUUSD")), -10.0);
    // The result is rounded to cents: 0.00125 * 0.5 * 100 is 0.0625, which becomes 0.06.
    EXPECT_DOUBLE_EQ(gold._calculate_profit(QStringLiteral("buy"), 2000, 2000.00125, 0.5, QStringLiteral("XAUUSD")),
                     0.06);

    TradingDesk yen_desk(QStringLiteral("USDJPY"));
    TradingSystem& yen = test::engine_of(yen_desk);
    // Before the first quote the converter's JPY rate applies.
    EXPECT_DOUBLE_EQ(yen._calculate_profit(QStringLiteral("buy"), 150, 151, 0.01, QStringLiteral("USDJPY")), 6.67);
    // With both sides known the rate is their middle, 151.0, so the same 1000 yen of profit now
    // gives 1000 / 151 = 6.62 instead of 1000 / 150 = 6.67.
    yen_desk.set_quote(150.99, 151.01);
    EXPECT_DOUBLE_EQ(yen._get_fx_rate(QStringLiteral("USD"), QStringLiteral("JPY")), 151.0);
    EXPECT_DOUBLE_EQ(yen._calculate_profit(QStringLiteral("buy"), 150, 151, 0.01, QStringLiteral("USDJPY")), 6.62);
    // Only the traded direction uses the live price.
    EXPECT_DOUBLE_EQ(yen._get_fx_rate(QStringLiteral("JPY"), QStringLiteral("USD")), 1 / 150.0);
    // Without an ask there is no middle to take, and the bid alone serves as the rate.
    yen_desk.set_quote(yen_desk.bid(), std::nullopt);
    EXPECT_DOUBLE_EQ(yen._get_fx_rate(QStringLiteral("USD"), QStringLiteral("JPY")), 150.99);
}

// EUR tells the two sources apart: the converter gives 0.92, the fallback table 1 / 1.08, about
// 0.926. A code known to neither, such as PLN, counts as 1.0.
TEST(QuoteConversion, ExchangeRates) {
    TradingSystem engine(QStringLiteral("XAUUSD"));
    struct Row {
        const char* base;
        const char* quote;
        double with_converter;
        double without_converter;
    } rows[] = {
        {"USD", "EUR", 0.92, 1 / 1.08},
        {"USD", "JPY", 150.0, 150.0},
        {"JPY", "USD", 1 / 150.0, 1 / 150.0},
        // A currency the converter does not show uses its fallback rate, not 1.0.
        {"USD", "GBP", 1 / 1.3, 1 / 1.3},
        {"CHF", "USD", 1.12, 1.12},
        {"USD", "CAD", 1 / 0.73, 1 / 0.73},
        {"USD", "PLN", 1.0, 1.0},
        {"USD", "POINTS", 1.0, 1.0},
        {"EUR", "GBP", 1 / 1.3, 1 / 1.3},  // neither side USD: one side from the table
        {"EUR", "PLN", 1.08, 1.08},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.base) + row.quote);
        const QString base = QString::fromUtf8(row.base);
        const QString quote = QString::fromUtf8(row.quote);
        // Set again in each pass, since the previous one ended with the converter removed.
        engine.converter = std::make_shared<CurrencyConverter>();
        EXPECT_DOUBLE_EQ(engine._get_fx_rate(base, quote), row.with_converter);
        engine.converter = nullptr;
        EXPECT_DOUBLE_EQ(engine._get_fx_rate(base, quote), row.without_converter);
    }
}

TEST(QuoteConversion, AmountsToUsd) {
    TradingSystem engine(QStringLiteral("XAUUSD"));
    EXPECT_DOUBLE_EQ(engine._convert_to_usd(0.0, QStringLiteral("USDJPY")), 0.0);
    EXPECT_DOUBLE_EQ(engine._convert_to_usd(QStringLiteral("12.5"), QStringLiteral("XAUUSD")), 12.5);
    // Text that is not a number counts as zero instead of raising an error.
    EXPECT_DOUBLE_EQ(engine._convert_to_usd(QStringLiteral("abc"), QStringLiteral("XAUUSD")), 0.0);
    // The amount is in the quote currency of the symbol, so 1500 yen at 150 are 10 USD.
    EXPECT_DOUBLE_EQ(engine._convert_to_usd(1500.0, QStringLiteral("USDJPY")), 10.0);
    EXPECT_DOUBLE_EQ(engine._convert_to_usd(13.0, QStringLiteral("GBPUSD")), 13.0);
    EXPECT_DOUBLE_EQ(engine._convert_to_usd(1.0, QStringLiteral("EURGBP")), 1.3);
    // A rate that is not above zero leaves the amount unconverted.
    engine.converter->rates[QStringLiteral("JPY")] = 0.0;
    // The zeroed yen rate still applies to the profit below, so 1 * 0.01 * 100 stays 1.0
    // undivided.
    EXPECT_DOUBLE_EQ(engine._convert_to_usd(1500.0, QStringLiteral("USDJPY")), 1500.0);
    // The contract size is that of the current configuration (XAUUSD's 100), whatever symbol is passed.
    EXPECT_DOUBLE_EQ(engine._calculate_profit(QStringLiteral("buy"), 150, 151, 0.01, QStringLiteral("USDJPY")), 1.0);
}

TEST(QuoteConversion, PriceDistanceAndUsdValueAreInverse) {
    TradingSystem gold(QStringLiteral("XAUUSD"));
    EXPECT_DOUBLE_EQ(gold._price_move_value_usd(5.0, 0.01), 5.0);
    EXPECT_DOUBLE_EQ(gold._price_move_value_usd(-5.0, 0.01), 5.0);
    EXPECT_DOUBLE_EQ(gold._price_distance_for_usd(5.0, 0.01), 5.0);
    // Signs are dropped, so the result is a distance and says nothing about its direction.
    EXPECT_DOUBLE_EQ(gold._price_distance_for_usd(-5.0, -0.01), 5.0);
    EXPECT_DOUBLE_EQ(gold._price_move_value_usd(5.0, 0.0), 0.0);
    EXPECT_DOUBLE_EQ(gold._price_move_value_usd(0.0, 0.01), 0.0);
    // A contract size that is given but not above zero yields 0.0 in both directions, as a zero
    // lot does for the value; for the distance this avoids dividing by it.
    EXPECT_DOUBLE_EQ(gold._price_move_value_usd(5.0, 0.01, {}, 0.0), 0.0);
    EXPECT_DOUBLE_EQ(gold._price_distance_for_usd(5.0, 0.01, {}, -1.0), 0.0);
    EXPECT_DOUBLE_EQ(gold._price_move_value_usd(5.0, 0.01, {}, 1.0), 0.05);

    // In another quote currency the two still undo each other.
    TradingDesk yen_desk(QStringLiteral("USDJPY"));
    TradingSystem& yen = test::engine_of(yen_desk);
    yen_desk.set_quote(151.0, yen_desk.ask());
    const double value = yen._price_move_value_usd(0.37, 0.2);
    // This holds only because the value is left unrounded: 7400 / 151 is about 49.0066, and cut to
    // 49.01 it would lead back to about 0.370026, far outside the tolerance.
    EXPECT_NEAR(yen._price_distance_for_usd(value, 0.2), 0.37, 1e-12);
    EXPECT_NEAR(value, 0.37 * 0.2 * 100000 / 151.0, 1e-9);
    // The contract size always comes from the current configuration unless given.
    EXPECT_NEAR(yen._price_move_value_usd(1.0, 0.01, QStringLiteral("XAUUSD")), 1000.0, 1e-9);
}

}  // namespace
}  // namespace tessaro
