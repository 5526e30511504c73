// Dataset dates: the reading of a date value, the bounds of a file item and the range test.

#include "datasets/dataset_dates.h"
#include "platform/base/error.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

json::Document doc(const char* text) { return json::parse(text); }

// Gives an absent date a visible text, so the tables can compare plain strings.
QString show(const OptDatasetTime& t) { return t ? dataset_iso_text(*t) : QStringLiteral("none"); }

TEST(DatasetDates, ParseDateValueTable) {
    // The offset is kept as written: a value without one prints none, Z prints as +00:00, and
    // +07:00 is not converted to UTC. A day that does not exist, such as 30 February, gives no
    // date instead of rolling into March.
    struct Row {
        const char* json;
        const char* expected;
    } rows[] = {
        {"null", "none"},
        {"\"\"", "none"},
        {"\"   \"", "none"},
        {"\"abc\"", "none"},
        {"\"2024-01-31\"", "2024-01-31T00:00:00"},
        {"\"2024-01-31 23:59:59\"", "2024-01-31T23:59:59"},
        {"\"2024-03-31T23:59:59.999999\"", "2024-03-31T23:59:59.999999"},
        {"\"2024-01-31T00:00:00Z\"", "2024-01-31T00:00:00+00:00"},
        {"\"2024-01-31T08:00:00+07:00\"", "2024-01-31T08:00:00+07:00"},
        {"\"2024-02-30\"", "none"},
        {"[1]", "none"},
    };
    for (const Row& row : rows) {
        const json::Document d = doc(row.json);
        EXPECT_EQ(show(_tessaro_parse_date_value(&d)), QString::fromUtf8(row.expected)) << row.json;
    }
    // The cast selects the JSON overload; a missing value behaves like a JSON null.
    EXPECT_EQ(show(_tessaro_parse_date_value(static_cast<const json::Value*>(nullptr))), "none");
    EXPECT_EQ(show(_tessaro_parse_date_value(QDate(2024, 5, 6))), "2024-05-06T00:00:00");
    // The last field is microseconds, so 10 prints as .000010.
    const DateTime t = DateTime::from_fields(2024, 5, 6, 7, 8, 9, 10);
    EXPECT_EQ(show(_tessaro_parse_date_value(t)), "2024-05-06T07:08:09.000010");
}

TEST(DatasetDates, FileBoundsTable) {
    // Explicit keys come first, then `period`, then the file name, with each bound settled on its
    // own. A month covers its first midnight to its last microsecond, leap years included. In a
    // file name the month needs underscores and no further digit, so "_2024_071" is refused, and
    // the first match in the whole path wins, folder included. An empty key is skipped, whereas an
    // unreadable one blocks the later keys but still lets the period fill in. With both bounds
    // given explicitly, month 13 does no harm because it is never turned into a date.
    struct Row {
        const char* item;
        const char* start;
        const char* end;
    } rows[] = {
        {"[]", "none", "none"},
        {"\"2024-02\"", "none", "none"},
        {"null", "none", "none"},
        {R"({"period":"2024-02"})", "2024-02-01T00:00:00", "2024-02-29T23:59:59.999999"},
        {R"({"period":"2023-12"})", "2023-12-01T00:00:00", "2023-12-31T23:59:59.999999"},
        {R"({"period":"2024_05"})", "2024-05-01T00:00:00", "2024-05-31T23:59:59.999999"},
        {R"({"period":" 2024-05 "})", "2024-05-01T00:00:00", "2024-05-31T23:59:59.999999"},
        // A malformed period is never replaced from the file name.
        {R"({"period":"2024-5","file":"X_2024_07.parquet"})", "none", "none"},
        {R"({"period":"202405"})", "none", "none"},
        {R"({"period":"2024-05-01","coverage_end":"2024-05-20"})", "none", "2024-05-20T00:00:00"},
        {R"({"file":"XAUUSD_2024_07.parquet"})", "2024-07-01T00:00:00", "2024-07-31T23:59:59.999999"},
        {R"({"file":"XAUUSD-2024-07.parquet"})", "none", "none"},
        {R"({"file":"XAUUSD_2024_071.parquet"})", "none", "none"},
        {R"({"file":"data_2023_12/XAUUSD_2024_07.parquet"})", "2023-12-01T00:00:00", "2023-12-31T23:59:59.999999"},
        {R"({"coverage_start":"2024-07-10","period":"2024-07"})", "2024-07-10T00:00:00", "2024-07-31T23:59:59.999999"},
        {R"({"coverage_start":"","start":"2024-07-10"})", "2024-07-10T00:00:00", "none"},
        // The first set key wins even when it cannot be read.
        {R"({"coverage_start":"junk","start":"2024-07-10"})", "none", "none"},
        {R"({"coverage_start":"junk","start":"2024-07-10","period":"2024-07"})", "2024-07-01T00:00:00",
         "2024-07-31T23:59:59.999999"},
        {R"({"from":"2024-01-02","to":"2024-01-03"})", "2024-01-02T00:00:00", "2024-01-03T00:00:00"},
        {R"({"period":"2024-13","coverage_start":"2024-01-01","coverage_end":"2024-01-02"})", "2024-01-01T00:00:00",
         "2024-01-02T00:00:00"},
        {R"({"coverage_start":"2024-01-01T00:00:00Z"})", "2024-01-01T00:00:00+00:00", "none"},
    };
    for (const Row& row : rows) {
        const json::Document d = doc(row.item);
        const auto [s, e] = _tessaro_file_bounds(d);
        EXPECT_EQ(show(s), QString::fromUtf8(row.start)) << row.item;
        EXPECT_EQ(show(e), QString::fromUtf8(row.end)) << row.item;
    }
}

