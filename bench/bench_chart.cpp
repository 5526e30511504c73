// Benchmarks of the chart frame: construction on short and long bar series, grid repaints
// while panning and zooming, time-axis list rebuilds per label request, and scene items across
// chart-mode switches. The counters are the figures to read; times are for comparison only.

#include "chart/chart_counters.h"
#include "chart/chart_widget.h"
#include "platform/plot/view_box.h"

#include "bench_widgets.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGraphicsScene>

#include <cmath>
#include <cstdlib>

namespace {

using namespace tessaro;

frame::FramePtr bars(int n) {
    std::vector<int64_t> times;
    std::vector<double> price, volume;
    const DateTime start = DateTime::from_fields(2024, 3, 4);
    for (int i = 0; i < n; ++i) {
        times.push_back(start.micros() + int64_t(i) * 60'000'000LL);
        price.push_back(2000 + std::sin(i * 0.05) * 20);
        volume.push_back(10 + i % 7);
    }
    std::vector<frame::Column> columns{frame::Column::from_datetime("datetime", times, frame::TimeUnit::Microseconds)};
    for (const char* name : {"open", "high", "low", "close", "ask_open", "ask_high", "ask_low", "ask_close"})
        columns.push_back(frame::Column::from_float64(name, price));
    columns.push_back(frame::Column::from_float64("volume", volume));
    return frame::Frame::make(std::move(columns));
}

// B1: construction of a chart on 200 and on 3000 bars (the window is 200 candles either way).
void B1_Construction(benchmark::State& state) {
    const frame::FramePtr data = bars(int(state.range(0)));
    for (auto _ : state) {
        ChartWidget chart(data, DateTime::from_fields(2024, 3, 4));
        benchmark::DoNotOptimize(chart.plot_data);
    }
}
BENCHMARK(B1_Construction)->Arg(200)->Arg(3000)->Unit(benchmark::kMillisecond);

// B2: grid pixmaps painted over 1000 pan and zoom steps of the candle view (0 expected).
void B2_GridPaintsWhileNavigating(benchmark::State& state) {
    ChartWidget chart(bars(1000), DateTime::from_fields(2024, 3, 4));
    chart.resize(1200, 700);
    chart.show();
    QApplication::processEvents();
    plot::ViewBox* box = chart.candle_plot->getViewBox();
    long paints = 0;
    for (auto _ : state) {
        const long before = detail::chart_counters().grid_paints;
        for (int i = 0; i < 1000; ++i) {
            const double shift = i % 50, span = 100 + (i % 20) * 10;
            box->setRange(plot::Range{shift, shift + span}, plot::Range{double(1980 - i % 7), double(2020 + i % 5)}, 0.0);
        }
        QApplication::processEvents();
        paints += detail::chart_counters().grid_paints - before;
    }
    state.counters["grid_paints_per_1000_steps"] = double(paints) / double(state.iterations());
}
BENCHMARK(B2_GridPaintsWhileNavigating)->Iterations(5)->Unit(benchmark::kMillisecond);

// B3: time-axis date-list rebuilds per label request while the plotted frame stays (0 expected).
void B3_DatetimeRebuildsPerLabelRequest(benchmark::State& state) {
    ChartWidget chart(bars(1000), DateTime::from_fields(2024, 3, 4));
    chart.plot_data = chart.get_visible_data();
    chart.time_axis->tickStrings({0, 27, 54}, 1, 27);  // binds the frame once
    const plot::Vec ticks{0, 27, 54, 81, 108, 135, 162, 189};
    long requests = 0;
    const long before = detail::chart_counters().datetime_rebuilds;
    for (auto _ : state) {
        benchmark::DoNotOptimize(chart.time_axis->tickStrings(ticks, 1, 27));
        ++requests;
    }
    state.counters["rebuilds_per_request"] =
        double(detail::chart_counters().datetime_rebuilds - before) / double(requests);
}
BENCHMARK(B3_DatetimeRebuildsPerLabelRequest)->Unit(benchmark::kMicrosecond);

// B4: scene items after construction and after two mode switches (equal expected).
void B4_SceneItemsAcrossModeSwitches(benchmark::State& state) {
    double after_construction = 0, after_switches = 0;
    for (auto _ : state) {
        ChartWidget chart(bars(500), DateTime::from_fields(2024, 3, 4));
        after_construction = double(chart.plot_widget->plotScene()->items().size());
        chart.set_chart_mode("line");
        chart.set_chart_mode("candlestick");
        after_switches = double(chart.plot_widget->plotScene()->items().size());
    }
    state.counters["items_after_construction"] = after_construction;
    state.counters["items_after_two_switches"] = after_switches;
}
BENCHMARK(B4_SceneItemsAcrossModeSwitches)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

TESSARO_WIDGET_BENCHMARK_MAIN()
