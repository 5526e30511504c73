// The practice-session report: the rows and their windows of trades, the number forms and the
// page the browser gets.

#include "reports/training_report.h"
#include "support/ui_language.h"
#include "trading/currency_converter.h"
#include "trading/records.h"

#include <QVariantMap>

#include <gtest/gtest.h>

namespace tessaro::test {
namespace {

// All times fall on one fixed day, 5 March 2025, so a test names the hour and minute alone; the
// page test later expects that day back as "05/03".
DateTime at(int hour, int minute, int second = 0) { return DateTime::from_fields(2025, 3, 5, hour, minute, second); }

// The three required keys are inserted after `extra`, so a count or profit can be added freely,
// while a start, end or mode inside `extra` would be overwritten.
QVariantMap session(DateTime start, DateTime end, const QString& mode, QVariantMap extra = {}) {
    extra.insert(QStringLiteral("start"), start.to_qstring());
    extra.insert(QStringLiteral("end"), end.to_qstring());
    extra.insert(QStringLiteral("mode"), mode);
    return extra;
}

// Sets the close time and the profit and leaves the other fields at their defaults. A nullopt time
// makes a trade that belongs to no session.
ClosedTradeRecord closed(std::optional<DateTime> when, double profit) {
    ClosedTradeRecord t;
    t.real_close_time = when;
    t.profit = profit;
    return t;
}

// Sessions are numbered from 1 in stored order and then listed backwards, so rows[0] is session 3
// and rows[2] is session 1.
TEST(TrainingReportRows, NewestFirstWithInclusiveOverlappingWindows) {
    const QVariantList sessions = {
        session(at(9, 0), at(10, 0), QStringLiteral("Dễ")),
        session(at(9, 30), at(11, 0), QStringLiteral("Khó")),
        session(at(12, 0), at(12, 30), QStringLiteral("Dễ")),
    };
    const std::vector<ClosedTradeRecord> trades = {
        closed(at(9, 0), 10.0),             // the first session's start
        closed(at(10, 0), 15.0),            // its end, and inside the second
        closed(at(10, 0, 1), -4.0),         // a second after the first's end: the second only
        closed(std::nullopt, 1000.0),       // no close time: in no window
        closed(at(12, 30, 1), 7.0),         // after the third's end
    };
    const std::vector<TrainingReportRow> rows = training_report_rows(sessions, trades);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].label, QString::fromUtf8("Phiên 3"));
    EXPECT_EQ(rows[1].label, QString::fromUtf8("Phiên 2"));
    EXPECT_EQ(rows[2].label, QString::fromUtf8("Phiên 1"));
    // Both ends of the window count: the trades at 9:00 and 10:00 give (10 + 15) / 2 = 12.5, while
    // the loss one second past 10:00 stays out.
    EXPECT_EQ(rows[2].avg_win, 12.5);
    EXPECT_EQ(rows[2].avg_loss, 0.0);
    // The 10:00 trade counts a second time here, because 9:30 to 11:00 overlaps the first session.
    // The loss of -4 is reported as the positive size 4.0.
    EXPECT_EQ(rows[1].avg_win, 15.0);
    EXPECT_EQ(rows[1].avg_loss, 4.0);
    // The nearest trade closes one second after 12:30, so the window is empty and the average is
    // 0.0 instead of a division by zero.
    EXPECT_EQ(rows[0].avg_win, 0.0);
}

TEST(TrainingReportRows, AveragesRoundHalfToEvenAndZeroCountsNowhere) {
    struct Row {
        std::vector<double> profits;
        double avg_win;
        double avg_loss;
    };
    // 0.125 and 0.375 are exact in binary, so they are true ties: 12.5 hundredths goes down to 12
    // and 37.5 goes up to 38. Rounding half up would give 0.13 for the first. The row of 1, 1 and
    // 2 has the mean 1.333, shown as 1.33.
    const Row rows[] = {
        {{10, 15, -4}, 12.5, 4.0},
        {{1, 1, 2}, 1.33, 0.0},
        {{0, 0}, 0.0, 0.0},
        {{0.125, 0.125}, 0.12, 0.0},  // an exact half goes to the even hundredth
        {{-0.375}, 0.0, 0.38},
    };
    for (const Row& row : rows) {
        std::vector<ClosedTradeRecord> trades;
        // Each trade closes at 9:10, well inside the one session, so the rows differ by their
        // profits alone.
        for (double p : row.profits) trades.push_back(closed(at(9, 10), p));
        const auto out = training_report_rows({session(at(9, 0), at(10, 0), QStringLiteral("Dễ"))}, trades);
        EXPECT_EQ(out[0].avg_win, row.avg_win);
        EXPECT_EQ(out[0].avg_loss, row.avg_loss);
    }
}

