// gen_ticks: writes a large, realistic tick file (datetime, bid, ask, volume) for benchmarks:
// a random-walk price with a varying spread, ticks a couple of seconds apart on average, busier
// in the European and American hours, and no ticks from Friday 22:00 to Sunday 22:00.
//
//   gen_ticks OUT.parquet ROWS [--row-group ROWS] [--unit us|ns|ms] [--seed N] [--level N] [--gap SECONDS]
//
// --gap is the mean time between two ticks in the busy hours (2 seconds unless given; the quiet
// hours have about a third as many): 0.18 puts 10 M ticks in 39 days, as a busy symbol has them.
//   gen_ticks --demo OUT.parquet
//
// The demo mode writes the program's sample file: one month (March 2024) of XAUUSD ticks around
// 2080 with spreads of 0.10 to 0.60, from a fixed seed, so every build makes the same file.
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
    std::fprintf(stderr, "usage: gen_ticks OUT.parquet ROWS [--row-group ROWS] [--unit us|ns|ms] [--seed N] [--level N] [--gap SECONDS]\n"
                         "       gen_ticks --demo OUT.parquet\n");
    return 2;
}

struct Ticks {
    std::vector<int64_t> times;
    std::vector<double> bid, ask, volume;
};

struct WalkOptions {
    unsigned seed = 20240101;
    int64_t start_us = 0;
    int64_t rows = 0;        // stop after this many ticks (0: no limit)
    int64_t end_us = 0;      // stop before this time (0: no limit)
    double busy_gap_s = 2.0;  // mean seconds between ticks in the busy hours
    double mid = 1900.0;
    double spread = 0.25;
    double min_spread = 0.05, max_spread = 1.5;
};

// A random-walk price with a varying spread, busier from 07:00 to 21:00, no weekend ticks.
Ticks random_walk(const WalkOptions& o) {
    std::mt19937_64 rng(o.seed);
    std::normal_distribution<double> step(0.0, 1.0);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    Ticks out;
    if (o.rows > 0) {
        out.times.reserve(size_t(o.rows));
        out.bid.reserve(size_t(o.rows));
        out.ask.reserve(size_t(o.rows));
        out.volume.reserve(size_t(o.rows));
    }
    int64_t t = o.start_us;
    double mid = o.mid, spread = o.spread;
    for (int64_t i = 0; o.rows <= 0 || i < o.rows; ++i) {
        const int64_t hour = floor_mod(t, US_PER_DAY) / US_PER_HOUR;
        const double busy = (hour >= 7 && hour < 21) ? 1.0 : 0.35;
        const double mean_gap_s = o.busy_gap_s / busy;
        t += int64_t(-std::log(1.0 - uniform(rng)) * mean_gap_s * US_PER_SECOND) + 1;
        if (market_closed(t)) t = next_open(t) + int64_t(uniform(rng) * US_PER_SECOND);
        if (o.end_us > 0 && t >= o.end_us) break;
        mid = std::max(1.0, mid + step(rng) * 0.05);
        spread = std::clamp(spread + step(rng) * 0.01, o.min_spread, o.max_spread);
        const double b = std::round((mid - spread / 2) * 100) / 100;
        out.times.push_back(t);
        out.bid.push_back(b);
        out.ask.push_back(std::round((b + spread) * 100) / 100);
        out.volume.push_back(double(1 + rng() % 20));
    }
    return out;
}

int write_ticks(Ticks ticks, const std::string& out, TimeUnit unit, int level, int64_t row_group) {
    const auto rows = static_cast<long long>(ticks.times.size());
    if (unit != TimeUnit::Microseconds)
        for (auto& v : ticks.times) v = unit == TimeUnit::Nanoseconds ? v * 1000 : v / 1000;
    const auto frame = Frame::make({Column::from_datetime("datetime", std::move(ticks.times), unit),
                                    Column::from_float64("bid", std::move(ticks.bid)),
                                    Column::from_float64("ask", std::move(ticks.ask)),
                                    Column::from_float64("volume", std::move(ticks.volume))});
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
    std::printf("%s: %lld ticks, row groups of %lld\n", out.c_str(), rows, static_cast<long long>(row_group));
    return 0;
}

int write_demo(const std::string& out) {
    WalkOptions o;
    o.seed = 20240301;
    o.start_us = days_from_civil(2024, 3, 1) * US_PER_DAY;
    o.end_us = days_from_civil(2024, 4, 1) * US_PER_DAY;
    o.mid = 2080.0;
    o.spread = 0.25;
    o.min_spread = 0.10;
    o.max_spread = 0.60;
    return write_ticks(random_walk(o), out, TimeUnit::Microseconds, 3, DEFAULT_ROW_GROUP);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--demo") == 0) return write_demo(argv[2]);
    if (argc < 3) return usage();
    const std::string out = argv[1];
    const int64_t rows = std::stoll(argv[2]);
    int64_t row_group = DEFAULT_ROW_GROUP;
    TimeUnit unit = TimeUnit::Microseconds;
    unsigned seed = 20240101;
    int level = 3;
    double busy_gap_s = 2.0;
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string flag = argv[i], value = argv[i + 1];
        if (flag == "--row-group") row_group = std::stoll(value);
        else if (flag == "--seed") seed = unsigned(std::stoul(value));
        else if (flag == "--level") level = std::stoi(value);
        else if (flag == "--gap") busy_gap_s = std::stod(value);
        else if (flag == "--unit") unit = value == "ns" ? TimeUnit::Nanoseconds : value == "ms" ? TimeUnit::Milliseconds : TimeUnit::Microseconds;
        else return usage();
    }
    if (rows <= 0 || row_group <= 0 || !(busy_gap_s > 0.0)) return usage();
    WalkOptions o;
    o.seed = seed;
    o.start_us = (days_from_civil(2023, 1, 2) * 24) * US_PER_HOUR;  // a Monday
    o.rows = rows;
    o.busy_gap_s = busy_gap_s;
    return write_ticks(random_walk(o), out, unit, level, row_group);
}
