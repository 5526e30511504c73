/*
 * Checks how times of many kinds are brought to one form: naive UTC date-times for single values
 * and naive nanosecond columns for frames. The tests begin with the calendar type itself, go on to
 * single values and ISO texts, then to whole columns, and end with the conversion to Qt dates and
 * times. Texts that lack a date are completed from the current clock, which a test pins for its
 * own scope. The last fixture changes the process-wide time zone and puts it back afterwards.
 */
#include "support/clock.h"
#include "support/datetime_parser.h"
#include "support/time_utils.h"

#include "platform/base/error.h"
#include "platform/frame/frame.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace tessaro {
namespace {

using frame::Column;
using frame::Frame;
using frame::TimeUnit;

// Shorthand for a naive date-time; parts left out are zero, so a bare date means midnight.
// Impossible fields throw, since from_fields does the work.
DateTime dt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int us = 0) {
    return DateTime::from_fields(y, mo, d, h, mi, s, us);
}

TEST(DateTime, FieldsRoundTripAcrossTheRange) {
    const DateTime a = dt(2024, 2, 29, 23, 59, 59, 999999);
    EXPECT_EQ(a.year(), 2024);
    EXPECT_EQ(a.month(), 2);
    EXPECT_EQ(a.day(), 29);
    EXPECT_EQ(a.hour(), 23);
    EXPECT_EQ(a.microsecond(), 999999);
    EXPECT_EQ(a.isoformat(), "2024-02-29T23:59:59.999999");
    EXPECT_EQ(dt(1, 1, 1), DateTime::min());
    EXPECT_EQ(DateTime::max().isoformat(' '), "9999-12-31 23:59:59.999999");
    EXPECT_EQ(dt(1969, 12, 31, 23).hour(), 23);  // before the epoch
    EXPECT_EQ(dt(2024, 1, 1).weekday(), 0);      // a Monday
    EXPECT_EQ(dt(2024, 3, 4, 10, 15).strftime("%Y-%m-%d %H:%M"), "2024-03-04 10:15");
    // 2023 is no leap year. The try_ variant answers with an empty optional where from_fields
    // throws, as the year 10000 on the next line shows.
    EXPECT_FALSE(DateTime::try_from_fields(2023, 2, 29));
    EXPECT_THROW(DateTime::from_fields(10000, 1, 1), Error);
}

