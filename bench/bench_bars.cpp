// Bars: ticks to bars over the loaded tick arrays (whole histories through the pool, short slices
// in one pass), the cost of a limited request against the data length, the in-memory bar cache
// (hit against miss), the coarse cache's memory fast path against its file, and history bars
// across a gap. Tick files are written under /tmp.
#include "bench_support.h"

#include "data/bar_cache.h"
#include "data/bars.h"
#include "data/coarse_cache.h"
#include "data/constants.h"
#include "data/data_processor.h"
#include "data/history_bars.h"
#include "platform/frame/calendar.h"
#include "platform/frame/parquet.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <map>
#include <random>

namespace {

using namespace tessaro;
using frame::Column;
using frame::Frame;
using frame::FramePtr;
using frame::TimeUnit;

constexpr int64_t NS_PER_SECOND = 1'000'000'000;
constexpr int64_t NS_PER_DAY = 86400 * NS_PER_SECOND;

// Sorted ticks about two seconds apart from 2023-01-02 (a Monday), none at the weekend: the
// shape of a loaded tick history.
FramePtr make_ticks(int64_t rows) {
    std::mt19937_64 rng(20240101);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::normal_distribution<double> step(0.0, 1.0);
    std::vector<int64_t> times(static_cast<size_t>(rows));
    const auto n = static_cast<size_t>(rows);
    std::vector<double> bid(n), ask(n), volume(n);
    int64_t t = frame::days_from_civil(2023, 1, 2) * NS_PER_DAY;
    double mid = 1900;
    for (int64_t i = 0; i < rows; ++i) {
        t += int64_t(-std::log(1.0 - uniform(rng)) * 2.0 * NS_PER_SECOND) + 1000;
        const int weekday = int(frame::floor_mod(frame::floor_div(t, NS_PER_DAY) + 3, 7));
        if (weekday >= 5) t = (frame::floor_div(t, NS_PER_DAY) + (7 - weekday)) * NS_PER_DAY;
        mid = std::max(1.0, mid + step(rng) * 0.05);
        times[size_t(i)] = t;
        bid[size_t(i)] = std::round(mid * 100) / 100;
        ask[size_t(i)] = bid[size_t(i)] + 0.25;
        volume[size_t(i)] = double(1 + rng() % 20);
    }
    return Frame::make({Column::from_datetime("datetime", std::move(times), TimeUnit::Nanoseconds),
                        Column::from_float64("bid", std::move(bid)), Column::from_float64("ask", std::move(ask)),
                        Column::from_float64("volume", std::move(volume))});
}

const FramePtr& ticks_of(int64_t rows) {
    static std::map<int64_t, FramePtr> made;
    auto& f = made[rows];
    if (!f) f = make_ticks(rows);
    return f;
}

DateTime last_time(const FramePtr& ticks) {
    return DateTime::from_micros(unit_to_micros(ticks->column("datetime").i64().back(), TimeUnit::Nanoseconds));
}

// Every bar of a timeframe from the first `rows` ticks: whole histories go through the pool,
// slices up to LAZY_THRESHOLD in one pass on the calling thread.
void BM_ResampleAll(benchmark::State& state) {
    const int64_t rows = state.range(0);
    const FramePtr ticks = ticks_of(rows);
    const QString tf = state.range(1) == 0 ? QStringLiteral("M1") : QStringLiteral("H1");
    const auto times = ticks->column("datetime").i64();
    const DateTime end = last_time(ticks);
    int64_t bars = 0;
    for (auto _ : state) {
        const auto out = resample_ticks(ticks, times, tf, end, true, std::nullopt);
        bars = out->height();
        benchmark::DoNotOptimize(out);
    }
    state.counters["bars"] = double(bars);
    state.counters["ticks_per_s"] = benchmark::Counter(double(rows) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(rows > LAZY_THRESHOLD ? "pool" : "one pass");
}
BENCHMARK(BM_ResampleAll)
    ->Args({400'000, 0})
    ->Args({10'000'000, 0})
    ->Args({10'000'000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A limited request (300 M1 bars up to the last tick): the same cost at 1 M and 10 M ticks.
void BM_ResampleLimited(benchmark::State& state) {
    const FramePtr ticks = ticks_of(state.range(0));
    const auto times = ticks->column("datetime").i64();
    const DateTime end = last_time(ticks);
    for (auto _ : state) benchmark::DoNotOptimize(resample_ticks(ticks, times, QStringLiteral("M1"), end, false, 300));
}
BENCHMARK(BM_ResampleLimited)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMicrosecond);

// The bar cache in front of a limited request: a hit (key and look-up) against a miss (key,
// resampling and insertion), as resample_data runs them.
void BM_BarCache(benchmark::State& state) {
    const bool hit = state.range(0) == 1;
    const FramePtr ticks = ticks_of(1'000'000);
    const auto times = ticks->column("datetime").i64();
    const DateTime end = last_time(ticks);
    const QString file = QStringLiteral("/data/XAUUSD.parquet");
    BarCache cache;
    int64_t step = 0;
    for (auto _ : state) {
        // A miss asks for another end time each round.
        const DateTime at = hit ? end : end.add_micros(-(step++ % 100000) * MICROS_PER_SECOND);
        const QString key = create_stable_cache_key(file, QStringLiteral("M5"), at, false, 300);
        FramePtr bars = cache.lookup_cached(key);
        if (!bars) {
            bars = resample_ticks(ticks, times, QStringLiteral("M5"), at, false, 300);
            cache.store_in_cache(key, QStringLiteral("M5"), bars);
        }
        benchmark::DoNotOptimize(bars);
    }
    state.SetLabel(hit ? "hit" : "miss");
}
BENCHMARK(BM_BarCache)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// A chart refresh through the processor: the newest 300 M5 bars up to the last loaded tick of
// a 650 k-tick window, answered by the bar cache after the first call.
void BM_ProcessorRefreshToLastTick(benchmark::State& state) {
    DataProcessor p;
    p.install_ticks(ticks_of(650'000));
    p.set_current_file(QStringLiteral("/data/XAUUSD.parquet"));
    for (auto _ : state) benchmark::DoNotOptimize(p.resample_data(QStringLiteral("M5"), {}, false, 300));
    state.counters["misses"] = double(p.cache_misses());
}
BENCHMARK(BM_ProcessorRefreshToLastTick)->Unit(benchmark::kMicrosecond);

// A tick file under /tmp, written once per run of the program.
QString tick_file(int64_t rows, int64_t row_group) {
    const QString path = QStringLiteral("%1/tessaro-bench-bars-%2.parquet").arg(QDir::tempPath()).arg(rows);
    if (!QFileInfo::exists(path)) {
        frame::parquet::WriteOptions options;
        options.row_group_size = row_group;
        const FramePtr ticks = ticks_of(rows);
        auto us = ticks->column("datetime").i64();
        std::vector<int64_t> micros(us.begin(), us.end());
        for (auto& v : micros) v /= 1000;
        frame::parquet::write_file(
            *ticks->with_column(Column::from_datetime("datetime", std::move(micros), TimeUnit::Microseconds)),
            path.toStdString(), options);
    }
    return path;
}

// The coarse D1 base of the current file from memory (the fast path) and from its cache file.
void BM_CoarseBase(benchmark::State& state) {
    const bool memory = state.range(0) == 1;
    const QString appdata = QDir::tempPath() + QStringLiteral("/tessaro-bench-bars-appdata");
    qputenv("LOCALAPPDATA", appdata.toLocal8Bit());
    const QString file = tick_file(1'000'000, 65536);
    const CoarseInputs inputs;
    auto warm = std::make_shared<CoarseBarCache>();
    warm->publish_current_file(file);
    warm->_load_or_build_coarse_base(QStringLiteral("D1"), std::nullopt, inputs);  // the cache file
    for (auto _ : state) {
        if (memory) {
            benchmark::DoNotOptimize(warm->_load_or_build_coarse_base(QStringLiteral("D1"), std::nullopt, inputs));
        } else {
            CoarseBarCache fresh;  // a new run: the memo and the table are empty
            fresh.publish_current_file(file);
            benchmark::DoNotOptimize(fresh._load_or_build_coarse_base(QStringLiteral("D1"), std::nullopt, inputs));
        }
    }
    state.SetLabel(memory ? "memory" : "cache file");
    QDir(appdata).removeRecursively();
}
BENCHMARK(BM_CoarseBase)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// A daily chart refresh through the processor once the D1 base is in memory: the newest 300
// closed days and the forming one from the loaded ticks, as resample_data answers it.
void BM_ProcessorDailyRefresh(benchmark::State& state) {
    const QString appdata = QDir::tempPath() + QStringLiteral("/tessaro-bench-bars-appdata");
    qputenv("LOCALAPPDATA", appdata.toLocal8Bit());
    ini::IniFile config;
    config.ensure_section(QStringLiteral("Settings"));
    config.set(QStringLiteral("Settings"), QStringLiteral("display_vietnam_time"), QStringLiteral("False"));
    DataProcessor p;
    p.use_settings(&config);
    p.set_current_file(tick_file(1'000'000, 65536));
    p.install_ticks(ticks_of(1'000'000));
    const DateTime end = last_time(p.filtered_data());
    if (p.resample_data(QStringLiteral("D1"), end, true, 300)->height() == 0) return state.SkipWithError("no bars");
    for (auto _ : state) benchmark::DoNotOptimize(p.resample_data(QStringLiteral("D1"), end, true, 300));
    QDir(appdata).removeRecursively();
}
BENCHMARK(BM_ProcessorDailyRefresh)->Unit(benchmark::kMicrosecond);

// 1000 H1 bars before a time that follows a gap longer than the first look-back.
void BM_HistoryAcrossAGap(benchmark::State& state) {
    const QString file = tick_file(1'000'000, 65536);
    const FramePtr ticks = ticks_of(1'000'000);
    const DateTime first = DateTime::from_micros(ticks->column("datetime").i64().front() / 1000);
    const DateTime before = last_time(ticks).add_days(400);
    HistoryScanReport report;
    for (auto _ : state) {
        report = {};
        benchmark::DoNotOptimize(load_history_bars_before(file, {}, first, QStringLiteral("H1"), before, 1000, &report));
    }
    state.counters["tries"] = report.tries;
    state.counters["rows_scanned"] = double(report.rows_scanned);
}
BENCHMARK(BM_HistoryAcrossAGap)->Unit(benchmark::kMillisecond);

}  // namespace

TESSARO_BENCHMARK_MAIN();
