// What the replay step keeps from tick to tick (memos and the band of every position), against a
// fresh engine after every tick: random trading over random walks of quotes with gaps, on symbols
// quoted in USD and in other units, with symbol switches between them.

#include "step_differential.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using test::StepMarket;

TEST(ReplayStepState, MatchesAFreshEngineAfterEveryTick) {
    const StepMarket gold{"XAUUSD", 2, 2000.0, 0.08, 0.30};
    const StepMarket bitcoin{"BTCUSD", 2, 60000.0, 6.0, 12.0};
    const StepMarket yen{"USDJPY", 3, 150.0, 0.012, 0.015};
    const StepMarket index{"US100", 2, 18000.0, 1.5, 1.0};
    struct Row {
        const char* name;
        std::vector<StepMarket> markets;
    } rows[] = {{"usd_quoted", {gold, bitcoin}}, {"other_quotes", {yen, index}}};
    constexpr uint64_t SEEDS[] = {1, 2, 3, 4};
    constexpr int TICKS = 2500;

    test::StepRunCounts total;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const uint64_t seed : SEEDS) {
            test::StepRunCounts counts;
            const std::string difference = test::run_step_differential({seed, row.markets, TICKS}, &counts);
            EXPECT_TRUE(difference.empty()) << difference;
            for (const auto& [note, n] : counts.step_closes) total.step_closes[note] += n;
            for (const auto& [path, n] : counts.paths) total.paths[path] += n;
            total.reversals += counts.reversals;
            total.switches += counts.switches;
            total.actions += counts.actions;
        }
    }
    // The runs reached what they check: the step closed on every kind of level, positions were
    // reversed in place, and symbols were switched under open positions.
    EXPECT_GT(total.step_closes["Trailing SL"], 50) << total.actions;
    EXPECT_GT(total.step_closes["Hit SL"], 20);
    EXPECT_GT(total.step_closes["Hit TP"], 20);
    EXPECT_GT(total.reversals, 100);
    EXPECT_GT(total.switches, 5);
    // Every path into the account changed it somewhere in the runs: each named edit, restore,
    // close and fill the program has, so that a band that missed one of them would be caught.
    for (const auto& [path, n] : total.paths) EXPECT_GT(n, 0) << path;
}

}  // namespace
}  // namespace tessaro
