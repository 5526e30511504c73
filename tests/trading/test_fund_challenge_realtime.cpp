// The real-time fund-challenge check of each master replay step: when it stands still, the
// breach test and its reason texts, the liquidation through the bulk close and the failure
// hand-over, and the closed profit it counts as of now.

#include "challenge_fixtures.h"
#include "common/desk_seam.h"
#include "exit_fixtures.h"
#include "platform/base/error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace tessaro {
namespace {

using test::at;
using test::ChallengeDesk;
using test::fund_trade;

// A desk at the day start 4700 of 2021-06-01, replaying that day with quotes.
struct RunningDesk : ChallengeDesk {
    RunningDesk() {
        test::set_day_start(engine, 4700.0, QDate(2021, 6, 1));
        replay_at(at(2021, 6, 1, 15, 30));
        trading.desk.set_quote(2001.5, 2001.8);
    }
};

TEST(FundRealtimeCheck, BreachTestAndReasons) {
    struct Case {
        const char* name;
        double day_start;
        double floating;
        const char* max_drawdown;  // null: the default
        const char* daily_loss;
        const char* reason;        // null: no breach
    };
    const Case cases[] = {
        {"max loss exactly 10.0", 4700.0, -500.0, nullptr, nullptr, nullptr},
        {"a cent more", 4700.0, -500.01, nullptr, nullptr, "Max Loss (10.00% > 10.0%)"},
        {"the example", 4700.0, -600.0, nullptr, nullptr, "Max Loss (12.00% > 10.0%)"},
        {"both broken", 5000.0, -600.0, nullptr, nullptr, "Max Loss (12.00% > 10.0%)"},
        {"daily loss above the capital", 5600.0, 300.0, nullptr, nullptr, "Daily Loss (5.36% > 5.0%)"},
        {"daily loss at its limit", 5000.0, -250.0, nullptr, nullptr, nullptr},
        {"other limits", 5000.0, -130.0, "8", "2.5", "Daily Loss (2.60% > 2.5%)"},
        {"a day start of zero", 0.0, -100.0, nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunningDesk desk;
        test::set_day_start(desk.engine, c.day_start, desk.engine.daily_start_date().value());
        desk.engine.set_floating(c.floating);
        if (c.max_drawdown) desk.host.set_fund("max_drawdown", c.max_drawdown);
        if (c.daily_loss) desk.host.set_fund("daily_loss", c.daily_loss);
        EXPECT_EQ(desk.engine.check_fund_challenge_realtime_violation(), c.reason != nullptr);
        if (!c.reason) {
            EXPECT_TRUE(desk.host.failures.empty());
            EXPECT_TRUE(desk.engine.liquidations.empty());
            continue;
        }
        const QString reason = QString::fromUtf8(c.reason);
        EXPECT_EQ(desk.host.failures, std::vector<QString>{reason});
        ASSERT_EQ(desk.engine.liquidations.size(), 1u);
        const auto& call = desk.engine.liquidations.front();
        EXPECT_EQ(call.bid, 2001.5);
        EXPECT_EQ(call.ask, 2001.8);
        EXPECT_EQ(call.time, at(2021, 6, 1, 15, 30));
        EXPECT_EQ(call.reason, QStringLiteral("Fund Challenge Violation: ") + reason);
    }
}

TEST(FundRealtimeCheck, ABreachIsHandedOnWithoutQuotesOrWhenTheCloseFails) {
    RunningDesk desk;
    desk.engine.set_floating(-600.0);
    desk.trading.desk.set_quote(desk.trading.desk.bid(), std::nullopt);
    EXPECT_TRUE(desk.engine.check_fund_challenge_realtime_violation());
    EXPECT_TRUE(desk.engine.liquidations.empty());
    EXPECT_EQ(desk.host.failures.size(), 1u);

    desk.trading.desk.set_quote(desk.trading.desk.bid(), 2001.8);
    desk.engine.liquidation_raises = true;
    EXPECT_TRUE(desk.engine.check_fund_challenge_realtime_violation());
    EXPECT_EQ(desk.engine.liquidations.size(), 1u);
    // No memory of the earlier breach: it is handed on again.
    EXPECT_EQ(desk.host.failures.size(), 2u);

    // An error of the failure handling reaches the replay step.
    desk.host.failure_raises = true;
    EXPECT_THROW(desk.engine.check_fund_challenge_realtime_violation(), std::runtime_error);
}

TEST(FundRealtimeCheck, StandsStillWhileTheMainWindowSaysSo) {
    for (const bool suppress : {true, false}) {
        RunningDesk desk;
        desk.host.suppress = suppress;
        desk.host.resolving = !suppress;
        desk.engine.set_floating(-900.0);
        desk.replay_at(at(2021, 6, 5, 10, 0));  // another day, too
        EXPECT_FALSE(desk.engine.check_fund_challenge_realtime_violation());
        EXPECT_EQ(desk.engine.daily_start_balance(), AddedKey<double>(4700.0));
        EXPECT_EQ(desk.engine.daily_start_date(), AddedKey<QDate>(QDate(2021, 6, 1)));
        EXPECT_EQ(desk.host.saves, 0);
        EXPECT_TRUE(desk.host.failures.empty());
    }
}

TEST(FundRealtimeCheck, OffOrUnusableChallenges) {
    {
        RunningDesk desk;  // no section: nothing is touched
        desk.host.file.remove_section(QStringLiteral("FundChallenge"));
        EXPECT_FALSE(desk.engine.check_fund_challenge_realtime_violation());
        EXPECT_EQ(desk.engine.daily_start_balance(), AddedKey<double>(4700.0));
    }
    {
        RunningDesk desk;  // switched off: the day start is emptied
        desk.host.set_fund("enabled", "off");
        EXPECT_FALSE(desk.engine.check_fund_challenge_realtime_violation());
        EXPECT_TRUE(desk.engine.daily_start_balance().present());
        EXPECT_FALSE(desk.engine.daily_start_balance().has_value());
        EXPECT_TRUE(desk.engine.daily_start_date().present());
        EXPECT_FALSE(desk.engine.daily_start_date().has_value());
    }
    for (const auto& [key, value] : {std::pair{"package", "0 USD"}, std::pair{"package", "abc"},
                                     std::pair{"daily_loss", "five"}, std::pair{"max_drawdown", "1,5"}}) {
        SCOPED_TRACE(value);
        RunningDesk desk;
        desk.host.set_fund(key, value);
        desk.engine.set_floating(-900.0);
        desk.replay_at(at(2021, 6, 2, 10, 0));
        EXPECT_FALSE(desk.engine.check_fund_challenge_realtime_violation());
        EXPECT_EQ(desk.engine.daily_start_date(), AddedKey<QDate>(QDate(2021, 6, 1)));
        EXPECT_EQ(desk.host.saves, 0);
    }
    {
        RunningDesk desk;
        desk.host.set_fund("enabled", "sometimes");
        EXPECT_THROW(desk.engine.check_fund_challenge_realtime_violation(), Error);
    }
    test::ChallengeEngine alone(QStringLiteral("XAUUSD"));
    EXPECT_FALSE(alone.check_fund_challenge_realtime_violation());
}

TEST(FundRealtimeCheck, TheWallClockDecidesTheDayWithoutAReplayTime) {
    RunningDesk desk;
    desk.replay_at(std::nullopt);
    desk.engine.set_floating(-100.0);
    desk.engine.check_fund_challenge_realtime_violation();
    EXPECT_EQ(desk.engine.daily_start_date(), AddedKey<QDate>(QDate(2024, 3, 10)));
    EXPECT_EQ(desk.engine.daily_start_balance(), AddedKey<double>(4900.0));
    // A breach without a replay time closes at the wall-clock time.
    desk.engine.set_floating(-600.0);
    EXPECT_TRUE(desk.engine.check_fund_challenge_realtime_violation());
    EXPECT_EQ(desk.engine.liquidations.at(0).time, at(2024, 3, 10, 9, 0));

    // So does a chart whose time cannot be read.
    RunningDesk unreadable;
    unreadable.host.replay_time_raises = true;
    unreadable.engine.set_floating(-600.0);
    EXPECT_TRUE(unreadable.engine.check_fund_challenge_realtime_violation());
    EXPECT_EQ(unreadable.engine.daily_start_date(), AddedKey<QDate>(QDate(2024, 3, 10)));
    EXPECT_EQ(unreadable.engine.liquidations.at(0).time, at(2024, 3, 10, 9, 0));
}

// A loss closed inside a batch, before any summary has run, is seen at once.
TEST(FundRealtimeCheck, SeesTheTradesClosedSinceTheLastStep) {
    RunningDesk desk;
    desk.host.set_fund("created_time", "2024-03-01T00:00:00");
    test::set_day_start(desk.engine, 5000.0, desk.engine.daily_start_date().value());
    desk.engine.set_floating(0.0);
    desk.engine.restore_trade(fund_trade(-100.0, at(2024, 3, 9)));
    desk.engine.restore_trade(fund_trade(-50.0, at(2024, 2, 1)));  // an earlier challenge
    EXPECT_FALSE(desk.engine.check_fund_challenge_realtime_violation());
    EXPECT_EQ(desk.engine.fund_closed_profit(), 0.0);  // the summary's figure is not needed

    desk.engine.restore_trade(fund_trade(-300.0, at(2024, 3, 10)));
    desk.engine.restore_trade(fund_trade(-500.0, at(2024, 3, 10), "no tag"));
    EXPECT_EQ(desk.engine._fund_closed_profit_now(ChallengeStart::read(desk.host.file)), -400.0);
    desk.engine.restore_trade(fund_trade(-1.0, at(2024, 3, 10)));
    EXPECT_TRUE(desk.engine.check_fund_challenge_realtime_violation());  // equity 4599
    EXPECT_EQ(desk.host.failures, std::vector<QString>{QStringLiteral("Daily Loss (8.02% > 5.0%)")});
}

TEST(FundRealtimeCheck, ClosedProfitFollowsAReplacedHistoryAndANewStart) {
    RunningDesk desk;
    desk.host.set_fund("created_time", "2024-03-01T00:00:00");
    const ChallengeStart start = ChallengeStart::read(desk.host.file);
    desk.engine.replace_trade_history({fund_trade(-10.0, at(2024, 3, 2)), fund_trade(-20.0, at(2024, 3, 3))});
    EXPECT_EQ(desk.engine._fund_closed_profit_now(start), -30.0);

    // Another list of the same length (a reloaded file).
    desk.engine.replace_trade_history({fund_trade(-10.0, at(2024, 3, 2)), fund_trade(-25.0, at(2024, 3, 4))});
    EXPECT_EQ(desk.engine._fund_closed_profit_now(start), -35.0);
    // A shorter one (an account reset), then a longer one.
    desk.engine.replace_trade_history({});
    EXPECT_EQ(desk.engine._fund_closed_profit_now(start), 0.0);
    desk.engine.replace_trade_history(
        {fund_trade(-1.0, at(2024, 3, 2)), fund_trade(-2.0, at(2024, 3, 3)), fund_trade(-4.0, at(2024, 3, 4))});
    EXPECT_EQ(desk.engine._fund_closed_profit_now(start), -7.0);
    // A new challenge start counts from scratch.
    EXPECT_EQ(desk.engine._fund_closed_profit_now(ChallengeStart::from_text(QStringLiteral("2024-03-03"))), -6.0);
    // The same figure as the status's own walk.
    EXPECT_EQ(desk.engine._fund_closed_profit_now(start),
              desk.engine.get_current_fund_challenge_status().closed_profit);
}

// The check reads the start from the settings of each step: a new start, one removed, or one
// put back takes effect at the next step.
TEST(FundRealtimeCheck, EachStepCountsFromTheStartTheSettingsHoldThen) {
    RunningDesk desk;
    test::set_day_start(desk.engine, 5000.0, desk.engine.daily_start_date().value());
    desk.engine.set_floating(0.0);
    desk.engine.replace_trade_history({fund_trade(-200.0, at(2024, 3, 2)), fund_trade(-100.0, at(2024, 3, 4))});
    const struct {
        const char* created_time;  // null: no key
        bool breach;               // the daily limit is 250 USD
    } steps[] = {
        {"2024-03-03T00:00:00", false}, {"2024-03-03T00:00:00", false}, {"2024-03-01T00:00:00", true},
        {"2024-03-03T00:00:00", false}, {nullptr, true},                {"2024-03-05T00:00:00", false},
        {"not a time", true},           {"2024-03-05T00:00:00", false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.created_time ? step.created_time : "no key");
        if (step.created_time)
            desk.host.set_fund("created_time", step.created_time);
        else
            desk.host.file.remove_option(QStringLiteral("FundChallenge"), QStringLiteral("created_time"));
        EXPECT_EQ(desk.engine.check_fund_challenge_realtime_violation(), step.breach);
    }
}


// The whole road of a breach with the real bulk close.
class ExitChallengeHost : public test::FakeExitHost {
public:
    std::vector<QString> failures;
    std::optional<DateTime> replay;
    void breach(const QString& reason) override { failures.push_back(reason); }
    std::optional<DateTime> master_chart_time() const override { return replay; }
};

TEST(FundRealtimeCheck, ABreachClosesEveryPositionWithTheReason) {
    FixedClock clock{at(2024, 3, 10, 9, 0)};
    ScopedClock pin_clock{clock};
    test::NoSlippage no_slippage;
    ScopedRandom pin_random{no_slippage};
    ini::IniFile settings = test::make_settings(
        {{"FundChallenge", {{"enabled", "True"}, {"package", "5000 USD"}, {"created_time", "2024-03-01T00:00:00"}}}});
    ExitChallengeHost host;
    host.settings = &settings;
    host.replay = at(2021, 6, 1, 15, 30);
    TradingDesk desk(QStringLiteral("XAUUSD"), nullptr, &host);
    TradingSystem& engine = test::engine_of(desk);
    host.engine = &engine;
    engine.level_listener = &host;
    engine.set_fund_challenge_enabled(true);
    engine.set_challenge_referee(&host);
    for (const char* id : {"a", "b"}) {
        PositionRecord pos = test::exit_position("buy", 2000.0, 0.1, id);
        pos.note = QStringLiteral("([Fund]) breakout");
        engine.restore_position(pos);
    }
    desk.set_quote(1970.0, 1970.3);  // -300 USD on each

    EXPECT_TRUE(engine.check_fund_challenge_realtime_violation());
    const QString reason = QStringLiteral("Max Loss (12.00% > 10.0%)");
    EXPECT_EQ(host.failures, std::vector<QString>{reason});
    EXPECT_TRUE(engine.positions().empty());
    ASSERT_EQ(engine.trade_history().size(), 2u);
    for (const auto& trade : engine.trade_history()) {
        EXPECT_EQ(trade.close_note, QStringLiteral("Đóng do Fund Challenge Violation: ") + reason);
        EXPECT_EQ(trade.close_time, at(2021, 6, 1, 15, 30));
        EXPECT_EQ(trade.stopout_batch_id, QString());
    }
    // The window's reactions were held for the batch and released after it.
    for (const auto& closed : host.trades_closed) EXPECT_TRUE(closed.suppressed);
    EXPECT_EQ(host.suppress_writes, (std::vector<bool>{true, false}));

    // The next step values the two losses as closed ones straight away.
    EXPECT_TRUE(engine.check_fund_challenge_realtime_violation());
    EXPECT_EQ(host.failures.back(), reason);
    EXPECT_EQ(engine.get_current_fund_challenge_status().closed_profit, -600.0);
}

}  // namespace
}  // namespace tessaro

