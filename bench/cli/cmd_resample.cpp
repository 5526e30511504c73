// resample and coarse-build: the bars of a tick file, for side-by-side checks against other
// engines, and the daily/weekly disk cache built from a tick file with its cost in time and memory.
#include "cli/command.h"
#include "cli/process_stats.h"

#include "data/bars.h"
#include "data/coarse_cache.h"
#include "data/tick_frame.h"
#include "data/tick_source.h"
#include "platform/base/number_format.h"
#include "platform/frame/compute.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <string>

namespace tessaro::bench {

namespace {

// An error's text goes to stdout just like the JSON, so a caller has to tell them apart by the
// exit code: 0 for a result, 1 for an error, 2 for a wrong argument count.
int resample(const std::vector<std::string>& args) {
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: tessaro_bench resample FILE TF\n");
        return 2;
    }
    try {
        const QString tf = QString::fromStdString(args[1]);
        // Placed ahead of the read, so a bad timeframe is turned down before a large file is
        // loaded.
        check_timeframe(tf);
        const TickFrame ticks =
            normalize_tick_frame(build_lazy_frame(QString::fromStdString(args[0]), TickSourceOptions{}).collect());
        const auto times = ticks->column("datetime").i64();
        // The end of the data is the time in the last row, not a computed maximum, so it depends
        // on the normalised ticks being in time order. An empty file gets a default DateTime,
        // since back() on an empty range is undefined.
        const DateTime end = times.empty() ? DateTime() : DateTime::from_micros(unit_to_micros(times.back(), frame::TimeUnit::Nanoseconds));
        // The clock starts after reading and normalising, so "ms" is the cost of the resampling
        // alone.
        const auto start = std::chrono::steady_clock::now();
        const frame::FramePtr bars = resample_ticks(ticks, times, tf, end, true, std::nullopt);
        const double ms = ms_since(start);

        std::string out = "{\"bars\": " + std::to_string(bars->height());
        const auto labels = bars->column("datetime");
        // Converts with the unit of the label column itself, so the output stays in microseconds
        // whatever unit the bars carry.
        auto label_us = [&](int64_t row) {
            return std::to_string(unit_to_micros(labels.i64()[size_t(row)], labels.type().unit));
        };
        // With no bars, null is printed and label_us is not called, as row 0 and row -1 would both
        // be out of range.
        out += ", \"first_datetime_us\": " + (bars->height() ? label_us(0) : std::string("null"));
        out += ", \"last_datetime_us\": " + (bars->height() ? label_us(bars->height() - 1) : std::string("null"));
        // Starts at 1 to leave out the first column. Names come from BAR_COLUMNS and values from
        // the bars by position, so both must keep the same order.
        for (size_t k = 1; k < BAR_COLUMNS.size(); ++k)
            out += std::string(", \"") + BAR_COLUMNS[k] + "\": " + format_float_repr(frame::pairwise_sum(bars->column(k)));
        out += ", \"ms\": " + format_fixed(ms, 3) + "}";
        std::printf("%s\n", out.c_str());
        return 0;
    } catch (const std::exception& e) {
        std::printf("%s\n", e.what());
        return 1;
    }
}

int coarse_build(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: tessaro_bench coarse-build FILE\n");
        return 2;
    }
    try {
        // A cache folder of its own under /tmp, removed at the end.
        QTemporaryDir appdata(QDir::tempPath() + QStringLiteral("/tessaro-coarse-XXXXXX"));
        // Has to be set before the first CoarseBarCache is used, so that the cache is built in the
        // temporary folder and the run starts without earlier cache files.
        qputenv("LOCALAPPDATA", appdata.path().toLocal8Bit());
        const QString file = QString::fromStdString(args[0]);
        // Counted outside the timed section; the number is needed only for ticks_per_s. The
        // aggregate has a single row, hence index 0.
        const int64_t rows = build_lazy_frame(file, TickSourceOptions{})
                                 .aggregate({{frame::ScanAggKind::Count, "", "rows"}})
                                 ->column("rows")
                                 .i64()[0];
        const CoarseInputs inputs;
        const long rss_before = resident_kib("VmRSS:");

        auto first = std::make_shared<CoarseBarCache>();
        first->publish_current_file(file);
        auto start = std::chrono::steady_clock::now();
        const auto daily = first->_load_or_build_coarse_base(QStringLiteral("D1"), std::nullopt, inputs);
        const double build_ms = ms_since(start);
        // VmHWM is the highest resident size since the process started, so it also covers the
        // counting above. It is read before the weekly request to keep that out of the figure.
        const long peak = resident_kib("VmHWM:");
        start = std::chrono::steady_clock::now();
        // Asked of the same object once D1 is there, which is what weekly_from_daily_ms is meant
        // to measure; swapping the two requests would change both timings.
        const auto weekly = first->_load_or_build_coarse_base(QStringLiteral("W"), std::nullopt, inputs);
        const double weekly_ms = ms_since(start);
        start = std::chrono::steady_clock::now();
        // One call that finds its bars in memory is too short to time well, so a thousand are
        // timed together.
        for (int i = 0; i < 1000; ++i) first->_load_or_build_coarse_base(QStringLiteral("D1"), std::nullopt, inputs);
        const double memory_us = ms_since(start);  // 1000 calls: ms per 1000 = us per call

        // A new run: the same source read back from the cache file.
        auto second = std::make_shared<CoarseBarCache>();
        second->publish_current_file(file);
        start = std::chrono::steady_clock::now();
        const auto again = second->_load_or_build_coarse_base(QStringLiteral("D1"), std::nullopt, inputs);
        const double load_ms = ms_since(start);
        // The results are checked only here, after all timings, but still ahead of the height()
        // calls that dereference them.
        if (!daily || !weekly || !again) throw std::runtime_error("no bars built");

        const double source_bytes = double(QFileInfo(file).size());
        std::printf("ticks %lld\ndaily_bars %lld\nweekly_bars %lld\n", static_cast<long long>(rows),
                    static_cast<long long>(daily->height()), static_cast<long long>(weekly->height()));
        // Ticks per millisecond times 1000: 2,000,000 ticks in 500 ms print as 4000000.
        std::printf("build_ms %.1f\nticks_per_s %.0f\nweekly_from_daily_ms %.2f\n", build_ms, double(rows) / build_ms * 1000,
                    weekly_ms);
        std::printf("cache_load_ms %.2f\ncache_load_over_build %.4f\nmemory_fast_path_us %.3f\n", load_ms,
                    load_ms / build_ms, memory_us);
        // KiB are turned into bytes before dividing. With a 102,400,000 byte source, a peak of
        // 200000 KiB gives 2.00, and with 50000 KiB resident at the start the second ratio is
        // 1.50.
        std::printf("source_bytes %.0f\nrss_before_kib %ld\npeak_rss_kib %ld\npeak_rss_over_source %.2f\n"
                    "peak_above_start_over_source %.2f\n",
                    source_bytes, rss_before, peak, double(peak) * 1024 / source_bytes,
                    double(peak - rss_before) * 1024 / source_bytes);
        return 0;
    } catch (const std::exception& e) {
        std::printf("%s\n", e.what());
        return 1;
    }
}

}  // namespace

TESSARO_BENCH_COMMAND("resample", "resample FILE TF      every bar of a timeframe from a tick file: count, first/last, sums, ms",
                      resample);
TESSARO_BENCH_COMMAND("coarse-build", "coarse-build FILE     D1 cache build from a tick file: time, ticks/s, peak memory, reload",
                      coarse_build);

}  // namespace tessaro::bench
