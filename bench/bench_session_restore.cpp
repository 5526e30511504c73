// The session restore: the longest single event-loop callback of the workspace chart chain as a
// share of the whole chain with 1 and 8 charts ("longest_share", small and flat); drawings handed
// to the chart per callback ("max_per_callback", at most 6) and drawings restored per second for
// 600 drawings; the view-end lookup at 10^3 and 10^6 bars (compare the two times: about 2 for a
// bisection); and the widgets the overlay adds over 100 show/finish cycles against one cycle
// ("cycles_ratio", 1 when the overlay is built once).

#include "app/charts/chart_look_managers.h"
#include "app/main_window.h"
#include "app/restore_geometry.h"
#include "chart/chart_widget.h"
#include "data/data_processor.h"

#include "bench_support.h"
#include "bench_window_desk.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <random>

namespace {

using namespace tessaro;
using namespace tessaro::bench;

using Clock = std::chrono::steady_clock;

struct StepTimes {
    double total_s = 0.0;
    double longest_s = 0.0;
    int steps = 0;
};

// Runs the restore's deferred steps one per turn, as the event loop would, timing each.
StepTimes drain(std::deque<std::function<void()>>& queue) {
    // The times cover the inside of the steps only. Whatever the caller did before draining, such
    // as the call that queued the first step, is not in total_s.
    StepTimes t;
    while (!queue.empty()) {
        // The step is taken off the queue before it runs because it may push its successor onto
        // the same queue. The loop therefore follows a whole chain, not just the steps queued at
        // the start.
        std::function<void()> step = std::move(queue.front());
        queue.pop_front();
        const auto t0 = Clock::now();
        step();
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        t.total_s += s;
        t.longest_s = std::max(t.longest_s, s);
        ++t.steps;
    }
    return t;
}

void BM_WorkspaceChartChain(benchmark::State& state) {
    const int chart_count = int(state.range(0));
    Desk desk(3 * 24 * 3600);
    VavororeZiz& w = *desk.window;
    desk.start_at(FIRST_TICK.add_seconds(36 * 3600));
    std::deque<std::function<void()>> queue;
    // The delay argument is ignored and the step is only stored, so waiting between steps never
    // enters the figures. The queue is captured by reference and must exist for as long as steps
    // can be scheduled.
    w.set_dialog(&WindowDialogs::restore_scheduler,
                 [&queue](int, std::function<void()> step) { queue.push_back(std::move(step)); });
    std::string text = R"({"active_chart_index":0,"charts":[)";
    const char* frames[] = {"M1", "M5", "M15", "H1"};
    // Timeframes repeat after four, so eight charts use each one twice. For two charts the list
    // holds an M1 and an M5 entry, with a comma before the second only.
    for (int i = 0; i < chart_count; ++i)
        text += std::string(i ? "," : "") + R"({"timeframe":")" + frames[i % 4] + R"(","num_candles":120})";
    text += "]}";
    const json::Document ws = json::parse(text);
    double share = 0.0;
    for (auto _ : state) {
        // Each pass starts again from a single new chart, and that reset is left out of the
        // benchmark's time.
        state.PauseTiming();
        w.clear_all_charts();
        w.add_new_chart();
        state.ResumeTiming();
        bool done = false;
        w._restore_workspace_charts_v2(&ws, 0.0, [&done] { done = true; });
        const StepTimes t = drain(queue);
        // Keeps the worst pass. A longest step of 20 ms in a chain of 100 ms gives 0.2; the tiny
        // lower bound avoids dividing by zero when nothing was queued.
        share = std::max(share, t.longest_s / std::max(t.total_s, 1e-12));
        benchmark::DoNotOptimize(done);
    }
    state.counters["longest_share"] = share;
}
BENCHMARK(BM_WorkspaceChartChain)->Arg(1)->Arg(8)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Takes the place of the chart's drawing code and only counts what it is handed, so the measured
// time is that of the staging and not of adding objects to a chart.
class CountingLooks final : public ChartLookManagers {
public:
    int max_per_call = 0;
    int added = 0;
    void add_saved_objects(ChartWidget&, const json::Value& objects) override {
        max_per_call = std::max(max_per_call, int(objects.Size()));
        added += int(objects.Size());
    }
};

void BM_StagedDrawings(benchmark::State& state) {
    const int drawing_count = int(state.range(0));
    QTemporaryDir runtime;
    // Set before the Desk is built, so that code reading this variable from then on gets the
    // temporary folder, which is deleted when the benchmark returns.
    qputenv("LOCALAPPDATA", runtime.path().toUtf8());
    Desk desk(24 * 3600);
    VavororeZiz& w = *desk.window;
    desk.start_at(FIRST_TICK.add_seconds(12 * 3600));
    w.add_new_chart();
    const QString file = QStringLiteral("/data/bench.parquet");
    w.processor()->set_current_file(file);
    auto looks = std::make_shared<CountingLooks>();
    w.set_chart_looks(looks);
    std::string objects = "[";
    for (int i = 0; i < drawing_count; ++i)
        objects += std::string(i ? "," : "") +
                   R"({"type":"trendline","coords":[["2024-01-01T10:00:00",2000.5],["2024-01-01T11:00:00",2001.5]]})";
    objects += "]";
    const QString path = *w._symbol_state_path_for_file(file);
    // Opening a QFile for writing does not create parent folders, so they have to exist first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    out.write(("[BacktestState]\nobjects = " + objects + "\n").c_str());
    out.close();
    std::deque<std::function<void()>> queue;
    w.set_dialog(&WindowDialogs::restore_scheduler,
                 [&queue](int, std::function<void()> step) { queue.push_back(std::move(step)); });
    double seconds = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        w._restore_visual_state_staged(file, 0.0, [] {});
        drain(queue);
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    state.counters["max_per_callback"] = looks->max_per_call;
    // The count and the seconds both add up over all passes, so they match: three passes that each
    // restore 600 drawings give 1800 over the summed time.
    state.counters["drawings_per_s"] = double(looks->added) / std::max(seconds, 1e-12);
}
BENCHMARK(BM_StagedDrawings)->Arg(600)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ViewEndLookup(benchmark::State& state) {
    const int64_t bars = state.range(0);
    std::vector<int64_t> times(static_cast<size_t>(bars));
    // Evenly spaced ascending times, as a bisection needs sorted input. Halving 1000 bars takes
    // about 10 steps and a million about 20, hence the expected factor of two; the random pick is
    // timed as well and adds the same cost to both.
    for (int64_t i = 0; i < bars; ++i) times[size_t(i)] = i * 60'000'000'000LL;
    std::mt19937_64 random(7);
    std::uniform_int_distribution<int64_t> pick(0, times.back());
    for (auto _ : state) benchmark::DoNotOptimize(view_end_index(times, pick(random)));
}
BENCHMARK(BM_ViewEndLookup)->Arg(1000)->Arg(1000000)->Unit(benchmark::kNanosecond);

void BM_OverlayCycles(benchmark::State& state) {
    Desk desk(1000);
    VavororeZiz& w = *desk.window;
    // Counts all QObject descendants at any depth, not widgets alone, so leftover timers or
    // layouts would show too.
    const auto widgets = [&w] { return double(w.findChildren<QObject*>().size()); };
    double ratio = 0.0;
    for (auto _ : state) {
        const double before = widgets();
        w._show_restore_overlay(QStringLiteral("Đang chuẩn bị phiên làm việc…"));
        w._finish_restore_overlay();
        const double after_one = widgets();
        // Starts at 1 because the cycle above was the first, which makes 100 in total.
        for (int i = 1; i < 100; ++i) {
            w._show_restore_overlay(QStringLiteral("Đang chuẩn bị phiên làm việc…"));
            w._set_restore_status(QStringLiteral("Đang hoàn tất giao diện…"), QStringLiteral("1/3"));
            w._finish_restore_overlay();
        }
        const double after_hundred = widgets();
        // The first cycle builds the overlay; 100 cycles add what one added, nothing more.
        ratio = (after_hundred - before) / std::max(after_one - before, 1.0);
    }
    state.counters["cycles_ratio"] = ratio;
}
// One pass only, since a second would find the overlay already built and have no first cycle to
// compare with. If the first cycle adds 6 objects and the rest none, the ratio is 1; if each added
// 6, it would be 100.
BENCHMARK(BM_OverlayCycles)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

TESSARO_WIDGETS_BENCHMARK_MAIN()