namespace tessaro {
namespace {

// One account of the band's differential run: the real engine and bulk close under a running
// challenge, its own settings and replay time.
struct BandAccount {
    explicit BandAccount(DateTime start) {
        host.settings = &settings;
        host.replay = start;
        host.engine = &engine;
        engine.level_listener = &host;
        engine.set_fund_challenge_enabled(true);
        engine.set_challenge_referee(&host);
    }
    ini::IniFile settings = test::make_settings({{"FundChallenge",
                                                  {{"enabled", "True"},
                                                   {"package", "5000 USD"},
                                                   {"created_time", "2024-03-01T00:00:00"},
                                                   {"daily_loss", "5"},
                                                   {"max_drawdown", "10"}}}});
    ExitChallengeHost host;
    TradingDesk desk{QStringLiteral("XAUUSD"), nullptr, &host};
    TradingSystem& engine = test::engine_of(desk);
};

// The band that lets the quiet ticks by against the check made on every tick: the same random
// positions, quotes, days and limit changes, run with the band and without it, must book the same
// breaches at the same ticks and leave the same positions, trades and day start after every tick,
// and the band never holds at a tick where the check finds a breach.
TEST(FundRealtimeCheck, TheQuoteBandAgreesWithACheckOnEveryTick) {
    FixedClock clock{at(2024, 3, 10, 9, 0)};
    ScopedClock pin_clock{clock};
    test::NoSlippage no_slippage;
    ScopedRandom pin_random{no_slippage};
    long long left_out = 0, breaches = 0;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
        DateTime now = at(2024, 3, 4, 9, 0);
        BandAccount banded(now), fresh(now);
        double bid = 2000.0;
        int opened = 0;
        const auto open_one = [&] {
            const bool buy = uniform(0, 1) < 0.6;
            const double lot = std::round(uniform(0.01, 0.6) * 100) / 100;
            const QByteArray id = QByteArray::number(++opened);
            for (BandAccount* a : {&banded, &fresh}) {
                PositionRecord pos = test::exit_position(buy ? "buy" : "sell", bid + (buy ? 0.3 : 0.0), lot, id.constData());
                pos.note = QStringLiteral("([Fund]) band");
                a->engine.restore_position(pos);
            }
        };
        for (int i = 0; i < 3; ++i) open_one();
        for (int tick = 0; tick < 4000; ++tick) {
            now = now.add_seconds(uniform(0, 1) < 0.01 ? uniform(3600, 30000) : uniform(1, 90));
            bid += uniform(0, 1) < 0.02 ? uniform(-8, 8) : uniform(-0.4, 0.4);
            const double ask = bid + 0.3;
            if (uniform(0, 1) < 0.01) open_one();
            if (uniform(0, 1) < 0.003) {
                const char* daily_loss = uniform(0, 1) < 0.5 ? "3" : "5";
                for (BandAccount* a : {&banded, &fresh}) a->settings.set("FundChallenge", "daily_loss", daily_loss);
            }
            bool found[2] = {false, false};
            int k = 0;
            for (BandAccount* a : {&banded, &fresh}) {
                a->host.replay = now;
                a->desk.set_step_quote(bid, ask, now);
                const bool quiet = a == &banded && a->engine.fund_check_surely_quiet(bid, ask, now.micros());
                left_out += quiet;
                found[k++] = !quiet && a->engine.check_fund_challenge_realtime_violation();
            }
            ASSERT_EQ(found[0], found[1]) << "tick " << tick;
            breaches += found[1];
            ASSERT_EQ(banded.host.failures, fresh.host.failures);
            ASSERT_EQ(banded.engine.positions().size(), fresh.engine.positions().size());
            ASSERT_EQ(banded.engine.trade_history().size(), fresh.engine.trade_history().size());
            ASSERT_EQ(banded.engine.daily_start_balance(), fresh.engine.daily_start_balance());
            ASSERT_EQ(banded.engine.daily_start_date(), fresh.engine.daily_start_date());
            // After a breach the run goes on with new positions from a fresh capital.
            if (found[1]) {
                for (BandAccount* a : {&banded, &fresh}) a->engine.replace_trade_history({});
                for (int i = 0; i < 2; ++i) open_one();
            }
        }
    }
    // The band let most ticks by, and the runs met breaches.
    EXPECT_GT(left_out, 12 * 4000 / 2);
    EXPECT_GT(breaches, 12);
}

}  // namespace
}  // namespace tessaro
