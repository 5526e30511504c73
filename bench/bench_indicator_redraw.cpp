// The redraw pass of a chart with eight indicators, one pass per new bar with a fixed 300-bar
// window, over 1 k and 100 k bars (`per_row_growth`: the cost per pass at 100 k / at 1 k, divided
// by the row ratio, at most 1 for linear growth), and the plot items each panel holds over
// 1 000 passes (`panel_item_growth`: items after / items before, 1 when nothing accumulates).

#include "bench_support.h"
#include "indicator_bench_chart.h"
#include "chart/chart_host.h"
#include "chart/chart_widget.h"
#include "indicators/ui/indicator_manager.h"
#include "platform/plot/plot_item.h"
#include "platform/plot/view_box.h"

#include <QApplication>

#include <chrono>
#include <cmath>
#include <cstdlib>

namespace {

using namespace tessaro;

using BenchHost = bench::IndicatorBenchHost;
using bench::indicator_bench_bars;

struct Chart {
    BenchHost host;
    ChartWidget chart;
    explicit Chart(int rows) : chart(indicator_bench_bars(rows), DateTime::from_fields(2024, 3, 4), "M1", nullptr, &host) {
        window(rows - 400);
        for (const char* name : {"SMA", "EMA", "VWAP", "RSI", "MACD", "STOCHASTIC", "ATR", "WILLIAMS_R"})
            manager().add_indicator({{"name", name}});
    }
    indicators::IndicatorManager& manager() {
        return static_cast<indicators::IndicatorManager&>(*chart.indicator_manager());
    }
    void window(long long start) {
        chart.set_start_idx(start);
        chart.set_plot_data(chart.bars()->slice(start, 300));
    }
    size_t panel_items() {
        size_t n = 0;
        for (plot::PlotItem* p : {chart.candle_plot(), manager().rsi_plot, manager().macd_plot, manager().stochastic_plot,
                                  manager().atr_plot, manager().williams_r_plot})
            n += p->getViewBox()->childGroup()->childItems().size();
        return n;
    }
};

double seconds_per_pass(Chart& c, int passes) {
    const long long first = c.chart.start_idx();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < passes; ++i) {
        c.window(first + i % 100);  // one new bar per pass
        c.manager().redraw_all();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / passes;
}

void R1_RedrawPerNewBar(benchmark::State& state) {
    Chart small(1'000), large(100'000);
    double a = 0, b = 0;
    for (auto _ : state) {
        a += seconds_per_pass(small, 20);
        b += seconds_per_pass(large, 20);
    }
    state.counters["ms_per_pass_1k"] = a * 1000 / double(state.iterations());
    state.counters["ms_per_pass_100k"] = b * 1000 / double(state.iterations());
    state.counters["per_row_growth"] = (b / a) / 100.0;
}
BENCHMARK(R1_RedrawPerNewBar)->Unit(benchmark::kMillisecond)->Iterations(2);

void R2_PanelItemsOverPasses(benchmark::State& state) {
    Chart c(5'000);
    c.manager().redraw_all();
    const size_t before = c.panel_items();
    for (auto _ : state) seconds_per_pass(c, 1000);
    QApplication::processEvents();
    state.counters["items_before"] = double(before);
    state.counters["items_after"] = double(c.panel_items());
    state.counters["panel_item_growth"] = double(c.panel_items()) / double(before);
}
BENCHMARK(R2_PanelItemsOverPasses)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

TESSARO_WIDGETS_BENCHMARK_MAIN()
