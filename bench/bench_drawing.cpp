// Costs of the drawing tools' items and dialogs: painting arrows (recomputed at every paint, so
// 300 arrows should cost about ten times 30), the object manager's table rebuild at 300
// drawings (rows per second), and the re-placements one show-all, hide-all or unlock-all
// asks of the manager (1 each, whatever the number of drawings).
#include "chart/chart_widget.h"
#include "drawing/arrow_roi.h"
#include "drawing/drawing_tools_manager.h"
#include "drawing/object_manager_dialog.h"
#include "platform/plot/view_box.h"

#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QPushButton>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace {

using namespace tessaro;

// The scene, its items and the image are built once before the loop, so an iteration costs just a
// fill of the image and a full repaint of the scene into it. No window is involved.
void BM_PaintArrows(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    QGraphicsScene scene;
    // The scene takes ownership of the item passed to addItem and deletes it when it goes out of
    // scope, so this new has no matching delete.
    auto* vb = new plot::ViewBox();
    scene.addItem(vb);
    vb->setGeometry(QRectF(0, 0, 1200, 800));
    vb->setRange(plot::Range{0, 300}, plot::Range{0, 1000}, 0.0);
    for (int i = 0; i < count; ++i) {
        // Starts are spread over the view's 0 to 300 whatever the count: 30 arrows stand 10 apart,
        // 300 stand 1 apart. More arrows therefore means denser drawing in the same area, not a
        // wider scene.
        const double x = (i * 300.0) / count;
        // The two remainders give arrows of mixed direction and length: i = 0 runs from y 100 up
        // to 180, while i = 6 runs from 700 down to 300. The pattern of y values repeats after 35
        // arrows.
        vb->addItem(new drawing::ArrowROI({x, 100.0 + (i % 7) * 100}, {x + 8, 180.0 + (i % 5) * 120}));
    }
    QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
    double total_ms = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        image.fill(Qt::white);
        QPainter painter(&image);
        scene.render(&painter, QRectF(0, 0, 1200, 800), QRectF(0, 0, 1200, 800));
        // Ending the painter here completes the drawing before the clock is read. Left to its
        // destructor, it would end after the measurement.
        painter.end();
        total_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(image.bits());
    }
    // Both counters use the time summed in the loop, not the library's. For example, 10 paints of
    // 300 arrows in 50 ms give 60 arrows per ms and 5 ms per paint.
    state.counters["arrows_per_ms"] = count * double(state.iterations()) / total_ms;
    state.counters["ms_per_paint"] = total_ms / double(state.iterations());
}
BENCHMARK(BM_PaintArrows)->Arg(30)->Arg(300)->Unit(benchmark::kMillisecond);

class CountingManager : public drawing::DrawingToolsManager {
public:
    using drawing::DrawingToolsManager::DrawingToolsManager;
    int updates = 0;
    // The override doesn't call the base class, so a request is counted but no drawing is placed.
    // The figure is the number of requests, not their cost.
    void update_all_objects() override { ++updates; }
};

class BenchChartHost : public NullChartHost {
public:
    DrawingManager* make_drawing_manager(plot::PlotItem* plot, ChartWidget* chart) override {
        return new CountingManager(plot, chart);
    }
};

struct ManagerSetup {
    // Member order matters: the chart receives the host's address and the manager pointer is read
    // from the chart, so each must be declared after the one it uses. Destruction runs in reverse,
    // so the host outlives the chart.
    BenchChartHost host;
    ChartWidget chart{nullptr, DateTime::from_fields(2024, 1, 2), QStringLiteral("M1"), nullptr, &host};
    CountingManager* manager = dynamic_cast<CountingManager*>(chart.drawing_manager());
    explicit ManagerSetup(int drawings) {
        const char* types[] = {"rectangle", "line", "note", "long_position", "fibonacci"};
        for (int i = 0; i < drawings; ++i) {
            auto obj = std::make_shared<drawing::DrawingObject>();
            obj->type = QString::fromLatin1(types[i % 5]);
            // Records go straight into the list with just their type set, bypassing the manager's
            // own way of adding drawings. With 300 drawings there are 60 of each of the five
            // types.
            manager->objects.push_back(obj);
        }
    }
};

void BM_ObjectManagerRefresh(benchmark::State& state) {
    ManagerSetup setup(static_cast<int>(state.range(0)));
    drawing::ObjectManagerDialog dialog(nullptr, &setup.chart);
    double total_s = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        dialog.refresh_table();
        total_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        // Objects released with deleteLater wait for an event loop, and none runs here. Delivering
        // their deletions by hand keeps them from piling up between iterations, and the pause
        // keeps that work out of the library's timing.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["rows_per_s"] = state.range(0) * double(state.iterations()) / total_s;
}
BENCHMARK(BM_ObjectManagerRefresh)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_BatchActionUpdates(benchmark::State& state) {
    ManagerSetup setup(static_cast<int>(state.range(0)));
    drawing::ObjectManagerDialog dialog(nullptr, &setup.chart);
    QPushButton* buttons[] = {dialog.show_all_btn, dialog.hide_all_btn, dialog.unlock_all_btn};
    long actions = 0;
    // The count restarts after the dialog is built, so requests made during its construction
    // aren't charged to the buttons.
    setup.manager->updates = 0;
    for (auto _ : state) {
        for (QPushButton* button : buttons) {
            button->click();
            ++actions;
        }
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    // One iteration makes three clicks, so 100 iterations are 300 actions; 300 recorded updates
    // would then give 1.0.
    state.counters["update_objects_per_action"] = double(setup.manager->updates) / double(actions);
}
BENCHMARK(BM_BatchActionUpdates)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace

TESSARO_WIDGETS_BENCHMARK_MAIN()
