// Costs of a chart's drawing manager: time-to-bar mappings at 300 and 3 000 candles (a search
// that grows with the logarithm of the window should cost about the same at both), and the
// write-backs of a rectangle dragged across the chart with 10 and 1 000 other drawings on it
// (each write-back looks its record up among the drawings).
#include "drawing/chart_drawing_manager.h"
#include "platform/plot/plot_item.h"
#include "platform/plot/roi.h"
#include "platform/plot/view_box.h"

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

// ---- placement pass, previews and hit test ----
// The placement pass with 50 mixed drawings against the pass with none (its fixed cost), at 300
// and 3 000 candles; the counter `items` is the plot's item count after the last pass, which
// must equal `items_before` (the pass adds nothing).
void add_mixed_drawings(drawing::ChartDrawingManager& manager, int count, int candles) {
    const char* types[] = {"line", "rectangle", "note", "vline", "hray", "zigzag", "fibonacci", "circle_marker"};
    for (int i = 0; i < count; ++i) {
        const double x = (i * 37) % (candles - 10);
        const QString type = QString::fromLatin1(types[i % 8]);
        std::vector<drawing::DrawingInputPoint> points{QPointF(x, 100.0 + i), QPointF(x + 5, 110.0 + i)};
        if (type == QLatin1String("zigzag")) points.emplace_back(QPointF(x + 8, 105.0));
        drawing::PropertyRecord options;
        if (type == QLatin1String("note")) options.set(QStringLiteral("content"), QStringLiteral("n"));
        manager.add_object(type, points, std::nullopt, std::nullopt, options);
    }
}

void BM_UpdateObjects(benchmark::State& state) {
    const int candles = static_cast<int>(state.range(0));
    const int drawings = static_cast<int>(state.range(1));
    plot::PlotItem plot;
    drawing::ChartDrawingManager manager(&plot, nullptr, hourly_chart(candles, &plot));
    add_mixed_drawings(manager, drawings, candles);
    plot.getViewBox()->setXRange(0, candles, 0.0);
    const auto count_items = [&] { return double(plot.getViewBox()->childGroup()->childItems().size()); };
    state.counters["items_before"] = count_items();
    for (auto _ : state) manager.update_objects(nullptr);
    state.counters["items"] = count_items();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UpdateObjects)->Args({300, 0})->Args({300, 50})->Args({3000, 0})->Args({3000, 50});

// One mouse move with a 200-vertex zigzag under way: the preview is rebuilt each time; `items`
// must stay at `items_before` (one preview replaces the last).
void BM_ZigzagPreviewMove(benchmark::State& state) {
    plot::PlotItem plot;
    drawing::ChartDrawingManager manager(&plot, nullptr, hourly_chart(300, &plot));
    manager.drawing_mode = QStringLiteral("zigzag");
    for (int i = 0; i < 200; ++i) manager.temp_points.emplace_back(i, 100.0 + (i % 7));
    manager._handle_mouse_move(QPointF(10, 10));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto count_items = [&] { return double(plot.getViewBox()->childGroup()->childItems().size()); };
    state.counters["items_before"] = count_items();
    int64_t i = 0;
    for (auto _ : state) {
        manager._handle_mouse_move(QPointF(double(i % 400), 20.0));
        if (++i % 256 == 0) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.counters["items"] = count_items();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ZigzagPreviewMove);

// One hit-test click over 500 drawings (each drawing is tested once: linear).
void BM_HitTest(benchmark::State& state) {
    plot::PlotItem plot;
    plot.setGeometry(QRectF(0, 0, 1200, 800));
    drawing::ChartDrawingManager manager(&plot, nullptr, hourly_chart(300, &plot));
    add_mixed_drawings(manager, static_cast<int>(state.range(0)), 300);
    plot.getViewBox()->setRange(plot::Range{0, 300}, plot::Range{0, 700}, 0.0);
    int64_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(manager.select_object(double(i % 300), 100.0 + double(i % 50)));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HitTest)->Arg(500);
// ---- end of placement pass, previews and hit test ----

// ---- Fibonacci dialog "OK" ----
// 20 "OK"s of a Fibonacci drawing's properties dialog (each rebuilds its levels); `items` after
// the last must equal `items_after_first`: the old level items go as the new ones come.
void BM_FibonacciDialogOk(benchmark::State& state) {
    plot::PlotItem plot;
    drawing::ChartDrawingManager manager(&plot, nullptr, hourly_chart(300, &plot));
    plot.getViewBox()->setXRange(0, 300, 0.0);
    manager.add_object(QStringLiteral("fibonacci"),
                       {drawing::DrawingInputPoint(QPointF(10, 100)), drawing::DrawingInputPoint(QPointF(60, 200))});
    const drawing::DrawingObjectPtr fib = manager.objects.back();
    manager.run_properties_dialog = [](const drawing::DrawingObjectPtr& obj, const std::function<void()>&) {
        obj->properties.set(QStringLiteral("selected_levels"), QVariantList{0.0, 0.236, 0.382, 0.5, 0.618, 1.0, 1.618});
        obj->properties.set(QStringLiteral("fill_zones"), QVariantList{QVariantList{0.382, 0.618}});
        return true;
    };
    const auto count_items = [&] { return double(plot.getViewBox()->childGroup()->childItems().size()); };
    manager.edit_object_properties(fib);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.counters["items_after_first"] = count_items();
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i) manager.edit_object_properties(fib);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["items"] = count_items();
    state.SetItemsProcessed(state.iterations() * 20);
}
BENCHMARK(BM_FibonacciDialogOk)->Unit(benchmark::kMillisecond);
// ---- end of Fibonacci dialog "OK" ----

}  // namespace

TESSARO_WIDGETS_BENCHMARK_MAIN()
