// Costs of the position tools during a replay: the tick scan examines only the ticks appended
// since its previous call (about one per appended tick, none once a hit is stored) at a cost that
// does not grow with the length of the tick arrays; the tick arrays are converted once per tick
// frame, shared with the replay engine; an unchanged refresh repaints nothing; the refresh of 20
// tools; and one settling per drag, one resync pass per burst of range changes.
#include "chart/chart_widget.h"
#include "data/data_processor.h"
#include "data/tick_arrays.h"
#include "drawing/chart_drawing_manager.h"
#include "drawing/position_tool_handle.h"
#include "platform/frame/column.h"
#include "platform/plot/plot_item.h"

#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <cmath>
#include <memory>

namespace {

using namespace tessaro;

constexpr int64_t TICK_MICROS = MICROS_PER_SECOND;  // one tick a second
const DateTime START = DateTime::from_fields(2024, 1, 1);

// Hourly bars over a tick stream whose bid swings slowly around 100.
class ReplayChart : public drawing::DrawingChart {
public:
    ReplayChart(plot::PlotItem* plot, int64_t ticks) : _plot(plot) {
        std::vector<int64_t> ns(size_t(ticks), 0);
        std::vector<double> bids(size_t(ticks), 0.0);
        for (int64_t i = 0; i < ticks; ++i) {
            ns[size_t(i)] = (START.micros() + i * TICK_MICROS) * 1000;
            bids[size_t(i)] = 100.0 + 5.0 * std::sin(double(i) / 500.0);
        }
        _ticks = frame::Frame::make({frame::Column::from_datetime("datetime", std::move(ns), frame::TimeUnit::Nanoseconds),
                                     frame::Column::from_float64("bid", bids),
                                     frame::Column::from_float64("ask", std::move(bids))});
        _bars = drawing::FixedBarsDrawingChart::hourly_bars(START, int(ticks / 3600 + 2));
        now = START;
    }
    bool has_chart() const override { return true; }
    frame::FramePtr plot_data() const override { return _bars; }
    plot::PlotItem* plot_item() const override { return _plot; }
    std::optional<DateTime> current_time() const override { return now; }
    QString timeframe() const override { return QStringLiteral("H1"); }
    frame::FramePtr tick_frame() const override { return _ticks; }
    TickArraysPtr tick_arrays(const frame::FramePtr& ticks) override {
        if (!_arrays) _arrays = make_tick_arrays(ticks);
        return _arrays;
    }
    DateTime now;

private:
    plot::PlotItem* _plot;
    frame::FramePtr _bars, _ticks;
    TickArraysPtr _arrays;
};

drawing::DrawingObjectPtr scan_tool(double entry, double target, double stop, DateTime left, DateTime right) {
    auto obj = std::make_shared<drawing::DrawingObject>();
    obj->type = QStringLiteral("long_position");
    obj->coords = {{left, entry}, {right, entry}, {left, target}, {left, stop}};
    return obj;
}

// Several tools over a replay that appends `step` ticks per call.
void BM_PositionScanTicksPerAppendedTick(benchmark::State& state) {
    plot::PlotItem plot;
    auto host = std::make_unique<ReplayChart>(&plot, 200'000);
    ReplayChart* chart = host.get();
    drawing::ChartDrawingManager manager(&plot, nullptr, std::move(host));
    const DateTime end = START.add_micros(200'000 * TICK_MICROS);
    std::vector<drawing::DrawingObjectPtr> tools;
    for (int i = 0; i < 5; ++i)  // never reached: every appended tick is looked at once
        tools.push_back(scan_tool(100.0 + 0.5 * i, 200, 0, START, end));
    constexpr int STEP = 25;
    long long appended = 0;
    const long long before = manager.position_counters.ticks_examined;
    int64_t tick = 0;
    for (auto _ : state) {
        tick = (tick + STEP) % 199'000;
        if (tick < STEP)  // the replay starts over: so do the findings
            for (auto& tool : tools) manager._reset_position_scan_cache(tool);
        chart->now = START.add_micros(tick * TICK_MICROS);
        for (const auto& tool : tools)
            benchmark::DoNotOptimize(manager._position_scan_progress_state(tool, START, end, chart->now, 100.0, 200, 0));
        appended += STEP * long(tools.size());
    }
    state.counters["examined_per_appended"] =
        double(manager.position_counters.ticks_examined - before) / double(std::max(1LL, appended));
    // With a stored hit no tick is examined.
    auto hit = scan_tool(100, 100.5, 0, START, end);
    manager._position_scan_progress_state(hit, START, end, START.add_micros(10'000 * TICK_MICROS), 100, 100.5, 0);
    const long long at_hit = manager.position_counters.ticks_examined;
    for (int i = 1; i <= 100; ++i)
        manager._position_scan_progress_state(hit, START, end, START.add_micros((10'000 + i * STEP) * TICK_MICROS), 100,
                                              100.5, 0);
    state.counters["examined_after_hit"] = double(manager.position_counters.ticks_examined - at_hit);
    state.SetItemsProcessed(state.iterations() * int64_t(tools.size()));
}
BENCHMARK(BM_PositionScanTicksPerAppendedTick);

// One tick appended per call on arrays of 10^5 to 10^7 ticks.
void BM_PositionScanSteadyState(benchmark::State& state) {
    const int64_t ticks = state.range(0);
    plot::PlotItem plot;
    auto host = std::make_unique<ReplayChart>(&plot, ticks);
    ReplayChart* chart = host.get();
    drawing::ChartDrawingManager manager(&plot, nullptr, std::move(host));
    const DateTime end = START.add_micros(ticks * TICK_MICROS);
    auto tool = scan_tool(100, 200, 0, START, end);
    int64_t tick = ticks / 2;
    chart->now = START.add_micros(tick * TICK_MICROS);
    manager._position_scan_progress_state(tool, START, end, chart->now, 100, 200, 0);
    for (auto _ : state) {
        tick = tick + 1 < ticks ? tick + 1 : ticks / 2;
        chart->now = START.add_micros(tick * TICK_MICROS);
        benchmark::DoNotOptimize(manager._position_scan_progress_state(tool, START, end, chart->now, 100, 200, 0));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PositionScanSteadyState)->Arg(100'000)->Arg(1'000'000)->Arg(10'000'000);

class ProcessorHost : public NullChartHost {
public:
    DataProcessor processor;
    DataProcessor* data_processor() override { return &processor; }
};

// Each new tick frame is converted once, and the replay engine then finds its cache current.
void BM_PositionTickArrayConversions(benchmark::State& state) {
    ProcessorHost host;
    ChartWidget widget(nullptr, START, QStringLiteral("H1"), nullptr, &host);
    plot::PlotItem plot;
    drawing::ChartDrawingManager manager(&plot, &widget);
    long long changes = 0, conversions = 0, replay_rebuilds = 0;
    for (auto _ : state) {
        host.processor.set_filtered_data(ReplayChart(&plot, 1000).tick_frame());
        ++changes;
        TickArraysPtr last;
        for (int call = 0; call < 20; ++call) {
            const TickArraysPtr arrays = manager._position_tick_arrays();
            if (arrays != last) ++conversions;
            last = arrays;
            if (widget.tick_arrays_source() != host.processor.filtered_data()) ++replay_rebuilds;
        }
    }
    state.counters["conversions_per_change"] = double(conversions + replay_rebuilds) / double(changes);
}
BENCHMARK(BM_PositionTickArrayConversions);

// 20 tools on a chart whose replay advances one tick per refresh, then refreshes at one time.
void BM_PositionProgressRefresh(benchmark::State& state) {
    const bool unchanged = state.range(0) == 1;
    plot::PlotItem plot;
    auto host = std::make_unique<ReplayChart>(&plot, 20'000);
    ReplayChart* chart = host.get();
    drawing::ChartDrawingManager manager(&plot, nullptr, std::move(host));
    for (int i = 0; i < 20; ++i) {
        const double entry = 100.0 + 0.2 * (i % 10);
        manager.add_object("long_position", {QPointF(0.0, entry), QPointF(4.0, entry), QPointF(0.0, entry + 20),
                                             QPointF(0.0, entry - 20)});
    }
    int64_t tick = 3'000;
    chart->now = START.add_micros(tick * TICK_MICROS);
    manager.update_position_progress();
    const long long repaints = manager.position_counters.progress_repaints;
    long long changed = 0;
    for (auto _ : state) {
        if (!unchanged) {
            tick = tick + 1 < 14'000 ? tick + 1 : 3'000;
            chart->now = START.add_micros(tick * TICK_MICROS);
        }
        changed += manager.update_position_progress() ? 1 : 0;
    }
    if (unchanged) {
        state.counters["repaints_per_unchanged"] =
            double(manager.position_counters.progress_repaints - repaints) / double(state.iterations());
        state.counters["redraws_per_unchanged"] = double(changed) / double(state.iterations());
    }
    state.SetItemsProcessed(state.iterations() * 20);
}
BENCHMARK(BM_PositionProgressRefresh)->Arg(0)->Arg(1)->ArgNames({"unchanged"});

void wait_ms(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A drag of N moves ends in one settling; a burst of N range changes in one resync pass.
void BM_PositionDragAndResyncDebounce(benchmark::State& state) {
    const int moves = int(state.range(0));
    plot::PlotItem plot;
    drawing::ChartDrawingManager manager(
        &plot, nullptr,
        std::make_unique<drawing::FixedBarsDrawingChart>(drawing::FixedBarsDrawingChart::hourly_bars(START, 100), &plot));
    manager.add_object("long_position", {QPointF(10, 100), QPointF(25, 100), QPointF(10, 110), QPointF(10, 95)});
    const auto& obj = manager.objects.back();
    drawing::PositionToolHandle* entry = nullptr;
    for (const auto& [role, handle] : obj->position_handles)
        if (role == QLatin1String("entry")) entry = handle;
    long long drags = 0, bursts = 0;
    for (auto _ : state) {
        const long long finalizes = manager.position_counters.finalizes, resyncs = manager.position_counters.resyncs;
        for (int i = 0; i < moves; ++i) entry->setPos(10 + 0.01 * i, 100);
        wait_ms(150);
        for (int i = 0; i < moves; ++i) manager.schedule_position_view_sync();
        wait_ms(120);
        drags += manager.position_counters.finalizes - finalizes;
        bursts += manager.position_counters.resyncs - resyncs;
    }
    state.counters["finalizes_per_drag"] = double(drags) / double(state.iterations());
    state.counters["resyncs_per_burst"] = double(bursts) / double(state.iterations());
}
BENCHMARK(BM_PositionDragAndResyncDebounce)->Arg(50)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

TESSARO_WIDGETS_BENCHMARK_MAIN()
