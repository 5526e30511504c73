// The main window's data file loading:
//   BM_LoadStall/10M          the longest gap between two ticks of a 1 ms timer of the event
//                             loop while a 10 M-tick file is switched to and its result handled
//                             (max_gap_ms), next to the loader's own time on the same file
//                             (loader_ms) and the whole road (road_ms)
//   BM_PickToFirstPaint       from a returning trader's pick of a sample file to the first paint
//                             of the chart their saved session restores (pick_to_paint_ms), as a
//                             ratio to the loader's own time on the same file (ui_share: what the
//                             user interface adds)
//   BM_SelectorRebuild/F/D    the selector's rebuild over F data files and D downloaded
//                             datasets: entries listed per second
//   BM_FullModePeak           the file TESSARO_BENCH_PEAK_TICKS switched to in full mode until its
//                             chart is painted and five more seconds have passed: the process's
//                             peak resident memory (peak_mb), the resident memory before the
//                             switch, when the load was taken over and at the end, and when the
//                             peak was first reached (peak_at_ms); one file per process, as the
//                             peak never falls (skipped without the variable); with
//                             TESSARO_BENCH_PEAK_MODE=low_memory in that mode; process_to_paint_ms
//                             is from this process's start (the window built on a fresh profile
//                             included) to the chart's first paint
// The 10 M-tick source is TESSARO_BENCH_TICKS_10M (default /tmp/tessaro_ticks_10m.parquet),
// written with the build's gen_ticks when missing.

#include "app/main_window.h"
#include "chart/chart_widget.h"
#include "data/data_processor.h"
#include "loader_run.h"
#include "support/ui_language.h"

#include "bench_support.h"
#include "bench_window_desk.h"
#include "cli/process_stats.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <cstdlib>
#include <memory>

namespace {

using namespace tessaro;

class BenchWindow final : public VavororeZiz {
public:
    using VavororeZiz::VavororeZiz;
    QString demo;
    QString _demo_data_dir() const override { return demo; }
};

// One window on a temporary working folder, with its per-user state inside it: a returning user's,
// so that no first-start box waits for an answer nobody gives.
struct Desk {
    QTemporaryDir dir;
    std::unique_ptr<BenchWindow> window;
    Desk() {
        qputenv("LOCALAPPDATA", (dir.path() + "/local").toLocal8Bit());
        window = std::make_unique<BenchWindow>(bench::returning_user_options(dir.path() + "/work"));
        bench::answer_modal_windows(*window);
        window->set_dialog(&WindowDialogs::confirm_switch, [](const QString&, const QString&) { return true; });
        QCoreApplication::processEvents();
    }
    ~Desk() {
        window->reset_app();
        window.reset();
    }
};

bool loaded(const VavororeZiz& w) {
    return w.processor()->data() && !w.loading_session()->loader() && !w.loading_session()->is_starting();
}

const QString& source_10m() {
    static const QString path = bench::generated_tick_file(
        qEnvironmentVariableIsSet("TESSARO_BENCH_TICKS_10M") ? qEnvironmentVariable("TESSARO_BENCH_TICKS_10M")
                                                              : QStringLiteral("/tmp/tessaro_ticks_10m.parquet"),
        10'000'000);
    return path;
}

void BM_LoadStall(benchmark::State& state) {
    const QString& path = source_10m();
    if (path.isEmpty()) return state.SkipWithError("no tick file (gen_ticks failed)");
    Desk desk;
    VavororeZiz& w = *desk.window;
    const double loader_ms = bench::run_file_loader(path, w.settings()).ms;
    double max_gap_ms = 0.0;
    double road_ms = 0.0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        qint64 last_tick = 0;
        qint64 worst = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            worst = std::max(worst, now - last_tick);
            last_tick = now;
        });
        ticker.start(1);
        // The switch itself runs inside one timer event, as a pick does.
        QTimer::singleShot(0, &w, [&] { w._switch_to_data_path(path, false, true); });
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        } while (!loaded(w) || clock.elapsed() < 5);
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();  // the restore's first stage
        road_ms += double(clock.elapsed());
        max_gap_ms = std::max(max_gap_ms, double(worst));
    }
    state.counters["max_gap_ms"] = max_gap_ms;
    state.counters["loader_ms"] = loader_ms;
    state.counters["road_ms"] = road_ms / double(state.iterations());
}
BENCHMARK(BM_LoadStall)->Name("BM_LoadStall/10M")->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Counts the first paint of any widget of the first chart.
class PaintSpy final : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted) {
            for (QObject* o = watched; o; o = o->parent())
                if (qobject_cast<ChartWidget*>(o)) painted = true;
        }
        return false;
    }
};

