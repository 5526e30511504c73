// The CSV export's file: formats, layout, statistics rows, English labels, formula guard.

#include "reports/history_csv.h"
#include "support/ui_language.h"
#include "trading/currency_converter.h"
#include "trading/metrics_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessaro::test {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

TEST(HistoryCsvFormats, ValuesAsTheExportWritesThem) {
    EXPECT_EQ(csv_format::fixed(2345.5, 5), "2,345.50000");
    EXPECT_EQ(csv_format::fixed(0.1, 3), "0.100");
    EXPECT_EQ(csv_format::fixed(-1234567.891, 2), "-1,234,567.89");
    EXPECT_EQ(csv_format::fixed(NaN, 5), "0.00");
    EXPECT_EQ(csv_format::fixed(INF, 3), "0.00");
    EXPECT_EQ(csv_format::fixed(NaN, 0), "0");
    EXPECT_EQ(csv_format::percent(55.5), "55.50%");
    EXPECT_EQ(csv_format::ratio(MetricValue(QStringLiteral("inf"))), QString::fromUtf8("Vô hạn"));
    EXPECT_EQ(csv_format::ratio(MetricValue(QStringLiteral("Infinity"))), QString::fromUtf8("Vô hạn"));
    EXPECT_EQ(csv_format::ratio(MetricValue(INF)), QString::fromUtf8("Vô hạn"));
    EXPECT_EQ(csv_format::ratio(MetricValue(-INF)), "-inf");
    EXPECT_EQ(csv_format::ratio(MetricValue(NaN)), "nan");
    EXPECT_EQ(csv_format::ratio(MetricValue(1.847)), "1.85");
    EXPECT_EQ(csv_format::ratio(MetricValue(QStringLiteral("abc"))), "0.00");
    EXPECT_EQ(csv_format::reward_risk(1.5), "1:1.50");
    for (const char* text : {"=1+1", "+1", "-x", "@SUM(A1)"})
        EXPECT_EQ(csv_format::guarded(QString::fromUtf8(text)), QChar('\'') + QString::fromUtf8(text));
    EXPECT_EQ(csv_format::guarded(QStringLiteral("a=b")), "a=b");
}

std::vector<ClosedTradeRecord> two_trades() {
    ClosedTradeRecord a = trade(-12.3, day(1, 10), QStringLiteral("=cmd|' /C calc'!A0"));
    a.asset = QStringLiteral("XAUUSD");
    a.open_price = 2345.5;
    a.open_time = day(1, 9);
    a.close_note = QStringLiteral("say \"hi\", then\nleave");
    ClosedTradeRecord b = trade(1234.5, day(2));
    b.lot_size = NaN;
    return {a, b};
}


TEST(HistoryCsv, HistoryFileLayoutQuotingAndFormulaGuard) {
    const CurrencyConverter usd;
    const auto trades = two_trades();
    const PerformanceMetrics metrics;
    const auto records = history_csv_records({trades, QString(), usd, metrics}, HistoryExportType::History);
    ASSERT_TRUE(records.has_value());
    const QByteArray bytes = history_csv_bytes(*records);
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    ASSERT_TRUE(bytes.endsWith("\r\n"));
    const QString text = QString::fromUtf8(bytes.mid(3));
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines[0], QString::fromUtf8("Loại,Cặp,Giá mở,Giá đóng,Thời gian mở,Thời gian đóng,Khối lượng,Lợi nhuận,"
                                          "Spread,Trượt mở,Trượt đóng,Hoa hồng,Lợi nhuận ròng,Open Note,Close Note"));
    EXPECT_EQ(lines[1], QString::fromUtf8("Trade,XAUUSD,\"2,345.50000\",100.00000,2024-01-02 09:00:00,2024-01-02 10:00:00,"
                                          "0.010,-12.30 $,0.00 $,0.00 $,0.00 $,0.00 $,-12.30 $,'=cmd|' /C calc'!A0,"
                                          "\"say \"\"hi\"\", then"));
    EXPECT_EQ(lines[2], "leave\"");
    // No asset and an empty engine symbol: "Unknown"; a NaN lot keeps two decimals.
    EXPECT_TRUE(lines[3].startsWith("Trade,Unknown,100.00000,100.00000,,2024-01-03 00:00:00,0.00,\"1,234.50 $\"")) << lines[3].toStdString();
    EXPECT_EQ(lines.size(), 5);

    const std::vector<ClosedTradeRecord> none;
    EXPECT_FALSE(history_csv_records({none, QString(), usd, metrics}, HistoryExportType::History).has_value());
}

