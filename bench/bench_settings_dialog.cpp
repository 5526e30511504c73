// The settings dialog's OK and Preview against the number of chart windows. OK's own time should
// not grow with the charts (accept_8_over_1 about 1: the per-chart work is deferred); the deferred
// step and the preview should cost about the same per chart at 1 and at 8 charts (linear); each
// preview applies the whole-window theme once, after its delay.
#include "bench_support.h"
#include "indicator_bench_chart.h"

#include "chart/chart_widget.h"
#include "platform/ini/ini_file.h"
#include "settings/settings_dialog.h"
#include "settings/settings_dialog_host.h"
#include "trading/currency_converter.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

using namespace tessaro;

namespace {

// Runs the event loop for `ms`, so that single-shot timers due by then fire.
void pump(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct BenchHost final : NullSettingsDialogHost {
    ini::IniFile ini;
    std::shared_ptr<CurrencyConverter> live = std::make_shared<CurrencyConverter>(&ini);
    std::vector<std::unique_ptr<ChartWidget>> owned;
    std::vector<ChartWidget*> area;
    int themes = 0;

    explicit BenchHost(int charts) {
        ini.ensure_section(QStringLiteral("Settings"));
        for (int i = 0; i < charts; ++i) {
            owned.push_back(std::make_unique<ChartWidget>(bench::indicator_bench_bars(400), DateTime::from_fields(2024, 3, 4)));
            owned.back()->resize(900, 500);
            area.push_back(owned.back().get());
        }
    }
    ini::IniFile& config() override { return ini; }
    std::vector<ChartWidget*> chart_area_charts() override { return area; }
    CurrencyConverter* converter_for_update() override { return live.get(); }
    void apply_theme(const QString&) override { ++themes; }
};

BenchHost& host_with(int charts) {
    static std::map<int, std::unique_ptr<BenchHost>> hosts;
    auto& slot = hosts[charts];
    if (!slot) slot = std::make_unique<BenchHost>(charts);
    return *slot;
}

// The median time of OK's own part over `rounds` fresh dialogs (the median: the machine is shared).
double accept_ms(int charts, int rounds) {
    BenchHost& host = host_with(charts);
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        SettingsDialog dialog(&host, nullptr, false);
        dialog.grid_checkbox->setChecked(i % 2 == 0);
        pump(10);  // what the previous round left behind, outside the measure
        QElapsedTimer timer;
        timer.start();
        dialog.accept();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        pump(10);  // the deferred step and the redraws, outside the measure
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void AcceptWithCharts(benchmark::State& state) {
    for (auto _ : state) {
        const double one = accept_ms(1, 31);
        const double eight = accept_ms(8, 31);
        state.counters["accept_1_ms"] = one;
        state.counters["accept_8_ms"] = eight;
        state.counters["accept_8_over_1"] = eight / one;
    }
}
BENCHMARK(AcceptWithCharts)->Unit(benchmark::kMillisecond)->Iterations(3);

void DeferredStepPerChart(benchmark::State& state) {
    BenchHost& host = host_with(int(state.range(0)));
    SettingsDialog dialog(&host, nullptr, false);
    bool grid = false;
    double total_ms = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        dialog.grid_checkbox->setChecked(grid = !grid);
        const SettingsValues values = dialog.collect_settings();
        QElapsedTimer timer;
        timer.start();
        dialog.apply_heavy_settings(values, false, false);
        pump(8);  // the 5 ms full redraws belong to the step
        total_ms += double(timer.nsecsElapsed()) / 1e6 - 8.0;
        ++runs;
    }
    state.counters["per_chart_ms"] = total_ms / double(runs) / double(state.range(0));
}
BENCHMARK(DeferredStepPerChart)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(10);

void PreviewPerChart(benchmark::State& state) {
    BenchHost& host = host_with(int(state.range(0)));
    SettingsDialog dialog(&host, nullptr, false);
    bool grid = false;
    double total_ms = 0;
    int previews = 0;
    host.themes = 0;
    for (auto _ : state) {
        dialog.grid_checkbox->setChecked(grid = !grid);
        QElapsedTimer timer;
        timer.start();
        dialog.preview_settings();
        total_ms += double(timer.nsecsElapsed()) / 1e6;
        ++previews;
    }
    pump(120);  // the themes land 80 ms after each preview
    state.counters["per_chart_ms"] = total_ms / previews / double(state.range(0));
    state.counters["themes_per_preview"] = double(host.themes) / previews;
}
BENCHMARK(PreviewPerChart)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

TESSARO_WIDGETS_BENCHMARK_MAIN();
