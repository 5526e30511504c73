// The capital-discipline day and its locks, funding cycles and margin calls.

#include "common/test_support.h"
#include "funding_fixtures.h"
#include "platform/base/error.h"

#include <gtest/gtest.h>

#include <functional>

namespace tessaro {
namespace {

using test::at;
using test::FundingHost;
using test::PinnedClock;

// Day stamps are compared as ISO date text, so this has to name the same day as the pinned clocks
// below. A stamp of another day makes the engine roll its counters and drop the locks a test has
// just set.
const QString TODAY = QStringLiteral("2024-05-01");

// An engine whose counters belong to 1 May 2024 (the clock's day).
std::unique_ptr<TradingSystem> engine_of_today(TradingHost* host = nullptr) {
    // Both groups carry a day stamp of their own. Stamping them before a test fills in counters or
    // locks keeps the first query from treating that state as another day's and clearing it.
    auto engine = std::make_unique<TradingSystem>(QStringLiteral("XAUUSD"), nullptr, host);
    engine->funding_cycle_date = TODAY;
    engine->margin_call_date = TODAY;
    return engine;
}

TEST(CapitalDisciplineDay, CycleLockBlocksOnlyWithDepositControl) {
    PinnedClock clock(at(2024, 5, 1, 9));
    auto engine = engine_of_today();
    engine->deposit_lock_until = at(2024, 5, 1, 10, 10);
    engine->deposit_lock_reason = QStringLiteral("funding_cycle_1");

    EXPECT_TRUE(engine->is_deposit_locked(at(2024, 5, 1, 10, 9, 59)));
    // Switching deposit control off makes the query answer false but leaves the stored end alone,
    // so the same lock would hold again once control is back on.
    engine->lock_funding_enabled = false;
    EXPECT_FALSE(engine->is_deposit_locked(at(2024, 5, 1, 10, 9, 59)));
    EXPECT_EQ(engine->deposit_lock_until, at(2024, 5, 1, 10, 10));

    engine->lock_funding_enabled = true;
    // The end is exclusive: 10:09:59 is still locked, 10:10:00 is not. The query also has a side
    // effect, as finding the lock over clears both the end and the reason.
    EXPECT_FALSE(engine->is_deposit_locked(at(2024, 5, 1, 10, 10)));
    EXPECT_FALSE(engine->deposit_lock_until.has_value());
    EXPECT_FALSE(engine->deposit_lock_reason.has_value());
}

TEST(CapitalDisciplineDay, MarginCallReasonBlocksEvenWithoutDepositControl) {
    PinnedClock clock(at(2024, 5, 1, 9));
    // The reason is matched without regard to case or surrounding blanks, tab included. Deposit
    // control is off in the loop, so a spelling that was not recognised would read as unlocked.
    const std::optional<QString> reasons[] = {QStringLiteral("margin_call"), QStringLiteral("MARGIN_CALL"),
                                              QStringLiteral("  Margin_Call \t")};
    for (const auto& reason : reasons) {
        SCOPED_TRACE(reason->toStdString());
        auto engine = engine_of_today();
        engine->lock_funding_enabled = false;
        engine->deposit_lock_until = at(2024, 5, 1, 10);
        engine->deposit_lock_reason = reason;
        // Called without a time, the query reads the pinned clock: 09:00, an hour before the end.
        EXPECT_TRUE(engine->is_deposit_locked());
    }
    // No reason: an ordinary lock.
    auto engine = engine_of_today();
    engine->deposit_lock_until = at(2024, 5, 1, 10);
    EXPECT_TRUE(engine->is_deposit_locked());
    engine->lock_funding_enabled = false;
    EXPECT_FALSE(engine->is_deposit_locked());
}

TEST(CapitalDisciplineDay, TradingEntryLockEndsAtItsEnd) {
    PinnedClock clock(at(2024, 5, 1, 9));
    auto engine = engine_of_today();
    // Deposit control governs the deposit lock alone; the trading lock holds with it off and
    // whatever its reason says.
    engine->lock_funding_enabled = false;  // has no influence
    engine->trading_lock_until = at(2024, 5, 1, 11);
    engine->trading_lock_reason = QStringLiteral("anything");
    EXPECT_TRUE(engine->is_trading_entry_locked(at(2024, 5, 1, 10, 59, 59)));
    // Same exclusive end as the deposit lock, and the same clearing of end and reason by the query
    // that finds it over.
    EXPECT_FALSE(engine->is_trading_entry_locked(at(2024, 5, 1, 11)));
    EXPECT_FALSE(engine->trading_lock_until.has_value());
    EXPECT_FALSE(engine->trading_lock_reason.has_value());
}

TEST(CapitalDisciplineDay, GroupsRollIndependently) {
    PinnedClock clock(at(2024, 5, 1, 9));
    auto engine = engine_of_today();
    // Just the margin call stamp is made stale; the funding stamp stays on today. The roll must
    // therefore reset one group and leave the other as it was.
    engine->margin_call_date = QStringLiteral("2024-04-30");
    engine->margin_call_daily_count = 3;
    engine->margin_call_count = 3;
    engine->trading_lock_until = at(2024, 5, 1, 12);
    engine->trading_lock_reason = QStringLiteral("margin_call");
    engine->funding_cycles_completed = 2;
    engine->funding_cycle_used = 120;
    engine->funding_withdrawal_credit = 30;
    // The deposit lock belongs to the funding group even when a margin call gave its reason, while
    // the trading lock belongs to the margin call group. The stamps decide which lock is dropped,
    // not the reason.
    engine->deposit_lock_until = at(2024, 5, 1, 12);
    engine->deposit_lock_reason = QStringLiteral("margin_call");

    engine->_ensure_capital_discipline_day();
    EXPECT_EQ(engine->margin_call_date, TODAY);
    EXPECT_EQ(engine->margin_call_daily_count, 0);
    EXPECT_EQ(engine->margin_call_count, 0);
    EXPECT_FALSE(engine->trading_lock_until.has_value());
    EXPECT_FALSE(engine->trading_lock_reason.has_value());
    EXPECT_EQ(engine->funding_cycles_completed, 2);
    EXPECT_DOUBLE_EQ(engine->funding_cycle_used, 120.0);
    EXPECT_DOUBLE_EQ(engine->funding_withdrawal_credit, 30.0);
    // Survives because the funding day has not changed, although the margin call counters were
    // just reset and the reason reads margin_call.
    EXPECT_EQ(engine->deposit_lock_until, at(2024, 5, 1, 12));

    // A clock set back a day starts a new funding day too.
    engine->_ensure_capital_discipline_day(at(2024, 4, 30, 9));
    EXPECT_EQ(engine->funding_cycle_date, QStringLiteral("2024-04-30"));
    EXPECT_EQ(engine->funding_cycles_completed, 0);
    EXPECT_DOUBLE_EQ(engine->funding_cycle_used, 0.0);
    EXPECT_DOUBLE_EQ(engine->funding_withdrawal_credit, 0.0);
    EXPECT_FALSE(engine->deposit_lock_until.has_value());
    EXPECT_FALSE(engine->deposit_lock_reason.has_value());
}

TEST(CapitalDisciplineDay, NextDayBoundaryAndLaterLock) {
    EXPECT_EQ(TradingSystem::_next_local_day_boundary(at(2023, 12, 31, 23, 59, 59)), at(2024, 1, 1));
    // Midnight itself counts as the start of its day, so the boundary is the following midnight
    // and not the time passed in. The date also checks that a leap year's February has a 29th.
    EXPECT_EQ(TradingSystem::_next_local_day_boundary(at(2024, 2, 28, 0, 0, 0)), at(2024, 2, 29));
    {
        PinnedClock clock(at(2024, 5, 1, 15));
        EXPECT_EQ(TradingSystem::_next_local_day_boundary(), at(2024, 5, 2));
    }

    const DateTime ten_ten = at(2024, 5, 1, 10, 10);
    const DateTime ten_twenty = at(2024, 5, 1, 10, 20);
    // Either side may be a time, ISO text or nothing. Blank text counts as no lock, the later of
    // two readable times wins whichever side it is on, and two missing sides give no lock at all.
    struct Row {
        const char* name;
        TimeValue current, candidate;
        std::optional<DateTime> expected;
    };
    const Row rows[] = {
        {"none_none", {}, {}, std::nullopt},
        {"time_none", ten_ten, {}, ten_ten},
        {"none_time", {}, ten_ten, ten_ten},
        {"none_empty_text", {}, QString(), std::nullopt},
        {"blank_text_time", QStringLiteral("  "), ten_ten, ten_ten},
        {"earlier_later", ten_ten, ten_twenty, ten_twenty},
        {"later_earlier", ten_twenty, ten_ten, ten_twenty},
        {"iso_text", QStringLiteral("2024-05-01T10:20:00"), ten_ten, ten_twenty},
        {"iso_text_candidate", ten_ten, QStringLiteral("2024-05-01T10:20:00"), ten_twenty},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TradingSystem::_later_lock(row.current, row.candidate), row.expected);
    }
}

TEST(FundingCycles, FreshDayStatus) {
    PinnedClock clock(at(2024, 5, 1, 9));
    // Built without the helper, so no day is stamped beforehand: the status query itself has to
    // stamp today and store the limit in the engine.
    TradingSystem engine(QStringLiteral("XAUUSD"));
    const FundingCycleStatus status = engine.get_funding_cycle_status();
    // Cycle 1 with none completed; limit, remaining new money and gross capacity are all 800,
    // nothing is used or credited, and no lock runs. The 800 also applies with no host to give a
    // level.
    EXPECT_EQ(status, (FundingCycleStatus{1, 0, 800.0, 0.0, 0.0, 800.0, 800.0, false}));
    EXPECT_EQ(engine.funding_cycle_date, TODAY);
    EXPECT_DOUBLE_EQ(engine.funding_cycle_limit, 800.0);
}

TEST(FundingCycles, UsedCreditAndLevelChanges) {
    PinnedClock clock(at(2024, 5, 1, 9));
    FundingHost host;
    host.level = 1;
    auto engine = engine_of_today(&host);
    engine->funding_cycle_limit = 800;
    engine->funding_cycle_used = 500;
    engine->funding_withdrawal_credit = 200;
    FundingCycleStatus status = engine->get_funding_cycle_status();
    // Limit 800 less 500 used leaves 300 of new money. The withdrawal credit of 200 comes on top
    // and does not raise the limit, so gross capacity is 300 + 200 = 500.
    EXPECT_DOUBLE_EQ(status.remaining_new, 300.0);
    EXPECT_DOUBLE_EQ(status.gross_capacity, 500.0);

    // The level rises during the cycle: the limit follows at the next query, the used money stays.
    host.level = 4;
    status = engine->get_funding_cycle_status();
    EXPECT_DOUBLE_EQ(status.limit, 1100.0);
    EXPECT_DOUBLE_EQ(status.used, 500.0);
    // The limit is worked out from the host's level at each query and written back to the engine:
    // 1100 - 500 = 600.
    EXPECT_DOUBLE_EQ(status.remaining_new, 600.0);
    EXPECT_DOUBLE_EQ(engine->funding_cycle_limit, 1100.0);

    // It falls below the used money: only the credit is left.
    engine->funding_cycle_used = 1500;
    status = engine->get_funding_cycle_status();
    // 1100 - 1500 is held at zero. Left at -400 it would eat into the credit, whereas gross
    // capacity has to stay 0 + 200 = 200.
    EXPECT_DOUBLE_EQ(status.remaining_new, 0.0);
    EXPECT_DOUBLE_EQ(status.gross_capacity, 200.0);

    // Negative stored amounts read as zero.
    engine->funding_cycle_used = -5;
    engine->funding_withdrawal_credit = -5;
    status = engine->get_funding_cycle_status();
    // The two separate checks matter here: with -5 on both sides an unclamped sum would be 1105 -
    // 5, again 1100, so gross capacity alone would not show whether the amounts were read as zero.
    EXPECT_DOUBLE_EQ(status.used, 0.0);
    EXPECT_DOUBLE_EQ(status.withdrawal_credit, 0.0);
    EXPECT_DOUBLE_EQ(status.gross_capacity, 1100.0);
}

TEST(FundingCycles, CompletionLocksForTheTabledCooldowns) {
    PinnedClock clock(at(2024, 5, 1, 9));
    auto engine = engine_of_today();
    engine->funding_cycle_used = 800;
    engine->funding_cycle_limit = 800;

    // Completing a cycle returns its number and the end of its own cooldown, here 10:00 plus ten
    // minutes. It also empties the used amount and the stored limit; the next status query fills
    // the limit in again.
    auto [cycle, until] = engine->_complete_funding_cycle(at(2024, 5, 1, 10));
    EXPECT_EQ(cycle, 1);
    EXPECT_EQ(until, at(2024, 5, 1, 10, 10));
    EXPECT_EQ(engine->deposit_lock_until, at(2024, 5, 1, 10, 10));
    EXPECT_EQ(engine->deposit_lock_reason, QStringLiteral("funding_cycle_1"));
    EXPECT_DOUBLE_EQ(engine->funding_cycle_used, 0.0);
    EXPECT_DOUBLE_EQ(engine->funding_cycle_limit, 0.0);
    FundingCycleStatus status = engine->get_funding_cycle_status(at(2024, 5, 1, 10, 5));
    // The status already names the next cycle while the cooldown of the first is running; the
    // locked flag is what says it cannot be funded yet.
    EXPECT_EQ(status.cycle, 2);
    EXPECT_EQ(status.completed, 1);
    EXPECT_TRUE(status.locked);

    // The steps run on one engine after the first completion, so their order matters. Cooldowns
    // grow from 10 to 20 and 60 minutes (11:00 to 11:20, 12:00 to 13:00), and the fourth
    // completion locks until midnight. A further one neither raises the count nor changes the end.
    struct Step {
        DateTime at_time;
        long long cycle;
        DateTime until;
        const char* reason;
    };
    const Step steps[] = {
        {at(2024, 5, 1, 11), 2, at(2024, 5, 1, 11, 20), "funding_cycle_2"},
        {at(2024, 5, 1, 12), 3, at(2024, 5, 1, 13), "funding_cycle_3"},
        {at(2024, 5, 1, 15), 4, at(2024, 5, 2), "funding_day_limit"},
        {at(2024, 5, 1, 16), 4, at(2024, 5, 2), "funding_day_limit"},  // a further completion
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.reason);
        std::tie(cycle, until) = engine->_complete_funding_cycle(step.at_time);
        EXPECT_EQ(cycle, step.cycle);
        EXPECT_EQ(until, step.until);
        EXPECT_EQ(engine->deposit_lock_reason, QString::fromLatin1(step.reason));
    }
    status = engine->get_funding_cycle_status(at(2024, 5, 1, 17));
    // With cycles still to come the number is completed plus one; after the fourth it stays at 4
    // instead of naming a fifth.
    EXPECT_EQ(status.cycle, 4);
    EXPECT_EQ(status.completed, 4);
    EXPECT_TRUE(status.locked);
}

