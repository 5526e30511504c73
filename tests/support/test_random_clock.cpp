/*
 * Checks that a scoped object swaps the program-wide random source or clock for a chosen one, and
 * that the swap ends with its block.
 */
#include "support/clock.h"
#include "support/random.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(ProgramRandom, TestsReplaceTheGenerator) {
    // Equal seeds give equal sequences, so seeded_b predicts what the program draws from seeded_a.
    EngineRandom seeded_a(42), seeded_b(42);
    {
        ScopedRandom pin(seeded_a);
        const double first = program_random().random();
        EXPECT_EQ(first, seeded_b.random());
    }
    // Outside the scope the program's own generator is back.
    EXPECT_NE(&program_random(), static_cast<RandomSource*>(&seeded_a));
    const double u = program_random().uniform(2.0, 3.0);
    EXPECT_GE(u, 2.0);
    EXPECT_LE(u, 3.0);
}

TEST(ProgramClock, TestsPinNowAndTheMonotonicClock) {
    FixedClock fixed(DateTime::from_fields(2024, 5, 1, 9, 30), 50.0);
    {
        ScopedClock pin(fixed);
        EXPECT_EQ(program_clock().now(), DateTime::from_fields(2024, 5, 1, 9, 30));
        // Advancing the object after pinning still shows through program_clock(): 50.0 + 1.5 =
        // 51.5.
        fixed.advance_seconds(1.5);
        EXPECT_EQ(program_clock().monotonic_seconds(), 51.5);
    }
    const double a = program_clock().monotonic_seconds();
    EXPECT_LE(a, program_clock().monotonic_seconds());
}

}  // namespace
}  // namespace tessaro
