// The usage session's duration as the window records it: counted on the monotonic clock, so a
// step of the machine's wall clock is no practice time; the stored start and end stay wall times.

#include "chart_window_fixtures.h"

#include "support/clock.h"

namespace tessaro::test {
namespace {

TEST_F(ChartWindowTest, AWallClockStepDuringTheSessionIsNotCountedAsItsDuration) {
    FixedClock clock(DateTime::from_fields(2024, 3, 5, 9), 100.0);
    ScopedClock pin(clock);
    ChartsWindow& w = make_charts_window();
    // 24 s of use, during which the machine's clock is put forward two days.
    clock.set_now(DateTime::from_fields(2024, 3, 7, 9, 0, 24));
    clock.set_monotonic(124.0);
    const UsageSessionRecord record = w._usage_session_snapshot().current;
    EXPECT_EQ(record.duration_seconds, 24);
    EXPECT_EQ(record.start, "2024-03-05T09:00:00");
    EXPECT_EQ(record.end, "2024-03-07T09:00:24");
}

}  // namespace
}  // namespace tessaro::test
