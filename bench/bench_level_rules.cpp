// Level training: the active-window test of a trade history at 1 and 200 windows (parsed once per
// pass), and the practice clock's saves and minute changes over one simulated hour of ticks.

#include "bench_support.h"
#include "training/level_practice_clock.h"
#include "training/level_windows.h"

#include <vector>

namespace tessaro {
namespace {

// Windows last 50 minutes with 10-minute gaps, so one starts every hour: a count of 2 gives 00:00
// to 00:50, then 01:00 with no end.
std::vector<LevelActiveWindow> windows_of(int count) {
    std::vector<LevelActiveWindow> out;
    DateTime t = DateTime::from_fields(2024, 1, 1);
    for (int i = 0; i < count; ++i) {
        const DateTime end = t.add_seconds(3000);
        // Only the last window is left open; with a count of 1 that is the sole window.
        out.push_back({level_window_time(t), i + 1 == count ? std::nullopt : std::optional<QString>(level_window_time(end))});
        t = end.add_seconds(600);
    }
    return out;
}

// Trades open every 45 s from 00:01, so 10,000 of them span about 125 hours. With 200 windows they
// all open before the last, open-ended one starts, and some open in the gaps; with 1 window all
// open inside it.
void BM_LevelTradeInActiveWindow(benchmark::State& state) {
    const std::vector<LevelActiveWindow> windows = windows_of(int(state.range(0)));
    std::vector<ClosedTradeRecord> trades(10000);
    DateTime t = DateTime::from_fields(2024, 1, 1, 0, 1);
    for (ClosedTradeRecord& trade : trades) {
        trade.level_active_at_entry = true;
        trade.real_open_time = t;
        trade.real_close_time = t.add_seconds(30);
        t = t.add_seconds(45);
    }
    // A fixed time later than every trade, so results don't depend on the day of the run.
    const DateTime now = DateTime::from_fields(2030, 1, 1);
    for (auto _ : state) {
        const ParsedLevelWindows parsed(windows);  // once per metrics pass
        long long counted = 0;
        for (const ClosedTradeRecord& trade : trades) counted += level_trade_in_active_window(trade, parsed, now);
        benchmark::DoNotOptimize(counted);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(trades.size()));
}
BENCHMARK(BM_LevelTradeInActiveWindow)->Arg(1)->Arg(200);

void BM_PracticeClockHour(benchmark::State& state) {
    long long saves = 0;
    long long changes = 0;
    for (auto _ : state) {
        LevelPracticeClock clock;
        // The first tick's result is dropped; the 3600 ticks that follow end exactly one hour
        // after it.
        clock.tick(1.0, true, 30);
        // Reset in each iteration, so the reported counters describe a single simulated hour
        // however many iterations run.
        saves = changes = 0;
        for (int i = 1; i <= 3600; ++i) {
            const LevelPracticeTick tick = clock.tick(1.0 + i, true, 30);
            saves += tick.save;
            changes += tick.minute_changed;
        }
        benchmark::DoNotOptimize(clock.level_real_seconds);
    }
    state.counters["save_config_per_hour"] = double(saves);
    state.counters["minute_writes_per_hour"] = double(changes);
}
BENCHMARK(BM_PracticeClockHour);

}  // namespace
}  // namespace tessaro

TESSARO_BENCHMARK_MAIN()