TEST(HistoryCsv, StatisticsRowsWithDefaultsNotesAndDirections) {
    const CurrencyConverter usd;
    const std::vector<ClosedTradeRecord> none;
    const PerformanceMetrics empty;
    const auto stats = *history_csv_records({none, QString(), usd, empty}, HistoryExportType::Stats);
    ASSERT_EQ(stats.size(), 1u + 24 + 1 + 18 + 6);
    EXPECT_EQ(stats[0], QStringList({QString::fromUtf8("Loại"), QString::fromUtf8("Cặp")}));
    EXPECT_EQ(stats[2], QStringList({QString::fromUtf8("Tên file"), "Unknown"}));
    EXPECT_EQ(stats[8], QStringList({QString::fromUtf8("Lợi nhuận ròng (%)"), "N/A"}));
    EXPECT_EQ(stats[17], QStringList({QString::fromUtf8("Hệ số lợi nhuận (PF)"), "0.00"}));
    EXPECT_EQ(stats[25], QStringList({"=== BUY vs SELL ===", ""}));
    EXPECT_EQ(stats[27], QStringList({QString::fromUtf8("   Tổng lệnh BUY"), "0"}));
    EXPECT_EQ(stats[45], QStringList({QString::fromUtf8("Ngày bắt đầu"), "N/A"}));

    History h = funded(1000.0);
    h.trades = {trade(50.0, day(1), QStringLiteral("A")), trade(-20.0, day(2), QStringLiteral("B")),
                trade(-150.0, day(3), QStringLiteral("B"))};
    const PerformanceMetrics metrics = h.metrics();
    const auto both = *history_csv_records({h.trades, QString(), usd, metrics}, HistoryExportType::Both);
    EXPECT_EQ(both[4][0], QString::fromUtf8("=== BÁO CÁO THỐNG KÊ ==="));
    EXPECT_EQ(both[4].size(), 15);
    QStringList labels;
    for (const QStringList& record : both) labels.push_back(record[0]);
    const qsizetype notes = labels.indexOf(QString::fromUtf8("=== THỐNG KÊ THEO TỪNG NOTE ==="));
    ASSERT_GT(notes, 0);
    EXPECT_EQ(labels[notes + 1], "Note: B");  // two trades before one
    EXPECT_EQ(labels[notes + 10], "Note: A");
    EXPECT_EQ(both[size_t(notes + 6)][1], "-170.00 $");  // gross loss always a loss
    EXPECT_EQ(both[size_t(notes + 9)][1], "1:0.00");
    const qsizetype net_pct = labels.indexOf(QString::fromUtf8("Lợi nhuận ròng (%)"));
    EXPECT_EQ(both[size_t(net_pct)][1], "-12.00%");
}

TEST(HistoryCsv, EnglishChangesHeadersAndLabelsOnly) {
    const CurrencyConverter usd;
    const std::vector<ClosedTradeRecord> trades{trade(1.0, day(1))};
    const PerformanceMetrics empty;
    set_ui_language(QStringLiteral("en"));
    const auto both = *history_csv_records({trades, QStringLiteral("XAUUSD"), usd, empty, true}, HistoryExportType::Both);
    set_ui_language(QStringLiteral("vi"));
    EXPECT_EQ(both[0][0], "Side");
    EXPECT_EQ(both[0][1], "Symbol");
    EXPECT_EQ(both[0][13], "Open Note");
    EXPECT_EQ(both[1][0], "Trade");
    EXPECT_EQ(both[2][0], "=== STATISTICS REPORT ===");
    EXPECT_EQ(both[3][0], "=== GENERAL INFORMATION ===");
    EXPECT_EQ(both[4], QStringList({"File name", "Unknown", "", "", "", "", "", "", "", "", "", "", "", "", ""}));
    EXPECT_EQ(both[10][1], "N/A");
}

TEST(HistoryCsv, MoneyFollowsTheDisplayCurrency) {
    CurrencyConverter vnd;
    vnd.display_currency = QStringLiteral("VND");
    const std::vector<ClosedTradeRecord> trades{trade(1232.2, day(1))};
    const PerformanceMetrics empty;
    const auto records = *history_csv_records({trades, QString(), vnd, empty}, HistoryExportType::History);
    EXPECT_EQ(records[1][7], QString::fromUtf8("32.468.470 ₫"));
    EXPECT_FALSE(history_csv_bytes(records).contains("\"32."));
}

}  // namespace
}  // namespace tessaro::test
