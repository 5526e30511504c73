// The chart windows: the fast re-cut of a chart's bars at an earlier start against a full
// resample at the same start on a multi-million-tick source (compare the two times), what a
// second refresh with the same tick frame converts and builds ("tick_array_builds",
// "charts_built", "windows_built": all 0 when the chart is reused), the bars and the time of a
// chart built with and without the start-up restore's cap, and the close of the main window with
// no worker and with one that does not stop (bounded by the wait).

#include "app/main_window.h"
#include "chart/chart_widget.h"
#include "data/data_processor.h"
#include "trading/trading_system.h"

#include "bench_support.h"
#include "bench_window_desk.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTimeEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdlib>
#include <memory>

namespace {

using namespace tessaro;

using bench::Desk;
using bench::FIRST_TICK;

const int64_t BIG = 3'000'000;  // about 35 days of ticks
const DateTime ANCHOR = FIRST_TICK.add_seconds(double(BIG - 10));
const DateTime NEW_START = FIRST_TICK.add_seconds(double(BIG) * 0.7 + 17);

// The chart stands at ANCHOR on M5; the re-cut moves it back to NEW_START.
void BM_FastRecut(benchmark::State& state) {
    Desk desk(BIG);
    VavororeZiz& w = *desk.window;
    ChartWidget chart(w.processor()->resample_data("M5", ANCHOR, true), ANCHOR, "M5", nullptr, &w.chart_host());
    chart.edit_cursor().current_time = ANCHOR;
    for (auto _ : state) benchmark::DoNotOptimize(w._fast_resample_existing_chart_to_time(&chart, "M5", NEW_START));
}
BENCHMARK(BM_FastRecut)->Unit(benchmark::kMillisecond);

void BM_FullResampleAtTheSameStart(benchmark::State& state) {
    Desk desk(BIG);
    DataProcessor& dp = *desk.window->processor();
    for (auto _ : state) {
        state.PauseTiming();
        dp._clear_bar_caches_for_window_move();
        state.ResumeTiming();
        benchmark::DoNotOptimize(dp.resample_data("M5", NEW_START, true));
    }
}
BENCHMARK(BM_FullResampleAtTheSameStart)->Unit(benchmark::kMillisecond);

void BM_SecondRefreshWithOneChart(benchmark::State& state) {
    Desk desk(200'000);
    VavororeZiz& w = *desk.window;
    desk.start_at(FIRST_TICK.add_seconds(150'000));
    w.add_new_chart();
    QCoreApplication::processEvents();
    const auto settle = [] {
        QThread::msleep(60);
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    };
    desk.start_at(FIRST_TICK.add_seconds(120'000));
    w.refresh_chart_instantly(0);
    settle();
    int64_t builds = 0, charts = 0, windows = 0, refreshes = 0;
    int step = 0;
    for (auto _ : state) {
        desk.start_at(FIRST_TICK.add_seconds(100'000 - 600 * (step++ % 50)));
        const int64_t b0 = w.processor()->tick_array_build_count();
        const auto c0 = w.findChildren<ChartWidget*>().size();
        const auto s0 = w.chart_area()->subWindowList().size();
        w.refresh_chart_instantly(0);
        settle();
        builds += w.processor()->tick_array_build_count() - b0;
        charts += w.findChildren<ChartWidget*>().size() - c0;
        windows += w.chart_area()->subWindowList().size() - s0;
        ++refreshes;
    }
    state.counters["tick_array_builds"] = double(builds) / double(refreshes);
    state.counters["charts_built"] = double(charts) / double(refreshes);
    state.counters["windows_built"] = double(windows) / double(refreshes);
}
BENCHMARK(BM_SecondRefreshWithOneChart)->Iterations(10)->Unit(benchmark::kMillisecond);

// One M1 chart over two million minutes of ticks, built during the start-up restore (cap) or later.
void BM_AddChartM1(benchmark::State& state) {
    const bool capped = state.range(0) != 0;
    Desk desk(BIG);
    VavororeZiz& w = *desk.window;
    desk.start_at(ANCHOR);
    int64_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.clear_all_charts();
        QCoreApplication::processEvents();
        w.processor()->_clear_bar_caches_for_window_move();
        w.restore_runs().arm_startup(capped);
        state.ResumeTiming();
        w.add_new_chart();
        rows = w.chart_list().empty() ? 0 : w.chart_list().back()->bars()->height();
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_AddChartM1)->Arg(1)->Arg(0)->Iterations(3)->Unit(benchmark::kMillisecond);

class StubbornWorker : public QThread {
public:
    std::atomic<bool> released{false};
    void run() override {
        while (!released) QThread::msleep(2);
    }
};

void BM_CloseWithWorkers(benchmark::State& state) {
    const int stubborn = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto desk = std::make_unique<Desk>(10'000);
        desk->start_at(FIRST_TICK.add_seconds(5000));
        desk->window->add_new_chart();
        std::vector<std::unique_ptr<StubbornWorker>> workers;
        for (int i = 0; i < stubborn; ++i) {
            workers.push_back(std::make_unique<StubbornWorker>());
            workers.back()->start();
            desk->window->loading_session()->register_worker(workers.back().get());
        }
        state.ResumeTiming();
        QCloseEvent event;
        desk->window->closeEvent(&event);
        state.PauseTiming();
        desk.reset();
        // A reaped worker deletes itself on finishing; these are owned here.
        for (auto& worker : workers) QObject::disconnect(worker.get(), &QThread::finished, nullptr, nullptr);
        for (auto& worker : workers) {
            worker->released = true;
            worker->wait();
        }
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CloseWithWorkers)->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

TESSARO_WIDGETS_BENCHMARK_MAIN()
