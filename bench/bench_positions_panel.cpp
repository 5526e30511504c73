// The positions panel at 1,000 open positions and 50 pending orders, refreshed once per replay
// tick: the widgets, items and texts an in-place refresh makes with nothing changed (zero), the
// valuations per refresh (one), the cost of a rebuild against an in-place pass; the refresh with
// the table's repaint, as the trader sees it, at 100, 1,000 and 10,000 positions, in place (the
// price moved) and rebuilt (a position opened or closed at the end of the list, or at its head so
// that every row shows another position); and the close confirmation's 200 ms
// refresh in positions valued per second at 100, 1,000 and 10,000.
#include "bench_support.h"
#include "bench_window_desk.h"
#include "common/desk_seam.h"

#include "app/positions/close_confirm_dialog.h"
#include "app/positions/positions_panel.h"
#include "chart/chart_widget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>

#include <cstdlib>

using namespace tessaro;

namespace {

frame::FramePtr bars(int n) {
    std::vector<int64_t> times;
    std::vector<double> price, volume;
    for (int i = 0; i < n; ++i) {
        times.push_back(bench::FIRST_TICK.micros() + int64_t(i) * 60'000'000LL);
        price.push_back(2000.0 + 0.1 * (i % 13));
        volume.push_back(1.0);
    }
    return frame::Frame::make({frame::Column::from_datetime("datetime", times, frame::TimeUnit::Microseconds),
                               frame::Column::from_float64("open", price), frame::Column::from_float64("high", price),
                               frame::Column::from_float64("low", price), frame::Column::from_float64("close", price),
                               frame::Column::from_float64("volume", volume)});
}

// A window whose master chart stands at minute 10 with `positions` open and `pending` waiting.
struct PanelDesk {
    bench::Desk desk{2000};
    VavororeZiz& w = *desk.window;
    PanelDesk(int positions, int pending) {
        w.equity_timer()->stop();
        auto* chart = new ChartWidget(bars(60), bench::FIRST_TICK, "M1", w.trading_desk(), &w.chart_host(), &w);
        chart->set_master(true);
        chart->set_replay_bar(10);
        chart->edit_cursor().current_time = bench::FIRST_TICK.add_seconds(600);
        w.append_chart(chart);
        quote(2001.0);
        for (int i = 0; i < positions; ++i) {
            PositionRecord p;
            p.trade_id = QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('0'));
            p.type = i % 2 ? QStringLiteral("sell") : QStringLiteral("buy");
            p.open_price = 1995.0 + 0.01 * i;
            p.lot_size = 0.01;
            p.status = QStringLiteral("open");
            p.open_time = bench::FIRST_TICK;
            p.spread_cost = 0.3;
            p.stop_loss = 1990.0;
            test::engine_of(*w.trading_desk()).restore_position(p);
        }
        for (int i = 0; i < pending; ++i) {
            PendingOrder o;
            o.type = QStringLiteral("buy_limit");
            o.price = 1980.0 - i;
            o.lot_size = 0.01;
            o.time = bench::FIRST_TICK;
            chart->list_pending_order(o);
        }
    }
    void quote(double bid) {
        ChartWidget* chart = w.chart_list().front();
        chart->edit_cursor().last_close_price = bid;
        chart->edit_cursor().current_ask_price = bid + 0.3;
    }
};

void PositionsRefreshInPlace(benchmark::State& state) {
    PanelDesk d(1000, 50);
    d.w.positions_view()->update_positions_table();  // the first refresh builds the rows
    const auto before = d.w.positions_view()->counters();
    for (auto _ : state) d.w.positions_view()->update_positions_table();
    const auto& after = d.w.positions_view()->counters();
    const double n = double(state.iterations());
    state.counters["items_created_per_refresh"] = double(after.items_created - before.items_created) / n;
    state.counters["widgets_created_per_refresh"] = double(after.widgets_created - before.widgets_created) / n;
    state.counters["texts_written_unchanged"] = double(after.texts_written - before.texts_written) / n;
    state.counters["valuations_per_refresh"] = double(after.valuations - before.valuations) / n;
}
BENCHMARK(PositionsRefreshInPlace)->Unit(benchmark::kMillisecond);

