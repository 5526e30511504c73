/*
 * Checks that lazy queries over row groups return the same rows as plain eager work, however much
 * reading they avoid. Most tests build random ticks, split them into groups, wrap them as
 * in-memory parts and run one shared tick query over them. The result is then compared with a
 * second route: a source without statistics, a brute-force filter, an eager group-by or a
 * single-threaded run. A counting wrapper and the scan report show what was really read. The
 * remaining tests cover errors, cancellation, and the CSV and Parquet sources.
 */
#include "platform/frame/lazy_frame.h"

#include "platform/base/error.h"
#include "platform/frame/combine.h"
#include "platform/frame/ops.h"
#include "platform/frame/parquet.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <mutex>
#include <numeric>
#include <random>
#include <set>
#include <thread>

namespace tessaro::frame {
namespace {

constexpr int64_t HOUR_US = 3'600'000'000LL;
// The widening comes before the multiplication because the product, about 1.7e15, does not fit in
// 32 bits.
const int64_t BASE_US = int64_t(1709251200) * 1'000'000;  // 2024-03-01 00:00

// A part that records what is read from it, and by which threads.
class CountingPart final : public ScanPart {
public:
    explicit CountingPart(ScanPartPtr inner, int delay_ms = 0) : _inner(std::move(inner)), _delay_ms(delay_ms) {}
    const std::string& path() const override { return _inner->path(); }
    const parquet::FileInfo& info() const override { return _inner->info(); }
    // Notes the call and then passes it on. The lock covers the bookkeeping alone; holding it
    // across the delay and the read would make parallel reads run one after another and hide what
    // the thread test looks for.
    FramePtr read_row_group(int g, const std::vector<int>& columns, const std::atomic<bool>* cancel) const override {
        {
            std::lock_guard lock(_mutex);
            ++reads;
            // The column numbers index the schema of the wrapped part, so they are turned into
            // names before they are stored.
            for (int c : columns) read_columns.insert(_inner->info().schema[size_t(c)].name);
            threads.insert(std::this_thread::get_id());
        }
        // The pause makes a read last long enough for other threads to take row groups of their
        // own.
        if (_delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(_delay_ms));
        return _inner->read_row_group(g, columns, cancel);
    }
    // These are mutable because reading is a const operation. The tests look at them directly,
    // without the lock, once a run has returned.
    mutable std::mutex _mutex;
    mutable int reads = 0;
    mutable std::set<std::string> read_columns;
    mutable std::set<std::thread::id> threads;

private:
    ScanPartPtr _inner;
    int _delay_ms = 0;
};

// Cuts a frame into consecutive row groups, the last of which may be shorter: 100 rows by 30 give
// 30, 30, 30 and 10. The group size must be positive or the loop would not advance. A frame
// without rows gives no groups.
std::vector<FramePtr> split(const FramePtr& f, int64_t rows_per_group) {
    std::vector<FramePtr> groups;
    for (int64_t at = 0; at < f->height(); at += rows_per_group) groups.push_back(f->slice(at, rows_per_group));
    return groups;
}

// Ticks with times in `unit`, some null times and a few null bids, in time order or shuffled.
FramePtr make_ticks(std::mt19937& rng, int64_t n, TimeUnit unit, bool sorted, const std::string& zone = {}) {
    std::vector<int64_t> t(static_cast<size_t>(n));
    std::vector<bool> t_valid(static_cast<size_t>(n), true), bid_valid(static_cast<size_t>(n), true);
    std::vector<double> bid(static_cast<size_t>(n)), vol(static_cast<size_t>(n));
    // Times are generated in microseconds and converted at the end. Nanoseconds multiply by 1000,
    // while milliseconds keep the factor 1 and are divided separately, which drops the part below
    // a millisecond.
    const int64_t per_us = unit == TimeUnit::Nanoseconds ? 1000 : 1;
    int64_t now = BASE_US;
    for (int64_t i = 0; i < n; ++i) {
        // A step is anything from zero to just under 40 seconds, so times never go backwards but
        // may repeat. The average is about 20 seconds, which puts some 180 ticks in an hour.
        now += int64_t(rng() % 40'000'000);
        int64_t v = now;
        if (unit == TimeUnit::Milliseconds) v /= 1000;
        t[size_t(i)] = v * per_us;
        bid[size_t(i)] = 2000 + double(rng() % 1000) / 100;
        vol[size_t(i)] = double(rng() % 10);
        // About one time in 50 and one bid in 40 become null. Both draws happen for each row
        // whatever the options are, so the same seed yields the same ticks before any shuffle.
        if (rng() % 50 == 0) t_valid[size_t(i)] = false;
        if (rng() % 40 == 0) bid_valid[size_t(i)] = false;
    }
    if (!sorted) {
        std::vector<size_t> order(static_cast<size_t>(n));
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), rng);
        // One order is applied to all five vectors, validity included, so that each row keeps its
        // own values. The source has to be a copy, since writing in place would overwrite values
        // still to be moved.
        auto permute = [&](auto& v) {
            auto copy = v;
            for (size_t i = 0; i < order.size(); ++i) v[i] = copy[order[i]];
        };
        permute(t);
        permute(t_valid);
        permute(bid);
        permute(bid_valid);
        permute(vol);
    }
    return Frame::make({Column::from_datetime("Time", t, unit, zone, t_valid),
                        Column::from_float64("bid", bid, bid_valid), Column::from_float64("volume", vol),
                        Column::from_text("flag", std::vector<std::string>(size_t(n), "x"))});
}

