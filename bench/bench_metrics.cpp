// Performance statistics: trades per second of a whole computation over 10k and 100k trades (the
// time should grow with the trades, about 10 times for 10 times the trades), with and without a
// note filter, and the note table over 10k and 20k distinct notes (about twice the time).
#include "bench_records.h"
#include "bench_support.h"

#include "trading/performance_metrics.h"
#include "trading/performance_metrics_p.h"

#include <random>

using namespace tessaro;

namespace {

// A trader's history: monthly deposits, a withdrawal now and then, trades a few minutes apart
// with stops, take-profits, emotion tags and a handful of notes, and an occasional stop-out batch.
struct SampleHistory {
    std::vector<ClosedTradeRecord> trades;
    std::vector<FundingRecord> funding;

    SampleHistory(int trade_count, int distinct_notes) {
        std::mt19937 random(20240101);
        const DateTime start = DateTime::from_fields(2023, 1, 2, 8);
        const QString tags[] = {QStringLiteral("[😇 Tự tin] "), QStringLiteral("[😡 Cay cú] "), QString(),
                                QStringLiteral("[FOMO] ")};
        for (int i = 0; i < trade_count; ++i) {
            const DateTime close = start.add_micros(int64_t(i) * 7 * MICROS_PER_MINUTE);
            if (i % 500 == 0) {
                FundingRecord deposit;
                deposit.type = QStringLiteral("Nạp vốn");
                deposit.amount = 5000.0;
                deposit.time = close.add_micros(-MICROS_PER_MINUTE);
                funding.push_back(deposit);
            }
            if (i % 1700 == 1699) {
                FundingRecord withdrawal;
                withdrawal.type = QStringLiteral("Rút vốn");
                withdrawal.amount = -800.0;
                withdrawal.time = close.add_micros(MICROS_PER_MINUTE);
                funding.push_back(withdrawal);
            }
            ClosedTradeRecord t = bench::random_closed_trade(random, i, -1900);
            const bool buy = *t.type == QLatin1String("buy");
            t.close_price = *t.open_price + (buy ? 1 : -1) * *t.profit / (*t.lot_size * 100);
            t.spread_cost = 0.2;
            t.close_time = close;
            t.open_note = tags[random() % 4] + QStringLiteral("Setup %1").arg(i % distinct_notes);
            t.close_note = random() % 4 ? QString() : QStringLiteral("Đóng do SL");
            if (i % 997 == 0 && i + 2 < trade_count) t.stopout_batch_id = QStringLiteral("batch-%1").arg(i);
            trades.push_back(std::move(t));
        }
    }
    MetricsSource source() const { return MetricsSource{trades, funding, 100.0, QStringLiteral("/data/XAUUSD.parquet")}; }
};

void PerformanceMetricsWhole(benchmark::State& state) {
    const SampleHistory history(int(state.range(0)), 40);
    for (auto _ : state) benchmark::DoNotOptimize(get_performance_metrics(history.source()));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetLabel("items = trades");
}
BENCHMARK(PerformanceMetricsWhole)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void PerformanceMetricsFiltered(benchmark::State& state) {
    const SampleHistory history(int(state.range(0)), 40);
    NoteFilters filters;
    filters.open_note_filter = std::vector<QString>{};
    for (int i = 0; i < 40; i += 2) filters.open_note_filter->push_back(QStringLiteral("Setup %1").arg(i));
    filters.open_note_filter->push_back(QString());
    for (auto _ : state) benchmark::DoNotOptimize(get_performance_metrics(history.source(), filters));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetLabel("items = trades");
}
BENCHMARK(PerformanceMetricsFiltered)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The note table alone, every trade with a note of its own.
void NoteBreakdownDistinctNotes(benchmark::State& state) {
    const int notes = int(state.range(0));
    const SampleHistory history(notes, notes);
    detail::Balances balances = detail::collect_balances(history.source());
    detail::build_equity_curve(balances);
    detail::TradeStatsFrame table = detail::build_trade_table(history.trades, {});
    detail::add_stop_and_risk_columns(table, balances);
    for (auto _ : state) benchmark::DoNotOptimize(detail::note_breakdown(table, {}));
    state.SetItemsProcessed(state.iterations() * notes);
    state.SetLabel("items = distinct notes");
}
BENCHMARK(NoteBreakdownDistinctNotes)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

TESSARO_BENCHMARK_MAIN()
