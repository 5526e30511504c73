// The protection money by trade and the merging of stop-out batches.
#include "metrics_fixtures.h"
#include "trading/stopout_views.h"
#include "trading/trading_system.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using test::day;
using test::funding;
using test::protection;

TEST(StopoutViews, ProtectionByTradeId) {
    // Amounts add up by trade id, in the order the ids first appear: t7 collects 10 + 5.5 = 15.5
    // and stays ahead of t2. The record of 99 has an empty id and the plain funding records are of
    // another type, so none of them enters the map. The type also matches in mixed case.
    const std::vector<FundingRecord> history = {
        funding(1000.0, day(0)),
        protection(10.0, QStringLiteral("t7")),
        protection(4.0, QStringLiteral("t2"), day(1), "Balance_Protection"),
        protection(99.0, QString()),
        funding(-50.0, day(2)),
        protection(5.5, QStringLiteral("t7")),
    };
    FundingRecord no_amount = protection(0.0, QStringLiteral("t9"));
    // A missing amount counts as 0 but still creates the entry for its trade, so t9 is listed,
    // while an unknown id merely reads as 0.
    no_amount.amount.reset();
    std::vector<FundingRecord> with_missing_amount = history;
    with_missing_amount.push_back(no_amount);

    const ProtectionByTrade map = _balance_protection_by_trade_id(with_missing_amount);
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map.entries()[0], std::make_pair(QStringLiteral("t7"), 15.5));
    EXPECT_EQ(map.entries()[1], std::make_pair(QStringLiteral("t2"), 4.0));
    EXPECT_EQ(map.entries()[2], std::make_pair(QStringLiteral("t9"), 0.0));
    EXPECT_EQ(map.value(QStringLiteral("t7")), 15.5);
    EXPECT_EQ(map.value(QStringLiteral("nobody")), 0.0);
    EXPECT_EQ(map.total(), 19.5);
    EXPECT_TRUE(_balance_protection_by_trade_id({}).empty());
    // The engine's view reads its own funding history.
    TradingSystem engine(QStringLiteral("XAUUSD"));
    EXPECT_TRUE(engine._balance_protection_by_trade_id().empty());
    engine.replace_funding_history(with_missing_amount);
    EXPECT_EQ(engine._balance_protection_by_trade_id().entries(), map.entries());

    // The check does not need a trade id: a record with an empty one still passes here, although
    // the map leaves it out.
    EXPECT_TRUE(TradingSystem::_is_balance_protection_record(protection(1.0, QString(), day(0), "balance_protection")));
    EXPECT_FALSE(TradingSystem::_is_balance_protection_record(funding(1.0, day(0))));
    EXPECT_FALSE(TradingSystem::_is_balance_protection_record(FundingRecord{}));
}

// A balance-change event of the panel: the value key is "change", which may be missing.
struct ChangeEvent {
    QString label;
    std::optional<double> change;
    // Events with no id or an empty one belong to no batch; E and F both have an empty id and must
    // not be merged with each other.
    std::optional<QString> stopout_batch_id;
    bool operator==(const ChangeEvent&) const = default;
};

TEST(StopoutViews, CollapseMergesEachBatchIntoItsFirstEvent) {
    const std::vector<ChangeEvent> events = {
        {QStringLiteral("A"), -10.0, QStringLiteral("b1")},
        {QStringLiteral("B"), 5.0, std::nullopt},
        {QStringLiteral("C"), -20.0, QStringLiteral("b1")},
        {QStringLiteral("D"), std::nullopt, QStringLiteral("b2")},
        {QStringLiteral("E"), 1.0, QString()},
        {QStringLiteral("F"), 2.0, QString()},
        {QStringLiteral("G"), 3.0, QStringLiteral("b2")},
        {QStringLiteral("H"), std::nullopt, QStringLiteral("b1")},
    };
    const std::vector<ChangeEvent> copy = events;
    const std::vector<ChangeEvent> collapsed = _collapse_stopout_events(events, &ChangeEvent::change);
    // Batch b1 becomes -10 - 20 = -30 in the place of A, with H adding nothing. D opens b2 without
    // a value and takes the 3 of G.
    const std::vector<ChangeEvent> expected = {
        {QStringLiteral("A"), -30.0, QStringLiteral("b1")},
        {QStringLiteral("B"), 5.0, std::nullopt},
        {QStringLiteral("D"), 3.0, QStringLiteral("b2")},
        {QStringLiteral("E"), 1.0, QString()},
        {QStringLiteral("F"), 2.0, QString()},
    };
    EXPECT_EQ(collapsed, expected);
    // The merge must leave the caller's events as they were.
    EXPECT_EQ(events, copy);
    EXPECT_TRUE(_collapse_stopout_events(std::vector<ChangeEvent>{}, &ChangeEvent::change).empty());

    // A batch of one keeps its missing value.
    const std::vector<ChangeEvent> single = {{QStringLiteral("A"), std::nullopt, QStringLiteral("b")}};
    EXPECT_EQ(_collapse_stopout_events(single, &ChangeEvent::change), single);
}

}  // namespace
}  // namespace tessaro
