// The live fund-challenge status: its three shapes, the package and limits, the trades it counts,
// the figures and the status word, and its dates.

#include "challenge_fixtures.h"
#include "common/engine_desk.h"
#include "order_fixtures.h"
#include "platform/base/error.h"
#include "trading/fund_challenge_p.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace tessaro {
namespace {

using test::at;
using test::ChallengeDesk;
using test::fund_trade;

using Keys = std::vector<std::string_view>;

// The off shape covers three cases: the switch set to an off word, no FundChallenge section at
// all, and an engine built from a symbol alone. Callers can compare the whole value with
// FundChallengeStatus::disabled() and need not know which case applied.
TEST(FundStatus, OffShapeHasTwoKeys) {
    ChallengeDesk desk;
    desk.host.set_fund("enabled", "false");
    const FundChallengeStatus off = desk.engine.get_current_fund_challenge_status();
    EXPECT_EQ(off.keys(), (Keys{"enabled", "status"}));
    EXPECT_FALSE(off.enabled);
    EXPECT_EQ(off.status, QStringLiteral("DISABLED"));

    // With the section gone there is no "enabled" key to read either, and the call answers as if
    // it said off instead of throwing.
    desk.host.file.remove_section(QStringLiteral("FundChallenge"));
    EXPECT_EQ(desk.engine.get_current_fund_challenge_status(), FundChallengeStatus::disabled());
    test::ChallengeEngine alone(QStringLiteral("XAUUSD"));
    EXPECT_EQ(alone.get_current_fund_challenge_status(), FundChallengeStatus::disabled());
    // Nothing was given a day start.
    EXPECT_FALSE(desk.engine.daily_start_balance().present());
}

// The amount has to come first in the package text: "5,000 USD" reads as 5000 and a bare "5000"
// works without a currency, but "USD 5000" does not. Zero and negative capitals are refused too. A
// limit that is set but is no number, even an empty one, spoils the whole status although the
// package is good, so no figures are given against a guessed limit.
TEST(FundStatus, PackageAndLimitsThatCannotBeUsed) {
    struct Case {
        const char* package;
        const char* max_drawdown;  // null: not set
        const char* daily_loss;
        bool usable;
        double capital;
    };
    const Case cases[] = {
        {"5,000 USD", nullptr, nullptr, true, 5000.0},
        {"  7500.5 USD", nullptr, nullptr, true, 7500.5},
        {"5000", "8", "2.5", true, 5000.0},
        {"0 USD", nullptr, nullptr, false, 0.0},
        {"-100 USD", nullptr, nullptr, false, 0.0},
        {"", nullptr, nullptr, false, 0.0},
        {"USD 5000", nullptr, nullptr, false, 0.0},
        {"5000 USD", "ten", nullptr, false, 0.0},
        {"5000 USD", nullptr, "", false, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.package);
        ChallengeDesk desk(c.package);
        if (c.max_drawdown) desk.host.set_fund("max_drawdown", c.max_drawdown);
        if (c.daily_loss) desk.host.set_fund("daily_loss", c.daily_loss);
        const FundChallengeStatus s = desk.engine.get_current_fund_challenge_status();
        if (!c.usable) {
            EXPECT_EQ(s.keys(), (Keys{"enabled", "initial_capital", "status"}));
            // Comparing with the whole value also pins the capital and the other fields of the
            // unusable shape, which a check of the status word alone would miss.
            EXPECT_EQ(s, FundChallengeStatus::invalid_package());
            continue;
        }
        // Fourteen keys mark the running shape; its exact list and order are checked in
        // RunningShapeWithNoTrades.
        EXPECT_EQ(s.keys().size(), 14u);
        EXPECT_EQ(s.initial_capital, c.capital);
    }

    // Without a package key the default "0 USD" is unusable.
    ChallengeDesk desk;
    desk.host.file.remove_option(QStringLiteral("FundChallenge"), QStringLiteral("package"));
    EXPECT_EQ(desk.engine.get_current_fund_challenge_status().status, QStringLiteral("INVALID_PACKAGE"));
}

TEST(FundStatus, RunningShapeWithNoTrades) {
    ChallengeDesk desk;
    const FundChallengeStatus s = desk.engine.get_current_fund_challenge_status();
    // Keys is a vector, so this compares the order as well as the names. A field added to the
    // running shape has to be added here at its own place, and the count of 14 above changes with
    // it.
    EXPECT_EQ(s.keys(), (Keys{"enabled", "initial_capital", "current_equity", "daily_start_balance", "closed_profit",
                              "floating_profit", "daily_loss_amount", "daily_loss_used_pct", "daily_loss_limit_pct",
                              "max_dd_used_pct", "status", "current_date", "daily_start_date",
                              "violation_just_detected"}));
    EXPECT_TRUE(s.enabled);
    EXPECT_EQ(s.initial_capital, 5000.0);
    EXPECT_EQ(s.current_equity, 5000.0);
    EXPECT_EQ(s.daily_start_balance, 5000.0);
    EXPECT_EQ(s.daily_loss_used_pct, 0.0);
    EXPECT_EQ(s.max_dd_used_pct, 0.0);
    EXPECT_EQ(s.daily_loss_limit_pct, 5.0);
    EXPECT_EQ(s.status, QStringLiteral("SAFE"));
    EXPECT_FALSE(s.violation_just_detected);
    // The first call gave the engine the capital as its day start, unsaved, date untouched.
    EXPECT_EQ(desk.engine.daily_start_balance(), AddedKey<double>(5000.0));
    // present() is about the key itself, not its value: a date that was never added differs from
    // one added without a value. DatesOfTheDayStart shows that the status words the two
    // differently, so filling in the capital must leave the date key absent.
    EXPECT_FALSE(desk.engine.daily_start_date().present());
    EXPECT_EQ(desk.host.saves, 0);
}

// With no closed trades the equity is 5000 plus the floating profit. In the first row it is 4500,
// so the day has lost 4700 - 4500 = 200, and 200 / 4700 gives 4.2553 percent, while the total loss
// is 500 / 5000 = 10 percent. A loss exactly at a limit is still no breach; only one above it is.
// When both limits are broken, the word for the maximum loss wins.
TEST(FundStatus, LimitsAndStatusWord) {
    struct Case {
        const char* name;
        double day_start;
        double floating;
        const char* status;
        double daily_used;
        double max_used;
    };
    // The two percentages treat gains differently. On the winning day the equity is 5125, so the
    // daily figure goes negative, -125 / 5000 = -2.5 percent, while the drawdown stops at 0. A day
    // start of zero would mean a division by zero, so its daily figure is 0 and only the drawdown,
    // 100 / 5000 = 2 percent, is left.
    const Case cases[] = {
        {"max loss exactly at the limit", 4700.0, -500.0, "SAFE", 4.2553, 10.0},
        {"max loss a cent above", 4700.0, -500.01, "MAX_DD_BREACH", 4.2555, 10.0002},
        {"both broken", 5000.0, -600.0, "MAX_DD_BREACH", 12.0, 12.0},
        {"daily loss above its limit", 6000.0, 600.0, "DAILY_LOSS_BREACH", 6.6667, 0.0},
        {"daily loss exactly at its limit", 5000.0, -250.0, "SAFE", 5.0, 5.0},
        {"a winning day", 5000.0, 125.0, "SAFE", -2.5, 0.0},
        {"a day start of zero", 0.0, -100.0, "SAFE", 0.0, 2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChallengeDesk desk;
        // The day start is set before the first status call, because that call fills in the
        // capital when no day start is there yet. A value already present is kept, even 0.0.
        test::set_day_start(desk.engine, c.day_start, std::nullopt);
        desk.engine.set_floating(c.floating);
        const FundChallengeStatus s = desk.engine.get_current_fund_challenge_status();
        EXPECT_EQ(s.status, QString::fromUtf8(c.status));
        // The expected percentages are literals of at most four decimals compared exactly, so the
        // status has to round them itself.
        EXPECT_EQ(s.daily_loss_used_pct, c.daily_used);
        EXPECT_EQ(s.max_dd_used_pct, c.max_used);
        EXPECT_EQ(s.floating_profit, c.floating);
        // Day start minus equity, rounded to cents: 4700 - 5000 + 500.01 = 200.01 in the second
        // row. It is negative on a winning day. The comparison allows for the last bits, since the
        // order of the additions may differ.
        EXPECT_DOUBLE_EQ(s.daily_loss_amount, std::round((c.day_start - 5000.0 - c.floating) * 100) / 100);
    }
}

// The trades that must not count carry 1000, 2000 and 4000, so a wrong total shows which of them
// slipped in. Those that count give 100 - 30.25 + 7.5 + 0.5 = 77.75. A trade counts when its notes
// hold the tag, its profit is a number and its close is not before the start.
TEST(FundStatus, CountsTheTaggedTradesClosedSinceTheStart) {
    ChallengeDesk desk;
    desk.host.set_fund("created_time", "2024-03-01T09:00:00");
    desk.engine.restore_trade(fund_trade(100.0, at(2024, 3, 1, 9, 0, 0)));         // at the start: counts
    desk.engine.restore_trade(fund_trade(1000.0, at(2024, 3, 1, 8, 59, 59)));      // before it
    desk.engine.restore_trade(fund_trade(2000.0, at(2024, 3, 2), "Setup"));        // untagged
    desk.engine.restore_trade(fund_trade(4000.0, std::nullopt));                   // no wall-clock close
    desk.engine.restore_trade(fund_trade(std::nullopt, at(2024, 3, 2)));           // profit that is no number
    ClosedTradeRecord by_close_note = fund_trade(-30.25, at(2024, 3, 3), "");
    by_close_note.close_note = QStringLiteral("x | ([Fund])");
    desk.engine.restore_trade(by_close_note);
    // In an older record the note sits in extra as JSON text, quotes included. Both newer notes
    // are reset so that the tag can only be found there.
    ClosedTradeRecord older = fund_trade(7.5, at(2024, 3, 3), "");
    older.open_note.reset();
    older.close_note.reset();
    older.extra.insert_or_assign("note", "\"([Fund]) old\"");
    desk.engine.restore_trade(older);
    // The open note ends in "([Fu" and the close note begins with "nd])". They are joined with
    // nothing between them, so the tag appears only in the joined text.
    ClosedTradeRecord split = fund_trade(0.5, at(2024, 3, 3), "a ([Fu");
    split.close_note = QStringLiteral("nd]) b");
    desk.engine.restore_trade(split);

    // The row without a value is skipped and does not spoil the sum: -10 + 2.5 = -7.5, which makes
    // the equity 5000 + 77.75 - 7.5 = 5070.25.
    desk.engine.floating_rows = std::vector<std::optional<double>>{-10.0, std::nullopt, 2.5};
    const FundChallengeStatus s = desk.engine.get_current_fund_challenge_status();
    EXPECT_EQ(s.closed_profit, 77.75);
    EXPECT_EQ(s.floating_profit, -7.5);
    EXPECT_EQ(s.current_equity, 5070.25);

    // An unreadable start counts every tagged trade, earlier challenges included.
    desk.host.set_fund("created_time", "not a time");
    // Only the 1000 of the trade closed a second before the start is added, 77.75 + 1000. The
    // trade of 4000 stays out because it has no close time, even when there is no start to compare
    // it with.
    EXPECT_EQ(desk.engine.get_current_fund_challenge_status().closed_profit, 1077.75);
    // A start written with a zone cannot be compared with the trades' naive times.
    desk.host.set_fund("created_time", "2024-03-01T09:00:00+07:00");
    EXPECT_EQ(desk.engine.get_current_fund_challenge_status().closed_profit, 0.0);
}

// The tag is looked for in the notes joined: whole in one of them, or split over two or three.
TEST(FundStatus, TheTagInTheJoinedNotes) {
    const QString tag = QStringLiteral("([Fund])");
    const auto trade_with = [](const QString& open, const QString& close, const QString& note) {
        ClosedTradeRecord t;
        t.open_note = open;
        t.close_note = close;
        // An older record's `note`, kept as its JSON text.
        if (!note.isEmpty()) t.extra.insert_or_assign("note", (QLatin1Char('"') + note + QLatin1Char('"')).toStdString());
        return t;
    };
    // i and j cut the eight characters into three pieces, and either piece border may fall at an
    // end, so the 45 splits include those where one or two pieces are empty. With i = 2 and j = 5
    // the pieces are "([", "Fun" and "d])".
    for (qsizetype i = 0; i <= tag.size(); ++i) {
        for (qsizetype j = i; j <= tag.size(); ++j) {
            SCOPED_TRACE(QStringLiteral("%1|%2|%3").arg(tag.left(i), tag.mid(i, j - i), tag.mid(j)).toStdString());
            const ClosedTradeRecord whole = trade_with(QStringLiteral("a ") + tag.left(i), tag.mid(i, j - i),
                                                       tag.mid(j) + QStringLiteral(" b"));
            EXPECT_TRUE(detail::has_fund_tag(whole));
            // The same pieces with one of them missing carry no tag, unless that piece was empty.
            const bool cut_first = i > 0, cut_middle = j > i, cut_last = j < tag.size();
            // Leaving out a piece keeps the tag whole only if that piece was empty. Without the
            // first one, the rest is the tag from character i on, which is the full tag just for i
            // = 0.
            EXPECT_EQ(detail::has_fund_tag(trade_with(QString(), tag.mid(i, j - i), tag.mid(j))), !cut_first);
            EXPECT_EQ(detail::has_fund_tag(trade_with(tag.left(i), QString(), tag.mid(j))), !cut_middle);
            EXPECT_EQ(detail::has_fund_tag(trade_with(tag.left(i), tag.mid(i, j - i), QString())), !cut_last);
        }
    }
    // Brackets and near misses are no tag.
    EXPECT_FALSE(detail::has_fund_tag(trade_with(QStringLiteral("SL (2000)"), QStringLiteral("(x)"), QString())));
    // A single space at the join is enough to break the tag, so the notes must be joined and
    // searched without trimming.
    EXPECT_FALSE(detail::has_fund_tag(trade_with(QStringLiteral("([Fun"), QStringLiteral(" d])"), QString())));
    EXPECT_FALSE(detail::has_fund_tag(trade_with(QStringLiteral("[Fund]"), QStringLiteral("(Fund)"), QString())));

    // For a position, note comes first and the open_note kept in extra follows it: "x ([Fu" and
    // "nd]) y" make the tag. In the second text the square bracket is missing, and the tag with
    // it.
    PositionRecord pos;
    pos.note = QStringLiteral("x ([Fu");
    pos.extra.insert_or_assign("open_note", "\"nd]) y\"");
    EXPECT_TRUE(detail::has_fund_tag(pos));
    pos.extra.insert_or_assign("open_note", "\"nd) y\"");
    EXPECT_FALSE(detail::has_fund_tag(pos));
}

// The closed profit the status counts on from one call to the next agrees with a fresh engine
// given the same records, after every step of random sequences: opens and closes (tagged or
// not), quotes, challenge restarts, real-time checks that share the count, and histories put
// in place (a reset, a reload, a reload edited elsewhere, trades removed or added).
TEST(FundStatus, KeptClosedProfitAgreesWithAFreshEngine) {
    // The seed and step traces name the failing sequence, and the same seed replays it. The order
    // and number of the pick calls are part of that sequence, so adding one changes every step
    // after it.
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937_64 rng(seed);
        const auto pick = [&rng](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
        ChallengeDesk desk;
        test::NoSlippage no_slippage;
        ScopedRandom pin_random(no_slippage);
        desk.host.set_fund("created_time", "2024-03-10T08:00:00");
        // At 90 percent a breach needs a loss of more than 4500 USD of the 5000 capital, which
        // leaves the random profits wide room before the real-time check in case 8 reports one.
        desk.host.set_fund("max_drawdown", "90");
        desk.host.set_fund("daily_loss", "90");
        // Without scripted rows the floating profit comes from the open positions and the quote,
        // so the fresh engine can work it out from the same data.
        desk.engine.floating_rows.reset();
        // The replay time holds the day at 10 March for the real-time check. The wall clock moves
        // on by about 300 seconds a step, some 25 hours over a run, and would otherwise change the
        // day part way through.
        desk.replay_at(at(2024, 3, 10, 10));
        TradingSystem& engine = desk.engine;
        double mid = 2000.0;
        int opened = 0;
        for (int step = 0; step < 300; ++step) {
            SCOPED_TRACE(step);
            desk.clock.advance_seconds(double(1 + pick(600)));
            mid += double(pick(201) - 100) / 10.0;
            desk.trading.desk.set_quote(mid, mid + 0.3);
            // This refers to the engine's own list, not a copy: it is read again after the switch
            // to fill the fresh engine and must then show what the step did.
            const std::vector<ClosedTradeRecord>& history = engine.trade_history();
            switch (pick(10)) {
            case 0:
            case 1:
            case 2: {
                PositionRecord pos = test::open_position(pick(2) ? "buy" : "sell", 0.01 * (1 + pick(5)), mid,
                                                         pick(4) ? "([Fund]) setup" : "free");
                pos.trade_id = QStringLiteral("t%1").arg(opened++);
                pos.open_time = at(2024, 3, 10, 9);
                engine.restore_position(pos);
                break;
            }
            case 3:
            case 4:
            case 5:
                if (!engine.positions().empty()) {
                    ASSERT_TRUE(engine.close_position(pick(int(engine.positions().size())), mid, mid + 0.3,
                                                      at(2024, 3, 10, 10)).ok);
                }
                break;
            // The new start lies up to an hour back, while a step advances the clock by five
            // minutes on average. It therefore often falls between trades already counted, and the
            // kept sum has to drop the earlier ones.
            case 6: {  // a new challenge, or one whose start is unreadable or gone
                const int kind = pick(4);
                if (kind == 0)
                    desk.host.file.remove_option(QStringLiteral("FundChallenge"), QStringLiteral("created_time"));
                else if (kind == 1)
                    desk.host.set_fund("created_time", "not a time");
                else
                    desk.host.set_fund("created_time",
                                       desk.clock.now().add_seconds(-double(pick(3600))).to_qstring().toUtf8().constData());
                break;
            }
            // Kinds 2 and 3 change a profit or a tag and keep the length, so a count that only
            // compared list sizes would go stale here. On an empty list kinds 1 to 3 change
            // nothing, which tests a replacement by an equal history.
            case 7: {  // another history in place of this one, through the engine
                std::vector<ClosedTradeRecord> other = history;
                const int kind = pick(5);
                if (kind == 0) other.clear();
                if (kind == 1 && !other.empty()) other.erase(other.begin() + pick(int(other.size())));
                if (kind == 2 && !other.empty()) other.back().profit = double(pick(1000) - 500);
                if (kind == 3 && !other.empty()) other.front().open_note = QStringLiteral("free");
                if (kind == 4) other.push_back(fund_trade(double(pick(100) - 50), desk.clock.now()));
                engine.replace_trade_history(std::move(other));
                break;
            }
            case 8:
                // The result does not matter here. The call is made for what it leaves behind in
                // the shared count and the day start, which the next status then builds on.
                desk.engine.check_fund_challenge_realtime_violation();
                break;
            default:  // a trade added to the end of the list from outside the close
                engine.restore_trade(fund_trade(pick(5) ? std::optional<double>(double(pick(100) - 50)) : std::nullopt,
                                                desk.clock.now(), pick(3) ? "([Fund]) x" : "y"));
                break;
            }

            // The status of the long-lived engine is taken first, since the call may itself fill
            // in the day start that is copied below.
            const FundChallengeStatus kept = engine.get_current_fund_challenge_status();
            // A new engine at every step has nothing counted yet and must walk the whole history.
            // It shares the host, and so the settings, with the other one; positions, trades, day
            // start and quotes are copied over by hand.
            test::EngineDesk<test::ChallengeEngine> fresh_desk(QStringLiteral("XAUUSD"), nullptr, &desk.host);
            test::ChallengeEngine& fresh = fresh_desk.engine;
            fresh.replace_positions(engine.positions());
            fresh.replace_trade_history(history);
            // A day start never rolled (no date yet) is the capital the status gives both.
            if (engine.daily_start_date().present())
                test::set_day_start(fresh, engine.daily_start_balance().value(), engine.daily_start_date().value());
            fresh_desk.desk.set_quote(engine.latest_bid(), engine.latest_ask());
            ASSERT_EQ(kept, fresh.get_current_fund_challenge_status());
        }
    }
}

// Unlike closed trades, open positions count with or without the tag. A rise of 10 USD on 0.01 lot
// is worth 10 USD, and bid equals ask, so the buy and the sell cancel exactly. Dropping the last
// position, the untagged sell, leaves the 10 of the buy.
TEST(FundStatus, EveryOpenPositionAddsItsFloatingProfit) {
    ChallengeDesk desk;
    desk.engine.floating_rows.reset();
    desk.trading.desk.set_quote(2010.0, 2010.0);
    PositionRecord tagged;
    tagged.status = QStringLiteral("open");
    tagged.type = QStringLiteral("buy");
    tagged.open_price = 2000.0;
    tagged.lot_size = 0.01;
    tagged.note = QStringLiteral("([Fund]) a");
    PositionRecord untagged = tagged;
    untagged.note = QStringLiteral("b");
    untagged.type = QStringLiteral("sell");
    desk.engine.replace_positions({tagged, untagged});
    EXPECT_EQ(desk.engine.get_current_fund_challenge_status().floating_profit, 0.0);  // +10 and -10
    test::drop_position(desk.engine, desk.engine.positions().size() - 1);
    EXPECT_EQ(desk.engine.get_current_fund_challenge_status().floating_profit, 10.0);
}

// An error while the positions are valued does not reach the caller: the status still comes back,
// with the floating part as 0.
TEST(FundStatus, AFailingValuationCountsNoFloatingProfit) {
    ChallengeDesk desk;
    desk.engine.valuation_raises = true;
    EXPECT_EQ(desk.engine.get_current_fund_challenge_status().floating_profit, 0.0);
}

// Three states of the date key are told apart. With no key, the current date is the wall clock's;
// with a key that has no value, both dates read "None"; with a date, both show it, even though the
// wall clock says another day.
TEST(FundStatus, DatesOfTheDayStart) {
    ChallengeDesk desk;  // the wall clock says 2024-03-10
    FundChallengeStatus s = desk.engine.get_current_fund_challenge_status();
    EXPECT_EQ(s.current_date, QStringLiteral("2024-03-10"));
    EXPECT_EQ(s.daily_start_date, QStringLiteral("None"));

    // The value() call relies on the status call above, which gave the engine a day start balance.
    test::set_day_start(desk.engine, desk.engine.daily_start_balance().value(), std::nullopt);
    s = desk.engine.get_current_fund_challenge_status();
    EXPECT_EQ(s.current_date, QStringLiteral("None"));
    EXPECT_EQ(s.daily_start_date, QStringLiteral("None"));

    test::set_day_start(desk.engine, desk.engine.daily_start_balance().value(), QDate(2021, 6, 1));
    s = desk.engine.get_current_fund_challenge_status();
    EXPECT_EQ(s.current_date, QStringLiteral("2021-06-01"));
    EXPECT_EQ(s.daily_start_date, QStringLiteral("2021-06-01"));
}

// An unreadable switch throws, whereas an unreadable package or limit gives the INVALID_PACKAGE
// shape: without the switch it is not even known whether a challenge is on.
TEST(FundStatus, AnEnabledThatIsNoBooleanWordFailsTheCall) {
    ChallengeDesk desk;
    desk.host.set_fund("enabled", "maybe");
    EXPECT_THROW(desk.engine.get_current_fund_challenge_status(), Error);
}

// The two optional figures tell three cases apart: both are set for a running challenge, a capital
// of 0 without a closed profit means an unusable package, and no capital means the challenge is
// off. Code that reads them must not take the 0 for an absent value.
TEST(FundStatus, OrderSnapshotTakesTheCapitalAndClosedProfit) {
    ChallengeDesk desk;
    desk.engine.restore_trade(fund_trade(-120.0, at(2024, 3, 1)));
    FundChallengeFigures figures = desk.engine._order_fund_challenge_figures();
    EXPECT_EQ(figures.initial_capital, 5000.0);
    EXPECT_EQ(figures.closed_profit, -120.0);

    desk.host.set_fund("package", "0 USD");
    figures = desk.engine._order_fund_challenge_figures();
    EXPECT_EQ(figures.initial_capital, 0.0);
    EXPECT_FALSE(figures.closed_profit);

    desk.host.set_fund("enabled", "no");
    figures = desk.engine._order_fund_challenge_figures();
    EXPECT_FALSE(figures.initial_capital);
}

}  // namespace
}  // namespace tessaro