TEST(FundingCycles, RunningMarginCallLockKeepsItsEnd) {
    PinnedClock clock(at(2024, 5, 1, 9));
    auto engine = engine_of_today();
    // One cycle done makes this the second, with its 20 minute cooldown: 14:00 to 14:20.
    engine->funding_cycles_completed = 1;
    engine->deposit_lock_until = at(2024, 5, 2);
    engine->deposit_lock_reason = QStringLiteral("margin_call");
    const auto [cycle, until] = engine->_complete_funding_cycle(at(2024, 5, 1, 14));
    EXPECT_EQ(cycle, 2);
    EXPECT_EQ(until, at(2024, 5, 1, 14, 20));
    // The returned end is the cycle's own, but the stored lock takes the later of the two ends, so
    // a short cooldown cannot shorten a longer lock. The reason is replaced all the same.
    EXPECT_EQ(engine->deposit_lock_until, at(2024, 5, 2));
    EXPECT_EQ(engine->deposit_lock_reason, QStringLiteral("funding_cycle_2"));
}

TEST(FundingCycles, LockAcrossMidnightEndsWithTheDay) {
    PinnedClock clock(at(2024, 5, 1, 23, 55));
    auto engine = engine_of_today();
    const auto [cycle, until] = engine->_complete_funding_cycle();
    EXPECT_EQ(cycle, 1);
    EXPECT_EQ(until, at(2024, 5, 2, 0, 5));
    // At 00:01 the cooldown would have four more minutes to run. The new day's roll drops it
    // before the status is read, and the count starts again at cycle 1.
    clock.set(at(2024, 5, 2, 0, 1));
    const FundingCycleStatus status = engine->get_funding_cycle_status();
    EXPECT_EQ(status.cycle, 1);
    EXPECT_EQ(status.completed, 0);
    EXPECT_FALSE(status.locked);
    EXPECT_FALSE(engine->deposit_lock_until.has_value());
}

