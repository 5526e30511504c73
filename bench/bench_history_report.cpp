// The history tables, the CSV export and the master report over many closed trades: rows per
// second of a forced rebuild at 10k and 100k records (about the same rate: one pass), the items an
// unforced call with an unchanged count writes (zero), CSV records per second and bytes per trade,
// and report trades per second at 1k and 10k with the statistics calls per report (one) and the
// report bytes per filtered trade above the fixed head.
#include "bench_records.h"
#include "bench_support.h"
#include "bench_window_desk.h"
#include "common/desk_seam.h"

#include "app/history/history_panel.h"
#include "reports/history_csv.h"
#include "reports/master_report.h"
#include "trading/currency_converter.h"

#include <QApplication>

#include <random>

using namespace tessaro;

namespace {

std::vector<ClosedTradeRecord> trades(int count) {
    std::mt19937 random(11);
    const DateTime start = DateTime::from_fields(2023, 1, 2, 8);
    std::vector<ClosedTradeRecord> out;
    out.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        ClosedTradeRecord t = bench::sample_history_trade(random, i, start);
        t.real_close_time = t.close_time;
        out.push_back(std::move(t));
    }
    return out;
}

void HistoryRebuild(benchmark::State& state) {
    bench::Desk desk(10);
    VavororeZiz& w = *desk.window;
    test::engine_of(*w.trading_desk()).replace_trade_history(trades(int(state.range(0))));
    HistoryPanel& panel = *w.history_view();
    for (auto _ : state) panel.update_history_table(true);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    const long long before = panel.items_written();
    panel.update_history_table();
    state.counters["unforced_items_written"] = double(panel.items_written() - before);
}
BENCHMARK(HistoryRebuild)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

void CsvExport(benchmark::State& state) {
    const auto history = trades(int(state.range(0)));
    const CurrencyConverter usd;
    const PerformanceMetrics metrics;
    const HistoryCsvInput input{history, QStringLiteral("XAUUSD"), usd, metrics};
    qsizetype bytes = 0;
    for (auto _ : state) bytes = history_csv_bytes(*history_csv_records(input, HistoryExportType::History)).size();
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["bytes_per_trade"] = double(bytes) / double(state.range(0));
}
BENCHMARK(CsvExport)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

qsizetype report_size(const std::vector<ClosedTradeRecord>& history, const std::vector<FundingRecord>& funding,
                      int& metric_calls) {
    const CurrencyConverter usd;
    MasterReportInput in;
    in.trade_history = &history;
    in.metrics = [&](const NoteFilters& filters) {
        ++metric_calls;
        return get_performance_metrics(MetricsSource{history, funding, 100.0, std::nullopt}, filters);
    };
    in.converter = &usd;
    in.chart_library = QString();
    return analyze_metrics(in).size();
}

void ReportBuild(benchmark::State& state) {
    const auto history = trades(int(state.range(0)));
    FundingRecord deposit;
    deposit.amount = 100000.0;
    deposit.time = DateTime::from_fields(2023, 1, 1);
    const std::vector<FundingRecord> funding{deposit};
    int calls = 0;
    qsizetype size = 0;
    for (auto _ : state) size = report_size(history, funding, calls);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["statistics_calls_per_report"] = double(calls) / double(state.iterations());
    int one_call = 0;
    const qsizetype head = report_size({history.front()}, funding, one_call);
    state.counters["bytes_per_trade_above_head"] = double(size - head) / double(state.range(0) - 1);
}
BENCHMARK(ReportBuild)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

TESSARO_WIDGETS_BENCHMARK_MAIN();
