// The practice centre's status timer: availability refreshes in one second of the event loop
// after K openings and closings of the hub through its opener (0 whatever K: a closed hub is
// released with its timer), and with one hub open (about 1).
#include "app/training_hub/training_hub_host.h"
#include "app/training_hub/training_manager_dialog.h"
#include "platform/ini/ini_file.h"

#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdlib>

namespace {

using namespace tessaro;

class BenchHost final : public NullTrainingHubHost {
public:
    ini::IniFile settings;
    QWidget window;
    QWidget* window_widget() override { return &window; }
    ini::IniFile* config() override { return &settings; }
};

// Refreshes the timer runs while the event loop turns for one second.
long long refreshes_in_one_second() {
    const long long before = TrainingManagerDialog::availability_runs;
    QEventLoop loop;
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();
    return TrainingManagerDialog::availability_runs - before;
}

void BM_RefreshesAfterClosedHubs(benchmark::State& state) {
    BenchHost host;
    for (int i = 0; i < int(state.range(0)); ++i) {
        QTimer::singleShot(0, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* hub = qobject_cast<TrainingManagerDialog*>(w)) hub->reject();
        });
        run_training_hub(host);
    }
    long long runs = 0;
    for (auto _ : state) runs = refreshes_in_one_second();
    state.counters["refreshes_per_s"] = double(runs);
}
BENCHMARK(BM_RefreshesAfterClosedHubs)->Arg(1)->Arg(20)->ArgName("K")->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RefreshesWithOneHubOpen(benchmark::State& state) {
    BenchHost host;
    TrainingManagerDialog hub(host);
    long long runs = 0;
    for (auto _ : state) runs = refreshes_in_one_second();
    state.counters["refreshes_per_s"] = double(runs);
}
BENCHMARK(BM_RefreshesWithOneHubOpen)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

TESSARO_WIDGETS_BENCHMARK_MAIN()
