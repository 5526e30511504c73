// Time normalisation and tick-frame normalisation throughput.
#include "bench_support.h"

#include "data/tick_frame.h"
#include "support/datetime_parser.h"
#include "support/time_utils.h"

#include <algorithm>
#include <numeric>
#include <random>

using namespace tessaro;

namespace {

// Measures the conversion of single time values and of a tick frame with a million rows. Inputs
// are built before the timing loop, so that only the normalisation call is timed, and
// DoNotOptimize keeps its result from being optimised away. The main at the end creates the
// application object and runs what the BENCHMARK lines have registered.
void NormalizeTimeNaive(benchmark::State& state) {
    const TimeValue v = DateTime::from_fields(2024, 3, 4, 10, 15, 0, 123);
    for (auto _ : state) benchmark::DoNotOptimize(TimeUtils::normalize_time(v));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(NormalizeTimeNaive);

// Texts: the ISO form must be read without the tolerant parser, the free form needs it; the
// counter shows how many texts reached it.
void NormalizeTimeText(benchmark::State& state, const char* text) {
    const TimeValue v = QString::fromLatin1(text);
    // Taken just before the loop, so the difference below is the total for this run's iterations,
    // not a figure per text.
    const uint64_t before = tolerant_parse_count();
    for (auto _ : state) benchmark::DoNotOptimize(TimeUtils::normalize_time(v));
    state.SetItemsProcessed(state.iterations());
    state.counters["tolerant_parses"] = double(tolerant_parse_count() - before);
}
BENCHMARK_CAPTURE(NormalizeTimeText, iso, "2024-03-04T10:15:00.000000");
BENCHMARK_CAPTURE(NormalizeTimeText, tolerant, "Mon, 4 Mar 2024 10:15:30 +07:00");

frame::FramePtr tick_rows(int64_t n, bool shuffled) {
    std::vector<int64_t> t(static_cast<size_t>(n));
    // One row a microsecond: a million rows cover one second and no time occurs twice.
    std::iota(t.begin(), t.end(), int64_t(1'704'067'200'000'000));
    if (shuffled) std::shuffle(t.begin(), t.end(), std::mt19937_64(7));
    // Sized from t here because t is moved into the frame below. The values are constant, so
    // shuffling the times alone leaves the rows consistent.
    std::vector<double> b(t.size(), 2000.0), a(t.size(), 2000.5), v(t.size(), 1.0);
    using frame::Column;
    return frame::Frame::make({Column::from_datetime("datetime", std::move(t), frame::TimeUnit::Microseconds),
                               Column::from_float64("bid", std::move(b)), Column::from_float64("ask", std::move(a)),
                               Column::from_float64("volume", std::move(v))});
}

void NormalizeTickFrame(benchmark::State& state) {
    const auto input = tick_rows(1'000'000, state.range(0) != 0);
    for (auto _ : state) benchmark::DoNotOptimize(normalize_tick_frame(input));
    state.SetItemsProcessed(state.iterations() * input->height());
    state.SetLabel(state.range(0) ? "shuffled" : "sorted");
}
BENCHMARK(NormalizeTickFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

TESSARO_BENCHMARK_MAIN()