// Every tick moves the price: each P/L cell and the total are rewritten in place.
void PositionsRefreshMovingPrice(benchmark::State& state) {
    PanelDesk d(1000, 50);
    d.w.positions_view()->update_positions_table();
    int step = 0;
    for (auto _ : state) {
        d.quote(2001.0 + 0.01 * (++step % 50));
        d.w.positions_view()->update_positions_table();
    }
    state.counters["rebuilds"] = double(d.w.positions_view()->counters().rebuilds - 1);
}
BENCHMARK(PositionsRefreshMovingPrice)->Unit(benchmark::kMillisecond);

// A rebuild (the row count changed) against an in-place pass over the same rows.
void PositionsRebuildRatio(benchmark::State& state) {
    PanelDesk d(1000, 50);
    d.w.positions_view()->update_positions_table();
    QElapsedTimer clock;
    qint64 rebuild_ns = 0;
    qint64 in_place_ns = 0;
    for (auto _ : state) {
        d.w.positions_view()->table()->setRowCount(0);
        clock.start();
        d.w.positions_view()->update_positions_table();
        rebuild_ns += clock.nsecsElapsed();
        clock.start();
        d.w.positions_view()->update_positions_table();
        in_place_ns += clock.nsecsElapsed();
    }
    state.counters["rebuild_ms"] = double(rebuild_ns) / 1e6 / double(state.iterations());
    state.counters["in_place_ms"] = double(in_place_ns) / 1e6 / double(state.iterations());
    state.counters["rebuild_to_in_place"] = in_place_ns > 0 ? double(rebuild_ns) / double(in_place_ns) : 0.0;
}
BENCHMARK(PositionsRebuildRatio)->Unit(benchmark::kMillisecond)->Iterations(5);

// One refresh and the table's repaint in the shown window: in place with the price moved (mode 0),
// rebuilt because the last position came or went (mode 1), or rebuilt because the first one came
// or went, so that every row below it shows another position (mode 2).
void PositionsRefreshWithRepaint(benchmark::State& state) {
    const int rows = int(state.range(0));
    const int mode = int(state.range(1));
    PanelDesk d(rows, 0);
    d.w.resize(1500, 950);
    d.w.show();
    QTableWidget* table = d.w.positions_view()->table();
    // Every tab on the way to the table is the current one.
    for (QWidget* page = table; page && page->parentWidget(); page = page->parentWidget())
        if (auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget()))
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget())) tabs->setCurrentWidget(page);
    QApplication::processEvents();
    d.w.positions_view()->update_positions_table();
    table->viewport()->repaint();
    TradingSystem& engine = test::engine_of(*d.w.trading_desk());
    // The lists a close of the newest or of the oldest position leaves, and the whole one back.
    const std::vector<PositionRecord> full = engine.positions();
    const std::vector<PositionRecord> without_last(full.begin(), full.end() - 1);
    const std::vector<PositionRecord> without_first(full.begin() + 1, full.end());
    int step = 0;
    for (auto _ : state) {
        const bool take = ++step % 2 != 0;
        if (mode == 1 && take)
            engine.replace_positions(without_last);
        else if (mode == 1)
            engine.restore_position(full.back());
        else if (mode == 2 && take)
            engine.replace_positions(without_first);
        else if (mode == 2)
            engine.replace_positions(full);
        else
            d.quote(2001.0 + 0.01 * (step % 50));
        d.w.positions_view()->update_positions_table();
        table->viewport()->repaint();
    }
    state.counters["table_visible"] = table->isVisible() ? 1 : 0;
    static const char* const kinds[] = {" positions, in place", " positions, rebuilt", " positions, rebuilt, rows moved"};
    state.SetLabel(std::to_string(rows) + kinds[mode]);
}
BENCHMARK(PositionsRefreshWithRepaint)
    ->Args({100, 0})->Args({1000, 0})->Args({10000, 0})
    ->Args({100, 1})->Args({1000, 1})->Args({10000, 1})
    ->Args({100, 2})->Args({1000, 2})->Args({10000, 2})
    ->Unit(benchmark::kMillisecond);

void CloseDialogRefresh(benchmark::State& state) {
    PanelDesk d(int(state.range(0)), 0);
    d.w._sync_trading_quotes_from_master_chart();
    CloseConfirmDialog dialog(int(state.range(0)) / 2, d.w.engine(), d.w.chart_list().front(), &d.w, false,
                              &d.w.chart_host());
    dialog.timer->stop();
    for (auto _ : state) dialog.refresh_pnl();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(CloseDialogRefresh)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

TESSARO_WIDGETS_BENCHMARK_MAIN();
