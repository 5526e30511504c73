// The tick source over tick files written by Polars and DuckDB (every codec, time unit, zone,
// page version, row-group layout and volume type of the fixtures) reads what Polars reads.
#include "data/tick_source.h"

#include "support/json.h"

#include "common/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tessaro {
namespace {

using frame::ScanAggKind;

void expect_file(const std::string& folder, const std::string& name, const json::Value& e) {
    SCOPED_TRACE(folder + "/" + name);
    const QString path = test::data_path(QString::fromStdString("parquet/" + folder + "/" + name));
    const auto lf = build_lazy_frame(path, TickSourceOptions{});
    const auto ticks = lf.collect();
    ASSERT_EQ(ticks->height(), e["rows"].GetInt64());
    const auto t = ticks->column("datetime").i64();
    EXPECT_EQ(t.front(), std::stoll(e["first_datetime_us"].GetString()));
    EXPECT_EQ(t.back(), std::stoll(e["last_datetime_us"].GetString()));
    EXPECT_EQ(ticks->column("bid").null_count(), e["bid_nulls"].GetInt64());
    // Sums to the last bit, added as the usual engines add them (pairwise within each row group,
    // the row groups in order).
    const auto sums = lf.aggregate({{ScanAggKind::Sum, "bid", "bid_sum"},
                                    {ScanAggKind::Sum, "ask", "ask_sum"},
                                    {ScanAggKind::Sum, "volume", "volume_sum"}});
    for (const char* key : {"bid_sum", "ask_sum", "volume_sum"})
        EXPECT_EQ(sums->column(key).f64()[0], e[key].GetDouble()) << key;
    // The aggregate answers the same, and the display shift moves every time by 5 hours.
    const auto stats = lf.aggregate({{ScanAggKind::Min, "datetime", "min"},
                                     {ScanAggKind::Max, "datetime", "max"},
                                     {ScanAggKind::Count, "", "rows"}});
    EXPECT_EQ(stats->column("rows").i64()[0], ticks->height());
    EXPECT_EQ(stats->column("min").i64()[0], *std::min_element(t.begin(), t.end()));
    EXPECT_EQ(stats->column("max").i64()[0], *std::max_element(t.begin(), t.end()));
    const auto shifted = build_lazy_frame(path, TickSourceOptions{true}).collect();
    EXPECT_EQ(shifted->column("datetime").i64()[0], t.front() + 5 * 3'600'000'000LL);
}

TEST(TickSourceFixtures, EveryFileReadsToWhatPolarsReads) {
    int files = 0;
    for (const std::string folder : {"dense", "sparse"}) {
        const auto expected = json::parse(
            test::read_file(test::data_path(QString::fromStdString("parquet/" + folder + "/expected.json"))));
        for (auto it = expected.MemberBegin(); it != expected.MemberEnd(); ++it) {
            expect_file(folder, it->name.GetString(), it->value);
            ++files;
        }
    }
    EXPECT_EQ(files, 22);
}

}  // namespace
}  // namespace tessaro
