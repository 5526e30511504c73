// Practice sessions: the distinct calendar dates of a large tick frame (the plain jump's day
// list) and the selection of a session's trades over 10 k and 100 k closed trades, both from
// typed records and from a stored history whose close times are text.

#include "bench_support.h"
#include "platform/frame/frame.h"
#include "support/json.h"
#include "trading/records.h"
#include "training/practice_session.h"
#include "training/random_points.h"

#include <string>
#include <vector>

namespace tessaro {
namespace {

void BM_DistinctDates(benchmark::State& state) {
    const auto rows = size_t(state.range(0));
    std::vector<int64_t> times(rows);
    // About 25 ticks a second over a little more than four days.
    const int64_t start_ns = DateTime::from_fields(2024, 1, 1).micros() * 1000;
    for (size_t i = 0; i < rows; ++i) times[i] = start_ns + int64_t(i) * 37'000'000;
    const TickFrame ticks =
        frame::Frame::make({frame::Column::from_datetime("datetime", std::move(times), frame::TimeUnit::Nanoseconds)});
    for (auto _ : state) benchmark::DoNotOptimize(distinct_dates(ticks));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(rows));
    state.SetLabel("ticks");
}
BENCHMARK(BM_DistinctDates)->Arg(10'000'000)->Unit(benchmark::kMillisecond);

std::vector<ClosedTradeRecord> history_of(size_t count) {
    std::vector<ClosedTradeRecord> out(count);
    DateTime t = DateTime::from_fields(2024, 1, 1);
    for (size_t i = 0; i < count; ++i) {
        out[i].profit = double(int(i % 7) - 3);
        out[i].type = i % 2 ? QStringLiteral("sell") : QStringLiteral("buy");
        out[i].real_close_time = t;
        t = t.add_seconds(61);
    }
    return out;
}

void BM_SessionTrades(benchmark::State& state) {
    const std::vector<ClosedTradeRecord> history = history_of(size_t(state.range(0)));
    const DateTime start = *history[history.size() / 2].real_close_time;
    const DateTime end = start.add_seconds(3600);
    for (auto _ : state) benchmark::DoNotOptimize(session_figures(select_session_trades(history, start, end)));
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
    state.SetLabel("trades");
}
BENCHMARK(BM_SessionTrades)->Arg(10'000)->Arg(100'000);

// The stored history read back (close times as text) and then selected.
void BM_SessionTradesFromText(benchmark::State& state) {
    const std::vector<ClosedTradeRecord> history = history_of(size_t(state.range(0)));
    std::string text = "[";
    for (size_t i = 0; i < history.size(); ++i) {
        if (i) text += ',';
        text += "{\"type\":\"" + history[i].type->toStdString() + "\",\"profit\":" + std::to_string(*history[i].profit) +
                ",\"real_close_time\":\"" + history[i].real_close_time->isoformat(' ') + "\"}";
    }
    text += "]";
    const json::Document doc = json::parse(text);
    const DateTime start = *history[history.size() / 2].real_close_time;
    const DateTime end = start.add_seconds(3600);
    for (auto _ : state) {
        const std::vector<ClosedTradeRecord> read = trades_from_json(doc);
        benchmark::DoNotOptimize(session_figures(select_session_trades(read, start, end)));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
    state.SetLabel("trades");
}
BENCHMARK(BM_SessionTradesFromText)->Arg(10'000)->Arg(100'000);

}  // namespace
}  // namespace tessaro

TESSARO_BENCHMARK_MAIN()