// The tick query's steps: time to naive microseconds, renamed, shifted, selected, nulls dropped.
LazyFrame tick_query(const LazyFrame& scan, bool shift) {
    // Steps refer to columns by the name they have at that point, so everything after the rename
    // says datetime. A text time that does not fit the format turns into a null and its row is
    // dropped later, whereas a bid that cannot be cast is an error because that cast is strict.
    auto q = scan.select({"Time", "bid", "volume"})
                 .to_datetime("Time", TimeUnit::Microseconds, {"%Y-%m-%d %H:%M:%S"})
                 .rename({{"Time", "datetime"}})
                 .cast("bid", DataType::float64(), CastMode::Strict)
                 .select({"datetime", "bid", "volume"})
                 .drop_nulls("datetime");
    // With the shift, a filter on datetime has to be moved back before it is compared with stored
    // statistics: a bound at 06:00 means 01:00 in the part.
    return shift ? q.add_duration("datetime", 5 * HOUR_US) : q;
}

Scalar us(int64_t v) { return {DataType::datetime(TimeUnit::Microseconds), v}; }

// Compares names, types, validity and then values. Values are only read where the row is valid, so
// what lies in a null slot does not matter. A fatal assertion leaves this helper but not the test
// that called it.
void expect_same_frames(const FramePtr& a, const FramePtr& b) {
    ASSERT_EQ(a->names(), b->names());
    ASSERT_EQ(a->height(), b->height());
    for (size_t c = 0; c < a->width(); ++c) {
        ASSERT_EQ(a->column(c).type(), b->column(c).type());
        for (int64_t r = 0; r < a->height(); ++r) {
            ASSERT_EQ(a->column(c).is_null(r), b->column(c).is_null(r)) << a->column(c).name() << " " << r;
            if (a->column(c).is_valid(r)) {
                ASSERT_EQ(a->column(c).get(r), b->column(c).get(r)) << r;
            }
        }
    }
}

// Rows of `all` (the unfiltered query) within [lo, hi] on `datetime`, in order.
FramePtr filter_reference(const FramePtr& all, int64_t lo, int64_t hi) {
    // Reads the raw times without asking for validity, so the column must have no nulls; the tick
    // query sees to that by dropping them. Both bounds are inclusive, as in the filter it is
    // compared with.
    const auto t = all->column("datetime").i64();
    std::vector<uint8_t> mask(t.size());
    for (size_t i = 0; i < t.size(); ++i) mask[i] = t[i] >= lo && t[i] <= hi;
    return all->filter(mask);
}

