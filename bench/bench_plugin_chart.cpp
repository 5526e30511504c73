// Plug-in indicators on a chart, from a source whose results are ready (as on an adapter cache
// hit): visible bars written per ms at 300 and at 3 000 visible bars (`time_ratio`: cost at 3 000
// / cost at 300, about 10 when the redraw grows with the window alone), candle colours (a brush
// and a pen per bar) being the heavy case; and the reloads one burst of file events schedules.

#include "bench_support.h"
#include "indicator_bench_chart.h"
#include "chart/chart_host.h"
#include "chart/chart_widget.h"
#include "indicators/plugins/ui/plugin_indicator_manager.h"

#include <QApplication>

#include <chrono>
#include <map>

namespace {

using namespace tessaro;
using indicators::OrderedConfig;
using indicators::PluginMeta;
using indicators::PluginResult;

// Hands out one result per bar count, computed once: the cost measured is the redraw's own.
class ReadySource final : public indicators::PluginSource {
public:
    PluginMeta m;
    std::map<long long, std::shared_ptr<const PluginResult>> ready;
    const PluginMeta* meta(const QString& id) override { return id == m.id ? &m : nullptr; }
    std::shared_ptr<const PluginResult> calculate(const QString&, const frame::FramePtr& bars,
                                                  const QVariantMap&) override {
        auto& slot = ready[bars->height()];
        if (!slot) {
            indicators::PluginSeries s;
            for (long long i = 0; i < bars->height(); ++i) s.numbers.push_back(double(i % 3) - 1.0);
            slot = std::make_shared<const PluginResult>(PluginResult{{"v", s}});
        }
        return slot;
    }
};

class Host : public ChartHost {
public:
    std::shared_ptr<ReadySource> source = std::make_shared<ReadySource>();
    bool has_external_indicator(const QString& name) override { return source->meta(name) != nullptr; }
    std::unique_ptr<IndicatorManager> make_indicator_manager(ChartWidget* chart) override {
        return std::make_unique<indicators::PluginIndicatorManager>(chart, source);
    }
};

double ms_per_redraw(const char* type, long long visible) {
    Host host;
    host.source->m.id = "USER_BENCH";
    host.source->m.pane = "overlay";
    host.source->m.values.insert("pane", "overlay");
    host.source->m.outputs = {{"v", OrderedConfig{{"type", type}}}};
    host.source->m.required_series = {"v"};
    ChartWidget chart(bench::indicator_bench_bars(6'000), DateTime::from_fields(2024, 3, 4), "M1", nullptr, &host);
    chart.start_idx = 6'000 - visible;
    chart.plot_data = chart.data->slice(chart.start_idx, visible);
    auto& manager = static_cast<indicators::PluginIndicatorManager&>(*chart.indicator_manager);
    manager.add_indicator({{"name", "USER_BENCH"}});
    auto& item = *manager.items.back();
    constexpr int passes = 40;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < passes; ++i) manager._redraw_external(item);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / passes;
}

void P1_VisibleBarsPerMs(benchmark::State& state) {
    const char* types[] = {"line", "histogram", "candle_color"};
    const char* type = types[state.range(0)];
    double small = 0, large = 0;
    for (auto _ : state) {
        small += ms_per_redraw(type, 300);
        large += ms_per_redraw(type, 3'000);
    }
    small /= double(state.iterations());
    large /= double(state.iterations());
    state.SetLabel(type);
    state.counters["bars_per_ms_300"] = 300 / small;
    state.counters["bars_per_ms_3000"] = 3'000 / large;
    state.counters["time_ratio"] = large / small;
}
BENCHMARK(P1_VisibleBarsPerMs)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

TESSARO_WIDGETS_BENCHMARK_MAIN()
