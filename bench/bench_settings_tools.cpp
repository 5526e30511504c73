// The practice-session report's rows when the sessions and the trades both double: the close
// times are sorted once and each window found by bisection, so the time about doubles (a scan
// of every trade per session would make it four times). Also the whole page at the largest size.

#include "bench_support.h"
#include "reports/training_report.h"
#include "trading/currency_converter.h"
#include "trading/records.h"

#include <QVariantMap>

#include <vector>

namespace tessaro {
namespace {

constexpr int TRADES_PER_SESSION = 4;

struct Fixture {
    QVariantList sessions;
    std::vector<ClosedTradeRecord> trades;
};

// `count` one-hour sessions a day apart, with TRADES_PER_SESSION trades in each and as many
// between them; the history is in closing order, as trading writes it.
Fixture fixture(int count) {
    Fixture f;
    const DateTime first = DateTime::from_fields(2024, 1, 1, 9);
    for (int i = 0; i < count; ++i) {
        const DateTime start = first.add_days(i);
        f.sessions << QVariantMap{{"start", start.to_qstring()}, {"end", start.add_seconds(3600).to_qstring()},
                                  {"mode", "Dễ"}, {"trades", TRADES_PER_SESSION}, {"wins", 2}, {"win_rate", 50.0},
                                  {"profit", 10.0}};
        for (int k = 0; k < 2 * TRADES_PER_SESSION; ++k) {
            ClosedTradeRecord t;
            t.real_close_time = start.add_seconds(600.0 * (k + 1));
            t.profit = (k % 3 == 0 ? -1.0 : 1.0) * (k + 1);
            f.trades.push_back(t);
        }
    }
    return f;
}

void TrainingReportRows(benchmark::State& state) {
    const Fixture f = fixture(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(training_report_rows(f.sessions, f.trades));
    state.counters["sessions"] = double(f.sessions.size());
    state.counters["trades"] = double(f.trades.size());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(TrainingReportRows)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond)->Complexity();

void TrainingReportPage(benchmark::State& state) {
    const Fixture f = fixture(int(state.range(0)));
    const CurrencyConverter converter;
    for (auto _ : state)
        benchmark::DoNotOptimize(build_training_report(training_report_rows(f.sessions, f.trades), converter, QString()));
    state.counters["sessions"] = double(f.sessions.size());
}
BENCHMARK(TrainingReportPage)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessaro

TESSARO_BENCHMARK_MAIN()
