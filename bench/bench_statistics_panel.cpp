// The statistics page over 100k closed trades: the page's own time (grid, per-note table, curve
// and cards) against the metrics it draws from (the page should be the minor share); the fill
// with the table's updates off against on; a refill of the note filters against the number of
// restored ticks (one narrowing per refill, so the time should barely grow); and hover events per
// second at 100k curve events against 100 (about equal: the card is found by position).
#include "bench_records.h"
#include "bench_support.h"

#include "app/statistics/equity_curve.h"
#include "app/statistics/note_filters.h"
#include "app/statistics/stats_panel.h"
#include "app/statistics/stats_panel_services.h"
#include "platform/plot/layout_widget.h"
#include "trading/currency_converter.h"
#include "trading/trading_system.h"
#include "widgets/checkable_combo_box.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTableWidget>

#include <random>

using namespace tessaro;

namespace {

struct History {
    std::vector<ClosedTradeRecord> trades;
    std::vector<FundingRecord> funding;

    explicit History(int count) {
        std::mt19937 random(7);
        const DateTime start = DateTime::from_fields(2023, 1, 2, 8);
        funding.push_back(bench::sample_deposit(100000.0, start));
        for (int i = 0; i < count; ++i) {
            ClosedTradeRecord t = bench::sample_history_trade(random, i, start);
            t.close_note = i % 3 ? QString() : QStringLiteral("Exit %1").arg(i % 25);
            trades.push_back(std::move(t));
        }
    }
    MetricsSource source() const { return MetricsSource{trades, funding, 100.0, QStringLiteral("/data/XAUUSD.parquet")}; }
};

const History& history_100k() {
    static const History h(100000);
    return h;
}

// The page's own time and the metrics' time per refresh, in ms, and their ratio.
void PanelShareOfRefresh(benchmark::State& state) {
    const History& h = history_100k();
    TradingSystem engine(QStringLiteral("XAUUSD"));
    engine.replace_trade_history(h.trades);
    engine.replace_funding_history(h.funding);
    NullStatsPanelServices services;
    QWidget window;
    auto* panel = new StatsPanel(engine, services, &window);
    double metrics_ms = 0;
    double total_ms = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(engine.get_performance_metrics({}));
        metrics_ms += double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        panel->update_stats(true, {});
        total_ms += double(timer.nsecsElapsed()) / 1e6;
    }
    const double n = double(state.iterations());
    state.counters["metrics_ms"] = metrics_ms / n;
    state.counters["panel_own_ms"] = (total_ms - metrics_ms) / n;
    state.counters["panel_share"] = (total_ms - metrics_ms) / total_ms;
}
BENCHMARK(PanelShareOfRefresh)->Unit(benchmark::kMillisecond)->Iterations(5);

// The grid and per-note rows written into a shown table, updates off (1) or on (0).
void FillWithUpdates(benchmark::State& state) {
    const CurrencyConverter usd;
    const StatsFormatters fmt([&usd] { return &usd; });
    const PerformanceMetrics metrics = get_performance_metrics(history_100k().source());
    const std::vector<StatsEntry> entries = stats_entries(metrics, fmt, usd.code());
    QTableWidget table;
    table.resize(1200, 800);
    table.show();
    QApplication::processEvents();
    const bool off = state.range(0) == 1;
    for (auto _ : state) {
        table.setRowCount(0);
        table.setUpdatesEnabled(!off);
        fill_stats_grid(&table, entries);
        table.setUpdatesEnabled(!off);  // the grid switches them off itself; the rule is tested here
        for (int i = 0; i < 20; ++i) add_note_comparison_rows(&table, metrics, fmt);
        table.setUpdatesEnabled(true);
        QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(entries.size()));
}
BENCHMARK(FillWithUpdates)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(10);

// One refill at 100k trades with k ticks to restore on each side.
void RefillWithRestoredTicks(benchmark::State& state) {
    const History& h = history_100k();
    CheckableComboBox open;
    CheckableComboBox close;
    QObject::connect(qobject_cast<QStandardItemModel*>(open.model()), &QStandardItemModel::itemChanged,
                     [&] { sync_note_filter(&open, &close, true, &h.trades); });
    QObject::connect(qobject_cast<QStandardItemModel*>(close.model()), &QStandardItemModel::itemChanged,
                     [&] { sync_note_filter(&close, &open, false, &h.trades); });
    refresh_note_filters(&open, &close, &h.trades);
    const int ticks = int(state.range(0));
    auto* model = qobject_cast<QStandardItemModel*>(open.model());
    open._block_item_logic = true;
    for (int r = 3; r < 3 + ticks && r < open.count(); ++r) model->item(r)->setCheckState(Qt::Checked);
    open._block_item_logic = false;
    for (auto _ : state) refresh_note_filters(&open, &close, &h.trades);
    state.counters["ticks"] = double(ticks);
}
BENCHMARK(RefillWithRestoredTicks)->Arg(0)->Arg(5)->Arg(40)->Unit(benchmark::kMillisecond)->Iterations(5);

// Mouse moves over a curve of n events.
void HoverMoves(benchmark::State& state) {
    const int n = int(state.range(0));
    std::vector<ClosedTradeRecord> trades(history_100k().trades.begin(), history_100k().trades.begin() + n);
    const CurrencyConverter usd;
    const StatsFormatters fmt([&usd] { return &usd; });
    QTableWidget table;
    table.setColumnCount(4);
    add_equity_curve_rows(&table, trades, {}, false, usd, fmt);
    auto* chart = qobject_cast<plot::PlotWidget*>(table.cellWidget(1, 0));
    if (!chart) {
        state.SkipWithError("no curve");
        return;
    }
    table.resize(1200, 400);
    table.show();
    QApplication::processEvents();
    int x = 0;
    for (auto _ : state) {
        const QPointF at(10 + (x++ % (chart->width() - 20)), chart->height() / 2);
        QMouseEvent move(QEvent::MouseMove, at, chart->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(chart->viewport(), &move);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(HoverMoves)->Arg(100)->Arg(100000)->Iterations(2000);

}  // namespace

TESSARO_WIDGETS_BENCHMARK_MAIN();
