/*
 * Checks how normalize_tick_frame brings tick rows into one form: the columns datetime, bid, ask
 * and volume, naive nanosecond times in ascending order, and one row per time. The inputs of the
 * main table are built in microseconds, so each case checks the unit change together with the
 * sorting and the removal of repeats.
 */
#include "data/tick_frame.h"

#include "platform/frame/ops.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using frame::Column;
using frame::Frame;
using frame::TimeUnit;

// The ask is the bid plus 0.5 and the volume is 1, so the bid alone tells which input row
// survived. The asks are worked out before the bids are moved into their column.
frame::FramePtr ticks_us(std::vector<int64_t> times_us, std::vector<double> bids) {
    std::vector<double> asks(bids.size()), vols(bids.size(), 1.0);
    for (size_t i = 0; i < bids.size(); ++i) asks[i] = bids[i] + 0.5;
    return Frame::make({Column::from_datetime("datetime", std::move(times_us), TimeUnit::Microseconds),
                        Column::from_float64("bid", std::move(bids)), Column::from_float64("ask", std::move(asks)),
                        Column::from_float64("volume", std::move(vols))});
}

std::vector<int64_t> times(const TickFrame& f) {
    const auto v = f->column("datetime").i64();
    return {v.begin(), v.end()};
}
std::vector<double> bids(const TickFrame& f) {
    const auto v = f->column("bid").f64();
    return {v.begin(), v.end()};
}

TEST(NormalizeTickFrame, AbsentOrEmptyGivesTheFourColumns) {
    for (const auto& input : {frame::FramePtr(), Frame::make({Column::from_int64("x", {})})}) {
        const auto out = normalize_tick_frame(input);
        EXPECT_EQ(out->names(), (std::vector<std::string>{"datetime", "bid", "ask", "volume"}));
        EXPECT_EQ(out->height(), 0);
        EXPECT_TRUE(out->column("datetime").type().is_naive_datetime(TimeUnit::Nanoseconds));
    }
}

TEST(NormalizeTickFrame, OneRowPerTimeTheLastWins) {
    struct Case {
        const char* name;
        std::vector<int64_t> in_times;
        std::vector<double> in_bids;
        std::vector<int64_t> out_times_ns;
        std::vector<double> out_bids;
    };
    // In the unsorted case the rows at time 2 carry bids 1 and 3. Input order decides between
    // them, so 3 stays, and sorting puts it after the row of time 1. A time of 1 µs is expected as
    // 1000 ns.
    const Case cases[] = {
        {"sorted with a repeat", {1, 1, 2}, {1, 2, 3}, {1000, 2000}, {2, 3}},
        {"unsorted with a repeat", {2, 1, 2}, {1, 2, 3}, {1000, 2000}, {2, 3}},
        {"descending", {3, 2, 1}, {1, 2, 3}, {1000, 2000, 3000}, {3, 2, 1}},
        {"sorted unique", {1, 2, 3}, {7, 8, 9}, {1000, 2000, 3000}, {7, 8, 9}},
        {"single row", {5}, {4}, {5000}, {4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Handed over (its times refined in place) and kept by the caller (left as it was).
        const auto out = normalize_tick_frame(ticks_us(c.in_times, c.in_bids));
        EXPECT_EQ(times(out), c.out_times_ns);
        EXPECT_EQ(bids(out), c.out_bids);
        EXPECT_TRUE(out->column("datetime").type().is_naive_datetime(TimeUnit::Nanoseconds));
        const auto kept = ticks_us(c.in_times, c.in_bids);
        const auto from_kept = normalize_tick_frame(kept);
        EXPECT_EQ(times(from_kept), c.out_times_ns);
        EXPECT_EQ(bids(from_kept), c.out_bids);
        EXPECT_EQ(times(kept), c.in_times);
        EXPECT_TRUE(kept->column("datetime").type().is_naive_datetime(TimeUnit::Microseconds));
    }
}

TEST(NormalizeTickFrame, InputAlreadyInFormComesBackAsIs) {
    const auto ns = Frame::make({Column::from_datetime("datetime", {1, 2, 3}, TimeUnit::Nanoseconds),
                                 Column::from_float64("bid", {1, 2, 3}), Column::from_float64("ask", {1, 2, 3}),
                                 Column::from_float64("volume", {1, 2, 3})});
    // Compares the frame handles, with no look at the rows: a frame that needs no change must come
    // back without being rebuilt.
    EXPECT_EQ(normalize_tick_frame(ns), ns);
}

}  // namespace
}  // namespace tessaro
