#include "support/clock.h"

#include <QDateTime>

#include <atomic>
#include <chrono>

namespace tessaro {

namespace {

DateTime from_qt(const QDateTime& value) {
    const QDate d = value.date();
    const QTime t = value.time();
    return DateTime::from_fields(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec() * 1000);
}

class SystemClock final : public Clock {
public:
    DateTime now() const override {
        // Qt gives milliseconds; the microseconds come from the system clock's sub-millisecond part.
        const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
        const int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(since_epoch).count();
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(us / 1000);
        return from_qt(local).add_micros(us % 1000);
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

const SystemClock& system_clock_instance() {
    static const SystemClock clock;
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
