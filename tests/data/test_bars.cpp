/*
 * Tests how ticks become OHLC bars, from the timeframe codes to the cut of the last open bar. Most
 * cases build a small tick frame, pass it through the local resample helper and compare bar start
 * times and values with ones worked out by hand. The long-slice test instead compares against
 * aggregate_ohlc on the same valid ticks. The remaining tests cover the end-time settling, the
 * single partial bar, the merging of bars into longer ones and the row tail.
 */
#include "data/bars.h"

#include "bar_test_support.h"
#include "common/test_support.h"
#include "data/constants.h"
#include "platform/base/error.h"
#include "platform/frame/ops.h"

#include <gtest/gtest.h>

#include <random>

namespace tessaro {
namespace {

using test::error_of;

using frame::DataType;
using frame::FramePtr;
using frame::TimeUnit;
using test::bar_row;
using test::bar_times;
using test::dt;
using test::Tick;

// A NaN price fails a "greater than zero" check because comparisons with NaN are false.
const double NaN = std::nan("");

// Takes the time array straight from the frame's datetime column, so it suits frames with
// nanosecond times. A null frame gives an empty array, which lets the null case go through here as
// well.
FramePtr resample(const FramePtr& ticks, const QString& tf, DateTime end, bool partial = true,
                  std::optional<int64_t> max_bars = std::nullopt) {
    const auto times = test::time_array(ticks);
    return resample_ticks(ticks, times, tf, end, partial, max_bars);
}

// Ticks every `step_s` seconds from `from` while before `to`, prices rising by 0.01 a tick.
std::vector<Tick> ticks_every(DateTime from, DateTime to, int step_s) {
    // The end is exclusive. A caller that wants a tick at the end itself passes a time one second
    // later, as the gap test does with 10:30:01.
    std::vector<Tick> out;
    double price = 100;
    for (DateTime t = from; t < to; t = t.add_micros(int64_t(step_s) * MICROS_PER_SECOND)) {
        out.push_back({t, price, price + 0.2, 1});
        price += 0.01;
    }
    return out;
}

TEST(Timeframes, TheTenCodesExactly) {
    struct Case {
        const char* code;
        int64_t minutes;
        int64_t window_micros;
    };
    // The window length is the minutes times 60,000,000 microseconds: H7 is 420 minutes, so
    // 25,200,000,000.
    const Case cases[] = {{"M1", 1, 60'000'000},          {"M2", 2, 120'000'000},
                          {"M5", 5, 300'000'000},         {"M15", 15, 900'000'000},
                          {"M30", 30, 1'800'000'000},     {"H1", 60, 3'600'000'000},
                          {"H4", 240, 14'400'000'000},    {"H7", 420, 25'200'000'000},
                          {"D1", 1440, 86'400'000'000},   {"W", 10080, 604'800'000'000}};
    for (const auto& c : cases) {
        EXPECT_EQ(timeframe_minutes(QString::fromLatin1(c.code)), c.minutes) << c.code;
        EXPECT_EQ(timeframe_interval(QString::fromLatin1(c.code))->micros(), c.window_micros) << c.code;
        EXPECT_NO_THROW(check_timeframe(QString::fromLatin1(c.code)));
    }
    // Codes are matched with their case, and the week is "W" and not "W1". An unknown code gives
    // an empty interval from timeframe_interval but an error from check_timeframe.
    for (const char* bad : {"m5", "h1", "M3", "W1", "d1", ""}) {
        EXPECT_FALSE(timeframe_interval(QString::fromLatin1(bad))) << bad;
        EXPECT_EQ(error_of([&] { check_timeframe(QString::fromLatin1(bad)); }),
                  QStringLiteral("TF không hợp lệ: ") + QString::fromLatin1(bad));
    }
    const auto ticks = test::tick_frame({{dt(2024, 3, 4, 10), 1, 2}});
    // The resampler refuses a bad code with the same message, even when the ticks themselves are
    // usable.
    EXPECT_EQ(error_of([&] { resample(ticks, QStringLiteral("m5"), dt(2024, 3, 5)); }),
              QStringLiteral("TF không hợp lệ: m5"));
}

TEST(EmptyBarFrame, OneSharedFrameWithTheBarSchema) {
    const FramePtr& a = empty_bar_frame();
    // Comparing addresses shows that callers get the same object each time, which the later tests
    // use to recognise an empty result.
    EXPECT_EQ(a.get(), empty_bar_frame().get());
    EXPECT_EQ(a->height(), 0);
    EXPECT_EQ(a->names(), (std::vector<std::string>{"datetime", "open", "high", "low", "close", "ask_open",
                                                    "ask_high", "ask_low", "ask_close", "volume"}));
    // These types differ from those of bars built from nanosecond ticks, which carry nanosecond
    // labels and float64 values. Code that joins the two kinds of frame can't take equal column
    // types for granted.
    EXPECT_EQ(a->column(0).type(), DataType::datetime(TimeUnit::Microseconds));
    for (size_t k = 1; k < a->width(); ++k) EXPECT_EQ(a->column(k).type(), DataType::float32());
}

TEST(ResampleTicks, NothingToAggregateGivesTheSharedEmptyFrame) {
    const auto empty = test::tick_frame({});
    const auto ticks = test::tick_frame({{dt(2024, 3, 4, 10), 1, 2}, {dt(2024, 3, 4, 10, 1), 1, 2}});
    // Each row fails for a different reason: zero bid, negative ask, NaN bid and NaN ask.
    const auto invalid = test::tick_frame({{dt(2024, 3, 4, 10), 0, 2},
                                           {dt(2024, 3, 4, 10, 1), 1, -1},
                                           {dt(2024, 3, 4, 10, 2), NaN, 2},
                                           {dt(2024, 3, 4, 10, 3), 1, NaN}});
    EXPECT_EQ(resample(empty, QStringLiteral("M1"), dt(2024, 3, 5)).get(), empty_bar_frame().get());
    EXPECT_EQ(resample(nullptr, QStringLiteral("M1"), dt(2024, 3, 5)).get(), empty_bar_frame().get());
    // The end lies one second before the first tick, so the slice is empty although the frame is
    // not.
    EXPECT_EQ(resample(ticks, QStringLiteral("M1"), dt(2024, 3, 4, 9, 59, 59)).get(), empty_bar_frame().get());
    EXPECT_EQ(resample(invalid, QStringLiteral("M1"), dt(2024, 3, 5)).get(), empty_bar_frame().get());
    // A slice whose one bar is still open: the bar columns with no rows, not the shared frame.
    const auto open = resample(ticks, QStringLiteral("H1"), dt(2024, 3, 4, 10, 30), false);
    // The 10:00 hour runs to 11:00, after the end at 10:30, so its bar is dropped once it has been
    // built.
    EXPECT_NE(open.get(), empty_bar_frame().get());
    EXPECT_EQ(open->height(), 0);
    EXPECT_EQ(open->width(), 10u);
}

// Windows without ticks give no bar: D1 skips 6 March, and M15 goes from 10:15 straight to 11:00.
TEST(ResampleTicks, WindowsAreClosedOnTheLeftAndLabelledByTheirStart) {
    struct Case {
        const char* tf;
        std::vector<DateTime> ticks;
        std::vector<DateTime> bars;
    };
    // Midnight of 2024-03-04 is 474,864 hours after the H7 origin. That leaves 5 when divided by
    // 7, so the window holding 01:00 began five hours before midnight, at 19:00 on the 3rd. Weeks
    // start on Monday, whereas 1970-01-01 was a Thursday, so W can't count from the same origin.
    const Case cases[] = {
        // H7 windows count from 1970-01-01 00:00: other clock hours every day.
        {"H7",
         {dt(2024, 3, 4, 1), dt(2024, 3, 4, 2, 30), dt(2024, 3, 4, 9), dt(2024, 3, 4, 16, 30), dt(2024, 3, 4, 23, 10),
          dt(2024, 3, 5, 6, 5), dt(2024, 3, 5, 13), dt(2024, 3, 5, 20)},
         {dt(2024, 3, 3, 19), dt(2024, 3, 4, 2), dt(2024, 3, 4, 9), dt(2024, 3, 4, 16), dt(2024, 3, 4, 23),
          dt(2024, 3, 5, 6), dt(2024, 3, 5, 13), dt(2024, 3, 5, 20)}},
        {"H4", {dt(2024, 3, 4, 3, 59), dt(2024, 3, 4, 4), dt(2024, 3, 4, 11, 59)},
         {dt(2024, 3, 4, 0), dt(2024, 3, 4, 4), dt(2024, 3, 4, 8)}},
        {"M15", {dt(2024, 3, 4, 10, 14, 59), dt(2024, 3, 4, 10, 15), dt(2024, 3, 4, 11, 2)},
         {dt(2024, 3, 4, 10), dt(2024, 3, 4, 10, 15), dt(2024, 3, 4, 11)}},
        {"D1", {dt(2024, 3, 4, 23, 59, 59), dt(2024, 3, 5, 0), dt(2024, 3, 7, 12)},
         {dt(2024, 3, 4), dt(2024, 3, 5), dt(2024, 3, 7)}},
        // 2024-03-04 is a Monday; a Sunday tick belongs to the week before.
        {"W", {dt(2024, 3, 3, 23), dt(2024, 3, 4, 0), dt(2024, 3, 10, 23, 59), dt(2024, 3, 11, 1)},
         {dt(2024, 2, 26), dt(2024, 3, 4), dt(2024, 3, 11)}},
    };
    for (const auto& c : cases) {
        std::vector<Tick> ticks;
        for (const auto& t : c.ticks) ticks.push_back({t, 1.5, 1.6, 1});
        // The end lies after the last tick of each case and partial bars are kept, so nothing is
        // cut and the labels alone decide the outcome.
        const auto bars = resample(test::tick_frame(ticks), QString::fromLatin1(c.tf), dt(2024, 4, 1));
        EXPECT_EQ(bar_times(bars), c.bars) << c.tf;
    }
}

TEST(ResampleTicks, BidAndAskOhlcWithSummedVolume) {
    const auto ticks = test::tick_frame({
        {dt(2024, 3, 4, 10, 0, 0), 10, 11, 1},
        {dt(2024, 3, 4, 10, 1, 0), 14, 15, 2},
        {dt(2024, 3, 4, 10, 2, 0), 0, 99, 50},  // no bid: left out, its volume too
        {dt(2024, 3, 4, 10, 3, 0), 8, 9.5, 3},
        {dt(2024, 3, 4, 10, 4, 59), 12, 12.5, 4},
        {dt(2024, 3, 4, 10, 5, 0), 13, 13.5, 5},
    });
    const auto bars = resample(ticks, QStringLiteral("M5"), dt(2024, 3, 4, 11));
    ASSERT_EQ(bars->height(), 2);
    EXPECT_EQ(bars->names(), (std::vector<std::string>{"datetime", "open", "high", "low", "close", "ask_open",
                                                       "ask_high", "ask_low", "ask_close", "volume"}));
    // The tick frame's types: nanosecond labels and float64 values.
    EXPECT_EQ(bars->column("datetime").type(), DataType::datetime(TimeUnit::Nanoseconds));
    EXPECT_EQ(bars->column("volume").type(), DataType::float64());
    // Bid values come first, then ask, then volume 1 + 2 + 3 + 4 = 10. Had the tick without a bid
    // been counted, the ask high would be 99 and the volume 60.
    EXPECT_EQ(bar_row(bars, 0), (std::vector<double>{10, 14, 8, 12, 11, 15, 9.5, 12.5, 10}));
    // A single tick is the open, high, low and close of its bar.
    EXPECT_EQ(bar_row(bars, 1), (std::vector<double>{13, 13, 13, 13, 13.5, 13.5, 13.5, 13.5, 5}));
    // Microsecond ticks give microsecond labels.
    const auto us = test::tick_frame({{dt(2024, 3, 4, 10, 3), 1, 2, 1}}, TimeUnit::Microseconds);
    // The time array stays in nanoseconds even though the frame's own column is in microseconds;
    // the labels follow the column.
    const std::vector<int64_t> ns{dt(2024, 3, 4, 10, 3).nanos()};
    const auto us_bars = resample_ticks(us, ns, QStringLiteral("M5"), dt(2024, 3, 5), true, std::nullopt);
    EXPECT_EQ(us_bars->column("datetime").type(), DataType::datetime(TimeUnit::Microseconds));
    EXPECT_EQ(bar_times(us_bars), std::vector<DateTime>{dt(2024, 3, 4, 10)});
}

TEST(ResampleTicks, EndOfDataAndTheOpenLastBar) {
    // Two ticks a minute from 10:00:00 to 10:11:30, so there is a tick exactly at 10:10:00, where
    // the boundary cases look.
    const auto ticks = test::tick_frame(ticks_every(dt(2024, 3, 4, 10), dt(2024, 3, 4, 10, 12), 30));
    struct Case {
        const char* name;
        DateTime end;
        bool partial;
        DateTime last_bar;
        size_t bars;
    };
    // A bar is complete when its start plus the window length is not after the end. The 10:05 bar
    // closes at 10:10:00, so an end at that instant keeps it and an end one microsecond earlier
    // does not.
    const Case cases[] = {
        {"a bar ending exactly at the end is complete", dt(2024, 3, 4, 10, 10), false, dt(2024, 3, 4, 10, 5), 2},
        {"one microsecond earlier it is open", dt(2024, 3, 4, 10, 9, 59, 999999), false, dt(2024, 3, 4, 10), 1},
        {"an end second earlier too", dt(2024, 3, 4, 10, 9, 59), false, dt(2024, 3, 4, 10), 1},
        // The tick at exactly the end starts a bar labelled with the end.
        {"the tick at the end opens a bar, kept when partial", dt(2024, 3, 4, 10, 10), true, dt(2024, 3, 4, 10, 10), 3},
        {"open bar kept when partial", dt(2024, 3, 4, 10, 9, 59), true, dt(2024, 3, 4, 10, 5), 2},
    };
    for (const auto& c : cases) {
        const auto bars = resample(ticks, QStringLiteral("M5"), c.end, c.partial);
        // This must stop the test on a wrong count, since back() on an empty vector is undefined.
        ASSERT_EQ(size_t(bars->height()), c.bars) << c.name;
        EXPECT_EQ(bar_times(bars).back(), c.last_bar) << c.name;
    }
    // The tick at the end is included in the bar it opens, and nothing after it.
    const auto at_end = resample(ticks, QStringLiteral("M5"), dt(2024, 3, 4, 10, 10), true);
    // Open equal to close and a volume of 1 show that just the 10:10:00 tick went in, not the one
    // at 10:10:30.
    EXPECT_EQ(bar_row(at_end, 2)[0], bar_row(at_end, 2)[3]);
    EXPECT_EQ(bar_row(at_end, 2)[8], 1);
}

TEST(ResampleTicks, BarLimitReadsOnlyTheLookBack) {
    const auto ticks = test::tick_frame(ticks_every(dt(2024, 3, 4, 0), dt(2024, 3, 5, 0), 20));
    const DateTime end = dt(2024, 3, 4, 20, 0, 30);  // the 20:00 bar is open
    struct Case {
        std::optional<int64_t> max_bars;
        bool partial;
        int64_t bars;
    };
    // Limits below 10, negative ones included, are raised to 10. With 100 and no partial bar, 99
    // are left because the open 20:00 bar uses up one of the places. Without a limit, the complete
    // bars are 20 hours x 60 = 1200.
    const Case cases[] = {{3, true, 10}, {0, true, 10}, {-5, true, 10}, {10, true, 10},
                          {100, true, 100}, {100, false, 99}, {std::nullopt, false, 1200}};
    for (const auto& c : cases) {
        const auto bars = resample(ticks, QStringLiteral("M1"), end, c.partial, c.max_bars);
        ASSERT_EQ(bars->height(), c.bars) << c.max_bars.value_or(-999) << " " << c.partial;
        EXPECT_EQ(bar_times(bars).back(), c.partial ? dt(2024, 3, 4, 20) : dt(2024, 3, 4, 19, 59));
    }
    // A limit so large that the look-back leaves the date range reads from the first tick.
    const auto all = resample(ticks, QStringLiteral("M1"), end, true, int64_t(1) << 62);
    // The 1200 complete minutes plus the open 20:00 bar.
    EXPECT_EQ(all->height(), 1201);
}

TEST(ResampleTicks, LookBackCountsMinutesNotBarsAcrossAGap) {
    // Ticks each minute from 10:00 to 10:30, then from 11:29 to 11:32.
    auto ticks = ticks_every(dt(2024, 3, 4, 10), dt(2024, 3, 4, 10, 30, 1), 60);
    // The second run starts again at a price of 100, so prices do not rise across the gap; the
    // checks below use the first run alone.
    for (const auto& t : ticks_every(dt(2024, 3, 4, 11, 29), dt(2024, 3, 4, 11, 32, 1), 60)) ticks.push_back(t);
    const auto frame = test::tick_frame(ticks);
    // 10 bars of M5 look back (10 + 8) x 5 minutes from 11:32: to 10:02. The gap leaves 9 bars,
    // and the first of them holds only the ticks from 10:02 on.
    const auto bars = resample(frame, QStringLiteral("M5"), dt(2024, 3, 4, 11, 32), true, 10);
    // Seven bars from 10:00 to 10:30, then 11:25 for the 11:29 tick and 11:30 for the last three.
    ASSERT_EQ(bars->height(), 9);
    EXPECT_EQ(bar_times(bars).front(), dt(2024, 3, 4, 10));
    // Index 2 is the 10:02 tick. The bar is labelled 10:00 but opens there, and its volume of 3
    // counts 10:02, 10:03 and 10:04.
    EXPECT_EQ(bar_row(bars, 0)[0], ticks[2].bid);
    EXPECT_EQ(bar_row(bars, 0)[8], 3);
}

// Long slices go over the scan pool; the bars equal those of the general group-by.
TEST(ResampleTicks, LongSlicesGiveTheBarsOfTheGeneralGroupBy) {
    // The constant seed makes the ticks the same on each run, so a failure can be repeated.
    std::mt19937_64 rng(5);
    std::vector<Tick> ticks;
    DateTime t = dt(2024, 1, 1);
    for (int i = 0; i < 1'300'000; ++i) {
        // Steps are 1 to 3,000,000 microseconds and never zero, so times rise strictly and the
        // first and last tick of a window are unambiguous. At about 1.5 seconds a step the ticks
        // span some 22 days, enough for several W bars.
        t = t.add_micros(int64_t(rng() % 3'000'000) + 1);
        double bid = 1000 + double(rng() % 10000) / 100;
        // About one tick in fifty gets a zero or NaN bid, so bad rows are scattered through the
        // whole slice and not just at its ends.
        if (rng() % 50 == 0) bid = rng() % 2 ? 0.0 : NaN;
        // Volumes are whole numbers from 0 to 6, so their sums are exact in whatever order parts
        // are added up.
        ticks.push_back({t, bid, bid + double(rng() % 50) / 100, double(rng() % 7)});
    }
    const auto frame = test::tick_frame(ticks);
    const auto bids = frame->column("bid").f64(), asks = frame->column("ask").f64();
    std::vector<uint8_t> valid(bids.size());
    // The mask repeats the validity rule of the resampler, since aggregate_ohlc is given ticks
    // already filtered. NaN compares false and is dropped with the zeros.
    for (size_t i = 0; i < bids.size(); ++i) valid[i] = bids[i] > 0 && asks[i] > 0;
    const auto filtered = frame->filter(valid);
    for (const char* tf : {"M1", "H7", "W"}) {
        const auto expected = aggregate_ohlc(filtered, *timeframe_interval(QString::fromLatin1(tf)), false);
        const auto bars = resample(frame, QString::fromLatin1(tf), t, true);
        // Guards the test itself: if the threshold grew beyond the tick count, the bars could
        // still match without the long-slice path having run.
        ASSERT_GT(frame->height(), LAZY_THRESHOLD);
        ASSERT_EQ(bars->height(), expected->height()) << tf;
        for (size_t c = 0; c < BAR_COLUMNS.size(); ++c)
            for (int64_t r = 0; r < bars->height(); ++r)
                ASSERT_DOUBLE_EQ(bars->column(c).as_double(r), expected->column(c).as_double(r)) << tf << " " << c;
        // With a limit the slice is short and the newest bars are the same.
        const auto limited = resample(frame, QString::fromLatin1(tf), t, true, 50);
        // W has far fewer than 50 bars in this span, so the expected count is capped by what
        // exists.
        ASSERT_EQ(limited->height(), std::min<int64_t>(50, expected->height()));
        const auto tail = expected->slice(expected->height() - limited->height(), limited->height());
        EXPECT_EQ(bar_times(limited).back(), bar_times(tail).back());
        // The newest bar must match in each value, because a look-back cuts ticks from the old
        // side alone.
        EXPECT_EQ(bar_row(limited, limited->height() - 1), bar_row(tail, tail->height() - 1)) << tf;
    }
}

TEST(ResampleTicks, TicksOutOfOrderStillGiveOneBarPerWindow) {
    // The rows run 10:03, 10:01, 10:07, 10:04, so the first window's ticks are neither sorted nor
    // adjacent.
    const auto ticks = test::tick_frame({{dt(2024, 3, 4, 10, 3), 3, 4},
                                         {dt(2024, 3, 4, 10, 1), 1, 2},
                                         {dt(2024, 3, 4, 10, 7), 7, 8},
                                         {dt(2024, 3, 4, 10, 4), 5, 6}});
    const auto bars = resample_ticks(ticks, test::time_array(ticks), QStringLiteral("M5"), dt(2024, 3, 4, 11), true,
                                     std::nullopt);
    ASSERT_EQ(bar_times(bars), (std::vector<DateTime>{dt(2024, 3, 4, 10), dt(2024, 3, 4, 10, 5)}));
    // Open and close go by time, not by row: 10:01 gives the open of 1 and 10:04 the close of 5.
    // Taken in row order, the open would be 3.
    EXPECT_EQ(bar_row(bars, 0), (std::vector<double>{1, 5, 1, 5, 2, 6, 2, 6, 3}));
}

// With no time given, the end settles to the last tick time passed in; a given time or text wins
// over it. Text may have a T or a space between date and time and may leave out the seconds, and
// text that is no time throws.
TEST(ResampleEnd, SettlesAbsentTimesAndText) {
    const DateTime last = dt(2024, 3, 4, 10);
    EXPECT_EQ(ResampleEnd().settle(last), last);
    EXPECT_EQ(ResampleEnd(dt(2024, 1, 2, 3)).settle(last), dt(2024, 1, 2, 3));
    EXPECT_EQ(ResampleEnd("2024-03-04T10:15:00.250000").settle(last), dt(2024, 3, 4, 10, 15, 0, 250000));
    EXPECT_EQ(ResampleEnd("2024-03-04 10:15").settle(last), dt(2024, 3, 4, 10, 15));
    EXPECT_THROW(ResampleEnd("yesterday").settle(last), Error);
}

TEST(CalcPartialBar, TicksOfOneWindow) {
    const auto ticks = test::tick_frame({{dt(2024, 3, 4, 10, 4, 59), 9, 9.5, 7},
                                         {dt(2024, 3, 4, 10, 5), 10, 10.5, 1},
                                         {dt(2024, 3, 4, 10, 6), 12, 12.5, 2},
                                         {dt(2024, 3, 4, 10, 7), 11, 11.5, 3},
                                         {dt(2024, 3, 4, 10, 10), 20, 20.5, 4}});
    const PartialBar bar = calc_partial_bar(ticks, dt(2024, 3, 4, 10, 5), QStringLiteral("M5"));
    // The window runs from 10:05:00 up to but not including 10:10:00. The ticks at 10:04:59 and
    // 10:10:00 fall outside, leaving a volume of 1 + 2 + 3 = 6.
    EXPECT_EQ(bar, (PartialBar{10, 12, 10, 11, 10.5, 12.5, 10.5, 11.5, 6}));
    const PartialBar zeros{};
    EXPECT_EQ(calc_partial_bar(nullptr, dt(2024, 3, 4), QStringLiteral("M5")), zeros);
    EXPECT_EQ(calc_partial_bar(test::tick_frame({}), dt(2024, 3, 4), QStringLiteral("M5")), zeros);
    // A tick at exactly the end of the bar belongs to the next one.
    EXPECT_EQ(calc_partial_bar(ticks, dt(2024, 3, 4, 10, 9), QStringLiteral("M1")), zeros);
    // An unknown timeframe is an error and is not turned into the zero bar that missing ticks
    // give.
    EXPECT_THROW(calc_partial_bar(ticks, dt(2024, 3, 4), QStringLiteral("M3")), Error);
}

TEST(AggregateOhlc, BarsMergeIntoLongerBars) {
    const auto daily = frame::Frame::make({
        frame::Column::from_datetime("datetime", {dt(2024, 3, 4).micros(), dt(2024, 3, 5).micros(), dt(2024, 3, 11).micros()},
                                     TimeUnit::Microseconds),
        frame::Column::from_float64("open", {1, 2, 3}),      frame::Column::from_float64("high", {5, 9, 4}),
        frame::Column::from_float64("low", {0.5, 1.5, 2}),   frame::Column::from_float64("close", {2, 3, 3.5}),
        frame::Column::from_float64("ask_open", {1.1, 2.1, 3.1}), frame::Column::from_float64("ask_high", {5.1, 9.1, 4.1}),
        frame::Column::from_float64("ask_low", {0.6, 1.6, 2.1}),  frame::Column::from_float64("ask_close", {2.1, 3.1, 3.6}),
        frame::Column::from_float64("volume", {10, 20, 30}),
    });
    // The last argument is true here, where the input is already bars, and false in the tick
    // comparison above.
    const auto weekly = aggregate_ohlc(daily, *timeframe_interval(u"W"), true);
    ASSERT_EQ(bar_times(weekly), (std::vector<DateTime>{dt(2024, 3, 4), dt(2024, 3, 11)}));
    // The two days of the first week merge into the first open, the highest high 9, the lowest low
    // 0.5, the last close 3 and the volume 10 + 20 = 30.
    EXPECT_EQ(bar_row(weekly, 0), (std::vector<double>{1, 9, 0.5, 3, 1.1, 9.1, 0.6, 3.1, 30}));
}

TEST(TailRows, NegativeCountsKeepAllButTheFirst) {
    // Ten ticks, at seconds 0 to 9, as the end is exclusive.
    const auto f = test::tick_frame(ticks_every(dt(2024, 3, 4), dt(2024, 3, 4, 0, 0, 10), 1));
    EXPECT_EQ(tail_rows(f, 3)->height(), 3);
    EXPECT_EQ(tail_rows(f, 0)->height(), 0);
    // Asking for more rows than there are returns the very same frame.
    EXPECT_EQ(tail_rows(f, 20).get(), f.get());
    // The first 4 of 10 rows are skipped, leaving 6; skipping 40 ends at zero rows and not at a
    // negative count.
    EXPECT_EQ(tail_rows(f, -4)->height(), 6);
    EXPECT_EQ(tail_rows(f, -40)->height(), 0);
}

}  // namespace
}  // namespace tessaro
