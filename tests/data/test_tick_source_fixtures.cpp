// The tick source over tick files written by Polars and DuckDB (every codec, time unit, zone,
// page version and volume type of the fixtures) reads what Polars reads from them.
#include "data/tick_source.h"

#include "platform/frame/compute.h"
#include "support/json.h"

#include "common/test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro {
namespace {

using frame::ScanAggKind;

TEST(TickSourceFixtures, EveryFileReadsToWhatPolarsReads) {
    const std::string expected_text = test::read_file(test::data_path(QStringLiteral("parquet/dense/expected.json")));
    const auto expected = json::parse(expected_text);
    int files = 0;
    for (auto it = expected.MemberBegin(); it != expected.MemberEnd(); ++it) {
        const std::string name = it->name.GetString();
        SCOPED_TRACE(name);
        const auto& e = it->value;
        const QString path = test::data_path(QString::fromStdString("parquet/dense/" + name));
        const auto lf = build_lazy_frame(path, TickSourceOptions{});
        const auto ticks = lf.collect();
        ASSERT_EQ(ticks->height(), e["rows"].GetInt64());
        const auto t = ticks->column("datetime").i64();
        EXPECT_EQ(t.front(), std::stoll(e["first_datetime_us"].GetString()));
        EXPECT_EQ(t.back(), std::stoll(e["last_datetime_us"].GetString()));
        EXPECT_EQ(ticks->column("bid").null_count(), e["bid_nulls"].GetInt64());
        const double sums[] = {frame::pairwise_sum(ticks->column("bid")), frame::pairwise_sum(ticks->column("ask")),
                               frame::pairwise_sum(ticks->column("volume"))};
        const char* keys[] = {"bid_sum", "ask_sum", "volume_sum"};
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(sums[k], e[keys[k]].GetDouble(), std::fabs(e[keys[k]].GetDouble()) * 1e-12);

        // The aggregate answers the same, and the display shift moves every time by 5 hours.
        const auto stats = lf.aggregate({{ScanAggKind::Min, "datetime", "min"},
                                         {ScanAggKind::Max, "datetime", "max"},
                                         {ScanAggKind::Count, "", "rows"}});
        EXPECT_EQ(stats->column("rows").i64()[0], ticks->height());
        EXPECT_EQ(stats->column("min").i64()[0], *std::min_element(t.begin(), t.end()));
        EXPECT_EQ(stats->column("max").i64()[0], *std::max_element(t.begin(), t.end()));
        const auto shifted = build_lazy_frame(path, TickSourceOptions{true}).collect();
        EXPECT_EQ(shifted->column("datetime").i64()[0], t.front() + 5 * 3'600'000'000LL);
        ++files;
    }
    EXPECT_EQ(files, 11);
}

}  // namespace
}  // namespace tessaro
