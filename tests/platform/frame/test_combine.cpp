/*
 * Checks the operations that merge or convert whole frames: the common type of two types,
 * stacking, key joins, building frames from loose records, rounding, sums and size estimates. The
 * small scalar helpers pair a type tag with its payload, so that record fields and expected values
 * can be written in one short form. Type promotion runs through several of the tests: the
 * supertype table fixes the rules, and the concatenation and record tests then meet them again on
 * real columns. Null slots are a second shared theme, since joins, sums and float views all have
 * to look at validity and not just at the stored number.
 */
#include "platform/frame/combine.h"
#include "platform/frame/compute.h"
#include "platform/frame/records.h"

#include "platform/base/error.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro::frame {
namespace {

Scalar i64(int64_t v) { return {DataType::int64(), v}; }
Scalar f64(double v) { return {DataType::float64(), v}; }
Scalar text(std::string v) { return {DataType::text(), std::move(v)}; }
Scalar boolean(bool v) { return {DataType::boolean(), v}; }
// A null scalar holds monostate, so it has no number or text that could be read by accident.
Scalar null() { return {DataType::null_type(), std::monostate{}}; }
Scalar us_time(int64_t v) { return {DataType::datetime(TimeUnit::Microseconds), v}; }

TEST(Supertype, Table) {
    const auto us = DataType::datetime(TimeUnit::Microseconds), ns = DataType::datetime(TimeUnit::Nanoseconds);
    struct Case {
        DataType a, b;
        std::optional<DataType> expected;
    };
    // Int32 with float32 goes to float64 because a float32 has 24 significant bits and cannot hold
    // every 32-bit integer. A null type gives way to the other side, and text absorbs numbers. An
    // empty optional means there is no common type: a time mixes neither with a plain integer nor
    // with a time that carries a zone.
    const Case cases[] = {
        {DataType::float32(), DataType::float64(), DataType::float64()},
        {DataType::int32(), DataType::float32(), DataType::float64()},
        {DataType::int32(), DataType::int64(), DataType::int64()},
        {DataType::boolean(), DataType::int32(), DataType::int64()},
        {DataType::null_type(), DataType::float32(), DataType::float32()},
        {us, ns, ns},
        {DataType::date(), us, us},
        {DataType::text(), DataType::int64(), DataType::text()},
        {us, DataType::int64(), std::nullopt},
        {us, DataType::datetime(TimeUnit::Microseconds, "UTC"), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(supertype(c.a, c.b), c.expected) << c.a.to_string() << " + " << c.b.to_string();
        // The rule has to be symmetric, or the column type of a concatenation would depend on the
        // order of its inputs.
        EXPECT_EQ(supertype(c.b, c.a), c.expected);
    }
}

TEST(Concat, ByNameWithWidening) {
    const auto a = Frame::make({Column::from_datetime("datetime", {1, 2}, TimeUnit::Microseconds),
                                Column::from_float32("volume", {1.5f, 2.5f}, {true, false})});
    // The columns come in the other order and volume is a float64 here, so stacking by position
    // would put volumes under datetime. The first frame decides the column order of the result.
    const auto b = Frame::make({Column::from_float64("volume", {3.25}),
                                Column::from_datetime("datetime", {3}, TimeUnit::Microseconds)});
    const auto c = concat_vertical({a, b});
    ASSERT_EQ(c->names(), (std::vector<std::string>{"datetime", "volume"}));
    EXPECT_EQ(c->column("volume").type(), DataType::float64());
    EXPECT_EQ(c->height(), 3);
    // 1.5 is exact in float32, so it survives the widening to float64 unchanged and can be
    // compared with plain equality.
    EXPECT_EQ(c->column("volume").f64()[0], 1.5);
    EXPECT_TRUE(c->column("volume").is_null(1));
    EXPECT_EQ(c->column("volume").f64()[2], 3.25);
    EXPECT_EQ(c->column("datetime").i64()[2], 3);
    // With a single input the same frame pointer comes back, so nothing is copied.
    EXPECT_EQ(concat_vertical({a}), a);

    // The message counts tables from 1, so the frame at index 1 is reported as the second one.
    const auto missing = Frame::make({Column::from_float64("volume", {1})});
    try {
        concat_vertical({a, missing});
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Không nối được bảng: bảng thứ 2 thiếu cột datetime"));
    }
    const auto extra = Frame::make({Column::from_float64("volume", {1}),
                                    Column::from_datetime("datetime", {3}, TimeUnit::Microseconds),
                                    Column::from_int64("x", {0})});
    try {
        concat_vertical({a, extra});
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Không nối được bảng: bảng thứ 2 có thêm cột x"));
    }
    // Int64 and datetime have no supertype, so equal column names are not enough for stacking.
    const auto bad = Frame::make({Column::from_int64("datetime", {3}), Column::from_float64("volume", {1})});
    EXPECT_THROW(concat_vertical({a, bad}), Error);
}

TEST(Join, InnerAndLeftOnAKey) {
    // The null ids on both sides sit on a stored 0. A join that compared stored values without
    // looking at validity would pair row "n" with the price 99. The key types also differ, int32
    // against int64, and must still match.
    const auto left = Frame::make({Column::from_int32("id", {1, 2, 3, 0}, {true, true, true, false}),
                                   Column::from_text("name", {"a", "b", "c", "n"})});
    const auto right = Frame::make({Column::from_int64("id", {2, 1, 2, 0}, {true, true, true, false}),
                                    Column::from_float64("price", {20, 10, 21, 99}),
                                    Column::from_text("name", {"B", "A", "B2", "N"})});
    // Id 1 finds one row and id 2 finds two, which makes three rows; id 3 and the null id find
    // none. Both sides have a name column, so the right one gets the suffix _right, while the key
    // appears once.
    const auto inner = join(left, right, "id", JoinType::Inner);
    ASSERT_EQ(inner->names(), (std::vector<std::string>{"id", "name", "price", "name_right"}));
    ASSERT_EQ(inner->height(), 3);  // null keys match nothing
    EXPECT_EQ(inner->column("name").text(0), "a");
    EXPECT_EQ(inner->column("price").f64()[0], 10);
    EXPECT_EQ(inner->column("name").text(1), "b");
    EXPECT_EQ(inner->column("price").f64()[1], 20);  // several matches in right order
    EXPECT_EQ(inner->column("price").f64()[2], 21);
    // A left join keeps the unmatched rows in place: ids 1, 2, 2, 3 and null give five rows, with
    // "c" at row 3 and the null id at row 4.
    const auto outer = join(left, right, "id", JoinType::Left);
    ASSERT_EQ(outer->height(), 5);
    EXPECT_EQ(outer->column("name").text(3), "c");
    EXPECT_TRUE(outer->column("price").is_null(3));
    EXPECT_TRUE(std::isnan(outer->column("price").f64()[3]));
    EXPECT_TRUE(outer->column("name_right").is_null(4));
    EXPECT_EQ(outer->column("name_right").text(1), "B");
    // Text keys, and a right side without rows.
    const auto l2 = Frame::make({Column::from_text("k", {"x", "y"})});
    const auto r2 = Frame::make({Column::from_text("k", {"y"}), Column::from_int64("v", {5})});
    const auto j2 = join(l2, r2, "k", JoinType::Left);
    EXPECT_TRUE(j2->column("v").is_null(0));
    EXPECT_EQ(j2->column("v").i64()[1], 5);
    // The empty frame still carries its schema, which is how column v exists in the result and can
    // be filled with two nulls.
    const auto j3 = join(l2, Frame::empty(r2->schema()), "k", JoinType::Left);
    EXPECT_EQ(j3->column("v").null_count(), 2);
    EXPECT_EQ(join(l2, Frame::empty(r2->schema()), "k", JoinType::Inner)->height(), 0);
}

TEST(Records, FixedSchemaIsReadNonStrictly) {
    const Schema schema{{"idx", DataType::int64()},
                        {"type", DataType::text()},
                        {"open_price", DataType::float64()},
                        {"open_time", DataType::datetime(TimeUnit::Microseconds)},
                        {"trailing_sl_enabled", DataType::boolean()}};
    // The first record lists its keys out of schema order and has one key too many. The other two
    // hold values of the wrong type or leave keys out; a value that cannot be converted becomes a
    // null and does not raise an error.
    const std::vector<Record> records{
        {{"type", text("buy")}, {"open_price", f64(1.25)}, {"idx", i64(0)}, {"extra", text("ignored")},
         {"open_time", us_time(5)}, {"trailing_sl_enabled", boolean(true)}},
        {{"idx", f64(1.0)}, {"type", i64(7)}, {"open_price", text("1.5")}, {"trailing_sl_enabled", text("yes")}},
        {{"idx", text("x")}, {"open_price", text("abc")}, {"open_time", text("2024")}, {"type", null()}},
    };
    const auto f = from_records(records, schema);
    ASSERT_EQ(f->schema(), schema);
    EXPECT_EQ(f->column("idx").i64()[1], 1);
    EXPECT_TRUE(f->column("idx").is_null(2));
    EXPECT_EQ(f->column("type").text(1), "7");
    EXPECT_TRUE(f->column("type").is_null(2));
    EXPECT_EQ(f->column("open_price").f64()[1], 1.5);
    EXPECT_TRUE(f->column("open_price").is_null(2));
    EXPECT_EQ(f->column("open_time").i64()[0], 5);
    EXPECT_TRUE(f->column("open_time").is_null(1));  // missing key
    EXPECT_TRUE(f->column("open_time").is_null(2));  // text does not cast to a time
    EXPECT_EQ(f->column("trailing_sl_enabled").u8()[0], 1);
    EXPECT_TRUE(f->column("trailing_sl_enabled").is_null(1));
    EXPECT_EQ(from_records({}, schema)->height(), 0);
}

TEST(Records, TypesAreInferredOverAllRecords) {
    // Each column type is the supertype over all records: a sees int64 and float64, c sees text
    // and int64. Column b only ever holds nulls and so stays of the null type. Names keep the
    // order in which they first appear.
    const std::vector<Record> records{
        {{"a", i64(1)}, {"b", null()}},
        {{"a", f64(2.5)}, {"c", text("x")}},
        {{"b", null()}, {"c", i64(3)}, {"d", boolean(true)}},
    };
    const auto f = from_records(records);
    ASSERT_EQ(f->names(), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(f->column("a").type(), DataType::float64());  // an int seen first still widens
    EXPECT_EQ(f->column("a").f64()[0], 1.0);
    EXPECT_TRUE(f->column("a").is_null(2));
    EXPECT_EQ(f->column("b").type(), DataType::null_type());
    EXPECT_EQ(f->column("c").type(), DataType::text());
    EXPECT_EQ(f->column("c").text(2), "3");
    EXPECT_EQ(f->column("d").type(), DataType::boolean());
    const auto back = to_records(*f);
    ASSERT_EQ(back.size(), 3u);
    ASSERT_EQ(back[0].size(), 4u);  // every record carries every key
    EXPECT_EQ(back[1][0].second, f64(2.5));
    // The first record had no c at all; after the round trip it carries c with a null.
    EXPECT_TRUE(back[0][2].second.is_null());
}

TEST(Round, HalvesToEvenOnTheValueTheDoubleHolds) {
    struct Case {
        double x;
        int decimals;
        double expected;
    };
    // Only true ties go to the even digit: 0.125 and 0.375 are exact in binary and give 0.12 and
    // 0.38. 2.675 is stored slightly below its decimal form and 2.345 slightly above, so they
    // round to 2.67 and 2.35 with no tie involved. Scaling by 100 first could create false ties.
    const Case cases[] = {
        {2.5, 0, 2.0},       {3.5, 0, 4.0},      {-2.5, 0, -2.0},   {0.125, 2, 0.12},   {0.375, 2, 0.38},
        {2.675, 2, 2.67},    {1.005, 2, 1.0},    {1.015, 2, 1.01},  {0.285, 2, 0.28},   {1234.5678, 2, 1234.57},
        {-0.001, 2, -0.0},   {1e20, 2, 1e20},    {0.1 + 0.2, 1, 0.3}, {2.345, 2, 2.35}, {5e-324, 15, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(round_half_even(c.x, c.decimals), c.expected) << c.x << " " << c.decimals;
        // Equality treats -0.0 and 0.0 as the same, so the sign needs a check of its own.
        EXPECT_EQ(std::signbit(round_half_even(c.x, c.decimals)), std::signbit(c.expected)) << c.x;
    }
    EXPECT_TRUE(std::isnan(round_half_even(NAN, 2)));
    const Column r = round(Column::from_float64("v", {1.25, 0}, {true, false}), 1);
    EXPECT_EQ(r.f64()[0], 1.2);
    EXPECT_TRUE(r.is_null(1));
    // Whole-number columns pass through unchanged, while text is refused.
    EXPECT_EQ(round(Column::from_int64("i", {7}), 2).i64()[0], 7);
    EXPECT_THROW(round(Column::from_text("t", {"1"}), 2), Error);
    // 15 decimals are accepted in the table above; 16 is past the limit.
    EXPECT_THROW(round_half_even(1.0, 16), Error);
}

TEST(Compute, SizeEstimateAndFloatViews) {
    EXPECT_EQ(estimate_dataframe_size(nullptr), 0);
    // Three validity bits take one whole byte, hence the extra 1 for bid. Text costs its 5 bytes
    // of characters plus 8 bytes for each row.
    const auto f = Frame::make({
        Column::from_datetime("datetime", {1, 2, 3}, TimeUnit::Nanoseconds),
        Column::from_float64("bid", {1, 2, 3}, {true, false, true}),
        Column::from_text("s", {"ab", "", "cde"}),
        Column::from_bool("b", {1, 0, 1}),
        Column::from_int32("i", {1, 2, 3}),
    });
    // 3*8 + (3*8 + 1) + (5 + 3*8) + 3*1 + 3*4
    EXPECT_EQ(estimate_dataframe_size(f), 24 + 25 + 29 + 3 + 12);
    EXPECT_EQ(estimate_dataframe_size(Frame::empty(f->schema())), 0);
    const auto bid = as_float64_array(f->column("bid"));
    EXPECT_EQ(bid.data, f->column("bid").f64().data());  // shared, not copied
    EXPECT_TRUE(std::isnan(bid[1]));
    const auto ints = as_float64_array(Column::from_int32("i", {4, 5}, {true, false}));
    EXPECT_EQ(ints[0], 4.0);
    EXPECT_TRUE(std::isnan(ints[1]));
    // Sums skip nulls and stay exact on whole numbers of any count of blocks and tail.
    std::vector<double> ones(1000, 1.0);
    EXPECT_EQ(pairwise_sum(Column::from_float64("x", ones)), 1000.0);
    // The null slot of bid reads as NaN, so a sum over the raw buffer would be NaN; skipping it
    // gives 1 + 3.
    EXPECT_EQ(pairwise_sum(f->column("bid")), 4.0);
    EXPECT_EQ(pairwise_sum(Column::from_int32("i", {1, 2, 3})), 6.0);
    EXPECT_THROW(pairwise_sum(f->column("s")), Error);
    // Only two rows remain after offset 1, so the requested length of 5 is cut to 2.
    const Column slice = f->column("bid").slice(1, 5);
    EXPECT_EQ(slice.size(), 2);
    EXPECT_TRUE(slice.is_null(0));
}

}  // namespace
}  // namespace tessaro::frame
