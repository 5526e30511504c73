// Plug-in indicators on a chart, from a source whose results are ready (as on an adapter cache
// hit): visible bars written per ms at 300 and at 3 000 visible bars (`time_ratio`: cost at 3 000
// / cost at 300, about 10 when the redraw grows with the window alone), candle colours (a brush
// and a pen per bar) being the heavy case. With a real plug-in: its calls per redraw while the
// chart pans over up to 24 windows (about 0), the window's reload per indicator against one first
// drawing (about 1), and the reloads one burst of file events brings (1).

#include "bench_support.h"
#include "indicator_bench_chart.h"
#include "chart/chart_host.h"
#include "chart/chart_widget.h"
#include "indicators/plugins/ui/plugin_indicator_manager.h"

#include <QApplication>
// ---- real plug-ins ----
#include "app/main_window.h"
#include "indicators/plugins/plugin_registry.h"
#include "bench_window_desk.h"
#include "plugin_bench_folder.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
// ---- end of real plug-ins ----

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

class Host : public NullChartHost {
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
    chart.set_start_idx(6'000 - visible);
    chart.set_plot_data(chart.bars()->slice(chart.start_idx(), visible));
    auto& manager = static_cast<indicators::PluginIndicatorManager&>(*chart.indicator_manager());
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

// ---- real plug-ins: calls per redraw while panning, reload against a first drawing, bursts ----

// The bench's plug-in folder holding one plug-in whose calculation is real work over every bar.
QString plugin_folder() {
    static const QString folder = [] {
        const QString dir = bench::plugin_bench_indicators_dir();
        QFile plugin(QDir(dir).filePath(QStringLiteral("mean.py")));
        plugin.open(QIODevice::WriteOnly);
        plugin.write("INDICATOR = {'id': 'USER_MEAN', 'outputs': {'a': '#fff', 'b': '#000'}}\n"
                     "def calculate(data, params):\n"
                     "    c = data['close']\n"
                     "    return {'a': c.rolling_mean(20), 'b': c.rolling_mean(200)}\n");
        return dir;
    }();
    return folder;
}

// Charts whose managers read the plug-ins through a registry the caller owns, as the window's do.
class RegistryHost : public NullChartHost {
public:
    std::function<indicators::PluginRegistryPtr()> registry;
    bool has_external_indicator(const QString& name) override {
        const auto r = registry();
        return r && r->contains(name.toUpper());
    }
    std::unique_ptr<IndicatorManager> make_indicator_manager(ChartWidget* chart) override {
        return std::make_unique<indicators::PluginIndicatorManager>(
            chart, std::make_shared<indicators::RegistryPluginSource>(registry));
    }
};

constexpr long long PAN_BARS = 6'000;
constexpr long long PAN_VISIBLE = 300;
constexpr int PAN_SWEEPS = 20;

// Pans a 300-bar window back and forth over `windows` positions, PAN_SWEEPS times: each position
// hands the plug-in another bar count, so the adapter's 24 cached results cover up to 24 of them.
void P2_PluginCallsPerRedrawWhilePanning(benchmark::State& state) {
    plugin_folder();
    const indicators::PluginRegistryPtr registry = indicators::load_external_indicators();
    RegistryHost host;
    host.registry = [registry] { return registry; };
    ChartWidget chart(bench::indicator_bench_bars(int(PAN_BARS)), DateTime::from_fields(2024, 3, 4), "M1", nullptr, &host);
    const int windows = int(state.range(0));
    const auto show = [&](int position) {
        chart.set_start_idx(PAN_BARS - PAN_VISIBLE - position * 20);
        chart.set_plot_data(chart.bars()->slice(chart.start_idx(), PAN_VISIBLE));
    };
    show(0);
    auto& manager = static_cast<indicators::PluginIndicatorManager&>(*chart.indicator_manager());
    manager.add_indicator({{"name", "USER_MEAN"}});
    auto& item = *manager.items.back();
    auto& adapter = *registry->find("USER_MEAN")->adapter;
    long long redraws = 0;
    const long long before = adapter.counts().plugin_runs;
    for (auto _ : state) {
        for (int sweep = 0; sweep < PAN_SWEEPS; ++sweep)
            for (int step = 0; step < windows; ++step) {
                show(sweep % 2 == 0 ? step : windows - 1 - step);
                manager._redraw_external(item);
                // The run is on a worker: each redraw is counted once its values are drawn.
                while (item.external_state->calc_running) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                ++redraws;
            }
    }
    state.counters["windows"] = windows;
    state.counters["calls_per_redraw"] = double(adapter.counts().plugin_runs - before) / double(redraws);
}
BENCHMARK(P2_PluginCallsPerRedrawWhilePanning)->Arg(8)->Arg(24)->Arg(30)->Unit(benchmark::kMillisecond)->Iterations(1);

// The window's plug-in reload with `count` indicators on two charts, per indicator, against one
// first drawing of the same plug-in with nothing cached (`reload_vs_first_draw`, about 1).
class CountingWindow : public VavororeZiz {
public:
    using VavororeZiz::VavororeZiz;
    int scans = 0;  // reloads' scans (the first scan is no reload)
    void _scan_external_indicators(std::function<void(indicators::PluginScan)> done) override {
        if (plugin_rescans() != 0) ++scans;
        VavororeZiz::_scan_external_indicators(std::move(done));
    }
};

std::unique_ptr<CountingWindow> plugin_window(QTemporaryDir& dir) {
    plugin_folder();
    auto window = std::make_unique<CountingWindow>(bench::returning_user_options(dir.path()));
    bench::answer_modal_windows(*window);
    // The window's plug-ins arrive behind it: the measurements start once a list is in.
    bool arrived = false;
    window->reload_external_indicators(false, [&arrived] { arrived = true; });
    while (!arrived) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return window;
}

void P3_ReloadPerIndicatorVsFirstDrawing(benchmark::State& state) {
    QTemporaryDir dir;
    auto window = plugin_window(dir);
    RegistryHost host;
    CountingWindow* w = window.get();
    host.registry = [w] { return std::static_pointer_cast<const indicators::PluginRegistry>(w->plugin_registry()); };
    const auto bars = bench::indicator_bench_bars(int(PAN_BARS));
    std::vector<std::unique_ptr<ChartWidget>> charts;
    const size_t own_charts = window->chart_list().size();
    for (int i = 0; i < 2; ++i) {
        charts.push_back(std::make_unique<ChartWidget>(bars, DateTime::from_fields(2024, 3, 4), "M1", nullptr, &host));
        charts.back()->set_start_idx(PAN_BARS - PAN_VISIBLE);
        charts.back()->set_plot_data(bars->slice(PAN_BARS - PAN_VISIBLE, PAN_VISIBLE));
        window->append_chart(charts.back().get());
    }
    const int count = int(state.range(0));
    double first_ms = 0, reload_ms = 0;
    {
        // The interpreter's first run of the plug-in is no drawing's cost.
        auto& warm = static_cast<indicators::PluginIndicatorManager&>(*charts[0]->indicator_manager());
        warm.add_indicator({{"name", "USER_MEAN"}});
        warm.remove_indicator(std::nullopt, QStringLiteral("USER_MEAN"));
    }
    for (auto _ : state) {
        // One first drawing: the cache is empty, so the plug-in runs once over the bars.
        auto registry = host.registry();
        registry->find("USER_MEAN")->adapter->clear_cache();
        auto& probe = static_cast<indicators::PluginIndicatorManager&>(*charts[0]->indicator_manager());
        auto t0 = std::chrono::steady_clock::now();
        probe.add_indicator({{"name", "USER_MEAN"}});
        first_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        for (int i = 1; i < count; ++i)
            static_cast<indicators::PluginIndicatorManager&>(*charts[size_t(i % 2)]->indicator_manager())
                .add_indicator({{"name", "USER_MEAN"}});
        t0 = std::chrono::steady_clock::now();
        // The scan runs behind the window: the reload ends when its list has arrived and moved.
        bool arrived = false;
        window->reload_external_indicators(false, [&arrived] { arrived = true; });
        while (!arrived) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        reload_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        for (auto& chart : charts)
            static_cast<indicators::PluginIndicatorManager&>(*chart->indicator_manager()).remove_indicator(std::nullopt, QStringLiteral("USER_MEAN"));
    }
    first_ms /= double(state.iterations());
    reload_ms /= double(state.iterations());
    state.counters["indicators"] = count;
    state.counters["first_draw_ms"] = first_ms;
    state.counters["reload_ms_per_indicator"] = reload_ms / count;
    state.counters["reload_vs_first_draw"] = reload_ms / count / first_ms;
    {
        std::vector<ChartWidget*> kept = window->chart_list();
        kept.resize(own_charts);
        window->set_chart_list(std::move(kept));
    }
}
BENCHMARK(P3_ReloadPerIndicatorVsFirstDrawing)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(3);

// `events` writes to a watched plug-in file within a few milliseconds, then the event loop runs
// past the reload delay: the reloads they bring (`reloads_per_burst`, 1).
void P4_ReloadsPerBurstOfFileEvents(benchmark::State& state) {
    QTemporaryDir dir;
    auto window = plugin_window(dir);
    const QString file = QDir(plugin_folder()).filePath(QStringLiteral("mean.py"));
    const int events = int(state.range(0));
    int bursts = 0;
    const int before = window->scans;
    for (auto _ : state) {
        for (int i = 0; i < events; ++i) {
            QFile f(file);
            f.open(QIODevice::WriteOnly | QIODevice::Append);
            f.write("\n");
        }
        QEventLoop loop;
        QTimer::singleShot(1'200, &loop, &QEventLoop::quit);
        loop.exec();
        ++bursts;
    }
    state.counters["events"] = events;
    state.counters["reloads_per_burst"] = double(window->scans - before) / bursts;
}
BENCHMARK(P4_ReloadsPerBurstOfFileEvents)->Arg(3)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
// ---- end of real plug-ins ----

}  // namespace

TESSARO_WIDGETS_BENCHMARK_MAIN()
