// Parquet decoding and writing throughput on a tick file (datetime, bid, ask, volume):
//   BM_DecodeRowGroup   one row group on one thread (rows/s)
//   BM_ReadFile         the whole file, row groups on all cores
//   BM_Write            writing ticks with zstd
// The file is 10 M synthetic ticks written by our writer (zstd, row groups of 262,144 rows, as
// Polars writes by default); TESSARO_BENCH_PARQUET=<file> measures another tick file instead.
#include "bench_support.h"

#include "platform/frame/parquet.h"

#include <QDir>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
#include <random>

namespace {

using namespace tessaro::frame;

constexpr int64_t TICKS = 10'000'000;
// At this size the 10,000,000 generated ticks make 38 full groups and a last one of 38,528 rows.
constexpr int64_t ROW_GROUP_ROWS = 262'144;

// Ticks as a feed records them: milliseconds apart with gaps, prices on a 0.01 grid.
FramePtr make_ticks(int64_t n) {
    // The fixed seed gives the same ticks on each run, so timings and file sizes can be compared
    // between runs.
    std::mt19937_64 rng(20240103);
    std::exponential_distribution<double> gap(1.0 / 350.0);
    std::normal_distribution<double> step(0.0, 1.0);
    std::uniform_int_distribution<int> spread(15, 40), lots(1, 12);
    std::vector<int64_t> t(static_cast<size_t>(n));
    std::vector<double> bid(static_cast<size_t>(n)), ask(static_cast<size_t>(n)), volume(static_cast<size_t>(n));
    int64_t now_us = 1'704'240'000'000'000;
    int64_t cents = 200'000;
    for (int64_t i = 0; i < n; ++i) {
        // The gap has a mean of 350 ms and is cut to whole milliseconds; the added 1 keeps it
        // above zero, so the times rise strictly.
        now_us += (1 + int64_t(gap(rng))) * 1000;
        // The price walks in whole cents and is divided by 100 only when stored, so rounding
        // errors do not add up and the bid stays on the grid; 200,000 is 2000.00.
        cents += int64_t(std::lround(step(rng) * 3.0));
        t[size_t(i)] = now_us;
        bid[size_t(i)] = double(cents) / 100.0;
        ask[size_t(i)] = double(cents + spread(rng)) / 100.0;
        volume[size_t(i)] = double(lots(rng));
    }
    return Frame::make({Column::from_datetime("datetime", std::move(t), TimeUnit::Microseconds),
                        Column::from_float64("bid", std::move(bid)), Column::from_float64("ask", std::move(ask)),
                        Column::from_float64("volume", std::move(volume))});
}

struct TickFile {
    QTemporaryDir dir;
    std::string path;
    TickFile() {
        // A given file is used as it stands and nothing is generated. Otherwise the file lies in
        // dir, which deletes it when this object is destroyed.
        if (const char* given = std::getenv("TESSARO_BENCH_PARQUET")) {
            path = given;
            return;
        }
        path = QDir(dir.path()).filePath("ticks.parquet").toStdString();
        parquet::WriteOptions options;
        options.row_group_size = ROW_GROUP_ROWS;
        parquet::write_file(*make_ticks(TICKS), path, options);
    }
};

// The file is prepared on the first call and kept until the program ends, so the benchmarks that
// read it share one file and pay for it once.
const TickFile& tick_file() {
    static const TickFile file;
    return file;
}

// The indices follow the order of the names, not that of the schema. A name the schema lacks is
// left out without an error.
std::vector<int> tick_columns(const parquet::Reader& r) {
    std::vector<int> columns;
    for (const char* name : {"datetime", "bid", "ask", "volume"})
        for (size_t i = 0; i < r.info().schema.size(); ++i)
            if (r.info().schema[i].name == name) columns.push_back(int(i));
    return columns;
}

void BM_DecodeRowGroup(benchmark::State& state) {
    const auto reader = parquet::Reader::open(tick_file().path);
    const std::vector<int> columns = tick_columns(*reader);
    const int groups = int(reader->info().row_groups.size());
    int g = 0;
    int64_t rows = 0;
    for (auto _ : state) {
        const FramePtr f = reader->read_row_group(g, columns);
        benchmark::DoNotOptimize(f.get());
        // Rows are summed from each frame because the groups can differ in height, the last one
        // above all.
        rows += f->height();
        g = (g + 1) % groups;
    }
    state.SetItemsProcessed(rows);
    state.counters["rows_per_group"] = double(reader->info().num_rows) / groups;
}
BENCHMARK(BM_DecodeRowGroup)->Unit(benchmark::kMillisecond);

void BM_ReadFile(benchmark::State& state) {
    int64_t rows = 0;
    for (auto _ : state) {
        const FramePtr f = parquet::read_file(tick_file().path, {"datetime", "bid", "ask", "volume"});
        benchmark::DoNotOptimize(f.get());
        rows += f->height();
    }
    state.SetItemsProcessed(rows);
}
// Real time is used because the decoding runs on several threads, whose work the CPU time of the
// calling thread would not show.
BENCHMARK(BM_ReadFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Write(benchmark::State& state) {
    const FramePtr ticks = make_ticks(state.range(0));
    QTemporaryDir dir;
    const std::string path = QDir(dir.path()).filePath("w.parquet").toStdString();
    parquet::WriteOptions options;
    options.row_group_size = ROW_GROUP_ROWS;
    for (auto _ : state) parquet::write_file(*ticks, path, options);
    state.SetItemsProcessed(state.iterations() * ticks->height());
    // 32 is the uncompressed size of a row, four columns of 8 bytes, so the rate refers to the raw
    // data and not to the bytes that reach the disk.
    state.SetBytesProcessed(state.iterations() * ticks->height() * 32);
}
BENCHMARK(BM_Write)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

TESSARO_BENCHMARK_MAIN();
