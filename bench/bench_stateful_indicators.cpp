// The stateful overlays and the saved indicator list:
// - S1: Supertrend extension per new bar at 100 k and 1 k bars of history (`extension_ratio`
//   ≈ 1 when the cost does not grow with the history), and the rows a pass with no new bar
//   computes (`rows_without_new_bar`, 0);
// - S2: Bollinger redraw with a fixed 300-bar window at 100 k and 1 k rows (`ratio` ≈ 1);
// - S3: plot items the volume profile makes after its first draw over 500 passes (0);
// - S4: save → JSON → restore of 50 indicators (`indicators_per_s`).

#include "bench_support.h"
#include "indicator_bench_chart.h"
#include "chart/chart_host.h"
#include "chart/chart_widget.h"
#include "indicators/ui/indicator_manager.h"
#include "indicators/ui/indicator_manager_p.h"
#include "indicators/ui/saved_indicator_json.h"

#include <QApplication>

#include <chrono>

namespace {

using namespace tessaro;
using Clock = std::chrono::steady_clock;

using BenchHost = bench::IndicatorBenchHost;
using bench::indicator_bench_bars;

struct Chart {
    BenchHost host;
    frame::FramePtr all;
    ChartWidget chart;
    Chart(int rows, int spare, const char* indicator)
        : all(indicator_bench_bars(rows + spare)),
          chart(all->slice(0, rows), DateTime::from_fields(2024, 3, 4), "M1", nullptr, &host) {
        show(rows);
        manager().add_indicator({{"name", indicator}});
    }
    indicators::IndicatorManager& manager() {
        return static_cast<indicators::IndicatorManager&>(*chart.indicator_manager());
    }
    void show(int rows) {
        chart.set_bars(all->slice(0, rows));
        chart.set_start_idx(rows - 300);
        chart.set_plot_data(chart.bars()->slice(rows - 300, 300));
    }
};

// Seconds per pass, the frame growing by one bar each pass.
double per_new_bar(Chart& c, int rows, int passes) {
    const auto t0 = Clock::now();
    for (int i = 1; i <= passes; ++i) {
        c.show(rows + i);
        c.manager().redraw_all();
    }
    return std::chrono::duration<double>(Clock::now() - t0).count() / passes;
}

void S1_SupertrendExtension(benchmark::State& state) {
    constexpr int PASSES = 200;
    double small = 0, large = 0;
    long long idle_rows = 0;
    for (auto _ : state) {
        Chart a(1'000, PASSES, "SUPERTREND"), b(100'000, PASSES, "SUPERTREND");
        small += per_new_bar(a, 1'000, PASSES);
        large += per_new_bar(b, 100'000, PASSES);
        const long long before = indicators::detail::stateful_counters().supertrend_rows_computed;
        b.manager().redraw_all();
        idle_rows += indicators::detail::stateful_counters().supertrend_rows_computed - before;
    }
    state.counters["us_per_bar_1k"] = small * 1e6 / double(state.iterations());
    state.counters["us_per_bar_100k"] = large * 1e6 / double(state.iterations());
    state.counters["extension_ratio"] = large / small;
    state.counters["rows_without_new_bar"] = double(idle_rows);
}
BENCHMARK(S1_SupertrendExtension)->Unit(benchmark::kMillisecond)->Iterations(2);

void S2_BollingerFixedWindow(benchmark::State& state) {
    constexpr int PASSES = 200;
    double small = 0, large = 0;
    for (auto _ : state) {
        Chart a(1'000, PASSES, "BOLLINGER"), b(100'000, PASSES, "BOLLINGER");
        // Only the Bollinger redraw: the pass's other work is the same at both sizes.
        auto run = [](Chart& c) {
            const auto window = c.manager()._redraw_window();
            const auto t0 = Clock::now();
            for (int i = 0; i < PASSES; ++i) c.manager()._redraw_bollinger(*c.manager().items[0], *window);
            return std::chrono::duration<double>(Clock::now() - t0).count() / PASSES;
        };
        small += run(a);
        large += run(b);
    }
    state.counters["us_per_redraw_1k"] = small * 1e6 / double(state.iterations());
    state.counters["us_per_redraw_100k"] = large * 1e6 / double(state.iterations());
    state.counters["ratio"] = large / small;
}
BENCHMARK(S2_BollingerFixedWindow)->Unit(benchmark::kMillisecond)->Iterations(2);

void S3_VolumeProfileItems(benchmark::State& state) {
    Chart c(5'000, 500, "VOLUME_PROFILE");
    c.manager().redraw_all();
    const long long before = indicators::detail::stateful_counters().profile_items_created;
    for (auto _ : state) per_new_bar(c, 5'000, 500);
    state.counters["items_created_after_first_draw"] =
        double(indicators::detail::stateful_counters().profile_items_created - before);
}
BENCHMARK(S3_VolumeProfileItems)->Unit(benchmark::kMillisecond)->Iterations(1);

void S4_SaveJsonRestore(benchmark::State& state) {
    constexpr const char* TYPES[] = {"SMA", "EMA", "RSI", "ATR", "CCI", "BOLLINGER", "MACD", "STOCHASTIC",
                                     "ICHIMOKU", "VOLUME_PROFILE", "SUPERTREND", "VWAP", "WILLIAMS_R", "OBV"};
    Chart source(3'000, 0, "SMA");
    for (int i = 1; i < 50; ++i) source.manager().add_indicator({{"name", TYPES[i % std::size(TYPES)]}});
    double seconds = 0;
    for (auto _ : state) {
        Chart target(3'000, 0, "SMA");
        const auto t0 = Clock::now();
        std::vector<indicators::OrderedConfig> list =
            indicators::saved_indicators_from_json(indicators::saved_indicators_to_json(source.manager().get_serializable_configs()));
        target.manager().load_and_add_indicators(list);
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        benchmark::DoNotOptimize(target.manager().items.size());
    }
    state.counters["indicators_per_s"] = 50.0 * double(state.iterations()) / seconds;
}
BENCHMARK(S4_SaveJsonRestore)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

TESSARO_WIDGETS_BENCHMARK_MAIN()
