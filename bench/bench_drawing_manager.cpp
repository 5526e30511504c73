// Costs of a chart's drawing manager: time-to-bar mappings at 300 and 3 000 candles (a search
// that grows with the logarithm of the window should cost about the same at both), and the
// write-backs of a rectangle dragged across the chart with 10 and 1 000 other drawings on it
// (each write-back looks its record up among the drawings).
#include "drawing/chart_drawing_manager.h"
#include "platform/plot/plot_item.h"
#include "platform/plot/roi.h"

#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

namespace {

using namespace tessaro;

constexpr int64_t HOUR_MICROS = 3'600'000'000LL;

std::unique_ptr<drawing::DrawingChart> hourly_chart(int candles, plot::PlotItem* plot) {
    return std::make_unique<drawing::FixedBarsDrawingChart>(
        drawing::FixedBarsDrawingChart::hourly_bars(DateTime::from_fields(2024, 1, 1), candles), plot);
}

void BM_TimeToX(benchmark::State& state) {
    const int candles = static_cast<int>(state.range(0));
    plot::PlotItem plot;
    drawing::ChartDrawingManager manager(&plot, nullptr, hourly_chart(candles, &plot));
    const DateTime start = DateTime::from_fields(2024, 1, 1);
    int64_t i = 0;
    for (auto _ : state) {
        // Times spread over the whole window, between candles.
        const DateTime t = start.add_micros(((i * 7919) % candles) * HOUR_MICROS + HOUR_MICROS / 3);
        benchmark::DoNotOptimize(manager._time_to_x(t));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TimeToX)->Arg(300)->Arg(3000);

void BM_RectangleDragWriteBacks(benchmark::State& state) {
    const int others = static_cast<int>(state.range(0));
    plot::PlotItem plot;
    drawing::ChartDrawingManager manager(&plot, nullptr, hourly_chart(300, &plot));
    for (int i = 0; i < others; ++i)
        manager.add_object("line", {QPointF(i % 300, 100.0), QPointF(i % 300 + 5, 110.0)}, QStringLiteral("blue"));
    // The dragged drawing is the newest: its record is found last.
    const drawing::DrawingObjectPtr rect =
        manager.add_object("rectangle", {QPointF(10, 100), QPointF(20, 110)}, QStringLiteral("blue"));
    auto* region = qobject_cast<plot::RectRoi*>(rect->artist.data());
    int64_t step = 0;
    for (auto _ : state) {
        region->setPos(QPointF(10 + (step % 1000) * 0.25, 100 + (step % 37)));
        ++step;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RectangleDragWriteBacks)->Arg(10)->Arg(1000);

}  // namespace

TESSARO_WIDGETS_BENCHMARK_MAIN()