TEST(MarginCalls, CountsAndLocksOfTheDay) {
    PinnedClock clock(at(2024, 5, 1, 9));
    auto engine = engine_of_today();
    // Calls share one engine. The steps last 10, 20, 60 and 90 minutes, and the fifth locks until
    // midnight; a sixth call still reports 5. The second arrives at 10:05 inside the first lock
    // and moves its end from 10:10 to 10:25, counted from the call and not added to the old end.
    struct Call {
        DateTime time;
        long long count;
        DateTime until;
    };
    const Call calls[] = {
        {at(2024, 5, 1, 10), 1, at(2024, 5, 1, 10, 10)},
        {at(2024, 5, 1, 10, 5), 2, at(2024, 5, 1, 10, 25)},
        {at(2024, 5, 1, 11), 3, at(2024, 5, 1, 12)},
        {at(2024, 5, 1, 12), 4, at(2024, 5, 1, 13, 30)},
        {at(2024, 5, 1, 14), 5, at(2024, 5, 2)},
        {at(2024, 5, 1, 15), 5, at(2024, 5, 2)},
    };
    for (const auto& call : calls) {
        SCOPED_TRACE(call.count);
        EXPECT_EQ(engine->register_margin_call(call.time), std::make_pair(call.count, call.until));
        // Two counters hold the day's number and have to move together.
        EXPECT_EQ(engine->margin_call_daily_count, call.count);
        EXPECT_EQ(engine->margin_call_count, call.count);
        EXPECT_EQ(engine->last_margin_call_time, call.time);
        EXPECT_TRUE(engine->is_margin_call_triggered);
        EXPECT_EQ(engine->deposit_lock_until, call.until);
        EXPECT_EQ(engine->trading_lock_until, call.until);
        EXPECT_EQ(engine->deposit_lock_reason, QStringLiteral("margin_call"));
        EXPECT_EQ(engine->trading_lock_reason, QStringLiteral("margin_call"));
    }
}

