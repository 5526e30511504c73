// A booking as the real window makes it, with the trade history or the statistics tab shown:
// the GUI thread's time per booking (a market order opened from the chart and closed from the
// positions table, with everything the event loop then runs for it, the booked save's own
// announcements included) at 100, 1 000, 3 000 and 10 000 closed trades. "open_ms" and "close_ms" are
// the GUI thread's processor time for each half (goal: the close under one 16 ms frame at
// 10 000), "median_close_ms" the middle one (other timers of the window that fire during a
// booking land in the mean and the longest), "longest_close_ms" the slowest close, "rows" the history rows at the end (one more
// per close, and one for the booking made before the timed ones).
#include "bench_records.h"
#include "bench_support.h"
#include "bench_window_desk.h"
#include "common/desk_seam.h"
#include "common/stats_panel_seam.h"
#include "common/window_save_seam.h"

#include "app/history/history_panel.h"
#include "app/statistics/stats_panel.h"
#include "app/main_window.h"
#include "chart/chart_widget.h"
#include "data/data_processor.h"
#include "trading/trading_system.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QTabWidget>
#include <QTableWidget>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <random>
#include <vector>

using namespace tessaro;

namespace {

// The processor time of the calling thread, in seconds: the GUI thread's own work, without the
// writer thread's and without the time it sleeps waiting for the writer.
double thread_cpu_s() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

// Runs what the booking left for the event loop: the panels' deferred follows, repaints and the
// booked save's announcements, until the writer has ended, the statistics on show have shown the
// booking (their computation runs on a worker thread, whose time is not counted; showing its
// outcome is) and nothing is left.
void settle(VavororeZiz& w) {
    const SaveWriter& writer = test::WindowSaveSeam::writer(w);
    const StatsPanel& stats = *w.stats_view();
    for (;;) {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (writer.busy() || writer.follow_up_waiting()) {
            // The GUI thread sleeps until the writer has told the save's outcome: a loop that
            // handled events over and over meanwhile counted its own turns as the booking's time
            // (the save of 10 000 trades writes for about 200 ms).
            QEventLoop loop;
            QObject::connect(&writer, &SaveWriter::written, &loop, &QEventLoop::quit);
            QTimer::singleShot(100, &loop, &QEventLoop::quit);
            loop.exec();
            continue;
        }
        if (!stats.isVisible() || test::StatsPanelSeam::settled(stats)) break;
        // The GUI thread sleeps until the page's computation has ended and it has shown it.
        QEventLoop loop;
        QObject::connect(&stats, &StatsPanel::refreshed, &loop, &QEventLoop::quit);
        QTimer::singleShot(100, &loop, &QEventLoop::quit);
        loop.exec();
    }
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

enum class Tab { History = 0, Statistics = 1 };

void BookingWithTabShown(benchmark::State& state) {
    const int trade_count = int(state.range(0));
    const Tab tab = Tab(state.range(1));
    QTemporaryDir state_root;
    qputenv("LOCALAPPDATA", state_root.path().toLocal8Bit());
    bench::Desk desk(2 * 24 * 3600);
    VavororeZiz& w = *desk.window;
    desk.start_at(bench::FIRST_TICK.add_seconds(36 * 3600));
    w.add_new_chart();
    w.resize(1366, 768);
    w.show();
    bench::run_event_loop_for(50);
    w.processor()->set_current_file(desk.dir.filePath("XAUUSD.parquet"));
    std::mt19937 random(5);
    std::vector<ClosedTradeRecord> trades;
    for (int i = 0; i < trade_count; ++i) {
        ClosedTradeRecord t = bench::sample_history_trade(random, i, bench::FIRST_TICK);
        t.real_close_time = t.close_time;
        trades.push_back(std::move(t));
    }
    TradingSystem& engine = test::engine_of(*w.trading_desk());
    engine.replace_trade_history(std::move(trades));
    const ActionResult funded = engine.add_funds(2000.0, bench::FIRST_TICK);
    w.settings()->ensure_section(QStringLiteral("Settings"));
    w.settings()->set(QStringLiteral("Settings"), QStringLiteral("one_click_trading"), QStringLiteral("true"));
    QWidget* shown = tab == Tab::History ? static_cast<QWidget*>(w.history_view()->history_table())
                                         : static_cast<QWidget*>(w.stats_view());
    w.bottom_tabs()->setCurrentWidget(shown);
    w.history_view()->update_history_table(true);
    settle(w);
    ChartWidget* master = w.chart_list().front();
    // A replay point and a quote to fill at, as the replay leaves them.
    w.equity_timer()->stop();
    if (!master->backtest_idx()) master->set_replay_bar(10);
    master->edit_cursor().current_time = bench::FIRST_TICK.add_seconds(36 * 3600);
    master->edit_cursor().last_close_price = 2001.0;
    master->edit_cursor().current_ask_price = 2001.3;
    w.trading_desk()->set_quote(2001.0, 2001.3);

    if (!funded.ok) state.SkipWithError(("deposit refused: " + funded.message.toStdString()).c_str());
    // One booking before the timed ones, with the start-up's deferred steps run: the first
    // close after a start pays for them, whatever the history holds.
    bench::run_event_loop_for(200);
    if (master->place_order(QStringLiteral("buy"), std::nullopt, std::nullopt, {}, QVariant(0.01)).ok)
        w.close_position_at_index(0);
    settle(w);
    double open_s = 0.0;
    double close_s = 0.0;
    double longest_close_s = 0.0;
    std::vector<double> closes;
    for (auto _ : state) {
        double t0 = thread_cpu_s();
        const ActionResult placed =
            master->place_order(QStringLiteral("buy"), std::nullopt, std::nullopt, {}, QVariant(0.01));
        if (!placed.ok) {
            const std::string why = "order refused: " + placed.message.toStdString();
            state.SkipWithError(why.c_str());
            break;
        }
        settle(w);
        open_s += thread_cpu_s() - t0;
        t0 = thread_cpu_s();
        w.close_position_at_index(0);
        settle(w);
        const double s = thread_cpu_s() - t0;
        state.SetIterationTime(s);
        close_s += s;
        longest_close_s = std::max(longest_close_s, s);
        closes.push_back(s);
    }
    const double n = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["open_ms"] = 1000.0 * open_s / n;
    state.counters["close_ms"] = 1000.0 * close_s / n;
    state.counters["longest_close_ms"] = 1000.0 * longest_close_s;
    if (!closes.empty()) {
        std::nth_element(closes.begin(), closes.begin() + std::ptrdiff_t(closes.size() / 2), closes.end());
        state.counters["median_close_ms"] = 1000.0 * closes[closes.size() / 2];
    }
    state.counters["rows"] = double(w.history_view()->history_table()->rowCount());
}
BENCHMARK(BookingWithTabShown)
    ->ArgsProduct({{100, 1000, 3000, 10000}, {int(Tab::History), int(Tab::Statistics)}})
    ->ArgNames({"trades", "statistics_tab"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(12);

// The copy of the records the statistics page makes on the GUI thread before it computes them
// away from it.
void CopyOfTheRecords(benchmark::State& state) {
    std::mt19937 random(5);
    std::vector<ClosedTradeRecord> trades;
    for (int i = 0; i < int(state.range(0)); ++i) trades.push_back(bench::sample_history_trade(random, i, bench::FIRST_TICK));
    for (auto _ : state) {
        std::vector<ClosedTradeRecord> copy = trades;
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(CopyOfTheRecords)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

TESSARO_WIDGETS_BENCHMARK_MAIN();
