// The trading desk: the one writer of the live quote, and what it announces.

#include "trading/trading_desk.h"

#include <QSignalSpy>

#include <memory>
#include <vector>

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

// The desk leaves the emission out while nobody listens: whoever connects later, again after a
// disconnection, after an earlier receiver went away or after everything was disconnected, hears
// the next change.
TEST(TradingDeskQuote, AListenerConnectedLaterHearsTheNextChange) {
    TradingDesk desk(QStringLiteral("XAUUSD"));
    desk.set_quote(2000.0, 2000.3);
    std::vector<double> heard;
    auto context = std::make_unique<QObject>();
    QObject::connect(&desk, &TradingDesk::quote_changed, context.get(),
                     [&](std::optional<double> bid, std::optional<double>) { heard.push_back(bid.value_or(-1)); });
    desk.set_quote(2001.0, 2001.3);
    context.reset();
    desk.set_quote(2002.0, 2002.3);
    const QMetaObject::Connection again = QObject::connect(
        &desk, &TradingDesk::quote_changed, [&](std::optional<double> bid, std::optional<double>) { heard.push_back(bid.value_or(-1)); });
    desk.set_quote(2003.0, 2003.3);
    // Another signal's listener going away leaves this one heard.
    {
        QSignalSpy other(&desk, &TradingDesk::history_changed);
    }
    desk.set_quote(2004.0, 2004.3);
    QObject::disconnect(again);
    desk.set_quote(2005.0, 2005.3);
    QObject::disconnect(&desk, nullptr, nullptr, nullptr);
    desk.set_quote(2005.5, 2005.8);
    QSignalSpy spy(&desk, &TradingDesk::quote_changed);
    desk.set_quote(2006.0, 2006.3);
    EXPECT_EQ(heard, (std::vector<double>{2001.0, 2003.0, 2004.0}));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<std::optional<double>>(), 2006.0);
    EXPECT_EQ(desk.engine().latest_bid(), 2006.0);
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
