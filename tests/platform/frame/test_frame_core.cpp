#include "platform/frame/frame.h"
#include "platform/frame/ops.h"

#include "platform/base/error.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro::frame {
namespace {

FramePtr sample() {
    return Frame::make({
        Column::from_int64("k", {3, 1, 2, 1, 3}),
        Column::from_float64("v", {10, 20, 30, 40, 50}, {true, true, false, true, true}),
        Column::from_text("s", {"c", "a", "b", "a", "c"}),
    });
}

TEST(Column, NullsAreCountedInEverySliceOfALongColumn) {
    // Nulls on both sides of byte and word edges, and slices that start and end off them.
    std::vector<bool> valid(300, true);
    for (const int row : {0, 7, 8, 63, 64, 65, 127, 128, 200, 255, 256, 299}) valid[size_t(row)] = false;
    const Column c = Column::from_float64("v", std::vector<double>(300, 1.0), valid);
    EXPECT_EQ(c.null_count(), 12);
    for (const int64_t offset : {0, 1, 7, 8, 9, 63, 64, 70}) {
        for (const int64_t length : {0, 1, 8, 63, 64, 65, 129, 200}) {
            const Column s = c.slice(offset, length);
            int64_t nulls = 0;
            for (int64_t i = offset; i < offset + s.size(); ++i) nulls += valid[size_t(i)] ? 0 : 1;
            EXPECT_EQ(s.null_count(), nulls) << offset << " + " << length;
        }
    }
}

TEST(Column, NullSlotsAndSharedBuffers) {
    const auto f = sample();
    const Column& v = f->column("v");
    EXPECT_EQ(v.null_count(), 1);
    EXPECT_TRUE(v.has_validity());
    EXPECT_TRUE(std::isnan(v.f64()[2]));  // float nulls hold NaN
    const Column tail = v.slice(3, 10);
    EXPECT_EQ(tail.size(), 2);
    EXPECT_FALSE(tail.has_validity());  // no null left in the slice
    EXPECT_EQ(tail.f64().data(), v.f64().data() + 3);  // same buffer
    // A run of consecutive rows is taken as a copy, nulls kept; scattered rows likewise.
    const std::vector<int64_t> run_rows{1, 2, 3}, scattered_rows{3, 2};
    const Column run = v.take(run_rows);
    EXPECT_EQ(run.size(), 3);
    EXPECT_TRUE(run.is_null(1));
    EXPECT_EQ(run.f64()[2], 40.0);
    EXPECT_NE(run.f64().data(), v.f64().data() + 1);
    const Column scattered = v.take(scattered_rows);
    EXPECT_EQ(scattered.f64()[0], 40.0);
    EXPECT_TRUE(scattered.is_null(1));
    const auto shared = v.shared_values<double>();
    EXPECT_EQ(shared.data, v.f64().data());
    EXPECT_EQ(f->column("s").text(1), "a");
    EXPECT_THROW(f->column("s").f64(), Error);
    EXPECT_THROW(Column::from_float64("x", {1.0}, {true, false}), Error);
}

TEST(Frame, ShapeChecksAndColumnEdits) {
    EXPECT_THROW(Frame::make({Column::from_int64("a", {1}), Column::from_int64("b", {1, 2})}), Error);
    EXPECT_THROW(Frame::make({Column::from_int64("a", {1}), Column::from_int64("a", {2})}), Error);
    const auto f = sample();
    EXPECT_EQ(f->select({"s", "k"})->names(), (std::vector<std::string>{"s", "k"}));
    EXPECT_EQ(f->rename({{"k", "key"}})->names(), (std::vector<std::string>{"key", "v", "s"}));
    EXPECT_EQ(f->with_column(Column::from_int64("v", {0, 0, 0, 0, 0}))->names(), f->names());
    EXPECT_EQ(f->drop({"v"})->width(), 2u);
    EXPECT_EQ(f->slice(1, 2)->column("k").i64()[0], 1);
    try {
        f->column("missing");
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Không có cột: missing"));
    }
    const auto empty = Frame::empty(f->schema());
    EXPECT_EQ(empty->height(), 0);
    EXPECT_EQ(empty->schema(), f->schema());
}

// Long columns are checked in ranges on the pool (about 2^18 values or more each): a pair out of
// order, or a repeated value, counts wherever it falls, at the edges of the ranges too.
TEST(Ops, OrderAndDistinctOfLongColumnsAtEveryRangeEdge) {
    constexpr int64_t N = (int64_t(1) << 20) + 1;  // 2^20 neighbouring pairs
    std::vector<int64_t> ascending(N);
    for (int64_t i = 0; i < N; ++i) ascending[size_t(i)] = 2 * i;
    EXPECT_TRUE(is_sorted(Column::from_int64("x", ascending)));
    EXPECT_EQ(n_unique(Column::from_int64("x", ascending)), N);
    for (const int64_t pair : {int64_t(0), (int64_t(1) << 18) - 1, int64_t(1) << 18, int64_t(1) << 19, N - 2}) {
        SCOPED_TRACE(pair);
        std::vector<int64_t> swapped = ascending;
        std::swap(swapped[size_t(pair)], swapped[size_t(pair + 1)]);
        EXPECT_FALSE(is_sorted(Column::from_int64("x", swapped)));
        EXPECT_EQ(n_unique(Column::from_int64("x", swapped)), N);  // counted by the hash set
        EXPECT_EQ(ascending_distinct(Column::from_int64("x", swapped)), std::nullopt);
        std::vector<int64_t> repeated = ascending;
        repeated[size_t(pair + 1)] = repeated[size_t(pair)];
        EXPECT_TRUE(is_sorted(Column::from_int64("x", repeated)));
        EXPECT_EQ(n_unique(Column::from_int64("x", repeated)), N - 1);
        EXPECT_EQ(ascending_distinct(Column::from_int64("x", repeated)), N - 1);
        // The smallest and largest values of a long column, in whichever range they fall.
        std::vector<int64_t> extremes = ascending;
        extremes[size_t(pair)] = -7;
        extremes[size_t(pair + 1)] = 4 * N;
        EXPECT_EQ(min(Column::from_int64("x", extremes)).as_int64(), -7);
        EXPECT_EQ(max(Column::from_int64("x", extremes)).as_int64(), 4 * N);
        std::vector<int64_t> descending(ascending.rbegin(), ascending.rend());
        std::swap(descending[size_t(pair)], descending[size_t(pair + 1)]);
        EXPECT_FALSE(is_sorted(Column::from_int64("x", descending), true));
    }
}

TEST(Ops, OrderDistinctAndExtremes) {
    const auto f = sample();
    EXPECT_FALSE(is_sorted(f->column("k")));
    EXPECT_TRUE(is_sorted(Column::from_int64("x", {1, 1, 2})));
    EXPECT_TRUE(is_sorted(Column::from_int64("x", {3, 2, 2}), true));
    EXPECT_EQ(n_unique(f->column("k")), 3);
    EXPECT_EQ(n_unique(f->column("v")), 5);  // the null counts once
    EXPECT_EQ(n_unique(Column::from_float64("x", {NAN, NAN, 1.0})), 2);
    EXPECT_EQ(min(f->column("k")).as_int64(), 1);
    EXPECT_EQ(max(f->column("v")).as_double(), 50.0);
    EXPECT_EQ(std::get<std::string>(max(f->column("s")).value), "c");
    EXPECT_TRUE(min(Column::nulls("n", DataType::float64(), 3)).is_null());
    EXPECT_EQ(max(Column::from_float64("x", {1.0, NAN, 3.0})).as_double(), 3.0);
    // The one-pass order and distinct count: none for a column out of order or with a null.
    EXPECT_EQ(ascending_distinct(Column::from_int64("x", {1, 1, 2, 5, 5})), 3);
    EXPECT_EQ(ascending_distinct(Column::from_int64("x", {})), 0);
    EXPECT_EQ(ascending_distinct(Column::from_int64("x", {2, 1})), std::nullopt);
    EXPECT_EQ(ascending_distinct(Column::from_float64("x", {1.0, NAN, NAN})), 2);  // NaN last, equal to NaN
    EXPECT_EQ(ascending_distinct(f->column("v")), std::nullopt);
    EXPECT_EQ(ascending_distinct(Column::from_text("s", {"a", "b"})), std::nullopt);
}

TEST(Ops, SortIsStableAndKeepLastPerKey) {
    const auto f = sample();
    const auto sorted = sort_by(f, "k");
    EXPECT_EQ(std::vector<double>(sorted->column("v").f64().begin(), sorted->column("v").f64().end())[0], 20.0);
    EXPECT_EQ(sorted->column("v").f64()[1], 40.0);  // equal keys keep their order
    EXPECT_EQ(sort_by(sorted, "k"), sorted);       // already sorted: same frame

    const auto maintain = unique_keep_last(f, "k", KeepOrder::Maintain);
    ASSERT_EQ(maintain->height(), 3);
    EXPECT_EQ(maintain->column("k").i64()[0], 2);
    EXPECT_EQ(maintain->column("k").i64()[1], 1);
    EXPECT_EQ(maintain->column("v").f64()[1], 40.0);
    EXPECT_EQ(maintain->column("v").f64()[2], 50.0);

    const auto by_key = unique_keep_last(f, "k", KeepOrder::SortedByKey);
    ASSERT_EQ(by_key->height(), 3);
    EXPECT_EQ(by_key->column("k").i64()[0], 1);
    EXPECT_EQ(by_key->column("v").f64()[0], 40.0);
    EXPECT_TRUE(by_key->column("v").is_null(1));  // key 2's only row had a null value

    const auto runs = Frame::make({Column::from_int64("t", {1, 1, 2, 3, 3}), Column::from_int64("x", {1, 2, 3, 4, 5})});
    const auto deduped = dedupe_sorted_keep_last(runs, "t");
    EXPECT_EQ(deduped->column("x").i64()[0], 2);
    EXPECT_EQ(deduped->column("x").i64()[2], 5);
    const auto unique = Frame::make({Column::from_int64("t", {1, 2})});
    EXPECT_EQ(dedupe_sorted_keep_last(unique, "t"), unique);
}

}  // namespace
}  // namespace tessaro::frame
