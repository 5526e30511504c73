// Market data loading, end to end through the real loader thread and the data processor:
//   BM_Load/full_30M, BM_Load/windowed_30M, BM_Load/windowed_30M_3Mwindow, BM_Load/full_650k
//       ticks/s (loaded and of the source) and the resident bytes a loaded tick holds (what
//       releasing the load gives back to the system, per tick)
//   BM_ReplayAcrossWeekends/<target rows>   source reads per 10,000 replay steps over ten weeks
//       of ticks with weekend gaps (Friday 22:00 to Sunday 22:00), 5 ms of replay clock a step
//   BM_GetTickArrays     array builds per 10,000 get_tick_arrays calls after the first
//   BM_CollectTickWindow rows/s of a window read with row-group pruning
// The sources are gen_ticks files (row groups of 262,144 ticks): TESSARO_BENCH_TICKS (default
// /tmp/tessaro_ticks_30m.parquet, 30 M ticks) and /tmp/tessaro_ticks_650k.parquet; missing
// files are written with the build's gen_ticks.
#include "bench_support.h"
#include "loader_run.h"

#include "data/data_processor.h"
#include "data/window_math.h"
#include "support/clock.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#include <cstdlib>

namespace {

using namespace tessaro;

QString generated(const QString& path, int64_t ticks) { return bench::generated_tick_file(path, ticks); }

const QString& source_30m() {
    static const QString path = generated(
        qEnvironmentVariableIsSet("TESSARO_BENCH_TICKS") ? qEnvironmentVariable("TESSARO_BENCH_TICKS")
                                                          : QStringLiteral("/tmp/tessaro_ticks_30m.parquet"),
        30'000'000);
    return path;
}

const QString& source_650k() {
    static const QString path = generated(QStringLiteral("/tmp/tessaro_ticks_650k.parquet"), 650'000);
    return path;
}

ini::IniFile settings(std::initializer_list<std::pair<const char*, QString>> values) {
    ini::IniFile config;
    config.ensure_section(QStringLiteral("Settings"));
    for (const auto& [key, value] : values) config.set(QStringLiteral("Settings"), QString::fromLatin1(key), value);
    return config;
}

const DateTime ANCHOR = DateTime::from_fields(2024, 6, 3, 12);

void BM_Load(benchmark::State& state, const QString& (*source)(), const char* mode, const char* target_rows) {
    const QString& path = source();
    if (path.isEmpty()) return state.SkipWithError("no tick file (gen_ticks failed)");
    const ini::IniFile config = settings({{"data_mode", QString::fromLatin1(mode)},
                                          {"data_window_target_rows", QString::fromLatin1(target_rows)}});
    bench::run_file_loader(path, &config, ANCHOR);  // warm-up: pool threads and file cache
    double held_bytes = 0.0;
    int64_t loaded = 0, total = 0;
    for (auto _ : state) {
        bench::LoaderRun run = bench::run_file_loader(path, &config, ANCHOR);
        state.PauseTiming();
        if (!run.result.success) return state.SkipWithError(run.result.message.toStdString().c_str());
        loaded = run.result.data->height();
        total = run.loader->total_rows;
        // What the loaded ticks and their arrays keep resident: the memory their release gives back.
        const int64_t with_load = bench::resident_bytes();
        run = {};
        held_bytes += double(with_load - bench::resident_bytes());
        state.ResumeTiming();
    }
    state.counters["loaded_ticks"] = double(loaded);
    state.counters["ticks_per_s"] = benchmark::Counter(double(loaded), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["source_ticks_per_s"] =
        benchmark::Counter(double(total), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["resident_bytes_per_tick"] = held_bytes / double(state.iterations()) / double(loaded);
}

BENCHMARK_CAPTURE(BM_Load, full_30M, &source_30m, "full", "650000")->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_CAPTURE(BM_Load, windowed_30M, &source_30m, "low_memory", "650000")->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK_CAPTURE(BM_Load, windowed_30M_3Mwindow, &source_30m, "low_memory", "3000000")->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK_CAPTURE(BM_Load, full_650k, &source_650k, "full", "650000")->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// A processor holding a windowed load of the 30 M source, as the main window's load handler
// leaves it.
struct LoadedProcessor {
    DataProcessor processor;
    ini::IniFile config;

    bool load(const QString& path, const QString& target_rows, const std::optional<DateTime>& anchor) {
        config = settings({{"data_mode", QStringLiteral("low_memory")}, {"data_window_target_rows", target_rows}});
        processor.use_settings(&config);
        return bench::load_into_processor(processor, path, anchor);
    }
};

void BM_ReplayAcrossWeekends(benchmark::State& state, const char* target_rows) {
    const QString& path = source_30m();
    LoadedProcessor loaded;
    const auto first = build_lazy_frame(path, TickSourceOptions{})
                           .aggregate({{frame::ScanAggKind::Min, "datetime", "min"}});
    const DateTime start = DateTime::from_micros(first->column("min").i64()[0]);
    if (!loaded.load(path, QString::fromLatin1(target_rows), start)) return state.SkipWithError("load failed");
    DataProcessor& p = loaded.processor;
    // The replay's times: every tick of the first ten weeks.
    const frame::Scalar lo{frame::DataType::datetime(frame::TimeUnit::Microseconds), start.micros()};
    const frame::Scalar hi{frame::DataType::datetime(frame::TimeUnit::Microseconds), start.add_days(70).micros()};
    const auto times = build_lazy_frame(path, TickSourceOptions{}).filter_between("datetime", lo, hi).collect();
    const auto t = times->column("datetime").i64();

    FixedClock clock(DateTime::from_fields(2024, 1, 1), 1000.0);
    ScopedClock scoped(clock);
    int64_t steps = 0, gaps = 0;
    const int64_t reads_before = p.window_read_count();
    const int64_t moves_before = p.window_generation();
    for (auto _ : state) {
        for (size_t i = 0; i < t.size(); ++i) {
            const DateTime now = DateTime::from_micros(t[i]);
            if (i > 0 && t[i] - t[i - 1] > 40 * MICROS_PER_HOUR) ++gaps;
            if (p.should_reload_window(now)) p.ensure_window_for_time(now, false, QStringLiteral("M1"));
            p.get_tick_arrays();
            clock.advance_seconds(0.005);
            ++steps;
        }
    }
    const double reads = double(p.window_read_count() - reads_before);
    state.counters["steps"] = double(steps);
    state.counters["weekend_gaps"] = double(gaps);
    state.counters["window_days"] = p.window_before_days() + p.window_after_days();
    state.counters["source_reads"] = reads;
    state.counters["window_moves"] = double(p.window_generation() - moves_before);
    state.counters["reads_per_10k_steps"] = reads * 10000.0 / double(steps);
}

BENCHMARK_CAPTURE(BM_ReplayAcrossWeekends, target_650k, "650000")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(BM_ReplayAcrossWeekends, target_60k, "60000")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_GetTickArrays(benchmark::State& state) {
    LoadedProcessor loaded;
    if (!loaded.load(source_30m(), QStringLiteral("650000"), ANCHOR)) return state.SkipWithError("load failed");
    DataProcessor& p = loaded.processor;
    p.get_tick_arrays();
    const int64_t builds_before = p.tick_array_build_count();
    int64_t calls = 0;
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) benchmark::DoNotOptimize(p.get_tick_arrays());
        calls += 10000;
    }
    state.counters["builds_per_10k_calls"] = double(p.tick_array_build_count() - builds_before) * 10000.0 / double(calls);
    state.SetItemsProcessed(calls);
}
BENCHMARK(BM_GetTickArrays);

void BM_CollectTickWindow(benchmark::State& state) {
    LoadedProcessor loaded;
    if (!loaded.load(source_30m(), QStringLiteral("650000"), ANCHOR)) return state.SkipWithError("load failed");
    DataProcessor& p = loaded.processor;
    int64_t rows = 0, k = 0;
    const double span_days = DateTime::seconds_between(*p.global_max_date(), *p.global_min_date()) / 86400.0;
    for (auto _ : state) {
        // Centres spread over the source, so that each read meets other row groups.
        const DateTime center = shift_days(*p.global_min_date(), span_days * double((k++ * 7) % 100) / 100.0);
        const TickFrame w = p._collect_tick_window(center);
        rows += w ? w->height() : 0;
    }
    state.counters["rows_per_window"] = double(rows) / double(state.iterations());
    state.counters["rows_per_s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CollectTickWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

TESSARO_BENCHMARK_MAIN();
