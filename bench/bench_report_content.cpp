// The master report's content over many trades: all sections and panels together at 1k and 10k
// trades (build time should grow about tenfold: sorts and linear passes only), the length of the
// distribution chart's data against the trade count at 10k and 100k (bounded: never more than
// 799 bars), and the equity chart's HTML bytes per merged event (one point per event).
#include "bench_records.h"
#include "bench_support.h"

#include "reports/master_report.h"
#include "reports/report_content.h"
#include "trading/currency_converter.h"

#include <random>

using namespace tessaro;

namespace {

// Owns the records that the report inputs and contexts below refer to by address, so an Account
// has to outlive them, and its vectors must not change once those addresses are taken.
struct Account {
    std::vector<ClosedTradeRecord> trades;
    std::vector<FundingRecord> funding;
};

// The generator is seeded with 7 on each call, so its random sequence does not differ from run to
// run and a change in timing comes from the code, not from other draws.
Account account(int count) {
    std::mt19937 random(7);
    const DateTime start = DateTime::from_fields(2023, 1, 2, 8);
    Account a;
    a.trades.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        ClosedTradeRecord t = bench::sample_history_trade(random, i, start);
        t.real_close_time = t.close_time;
        // Every fiftieth trade gets a batch id, and dividing by 100 makes two of them share it:
        // trades 0 and 50 are in batch-0, trades 100 and 150 in batch-1.
        if (i % 50 == 0) t.stopout_batch_id = QStringLiteral("batch-%1").arg(i / 100);
        a.trades.push_back(std::move(t));
    }
    a.funding.push_back(bench::sample_deposit(10000.0, start));
    return a;
}

void AllSections(benchmark::State& state) {
    const Account a = account(int(state.range(0)));
    const CurrencyConverter usd;
    MasterReportInput in;
    in.trade_history = &a.trades;
    in.funding_history = &a.funding;
    // Computed once, before the loop, and handed out by the callback below whatever filters it is
    // given, so the cost of working out the metrics stays out of the measured time.
    const PerformanceMetrics metrics = get_performance_metrics(MetricsSource{a.trades, a.funding, std::nullopt, std::nullopt});
    in.metrics = [&metrics](const NoteFilters&) { return metrics; };
    in.converter = &usd;
    in.chart_library = QString();
    qsizetype bytes = 0;
    for (auto _ : state) bytes = analyze_metrics(in).size();
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["report_chars_per_trade"] = double(bytes) / double(state.range(0));
}
BENCHMARK(AllSections)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The pointers in filtered lead into a.trades. A copied Sections would still point at the trades
// of the one it was copied from, so build it in place and leave the trades alone afterwards.
struct Sections {
    Account a;
    PerformanceMetrics metrics;
    CurrencyConverter usd;
    ReportTrades filtered;
    ProfitList profits;
    MasterReportSections sections = default_master_report_sections();
    explicit Sections(int count) : a(account(count)) {
        metrics = get_performance_metrics(MetricsSource{a.trades, a.funding, std::nullopt, std::nullopt});
        for (const auto& t : a.trades) filtered.push_back(&t);
        profits = filtered_profit_list(filtered);
    }
    ReportContext context() const {
        return ReportContext{metrics, usd, usd.symbol(), 1.0, 2, {}, filtered, profits, &a.funding, {}, {}};
    }
};

void DistributionChartData(benchmark::State& state) {
    const Sections s(int(state.range(0)));
    const ReportContext ctx = s.context();
    QString html;
    for (auto _ : state) html = report_distribution_section(ctx, s.sections);
    const qsizetype from = html.indexOf(QStringLiteral("const profits = ["));
    // Cuts from the marker to the first closing bracket after it. Bars are then the commas plus
    // one: "[5,8,2" has two commas and gives 3, which holds for a list that is not empty.
    const QString data = html.mid(from, html.indexOf(QLatin1Char(']'), from) - from);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["bars"] = double(data.count(QLatin1Char(',')) + 1);
    state.counters["bars_per_trade"] = double(data.count(QLatin1Char(',')) + 1) / double(state.range(0));
}
BENCHMARK(DistributionChartData)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void EquityChartBytes(benchmark::State& state) {
    const Sections s(int(state.range(0)));
    const ReportContext ctx = s.context();
    QString html;
    for (auto _ : state) html = report_equity_section(ctx, s.sections);
    const AccountEquity curve = account_equity(ctx);
    const qsizetype from = html.indexOf(QStringLiteral("<div class=\"chart-container\""));
    // The slice runs from the chart's container to the end of its script, so fixed markup counts
    // too and is spread over the events.
    const qsizetype to = html.indexOf(QStringLiteral("</script>"), from);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["events"] = double(curve.equity.size());
    state.counters["chart_bytes_per_event"] = double(html.mid(from, to - from).toUtf8().size()) / double(curve.equity.size());
}
BENCHMARK(EquityChartBytes)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

TESSARO_BENCHMARK_MAIN()
