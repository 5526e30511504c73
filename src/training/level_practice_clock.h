#pragma once
// The level practice clock's arithmetic: real seconds on the monotonic clock turned into whole
// practice minutes, with what a tick must then write, save and evaluate.

#include <optional>

namespace tessaro {

// Credit of one tick at most, so a suspend or a stalled event loop adds no practice time.
inline constexpr double LEVEL_PRACTICE_MAX_TICK_SECONDS = 5.0;
// Minutes at whose multiples the tick saves the settings (0 included).
inline constexpr long long LEVEL_PRACTICE_SAVE_EVERY_MINUTES = 5;

struct LevelPracticeTick {
    bool minute_changed = false;  // the settings keys and the status bar are to be refreshed
    bool save = false;            // save_config is due
    bool evaluate_level_up = false;
};

class LevelPracticeClock {
public:
    // Reads the clock; the time since the previous reading is credited only when `counting`
    // (the guards pass and the level is below 6), so blocked time is never counted later.
    LevelPracticeTick tick(double monotonic_now, bool counting, std::optional<long long> target_minutes);

    // A fresh level: counting starts from this reading at zero seconds.
    void restart(double monotonic_now);

    double level_real_seconds = 0.0;
    long long pending_candle_inc = 0;
    double last_tick = 0.0;  // 0: no reading yet
};

}  // namespace tessaro