TEST(DatasetDates, MonthsThatMakeNoDateFail) {
    // In the first item the start is given, yet the end still has to come from month 13. 9999-12
    // has a valid start but its end fails: the end is reached through the following month, which
    // would fall in year 10000.
    for (const char* item : {R"({"period":"2024-13","coverage_start":"2024-01-01"})", R"({"period":"2024-13"})",
                             R"({"period":"2024-00"})", R"({"period":"0000-05"})", R"({"period":"9999-12"})"}) {
        const json::Document d = doc(item);
        EXPECT_THROW(_tessaro_file_bounds(d), Error) << item;
    }
    // Month 00 fails only where the start is built.
    const json::Document zero = doc(R"({"period":"2024-00","coverage_start":"2024-01-01"})");
    // The end is one microsecond before the following month. After month 00 comes January 2024,
    // hence the last microsecond of December 2023.
    EXPECT_EQ(show(_tessaro_file_bounds(zero).second), "2023-12-31T23:59:59.999999");
}

TEST(DatasetDates, InRangeTable) {
    // Text goes through the same parser as the items, so these limits carry no offset either.
    const auto at = [](const char* text) { return _tessaro_parse_date_value(QString::fromUtf8(text)); };
    const OptDatasetTime none;
    // With no limits the item is accepted without its bounds being worked out, so even month 13
    // passes. An item without bounds is always in range. Both limits are inclusive: a range
    // starting at July's last microsecond still takes the July file. An item with only a start on
    // 10 July is treated as ending there too, so a range from 11 July leaves it out.
    struct Row {
        const char* item;
        OptDatasetTime start;
        OptDatasetTime end;
        bool expected;
    } rows[] = {
        {R"({"period":"2024-13"})", none, none, true},
        {R"({})", at("2030-01-01"), at("2030-02-01"), true},
        {R"({"period":"2024-07"})", at("2024-07-31T23:59:59.999999"), none, true},
        {R"({"period":"2024-07"})", at("2024-08-01"), none, false},
        {R"({"period":"2024-07"})", none, at("2024-07-01"), true},
        {R"({"period":"2024-07"})", none, at("2024-06-30T23:59:59"), false},
        {R"({"coverage_start":"2024-07-10"})", at("2024-07-10"), at("2024-07-10"), true},
        {R"({"coverage_start":"2024-07-10"})", at("2024-07-11"), none, false},
    };
    for (const Row& row : rows) {
        const json::Document d = doc(row.item);
        // The message names the item and both limits, since several rows share the same item.
        EXPECT_EQ(_tessaro_file_in_range(d, row.start, row.end), row.expected)
            << row.item << " " << show(row.start).toStdString() << " " << show(row.end).toStdString();
    }
    // Dates with and without an offset cannot be ordered: the error reaches the caller.
    const json::Document aware = doc(R"({"coverage_start":"2024-07-10T00:00:00Z"})");
    // Swallowing this would silently drop or keep the file.
    EXPECT_THROW(_tessaro_file_in_range(aware, at("2024-07-01"), none), Error);
}

}  // namespace
}  // namespace tessaro
