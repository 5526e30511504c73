// The look ahead of a forward move of the replay against the replay step itself: random trading
// over random walks of quotes, and now and then the quotes to come looked at ahead from the
// account as it stands. The first quote at which the look says a test acts must be the first at
// which the step, run over the same quotes on a copy of the account, closes a position or moves
// its stop (or the first that reaches a pending order's trigger), the look being fed the quotes in
// pieces of random lengths as the file reader hands them.

#include "step_differential.h"

#include "trading/replay_gap.h"

#include <gtest/gtest.h>

#include <map>

namespace tessaro {
namespace {

using test::StepAccount;
using test::StepMarket;
using test::StepQuote;
using test::TradingSequence;

struct Event {
    size_t tick = 0;
    bool position = true;
    // The positions (by index) whose stop the step moved, when it closed none; the notes of the
    // closes it made; the orders reached.
    std::vector<size_t> moved;
    std::vector<QString> close_notes;
    std::vector<size_t> orders;
};

// The step over `quotes` on a copy of `running`: the first quote at which it closes a position or
// moves a stop, else the first that reaches one of `orders`.
std::optional<Event> step_reference(const StepMarket& market, const StepAccount& running,
                                    const std::vector<StepQuote>& quotes, const std::vector<GapOrder>& orders) {
    StepAccount copy(market);
    copy.take_over(running);
    for (size_t k = 0; k < quotes.size(); ++k) {
        const std::vector<PositionRecord> before = copy.engine().positions();
        const size_t trades_before = copy.engine().trade_history().size();
        copy.step(quotes[k]);
        Event event{k, true, {}, {}, {}};
        const std::vector<PositionRecord>& after = copy.engine().positions();
        for (size_t t = trades_before; t < copy.engine().trade_history().size(); ++t)
            event.close_notes.push_back(copy.engine().trade_history()[t].close_note.value_or(QString()));
        if (after.size() == before.size())
            for (size_t i = 0; i < after.size(); ++i)
                if (after[i].stop_loss != before[i].stop_loss) event.moved.push_back(i);
        if (!event.close_notes.empty() || !event.moved.empty()) return event;
        for (size_t j = 0; j < orders.size(); ++j)
            if (orders[j].on_bid ? quotes[k].bid <= orders[j].price : quotes[k].ask >= orders[j].price)
                event.orders.push_back(j);
        if (!event.orders.empty()) {
            event.position = false;
            return event;
        }
    }
    return std::nullopt;
}

// The look over `quotes` fed in pieces of random lengths.
std::optional<GapCrossing> look(GapWatch watch, const std::vector<StepQuote>& quotes, TradingSequence& sequence) {
    GapScan scan(std::move(watch));
    std::vector<int64_t> times;
    std::vector<double> bids, asks;
    for (const StepQuote& q : quotes) {
        times.push_back(q.time.nanos());
        bids.push_back(q.bid);
        asks.push_back(q.ask);
    }
    for (size_t from = 0; from < quotes.size();) {
        const size_t n = std::min(quotes.size() - from, 1 + sequence.pick(40));
        if (auto found = scan.run(std::span(times).subspan(from, n), std::span(bids).subspan(from, n),
                                  std::span(asks).subspan(from, n)))
            return found;
        from += n;
    }
    return std::nullopt;
}

TEST(ReplayGapScan, FindsTheFirstQuoteAtWhichTheStepActs) {
    const StepMarket gold{"XAUUSD", 2, 2000.0, 0.08, 0.30};
    const StepMarket yen{"USDJPY", 3, 150.0, 0.012, 0.015};
    constexpr uint64_t SEEDS[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    constexpr int TICKS = 2500;

    FixedClock clock(test::EXIT_NOW);
    ScopedClock pin_clock(clock);
    test::NoSlippage no_slippage;
    ScopedRandom pin_random(no_slippage);
    std::map<std::string, int> found;
    for (const uint64_t seed : SEEDS) {
        TradingSequence sequence(seed, {gold, yen});
        StepAccount running(sequence.market());
        running.engine().account_balance = running.engine().peak_balance = 10000;
        const auto play = [&](const StepQuote& q) {
            running.step(q);
            sequence.act(running, q);
        };
        for (int tick = 0; tick < TICKS; ++tick) {
            play(sequence.next_quote());
            if (!sequence.chance(0.1)) continue;

            // A look from here over the quotes to come, with pending orders a few ticks away.
            GapWatch watch;
            watch.positions = gap_positions(running.engine());
            const double bid = running.engine().latest_bid().value_or(sequence.market().start);
            const double ask = running.engine().latest_ask().value_or(bid);
            for (size_t n = sequence.chance(0.5) ? sequence.pick(3) : 0; n > 0; --n) {
                const bool on_bid = sequence.chance(0.5);
                const double away = sequence.uniform(0.5, 80) * sequence.market().tick_sigma;
                const double price = on_bid ? bid - away : ask + away;
                watch.orders.push_back({on_bid ? QStringLiteral("buy_limit") : QStringLiteral("buy_stop"), 0.1,
                                        std::nullopt, price, on_bid});
            }
            std::vector<StepQuote> ahead;
            for (size_t n = 1 + sequence.pick(150); n > 0; --n) ahead.push_back(sequence.next_quote());

            const std::optional<Event> expected = step_reference(sequence.market(), running, ahead, watch.orders);
            const std::optional<GapCrossing> crossing = look(watch, ahead, sequence);
            SCOPED_TRACE("seed " + std::to_string(seed) + ", tick " + std::to_string(tick));
            ASSERT_EQ(crossing.has_value(), expected.has_value())
                << (expected ? "the step acted at quote " + std::to_string(expected->tick) : "the step did nothing");
            if (!expected) {
                ++found["nothing"];
            } else {
                ASSERT_EQ(crossing->time, ahead[expected->tick].time) << "the step acted at quote " << expected->tick;
                ASSERT_EQ(crossing->position, expected->position);
                EXPECT_EQ(crossing->bid, ahead[expected->tick].bid);
                EXPECT_EQ(crossing->ask, ahead[expected->tick].ask);
                if (crossing->position) {
                    // A stop moved names its position; a close may have moved the others down.
                    if (crossing->level == GapLevel::TrailingMove && expected->close_notes.empty()) {
                        EXPECT_NE(std::find(expected->moved.begin(), expected->moved.end(), crossing->index),
                                  expected->moved.end());
                    }
                    // A target reached closes with its note, a stop with the stop's.
                    const auto closed_with = [&](const char* note) {
                        return std::find(expected->close_notes.begin(), expected->close_notes.end(),
                                         QString::fromLatin1(note)) != expected->close_notes.end();
                    };
                    if (crossing->level == GapLevel::TakeProfit) {
                        EXPECT_TRUE(closed_with("Hit TP"));
                    }
                    if (crossing->level == GapLevel::StopLoss) {
                        EXPECT_TRUE(closed_with("Hit SL") || closed_with("Trailing SL"));
                    }
                    ++found[crossing->level == GapLevel::StopLoss     ? "stop"
                            : crossing->level == GapLevel::TakeProfit ? "target"
                                                                      : "trailing move"];
                } else {
                    EXPECT_EQ(crossing->index, expected->orders.front());
                    ++found["trigger"];
                }
            }
            for (const StepQuote& q : ahead) play(q);
        }
    }
    // The looks met every kind of level, and stretches that reach none.
    for (const char* kind : {"nothing", "stop", "target", "trailing move", "trigger"})
        EXPECT_GT(found[kind], 20) << kind;
}

}  // namespace
}  // namespace tessaro

namespace tessaro {
namespace {

// The look at a running challenge's limits over a midnight: a buy of 1 lot of a 100-ounce contract
// from 2000 (100 $ a dollar), capital 5 000 $, daily loss 5 %, maximum loss 10 %. The day start
// rolls at the first tick of the new day to the equity there (4 800 $), so the daily floor falls
// to 4 560 $: the tick at 4 690 $ passes, as the check passes it, and the one at 4 550 $ breaks the
// day's limit. Without the roll the look would stop at 4 690 $; a sell on the ask likewise.
TEST(GapScan, AChallengesLimitsRollTheDayStartAtMidnightAsTheCheckDoes) {
    const DateTime evening = DateTime::from_fields(2024, 3, 4, 23, 59);
    const std::vector<std::pair<DateTime, double>> moves = {
        {evening, 0.0}, {evening.add_seconds(30), -2.0}, {evening.add_seconds(70), -2.0},
        {evening.add_seconds(80), -3.1}, {evening.add_seconds(90), -4.5}, {evening.add_seconds(100), -9.0}};
    for (const bool buy : {true, false}) {
        SCOPED_TRACE(buy ? "buy" : "sell");
        GapChallenge c;
        c.capital = 5000.0;
        c.max_loss_pct = 10.0;
        c.daily_loss_pct = 5.0;
        c.contract_size = 100.0;
        c.holdings = {{buy, 2000.0, 1.0}};
        std::vector<int64_t> times;
        std::vector<double> bids, asks;
        for (const auto& [t, move] : moves) {
            times.push_back(t.micros() * 1000);
            // The position loses `move` dollars of price: a buy's bid falls, a sell's ask rises.
            bids.push_back(buy ? 2000.0 + move : 1999.7 - move);
            asks.push_back(buy ? 2000.3 + move : 2000.0 - move);
        }
        GapScan scan({{}, {}, std::nullopt, c});
        const std::optional<GapCrossing> crossing = scan.run(times, bids, asks);
        ASSERT_TRUE(crossing);
        EXPECT_EQ(crossing->level, GapLevel::ChallengeLimit);
        EXPECT_EQ(crossing->time, evening.add_seconds(90));
        EXPECT_EQ(crossing->reason, QStringLiteral("Daily Loss (5.21% > 5.0%)"));
        EXPECT_EQ(crossing->bid, bids[4]);
    }
}

}  // namespace
}  // namespace tessaro