TEST(MarginCalls, YesterdaysCountIsRolledFirst) {
    PinnedClock clock(at(2024, 5, 2, 9));
    auto engine = engine_of_today();  // counters of 1 May
    engine->margin_call_daily_count = 4;
    engine->margin_call_count = 4;
    // The time may be ISO text. The roll comes before counting: this is call 1 with ten minutes,
    // where counting on from 4 would have made it the fifth and locked the whole day.
    EXPECT_EQ(engine->register_margin_call(QStringLiteral("2024-05-02T09:00:00")),
              std::make_pair(1LL, at(2024, 5, 2, 9, 10)));
    EXPECT_EQ(engine->margin_call_date, QStringLiteral("2024-05-02"));
}

TEST(MarginCalls, DayLimitLockKeepsItsEndButTakesTheReason) {
    PinnedClock clock(at(2024, 5, 1, 20));
    auto engine = engine_of_today();
    engine->deposit_lock_until = at(2024, 5, 2);
    engine->deposit_lock_reason = QStringLiteral("funding_day_limit");
    engine->lock_funding_enabled = false;
    // The call returns its own ten minutes. The deposit lock keeps its later midnight end, while
    // trading, which had no lock, gets 20:10.
    EXPECT_EQ(engine->register_margin_call().second, at(2024, 5, 1, 20, 10));
    EXPECT_EQ(engine->deposit_lock_until, at(2024, 5, 2));
    EXPECT_EQ(engine->trading_lock_until, at(2024, 5, 1, 20, 10));
    // Deposit control is off, so it is the reason taken over from the margin call that keeps
    // deposits blocked.
    EXPECT_TRUE(engine->is_deposit_locked());
}

