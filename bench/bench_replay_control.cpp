// Replay control in the main window: master steps per second at speed 30 with 1 and 4 charts
// open, next to one chart stepping without the window; the redraws of each chart against the
// follows of one event-loop turn ("update_plot_per_chart" stays at most 1); and the time privacy
// on a first and a second, unchanged call ("axis_calls", "margin_writes" per chart: 0 on the
// second call).

#include "app/main_window.h"
#include "chart/chart_widget.h"
#include "data/data_processor.h"
#include "trading/trading_system.h"

#include "bench_support.h"
#include "bench_window_desk.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QSlider>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace {

using namespace tessaro;

using bench::Desk;
using bench::FIRST_TICK;
constexpr int RUN_MS = 1000;

// A desk whose replay starts 200 000 s into its ticks.
std::unique_ptr<Desk> desk_at_start(int64_t tick_count) {
    auto desk = std::make_unique<Desk>(tick_count);
    desk->start_at(FIRST_TICK.add_seconds(200'000));
    return desk;
}

void run_events(int ms) { bench::run_event_loop_for(ms); }

void BM_MainWindowStepsPerSecondAtSpeed30(benchmark::State& state) {
    const auto desk = desk_at_start(600'000);
    VavororeZiz& w = *desk->window;
    for (int i = 0; i < state.range(0); ++i) w.add_new_chart();
    run_events(50);
    w.replay_speed_slider()->setValue(30);
    double rate = 0.0;
    for (auto _ : state) {
        const long long first = w.chart_list().front()->step_counter();
        QElapsedTimer clock;
        clock.start();
        w.toggle_backtest();
        run_events(RUN_MS);
        w.pause_replay();
        rate = double(w.chart_list().front()->step_counter() - first) / (double(clock.nsecsElapsed()) / 1e9);
    }
    state.counters["steps_per_s"] = rate;
    state.counters["of_nominal"] = rate / 1000.0;
}
BENCHMARK(BM_MainWindowStepsPerSecondAtSpeed30)->Arg(1)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond);

// The replay engine's own pace: one chart stepping at speed 30 outside the window's chart list
// (no play control, no follows, no account timer); the window only lends it the ticks.
void BM_EngineStepsPerSecondAtSpeed30(benchmark::State& state) {
    const auto desk = desk_at_start(600'000);
    VavororeZiz& w = *desk->window;
    const DateTime start = FIRST_TICK.add_seconds(200'000);
    ChartWidget chart(w.processor()->resample_data("M1", start, true), start, "M1", nullptr, &w.chart_host());
    chart.set_master(true);
    double rate = 0.0;
    for (auto _ : state) {
        const long long first = chart.step_counter();
        chart.start_backtest(30);
        run_events(RUN_MS);
        chart.pause_backtest();
        rate = double(chart.step_counter() - first) * 1000.0 / RUN_MS;
    }
    state.counters["steps_per_s"] = rate;
}
BENCHMARK(BM_EngineStepsPerSecondAtSpeed30)->Iterations(1)->Unit(benchmark::kMillisecond);

class CountingChart : public ChartWidget {
public:
    using ChartWidget::ChartWidget;
    long long redraws = 0;
    void advance_backtest(const std::optional<DateTime>&, const std::optional<int>&) override {}
    // The skip-mode batch steps this chart through the override above, a call a step.
    MasterStepRun _run_master_steps(long long most, const bool& alive) override {
        return this->_run_master_steps_one_by_one(most, alive);
    }
    void update_plot(bool) override { ++redraws; }
    using ChartWidget::_set_step_counter;
};

void BM_RedrawsPerEventLoopTurn(benchmark::State& state) {
    const auto desk = desk_at_start(10'000);
    VavororeZiz& w = *desk->window;
    const DateTime start = FIRST_TICK.add_seconds(5000);
    std::vector<std::unique_ptr<CountingChart>> owned;
    for (int i = 0; i < 4; ++i) {
        owned.push_back(std::make_unique<CountingChart>(w.processor()->resample_data("M1", start, true), start, "M1",
                                                        nullptr, &w.chart_host()));
        owned.back()->set_master(i == 0);
        w.append_chart(owned.back().get());
    }
    w.set_master_time(start);
    const int follows = int(state.range(0));
    long long turns = 0, redraws = 0;
    for (auto _ : state) {
        for (int i = 0; i < follows; ++i) {
            owned.front()->_set_step_counter(owned.front()->step_counter() + 1);  // the master stepped
            w.sync_backtest();
        }
        const long long before = owned[1]->redraws;
        QCoreApplication::processEvents();
        redraws += owned[1]->redraws - before;
        ++turns;
    }
    w.set_chart_list({});
    state.counters["update_plot_per_chart"] = double(redraws) / double(turns);
    state.counters["sync_backtest_calls"] = follows;
}
BENCHMARK(BM_RedrawsPerEventLoopTurn)->Arg(1)->Arg(50)->Unit(benchmark::kMicrosecond);

void BM_TimePrivacy(benchmark::State& state) {
    const bool second_call = state.range(0) != 0;
    const auto desk = desk_at_start(20'000);
    VavororeZiz& w = *desk->window;
    for (int i = 0; i < 4; ++i) w.add_new_chart();
    run_events(50);
    w._apply_fund_challenge_time_privacy(true);
    long long axis_calls = 0, margin_writes = 0, calls = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (ChartWidget* chart : w.chart_list()) {
            if (!second_call) chart->forget_fund_challenge_privacy();
            chart->forget_axis_visibility();  // any axis call stores it again
            chart->fixed_grid()->margin_right = -1;        // any margin write replaces it
        }
        state.ResumeTiming();
        w._apply_fund_challenge_time_privacy(true);
        state.PauseTiming();
        for (ChartWidget* chart : w.chart_list()) {
            axis_calls += chart->last_axis_visibility_state() ? 2 : 0;
            margin_writes += chart->fixed_grid()->margin_right != -1 ? 1 : 0;
        }
        calls += static_cast<long long>(w.chart_list().size());
        state.ResumeTiming();
    }
    state.counters["axis_calls"] = double(axis_calls) / double(calls);
    state.counters["margin_writes"] = double(margin_writes) / double(calls);
}
BENCHMARK(BM_TimePrivacy)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

TESSARO_WIDGETS_BENCHMARK_MAIN()