TEST(LazyFrame, StepsGiveTheSchemaWithoutReadingRows) {
    std::mt19937 rng(1);
    auto part = std::make_shared<CountingPart>(
        std::make_shared<MemoryPart>("ticks", split(make_ticks(rng, 100, TimeUnit::Nanoseconds, true), 30)));
    const auto q = tick_query(LazyFrame::scan(memory_source({part})), true);
    const Schema expected{{"datetime", DataType::datetime(TimeUnit::Microseconds)},
                          {"bid", DataType::float64()},
                          {"volume", DataType::float64()}};
    // The final schema follows from the steps and the part's own schema, so nanosecond times
    // already show as microseconds while the read count is still zero.
    EXPECT_EQ(q.schema(), expected);
    EXPECT_EQ(part->reads, 0);
    // A bad step throws when it is added, before any collect. The four cases are an unknown
    // column, a cast from time to float, a comparison of a number with a time, and a rename onto a
    // name already in use.
    EXPECT_THROW(q.select({"missing"}), Error);
    EXPECT_THROW(q.cast("datetime", DataType::float64()), Error);
    EXPECT_THROW(q.filter({"bid", CompareOp::Gt, us(1)}), Error);
    EXPECT_THROW(q.rename({{"bid", "volume"}}), Error);
    try {
        q.select({"nope"});
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Không có cột: nope"));
    }
}

TEST(LazyFrame, PruningThroughCastsAndShiftsNeverDropsATick) {
    std::mt19937 rng(42);
    int64_t pruned_total = 0;
    for (int round = 0; round < 24; ++round) {
        // The rounds cycle through three time units, with every fourth one shuffled, every second
        // one shifted and every fifth one carrying a zone, so the bounds are translated through
        // many combinations of steps.
        const TimeUnit unit = round % 3 == 0 ? TimeUnit::Nanoseconds : round % 3 == 1 ? TimeUnit::Milliseconds
                                                                                     : TimeUnit::Microseconds;
        const bool sorted = round % 4 != 3;
        const bool shift = round % 2 == 0;
        const auto ticks = make_ticks(rng, 2000, unit, sorted, round % 5 == 0 ? "UTC" : "");
        const auto groups = split(ticks, 1 + int64_t(rng() % 300));
        // Both queries see the same row groups. The flag on the second part withholds the
        // statistics, so its rows can serve as the reference for the query that prunes.
        const auto with_stats = tick_query(LazyFrame::scan(memory_source({std::make_shared<MemoryPart>("s", groups)})), shift);
        const auto without = tick_query(LazyFrame::scan(memory_source({std::make_shared<MemoryPart>("n", groups, false)})), shift);
        const FramePtr all = without.collect();
        const auto t = all->column("datetime").i64();
        const int64_t first = *std::min_element(t.begin(), t.end()), last = *std::max_element(t.begin(), t.end());
        for (int k = 0; k < 6; ++k) {
            // Bounds on tick times, between ticks, outside the data, and a single instant.
            int64_t lo = first + int64_t(rng() % uint64_t(last - first + 1)) - (k == 0 ? HOUR_US * 100 : 0);
            // In the first pass lo was moved back 100 hours. 2000 ticks span less than 23 hours
            // and the window is under 3 hours long, so that window lies wholly before the data.
            // The second pass makes it a single instant.
            int64_t hi = k == 1 ? lo : lo + int64_t(rng() % uint64_t(HOUR_US * 3));
            // Both bounds are set to an existing tick, so the window must return at least that
            // one. Pruning that rounded a bound the wrong way would lose it.
            if (k == 2) lo = t[size_t(rng() % t.size())], hi = lo;
            ScanReport report;
            const FramePtr got = with_stats.filter_between("datetime", us(lo), us(hi)).collect({nullptr, 0, &report});
            expect_same_frames(got, filter_reference(all, lo, hi));
            pruned_total += report.pruned;
            // Other comparisons prune on the same translated bounds.
            const auto gt = with_stats.filter({"datetime", CompareOp::Gt, us(hi)}).collect();
            const auto lt = with_stats.filter({"datetime", CompareOp::Lt, us(lo)}).collect();
            const auto between = filter_reference(all, lo, hi)->height();
            // Since lo is not above hi, the three ranges split the rows without gap or overlap.
            // The counts add up to the total only if no comparison loses a row or returns one
            // twice.
            EXPECT_EQ(gt->height() + lt->height() + between, all->height());
        }
    }
    // Without this check the comparisons above would also hold for a query that never pruned
    // anything.
    EXPECT_GT(pruned_total, 0);
}

