// The level status bar's once-a-second refresh: its time, and per refresh of an unchanged bar the
// label texts and style sheets written and the badge/sparkline repaints asked for (all 0 at
// steady state) and the metrics fetches (at most 1 in 4 inside the 4 s cache); a forced refresh
// fetches twice, a refresh after a drawdown reset at least once, and a failing source twice.
#include "app/level_status/level_training_status_bar.h"
#include "platform/base/error.h"
#include "support/clock.h"

#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>

namespace {

using namespace tessaro;

class BenchHost final : public NullLevelStatusHost {
public:
    bool fail = false;
    bool reset = false;
    long long fetches = 0;
    bool level_based_training() const override { return true; }
    QString user_profile() const override { return QStringLiteral("FOUNDATION"); }
    std::optional<long long> stored_level() const override { return 4; }
    std::optional<LevelProgressMetrics> key_progress_metrics() override {
        ++fetches;
        if (fail) throw Error("no metrics");
        return LevelProgressMetrics{.level_max_dd_pct = 2.5, .level_profit_factor = 1.1};
    }
    bool enforce_level_dd_violation(const std::optional<LevelProgressMetrics>&) override { return reset; }
    long long level_trades() const override { return 7; }
    long long pending_candle_inc() const override { return 40; }
};

struct Rig {
    BenchHost host;
    FixedClock clock;
    ScopedClock scoped{clock};
    QWidget parent;
    LevelTrainingStatusBar bar{host, &parent};
    Rig() {
        parent.resize(1400, 70);
        parent.show();
        QApplication::processEvents();
        for (int i = 0; i < 5; ++i) tick();
    }
    void tick() {
        clock.advance_seconds(1.0);
        bar.refresh(false);
    }
};

void BM_LevelBarUnchangedRefresh(benchmark::State& state) {
    Rig rig;
    const HudWriteCounts before = rig.bar.counts;
    const long long repaints = rig.bar.level_badge->repaint_requests() + rig.bar.level_spark->repaint_requests();
    rig.host.fetches = 0;
    long long n = 0;
    for (auto _ : state) {
        rig.tick();
        ++n;
    }
    state.counters["set_text_per_refresh"] = double(rig.bar.counts.set_text - before.set_text) / double(n);
    state.counters["style_sheets_per_refresh"] =
        double(rig.bar.counts.set_style_sheet - before.set_style_sheet) / double(n);
    state.counters["repaints_per_refresh"] =
        double(rig.bar.level_badge->repaint_requests() + rig.bar.level_spark->repaint_requests() - repaints) / double(n);
    state.counters["fetches_per_refresh"] = double(rig.host.fetches) / double(n);
}
BENCHMARK(BM_LevelBarUnchangedRefresh);

// A forced refresh, and one after which the drawdown check ran a reset (which empties the cache).
void BM_LevelBarRefreshFetches(benchmark::State& state) {
    Rig rig;
    const bool forced = state.range(0) != 0;
    rig.host.reset = state.range(1) != 0;
    rig.host.fetches = 0;
    long long n = 0;
    for (auto _ : state) {
        rig.bar.refresh(forced);
        ++n;
    }
    state.counters["fetches_per_refresh"] = double(rig.host.fetches) / double(n);
}
BENCHMARK(BM_LevelBarRefreshFetches)->Args({1, 0})->Args({1, 1})->Args({0, 1})->ArgNames({"forced", "dd_reset"});

void BM_LevelBarFailingMetricsSource(benchmark::State& state) {
    Rig rig;
    rig.host.fail = true;
    rig.host.fetches = 0;
    long long n = 0;
    for (auto _ : state) {
        rig.tick();
        ++n;
    }
    state.counters["fetches_per_refresh"] = double(rig.host.fetches) / double(n);
}
BENCHMARK(BM_LevelBarFailingMetricsSource);

}  // namespace

TESSARO_WIDGETS_BENCHMARK_MAIN()
