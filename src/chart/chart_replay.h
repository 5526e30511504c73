#pragma once
// The replay engine's pure rules, shared by the chart's replay step, the main window and the
// benchmarks: the speed table, the bucket start of a tick per timeframe, the candle rows built
// from ticks, and the stepping of the follower charts.

#include "support/datetime.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tessaro {

class ChartWidget;

// Timer interval in ms of speed levels 1 to 30 (index level - 1).
inline constexpr std::array<int, 30> REPLAY_INTERVAL_TABLE{6000, 2000, 1000, 500, 400, 350, 300, 250, 200, 160,
                                                           150,  140,  130,  120, 110, 100, 90,  70,  55,  50,
                                                           45,   40,   35,   30,  25,  20,  15,  10,  5,   1};
inline constexpr int MIN_SPEED_LEVEL = 1;
inline constexpr int MAX_SPEED_LEVEL = 30;
// Wall time one skip-mode timeout spends on steps before the event loop runs again: short
// enough that the window answers at once, long enough that the loop's own turn costs little.
inline constexpr double REPLAY_BATCH_BUDGET_MS = 4.0;
// Outside skip mode, steps due this long ago at most are made up after a late timer or a long
// redraw; a longer stall (the machine busy elsewhere, a long load on the window's thread) is
// not run through at a burst.
inline constexpr int REPLAY_CATCH_UP_WINDOW_MS = 250;
// Skip-mode steps between two readings of the clock against the batch budget: a quiet step takes
// a few tens of nanoseconds and a reading about as long, and even whole steps of several charts
// overrun the budget by a small part of it.
inline constexpr long long REPLAY_BUDGET_CHECK_STEPS = 64;
// Quiet skip-mode steps that announced nothing between two deliveries of the posted events (what
// other threads sent, a repaint asked for): a few microseconds of steps, so nothing waits
// noticeably, while the delivery's own cost (a lock and a thread-local lookup, about a step's
// worth) is paid once for all of them. Any other step has what it queued delivered at once.
inline constexpr long long REPLAY_DELIVERY_STEPS = 64;
// The interval of a level, the level clamped to 1..30.
int replay_interval_ms(int level);

// Held while a step waits for a value it needs from a worker (a plug-in's calculation a strategy
// reads): the window's event loop keeps turning, and no replay step runs until every hold ends,
// so the replay makes the same steps however long the value takes. GUI thread only.
class ReplayHold {
public:
    ReplayHold();
    ~ReplayHold();
    ReplayHold(const ReplayHold&) = delete;
    ReplayHold& operator=(const ReplayHold&) = delete;
    static bool active();
};

// The start of the candle of `timeframe` that holds `t`: windows of the timeframe's length from
// 1970-01-01 00:00 (H7 included, so a tick's candle is the bar the data processor builds for
// it), days at 00:00, weeks at Monday 00:00; a text outside the ten timeframes as "M1".
DateTime replay_candle_start(DateTime t, const QString& timeframe);
// The same in two parts, for a step that buckets every tick: the candle length of a timeframe in
// microseconds (0 for weeks), and the start of the candle of that length that holds `t`.
int64_t replay_candle_length_micros(const QString& timeframe);
DateTime replay_candle_start_of_length(DateTime t, int64_t length_micros);

// a / b rounded towards minus infinity (times before 1970 and negative spans).
int64_t floor_div(int64_t a, int64_t b);

// The minutes a new candle adds to the compulsory pause count: the timeframe's length, 1 for a
// text outside the ten.
long long pause_minutes_of(const QString& timeframe);

// Steps every chart after the first to `master_time` + `minute_offset` minutes at
// `master_speed`, in list order; an error of one chart is dropped and the next one runs. The
// main window's sync_backtest calls it.
void sync_followers(const std::vector<ChartWidget*>& charts, std::optional<DateTime> master_time, int minute_offset,
                    int master_speed);

}  // namespace tessaro