TEST(LazyFrame, TextTimesAreNeverPrunedOn) {
    // Text order is no time order: "2024-03-01 9..." style texts must not prune row groups.
    const auto f = Frame::make({Column::from_text("Time", {"2024-03-01 10:00:00", "2024-03-01 09:00:00", "bad"}),
                                Column::from_float64("bid", {1, 2, 3}), Column::from_float64("volume", {1, 1, 1})});
    // One row per group gives each text a group of its own, so a wrongly pruned group would show
    // up directly as a lost row or in the report.
    const auto q = tick_query(LazyFrame::scan(memory_source({std::make_shared<MemoryPart>("t", split(f, 1))})), false);
    ScanReport report;
    const int64_t nine = BASE_US + 9 * HOUR_US;
    const auto got = q.filter_between("datetime", us(nine), us(nine)).collect({nullptr, 0, &report});
    ASSERT_EQ(got->height(), 1);
    EXPECT_EQ(got->column("bid").f64()[0], 2);
    EXPECT_EQ(report.pruned, 0);
    EXPECT_EQ(q.collect()->height(), 2);  // the unreadable text became null and its row went
}

TEST(LazyFrame, MinMaxCountFromStatisticsMatchDecoding) {
    std::mt19937 rng(9);
    // A count without a column counts rows; with a column it counts the values that are not null.
    // That is why _rows and _bids differ by the null bids.
    const std::vector<ScanAggregate> aggs{{ScanAggKind::Min, "datetime", "_min"},
                                          {ScanAggKind::Max, "datetime", "_max"},
                                          {ScanAggKind::Count, "", "_rows"},
                                          {ScanAggKind::Count, "bid", "_bids"}};
    for (int round = 0; round < 8; ++round) {
        // The last two of the eight rounds use shuffled ticks, where the time ranges of the row
        // groups overlap. Every round has 12 groups of 250 rows.
        const auto ticks = make_ticks(rng, 3000, round % 2 ? TimeUnit::Nanoseconds : TimeUnit::Microseconds, round < 6);
        const auto groups = split(ticks, 250);
        auto stats_part = std::make_shared<CountingPart>(std::make_shared<MemoryPart>("s", groups));
        const auto with_stats = tick_query(LazyFrame::scan(memory_source({stats_part})), round % 3 == 0);
        const auto without = tick_query(LazyFrame::scan(memory_source({std::make_shared<MemoryPart>("n", groups, false)})),
                                        round % 3 == 0);
        ScanReport report;
        const auto a = with_stats.aggregate(aggs, {nullptr, 0, &report});
        const auto b = without.aggregate(aggs);
        expect_same_frames(a, b);
        const auto all = without.collect();
        EXPECT_EQ(a->column("_rows").i64()[0], all->height());
        // The extremes are compared with those of the collected column, so in shifted rounds this
        // also shows that the five hours were added to values taken from statistics.
        EXPECT_EQ(a->column("_min").get(0), min(all->column("datetime")));
        EXPECT_EQ(a->column("_max").get(0), max(all->column("datetime")));
        EXPECT_EQ(a->column("_bids").i64()[0], all->height() - all->column("bid").null_count());
        // Time bounds and counts need no decoding at all; the bid count reads only bids.
        const auto times_only = with_stats.aggregate({aggs[0], aggs[1], aggs[2]}, {nullptr, 0, &report});
        EXPECT_EQ(report.decoded, 0);
        // Every row group that was not pruned has to be answered from its statistics, with none
        // left over.
        EXPECT_EQ(report.from_statistics, report.row_groups - report.pruned);
        // A window filter decodes only the row groups it cuts through.
        const int64_t lo = a->column("_min").i64()[0] + HOUR_US, hi = lo + HOUR_US;
        const auto windowed = with_stats.filter_between("datetime", us(lo), us(hi));
        const auto wa = windowed.aggregate({aggs[0], aggs[1], aggs[2]}, {nullptr, 0, &report});
        const auto wb = filter_reference(all, lo, hi);
        EXPECT_EQ(wa->column("_rows").i64()[0], wb->height());
        // In time order a window has two edges, and each can cut one group at most; groups wholly
        // inside are answered by statistics. Shuffled rounds are left out because there any group
        // may reach across the whole window.
        if (round < 6) {
            EXPECT_LE(report.decoded, 2);
        }
        // The query selects volume, but no aggregate here needs it, so it must not be read at all.
        EXPECT_FALSE(stats_part->read_columns.count("volume"));
    }
    // No rows at all: null extremes and a zero count.
    const auto none = LazyFrame::from_frame(Frame::empty({{"datetime", DataType::datetime(TimeUnit::Microseconds)}}))
                          .aggregate({{ScanAggKind::Min, "datetime", "m"}, {ScanAggKind::Count, "", "n"}});
    EXPECT_TRUE(none->column("m").is_null(0));
    EXPECT_EQ(none->column("n").i64()[0], 0);
}

