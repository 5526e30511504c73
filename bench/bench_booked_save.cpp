// The save after a booking, as the real window makes it: the time the GUI thread spends in one
// booked save (both files of the open data file) at 100, 1 000 and 10 000 closed trades
// ("gui_ms" per save, goal under one 16 ms frame at 10 000; "longest_gui_ms"), the time until both
// files are written off the GUI thread ("written_ms"), and the bytes the two files hold.
#include "bench_records.h"
#include "bench_support.h"
#include "bench_window_desk.h"
#include "common/desk_seam.h"
#include "common/window_save_seam.h"

#include "app/main_window.h"
#include "data/data_processor.h"
#include "trading/trading_system.h"

#include <QApplication>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>

using namespace tessaro;

namespace {

using Clock = std::chrono::steady_clock;

void BookedSave(benchmark::State& state) {
    const int trade_count = int(state.range(0));
    QTemporaryDir state_root;
    qputenv("LOCALAPPDATA", state_root.path().toLocal8Bit());
    bench::Desk desk(2 * 24 * 3600);
    VavororeZiz& w = *desk.window;
    desk.start_at(bench::FIRST_TICK.add_seconds(36 * 3600));
    w.add_new_chart();
    bench::run_event_loop_for(50);
    w.processor()->set_current_file(desk.dir.filePath("XAUUSD.parquet"));
    std::mt19937 random(5);
    std::vector<ClosedTradeRecord> trades;
    for (int i = 0; i < trade_count; ++i)
        trades.push_back(bench::sample_history_trade(random, i, bench::FIRST_TICK));
    TradingSystem& engine = test::engine_of(*w.trading_desk());
    engine.replace_trade_history(std::move(trades));
    engine.restore_funding_record(bench::sample_deposit(10000.0, bench::FIRST_TICK));
    double total_s = 0.0;
    double longest_s = 0.0;
    double written_s = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(w._save_booked_changes());
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(s);
        total_s += s;
        longest_s = std::max(longest_s, s);
        // Each save alone: none waits as the one that follows another.
        const SaveWriter& writer = test::WindowSaveSeam::writer(w);
        while (writer.busy() || writer.follow_up_waiting()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        written_s += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    state.counters["gui_ms"] = 1000.0 * total_s / double(state.iterations());
    state.counters["longest_gui_ms"] = 1000.0 * longest_s;
    state.counters["written_ms"] = 1000.0 * written_s / double(state.iterations());
    const QString workspace = *w._workspace_path_for_file();
    const QString symbol_state = *w._symbol_state_path_for_file();
    state.counters["bytes"] = double(QFileInfo(workspace).size() + QFileInfo(symbol_state).size());
}
BENCHMARK(BookedSave)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

TESSARO_WIDGETS_BENCHMARK_MAIN();
