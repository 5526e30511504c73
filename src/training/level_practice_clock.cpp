/*
 * Each counted reading adds its elapsed time to a running total of seconds, and flags are raised
 * only when the total's whole minutes differ from the stored count.
 */
#include "training/level_practice_clock.h"

#include <algorithm>
#include <cmath>

namespace tessaro {

LevelPracticeTick LevelPracticeClock::tick(double monotonic_now, bool counting, std::optional<long long> target_minutes) {
    // With no earlier reading the difference is zero, so the first tick credits nothing.
    const double last = last_tick > 0.0 ? last_tick : monotonic_now;
    last_tick = monotonic_now;
    LevelPracticeTick out;
    if (!counting) return out;
    const double elapsed = std::clamp(monotonic_now - last, 0.0, LEVEL_PRACTICE_MAX_TICK_SECONDS);
    level_real_seconds = std::max(0.0, level_real_seconds) + elapsed;
    const long long new_minutes = static_cast<long long>(std::floor(level_real_seconds / 60.0));
    const long long old_minutes = pending_candle_inc;
    if (new_minutes == old_minutes) return out;
    pending_candle_inc = new_minutes;
    out.minute_changed = true;
    out.save = new_minutes % LEVEL_PRACTICE_SAVE_EVERY_MINUTES == 0;
    // True only on the tick that reaches the target: for 10, going from 9 to 10 passes, 10 to 11
    // does not.
    out.evaluate_level_up = target_minutes && *target_minutes != 0 && old_minutes < *target_minutes &&
                            *target_minutes <= new_minutes;
    return out;
}

void LevelPracticeClock::restart(double monotonic_now) {
    level_real_seconds = 0.0;
    pending_candle_inc = 0;
    last_tick = monotonic_now;
}

}  // namespace tessaro
