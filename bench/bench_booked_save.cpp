// The save after a booking, as the real window makes it: the time the GUI thread spends in one
// booked save (both files of the open data file) at 100, 1 000 and 10 000 closed trades
// ("gui_ms" per save, goal under one 16 ms frame at 10 000; "longest_gui_ms"), the time until both
// files are written off the GUI thread ("written_ms"), and the bytes the two files hold.
// And a deposit and a withdrawal on a chart with open positions and pending orders: the GUI
// thread's time in the action ("gui_ms", "longest_gui_ms"), in the turns of the event loop that
// handle the end of its write, the written announcement and the writer's end ("after_ms" per
// action, "longest_after_ms"), and the longest turn while the writes ran ("longest_turn_ms"). A save refused or a
// file not written ends the run with an error and the program with a failure, never timed as a
// save. Run it beside a disk writer (a `dd` writing a big file into the same folder) to see a
// busy disk.
#include "bench_records.h"
#include "bench_support.h"
#include "bench_window_desk.h"
#include "common/desk_seam.h"
#include "common/window_save_seam.h"

#include "app/main_window.h"
#include "app/workspace_store/save_writer.h"
#include "chart/chart_widget.h"
#include "data/data_processor.h"
#include "trading/capital_discipline.h"
#include "trading/trading_system.h"

#include <QApplication>
#include <QFileInfo>
#include <QObject>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <random>
#include <string>

using namespace tessaro;