TEST(MarginCalls, LateCallLocksAreGoneAfterMidnight) {
    PinnedClock clock(at(2024, 5, 1, 23, 30));
    auto engine = engine_of_today();
    engine->margin_call_daily_count = 2;
    EXPECT_EQ(engine->register_margin_call(), std::make_pair(3LL, at(2024, 5, 2, 0, 30)));
    EXPECT_TRUE(engine->is_deposit_locked());
    EXPECT_TRUE(engine->is_trading_entry_locked());
    // Both locks were set to 00:30 (23:30 plus 60 minutes), so the day's roll, not their end,
    // releases them here. The lock queries do that roll themselves and reset the count as well.
    clock.set(at(2024, 5, 2, 0, 0, 1));
    EXPECT_FALSE(engine->is_deposit_locked());
    EXPECT_FALSE(engine->is_trading_entry_locked());
    EXPECT_EQ(engine->margin_call_count, 0);
}

// A lock is told until its own end or the midnight that ends it, whichever comes first, and as a
// lock for the rest of the day only when a step without minutes set it, whatever its end's hour.
TEST(CapitalLockTerms, ALockIsToldUntilItsEndOrTheMidnightThatEndsIt) {
    const DateTime midnight = at(2024, 5, 2);
    const std::optional<CapitalLockTerm> none;
    // In the expected terms the first flag marks a lock set by a step without minutes, the second
    // a cooldown whose own end lies beyond midnight. A call at 23:57:37 would end at 00:07:37, so
    // it is told as midnight with the second flag; one at 23:50 ends on midnight exactly and sets
    // neither.
    const struct {
        const char* name;
        DateTime now;
        std::function<void(TradingSystem&)> set;
        std::optional<CapitalLockTerm> trading, deposit;
    } rows[] = {
        {"a first call at ten", at(2024, 5, 1, 10), [](TradingSystem& e) { e.register_margin_call(); },
         CapitalLockTerm{at(2024, 5, 1, 10, 10)}, CapitalLockTerm{at(2024, 5, 1, 10, 10)}},
        {"a first call at 23:57:37", at(2024, 5, 1, 23, 57, 37), [](TradingSystem& e) { e.register_margin_call(); },
         CapitalLockTerm{midnight, false, true}, CapitalLockTerm{midnight, false, true}},
        {"a first call whose ten minutes end exactly at midnight", at(2024, 5, 1, 23, 50),
         [](TradingSystem& e) { e.register_margin_call(); }, CapitalLockTerm{midnight}, CapitalLockTerm{midnight}},
        {"a fourth call at 23:00", at(2024, 5, 1, 23),
         [](TradingSystem& e) {
             e.margin_call_daily_count = 3;
             e.register_margin_call();
         },
         CapitalLockTerm{midnight, false, true}, CapitalLockTerm{midnight, false, true}},
        {"a fifth call after a fourth that ran past midnight", at(2024, 5, 1, 23, 10),
         [](TradingSystem& e) {
             // The fourth call at 23:00 runs to 00:30, later than the midnight of the fifth. The
             // end alone therefore cannot show that the day is locked, yet the term has to say so.
             e.margin_call_daily_count = 3;
             e.register_margin_call(at(2024, 5, 1, 23));
             e.register_margin_call();
         },
         CapitalLockTerm{midnight, true}, CapitalLockTerm{midnight, true}},
        {"the day's last funding cycle", at(2024, 5, 1, 15),
         [](TradingSystem& e) {
             e.funding_cycles_completed = 3;
             e._complete_funding_cycle();
         },
         none, CapitalLockTerm{midnight, true}},
        {"a first funding cycle ending exactly at midnight", at(2024, 5, 1, 23, 50),
         [](TradingSystem& e) { e._complete_funding_cycle(); }, none, CapitalLockTerm{midnight}},
        {"a first call after the day's last funding cycle", at(2024, 5, 1, 20),
         [](TradingSystem& e) {
             // The last cycle locks deposits for the day, and the call after it brings just ten
             // minutes. The deposit term must keep its rest-of-day flag even though the call
             // changes the reason, while trading is told until 20:10.
             e.funding_cycles_completed = 3;
             e._complete_funding_cycle();
             e.register_margin_call();
         },
         CapitalLockTerm{at(2024, 5, 1, 20, 10)}, CapitalLockTerm{midnight, true}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Pinned before the setup runs, because most setups pass no time and take it from the
        // clock.
        PinnedClock clock(row.now);
        auto engine = engine_of_today();
        row.set(*engine);
        EXPECT_EQ(engine->trading_lock_term(row.now), row.trading);
        EXPECT_EQ(engine->deposit_lock_term(row.now), row.deposit);
    }
}

TEST(MarginCalls, AdjustLimitsWordsTheCall) {
    PinnedClock clock(at(2024, 5, 1, 10));
    auto engine = engine_of_today();
    // Wording the call also registers it: the count goes up and the locks are set, so calling this
    // twice counts two margin calls.
    EXPECT_EQ(engine->adjust_limits_after_call(),
              QStringLiteral("Margin Call lần 1 trong ngày: khóa nạp vốn và mở lệnh mới 10 phút."));
    EXPECT_EQ(engine->deposit_lock_until, at(2024, 5, 1, 10, 10));
    engine->margin_call_daily_count = 4;
    EXPECT_EQ(engine->adjust_limits_after_call(),
              QStringLiteral("Margin Call lần 5 trong ngày: khóa nạp vốn và mở lệnh mới đến ngày mai."));
    // A cooldown that midnight cuts short is worded to midnight.
    clock.set(at(2024, 5, 1, 23, 57, 37));
    // The deposit lock of the fifth call is still stored, but the text follows the step of the
    // call being made: a first call with ten minutes, cut at 00:00, and not a lock until tomorrow.
    engine->margin_call_daily_count = 0;
    EXPECT_EQ(engine->adjust_limits_after_call(),
              QStringLiteral("Margin Call lần 1 trong ngày: khóa nạp vốn và mở lệnh mới đến 00:00."));
    // The deposit limits are untouched.
    EXPECT_FALSE(engine->deposit_limit_per_transaction.has_value());
}

}  // namespace
}  // namespace tessaro
