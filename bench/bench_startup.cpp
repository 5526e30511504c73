// Start-up time, without an intro: from the process start to the first paint of the main window,
// against a bare QMainWindow shown the same way in the same program file (so both pay the same
// loading and Qt start). Each iteration starts this program again as a child that builds one of
// the two windows, shows it maximised and ends at its first paint; `ratio` is main / bare.

#include "app/main_window.h"
#include "platform/desktop/child_process.h"
#include "platform/desktop/desktop_paths.h"

#include "bench_support.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace {

using namespace tessaro;

// Ends the event loop at the first paint of the watched window.
class FirstPaint final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        return QObject::eventFilter(watched, event);
    }
};

int run_child(int argc, char** argv, bool main_window) {
    QApplication app(argc, argv);
    QTemporaryDir dir;
    std::unique_ptr<QMainWindow> window;
    FirstPaint first_paint;
    if (main_window) {
        WindowOptions options;
        const QString working = dir.path();
        options.working_dir = [working] { return working; };
        window = std::make_unique<VavororeZiz>(std::move(options));
    } else {
        window = std::make_unique<QMainWindow>();
        window->showMaximized();
    }
    window->installEventFilter(&first_paint);
    window->update();
    return app.exec();
}

double child_seconds(const char* kind) {
    const auto started = std::chrono::steady_clock::now();
    auto child = desktop::start_child(desktop::executable_path(), {QStringLiteral("--startup-child"), QString::fromLatin1(kind)});
    if (!child) return 0.0;
    while (!child->has_ended()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

void BM_StartupToFirstPaint(benchmark::State& state) {
    double main_total = 0.0, bare_total = 0.0;
    for (auto _ : state) {
        const double bare = child_seconds("bare");
        const double main = child_seconds("main");
        bare_total += bare;
        main_total += main;
        state.SetIterationTime(main);
    }
    state.counters["main_ms"] = benchmark::Counter(1000.0 * main_total / double(state.iterations()));
    state.counters["bare_ms"] = benchmark::Counter(1000.0 * bare_total / double(state.iterations()));
    state.counters["ratio"] = benchmark::Counter(bare_total > 0 ? main_total / bare_total : 0.0);
}
BENCHMARK(BM_StartupToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    if (argc >= 3 && std::strcmp(argv[1], "--startup-child") == 0) return run_child(argc, argv, std::strcmp(argv[2], "main") == 0);
    QCoreApplication app(argc, argv);
    return tessaro::bench::run_benchmarks(argc, argv);
}