namespace {

using Clock = std::chrono::steady_clock;

// Set once a measured save was refused or a file of it not written: the program then fails.
bool g_save_failed = false;

bool fail(benchmark::State& state, const std::string& why) {
    g_save_failed = true;
    std::fprintf(stderr, "bench_booked_save: %s\n", why.c_str());
    state.SkipWithError(why.c_str());
    return false;
}

// Every file the writer announced was written whole; the first that was not ends the run.
class WrittenFiles {
public:
    explicit WrittenFiles(VavororeZiz& w) {
        QObject::connect(&test::WindowSaveSeam::writer(w), &SaveWriter::written, &_context,
                         [this](const SessionSave&, const SessionSaveOutcome& outcome) {
                             for (const auto* file : {&outcome.settings, &outcome.symbol_state, &outcome.workspace})
                                 if (*file && (*file)->kind != FileSaveOutcome::Kind::Saved && _failure.empty())
                                     _failure = "a file of the save was not written: " + (*file)->cause.toStdString();
                             ++_told;
                         });
    }
    int told() const { return _told; }
    const std::string& failure() const { return _failure; }

private:
    QObject _context;
    int _told = 0;
    std::string _failure;
};

// What the GUI thread does while the writes run: the turns of the event loop in which the writer's
// end was handled (its finished thread, the written announcement and what the window does with
// it) go to `after_s` and `longest_after_s`; the longest turn of all to `longest_turn_s`.
struct AfterWrite {
    double after_s = 0.0;
    double longest_after_s = 0.0;
    double longest_turn_s = 0.0;
};

// Handles events until the writer has written what it was handed.
void until_written(VavororeZiz& w, const WrittenFiles& files, AfterWrite& after) {
    const SaveWriter& writer = test::WindowSaveSeam::writer(w);
    while (writer.busy() || writer.follow_up_waiting()) {
        const int told = files.told();
        const auto t0 = Clock::now();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        after.longest_turn_s = std::max(after.longest_turn_s, s);
        if (files.told() == told) continue;
        after.after_s += s;
        after.longest_after_s = std::max(after.longest_after_s, s);
    }
}

// The open data file's chart with `trade_count` closed trades and a deposit behind it.
void open_file_with_history(bench::Desk& desk, int trade_count) {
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
}

void BookedSave(benchmark::State& state) {
    QTemporaryDir state_root;
    qputenv("LOCALAPPDATA", state_root.path().toLocal8Bit());
    bench::Desk desk(2 * 24 * 3600);
    VavororeZiz& w = *desk.window;
    open_file_with_history(desk, int(state.range(0)));
    double total_s = 0.0;
    double longest_s = 0.0;
    double written_s = 0.0;
    const WrittenFiles files(w);
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const BookedSaveHost::Outcome outcome = w._save_booked_changes();
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        if (outcome != BookedSaveHost::Outcome::Saved) return (void)fail(state, "the booked save was not made");
        state.SetIterationTime(s);
        total_s += s;
        longest_s = std::max(longest_s, s);
        // Each save alone: none waits as the one that follows another.
        const SaveWriter& writer = test::WindowSaveSeam::writer(w);
        while (writer.busy() || writer.follow_up_waiting()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        written_s += std::chrono::duration<double>(Clock::now() - t0).count();
        if (!files.failure().empty()) return (void)fail(state, files.failure());
    }
    if (files.told() < int(state.iterations())) return (void)fail(state, "a booked save was not written");
    state.counters["gui_ms"] = 1000.0 * total_s / double(state.iterations());
    state.counters["longest_gui_ms"] = 1000.0 * longest_s;
    state.counters["written_ms"] = 1000.0 * written_s / double(state.iterations());
    const QString workspace = *w._workspace_path_for_file();
    const QString symbol_state = *w._symbol_state_path_for_file();
    state.counters["bytes"] = double(QFileInfo(workspace).size() + QFileInfo(symbol_state).size());
}
BENCHMARK(BookedSave)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseManualTime();

// Deposits and withdrawals in turn through the wallet's actions, their amount dialog and result
// box answered at once, on the open data file's chart with 20 open positions and 20 pending orders.
void FundingAction(benchmark::State& state) {
    QTemporaryDir state_root;
    qputenv("LOCALAPPDATA", state_root.path().toLocal8Bit());
    bench::Desk desk(2 * 24 * 3600);
    VavororeZiz& w = *desk.window;
    open_file_with_history(desk, int(state.range(0)));
    TradingSystem& engine = test::engine_of(*w.trading_desk());
    engine.account_balance = 10000.0;
    engine.lock_funding_enabled = false;
    for (int p = 0; p < 20; ++p) engine.restore_position(bench::open_position_at_2000(p));
    ChartWidget& master = *w.chart_list().front();
    for (int i = 0; i < 20; ++i)  // far below the market: never triggers
        master.add_pending_order("buy_limit", 1.0, 0.01, {}, {}, false, 0.0, nullptr);
    w.set_dialog(&WindowDialogs::funding_amount_dialog, [](const AmountPromptRequest&) { return std::optional(10.0); });
    w.set_dialog(&WindowDialogs::funding_result_box, [](bool, const QString&, const QString&) {});
    const WrittenFiles files(w);
    AfterWrite settling;
    until_written(w, files, settling);
    const int told_before = files.told();
    double total_s = 0.0;
    double longest_s = 0.0;
    AfterWrite after;
    bool deposit = true;
    for (auto _ : state) {
        const std::size_t entries = engine.funding_history().size();
        const auto t0 = Clock::now();
        if (deposit)
            w.handle_add_funds();
        else
            w.withdraw_funds();
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        if (engine.funding_history().size() != entries + 1) return (void)fail(state, "the action booked nothing");
        state.SetIterationTime(s);
        total_s += s;
        longest_s = std::max(longest_s, s);
        // Each action alone: none waits as the one that follows another.
        until_written(w, files, after);
        if (!files.failure().empty()) return (void)fail(state, files.failure());
        deposit = !deposit;
    }
    if (files.told() - told_before < int(state.iterations())) return (void)fail(state, "an action's files were not written");
    state.counters["gui_ms"] = 1000.0 * total_s / double(state.iterations());
    state.counters["longest_gui_ms"] = 1000.0 * longest_s;
    state.counters["after_ms"] = 1000.0 * after.after_s / double(state.iterations());
    state.counters["longest_after_ms"] = 1000.0 * after.longest_after_s;
    state.counters["longest_turn_ms"] = 1000.0 * after.longest_turn_s;
}
BENCHMARK(FundingAction)->Arg(10000)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QApplication app(argc, argv);
    const int result = tessaro::bench::run_benchmarks(argc, argv);
    return g_save_failed ? 1 : result;
}
