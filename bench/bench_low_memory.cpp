// Low-memory mode holding its memory, through the data processor and the look ahead of a forward
// move as the main window runs them:
//   BM_LowMemoryHolds    a low-memory load of the 10 M-tick source, then 5 looks ahead over the
//                        whole file (a buy whose levels no tick reaches, run on the thread pool as
//                        the window runs a look) and 10 window moves across it: the resident
//                        memory after the load (loaded_mb), after the looks (looks_mb) and after
//                        the moves (moves_mb), each as a ratio to the load's (looks_ratio,
//                        moves_ratio; goal at most 1.5); the rows of the loaded window
//                        (window_rows) and of the largest piece a look read (piece_rows_max);
//                        the mean time of a look (look_ms) and of a move (move_ms).
//                        Resident memory is read as it stands, nothing trimmed for the reading.
// The source is TESSARO_BENCH_TICKS_10M (default /tmp/tessaro_ticks_10m_39d.parquet: 10 M ticks
// over 39 days, written with the build's gen_ticks when missing).
//
// Measured on Linux (glibc 2.36, a shared machine under load), window of 1 049 540 rows:
//   freed buffers kept by the allocator, pieces of up to 8 days (2 100 920 rows):
//     loaded_mb 67.5, looks_mb 1 335 (19.8x the load's), moves_mb 1 750 (25.9x)
//   large buffers handed back at the start, pieces from the density (at most 944 847 rows):
//     loaded_mb 66.3, looks_mb 72.9 (1.10x the load's), moves_mb 96.1 (1.45x)
//   (every freed buffer of 128 KiB or more is unmapped, so the next is faulted in afresh: a look
//   over the whole file takes about 830 ms where it took 480, a window move 76 ms for 44)

#include "app/replay_gap/replay_gap_check.h"
#include "data/data_processor.h"
#include "data/load_window.h"
#include "data/tick_stretch.h"
#include "loader_run.h"

#include "bench_support.h"

#include <QCoreApplication>
#include <QtConcurrent>

#include <chrono>

namespace {

using namespace tessaro;

const QString& source_10m() {
    static const QString path = bench::generated_tick_file(
        qEnvironmentVariableIsSet("TESSARO_BENCH_TICKS_10M") ? qEnvironmentVariable("TESSARO_BENCH_TICKS_10M")
                                                              : QStringLiteral("/tmp/tessaro_ticks_10m_39d.parquet"),
        10'000'000, {QStringLiteral("--gap"), QStringLiteral("0.18")});
    return path;
}

double resident_mb() { return double(bench::resident_kib("VmRSS:")) * 1024.0 / 1e6; }

// The question a forward move over the whole file asks with one buy open whose stop and target no
// tick reaches, as the window asks it.
GapQuestion whole_file_question(DataProcessor& p, const ini::IniFile& config) {
    GapQuestion question;
    GapPosition buy;
    buy.type = QStringLiteral("buy");
    buy.lot = 0.01;
    buy.stop_loss = 0.01;
    buy.take_profit = 1e9;
    question.watch.positions.push_back(buy);
    question.after = *p.global_min_date();
    question.up_to = *p.global_max_date();
    question.ticks.loaded = p.get_tick_arrays(p.filtered_data());
    question.ticks.windowed = p.windowed();
    question.ticks.file = p.current_file().value_or(QString());
    question.ticks.options = tick_source_options(&config);
    question.ticks.stamp = p.source_stamp();
    question.ticks.pieces = p.stretch_pieces();
    return question;
}

void BM_LowMemoryHolds(benchmark::State& state) {
    const QString& path = source_10m();
    if (path.isEmpty()) return state.SkipWithError("no tick file (gen_ticks failed)");
    for (auto _ : state) {
        ini::IniFile config;
        config.ensure_section(QStringLiteral("Settings"));
        config.set(QStringLiteral("Settings"), QStringLiteral("data_mode"), QStringLiteral("low_memory"));
        DataProcessor p;
        p.use_settings(&config);
        if (!bench::load_into_processor(p, path)) return state.SkipWithError("the load failed");
        const double loaded_mb = resident_mb();

        const GapQuestion question = whole_file_question(p, config);
        auto started = std::chrono::steady_clock::now();
        for (int i = 0; i < 5; ++i) {
            const GapAnswer answer = QtConcurrent::run([&question] { return look_ahead(question); }).result();
            if (!answer.clear()) return state.SkipWithError("the look found a crossing or could not read");
        }
        const double look_ms = bench::ms_since(started) / 5.0;
        const double looks_mb = resident_mb();

        // The largest piece a look reads, beside the rows of the loaded window.
        int64_t piece_rows_max = 0;
        const TickStretch stretch{question.ticks.file, question.ticks.options, question.ticks.stamp,
                                  question.after, question.up_to, question.ticks.pieces};
        read_tick_stretch(stretch, [&](const TickArrays& piece) {
            piece_rows_max = std::max<int64_t>(piece_rows_max, piece.size());
            return true;
        });

        const int64_t window_rows = p.filtered_data()->height();
        const int64_t span = p.global_max_date()->micros() - p.global_min_date()->micros();
        started = std::chrono::steady_clock::now();
        for (int i = 1; i <= 10; ++i) {
            const DateTime at = p.global_min_date()->add_micros(span * i / 10);
            p.ensure_window_for_time(at, true);
        }
        const double move_ms = bench::ms_since(started) / 10.0;
        const double moves_mb = resident_mb();

        state.counters["loaded_mb"] = loaded_mb;
        state.counters["looks_mb"] = looks_mb;
        state.counters["moves_mb"] = moves_mb;
        state.counters["looks_ratio"] = looks_mb / loaded_mb;
        state.counters["moves_ratio"] = moves_mb / loaded_mb;
        state.counters["look_ms"] = look_ms;
        state.counters["move_ms"] = move_ms;
        state.counters["window_rows"] = double(window_rows);
        state.counters["piece_rows_max"] = double(piece_rows_max);
    }
}
BENCHMARK(BM_LowMemoryHolds)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

TESSARO_BENCHMARK_MAIN();
