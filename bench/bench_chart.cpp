// Benchmarks of the chart frame: construction on short and long bar series, grid repaints
// while panning and zooming, time-axis list rebuilds per label request, and scene items across
// chart-mode switches; the crosshair's pointer moves with and without followers, the
// follower's candle search and the session boxes per replay step. The counters are the figures
// to read; times are for comparison only.

#include "chart/chart_counters.h"
#include "chart/chart_widget.h"
#include "platform/plot/infinite_line.h"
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

// C1: pointer moves through the motion hub (the scene's move signal, as the canvas sends it) in
// the forced crosshair mode over 3000 or 300 candles with 50 horizontal lines on the plot, and
// with 0 or 4 follower charts wired to the master. Items created and view fits must stay 0.
void C1_CrosshairMovesThroughTheHub(benchmark::State& state) {
    const int candles = int(state.range(0));
    const int followers = int(state.range(1));
    const frame::FramePtr data = bars(candles);
    ChartWidget chart(data, DateTime::from_fields(2024, 3, 4));
    chart.plot_data = data;
    chart.is_master = true;
    chart.resize(1200, 700);
    chart.show();
    QApplication::processEvents();
    plot::ViewBox* box = chart.candle_plot->getViewBox();
    box->setRange(plot::Range{0, double(candles)}, plot::Range{1975, 2025}, 0.0);
    for (int i = 0; i < 50; ++i) chart.candle_plot->addItem(new plot::InfiniteLine(1980 + i * 0.8, 0), true);
    std::vector<std::unique_ptr<ChartWidget>> others;
    for (int i = 0; i < followers; ++i) {
        const frame::FramePtr own = bars(candles / 5 + 1);
        auto follower = std::make_unique<ChartWidget>(own, DateTime::from_fields(2024, 3, 4), QStringLiteral("M5"));
        follower->plot_data = own;
        QObject::connect(&chart, &ChartWidget::crosshairTimeChanged, follower.get(),
                         &ChartWidget::on_crosshair_time_changed);
        others.push_back(std::move(follower));
    }
    chart.toggle_crosshair_force();
    QApplication::processEvents();
    const QRectF area = box->sceneBoundingRect();
    plot::GraphicsScene* scene = chart.plot_widget->plotScene();
    const int items = scene->items().size();
    const long fits = plot::counters().boundsComputations;
    long moves = 0;
    for (auto _ : state) {
        const double fx = double(moves % 997) / 997.0, fy = double(moves % 331) / 331.0;
        emit scene->sigMouseMoved(QPointF(area.left() + fx * area.width(), area.top() + fy * area.height()));
        ++moves;
    }
    state.counters["moves_per_s"] = benchmark::Counter(double(moves), benchmark::Counter::kIsRate);
    state.counters["items_created"] = double(scene->items().size() - items);
    state.counters["view_fits"] = double(plot::counters().boundsComputations - fits);
}
BENCHMARK(C1_CrosshairMovesThroughTheHub)
    ->Args({3000, 0})
    ->Args({300, 0})
    ->Args({3000, 4})
    ->Unit(benchmark::kMicrosecond);

// C2: one follower call (binary search of the master's time, the line and both tags) on 1 k and
// 1 M bars; the ratio of the two times is about log(1M) / log(1k), not 1000.
void C2_FollowerOnBars(benchmark::State& state) {
    const frame::FramePtr data = bars(int(state.range(0)));
    ChartWidget chart(nullptr, DateTime::from_fields(2024, 3, 4));
    chart.plot_data = data;
    const std::span<const int64_t> times = data->column("datetime").i64();
    long calls = 0;
    for (auto _ : state) {
        const size_t row = size_t((calls * 7919) % int64_t(times.size()));
        chart.on_crosshair_time_changed(QVariant::fromValue(DateTime::from_micros(times[row] + 30'000'000)));
        ++calls;
    }
    state.counters["calls_per_s"] = benchmark::Counter(double(calls), benchmark::Counter::kIsRate);
}
BENCHMARK(C2_FollowerOnBars)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// C3: session boxes per replay step on 100 k M5 bars, the window sliding by one bar each step
// (rows assigned per step: the new row, 1 expected), against C4, a forced rebuild of the same bars.
struct SessionBench {
    static constexpr int64_t WINDOW = 100'000;
    static constexpr int64_t STEPS = 2000;
    frame::FramePtr all = bars(int(WINDOW + STEPS + 1));
    ChartWidget chart{nullptr, DateTime::from_fields(2024, 3, 4), QStringLiteral("M5")};
    SessionBench() {
        chart.show_sessions = true;
        chart.candle_plot->getViewBox()->setRange(plot::Range{0, double(WINDOW)}, plot::Range{1975, 2025}, 0.0);
    }
};

void C3_SessionStepIncremental(benchmark::State& state) {
    SessionBench b;
    b.chart.plot_data = b.all->slice(0, SessionBench::WINDOW);
    b.chart.update_session_lines();
    const long before = detail::chart_counters().session_rows_assigned;
    int64_t steps = 0;
    for (auto _ : state) {
        b.chart.plot_data = b.all->slice(++steps, SessionBench::WINDOW);
        b.chart.update_session_lines();
    }
    state.counters["rows_assigned_per_step"] =
        double(detail::chart_counters().session_rows_assigned - before) / double(steps);
    state.counters["boxes"] = double(b.chart.session_lines.size());
}
BENCHMARK(C3_SessionStepIncremental)->Iterations(SessionBench::STEPS)->Unit(benchmark::kMicrosecond);

void C4_SessionForcedRebuild(benchmark::State& state) {
    SessionBench b;
    b.chart.plot_data = b.all->slice(0, SessionBench::WINDOW);
    for (auto _ : state) b.chart.update_session_lines(true);
    state.counters["boxes"] = double(b.chart.session_lines.size());
}
BENCHMARK(C4_SessionForcedRebuild)->Unit(benchmark::kMillisecond);

}  // namespace

TESSARO_WIDGET_BENCHMARK_MAIN()
