#pragma once
// A clock whose wall clock stands at one moment (margin-call locks and their day are wall-clock
// times) while the monotonic clock is real, so that the replay's timer paces its steps as in the
// program.

#include "support/clock.h"

#include <chrono>

namespace tessaro::test {

class PinnedWallClock final : public Clock {
public:
    explicit PinnedWallClock(DateTime now) : _now(now) {}
    DateTime now() const override { return _now; }
    DateTime utc_now() const override { return _now; }
    double monotonic_seconds() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

private:
    DateTime _now;
};

}  // namespace tessaro::test
