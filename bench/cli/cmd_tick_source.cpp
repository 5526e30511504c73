// parquet-summary, parquet-read, parquet-window and parquet-minmax: a tick file read through the
// tick source, summarised, timed or measured.
#include "cli/command.h"
#include "cli/process_stats.h"

#include "data/tick_source.h"
#include "platform/base/error.h"
#include "platform/base/number_format.h"

#include "platform/frame/compute.h"
#include "platform/frame/thread_pool.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

namespace tessaro::bench {

namespace {

using frame::ScanAggKind;

// A command over `arity` arguments: its usage on a wrong count (exit 2), the error's text on a
// failure (exit 1), else 0 after `body`.
int guarded(const std::vector<std::string>& args, size_t arity, const char* usage, const std::function<void()>& body) {
    // Checked before `body` runs, so the bodies can index args up to `arity` without testing the
    // size themselves.
    if (args.size() != arity) {
        std::fprintf(stderr, "usage: tessaro_bench %s\n", usage);
        return 2;
    }
    try {
        // `body` returns nothing, so throwing is its only way to report failure. The message goes
        // to stdout, where the results go too; the exit code tells them apart.
        body();
        return 0;
    } catch (const std::exception& e) {
        std::printf("%s\n", e.what());
        return 1;
    }
}

// Shared by the four commands so that they read with the same default options. The rows are
// fetched later, by collect or aggregate, which lets each command choose its columns or filter
// first.
frame::LazyFrame unshifted_ticks(const std::string& path) {
    return build_lazy_frame(QString::fromStdString(path), TickSourceOptions{});
}

int parquet_summary(const std::vector<std::string>& args) {
    return guarded(args, 1, "parquet-summary FILE", [&] {
        const auto lf = unshifted_ticks(args[0]);
        // A Count with an empty column name counts rows, while a Count of "bid" counts its
        // non-null values; bid_nulls further down is the difference, so 1000 rows with 990 bids
        // give 10.
        const auto stats = lf.aggregate({{ScanAggKind::Count, "", "rows"},
                                         {ScanAggKind::Count, "bid", "bids"},
                                         {ScanAggKind::Sum, "bid", "bid_sum"},
                                         {ScanAggKind::Sum, "ask", "ask_sum"},
                                         {ScanAggKind::Sum, "volume", "volume_sum"}});
        // A second pass over the file that loads only the time column, as the aggregate above
        // yields sums and counts but no times.
        const auto times = lf.select({"datetime"}).collect();
        const int64_t rows = stats->column("rows").i64()[0];
        std::string out = "{\"rows\": " + std::to_string(rows);
        const auto t = times->column("datetime").i64();
        // First and last in file order, not smallest and largest; parquet-minmax reports those. A
        // file without rows prints null, because front() and back() need at least one element.
        out += ", \"first_datetime_us\": " + (t.empty() ? std::string("null") : std::to_string(t.front()));
        out += ", \"last_datetime_us\": " + (t.empty() ? std::string("null") : std::to_string(t.back()));
        // These names must match the output names given to the aggregate above, as the columns are
        // looked up by them.
        for (const char* sum : {"bid_sum", "ask_sum", "volume_sum"})
            out += std::string(", \"") + sum + "\": " + format_float_repr(stats->column(sum).f64()[0]);
        out += ", \"bid_nulls\": " + std::to_string(rows - stats->column("bids").i64()[0]) + "}";
        std::printf("%s\n", out.c_str());
    });
}

int parquet_read(const std::vector<std::string>& args) {
    return guarded(args, 1, "parquet-read FILE", [&] {
        const CpuTimes cpu_before = CpuTimes::now();
        const auto start = std::chrono::steady_clock::now();
        // Opening the file and decoding it are both inside the timed span. The variable shares its
        // name with the namespace, but `frame::` still works below because a name before :: is
        // looked up among namespaces and types only.
        const auto frame = unshifted_ticks(args[0]).collect();
        const double ms = ms_since(start);
        const CpuTimes cpu = CpuTimes::now() - cpu_before;
        // The pool's workers the read may take (its thread limit counts the caller) and the
        // calling thread decode the row groups.
        const int threads = frame::detail::pool_workers(0) + 1;
        // Processor time divided by what all threads could have used: 600 ms of processor time
        // over 100 ms on 8 threads is 600 / 800 = 0.75. A wall time of zero gives 0.0 and avoids
        // the division.
        const double efficiency = ms > 0 ? (cpu.user_ms + cpu.system_ms) / (ms * threads) : 0.0;
        std::printf("rows %lld\nwall_ms %.1f\nuser_ms %.1f\nsystem_ms %.1f\nthreads %d\nparallel_efficiency %.2f\n",
                    static_cast<long long>(frame->height()), ms, cpu.user_ms, cpu.system_ms, threads, efficiency);
    });
}

int parquet_window(const std::vector<std::string>& args) {
    return guarded(args, 3, "parquet-window FILE FROM_US TO_US", [&] {
        // Taken before the file is opened, as the baseline for the peak printed at the end.
        const long before = resident_kib("VmRSS:");
        const auto start = std::chrono::steady_clock::now();
        // Both bounds carry the microsecond type explicitly, matching the units of the arguments.
        // Text that is not a number makes std::stoll throw, which `guarded` turns into exit code
        // 1.
        const frame::DataType us = frame::DataType::datetime(frame::TimeUnit::Microseconds);
        const frame::Scalar lo{us, int64_t(std::stoll(args[1]))};
        const frame::Scalar hi{us, int64_t(std::stoll(args[2]))};
        frame::ScanReport report;
        // The filter is set before collect, so row groups outside the window can be skipped
        // instead of being loaded and cut afterwards. collect fills `report` through the pointer,
        // so its numbers are valid only after this call.
        const auto frame = unshifted_ticks(args[0]).filter_between("datetime", lo, hi).collect({nullptr, 0, &report});
        const double ms = ms_since(start);
        // `pruned` is to be read against `row_groups`: 40 groups with 38 pruned means that two
        // were left to read.
        std::printf("rows %lld\nbytes %lld\nwall_ms %.1f\nrss_before_kib %ld\npeak_rss_kib %ld\n"
                    "row_groups %lld\npruned %lld\n",
                    static_cast<long long>(frame->height()),
                    static_cast<long long>(frame::estimate_dataframe_size(frame)), ms, before,
                    resident_kib("VmHWM:"), static_cast<long long>(report.row_groups),
                    static_cast<long long>(report.pruned));
    });
}

int parquet_minmax(const std::vector<std::string>& args) {
    return guarded(args, 1, "parquet-minmax FILE", [&] {
        const auto start = std::chrono::steady_clock::now();
        // Asks for aggregates only and never collects the rows. The result has a single row, so
        // each value is at index 0, and the wall time includes opening the file.
        const auto stats = unshifted_ticks(args[0]).aggregate({{ScanAggKind::Min, "datetime", "min"},
                                                               {ScanAggKind::Max, "datetime", "max"},
                                                               {ScanAggKind::Count, "", "rows"}});
        const double ms = ms_since(start);
        std::printf("min %lld\nmax %lld\nrows %lld\nwall_ms %.2f\n",
                    static_cast<long long>(stats->column("min").i64()[0]),
                    static_cast<long long>(stats->column("max").i64()[0]),
                    static_cast<long long>(stats->column("rows").i64()[0]), ms);
    });
}

}  // namespace

TESSARO_BENCH_COMMAND("parquet-window", "parquet-window FILE FROM_US TO_US   a time window of a tick file: rows, bytes, peak memory",
                      parquet_window);
TESSARO_BENCH_COMMAND("parquet-minmax", "parquet-minmax FILE    min/max/count of the tick times and the wall time",
                      parquet_minmax);
TESSARO_BENCH_COMMAND("parquet-summary", "parquet-summary FILE   rows, first/last time, sums and bid nulls of a tick file",
                      parquet_summary);
TESSARO_BENCH_COMMAND("parquet-read", "parquet-read FILE      reads the four tick columns: rows, wall and processor time, threads, parallel efficiency",
                      parquet_read);

}  // namespace tessaro::bench
