// Data centre: the newer-data check of a server-table refill over an unchanged disk (MB hashed
// per refill with the digest cache, against the uncached cost per MiB of newest parts), and the
// user-file import's pipeline (CSV read, time normalisation, the loader's strict check, the zstd
// Parquet write) in rows per second, with the peak resident memory against the CSV size.

#include "bench_support.h"
#include "data/tick_source.h"
#include "datasets/data_centre_rules.h"
#include "platform/frame/csv.h"
#include "platform/frame/lazy_frame.h"
#include "platform/frame/parquet.h"
#include "support/time_utils.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fstream>
#include <string>

namespace tessaro {
namespace {

// With one 16 MiB part per dataset, a refill that starts with an empty cache has 8 * 16 = 128 MiB
// of parts to hash.
constexpr int DATASETS = 8;
constexpr int PART_MIB = 16;

// Entry d of descriptors and of metas describe the same dataset, and refill() pairs them by that
// index. The sha256 in each meta is computed from the very bytes written to the part, so disk and
// server entry agree.
struct Disk {
    QTemporaryDir dir;
    std::vector<QString> descriptors;
    std::vector<json::Document> metas;
    Disk() {
        const QByteArray block(1 << 20, 'x');
        for (int d = 0; d < DATASETS; ++d) {
            const QString symbol = QStringLiteral("SYM%1").arg(d);
            QDir(dir.path()).mkpath(symbol + "/parts");
            const QString descriptor = dir.filePath(symbol + "/" + symbol + "__TESSARO.ksdt");
            // The temporary closes at the end of the statement and leaves an empty descriptor
            // file; the dataset's file list exists only in metas.
            QFile(descriptor).open(QIODevice::WriteOnly);
            QFile part(dir.filePath(symbol + "/parts/2024-05.parquet"));
            part.open(QIODevice::WriteOnly);
            QCryptographicHash hash(QCryptographicHash::Sha256);
            for (int m = 0; m < PART_MIB; ++m) {
                part.write(block);
                hash.addData(block);
            }
            descriptors.push_back(descriptor);
            metas.push_back(json::parse(R"({"files":[{"file":"2024-05.parquet","period":"2024-05","sha256":")" +
                                        hash.result().toHex().toStdString() + "\"}]}"));
        }
    }
};

// Built on first use and shared by both refill benchmarks, so the parts are written once per
// process.
Disk& disk() {
    static Disk d;
    return d;
}

// The cache is the caller's: passing the same one again keeps its digests between refills, passing
// a new one drops them.
void refill(PartDigestCache& cache) {
    for (int d = 0; d < DATASETS; ++d)
        benchmark::DoNotOptimize(server_has_newer_data(disk().descriptors[size_t(d)], &disk().metas[size_t(d)], cache));
}

void BM_RefillUnchangedDisk(benchmark::State& state) {
    PartDigestCache cache;
    refill(cache);  // the opening of the window hashes once
    // Read after the warming refill, so that its hashing is subtracted and only what the timed
    // refills add is counted.
    const long long before = cache.bytes_hashed();
    long long refills = 0;
    for (auto _ : state) {
        refill(cache);
        ++refills;
    }
    // Decimal megabytes: hashing all 128 MiB in each refill would show about 134.2, and 0 means
    // that every digest came from the cache.
    state.counters["MB_hashed_per_refill"] = double(cache.bytes_hashed() - before) / 1e6 / double(refills);
}
BENCHMARK(BM_RefillUnchangedDisk)->Unit(benchmark::kMicrosecond);

void BM_RefillWithoutCache(benchmark::State& state) {
    for (auto _ : state) {
        PartDigestCache cache;
        refill(cache);
    }
    state.counters["ms_per_MiB"] = benchmark::Counter(double(DATASETS * PART_MIB),
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}
BENCHMARK(BM_RefillWithoutCache)->Unit(benchmark::kMillisecond)->Iterations(3);

using bench::peak_rss_kib;

void BM_ImportCsv(benchmark::State& state) {
    const int rows = int(state.range(0));
    QTemporaryDir dir;
    const std::string csv = dir.filePath("ticks.csv").toStdString();
    {
        // The inner scope closes and flushes the stream before the file's size is taken and the
        // first read starts.
        std::ofstream out(csv);
        out << "DateTime,bid,ask,volume\n";
        // Tens and units of the minutes and seconds are written separately to keep two places
        // each: row 754000 gives 10:12:34.
        for (int i = 0; i < rows; ++i)
            out << "2024-01-02 " << (10 + i / 3600000) % 24 << ':' << (i / 60000) % 60 / 10 << (i / 60000) % 10 << ':'
                << (i / 1000) % 60 / 10 << (i / 1000) % 10 << '.' << i % 1000 << "000," << 1.1 + i * 1e-6 << ','
                << 1.2 + i * 1e-6 << ",1\n";
    }
    const double csv_mib = double(QFileInfo(QString::fromStdString(csv)).size()) / 1048576.0;
    // On Linux this lowers the recorded peak resident size to the current one. Without it, an
    // earlier and higher peak would hide the growth that the import causes.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long base = peak_rss_kib();
    for (auto _ : state) {
        frame::FramePtr df = frame::read_csv(csv)->rename({{"DateTime", "datetime"}});
        df = TimeUtils::normalize_dataframe(df, "datetime");
        // The query runs only for its cost: its result is dropped, and the Parquet file is written
        // from df itself.
        benchmark::DoNotOptimize(tick_query(frame::LazyFrame::from_frame(df), TickSourceOptions{}).collect());
        frame::parquet::write_file(*df, dir.filePath("ticks.parquet").toStdString());
    }
    state.counters["rows_per_s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["MiB_per_s"] = benchmark::Counter(csv_mib, benchmark::Counter::kIsIterationInvariantRate);
    // The peak is reset once before the loop, so this is the highest growth over both passes; 2.0
    // means twice the size of the CSV.
    state.counters["peak_rss_over_csv"] = double(peak_rss_kib() - base) / 1024.0 / csv_mib;
}
BENCHMARK(BM_ImportCsv)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace tessaro

TESSARO_BENCHMARK_MAIN()
