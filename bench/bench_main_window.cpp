// The main window's theme application: the application style sheet set once with the header
// rules against two sets (base, then base + headers), and apply_theme's cost as the number of
// chart windows grows (1, 4, 8); the layout's replay-overlay hook: a burst of N viewport events
// and sub-window activations inside one pass of the event loop, and the placements it leads to.

#include "app/main_window.h"
#include "app/main_window/main_window_p.h"
#include "chart/chart_widget.h"
#include "support/themes.h"

#include "bench_support.h"

#include <QApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace {

using namespace tessaro;

frame::FramePtr bars(int n) {
    std::vector<int64_t> times;
    std::vector<double> price;
    const DateTime start = DateTime::from_fields(2024, 3, 4);
    for (int i = 0; i < n; ++i) {
        times.push_back(start.micros() + int64_t(i) * 60'000'000LL);
        price.push_back(2000.0 + (i % 13) * 0.5);
    }
    return frame::Frame::make({frame::Column::from_datetime("datetime", times, frame::TimeUnit::Microseconds),
                               frame::Column::from_float64("open", price), frame::Column::from_float64("high", price),
                               frame::Column::from_float64("low", price), frame::Column::from_float64("close", price),
                               frame::Column::from_float64("volume", price)});
}

// One window on a temporary working folder, with `charts` chart windows.
struct Desk {
    QTemporaryDir dir;
    std::unique_ptr<VavororeZiz> window;
    explicit Desk(int charts) {
        WindowOptions options;
        const QString working = dir.path();
        options.working_dir = [working] { return working; };
        window = std::make_unique<VavororeZiz>(std::move(options));
        for (int i = 0; i < charts; ++i) {
            auto* chart = new ChartWidget(bars(400), DateTime::from_fields(2024, 3, 4, 3), QStringLiteral("M1"),
                                          window->trading_desk(), &window->chart_host());
            window->chart_area()->addSubWindow(chart)->show();
        }
        QCoreApplication::processEvents();
    }
};

const Theme& theme_at(int64_t i) { return THEMES[size_t(i % THEMES.size())].colours; }

void BM_StyleSheetCombined(benchmark::State& state) {
    Desk desk(1);
    int64_t i = 0;
    for (auto _ : state) {
        const Theme& t = theme_at(i++);
        qApp->setStyleSheet(detail::base_stylesheet(t) + detail::header_stylesheet(t));
    }
}
BENCHMARK(BM_StyleSheetCombined)->Unit(benchmark::kMillisecond);

void BM_StyleSheetTwoSets(benchmark::State& state) {
    Desk desk(1);
    int64_t i = 0;
    for (auto _ : state) {
        const Theme& t = theme_at(i++);
        const QString base = detail::base_stylesheet(t);
        qApp->setStyleSheet(base);
        qApp->setStyleSheet(base + detail::header_stylesheet(t));
    }
}
BENCHMARK(BM_StyleSheetTwoSets)->Unit(benchmark::kMillisecond);

// apply_theme with N chart windows, the 10 ms second chart pass included.
void BM_ApplyThemeCharts(benchmark::State& state) {
    Desk desk(int(state.range(0)));
    int64_t i = 0;
    for (auto _ : state) {
        desk.window->apply_theme(theme_at(i++));
        for (QMdiSubWindow* sub : desk.window->chart_area()->subWindowList())
            static_cast<ChartWidget*>(sub->widget())->apply_chart_theme(*desk.window->current_theme());
    }
    state.counters["charts"] = double(state.range(0));
}
BENCHMARK(BM_ApplyThemeCharts)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

// N resize, show and child-added events of the chart area's viewport and N activations, then one
// pass of the event loop; "placements_per_burst" is the placements one burst led to (1 when they
// merge), "events_per_burst" what it was made of.
void BM_ReplayOverlayBurst(benchmark::State& state) {
    Desk desk(1);
    VavororeZiz& w = *desk.window;
    QWidget* viewport = w.chart_area()->viewport();
    const int n = int(state.range(0));
    const long long before = w.replay_overlay_placements();
    long long bursts = 0;
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            for (QEvent::Type type : {QEvent::Resize, QEvent::Show, QEvent::ChildAdded}) {
                QEvent event(type);
                w.eventFilter(viewport, &event);
            }
            emit w.chart_area()->subWindowActivated(nullptr);
        }
        QCoreApplication::processEvents();
        ++bursts;
    }
    state.counters["events_per_burst"] = double(4 * n);
    state.counters["placements_per_burst"] = double(w.replay_overlay_placements() - before) / double(bursts);
}
BENCHMARK(BM_ReplayOverlayBurst)->Arg(1)->Arg(16)->Arg(256)->Unit(benchmark::kMicrosecond);

}  // namespace

TESSARO_WIDGETS_BENCHMARK_MAIN()