TEST(LazyFrame, StatisticsThatDoNotMatchTheRowsCostSpeedNotRows) {
    // Null counts that claim no nulls: the in-place assembly notices and reads again in order.
    const auto f = Frame::make({Column::from_datetime("Time", {1, 2, 3, 4}, TimeUnit::Microseconds, {},
                                                      {true, false, true, true}),
                                Column::from_float64("bid", {1, 2, 3, 4}), Column::from_float64("volume", {0, 0, 0, 0})});
    // One entry per row group, since four rows are split by two. Column 0 is Time, whose second
    // value is null although the statistics claim none. A reader that sized its output from this
    // count would expect four rows where the query yields three.
    std::vector<parquet::RowGroupInfo> stats(2);
    for (auto& s : stats) {
        s.columns.resize(3);
        s.columns[0].null_count = 0;
    }
    const auto part = std::make_shared<MemoryPart>("lying", split(f, 2), stats);
    const auto got = tick_query(LazyFrame::scan(memory_source({part})), false).collect();
    ASSERT_EQ(got->height(), 3);
    // With the second row gone, the bids are 1, 3 and 4, so index 1 must hold 3. A gap or a shift
    // left by the failed first attempt would show here.
    EXPECT_EQ(got->column("bid").f64()[1], 3);
}

TEST(LazyFrame, StrictCastFailsOnlyForRowsItReturns) {
    // Row 0 is good, row 1 has a time but the bid "abc", and row 2 has the bid "zzz" but no time.
    // Only row 1 can make the strict cast fail, and only when the window lets it through.
    const auto f = Frame::make({Column::from_datetime("Time", {BASE_US, BASE_US + HOUR_US, BASE_US + 2 * HOUR_US},
                                                      TimeUnit::Microseconds, {}, {true, true, false}),
                                Column::from_text("bid", {"1.5", "abc", "zzz"}), Column::from_text("volume", {"1", "2", "3"})});
    const auto q = tick_query(LazyFrame::scan(memory_source({std::make_shared<MemoryPart>("p.parquet", split(f, 2))})), false);
    // The bad bid of the row without a time is dropped with its row; the other is outside the window.
    const auto first = q.filter_between("datetime", us(BASE_US), us(BASE_US)).collect();
    ASSERT_EQ(first->height(), 1);
    EXPECT_EQ(first->column("bid").f64()[0], 1.5);
    EXPECT_EQ(first->column("volume").type(), DataType::text());  // not cast by this query
    try {
        // Without a window, row 1 is returned and its cast fails. The message names "abc" and the
        // part; "zzz" must not appear, because its row was dropped for lack of a time.
        q.collect();
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Không chuyển được giá trị \"abc\" của cột bid sang Float64 (p.parquet)"));
    }
    // An aggregate over the times never reads the prices.
    EXPECT_EQ(q.aggregate({{ScanAggKind::Count, "", "n"}})->column("n").i64()[0], 2);
}