void BM_PickToFirstPaint(benchmark::State& state) {
    const QString demo = QCoreApplication::applicationDirPath() + QStringLiteral("/../src/app/datademo");
    const QString sample = demo + QStringLiteral("/XAUUSD_demo_ticks.parquet");
    if (!QFile::exists(sample)) return state.SkipWithError("no sample file beside the program");
    Desk desk;
    BenchWindow& w = *desk.window;
    w.demo = demo;
    w.show();
    w.load_available_files();
    const double loader_ms = bench::run_file_loader(sample, w.settings()).ms;
    PaintSpy spy;
    qApp->installEventFilter(&spy);
    // A returning trader has a saved session on the file: the first pick is a newcomer's, who
    // asks for the chart with the update button after the load, as the load's notice says; the
    // exit's saves then keep that chart, and every measured pick restores it.
    const int sample_index = w.data_selector()->findText(QStringLiteral("XAUUSD_demo_ticks"));
    if (sample_index < 0) return state.SkipWithError("the sample file is not in the selector");
    {
        QElapsedTimer clock;
        clock.start();
        w.data_selector()->setCurrentIndex(sample_index);
        while (!loaded(w) && clock.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!loaded(w)) return state.SkipWithError("the sample file did not load");
        w.refresh_chart_instantly(0);
        while (!spy.painted && clock.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (w.chart_list().empty() || !spy.painted) return state.SkipWithError("the update button made no chart");
        w.save_workspace_v2(true, true);
        w.save_symbol_state_for_current_file(true);
    }
    double total_ms = 0.0;
    for (auto _ : state) {
        w.reset_app();
        w.processor()->set_current_file(std::nullopt);
        w.data_selector()->blockSignals(true);
        w.data_selector()->setCurrentIndex(0);
        w.data_selector()->blockSignals(false);
        QCoreApplication::processEvents();
        // The reset's charts go now: a paint of one of them is not the pick's.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        spy.painted = false;
        QElapsedTimer clock;
        clock.start();
        w.data_selector()->setCurrentIndex(sample_index);
        while (!spy.painted && clock.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!spy.painted) return state.SkipWithError("no chart was painted");
        if (!loaded(w) || w.chart_list().empty()) return state.SkipWithError("a chart was painted before the load");
        total_ms += double(clock.elapsed());
    }
    qApp->removeEventFilter(&spy);
    const double mean = total_ms / double(state.iterations());
    state.counters["pick_to_paint_ms"] = mean;
    state.counters["loader_ms"] = loader_ms;
    state.counters["ui_share"] = mean / loader_ms;
}
BENCHMARK(BM_PickToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Milliseconds since this process started (the kernel's start time, to its clock tick).
double ms_since_process_start() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 22 && rest >> field; ++i) {
    }
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double started_ms = std::stod(field) * 1000.0 / double(sysconf(_SC_CLK_TCK));
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6 - started_ms;
}

void BM_FullModePeak(benchmark::State& state) {
    const QString path = qEnvironmentVariable("TESSARO_BENCH_PEAK_TICKS");
    if (path.isEmpty() || !QFile::exists(path)) return state.SkipWithError("TESSARO_BENCH_PEAK_TICKS names no file");
    Desk desk;
    BenchWindow& w = *desk.window;
    const QString mode = qEnvironmentVariableIsSet("TESSARO_BENCH_PEAK_MODE") ? qEnvironmentVariable("TESSARO_BENCH_PEAK_MODE")
                                                                               : QStringLiteral("full");
    w.settings()->set(QStringLiteral("Settings"), QStringLiteral("data_mode"), mode);
    w.show();
    PaintSpy spy;
    qApp->installEventFilter(&spy);
    const auto mb = [](long kib) { return double(kib) * 1024.0 / 1e6; };
    for (auto _ : state) {
        const double before_mb = mb(bench::resident_kib("VmRSS:"));
        QElapsedTimer clock;
        clock.start();
        double loaded_mb = 0.0, loaded_ms = 0.0, peak_at_ms = 0.0, painted_ms = 0.0;
        long peak = bench::resident_kib("VmHWM:");
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            const long now = bench::resident_kib("VmHWM:");
            if (now > peak) peak = now, peak_at_ms = double(clock.elapsed());
        });
        sampler.start(5);
        // The first load's notice is a modal box: closed as it opens, as a user would.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (QWidget* box = QApplication::activeModalWidget()) box->close();
        });
        closer.start(20);
        QTimer::singleShot(0, &w, [&] { w._switch_to_data_path(path, false, true); });
        while (!(loaded(w) && spy.painted) && clock.elapsed() < 120000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (loaded(w) && loaded_ms == 0.0) {
                loaded_ms = double(clock.elapsed());
                loaded_mb = mb(bench::resident_kib("VmRSS:"));
                w.refresh_chart_instantly(0);  // the update button: the chart at the chosen start
            }
            if (spy.painted && painted_ms == 0.0) {
                painted_ms = double(clock.elapsed());
                state.counters["process_to_paint_ms"] = ms_since_process_start();
            }
        }
        if (!spy.painted) return state.SkipWithError("no chart was painted");
        const qint64 settle = clock.elapsed() + 5000;
        while (clock.elapsed() < settle) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.counters["before_mb"] = before_mb;
        state.counters["loaded_mb"] = loaded_mb;
        state.counters["loaded_ms"] = loaded_ms;
        state.counters["painted_ms"] = painted_ms;
        state.counters["end_mb"] = mb(bench::resident_kib("VmRSS:"));
        state.counters["peak_mb"] = mb(bench::resident_kib("VmHWM:"));
        state.counters["peak_at_ms"] = peak_at_ms;
    }
    qApp->removeEventFilter(&spy);
}
BENCHMARK(BM_FullModePeak)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_SelectorRebuild(benchmark::State& state) {
    Desk desk;
    VavororeZiz& w = *desk.window;
    const int files = int(state.range(0));
    const int datasets = int(state.range(1));
    for (int i = 0; i < files; ++i) {
        QFile f(QDir(w.data_folder()).filePath(QStringLiteral("SYM%1_2024.parquet").arg(i)));
        (void)f.open(QIODevice::WriteOnly);
        // Every tenth file was used: its symbol-state file exists.
        if (i % 10 == 0) {
            const std::optional<QString> state_file = w._symbol_state_path_for_file(f.fileName());
            QDir().mkpath(QFileInfo(*state_file).absolutePath());
            QFile s(*state_file);
            (void)s.open(QIODevice::WriteOnly);
        }
    }
    for (int i = 0; i < datasets; ++i) {
        const QString symbol = QStringLiteral("DS%1").arg(i);
        const QString folder = QDir(w.datasets()->data_root()).filePath(symbol);
        QDir().mkpath(folder + "/parts");
        QFile d(folder + "/" + symbol + "__TESSARO.ksdt");
        (void)d.open(QIODevice::WriteOnly);
        d.write(QStringLiteral("{\"type\": \"tessaro_remote_dataset\", \"symbol\": \"%1\", \"used\": %2, "
                               "\"coverage_start\": \"2024-01-01T00:00:00\", \"coverage_end\": \"2024-02-29T23:59:59\", "
                               "\"files\": [{\"file\": \"2024-01.parquet\", \"period\": \"2024-01\"}, "
                               "{\"file\": \"2024-02.parquet\", \"period\": \"2024-02\"}]}")
                    .arg(symbol, i % 2 ? QStringLiteral("true") : QStringLiteral("false"))
                    .toUtf8());
        QFile p(folder + "/parts/2024-01.parquet");
        (void)p.open(QIODevice::WriteOnly);
    }
    for (auto _ : state) w.load_available_files();
    state.counters["entries"] = double(w.data_selector()->count());
    state.counters["entries_per_s"] =
        benchmark::Counter(double(w.data_selector()->count()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SelectorRebuild)
    ->Args({10, 0})
    ->Args({100, 10})
    ->Args({1000, 0})
    ->Args({1000, 100})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

TESSARO_WIDGETS_BENCHMARK_MAIN()
