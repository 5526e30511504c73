#include "support/clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>

namespace tessaro {

namespace {

class SystemClock final : public Clock {
public:
    DateTime now() const override {
        // localtime_r reads the zone once per process; a per-call QDateTime conversion looks the
        // zone up again on every call, which shows in hot paths such as order placement.
        const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
        const int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(since_epoch).count();
        int64_t secs = us / MICROS_PER_SECOND;
        int64_t frac = us % MICROS_PER_SECOND;
        if (frac < 0) {
            frac += MICROS_PER_SECOND;
            --secs;
        }
        const std::time_t t = static_cast<std::time_t>(secs);
        std::tm local{};
        localtime_r(&t, &local);
        return DateTime::from_fields(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                     local.tm_min, std::min(local.tm_sec, 59), int(frac));
    }
    DateTime utc_now() const override {
        const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
        return DateTime::from_micros(std::chrono::duration_cast<std::chrono::microseconds>(since_epoch).count());
    }
    double monotonic_seconds() const override {
        const auto since = std::chrono::steady_clock::now().time_since_epoch();
        return std::chrono::duration<double>(since).count();
    }
};

// Lives as long as the process: a writer thread may still read it while the program's statics go.
const SystemClock& system_clock_instance() {
    static const SystemClock& clock = *new SystemClock;
    return clock;
}

std::atomic<const Clock*> g_clock{nullptr};

}  // namespace

const Clock& program_clock() {
    const Clock* clock = g_clock.load(std::memory_order_acquire);
    return clock ? *clock : system_clock_instance();
}

ScopedClock::ScopedClock(const Clock& clock) : _previous(g_clock.exchange(&clock)) {}
ScopedClock::~ScopedClock() { g_clock.store(_previous); }

}  // namespace tessaro
