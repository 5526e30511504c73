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

// The symbol and the leverage are the desk's to change: the engine's symbol, its entry and its
// lot move together, and a symbol the table lacks changes nothing, the table included.
TEST(TradingDeskTerms, SelectsASymbolWithItsEntryOrChangesNothing) {
    TradingDesk desk(QStringLiteral("XAUUSD"));
    TradingSystem& engine = desk.engine();
    QSignalSpy terms(&desk, &TradingDesk::terms_changed);
    const std::shared_ptr<AssetConfig> gold = engine.config;
    ASSERT_TRUE(gold);

    // A symbol only the engine's own table knows is refused when the table is read afresh.
    auto only_here = std::make_shared<AssetConfig>();
    only_here->lot_size = 0.3;
    engine.asset_configs.insert_or_assign(QStringLiteral("EURUSD"), only_here);
    EXPECT_FALSE(desk.select_symbol(QStringLiteral("EURUSD"), true));
    EXPECT_EQ(engine.symbol, QStringLiteral("XAUUSD"));
    EXPECT_EQ(engine.config, gold);
    ASSERT_TRUE(engine.asset_configs.find(QStringLiteral("EURUSD"))) << "the table it had stays";
    EXPECT_EQ(terms.count(), 0);

    // Without reading afresh the engine's table holds it.
    ASSERT_TRUE(desk.select_symbol(QStringLiteral("EURUSD")));
    EXPECT_EQ(engine.symbol, QStringLiteral("EURUSD"));
    EXPECT_EQ(engine.config, only_here);
    EXPECT_EQ(engine.lot_size, 0.3);
    EXPECT_EQ(terms.count(), 1);

    // Read afresh: the entry is the fresh table's own.
    ASSERT_TRUE(desk.select_symbol(QStringLiteral("XAUUSD"), true));
    EXPECT_FALSE(engine.asset_configs.find(QStringLiteral("EURUSD")));
    const std::shared_ptr<AssetConfig>* fresh = engine.asset_configs.find(QStringLiteral("XAUUSD"));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(engine.config, *fresh);
    EXPECT_EQ(engine.lot_size, (*fresh)->lot_size);
    EXPECT_EQ(terms.count(), 2);

    // The leverage: both places, or the entry's alone.
    desk.set_leverage(200);
    EXPECT_EQ(engine.leverage, 200);
    EXPECT_EQ(engine.config->leverage, 200);
    desk.set_asset_leverage(50);
    EXPECT_EQ(engine.leverage, 200);
    EXPECT_EQ(engine.config->leverage, 50);
    EXPECT_EQ(terms.count(), 4);
}

TEST(TradingDeskMoney, PutsBackTheFiguresGivenAndTakesOverFunding) {
    TradingDesk desk(QStringLiteral("XAUUSD"));
    TradingSystem& engine = desk.engine();
    QSignalSpy restored(&desk, &TradingDesk::account_restored);
    engine.total_profit = 12.0;

    desk.restore_balance({});
    EXPECT_EQ(restored.count(), 0) << "nothing given, nothing announced";
    desk.restore_balance({.account_balance = 900.0, .peak_balance = 1000.0, .max_drawdown = 10.0});
    EXPECT_EQ(engine.account_balance, 900.0);
    EXPECT_EQ(engine.peak_balance, 1000.0);
    EXPECT_EQ(engine.max_drawdown, 10.0);
    EXPECT_EQ(engine.total_profit, 12.0) << "a figure not given stays";
    EXPECT_EQ(restored.count(), 1);

    // Entries booked elsewhere: on the balance, in the totals when asked, the drawdown after all.
    FundingRecord deposit;
    deposit.type = QStringLiteral("DEPOSIT");
    deposit.amount = 300.0;
    FundingRecord withdrawal;
    withdrawal.type = QStringLiteral("WITHDRAW");
    withdrawal.amount = -400.0;
    desk.take_over_funding({deposit, withdrawal}, true);
    EXPECT_EQ(engine.account_balance, 800.0);
    EXPECT_EQ(engine.total_deposited, 300.0);
    EXPECT_EQ(engine.total_withdrawn, 400.0);
    EXPECT_EQ(engine.peak_balance, 1000.0) << "the 1200 between the two entries is no peak";
    EXPECT_DOUBLE_EQ(engine.max_drawdown, 20.0);
    EXPECT_EQ(engine.funding_history().size(), 2u);
    EXPECT_EQ(restored.count(), 2);

    desk.take_over_funding({deposit}, false);
    EXPECT_EQ(engine.account_balance, 1100.0);
    EXPECT_EQ(engine.total_deposited, 300.0) << "totals that still count it";
    EXPECT_EQ(engine.peak_balance, 1100.0);
    desk.take_over_funding({}, true);
    EXPECT_EQ(restored.count(), 3);
}

}  // namespace
}  // namespace tessaro
