/*
 * Checks how columns of text, numbers and times change type, from parsing one text with a
 * TimeFormat up to refining a time column inside a frame. Times are int64 counts of their unit
 * since 1970, so expected values are products or floored quotients of microsecond constants. Where
 * a value does not convert, the lenient mode is expected to leave a null and the strict mode to
 * throw an Error whose exact text is compared. Two tests also compare data pointers, to tell
 * shared or reused memory from a copy.
 */
#include "platform/frame/cast.h"
#include "platform/frame/calendar.h"
#include "platform/frame/frame.h"

#include "platform/base/error.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

namespace tessaro::frame {
namespace {

constexpr int64_t US = 1'000'000;
// Midnight of that day is 1704153600 s; adding 3 h 4 min 5 s, or 11045 s, gives 1704164645.
const int64_t T_2024_01_02_030405 = int64_t(1704164645) * US;  // 2024-01-02 03:04:05 UTC

TEST(TimeFormat, ExactMatchOfEachCode) {
    struct Case {
        const char* format;
        const char* text;
        // Empty when the text must be refused.
        std::optional<int64_t> micros;
    };
    // An offset is subtracted to reach UTC: 10:04:05 at +0700 and 01:04:05 at -02:00 are both
    // 03:04:05. Fraction digits count from the left, so .25 is 250000 microseconds, not 25. The
    // last row lies far before 1970 and gives a negative count.
    const Case cases[] = {
        {"%Y-%m-%d %H:%M:%S", "2024-01-02 03:04:05", T_2024_01_02_030405},
        {"%Y-%m-%d %H:%M:%S", "2024-01-02 03:04:05 ", std::nullopt},  // nothing may follow
        {"%Y-%m-%d %H:%M:%S", "2024-1-02 03:04:05", std::nullopt},     // two-digit month
        {"%Y-%m-%d %H:%M:%S", "2024-02-30 03:04:05", std::nullopt},    // no such day
        {"%Y-%m-%d %H:%M:%S", "2024-01-02 24:00:00", std::nullopt},
        {"%Y-%m-%d %H:%M:%S.%f", "2024-01-02 03:04:05.25", T_2024_01_02_030405 + 250'000},
        {"%Y-%m-%d %H:%M:%S.%f", "2024-01-02 03:04:05.123456", T_2024_01_02_030405 + 123'456},
        {"%Y-%m-%d %H:%M:%S.%f", "2024-01-02 03:04:05.1234567", std::nullopt},  // at most six digits
        {"%Y-%m-%d %H:%M:%S.%f", "2024-01-02 03:04:05.", std::nullopt},
        {"%Y-%m-%d %H:%M:%S.%f%z", "2024-01-02 10:04:05.5+0700", T_2024_01_02_030405 + 500'000},
        {"%Y-%m-%d %H:%M:%S.%f%z", "2024-01-02 01:04:05.5-02:00", T_2024_01_02_030405 + 500'000},
        {"%Y-%m-%d %H:%M:%S.%f%z", "2024-01-02 03:04:05.5Z", T_2024_01_02_030405 + 500'000},
        {"%Y-%m-%dT%H:%M:%S", "2024-01-02T03:04:05", T_2024_01_02_030405},
        {"%Y-%m-%dT%H:%M:%S", "2024-01-02 03:04:05", std::nullopt},
        {"%d/%m/%Y %%", "02/01/2024 %", int64_t(1704153600) * US},
        {"%Y-%m-%d", "0001-01-01", int64_t(-62135596800) * US},
    };
    for (const auto& c : cases) {
        int64_t micros = 0;
        const bool ok = TimeFormat(c.format).parse(c.text, micros);
        EXPECT_EQ(ok, c.micros.has_value()) << c.format << " | " << c.text;
        // Guards the dereference: a text accepted by mistake has no expected value and is already
        // reported by the check above.
        if (ok && c.micros) {
            EXPECT_EQ(micros, *c.micros) << c.text;
        }
    }
    try {
        // An unknown code is refused when the format is built, before any text is parsed. FAIL()
        // records the failure and returns from the test, so it does not pass through the catch.
        TimeFormat("%Y %j");
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Định dạng thời gian không hỗ trợ mã %j: %Y %j"));
    }
}

TEST(Cast, NonStrictNullsWhatDoesNotConvertAndStrictNamesIt) {
    const Column text = Column::from_optional_text("bid", {"1.5", " 2", "abc", std::nullopt, "-1e3", "+4", "inf"});
    const Column f = cast(text, DataType::float64());
    ASSERT_EQ(f.type(), DataType::float64());
    EXPECT_EQ(f.f64()[0], 1.5);
    EXPECT_TRUE(f.is_null(1));  // no blanks around numbers
    EXPECT_TRUE(f.is_null(2));
    EXPECT_TRUE(f.is_null(3));
    EXPECT_TRUE(std::isnan(f.f64()[2]));  // float nulls hold NaN
    EXPECT_EQ(f.f64()[4], -1000.0);
    EXPECT_EQ(f.f64()[5], 4.0);
    EXPECT_TRUE(std::isinf(f.f64()[6]));
    try {
        // Rows 1 and 2 both fail to convert; the message names the first of them.
        cast(text, DataType::float64(), CastMode::Strict);
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Không chuyển được giá trị \" 2\" của cột bid sang Float64"));
    }
    // Nulls are no failure.
    EXPECT_NO_THROW(cast(Column::from_optional_text("x", {"1", std::nullopt}), DataType::float64(), CastMode::Strict));
    // Receives row numbers, not values. Row 3 is null in the input and so is not among the
    // failures.
    std::vector<int64_t> failed;
    cast_collecting_failures(text, DataType::float64(), failed);
    EXPECT_EQ(failed, (std::vector<int64_t>{1, 2}));
}

// Long time columns change units in ranges on the pool; an overflow anywhere still gives the
// general conversion (a null there) and coarser units floor in every range.
TEST(Cast, UnitsOfLongColumns) {
    constexpr int64_t N = int64_t(1) << 20;
    std::vector<int64_t> values(N);
    // The values run from negative to positive, and the step of 1001 keeps most of them off whole
    // milliseconds. Row N/2 - 1 holds -1001, which must floor to -2; truncation would give -1.
    for (int64_t i = 0; i < N; ++i) values[size_t(i)] = (i - N / 2) * 1'001;
    // us is the microsecond source taken to nanoseconds and ms the same source taken to
    // milliseconds.
    const Column us = cast(Column::from_datetime("t", values, TimeUnit::Microseconds), DataType::datetime(TimeUnit::Nanoseconds));
    const Column ms = cast(Column::from_datetime("t", values, TimeUnit::Microseconds), DataType::datetime(TimeUnit::Milliseconds));
    ASSERT_EQ(us.size(), N);
    ASSERT_EQ(ms.size(), N);
    EXPECT_EQ(us.null_count(), 0);
    for (int64_t i = 0; i < N; ++i) {
        // ASSERT stops at the first wrong row, where EXPECT could print about a million failures.
        ASSERT_EQ(us.i64()[size_t(i)], values[size_t(i)] * 1000) << i;
        ASSERT_EQ(ms.i64()[size_t(i)], floor_div(values[size_t(i)], 1000)) << i;
    }
    // The overflow is placed in the first, middle and last row, so it is met at both ends of the
    // column as well as inside it.
    for (const int64_t at : {int64_t(0), N / 2, N - 1}) {
        std::vector<int64_t> with_huge = values;
        // Fits as microseconds, but a thousand times as much exceeds int64.
        with_huge[size_t(at)] = INT64_MAX / 10;
        const Column out = cast(Column::from_datetime("t", with_huge, TimeUnit::Microseconds),
                                DataType::datetime(TimeUnit::Nanoseconds));
        EXPECT_EQ(out.null_count(), 1);
        EXPECT_TRUE(out.is_null(at));
        // The row after the overflow must still be converted, exactly once; the modulo takes the
        // last row round to row 0.
        EXPECT_EQ(out.i64()[size_t((at + 1) % N)], values[size_t((at + 1) % N)] * 1000);
    }
}

TEST(Cast, NumbersTimesAndUnits) {
    // Time units: finer by multiplication, coarser by flooring (also before 1970).
    const Column ns = Column::from_datetime("t", {1'999, -1, 5'000}, TimeUnit::Nanoseconds, "UTC");
    // 1999 ns floors to 1 and -1 ns to -1, where truncation would give 0. The target type has no
    // zone, so UTC is dropped in the same step.
    const Column us = cast(ns, DataType::datetime(TimeUnit::Microseconds));
    EXPECT_EQ(us.type(), DataType::datetime(TimeUnit::Microseconds));
    EXPECT_EQ((std::vector<int64_t>(us.i64().begin(), us.i64().end())), (std::vector<int64_t>{1, -1, 5}));
    const Column ms = Column::from_datetime("t", {7}, TimeUnit::Milliseconds);
    EXPECT_EQ(cast(ms, DataType::datetime(TimeUnit::Microseconds)).i64()[0], 7000);
    const Column huge = Column::from_datetime("t", {INT64_MAX / 10}, TimeUnit::Milliseconds);
    // One millisecond is a million nanoseconds, so this value overflows and becomes null instead
    // of wrapping.
    EXPECT_TRUE(cast(huge, DataType::datetime(TimeUnit::Nanoseconds)).is_null(0));
    // A zone dropped keeps the values and shares them.
    const Column naive = cast(ns, DataType::datetime(TimeUnit::Nanoseconds));
    // Equal pointers show that only the type changed and no values were copied.
    EXPECT_EQ(naive.i64().data(), ns.i64().data());
    // Integers count units of the target; dates become midnight.
    EXPECT_EQ(cast(Column::from_int64("t", {42}), DataType::datetime(TimeUnit::Microseconds)).i64()[0], 42);
    // Day 1 is 1970-01-02, whose midnight is 86400 seconds after the epoch.
    EXPECT_EQ(cast(Column::from_date("d", {1}), DataType::datetime(TimeUnit::Microseconds)).i64()[0], 86'400 * US);
    // One microsecond before 1970 belongs to 1969-12-31, which is day -1.
    EXPECT_EQ(cast(Column::from_datetime("t", {-1}, TimeUnit::Microseconds), DataType::date()).i32()[0], -1);
    // Floats to integers truncate; NaN and out of range become null.
    const Column fl = cast(Column::from_float64("f", {2.9, -2.9, NAN, 1e30}), DataType::int64());
    EXPECT_EQ(fl.i64()[0], 2);
    // Truncation goes toward zero, unlike the flooring of time units: flooring would give -3.
    EXPECT_EQ(fl.i64()[1], -2);
    // The two nulls are NaN and 1e30, which is beyond the int64 limit of about 9.2e18.
    EXPECT_EQ(fl.null_count(), 2);
    EXPECT_EQ(cast(Column::from_float32("v", {1.5f}), DataType::float64()).f64()[0], 1.5);
    EXPECT_EQ(cast(Column::from_bool("b", {1, 0}), DataType::float64()).f64()[0], 1.0);
    // Text forms.
    const Column t = cast(Column::from_float64("f", {1.0, 0.1, -2.5e-10}), DataType::text());
    // A whole float keeps its decimal part, so its text differs from that of an integer.
    EXPECT_EQ(t.text(0), "1.0");
    EXPECT_EQ(t.text(1), "0.1");
    EXPECT_EQ(t.text(2), "-2.5e-10");
    // The fraction is written with six digits, so 250000 microseconds appear as .250000.
    EXPECT_EQ(cast(Column::from_datetime("t", {T_2024_01_02_030405 + 250'000}, TimeUnit::Microseconds), DataType::text())
                  .text(0),
              "2024-01-02 03:04:05.250000");
    // Pairs that do not cast fail in both modes.
    EXPECT_FALSE(can_cast(DataType::datetime(TimeUnit::Microseconds), DataType::float64()));
    EXPECT_FALSE(can_cast(DataType::text(), DataType::datetime(TimeUnit::Microseconds)));
    try {
        // No mode is passed, yet this throws: an unsupported pair of types is an error of the
        // whole column, not of single values that could become null. The message therefore names
        // the column and both types.
        cast(Column::from_date("d", {1}), DataType::float64());
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Không chuyển được cột d từ Date sang Float64"));
    }
}

// A time column is refined over its own values only when nothing but the handed-over frame
// holds them; a frame, column or slice kept elsewhere keeps its microseconds, and a value that
// would overflow leaves the frame to the usual cast.
TEST(Cast, TimesRefinedInPlaceOnlyWhenNothingElseHoldsThem) {
    const std::vector<int64_t> us{-1'500'001, 0, 7, T_2024_01_02_030405};
    // The second column shows whether the rest of the frame survives the refinement.
    const auto make = [&](std::vector<int64_t> values) {
        return Frame::make({Column::from_datetime("t", std::move(values), TimeUnit::Microseconds),
                            Column::from_float64("p", {1, 2, 3, 4})});
    };
    const auto expect_ns = [&](const FramePtr& f) {
        const Column& t = f->column("t");
        EXPECT_TRUE(t.type().is_naive_datetime(TimeUnit::Nanoseconds));
        for (size_t i = 0; i < us.size(); ++i) EXPECT_EQ(t.i64()[i], us[i] * 1000) << i;
        EXPECT_EQ(f->column("p").f64()[3], 4.0);
    };
    const auto expect_us = [&](const FramePtr& f) {
        EXPECT_TRUE(f->column("t").type().is_naive_datetime(TimeUnit::Microseconds));
        for (size_t i = 0; i < us.size(); ++i) EXPECT_EQ(f->column("t").i64()[i], us[i]) << i;
    };

    FramePtr alone = make(us);
    // A raw address is kept because it does not count as a holder. Keeping a Column or a FramePtr
    // here would prevent the in-place path that this case is about.
    const int64_t* memory = alone->column("t").i64().data();
    // The move hands over the only pointer to the frame; alone is not used after this.
    const FramePtr refined = refine_time_unit_in_place(std::move(alone), "t", TimeUnit::Nanoseconds);
    expect_ns(refined);
    EXPECT_EQ(refined->column("t").i64().data(), memory);  // no second column

    const FramePtr kept = make(us);
    // Both pointers refer to one frame. Moving handed away still leaves kept as a holder, so
    // neither the returned frame nor kept may show nanoseconds.
    FramePtr handed = kept;
    expect_us(refine_time_unit_in_place(std::move(handed), "t", TimeUnit::Nanoseconds));
    expect_us(kept);

    FramePtr with_copy = make(us);
    // The slice covers rows 1 and 2 and holds the column's memory even after the frame is handed
    // over. Multiplying in place would turn its 7 into 7000.
    const Column column_kept = with_copy->column("t").slice(1, 2);
    expect_us(refine_time_unit_in_place(std::move(with_copy), "t", TimeUnit::Nanoseconds));
    EXPECT_EQ(column_kept.i64()[0], 0);
    EXPECT_EQ(column_kept.i64()[1], 7);

    std::vector<int64_t> too_large = us;
    // The smallest positive count that no longer fits: 9223372036854776 times 1000 is just above
    // INT64_MAX.
    too_large[2] = INT64_MAX / 1000 + 1;
    const FramePtr overflowing = refine_time_unit_in_place(make(too_large), "t", TimeUnit::Nanoseconds);
    EXPECT_TRUE(overflowing->column("t").type().is_naive_datetime(TimeUnit::Microseconds));
    // The value must come back untouched and still in microseconds, so that the usual cast can
    // deal with the overflow later.
    EXPECT_EQ(overflowing->column("t").i64()[2], INT64_MAX / 1000 + 1);

    // Coarser units, nulls and other types are left to the usual cast.
    EXPECT_TRUE(refine_time_unit_in_place(make(us), "t", TimeUnit::Milliseconds)
                    ->column("t").type().is_naive_datetime(TimeUnit::Microseconds));
    // The second row is null, which is enough to leave the column in microseconds.
    EXPECT_TRUE(refine_time_unit_in_place(Frame::make({Column::from_datetime("t", {1, 2}, TimeUnit::Microseconds, {},
                                                                             {true, false})}),
                                          "t", TimeUnit::Nanoseconds)
                    ->column("t").type().is_naive_datetime(TimeUnit::Microseconds));
    // Naming a column that holds no times is not an error; it comes back as Float64.
    EXPECT_EQ(refine_time_unit_in_place(make(us), "p", TimeUnit::Nanoseconds)->column("p").type().id, TypeId::Float64);
}

TEST(ParseDatetime, FormatsInOrderStrictAndLenient) {
    // Row 0 matches the first format and row 1 only the second, so both must give the same
    // instant.
    const std::vector<TimeFormat> formats{TimeFormat("%Y-%m-%d %H:%M:%S"), TimeFormat("%Y-%m-%dT%H:%M:%S")};
    const Column text = Column::from_optional_text("t", {"2024-01-02 03:04:05", "2024-01-02T03:04:05", "x", std::nullopt});
    const Column lenient = parse_datetime(text, formats, TimeUnit::Nanoseconds);
    EXPECT_TRUE(lenient.type().is_naive_datetime(TimeUnit::Nanoseconds));
    EXPECT_EQ(lenient.i64()[0], T_2024_01_02_030405 * 1000);
    EXPECT_EQ(lenient.i64()[1], T_2024_01_02_030405 * 1000);
    EXPECT_TRUE(lenient.is_null(2));
    EXPECT_TRUE(lenient.is_null(3));
    // With a text that matches no format the result is no column at all, not one with nulls. The
    // first two rows alone do parse.
    EXPECT_FALSE(try_parse_datetime(text, formats, TimeUnit::Nanoseconds).has_value());
    EXPECT_TRUE(try_parse_datetime(text.slice(0, 2), formats, TimeUnit::Microseconds).has_value());
    try {
        // The strict message quotes the failing value and lists the formats tried, in their order.
        parse_datetime(text, formats, TimeUnit::Microseconds, CastMode::Strict);
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Không chuyển được giá trị \"x\" của cột t sang thời gian theo định dạng "
                                              "\"%Y-%m-%d %H:%M:%S\", \"%Y-%m-%dT%H:%M:%S\""));
    }
}

}  // namespace
}  // namespace tessaro::frame