TEST(TrainingReportText, LengthsAndLiterals) {
    const DateTime start = at(9, 0);
    // 25 * 60 + 30 is 1530 seconds; the extra 400000 microseconds are dropped, not shown as a
    // fraction.
    EXPECT_EQ(session_length_text(start, start.add_micros(int64_t(25 * 60 + 30) * 1000000 + 400000)), QStringLiteral("0:25:30"));
    // From 24 hours on, the days stand in front, singular for one and plural for two. Hours are
    // not padded; minutes and seconds have two digits.
    EXPECT_EQ(session_length_text(start, start.add_days(1).add_seconds(2 * 3600 + 3 * 60 + 4)), QStringLiteral("1 day, 2:03:04"));
    EXPECT_EQ(session_length_text(start, start.add_days(2)), QStringLiteral("2 days, 0:00:00"));
    // A whole number keeps its ".0", and a very large one changes to exponent form, so the text
    // stays recognisable as a float.
    const std::pair<double, const char*> literals[] = {{12.5, "12.5"}, {-3.0, "-3.0"}, {0.0, "0.0"}, {0.1, "0.1"}, {1e21, "1e+21"}};
    for (const auto& [value, text] : literals) EXPECT_EQ(float_literal(value), QLatin1String(text)) << text;
}

TEST(TrainingReportPage, TableChartAndEscaping) {
    set_ui_language(QStringLiteral("vi"));
    // The two mode texts test how stored text is put in the page: one holds markup that has to be
    // escaped, the other a "%1" that a later QString::arg() call would replace.
    const QVariantList sessions = {
        session(at(14, 20), at(15, 20), QStringLiteral("<img src=x onerror=alert(1)>"),
                {{"trades", 3}, {"wins", 2}, {"win_rate", 66.7}, {"profit", -3.0}}),
        QVariantMap{{"start", at(16, 0).to_qstring()}, {"end", at(16, 30).to_qstring()}, {"mode", "%1 Dễ"}},
    };
    const CurrencyConverter converter;
    // The trade list is empty, so the counts, win rate and profit checked below come from the
    // stored session records.
    const QString page = build_training_report(training_report_rows(sessions, {}), converter, QStringLiteral("/*lib*/"));
    EXPECT_TRUE(page.startsWith(QStringLiteral("<!DOCTYPE html>\n<html lang=\"vi\">")));
    // The third argument is script text placed inside the page itself. Together with the check
    // that "http" is absent, this keeps the page working without a network.
    EXPECT_TRUE(page.contains(QStringLiteral("<script>/*lib*/</script>")));
    EXPECT_FALSE(page.contains(QStringLiteral("http")));
    // The marker must have been replaced by the converter's symbol; a default-built converter
    // gives the dollar sign in the axis title.
    EXPECT_FALSE(page.contains(QStringLiteral("__CURRENCY__")));
    EXPECT_TRUE(page.contains(QStringLiteral("'Lợi nhuận ($)'")));
    EXPECT_FALSE(page.contains(QStringLiteral("<img")));
    EXPECT_TRUE(page.contains(QStringLiteral("&lt;img src=x onerror=alert(1)&gt;")));
    // The record without counts shows the defaults; a profit of 0 is positive; "%1" stays as stored.
    EXPECT_TRUE(page.contains(QString::fromUtf8("<tr class=\"positive\"><td>2</td><td>%1 Dễ</td><td>05/03 16:00 → 16:30</td>"
                                                "<td>0:30:00</td><td>0</td><td>0</td><td>0</td><td>0%</td>")));
    EXPECT_TRUE(page.contains(QString::fromUtf8("<tr class=\"negative\"><td>1</td>")));
    // The record holds no losses; they are worked out as 3 trades - 2 wins = 1.
    EXPECT_TRUE(page.contains(QStringLiteral("<td>3</td><td>2</td><td>1</td><td>66.7%</td>")));
    // The chart lists use the order of the table rows, newest first. Labels and data must stay in
    // step: session 2 with 0.0 comes before session 1 with -3.0.
    EXPECT_TRUE(page.contains(QString::fromUtf8("labels: ['Phiên 2', 'Phiên 1']")));
    EXPECT_TRUE(page.contains(QStringLiteral("data: [0.0, -3.0]")));
    EXPECT_TRUE(page.contains(QStringLiteral("data: [0, 1]")));  // losses
    // An exact count notices an entry added or dropped, which contains() would let pass.
    EXPECT_EQ(page.count(QStringLiteral("yAxisID")), 6);
    EXPECT_TRUE(page.contains(QStringLiteral("<canvas id=\"combinedChart\"></canvas>")));
}

}  // namespace
}  // namespace tessaro::test
