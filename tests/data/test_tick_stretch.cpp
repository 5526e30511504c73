#include "data/load_window.h"
#include "data/tick_stretch.h"

#include "loader_test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace tessaro {
namespace {

using test::dt;

// Ticks `step_seconds` apart for `days` days from `first`, and the ticks after them.
void add_days_of_ticks(std::vector<DateTime>& times, DateTime first, int days, int64_t step_seconds) {
    const std::vector<DateTime> more = test::tick_times(first, days * 86400 / step_seconds, step_seconds);
    times.insert(times.end(), more.begin(), more.end());
}

struct PieceCase {
    const char* name;
    int quiet_days;             // a tick a minute
    int busy_days;              // then a tick every 6 seconds
    long long max_rows;         // a window's ticks
    int pieces_may_hold_more;   // where the file grows denser, the one piece that meets it
};

// A look reads the ticks a move passes in pieces each about a window's ticks long, worked out
// from the file's density and shortened where a piece found the file denser than that; every
// tick of the stretch comes once, in order.
TEST(TickStretch, PiecesHoldAboutAWindowsTicks) {
    const PieceCase cases[] = {
        {"even density", 0, 10, 20000, 0},
        {"even and sparse", 10, 0, 3000, 0},
        {"sparse, then ten times denser", 5, 5, 4000, 1},
    };
    for (const PieceCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DateTime> times;
        add_days_of_ticks(times, dt(2024, 3, 4), c.quiet_days, 60);
        add_days_of_ticks(times, dt(2024, 3, 4).add_days(c.quiet_days), c.busy_days, 6);
        QTemporaryDir dir;
        const QString file = test::write_ticks(dir, QStringLiteral("ticks.parquet"), test::tick_rows(times), 4096);

        TickStretch stretch;
        stretch.file = file;
        stretch.after = times.front().add_micros(-1);
        stretch.up_to = times.back();
        stretch.pieces = {source_rows_per_day(int64_t(times.size()), times.front(), times.back()), c.max_rows};
        int64_t seen = 0, over = 0, last_ns = INT64_MIN;
        read_tick_stretch(stretch, [&](const TickArrays& piece) {
            if (int64_t(piece.size()) > c.max_rows) ++over;
            EXPECT_LE(int64_t(piece.size()), 2 * c.max_rows);
            const TimeArray ns = to_nanoseconds(piece.times);
            for (int64_t i = 0; i < ns.size(); ++i) {
                EXPECT_GT(ns.values[i], last_ns);
                last_ns = ns.values[i];
            }
            seen += int64_t(piece.size());
            return true;
        });
        EXPECT_EQ(seen, int64_t(times.size()));
        EXPECT_LE(over, c.pieces_may_hold_more);
    }
}

}  // namespace
}  // namespace tessaro
