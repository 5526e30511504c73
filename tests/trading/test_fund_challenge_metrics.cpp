// The fund-challenge summary: its statuses and their keys, the package, the trades it takes and
// their figures, the largest risk, and the tolerant number reader with the order of its lists.

#include "challenge_fixtures.h"
#include "platform/base/error.h"
#include "trading/fund_challenge_p.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using test::at;
using test::ChallengeDesk;
using test::fund_trade;

using Keys = std::vector<std::string_view>;

// A challenge started on 2024-03-01 at 09:00 on the wall clock.
struct StartedChallenge : ChallengeDesk {
    explicit StartedChallenge(const char* package = "5000 USD") : ChallengeDesk(package) {
        host.set_fund("created_time", "2024-03-01T09:00:00");
    }
    // The status check does not stop the test, so the fallback to a default summary lets a call
    // with another status fail on its figures instead of throwing on an empty optional.
    FundChallengeSummary summary() {
        const FundChallengeMetrics m = engine.get_fund_challenge_metrics();
        EXPECT_EQ(m.status, QStringLiteral("IN_PROGRESS"));
        return m.summary.value_or(FundChallengeSummary{});
    }
};

// A challenge trade closed at `replay_close` (and an hour later on the wall clock).
ClosedTradeRecord trade(double profit, DateTime replay_close) {
    // The two clocks serve different rules: the wall-clock close decides whether a trade belongs
    // to the challenge, the replay close decides its trading day. The hour between them lets a
    // test put them on different dates, as 23:30 on replay becomes 00:30 the next day on the wall
    // clock.
    ClosedTradeRecord t = fund_trade(profit, replay_close.add_micros(MICROS_PER_HOUR));
    t.close_time = replay_close;
    return t;
}

// Works on its own copy, so it can wrap `trade(...)` directly. An empty `stop` or `target` leaves
// that field unset, which the stop usage and reward figures depend on.
ClosedTradeRecord with_stops(ClosedTradeRecord t, double entry, std::optional<double> stop,
                             std::optional<double> target, double lot) {
    t.open_price = entry;
    t.stop_loss = stop;
    t.take_profit = target;
    t.lot_size = lot;
    return t;
}

