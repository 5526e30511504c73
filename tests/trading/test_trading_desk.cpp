// The trading desk: the one writer of the live quote, and what it announces.

#include "trading/trading_desk.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(TradingDeskQuote, WritesTheEngineAndAnnouncesOnlyAChange) {
    TradingDesk desk(QStringLiteral("XAUUSD"));
    QSignalSpy quotes(&desk, &TradingDesk::quote_changed);
    EXPECT_FALSE(desk.bid() || desk.ask() || desk.quote_time());

    const DateTime tick = DateTime::from_fields(2024, 3, 4, 9, 30);
    desk.set_quote(2001.5, 2001.8, tick);
    EXPECT_EQ(desk.engine().latest_bid(), 2001.5);
    EXPECT_EQ(desk.engine().latest_ask(), 2001.8);
    EXPECT_EQ(desk.quote_time(), tick);
    ASSERT_EQ(quotes.count(), 1);
    EXPECT_EQ(quotes.at(0).at(0).value<std::optional<double>>(), 2001.5);
    EXPECT_EQ(quotes.at(0).at(1).value<std::optional<double>>(), 2001.8);

    // The same quote again (a repeated last tick) says nothing; a quote without a time keeps it.
    desk.set_quote(2001.5, 2001.8);
    EXPECT_EQ(quotes.count(), 1);
    EXPECT_EQ(desk.quote_time(), tick);

    // One side cleared is a change; the engine values nothing without it.
    desk.set_quote(2001.5, std::nullopt);
    EXPECT_EQ(quotes.count(), 2);
    EXPECT_FALSE(desk.engine().latest_ask());
    EXPECT_TRUE(desk.engine().calculate_unrealized_profit().empty());
}

TEST(TradingDeskQuote, OwnsTheEngineItIsGiven) {
    auto engine = std::make_unique<TradingSystem>(QStringLiteral("USDJPY"));
    TradingSystem* given = engine.get();
    TradingDesk desk(std::move(engine));
    EXPECT_EQ(&desk.engine(), given);
    EXPECT_EQ(desk.engine().symbol, QStringLiteral("USDJPY"));
}

}  // namespace
}  // namespace tessaro
