// gen_ticks: writes a large, realistic tick file (datetime, bid, ask, volume) for benchmarks:
// a random-walk price with a varying spread, ticks a couple of seconds apart on average, busier
// in the European and American hours, and no ticks from Friday 22:00 to Sunday 22:00.
//
//   gen_ticks OUT.parquet ROWS [--row-group ROWS] [--unit us|ns|ms] [--seed N] [--level N]
#include "platform/frame/calendar.h"
#include "platform/frame/parquet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

namespace {

using namespace tessaro::frame;

constexpr int64_t US_PER_SECOND = 1'000'000;
constexpr int64_t US_PER_HOUR = 3600 * US_PER_SECOND;
constexpr int64_t US_PER_DAY = 24 * US_PER_HOUR;
constexpr int64_t DEFAULT_ROW_GROUP = 1'000'000;

// Friday 22:00 to Sunday 22:00 (UTC) the market is closed.
bool market_closed(int64_t t_us) {
    const int64_t days = floor_div(t_us, US_PER_DAY);
    const int weekday = int(floor_mod(days + 3, 7));  // Monday = 0; 1970-01-01 was a Thursday
    const int64_t hour = floor_mod(t_us, US_PER_DAY) / US_PER_HOUR;
    return (weekday == 4 && hour >= 22) || weekday == 5 || (weekday == 6 && hour < 22);
}

int64_t next_open(int64_t t_us) {
    const int64_t days = floor_div(t_us, US_PER_DAY);
    const int weekday = int(floor_mod(days + 3, 7));
    const int64_t sunday = days + (6 - weekday);
    return sunday * US_PER_DAY + 22 * US_PER_HOUR;
}

int usage() {
    std::fprintf(stderr, "usage: gen_ticks OUT.parquet ROWS [--row-group ROWS] [--unit us|ns|ms] [--seed N] [--level N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string out = argv[1];
    const int64_t rows = std::stoll(argv[2]);
    int64_t row_group = DEFAULT_ROW_GROUP;
    TimeUnit unit = TimeUnit::Microseconds;
    unsigned seed = 20240101;
    int level = 3;
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string flag = argv[i], value = argv[i + 1];
        if (flag == "--row-group") row_group = std::stoll(value);
        else if (flag == "--seed") seed = unsigned(std::stoul(value));
        else if (flag == "--level") level = std::stoi(value);
        else if (flag == "--unit") unit = value == "ns" ? TimeUnit::Nanoseconds : value == "ms" ? TimeUnit::Milliseconds : TimeUnit::Microseconds;
        else return usage();
    }
    if (rows <= 0 || row_group <= 0) return usage();

    std::mt19937_64 rng(seed);
    std::normal_distribution<double> step(0.0, 1.0);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::vector<int64_t> times(static_cast<size_t>(rows));
    std::vector<double> bid(static_cast<size_t>(rows)), ask(static_cast<size_t>(rows)), volume(static_cast<size_t>(rows));
    int64_t t = (days_from_civil(2023, 1, 2) * 24) * US_PER_HOUR;  // a Monday
    double mid = 1900.0, spread = 0.25;
    for (int64_t i = 0; i < rows; ++i) {
        const int64_t hour = floor_mod(t, US_PER_DAY) / US_PER_HOUR;
        const double busy = (hour >= 7 && hour < 21) ? 1.0 : 0.35;
        const double mean_gap_s = 2.0 / busy;
        t += int64_t(-std::log(1.0 - uniform(rng)) * mean_gap_s * US_PER_SECOND) + 1;
        if (market_closed(t)) t = next_open(t) + int64_t(uniform(rng) * US_PER_SECOND);
        mid = std::max(1.0, mid + step(rng) * 0.05);
        spread = std::clamp(spread + step(rng) * 0.01, 0.05, 1.5);
        const double b = std::round((mid - spread / 2) * 100) / 100;
        times[size_t(i)] = t;
        bid[size_t(i)] = b;
        ask[size_t(i)] = std::round((b + spread) * 100) / 100;
        volume[size_t(i)] = double(1 + rng() % 20);
    }
    if (unit != TimeUnit::Microseconds)
        for (auto& v : times) v = unit == TimeUnit::Nanoseconds ? v * 1000 : v / 1000;

    const auto frame = Frame::make({Column::from_datetime("datetime", std::move(times), unit),
                                    Column::from_float64("bid", std::move(bid)), Column::from_float64("ask", std::move(ask)),
                                    Column::from_float64("volume", std::move(volume))});
    parquet::WriteOptions options;
    options.compression = parquet::Compression::Zstd;
    options.compression_level = level;
    options.row_group_size = row_group;
    try {
        parquet::write_file(*frame, out, options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gen_ticks: %s\n", e.what());
        return 1;
    }
    std::printf("%s: %lld ticks, row groups of %lld\n", out.c_str(), static_cast<long long>(rows),
                static_cast<long long>(row_group));
    return 0;
}
