/*
 * Checks how times are cut into fixed windows and how rows are reduced to one output row per
 * window. It starts with the rule that maps a time to its window's start, since the grouping tests
 * rest on it. The grouping is then run on a small hand-made frame, on random data fed in parts, on
 * unsorted rows and on input it must refuse. Results follow row order for first and last, and
 * merging partial results must give the same bars as one pass.
 */
#include "platform/frame/window.h"

#include "platform/base/error.h"
#include "platform/frame/calendar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace tessaro::frame {
namespace {

// Builds microseconds since 1970-01-01 00:00 with no time zone. Dates before that come out
// negative: noon on 1969-12-31 is (-1 * 24 + 12) hours, or -43'200'000'000.
int64_t at(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0) {
    return ((days_from_civil(y, mo, d) * 24 + h) * 60 + mi) * 60'000'000LL + s * 1'000'000LL;
}

TEST(Window, StartsFollowTheIntervalRule) {
    struct Case {
        const char* every;
        int64_t t;
        int64_t start;
    };
    // Midnight on 2024-03-04 is hour 474864 since 1970, which leaves 5 when divided by 7, so its
    // 7h window opened at 19:00 the day before and the next opens at 02:00. Weeks need an offset,
    // as 1970-01-01 was a Thursday and they start on Monday. The 1969 row needs flooring: cutting
    // towards zero would give 1970-01-01.
    const Case cases[] = {
        // H7 windows count from 1970-01-01 00:00 and fall on other clock hours every day.
        {"7h", at(2024, 3, 4, 1, 59), at(2024, 3, 3, 19)},
        {"7h", at(2024, 3, 4, 2), at(2024, 3, 4, 2)},
        {"7h", at(2024, 3, 4, 9, 30), at(2024, 3, 4, 9)},
        {"7h", at(2024, 3, 4, 23, 1), at(2024, 3, 4, 23)},
        {"7h", at(2024, 3, 5, 6, 0), at(2024, 3, 5, 6)},
        {"7h", at(2024, 3, 5, 20, 0), at(2024, 3, 5, 20)},
        {"4h", at(2024, 3, 4, 7, 59, 59), at(2024, 3, 4, 4)},
        {"15m", at(2024, 3, 4, 7, 44, 59), at(2024, 3, 4, 7, 30)},
        {"1d", at(2024, 3, 4, 23, 59, 59), at(2024, 3, 4)},
        {"1w", at(2024, 3, 6, 12), at(2024, 3, 4)},   // a Wednesday: the Monday before
        {"1w", at(2024, 3, 4), at(2024, 3, 4)},       // Monday 00:00 opens its own week
        {"1w", at(2024, 3, 3, 23, 59), at(2024, 2, 26)},
        {"1d", at(1969, 12, 31, 12), at(1969, 12, 31)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(window_start(c.t, Interval::parse(c.every), TimeUnit::Microseconds), c.start) << c.every << " " << c.t;
    // The same week in nanoseconds: both the window's length and the Monday offset must scale with
    // the unit, not just the time.
    EXPECT_EQ(window_start(at(2024, 3, 6, 12) * 1000, Interval::parse("1w"), TimeUnit::Nanoseconds), at(2024, 3, 4) * 1000);
    // In turn: nothing at all, a unit without a count, a zero count, an unknown unit, a two-letter
    // unit, a negative count and a fraction. Each must be refused with its own text quoted in the
    // message.
    for (const char* bad : {"", "m", "0m", "5x", "1mo", "-1h", "1.5h"}) {
        try {
            Interval::parse(bad);
            FAIL() << bad;
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8("Khoảng thời gian không hợp lệ: ") + bad);
        }
    }
}

// Three rows fall in minute 0, the last of them one microsecond before its end, one exactly on the
// start of minute 1, none in minute 2 and two in minute 3. The first bid is null but stores 0, so
// reading it by mistake would turn the low of minute 0 from 2 into 0.
FramePtr ticks() {
    const int64_t m = 60'000'000;
    const int64_t base = at(2024, 3, 4, 10);
    return Frame::make({
        Column::from_datetime("datetime", {base, base + 30'000'000, base + m - 1, base + m, base + 3 * m, base + 3 * m + 1},
                              TimeUnit::Microseconds),
        Column::from_float64("bid", {0, 2, 5, NAN, 7, 1}, {false, true, true, true, true, true}),
        Column::from_float64("volume", {1, 2, 3, 4, 5, 6}),
        Column::from_text("tag", {"b", "a", "c", "d", "e", "f"}),
    });
}

// Each entry names the input column, the reduction and the output column. Their order here is the
// order of the output columns after the time. One input may serve several outputs, and max also
// works on text.
const std::vector<Aggregation> AGGS{
    {"bid", AggKind::First, "open"},  {"bid", AggKind::Max, "high"},    {"bid", AggKind::Min, "low"},
    {"bid", AggKind::Last, "close"},  {"volume", AggKind::Sum, "volume"}, {"tag", AggKind::Max, "tag"},
};

TEST(Window, AggregatesPerWindowClosedOnTheLeft) {
    // Minute 0 reduces bids null, 2 and 5, volumes 1 + 2 + 3 = 6 and tags b, a and c. Min and max
    // pass over the null, while first takes it.
    const auto bars = group_by_time(ticks(), "datetime", Interval::parse("1m"), AGGS);
    ASSERT_EQ(bars->height(), 3);  // the empty minute gives no row
    const int64_t base = at(2024, 3, 4, 10);
    EXPECT_EQ(bars->column("datetime").i64()[0], base);
    EXPECT_EQ(bars->column("datetime").i64()[1], base + 60'000'000);  // a tick at a window's end opens the next
    EXPECT_EQ(bars->column("datetime").i64()[2], base + 180'000'000);
    const auto& open = bars->column("open");
    EXPECT_TRUE(open.is_null(0));  // first follows rows, nulls included
    EXPECT_EQ(bars->column("high").f64()[0], 5);
    EXPECT_EQ(bars->column("low").f64()[0], 2);
    EXPECT_EQ(bars->column("close").f64()[0], 5);
    EXPECT_EQ(bars->column("volume").f64()[0], 6);
    EXPECT_EQ(bars->column("tag").text(0), "c");
    // A window of NaN only: min and max are NaN, not null.
    EXPECT_TRUE(bars->column("high").is_valid(1));
    EXPECT_TRUE(std::isnan(bars->column("high").f64()[1]));
    EXPECT_EQ(bars->column("high").f64()[2], 7);
    EXPECT_EQ(bars->column("low").f64()[2], 1);
    EXPECT_EQ(bars->column("close").f64()[2], 1);
    EXPECT_EQ(bars->names(), (std::vector<std::string>{"datetime", "open", "high", "low", "close", "volume", "tag"}));
}

TEST(Window, StreamedPartsGiveTheSameBarsAsOneFrame) {
    std::mt19937 rng(7);
    std::vector<int64_t> times;
    std::vector<double> bids, vols;
    int64_t t = at(2024, 3, 1);
    for (int i = 0; i < 5000; ++i) {
        // Gaps run from 0 to just under 90 seconds, about 45 on average, so a 5-minute window
        // holds six or seven rows and equal times can occur.
        t += int64_t(rng() % 90'000'000);
        times.push_back(t);
        bids.push_back(double(rng() % 1000) / 10);
        vols.push_back(double(rng() % 5));
    }
    const auto frame = Frame::make({Column::from_datetime("datetime", times, TimeUnit::Microseconds),
                                    Column::from_float64("bid", bids), Column::from_float64("volume", vols)});
    const std::vector<Aggregation> aggs{{"bid", AggKind::First, "o"}, {"bid", AggKind::Max, "h"},
                                        {"bid", AggKind::Min, "l"},   {"bid", AggKind::Last, "c"},
                                        {"volume", AggKind::Sum, "v"}};
    const auto every = Interval::parse("5m");
    const auto whole = group_by_time(frame, "datetime", every, aggs);
    // Starts empty and only ever receives merged parts, so it must share the schema, interval and
    // aggregations of each part.
    TimeWindowAggregator total(frame->schema(), "datetime", every, aggs);
    int64_t pos = 0;
    while (pos < frame->height()) {
        // Parts of 1 to 700 rows ignore window borders, so windows get split between parts and
        // merge has to join the halves. The last part may ask for more rows than are left, and
        // relies on slice stopping at the frame's end.
        const int64_t len = 1 + int64_t(rng() % 700);
        TimeWindowAggregator part(frame->schema(), "datetime", every, aggs);
        part.add(*frame->slice(pos, len));
        // Parts are merged in row order, which first and last depend on: with two parts swapped, a
        // window they share would open with the later price.
        total.merge(std::move(part));
        pos += len;
    }
    const auto streamed = total.finish();
    ASSERT_EQ(streamed->height(), whole->height());
    // Exact equality is fair here: the volumes are whole numbers from 0 to 4, whose sums do not
    // depend on how they are grouped, and the other outputs are picked from the input, not
    // computed.
    for (size_t c = 0; c < whole->width(); ++c)
        for (int64_t r = 0; r < whole->height(); ++r)
            ASSERT_EQ(streamed->column(c).as_double(r), whole->column(c).as_double(r)) << c << " " << r;
}

TEST(Window, RowsOutOfTimeOrderStillGiveSortedWindows) {
    const int64_t h = 3'600'000'000LL;
    // Hours 3 and 1 alternate, so a grouping that only compares each row with the one before would
    // give four windows and not two. Hour 1 collects the values 2 and 4, hour 3 collects 1 and 3.
    const auto f = Frame::make({Column::from_datetime("datetime", {3 * h, h, 3 * h + 5, h + 7}, TimeUnit::Milliseconds),
                                Column::from_int64("v", {1, 2, 3, 4})});
    const auto out = group_by_time(f, "datetime", Interval::parse("1h"),
                                   {{"v", AggKind::First, "first"}, {"v", AggKind::Last, "last"}, {"v", AggKind::Sum, "sum"}});
    ASSERT_EQ(out->height(), 2);
    EXPECT_EQ(out->column("datetime").type(), DataType::datetime(TimeUnit::Milliseconds));
    EXPECT_EQ(out->column("datetime").i64()[0], h);  // counts of the column's own unit (ms)
    EXPECT_EQ(out->column("first").i64()[0], 2);
    EXPECT_EQ(out->column("last").i64()[0], 4);
    EXPECT_EQ(out->column("first").i64()[1], 1);
    // A sum of integers stays an integer column, so it can be read through i64() below.
    EXPECT_EQ(out->column("sum").type(), DataType::int64());
    EXPECT_EQ(out->column("sum").i64()[1], 4);
}

TEST(Window, RefusesWhatItCannotAggregate) {
    const auto f = ticks();
    const auto every = Interval::parse("1m");
    // Three separate refusals: a sum over text, a time column that holds floats, and an input
    // column that does not exist.
    EXPECT_THROW(group_by_time(f, "datetime", every, {{"tag", AggKind::Sum, "s"}}), Error);
    EXPECT_THROW(group_by_time(f, "bid", every, {{"volume", AggKind::Sum, "s"}}), Error);
    EXPECT_THROW(group_by_time(f, "datetime", every, {{"missing", AggKind::Max, "m"}}), Error);
    // No rows is not an error: the result keeps its full shape, the time column plus the six
    // aggregations.
    const auto empty = group_by_time(Frame::empty(f->schema()), "datetime", every, AGGS);
    EXPECT_EQ(empty->height(), 0);
    EXPECT_EQ(empty->width(), 7u);
}

}  // namespace
}  // namespace tessaro::frame