TEST(LazyFrame, LaterPartsAreCheckedAgainstTheFirst) {
    std::mt19937 rng(3);
    const auto first = std::make_shared<MemoryPart>("p1", split(make_ticks(rng, 50, TimeUnit::Microseconds, true), 20));
    // Another unit, float32 volume and columns in another order: fine after the casts.
    const auto t2 = make_ticks(rng, 30, TimeUnit::Milliseconds, true);
    // Columns are looked up by name in each part, so another column order must give the same rows.
    // The millisecond times meet the first part's microseconds only after the conversion step.
    const auto second = std::make_shared<MemoryPart>(
        "p2", std::vector<FramePtr>{Frame::make({t2->column("volume").to_float64(), t2->column("Time"), t2->column("bid")})});
    const auto q = tick_query(LazyFrame::scan(memory_source({first, second})), false);
    const auto all = q.collect();
    const auto one = tick_query(LazyFrame::scan(memory_source({first})), false).collect();
    const auto two = tick_query(LazyFrame::scan(memory_source({second})), false).collect();
    // Rows come out part by part in the order of the source, equal to running each part alone and
    // stacking the two results.
    expect_same_frames(all, concat_vertical({one, two}));

    // The schema of the query is taken from the first part, which has a bid, so the gap in p3 only
    // comes to light when the query is run.
    const auto lacking = std::make_shared<MemoryPart>(
        "p3", std::vector<FramePtr>{Frame::make({t2->column("Time"), t2->column("volume")})});
    try {
        // The valid query is collected a second time and must still pass; the expected error
        // belongs to the scan that follows.
        q.collect();
        tick_query(LazyFrame::scan(memory_source({first, lacking})), false).collect();
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Phần dữ liệu p3 thiếu cột bid"));
    }
    // The bid is present here but holds dates, for which there is no cast to float64. The usual
    // cast message is prefixed with the name of the part, so the file at fault can be found.
    const auto dates = std::make_shared<MemoryPart>(
        "p4", std::vector<FramePtr>{Frame::make({t2->column("Time"), Column::from_date("bid", std::vector<int32_t>(30, 1)),
                                                 t2->column("volume")})});
    try {
        tick_query(LazyFrame::scan(memory_source({first, dates})), false).collect();
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Phần dữ liệu p4: Cột bid có kiểu Date, không chuyển được sang Float64"));
    }
    // The tick query casts only time and bid, so a volume stored as text reaches the output as it
    // is. Two parts cannot share an output column of different types, and the first part's type is
    // the one that counts.
    const auto texts = std::make_shared<MemoryPart>(
        "p5", std::vector<FramePtr>{Frame::make({t2->column("Time"), t2->column("bid"), Column::from_text("volume", std::vector<std::string>(30, "1"))})});
    try {
        // Without a cast the output types must agree with the first part's.
        LazyFrame::scan(memory_source({first, texts})).select({"volume"}).collect();
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Phần dữ liệu p5: cột volume có kiểu String, khác kiểu Float64 của phần đầu"));
    }
}

TEST(LazyFrame, CancellationStopsTheRun) {
    std::mt19937 rng(5);
    const auto q = tick_query(
        LazyFrame::scan(memory_source({std::make_shared<MemoryPart>("p", split(make_ticks(rng, 500, TimeUnit::Microseconds, true), 10))})),
        false);
    // The flag is already set when the run starts, so the outcome does not depend on timing.
    std::atomic<bool> cancel{true};
    // Collecting, aggregating and grouping are separate entry points; each must notice the flag
    // and raise the same message.
    for (int kind = 0; kind < 3; ++kind) {
        try {
            if (kind == 0) q.collect({&cancel});
            if (kind == 1) q.filter({"bid", CompareOp::Gt, Scalar{DataType::float64(), 0.0}}).aggregate({{ScanAggKind::Count, "", "n"}}, {&cancel});
            if (kind == 2) q.group_by_time("datetime", Interval::parse("1h"), {{"bid", AggKind::Max, "h"}}, {&cancel});
            FAIL() << kind;
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(SCAN_CANCELLED));
        }
    }
}

TEST(LazyFrame, StreamedGroupByEqualsTheEagerOne) {
    std::mt19937 rng(11);
    // 4000 ticks by 333 make 13 groups, the last with only 4 rows. At about 180 ticks an hour the
    // group edges fall inside hours, so an hour's open, high, low, close and volume have to be
    // merged from more than one group.
    const auto q = tick_query(
        LazyFrame::scan(memory_source({std::make_shared<MemoryPart>("p", split(make_ticks(rng, 4000, TimeUnit::Nanoseconds, true), 333))})),
        true);
    const std::vector<Aggregation> aggs{{"bid", AggKind::First, "open"}, {"bid", AggKind::Max, "high"},
                                        {"bid", AggKind::Min, "low"},    {"bid", AggKind::Last, "close"},
                                        {"volume", AggKind::Sum, "volume"}};
    const auto every = Interval::parse("1h");
    // Exact equality is possible for the volume sum because the volumes are whole numbers from 0
    // to 9: adding them in pieces causes no rounding.
    expect_same_frames(q.group_by_time("datetime", every, aggs, {nullptr, 2, nullptr}),
                       group_by_time(q.collect(), "datetime", every, aggs));
    // Buckets are spans of time, so a float column cannot serve as the key.
    EXPECT_THROW(q.group_by_time("bid", every, aggs), Error);
}

