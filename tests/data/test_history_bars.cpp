#include "data/history_bars.h"

#include "bar_test_support.h"
#include "data/bars.h"
#include "platform/base/error.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace tessaro {
namespace {

using frame::FramePtr;
using test::bar_row;
using test::bar_times;
using test::dt;
using test::Tick;

TEST(HistoryBars, BarsWantedAndFirstLookBack) {
    const std::pair<QVariant, int64_t> counts[] = {
        {10, 50},           {20000, 5000},      {300, 300},       {QStringLiteral("abc"), 1000},
        {QVariant(), 1000}, {120.9, 120},       {-7.5, 50},       {std::nan(""), 1000},
        {QStringLiteral(" 1_200 "), 1200},      {QStringLiteral("12.5"), 1000},     {true, 50},
        {QStringLiteral("99999999999999999999999"), 5000},
    };
    for (const auto& [value, n] : counts) EXPECT_EQ(history_bar_count(value), n) << value.toString().toStdString();

    const std::tuple<const char*, int64_t, double> lookbacks[] = {
        {"M5", 1000, 18.888888888888889}, {"H1", 1000, 148.66666666666666}, {"H4", 1000, 507}, {"H7", 1000, 882},
        {"D1", 1000, 2000},               {"W", 1000, 10000},               {"M1", 50, 7},     {"H1", 50, 14.083333333333334},
        {"H4", 50, 32},                   {"D1", 50, 100},                  {"W", 5, 70},      {"M30", 5000, 421.66666666666669},
    };
    for (const auto& [tf, n, days] : lookbacks)
        EXPECT_DOUBLE_EQ(history_lookback_days(QString::fromLatin1(tf), n), days) << tf << " " << n;
}

class HistoryBarsTest : public ::testing::Test {
protected:
    // Hourly ticks on 2024-01-01 .. 2024-01-10, then a gap, then hourly ticks on 2024-03-01 .. 03-03.
    void SetUp() override {
        ASSERT_TRUE(_dir.isValid());
        double p = 1000;
        for (DateTime t = dt(2024, 1, 1); t < dt(2024, 1, 11); t = t.add_micros(MICROS_PER_HOUR)) _ticks.push_back({t, p++, p + 1, 1});
        for (DateTime t = dt(2024, 3, 1); t < dt(2024, 3, 4); t = t.add_micros(MICROS_PER_HOUR)) _ticks.push_back({t, p++, p + 1, 1});
        file = _dir.path() + QStringLiteral("/XAUUSD.parquet");
        frame::parquet::WriteOptions options;
        options.row_group_size = 24;  // one day per row group: the time filter skips whole days
        frame::parquet::write_file(*test::tick_frame(_ticks, frame::TimeUnit::Microseconds), file.toStdString(), options);
    }

    FramePtr bars(const QString& tf, const TimeValue& before, QVariant count, TimeValue global_min = dt(2024, 1, 1),
                  HistoryScanReport* report = nullptr) const {
        return load_history_bars_before(file, {}, global_min, tf, before, count, report);
    }

    QString file;

private:
    QTemporaryDir _dir;
    std::vector<Tick> _ticks;
};

TEST_F(HistoryBarsTest, NothingToLoad) {
    const FramePtr& empty = empty_bar_frame();
    EXPECT_EQ(bars(QStringLiteral("h1"), dt(2024, 3, 2), 100).get(), empty.get());
    EXPECT_EQ(bars(QStringLiteral("M3"), dt(2024, 3, 2), 100).get(), empty.get());
    EXPECT_EQ(load_history_bars_before(std::nullopt, {}, {}, QStringLiteral("H1"), dt(2024, 3, 2), 100).get(), empty.get());
    EXPECT_EQ(load_history_bars_before(QString(), {}, {}, QStringLiteral("H1"), dt(2024, 3, 2), 100).get(), empty.get());
    EXPECT_EQ(bars(QStringLiteral("H1"), QString(), 100).get(), empty.get());
    // Half a second after the first tick: nothing older, and the file is not read.
    HistoryScanReport report;
    EXPECT_EQ(bars(QStringLiteral("H1"), dt(2024, 1, 1, 0, 0, 0, 500000), 100, dt(2024, 1, 1), &report).get(), empty.get());
    EXPECT_EQ(report.tries, 0);
    // A file that cannot be read: no bars.
    EXPECT_EQ(load_history_bars_before(file + QStringLiteral(".missing"), {}, {}, QStringLiteral("H1"), dt(2024, 3, 2), 100).get(),
              empty.get());
    try {
        bars(QStringLiteral("H1"), UnsupportedValue{QStringLiteral("list")}, 100);
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("[TimeUtils] Không hỗ trợ kiểu list"));
    }
}

TEST_F(HistoryBarsTest, TheNewestBarsBeforeTheTime) {
    // The first look-back (10 days for 50 H1 bars) holds more than enough: the newest 50.
    HistoryScanReport report;
    const auto h1 = bars(QStringLiteral("H1"), dt(2024, 3, 3, 12, 30), 10, dt(2024, 1, 1), &report);
    ASSERT_EQ(h1->height(), 50);
    EXPECT_EQ(report.tries, 1);
    // The last bar starts before the time and holds only the ticks before it.
    EXPECT_EQ(bar_times(h1).back(), dt(2024, 3, 3, 12));
    const auto h4 = bars(QStringLiteral("H4"), dt(2024, 3, 3, 13, 30), 50);
    EXPECT_EQ(bar_times(h4).back(), dt(2024, 3, 3, 12));
    EXPECT_EQ(bar_row(h4, h4->height() - 1)[3], bar_row(h1, 49)[3] + 1);  // the 13:00 tick is the H4 close
    EXPECT_EQ(bar_row(h4, h4->height() - 1)[8], 2);
}

TEST_F(HistoryBarsTest, AGapLongerThanTheFirstLookBackDoublesIt) {
    HistoryScanReport report;
    // 50 H1 bars before 2024-03-01 look back 14.08 days at first: the gap holds nothing.
    const auto h1 = bars(QStringLiteral("H1"), dt(2024, 3, 1), 50, dt(2024, 1, 1), &report);
    ASSERT_EQ(h1->height(), 50);
    EXPECT_EQ(bar_times(h1).back(), dt(2024, 1, 10, 23));
    EXPECT_EQ(report.tries, 3);  // 14.08, 28.17 days: nothing; 56.33 days reach back to 2024-01-04 16:00
    EXPECT_EQ(report.rows_scanned, 7 * 24);
}

TEST_F(HistoryBarsTest, FewerBarsThanWantedStopAtTheStartOfTheData) {
    HistoryScanReport report;
    const auto d1 = bars(QStringLiteral("D1"), dt(2024, 3, 3), 1000, dt(2024, 1, 1), &report);
    EXPECT_EQ(bar_times(d1).front(), dt(2024, 1, 1));
    EXPECT_EQ(d1->height(), 12);
    EXPECT_EQ(report.tries, 1);
}

// A later try that fails (here the look-back leaves the date range) keeps what was found.
TEST_F(HistoryBarsTest, AFailedTryKeepsTheBarsFoundBefore) {
    HistoryScanReport report;
    const auto w = bars(QStringLiteral("W"), dt(2024, 3, 4), 5000, TimeValue(), &report);
    ASSERT_EQ(bar_times(w), (std::vector<DateTime>{dt(2024, 1, 1), dt(2024, 1, 8), dt(2024, 2, 26)}));
    EXPECT_EQ(report.tries, 4);  // 50000 to 400000 days; 800000 days fall before year 1
}

}  // namespace
}  // namespace tessaro
