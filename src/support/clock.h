#pragma once
// The program's one source of "now": the wall clock (naive local time, as the computer shows it)
// and a monotonic clock in seconds. Tests pin both through ScopedClock.

#include "support/datetime.h"

#include <memory>

namespace tessaro {

class Clock {
public:
    virtual ~Clock() = default;
    // The computer's local wall-clock time, without zone.
    virtual DateTime now() const = 0;
    // The current UTC time, without zone.
    virtual DateTime utc_now() const = 0;
    // Seconds on a clock that never goes back; only differences mean anything.
    virtual double monotonic_seconds() const = 0;
};

// The clock every area reads.
const Clock& program_clock();

// A clock whose times the test sets.
class FixedClock final : public Clock {
public:
    explicit FixedClock(DateTime now = DateTime::from_fields(2024, 1, 1), double monotonic = 1000.0)
        : _now(now), _utc(now), _monotonic(monotonic) {}
    DateTime now() const override { return _now; }
    DateTime utc_now() const override { return _utc; }
    double monotonic_seconds() const override { return _monotonic; }

    void set_now(DateTime now) { _now = now; _utc = now; }
    void set_utc_now(DateTime utc) { _utc = utc; }
    void set_monotonic(double seconds) { _monotonic = seconds; }
    void advance_seconds(double seconds) {
        _now = _now.add_seconds(seconds);
        _utc = _utc.add_seconds(seconds);
        _monotonic += seconds;
    }

private:
    DateTime _now;
    DateTime _utc;
    double _monotonic;
};

// Replaces the program clock for the scope's lifetime (tests only; not thread-safe to swap
// while other threads read it).
class ScopedClock {
public:
    explicit ScopedClock(const Clock& clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    const Clock* _previous;
};

}  // namespace tessaro