TEST(LazyFrame, ComparisonsAcrossTypesAndUnits) {
    const auto f = Frame::make({Column::from_datetime("t", {1'500, 2'000, 2'500}, TimeUnit::Milliseconds),
                                Column::from_int32("i", {1, 2, 3}), Column::from_float64("x", {0.5, NAN, 2.5}),
                                Column::from_text("s", {"a", "b", "c"})});
    // With one row per group, the smallest and largest value of a group are the same, so a mistake
    // in pruning would change the counts below just as a mistake in the row filter would.
    const auto lf = LazyFrame::scan(memory_source({std::make_shared<MemoryPart>("m", split(f, 1))}));
    auto count = [&](const Predicate& p) { return lf.filter(p).collect()->height(); };
    // In the column's own unit this is 2000.5 ms, which falls between two stored values. Cutting
    // it to 2000 would make the >= test accept the row at 2000 and count 2 in place of 1.
    const Scalar t_us{DataType::datetime(TimeUnit::Microseconds), int64_t(2'000'500)};
    EXPECT_EQ(count({"t", CompareOp::Ge, t_us}), 1);  // 2.0005 s: only 2.5 s
    EXPECT_EQ(count({"t", CompareOp::Le, t_us}), 2);
    // No whole millisecond equals 2000.5, so nothing matches; the next check uses an instant that
    // both units can express and finds one row.
    EXPECT_EQ(count({"t", CompareOp::Eq, t_us}), 0);
    EXPECT_EQ(count({"t", CompareOp::Eq, Scalar{DataType::datetime(TimeUnit::Microseconds), int64_t(2'000'000)}}), 1);
    EXPECT_EQ(count({"i", CompareOp::Gt, Scalar{DataType::float64(), 1.5}}), 2);
    // No integer equals 1.5, so all three rows differ from it. Converting the bound to an integer
    // first would wrongly exclude the row holding 1.
    EXPECT_EQ(count({"i", CompareOp::Ne, Scalar{DataType::float64(), 1.5}}), 3);
    EXPECT_EQ(count({"x", CompareOp::Lt, Scalar{DataType::int64(), int64_t(3)}}), 2);  // NaN never passes
    // NaN fails every ordering test but does count as different from 3, so here its row passes.
    EXPECT_EQ(count({"x", CompareOp::Ne, Scalar{DataType::int64(), int64_t(3)}}), 3);
    EXPECT_EQ(count({"s", CompareOp::Ge, Scalar{DataType::text(), std::string("b")}}), 2);
    // A comparison with a null value holds for no row; it is not an error.
    EXPECT_EQ(count({"s", CompareOp::Eq, Scalar{DataType::null_type(), std::monostate{}}}), 0);
}

}  // namespace
}  // namespace tessaro::frame

namespace tessaro::frame {
namespace {

TEST(LazyFrame, CsvScanReadsTextThatTheStepsConvert) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ticks.csv");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Time,bid,volume\n2024-03-01 09:00:00,1.5,2\n2024-03-01T10:00:00,2.5,3\nlater,3.5,4\n");
    // Closing flushes the text to disk before the scan opens the path by name.
    file.close();
    const auto q = tick_query(LazyFrame::scan_csv(path.toStdString()), false);
    // A CSV gives text in every column and the tick query casts only the bid, so volume needs this
    // extra cast before it can be read as float64.
    const auto out = q.cast("volume", DataType::float64(), CastMode::Strict).collect();
    ASSERT_EQ(out->height(), 1);  // only the first format is given here
    EXPECT_EQ(out->column("datetime").i64()[0], BASE_US + 9 * HOUR_US);
    EXPECT_EQ(out->column("volume").f64()[0], 2.0);
    // The file is opened while the scan is being set up, as the columns must be known then, so a
    // file that is not there fails without a collect.
    EXPECT_THROW(LazyFrame::scan_csv(dir.filePath("none.csv").toStdString()), Error);
}

}  // namespace
}  // namespace tessaro::frame