TEST(NormalizeTime, AcceptedKindsInOrder) {
    struct Case {
        const char* name;
        TimeValue input;
        std::optional<DateTime> expected;
    };
    // Counts run from 1970 in their own unit: 650 months are 54 years and 2 months, hence March
    // 2024, and 1'700'000'000'000 as nanoseconds is only 1700 s, hence 00:28:20. An integer is
    // rounded to the nearest microsecond, so ...123'456'789 ends in 123457. The year count 2^62 +
    // 1 times 12 would wrap to 12 months and pass for 1971, so the range has to be checked before
    // scaling.
    const Case cases[] = {
        {"absent", TimeValue(), std::nullopt},
        {"naive with micros unchanged", dt(2024, 5, 6, 7, 8, 9, 123456), dt(2024, 5, 6, 7, 8, 9, 123456)},
        {"zoned +07:00 to UTC", ZonedDateTime{dt(2024, 1, 1, 7), 7 * 3600}, dt(2024, 1, 1)},
        {"integer ns", int64_t(1'700'000'000'000'000'000), dt(2023, 11, 14, 22, 13, 20)},
        {"integer ns nearest us", int64_t(1'700'000'000'123'456'789), dt(2023, 11, 14, 22, 13, 20, 123457)},
        {"millisecond-sized integer is still ns", int64_t(1'700'000'000'000), dt(1970, 1, 1, 0, 28, 20)},
        {"one second", int64_t(1'000'000'000), dt(1970, 1, 1, 0, 0, 1)},
        {"float ns", 1.5e9, dt(1970, 1, 1, 0, 0, 1, 500000)},
        {"day scalar gives midnight", DateTimeScalar{19723, ScalarUnit::Day}, dt(2024, 1, 1)},
        {"month scalar on the calendar", DateTimeScalar{650, ScalarUnit::Month}, dt(2024, 3, 1)},
        {"year scalar", DateTimeScalar{54, ScalarUnit::Year}, dt(2024, 1, 1)},
        {"us scalar", DateTimeScalar{1'704'067'200'000'001, ScalarUnit::Microsecond}, dt(2024, 1, 1, 0, 0, 0, 1)},
        {"not a time", DateTimeScalar{0, ScalarUnit::Nanosecond, true}, std::nullopt},
        // Counts so large that scaling them to months or days would wrap around.
        {"year scalar past the range", DateTimeScalar{(int64_t(1) << 62) + 1, ScalarUnit::Year}, std::nullopt},
        {"month scalar past the range", DateTimeScalar{INT64_MAX, ScalarUnit::Month}, std::nullopt},
        {"week scalar past the range", DateTimeScalar{int64_t(1) << 61, ScalarUnit::Week}, std::nullopt},
        {"last representable year", DateTimeScalar{9999 - 1970, ScalarUnit::Year}, dt(9999, 1, 1)},
        {"negative count", int64_t(-5), std::nullopt},
        {"nan", std::nan(""), std::nullopt},
        {"QDateTime keeps ms, spec ignored",
         QDateTime(QDate(2024, 1, 2), QTime(12, 34, 56, 789), QTimeZone(3600)), dt(2024, 1, 2, 12, 34, 56, 789000)},
        {"QDate midnight", QDate(2024, 1, 2), dt(2024, 1, 2)},
        {"empty text", "", std::nullopt},
        {"blank text", "   \t ", std::nullopt},
        {"nine-zero fraction", "2024-01-02 03:04:05.000000000", dt(2024, 1, 2, 3, 4, 5)},
        {"six-zero fraction with T", "2024-01-02T03:04:05.000000", dt(2024, 1, 2, 3, 4, 5)},
        {"tolerant with offset", "2024-01-02 10:00:00+07:00", dt(2024, 1, 2, 3)},
        {"tolerant slashes month first", "03/04/2024 09:30", dt(2024, 3, 4, 9, 30)},
        {"tolerant day first when month impossible", "25/12/2024", dt(2024, 12, 25)},
        {"tolerant month name", "5 Mar 2024 14:05:06", dt(2024, 3, 5, 14, 5, 6)},
        {"tolerant six-digit fraction", "2024-03-01 09:30:00.250000", dt(2024, 3, 1, 9, 30, 0, 250000)},
    };
    for (const auto& c : cases) {
        // Adds the case name to a failure, as the compared values alone do not tell which row was
        // running.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TimeUtils::normalize_time(c.input), c.expected);
    }
}

TEST(NormalizeTime, MissingDatePartsComeFromTheClock) {
    FixedClock clock(dt(2025, 7, 9, 15));
    // The pin lasts to the end of the test. "10:30" takes its date from the pinned clock, while
    // "March 5" takes only the year and starts at midnight, not at the clock's 15:00.
    ScopedClock pin(clock);
    EXPECT_EQ(TimeUtils::normalize_time("10:30"), dt(2025, 7, 9, 10, 30));
    EXPECT_EQ(TimeUtils::normalize_time("March 5"), dt(2025, 3, 5));
}

TEST(NormalizeTime, RejectedKindsAndUnreadableTexts) {
    for (const char* type : {"list", "date", "time"}) {
        try {
            // The value carries just the name of its type, which the message must repeat word for
            // word.
            TimeUtils::normalize_time(UnsupportedValue{QString::fromLatin1(type)});
            // Reached only when nothing was thrown; without it a silently accepted kind would pass
            // the test.
            FAIL() << type;
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), QStringLiteral("[TimeUtils] Không hỗ trợ kiểu %1").arg(QLatin1String(type)));
        }
    }
    // The fast path takes the text, so no tolerant fallback rescues it.
    EXPECT_THROW(TimeUtils::normalize_time("Mar 5 2024 10:00:00.000000"), Error);
    EXPECT_THROW(TimeUtils::normalize_time("not a time"), Error);
    // The text has the right shape but names month 13, so it is refused and not rolled over into
    // the next year.
    EXPECT_THROW(TimeUtils::normalize_time("2024-13-01 00:00:00"), Error);
}

TEST(Iso8601, KeepsSixDigitFractionsAndOffsets) {
    // The parser reports the wall time as written and the offset beside it: 03:04 stays 03:04, and
    // +07:30 is 27000 seconds. Applying the offset is left to the caller.
    const auto p = parse_iso8601(u"2024-01-02T03:04:05.123456+07:30");
    EXPECT_EQ(p.wall, dt(2024, 1, 2, 3, 4, 5, 123456));
    EXPECT_EQ(p.utc_offset_seconds, 7 * 3600 + 1800);
    EXPECT_EQ(parse_iso8601(u"2024-01-02").wall, dt(2024, 1, 2));
    // A seventh digit is cut off, not rounded: .1234567 gives 123456, where rounding would give
    // 123457. Integer nanoseconds in normalize_time do round.
    EXPECT_EQ(parse_iso8601(u"2024-01-02 03:04:05.1234567").wall, dt(2024, 1, 2, 3, 4, 5, 123456));
    // In turn: a one-digit month, a wrong separator, hour 25, and an offset sign with no digits
    // after it.
    for (const char16_t* bad : {u"2024-1-02", u"2024-01-02X03:04", u"2024-01-02T25:00", u"2024-01-02T03:04:05+"}) {
        EXPECT_THROW(parse_iso8601(bad), Error);
    }
}

TEST(NormalizeDataframe, ColumnKinds) {
    EXPECT_EQ(TimeUtils::normalize_dataframe(nullptr), nullptr);

    const auto no_time = Frame::make({Column::from_float64("bid", {1.0})});
    // A frame with nothing to convert comes back as the same object, not as an equal copy; the
    // comparison is of pointers.
    EXPECT_EQ(TimeUtils::normalize_dataframe(no_time), no_time);

    const auto ns = Frame::make({Column::from_datetime("datetime", {5}, TimeUnit::Nanoseconds)});
    EXPECT_EQ(TimeUtils::normalize_dataframe(ns), ns);

    // The validity list marks the second value as null. Scaling by 1000 turns 1 µs into 1000 ns,
    // and the null must survive the change of unit.
    const auto us = Frame::make({Column::from_datetime("datetime", {1, 2}, TimeUnit::Microseconds, {}, {true, false})});
    const auto us_out = TimeUtils::normalize_dataframe(us);
    ASSERT_TRUE(us_out->column("datetime").type().is_naive_datetime(TimeUnit::Nanoseconds));
    EXPECT_EQ(us_out->column("datetime").i64()[0], 1000);
    EXPECT_TRUE(us_out->column("datetime").is_null(1));

    // Milliseconds are left as they are, unlike microseconds, so a caller cannot assume that every
    // datetime column comes back in nanoseconds.
    const auto ms = Frame::make({Column::from_datetime("datetime", {1}, TimeUnit::Milliseconds)});
    EXPECT_EQ(TimeUtils::normalize_dataframe(ms), ms);
    // A column that carries a zone is also returned untouched, even when its unit is already
    // nanoseconds.
    const auto zoned = Frame::make({Column::from_datetime("datetime", {1}, TimeUnit::Nanoseconds, "UTC")});
    EXPECT_EQ(TimeUtils::normalize_dataframe(zoned), zoned);
}

TEST(NormalizeDataframe, TextColumnsTakeTheFirstFormatThatFitsEveryValue) {
    struct Case {
        std::vector<std::optional<std::string>> values;
        std::vector<int64_t> expected_ns;  // empty: stays text
    };
    const int64_t base = int64_t(1704164645) * 1'000'000'000;  // 2024-01-02 03:04:05 UTC
    // One format must fit the whole column, but it may allow for differences: .5 and .123456 both
    // fit %f and give 500'000'000 and 123'456'000 ns. The text 10:04:05 at +0700 is 03:04:05 UTC,
    // so it equals base. The 0 beside a null is a filler that is never compared.
    const Case cases[] = {
        {{"2024-01-02 03:04:05"}, {base}},
        {{"2024-01-02 03:04:05.5", "2024-01-02 03:04:05.123456"}, {base + 500'000'000, base + 123'456'000}},
        {{"2024-01-02 10:04:05.000000+0700"}, {base}},
        {{"2024-01-02T03:04:05.25"}, {base + 250'000'000}},
        {{"2024-01-02T03:04:05", std::nullopt}, {base, 0}},
        {{"2024-01-02 03:04:05", "2024-01-02T03:04:05"}, {}},   // mixed: no single format fits
        {{"2024-01-02 03:04:05.1234567"}, {}},                  // %f takes at most six digits
        {{"garbage"}, {}},
    };
    for (const auto& c : cases) {
        const auto df = Frame::make({Column::from_optional_text("datetime", c.values)});
        const auto out = TimeUtils::normalize_dataframe(df);
        // A column that no format fits leaves the frame as it was, the same object again, so there
        // is no converted column to look at.
        if (c.expected_ns.empty()) {
            EXPECT_EQ(out, df);
            continue;
        }
        const auto& col = out->column("datetime");
        ASSERT_TRUE(col.type().is_naive_datetime(TimeUnit::Nanoseconds));
        for (size_t i = 0; i < c.values.size(); ++i) {
            if (!c.values[i]) {
                EXPECT_TRUE(col.is_null(int64_t(i)));
                continue;
            }
            EXPECT_EQ(col.i64()[i], c.expected_ns[i]) << *c.values[i];
        }
    }
}

// The value a text column that stays text is told by: one format must read the whole column, the
// one of its first time.
TEST(NormalizeDataframe, TheFirstTimeTheFirstTimesFormatDoesNotReadIsTold) {
    struct Case {
        const char* name;
        std::vector<std::optional<std::string>> values;
        std::optional<std::string> value;  // absent: the column converts
        std::optional<std::string> format;
    };
    // The format is that of the first non-null text, and the value is the first one that this
    // format cannot turn into a time. If the first text fits no format, it is itself the value and
    // the format stays empty. Signed 64-bit nanoseconds end in 2262, so the year 2300 is reported
    // although its text is well formed.
    const Case cases[] = {
        {"one format reads all", {"2024-01-02 03:04:05", std::nullopt, "2024-01-02 03:04:06"}, {}, {}},
        {"nothing but nulls", {std::nullopt}, {}, {}},
        {"no format reads the first", {std::nullopt, "2024.01.02 03:04", "garbage"}, "2024.01.02 03:04", {}},
        {"a later time in another format",
         {"2024-01-02 03:04:05", "2024-01-02 03:04:06", "2024-01-02T03:04:07", "yesterday"},
         "2024-01-02T03:04:07", "%Y-%m-%d %H:%M:%S"},
        {"a later time in none", {"2024-01-02T03:04:05.25", "2024-01-02T03:04:06.5", "soon"}, "soon",
         "%Y-%m-%dT%H:%M:%S.%f"},
        {"beyond what the column holds", {"2024-01-02 03:04:05", "2300-01-01 00:00:00"}, "2300-01-01 00:00:00",
         "%Y-%m-%d %H:%M:%S"},
    };
    for (const Case& c : cases) {
        const Column column = Column::from_optional_text("datetime", c.values);
        const auto unread = TimeUtils::first_unread_time(column);
        const auto df = Frame::make({column});
        // Told exactly when the column stays text.
        EXPECT_EQ(TimeUtils::normalize_dataframe(df) == df, c.value.has_value()) << c.name;
        // Fatal, because the lines below read both optionals.
        ASSERT_EQ(unread.has_value(), c.value.has_value()) << c.name;
        if (!unread) continue;
        EXPECT_EQ(unread->value, *c.value) << c.name;
        EXPECT_EQ(unread->format, c.format) << c.name;
    }
}

TEST(ToQt, DatesAndTimes) {
    EXPECT_TRUE(TimeUtils::to_qdate(std::nullopt).isNull());
    // Qt has no optional here: an absent time becomes an invalid object, which the receiver has to
    // test for.
    EXPECT_FALSE(TimeUtils::to_qdatetime(std::nullopt).isValid());
    EXPECT_EQ(TimeUtils::to_qdate(dt(2024, 3, 5, 10)), QDate(2024, 3, 5));
    const QDateTime q = TimeUtils::to_qdatetime(dt(2024, 3, 5, 10, 0, 0, 999000));
    // The fraction is dropped, not rounded: 999000 µs does not carry the time on to 10:00:01.
    EXPECT_EQ(q.time(), QTime(10, 0, 0));
    EXPECT_EQ(q.timeSpec(), Qt::LocalTime);
}

// A zone with daylight saving: the naive wall time inside the spring gap has no local time.
class ToQDateTimeInDstZone : public ::testing::Test {
protected:
    // Remembers the zone of the process before replacing it. The value is copied into a string
    // because setenv may invalidate the pointer that getenv returned.
    void SetUp() override {
        const char* old = std::getenv("TZ");
        if (old) _old = old;
        _had = old != nullptr;
        setenv("TZ", "Europe/Berlin", 1);
        // Makes the C library read TZ again; changing the variable alone need not take effect.
        tzset();
    }
    // Runs even after a failed ASSERT in the test body, so later tests get the earlier zone back.
    void TearDown() override {
        if (_had)
            setenv("TZ", _old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    std::string _old;
    // Tells an unset TZ from an empty one. The two mean different things to the C library, so _old
    // alone could not restore the state.
    bool _had = false;
};

TEST_F(ToQDateTimeInDstZone, SpringGapGivesTheNearestValidLocalTime) {
    // 2024-03-31 02:00 jumps to 03:00 in Berlin.
    const QDateTime q = TimeUtils::to_qdatetime(dt(2024, 3, 31, 2, 30));
    ASSERT_TRUE(q.isValid());
    EXPECT_EQ(q.date(), QDate(2024, 3, 31));
    // 02:30 is moved to the end of the gap, 03:00, and not shifted by the hour to 03:30.
    EXPECT_EQ(q.time(), QTime(3, 0));
    // A time just after the gap exists and must pass through unchanged.
    const QDateTime normal = TimeUtils::to_qdatetime(dt(2024, 3, 31, 3, 30));
    EXPECT_EQ(normal.time(), QTime(3, 30));
}

}  // namespace
}  // namespace tessaro
