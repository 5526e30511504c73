// Throughput of the frame operations that run over whole tick histories: time-window group-by
// (eager and streamed), time-unit casts, extremes and distinct counts of a time column, and
// text-time parsing.
#include "bench_support.h"

#include "platform/frame/cast.h"
#include "platform/frame/lazy_frame.h"
#include "platform/frame/ops.h"
#include "platform/frame/window.h"

#include <random>

namespace {

using namespace tessaro::frame;

// The fixed seed gives the same frame on every run. Rows come out in time order, since the clock
// never steps back; a step is under 4 seconds and about 2 on average, so a million ticks span
// roughly 23 days.
FramePtr ticks(int64_t n) {
    std::mt19937_64 rng(1);
    std::vector<int64_t> t(static_cast<size_t>(n));
    std::vector<double> bid(static_cast<size_t>(n)), vol(static_cast<size_t>(n));
    // The cast makes the multiplication 64-bit; the product is far beyond the range of a 32-bit
    // int.
    int64_t now = int64_t(1709251200) * 1'000'000'000;
    for (size_t i = 0; i < t.size(); ++i) {
        now += int64_t(rng() % 4'000'000'000ULL);
        t[i] = now;
        // Prices are drawn independently between 2000.00 and 2099.99, so they jump from tick to
        // tick rather than drift like a market.
        bid[i] = 2000 + double(rng() % 10000) / 100;
        vol[i] = double(rng() % 10);
    }
    return Frame::make({Column::from_datetime("datetime", std::move(t), TimeUnit::Nanoseconds),
                        Column::from_float64("bid", std::move(bid)), Column::from_float64("volume", std::move(vol))});
}

// First and Last depend on row order, and give the open and close because the ticks are in time
// order. Bids of 5, 9, 3 and 7 in one window give open 5, high 9, low 3 and close 7.
const std::vector<Aggregation> OHLCV{{"bid", AggKind::First, "open"}, {"bid", AggKind::Max, "high"},
                                     {"bid", AggKind::Min, "low"},    {"bid", AggKind::Last, "close"},
                                     {"volume", AggKind::Sum, "volume"}};

void BM_GroupByTime(benchmark::State& state) {
    const auto f = ticks(state.range(0));
    // At about one tick every 2 seconds, a one-minute window holds some 30 rows, so this case
    // makes many small groups.
    const auto every = Interval::parse("1m");
    for (auto _ : state) benchmark::DoNotOptimize(group_by_time(f, "datetime", every, OHLCV));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GroupByTime)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_StreamedGroupByTime(benchmark::State& state) {
    const auto f = ticks(state.range(0));
    std::vector<FramePtr> groups;
    // Cuts the rows into consecutive groups. Ten million rows make 39 of them, the last starting
    // at row 9,961,472 with 38,528 rows left.
    for (int64_t at = 0; at < f->height(); at += 262'144) groups.push_back(f->slice(at, 262'144));
    const auto lf = LazyFrame::scan(memory_source({std::make_shared<MemoryPart>("m", groups)}));
    // A day holds about 43,000 ticks, so a group spans around six days and windows often straddle
    // two groups. Their aggregates have to be joined across the cut.
    const auto every = Interval::parse("1d");
    for (auto _ : state) benchmark::DoNotOptimize(lf.group_by_time("datetime", every, OHLCV));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// Wall time is used because the main thread's CPU time would miss work done on other threads.
BENCHMARK(BM_StreamedGroupByTime)->Arg(10'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CastNanosToMicros(benchmark::State& state) {
    const auto f = ticks(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(cast(f->column("datetime"), DataType::datetime(TimeUnit::Microseconds)));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CastNanosToMicros)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_MinMaxTimes(benchmark::State& state) {
    const auto f = ticks(state.range(0));
    // The reference points into the frame, so f has to stay alive for the whole loop.
    const Column& t = f->column("datetime");
    for (auto _ : state) {
        benchmark::DoNotOptimize(min(t));
        benchmark::DoNotOptimize(max(t));
    }
    // Rows are counted once per iteration although two scans run, so the rate is for the pair, min
    // and max together.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MinMaxTimes)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_CountDistinctSortedTimes(benchmark::State& state) {
    const auto f = ticks(state.range(0));
    // Neighbouring times are equal only when a step of zero is drawn, so nearly every row is a
    // distinct value.
    for (auto _ : state) benchmark::DoNotOptimize(n_unique(f->column("datetime")));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CountDistinctSortedTimes)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_ParseTextTimes(benchmark::State& state) {
    // The text is prepared once, outside the timing. Going through microseconds first leaves at
    // most six fractional digits, and the temporary frame lives until the end of this statement,
    // after both casts have read from it.
    const auto text = cast(cast(ticks(state.range(0))->column("datetime"), DataType::datetime(TimeUnit::Microseconds)),
                           DataType::text());
    // The formats differ only in the fraction, so times written with or without one are both
    // covered.
    const std::vector<TimeFormat> formats{TimeFormat("%Y-%m-%d %H:%M:%S"), TimeFormat("%Y-%m-%d %H:%M:%S.%f")};
    for (auto _ : state) benchmark::DoNotOptimize(parse_datetime(text, formats, TimeUnit::Microseconds));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseTextTimes)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace

TESSARO_BENCHMARK_MAIN();