namespace tessaro::frame {
namespace {

// A file of a few large row groups, as a windowed load reads it: a window's edge groups are cut,
// their other columns decoded and cut on threads of their own; whatever the window and the
// threads, the rows are those of the full read within the window.
TEST(LazyFrame, WindowsOverLargeRowGroupsOfAFileMatchTheFullRead) {
    std::mt19937 rng(17);
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/ticks.parquet").toStdString();
    parquet::WriteOptions options;
    // 30000 rows by 8000 give three full row groups and one of 6000, enough for a window that cuts
    // two groups and covers the one between.
    options.row_group_size = 8000;
    parquet::write_file(*make_ticks(rng, 30000, TimeUnit::Microseconds, true), path, options);
    const auto q = tick_query(LazyFrame::scan_parquet(path), false);
    const FramePtr all = q.collect();
    const auto t = all->column("datetime").i64();
    // Roughly one row in 50 is dropped for its null time. The check also guards the indexes used
    // below, the highest fixed one being 20000.
    ASSERT_GT(t.size(), 25000u);
    struct Window {
        const char* what;
        int64_t lo, hi;
    };
    // The indexes count rows after the null times were dropped, so they lie about 2% before the
    // matching file rows. Index 20000 is near file row 20400, inside the third group, and 9000 to
    // 9500 stay within the second. One microsecond past a tick aims at the gap before the next
    // one.
    const Window windows[] = {
        {"cuts the first two groups", t[4000], t[12000]},
        {"cuts two groups and covers the one between", t[4000], t[20000]},
        {"inside one group", t[9000], t[9500]},
        {"between two ticks", t[9000] + 1, t[9000] + 1},
        {"before the data", t[0] - 100 * HOUR_US, t[0] - 1},
        {"the whole data", t[0], t[t.size() - 1]},
    };
    for (const Window& w : windows) {
        SCOPED_TRACE(w.what);
        const FramePtr expected = filter_reference(all, w.lo, w.hi);
        const auto windowed = q.filter_between("datetime", us(w.lo), us(w.hi));
        // The variable applies to the whole process, so it is removed right after the serial run;
        // the second collect then uses the default number of threads.
        qputenv(MAX_THREADS_ENV, "1");
        const FramePtr serial = windowed.collect();
        qunsetenv(MAX_THREADS_ENV);
        expect_same_frames(serial, expected);
        expect_same_frames(windowed.collect(), expected);
    }
}

TEST(LazyFrame, ThreadLimitFromTheEnvironment) {
    std::mt19937 rng(13);
    // 400 rows by 10 make 40 separate reads of at least 2 ms each, enough work to spread over
    // several threads.
    auto part = std::make_shared<CountingPart>(
        std::make_shared<MemoryPart>("p", split(make_ticks(rng, 400, TimeUnit::Microseconds, true), 10)), 2);
    // A filter keeps the row groups apart (whole ones would be read by the reader in one call).
    const auto q = tick_query(LazyFrame::scan(memory_source({part})), false)
                       .filter({"bid", CompareOp::Gt, Scalar{DataType::float64(), 0.0}});
    // The query was built before the variable is set, so the limit has to be read when the query
    // runs.
    qputenv(MAX_THREADS_ENV, "1");
    const auto one = q.collect();
    qunsetenv(MAX_THREADS_ENV);
    ASSERT_EQ(part->threads.size(), 1u);
    // With a limit of one, the reads happen on the calling thread itself and no worker is used.
    EXPECT_EQ(*part->threads.begin(), std::this_thread::get_id());
    // Clears the record of the serial run, so the count below belongs to the second run alone.
    part->threads.clear();
    expect_same_frames(q.collect(), one);
    // A machine with a single hardware thread may rightly read everything on one thread, so the
    // check is skipped there.
    if (std::thread::hardware_concurrency() > 1) {
        EXPECT_GT(part->threads.size(), 1u);
    }
}

}  // namespace
}  // namespace tessaro::frame