TEST(FundMetrics, EarlyStatusesAndTheirKeys) {
    struct Case {
        const char* name;
        const char* enabled;  // null: no section
        const char* package;
        const char* created_time;
        const char* status;
        double capital;
        Keys keys;
    };
    // A disabled challenge reports no capital key at all, while an invalid package reports the key
    // with zero. The amount has to come before the currency, and a comma in it separates
    // thousands. Without a start time the capital stays unrounded at 10000.456; the later statuses
    // round it to cents.
    const Case cases[] = {
        {"no section", nullptr, "", "", "DISABLED", 0.0, {"enabled", "status"}},
        {"off", "no", "5000 USD", "", "DISABLED", 0.0, {"enabled", "status"}},
        {"zero", "yes", "0 USD", "", "INVALID_PACKAGE", 0.0, {"enabled", "initial_capital", "status"}},
        {"negative", "yes", "-10 USD", "", "INVALID_PACKAGE", 0.0, {"enabled", "initial_capital", "status"}},
        {"empty", "yes", "", "", "INVALID_PACKAGE", 0.0, {"enabled", "initial_capital", "status"}},
        {"currency first", "yes", "USD 5000", "", "INVALID_PACKAGE", 0.0, {"enabled", "initial_capital", "status"}},
        {"no start", "yes", "10000.456 USD", "", "NO_CREATED_TIME", 10000.456, {"enabled", "initial_capital", "status"}},
        {"unreadable start", "yes", "10,000 USD", "later", "NO_CREATED_TIME", 10000.0,
         {"enabled", "initial_capital", "status"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChallengeDesk desk(c.package);
        desk.engine.replace_trade_history({fund_trade(70.0, at(2024, 3, 2))});
        // A summary of a running challenge leaves a closed profit behind, which the case must drop.
        desk.host.set_fund("enabled", "yes");
        desk.host.set_fund("package", "5000 USD");
        desk.host.set_fund("created_time", "2024-03-01T00:00:00");
        desk.engine.get_fund_challenge_metrics();
        // Makes sure there is a profit to drop; otherwise the zero expected at the end of the case
        // would show nothing.
        ASSERT_EQ(desk.engine.fund_closed_profit(), 70.0);
        desk.host.set_fund("package", c.package);
        // The start time set for the first summary would otherwise carry over into the cases that
        // need it missing.
        desk.host.file.remove_option(QStringLiteral("FundChallenge"), QStringLiteral("created_time"));
        if (c.enabled)
            desk.host.set_fund("enabled", c.enabled);
        else
            desk.host.file.remove_section(QStringLiteral("FundChallenge"));
        // Skipped when the case gives no start time, so the section removed just above is not
        // written to again.
        if (*c.created_time) desk.host.set_fund("created_time", c.created_time);
        const FundChallengeMetrics m = desk.engine.get_fund_challenge_metrics();
        EXPECT_EQ(m.status, QString::fromUtf8(c.status));
        EXPECT_EQ(m.keys(), c.keys);
        EXPECT_EQ(m.enabled, c.enabled && QByteArray(c.enabled) == "yes");
        EXPECT_EQ(m.initial_capital, c.capital);
        EXPECT_FALSE(m.summary);
        EXPECT_EQ(desk.engine.fund_closed_profit(), 0.0);
    }
    // An engine with no host attached has no settings to read and reports the challenge as
    // disabled.
    test::ChallengeEngine alone(QStringLiteral("XAUUSD"));
    EXPECT_EQ(alone.get_fund_challenge_metrics().status, QStringLiteral("DISABLED"));
}

TEST(FundMetrics, NoTradesYetAndInProgressShapes) {
    StartedChallenge desk("10000.456 USD");
    // Each trade misses one condition: the first closed a second before the start, the second has
    // no wall-clock close, and the third lacks the challenge tag.
    desk.engine.replace_trade_history({fund_trade(70.0, at(2024, 3, 1, 8, 59, 59)), fund_trade(70.0, std::nullopt),
                                 fund_trade(70.0, at(2024, 3, 2), "untagged")});
    FundChallengeMetrics m = desk.engine.get_fund_challenge_metrics();
    EXPECT_EQ(m.status, QStringLiteral("NO_TRADES_YET"));
    EXPECT_EQ(m.keys(), (Keys{"enabled", "initial_capital", "created_time", "summary", "status"}));
    EXPECT_EQ(m.initial_capital, 10000.46);
    ASSERT_TRUE(m.created_time);
    EXPECT_EQ(m.created_time->wall, at(2024, 3, 1, 9));
    ASSERT_TRUE(m.summary);
    // One key fewer than the 26 listed for the running challenge further down.
    EXPECT_EQ(m.summary->keys().size(), 25u);
    EXPECT_EQ(*m.summary, FundChallengeSummary{});
    EXPECT_EQ(desk.engine.fund_closed_profit(), 0.0);

    desk.host.set_fund("behavior_tracking", "off");
    // The switch is taken from the settings even before the first trade, so this field can differ
    // from the default summary.
    EXPECT_FALSE(desk.engine.get_fund_challenge_metrics().summary->behavior_tracking_enabled);

    // The start itself is included: a close at 09:00:00 counts, while the one at 08:59:59 above
    // did not.
    desk.engine.restore_trade(fund_trade(12.5, at(2024, 3, 1, 9)));  // closed at the start
    m = desk.engine.get_fund_challenge_metrics();
    EXPECT_EQ(m.status, QStringLiteral("IN_PROGRESS"));
    EXPECT_EQ(m.keys(), (Keys{"enabled", "initial_capital", "package", "created_time", "summary", "status"}));
    EXPECT_EQ(m.initial_capital, 10000.46);
    EXPECT_EQ(m.package, QStringLiteral("10000.456 USD"));
    // Compares the order as well as the names, so moving a key fails here too.
    EXPECT_EQ(m.summary->keys(),
              (Keys{"profit_usd", "profit_pct", "trading_days", "total_trades", "win_count", "loss_count", "winrate",
                    "best_day_profit_usd", "best_day_profit_pct", "worst_day_loss_usd", "worst_day_loss_pct",
                    "consistency_rule_pct", "max_consecutive_losses", "daily_profit", "sl_tp_usage_pct", "avg_lot",
                    "max_lot", "lot_consistency_ratio", "rrr", "max_risk_usd", "max_risk_pct",
                    "behavior_tracking_enabled", "revenge_trade_signals", "quick_reentry_after_loss_count",
                    "risk_increase_after_loss_count", "overtrading_events"}));
    EXPECT_EQ(m.summary->total_trades, 1);
    EXPECT_EQ(desk.engine.fund_closed_profit(), 12.5);
}

TEST(FundMetrics, TradeSelection) {
    StartedChallenge desk;
    ClosedTradeRecord by_close_note = trade(10.0, at(2024, 3, 5, 10));
    // The tag is only in the closing note, and the opening note has none; the trade must still be
    // taken.
    by_close_note.open_note = QStringLiteral("Setup");
    by_close_note.close_note = QStringLiteral("([Fund]) | Đóng do SL");
    // Large on purpose: if this trade slipped in, the profit would be 1012 instead of 12.
    ClosedTradeRecord second_earlier = fund_trade(1000.0, at(2024, 3, 1, 8, 59, 59));
    ClosedTradeRecord no_replay_close = trade(5.0, at(2024, 3, 5, 23));
    // Without a replay close the trade still counts in the totals but belongs to no day.
    no_replay_close.close_time.reset();
    desk.engine.replace_trade_history({by_close_note, second_earlier, no_replay_close,
                                 trade(-4.0, at(2024, 3, 5, 23, 30)), trade(1.0, at(2024, 3, 6, 0, 15))});
    const FundChallengeSummary s = desk.summary();
    EXPECT_EQ(s.total_trades, 4);
    // 10 + 5 - 4 + 1. The daily profits below add up to 7 only, because the 5 has no replay day.
    EXPECT_EQ(s.profit_usd, 12.0);
    // 10.0 and -4.0 closed on two wall-clock days but one replay day.
    EXPECT_EQ(s.trading_days, 2);
    EXPECT_EQ(s.daily_profit, (DailyProfit{{QDate(2024, 3, 5), 6.0}, {QDate(2024, 3, 6), 1.0}}));
}

TEST(FundMetrics, SummaryFigures) {
    StartedChallenge desk;
    // The middle trade broke even and has neither stop nor target, so it tests how the counts and
    // averages treat such a trade.
    desk.engine.replace_trade_history({
        with_stops(trade(50.0, at(2024, 3, 4, 10)), 2000.0, 1995.0, 2010.0, 0.10),  // reward 2 x risk
        with_stops(trade(0.0, at(2024, 3, 4, 11)), 2000.0, std::nullopt, std::nullopt, 0.30),
        with_stops(trade(-20.0, at(2024, 3, 5, 10)), 2000.0, 1996.0, 2004.0, 0.20),  // 1 x risk
    });
    const FundChallengeSummary s = desk.summary();
    EXPECT_EQ(s.win_count, 1);
    // A trade that broke even counts as a loss here and extends the losing streak to two, although
    // the behaviour counters do not take it as a loss to re-enter after.
    EXPECT_EQ(s.loss_count, 2);
    EXPECT_EQ(s.max_consecutive_losses, 2);
    EXPECT_EQ(s.winrate, 33.33);
    EXPECT_EQ(s.profit_usd, 30.0);
    EXPECT_EQ(s.profit_pct, 0.6);
    EXPECT_EQ(s.trading_days, 2);
    EXPECT_EQ(s.best_day_profit_usd, 50.0);
    EXPECT_EQ(s.best_day_profit_pct, 1.0);
    EXPECT_EQ(s.worst_day_loss_usd, -20.0);
    EXPECT_EQ(s.worst_day_loss_pct, -0.4);
    // The best day's share of the total profit: 50 / 30 is 166.67 percent. It passes 100 when
    // other days lost money.
    EXPECT_EQ(s.consistency_rule_pct, 166.67);
    // Two of three trades have a stop or target; this share is rounded to one decimal, the win
    // rate to two.
    EXPECT_EQ(s.sl_tp_usage_pct, 66.7);
    EXPECT_EQ(s.avg_lot, 0.2);
    EXPECT_EQ(s.max_lot, 0.3);
    // The largest lot over the average: 0.3 / 0.2.
    EXPECT_EQ(s.lot_consistency_ratio, 1.5);
    // The mean of 2 and 1. The trade without stop and target is left out rather than averaged in
    // as zero.
    EXPECT_EQ(s.rrr, 1.5);
    EXPECT_EQ(s.max_risk_usd, 80.0);  // the stop of the last trade: 4 x 0.2 x 100
    EXPECT_EQ(s.max_risk_pct, 1.6);
}

TEST(FundMetrics, StopUsageShare) {
    for (const auto& [trades, expected] : {std::pair{4, 25.0}, std::pair{3, 33.3}}) {
        StartedChallenge desk;
        // A target without a stop is enough to count as usage, so one such trade among four gives
        // 25 percent.
        desk.engine.replace_trade_history({with_stops(trade(1.0, at(2024, 3, 4)), 2000.0, std::nullopt, 2010.0, 0.1)});
        for (int i = 1; i < trades; ++i) desk.engine.restore_trade(trade(1.0, at(2024, 3, 4)));
        EXPECT_EQ(desk.summary().sl_tp_usage_pct, expected);
    }
}

TEST(FundMetrics, ALosingOrNegativeChallengeHasNoConsistencyShare) {
    StartedChallenge desk;
    desk.engine.replace_trade_history({trade(-5.0, at(2024, 3, 4)), trade(-7.0, at(2024, 3, 5))});
    const FundChallengeSummary s = desk.summary();
    // The total is -12, and a share of a total that is not positive is given as zero.
    EXPECT_EQ(s.consistency_rule_pct, 0.0);
    EXPECT_EQ(s.best_day_profit_usd, -5.0);  // every day lost
    EXPECT_EQ(s.worst_day_loss_usd, -7.0);
    // These trades have no stop, so the larger realised loss stands in as the risk.
    EXPECT_EQ(s.max_risk_usd, 7.0);
}

TEST(FundMetrics, LargestRisk) {
    StartedChallenge desk;
    // A loss larger than its stop-based risk of 30.
    desk.engine.replace_trade_history({with_stops(trade(-80.0, at(2024, 3, 4)), 2000.0, 1997.0, std::nullopt, 0.1)});
    EXPECT_EQ(desk.summary().max_risk_usd, 80.0);

    // Any open position, tagged or not: its stop-based risk or its floating loss.
    PositionRecord pos;
    // The status is not "open" and there is no tag, yet the position counts. The behaviour
    // counters, in contrast, take only open, tagged positions.
    pos.status = QStringLiteral("closed?");
    pos.extra.insert_or_assign("profit", "-250.5");
    desk.engine.replace_positions({pos});
    EXPECT_EQ(desk.summary().max_risk_usd, 250.5);
    // A key holding null still counts as present and reads as zero, so the result falls back to
    // the closed trade's 80.
    pos.extra.insert_or_assign("profit", "null");
    pos.extra.insert_or_assign("net_profit", "-300");
    // The list is handed over again after each edit so that the engine sees the changed record.
    desk.engine.replace_positions({pos});
    EXPECT_EQ(desk.summary().max_risk_usd, 80.0);  // `profit` is there, so `net_profit` is not read
    pos.extra.erase("profit");
    desk.engine.replace_positions({pos});
    EXPECT_EQ(desk.summary().max_risk_usd, 300.0);
    pos.extra.erase("net_profit");
    pos.open_price = 2000.0;
    pos.stop_loss = 1990.0;
    pos.lot_size = 0.5;
    // With both profit keys gone only the stop is left: 10 x 0.5 x 100 = 500.
    desk.engine.replace_positions({pos});
    EXPECT_EQ(desk.summary().max_risk_usd, 500.0);
}

TEST(FundMetrics, LargestRiskInAnotherQuoteCurrencyIsInUsd) {
    StartedChallenge desk;
    ClosedTradeRecord yen = with_stops(trade(1.0, at(2024, 3, 4)), 150.0, 149.0, std::nullopt, 1.0);
    yen.asset = QStringLiteral("USDJPY");
    desk.engine.replace_trade_history({yen});
    // The expected value comes from the engine's own conversion, so no exchange rate is fixed in
    // the test. The two bounds that follow reject a conversion that gives zero or leaves the yen
    // amount as it is.
    const double expected = desk.engine._price_move_value_usd(1.0, 1.0, QStringLiteral("USDJPY"), 100.0);
    ASSERT_GT(expected, 0.0);
    ASSERT_LT(expected, 10.0);  // 100 yen are not 100 dollars
    EXPECT_DOUBLE_EQ(desk.summary().max_risk_usd, std::round(expected * 100) / 100);
}

TEST(FundMetrics, OlderKeysAreReadOnlyWhenTheCurrentOneIsMissing) {
    StartedChallenge desk;
    ClosedTradeRecord older = trade(1.0, at(2024, 3, 4));
    older.extra.insert_or_assign("volume", "0.4");
    // A number kept as a JSON string is read like a plain one.
    older.extra.insert_or_assign("entry_price", "\"2000\"");
    older.extra.insert_or_assign("sl", "1990");
    older.extra.insert_or_assign("tp", "2030");
    ClosedTradeRecord current = with_stops(trade(1.0, at(2024, 3, 4)), 2000.0, 1998.0, 2002.0, 0.2);
    // This record now holds both sets of keys. Its own fields must win: lot 0.2, ratio 2 / 2 = 1
    // and risk 2 x 0.2 x 100 = 40, against 0.4, 30 / 10 = 3 and 400 for the older record.
    current.extra = older.extra;
    desk.engine.replace_trade_history({older, current});
    const FundChallengeSummary s = desk.summary();
    EXPECT_EQ(s.max_lot, 0.4);
    EXPECT_EQ(s.avg_lot, 0.3);
    EXPECT_EQ(s.rrr, 2.0);              // (3 + 1) / 2
    EXPECT_EQ(s.max_risk_usd, 400.0);   // 10 x 0.4 x 100
    EXPECT_EQ(s.sl_tp_usage_pct, 100.0);
}

TEST(FundMetrics, ABehaviourSwitchThatIsNoBooleanWordFailsTheCall) {
    StartedChallenge desk;
    // Unlike the numeric behaviour settings, which fall back to a default when unreadable, this
    // switch throws, with or without trades.
    desk.host.set_fund("behavior_tracking", "perhaps");
    EXPECT_THROW(desk.engine.get_fund_challenge_metrics(), Error);  // no trades yet
    desk.engine.replace_trade_history({trade(1.0, at(2024, 3, 4))});
    EXPECT_THROW(desk.engine.get_fund_challenge_metrics(), Error);
}

TEST(FundNumberReading, SafeFloat) {
    struct Case {
        const char* json;
        double expected;
    };
    // Whatever cannot be read as a number gives zero instead of an error, lists and objects
    // included. Spaces around a number are accepted, a decimal comma is not, and true reads as 1.
    const Case cases[] = {{"null", 0.0},       {"\"\"", 0.0},       {"\"abc\"", 0.0}, {"\"1,5\"", 0.0},
                          {"[1]", 0.0},        {"{}", 0.0},         {"7", 7.0},       {"\"2.5\"", 2.5},
                          {"\" 2.5 \"", 2.5},  {"\"-1e3\"", -1000.0}, {"true", 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(detail::safe_float(json::parse(c.json)), c.expected);
    }
    EXPECT_EQ(detail::safe_float(std::optional<double>()), 0.0);
    EXPECT_EQ(detail::safe_float(std::optional<double>(3.25)), 3.25);
}

TEST(FundNumberReading, SortsKeepTheOrderOfEqualTimes) {
    const DateTime t0 = at(2024, 3, 4, 10);
    // "b" and "c" share a time and must stay in list order, which an unstable sort would not
    // guarantee; "a" is a minute later and moves to the end.
    std::vector<detail::BehaviorEntry> entries = {
        {QStringLiteral("a"), t0.add_micros(MICROS_PER_MINUTE)}, {QStringLiteral("b"), t0}, {QStringLiteral("c"), t0}};
    detail::sort_behavior_entries(entries);
    EXPECT_EQ(entries[0].trade_id + entries[1].trade_id + entries[2].trade_id, QStringLiteral("bca"));

    // The second loss is one microsecond earlier and must come first, so times are compared at
    // full precision. The other two are equal, and their lots show that they kept their order.
    std::vector<detail::LossEvent> losses = {{t0, 1.0}, {t0.add_micros(-1), 2.0}, {t0, 3.0}};
    detail::sort_loss_events(losses);
    EXPECT_EQ(losses[0].lot, 2.0);
    EXPECT_EQ(losses[1].lot, 1.0);
    EXPECT_EQ(losses[2].lot, 3.0);
}

}  // namespace
}  // namespace tessaro
