// The CSV export's file: formats, layout, statistics rows, English labels, formula guard.

#include "common/test_support.h"
#include "reports/history_csv.h"
#include "support/json.h"
#include "support/ui_language.h"
#include "trading/currency_converter.h"
#include "trading/metrics_fixtures.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessaro::test {
namespace {

// Checks the CSV export at three depths: the formatters for single values, the records that
// history_csv_records builds from trades and metrics, and the bytes that history_csv_bytes writes
// for them. Most tests read the records by row and column number, so a row added to or taken from
// the export shifts the numbers they expect. The last test hands the written file to pandas and
// compares what comes back. The interface language is shared state: tests that need English set it
// just around the build and put Vietnamese back before they check anything.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

TEST(HistoryCsvFormats, ValuesAsTheExportWritesThem) {
    // The decimals asked for are padded with zeros and thousands get commas, so 2345.5 with five
    // decimals becomes 2,345.50000. That comma is why such cells need quotes in the file.
    EXPECT_EQ(csv_format::fixed(2345.5, 5), "2,345.50000");
    EXPECT_EQ(csv_format::fixed(0.1, 3), "0.100");
    EXPECT_EQ(csv_format::fixed(-1234567.891, 2), "-1,234,567.89");
    // A value that is not finite becomes zero with two decimals whether five or three were asked
    // for; with no decimals asked for it is a bare 0.
    EXPECT_EQ(csv_format::fixed(NaN, 5), "0.00");
    EXPECT_EQ(csv_format::fixed(INF, 3), "0.00");
    EXPECT_EQ(csv_format::fixed(NaN, 0), "0");
    EXPECT_EQ(csv_format::percent(55.5), "55.50%");
    // A ratio may come as text or as a number. Both spellings of infinity and the number itself
    // give the same Vietnamese words, while minus infinity and NaN keep short plain names.
    EXPECT_EQ(csv_format::ratio(MetricValue(QStringLiteral("inf"))), QString::fromUtf8("Vô hạn"));
    EXPECT_EQ(csv_format::ratio(MetricValue(QStringLiteral("Infinity"))), QString::fromUtf8("Vô hạn"));
    EXPECT_EQ(csv_format::ratio(MetricValue(INF)), QString::fromUtf8("Vô hạn"));
    EXPECT_EQ(csv_format::ratio(MetricValue(-INF)), "-inf");
    EXPECT_EQ(csv_format::ratio(MetricValue(NaN)), "nan");
    EXPECT_EQ(csv_format::ratio(MetricValue(1.847)), "1.85");
    // Text that is neither a number nor an infinity falls back to zero rather than reaching the
    // file.
    EXPECT_EQ(csv_format::ratio(MetricValue(QStringLiteral("abc"))), "0.00");
    EXPECT_EQ(csv_format::reward_risk(1.5), "1:1.50");
    // Spreadsheets skip a leading run of tabs and line breaks before they look for a formula.
    for (const char* text : {"=1+1", "+1", "-x", "@SUM(A1)", "\t=1+1", "\r=1+1", "\n=1+1", "\r\n\t@SUM(A1)", "\t-2"})
        EXPECT_EQ(csv_format::guarded(QString::fromUtf8(text)), QChar('\'') + QString::fromUtf8(text)) << text;
    // These must stay as they are: the sign is not the first character, nothing formula-like
    // follows the tab or line break, or a space comes first. A space is not part of the skipped
    // run, so " =1+1" gets no apostrophe, though "\t=1+1" does.
    for (const char* text : {"a=b", "\tplain", "\n", " =1+1", "x\t=1"})
        EXPECT_EQ(csv_format::guarded(QString::fromUtf8(text)), QString::fromUtf8(text)) << text;
}

// The first trade carries the hard texts: a formula as its open note, and a close note with
// quotes, a comma and a line break. The second leaves out the asset, the open time and the notes,
// to show what the export puts in their place.
std::vector<ClosedTradeRecord> two_trades() {
    ClosedTradeRecord a = trade(-12.3, day(1, 10), QStringLiteral("=cmd|' /C calc'!A0"));
    a.asset = QStringLiteral("XAUUSD");
    a.open_price = 2345.5;
    a.open_time = day(1, 9);
    a.close_note = QStringLiteral("say \"hi\", then\nleave");
    ClosedTradeRecord b = trade(1234.5, day(2), {}, "sell");
    // A NaN lot takes the non-finite path of the number format, so the row shows 0.00 where a real
    // lot shows three decimals, such as 0.010.
    b.lot_size = NaN;
    return {a, b};
}


// Follows the two trades through to the bytes, so quoting, line ends and the formula guard are
// checked together with the cell texts.
TEST(HistoryCsv, HistoryFileLayoutQuotingAndFormulaGuard) {
    const CurrencyConverter usd;
    const auto trades = two_trades();
    const PerformanceMetrics metrics;
    const auto records = history_csv_records({trades, QString(), usd, metrics}, HistoryExportType::History);
    // Has to stop the test here, because the next line dereferences the optional and that is
    // undefined when it is empty.
    ASSERT_TRUE(records.has_value());
    const QByteArray bytes = history_csv_bytes(*records);
    // The file opens with the three-byte UTF-8 mark, which tells spreadsheet programs how to read
    // the accented headings.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    ASSERT_TRUE(bytes.endsWith("\r\n"));
    // Drops the three bytes of the mark, so the first line starts at its first heading.
    const QString text = QString::fromUtf8(bytes.mid(3));
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines[0], QString::fromUtf8("Loại,Cặp,Giá mở,Giá đóng,Thời gian mở,Thời gian đóng,Khối lượng,Lợi nhuận,"
                                          "Spread,Trượt mở,Trượt đóng,Hoa hồng,Lợi nhuận ròng,Open Note,Close Note"));
    // The first column holds the trade's side, as the history table shows it.
    EXPECT_EQ(lines[1], QString::fromUtf8("Buy,XAUUSD,\"2,345.50000\",100.00000,2024-01-02 09:00:00,2024-01-02 10:00:00,"
                                          "0.010,-12.30 $,0.00 $,0.00 $,0.00 $,0.00 $,-12.30 $,'=cmd|' /C calc'!A0,"
                                          "\"say \"\"hi\"\", then"));
    // The tail of the quoted close note: its text after the line break, then the closing quote.
    EXPECT_EQ(lines[2], "leave\"");
    // No asset and an empty engine symbol: "Unknown"; a NaN lot keeps two decimals.
    EXPECT_TRUE(lines[3].startsWith("Sell,Unknown,100.00000,100.00000,,2024-01-03 00:00:00,0.00,\"1,234.50 $\"")) << lines[3].toStdString();
    // Header, two pieces of the first trade, the second trade, and the empty text after the final
    // CR LF make five.
    EXPECT_EQ(lines.size(), 5);

    // With no trades the history export has nothing to write and returns no value. The statistics
    // export does return rows for an empty list, as the next test relies on.
    const std::vector<ClosedTradeRecord> none;
    EXPECT_FALSE(history_csv_records({none, QString(), usd, metrics}, HistoryExportType::History).has_value());
}

// First pins the fixed row positions with empty metrics, then adds trades with notes, where rows
// are found by label because the history and note blocks push them down.
TEST(HistoryCsv, StatisticsRowsWithDefaultsNotesAndDirections) {
    const CurrencyConverter usd;
    const std::vector<ClosedTradeRecord> none;
    const PerformanceMetrics empty;
    const auto stats = *history_csv_records({none, QString(), usd, empty}, HistoryExportType::Stats);
    // One header, 24 rows of general, performance and risk figures, the BUY vs SELL heading, nine
    // rows for each of the two sides, and six rows for time and fees: 50 in all. Without trades
    // there is no section by note.
    ASSERT_EQ(stats.size(), 1u + 24 + 1 + 18 + 6);
    EXPECT_EQ(stats[0], QStringList({QString::fromUtf8("Loại"), QString::fromUtf8("Cặp")}));
    EXPECT_EQ(stats[2], QStringList({QString::fromUtf8("Tên file"), "Unknown"}));
    // Figures with no basis differ in how they show: the net percentage is N/A, while the profit
    // factor is a plain 0.00.
    EXPECT_EQ(stats[8], QStringList({QString::fromUtf8("Lợi nhuận ròng (%)"), "N/A"}));
    EXPECT_EQ(stats[17], QStringList({QString::fromUtf8("Hệ số lợi nhuận (PF)"), "0.00"}));
    EXPECT_EQ(stats[25], QStringList({"=== BUY vs SELL ===", ""}));
    EXPECT_EQ(stats[27], QStringList({QString::fromUtf8("   Tổng lệnh BUY"), "0"}));
    EXPECT_EQ(stats[45], QStringList({QString::fromUtf8("Ngày bắt đầu"), "N/A"}));

    // Starting from 1000, the trades sum to 50 - 20 - 150 = -120. Note B holds two of them and
    // note A one, which sets the order of the note blocks.
    History h = funded(1000.0);
    h.trades = {trade(50.0, day(1), QStringLiteral("A")), trade(-20.0, day(2), QStringLiteral("B")),
                trade(-150.0, day(3), QStringLiteral("B"))};
    const PerformanceMetrics metrics = h.metrics();
    const auto both = *history_csv_records({h.trades, QString(), usd, metrics}, HistoryExportType::Both);
    // Row 0 is the header and rows 1 to 3 are the trades, so the statistics begin at row 4.
    EXPECT_EQ(both[4][0], QString::fromUtf8("=== BÁO CÁO THỐNG KÊ ==="));
    // In the combined export the statistics rows are filled up to the fifteen columns of the
    // history part; in the statistics export they have two.
    EXPECT_EQ(both[4].size(), 15);
    QStringList labels;
    for (const QStringList& record : both) labels.push_back(record[0]);
    const qsizetype notes = labels.indexOf(QString::fromUtf8("=== THỐNG KÊ THEO TỪNG NOTE ==="));
    // indexOf gives -1 for a missing heading, and the offsets below would then read unrelated
    // rows, so the test must stop.
    ASSERT_GT(notes, 0);
    EXPECT_EQ(labels[notes + 1], "Note: B");  // two trades before one
    // A note block has nine rows, its name and eight figures, so B takes offsets 1 to 9 and A
    // starts at 10.
    EXPECT_EQ(labels[notes + 10], "Note: A");
    // The sixth row of B's block: -20 and -150 add up to -170.
    EXPECT_EQ(both[size_t(notes + 6)][1], "-170.00 $");  // gross loss always a loss
    EXPECT_EQ(both[size_t(notes + 9)][1], QString::fromUtf8("—"));  // no target: no R:R
    // Found by label, since its position depends on the number of trades. The loss of 120 on 1000
    // deposited gives -12.00%.
    const qsizetype net_pct = labels.indexOf(QString::fromUtf8("Lợi nhuận ròng (%)"));
    EXPECT_EQ(both[size_t(net_pct)][1], "-12.00%");
}

TEST(HistoryCsv, EnglishChangesHeadersAndLabelsOnly) {
    const CurrencyConverter usd;
    std::vector<ClosedTradeRecord> trades{trade(1.0, day(1))};
    // A note the program wrote is kept as stored, as the trader's own are.
    trades[0].open_note = QString::fromUtf8("OCO với sell_stop");
    const PerformanceMetrics empty;
    // The English export is asked for in two places, the shared interface language and the last
    // field of the request, and the tests set both together.
    set_ui_language(QStringLiteral("en"));
    const auto both = *history_csv_records({trades, QStringLiteral("XAUUSD"), usd, empty, true}, HistoryExportType::Both);
    // The records already hold their finished texts, so the language can go back to Vietnamese
    // before the checks and a failure here cannot leave English behind for later tests.
    set_ui_language(QStringLiteral("vi"));
    EXPECT_EQ(both[0][0], "Side");
    EXPECT_EQ(both[0][1], "Symbol");
    EXPECT_EQ(both[0][13], "Open Note");
    EXPECT_EQ(both[1][0], "Buy") << "a side is the same word in either language, as in the history table";
    EXPECT_EQ(both[1][13], QString::fromUtf8("OCO với sell_stop"));
    EXPECT_EQ(both[2][0], "=== STATISTICS REPORT ===");
    EXPECT_EQ(both[3][0], "=== GENERAL INFORMATION ===");
    // The name, its value and thirteen empty fields make up the fifteen columns.
    EXPECT_EQ(both[4], QStringList({"File name", "Unknown", "", "", "", "", "", "", "", "", "", "", "", "", ""}));
    // One trade row and the report title come before the statistics, so the net percentage, row 8
    // in a statistics export, is row 10 here.
    EXPECT_EQ(both[10][1], "N/A");
}

TEST(HistoryCsv, MoneyFollowsTheDisplayCurrency) {
    CurrencyConverter vnd;
    vnd.display_currency = QStringLiteral("VND");
    const std::vector<ClosedTradeRecord> trades{trade(1232.2, day(1))};
    const PerformanceMetrics empty;
    const auto records = *history_csv_records({trades, QString(), vnd, empty}, HistoryExportType::History);
    // 1232.2 dollars at 26,350 dong each are 32,468,470, shown without decimals and with dots
    // between the groups.
    EXPECT_EQ(records[1][7], QString::fromUtf8("32.468.470 ₫"));
    // With dots as group marks the amount has no comma, so the field must not be quoted.
    EXPECT_FALSE(history_csv_bytes(records).contains("\"32."));
}


// A closed trade restored with a `commission` among its other keys (its JSON text as stored).
ClosedTradeRecord with_commission(double profit, const char* commission_json, std::optional<DateTime> close = day(1)) {
    ClosedTradeRecord record = trade(profit, close);
    // The extra map holds raw JSON text, so a string value brings its own quotes. A null pointer
    // leaves the key out altogether, which is a different case from a key whose stored text is
    // null.
    if (commission_json) record.extra.insert_or_assign("commission", commission_json);
    return record;
}

// Commission is taken off the trade's profit: 47.50 - 0.70 = 46.80, and with 1250 it turns into
// -1,202.50. A number and a quoted number count alike, and a missing or null value counts as zero.
TEST(HistoryCsv, CommissionAndNetProfitComeFromTheRecord) {
    const CurrencyConverter usd;
    const PerformanceMetrics empty;
    // The expected cells are written as they stand in the file, so amounts with a thousands comma
    // include their quotes.
    struct Row {
        const char* commission_json;  // null: the key is missing
        const char* commission;
        const char* net;
    } rows[] = {
        {"0.7", "0.70 $", "46.80 $"},
        {"\"0.70\"", "0.70 $", "46.80 $"},
        {"1250", "\"1,250.00 $\"", "\"-1,202.50 $\""},
        {nullptr, "0.00 $", "47.50 $"},
        {"null", "0.00 $", "47.50 $"},
    };
    for (const Row& row : rows) {
        const std::vector<ClosedTradeRecord> trades{with_commission(47.5, row.commission_json)};
        const auto records = *history_csv_records({trades, QString(), usd, empty}, HistoryExportType::History);
        // Skips the byte mark and takes the trade's line. Splitting at line ends works here
        // because these trades have no line break in their notes.
        const QString text = QString::fromUtf8(history_csv_bytes(records).mid(3)).split("\r\n")[1];
        // Starts at the profit and runs on through spread and the two slippages, so commission and
        // net profit are checked in their right columns and not just somewhere in the line.
        EXPECT_TRUE(text.contains(QString::fromUtf8("47.50 $,0.00 $,0.00 $,0.00 $,") + row.commission + "," + row.net + ","))
            << (row.commission_json ? row.commission_json : "missing") << ": " << text.toStdString();
    }
}

// The export's English texts, as its users read them.
TEST(HistoryCsv, EnglishHeadersAndStatisticsLabelsOfTheExport) {
    const CurrencyConverter usd;
    History h = funded(1000.0);
    // Both trades share note A, so the expected labels hold a single note block, while one buy and
    // one sell stand behind the two side blocks.
    h.trades = {trade(50.0, day(1), QStringLiteral("A")), trade(-20.0, day(2), QStringLiteral("A"), "sell")};
    const PerformanceMetrics metrics = h.metrics();
    set_ui_language(QStringLiteral("en"));
    const auto both = *history_csv_records({h.trades, QString(), usd, metrics, true}, HistoryExportType::Both);
    const auto stats = *history_csv_records({h.trades, QString(), usd, metrics, true}, HistoryExportType::Stats);
    set_ui_language(QStringLiteral("vi"));
    EXPECT_EQ(both[0], QStringList({"Side", "Symbol", "Entry price", "Exit price", "Open time", "Close time", "Volume",
                                    "Profit", "Spread", "Entry slippage", "Exit slippage", "Commission", "Net profit",
                                    "Open Note", "Close Note"}));
    // The statistics export heads its two columns with the first two history headings, though they
    // hold a label and a value.
    EXPECT_EQ(stats[0], QStringList({"Side", "Symbol"}));
    QStringList labels;
    // Starts at 3 to pass over the header and the two trade rows.
    for (size_t i = 3; i < both.size(); ++i) labels.push_back(both[i][0]);
    const QStringList expected{
        "=== STATISTICS REPORT ===",
        "=== GENERAL INFORMATION ===", "File name", "Initial Capital", "Total deposited", "Total withdrawn",
        "Ending balance", "Net profit", "Net profit (%)",
        "=== TRADING PERFORMANCE ===", "Total trades", "Winning trades", "Losing trades", "Win rate",
        "Average P/L per trade", "Average winning trade", "Average losing trade", "Profit factor (PF)",
        "=== RISK & DRAWDOWN ===", "Max Drawdown", "Max Drawdown (%)", "Calmar Ratio", "Recovery Factor",
        "Longest winning streak", "Longest losing streak",
        "=== STATISTICS BY NOTE ===", "Note: A", "   Total trades", "   Win rate", "   Net profit", "   Gross Profit",
        "   Gross Loss", "   Profit Factor", "   Max Win Streak", "   Avg R:R",
        "=== BUY vs SELL ===", "→ BUY", "   Total trades BUY", "   Win rate", "   Profit", "   Gross Profit",
        "   Gross Loss", "   Profit Factor", "   Max Win Streak", "   Avg R:R",
        "→ SELL", "   Total trades SELL", "   Win rate", "   Profit", "   Gross Profit",
        "   Gross Loss", "   Profit Factor", "   Max Win Streak", "   Avg R:R",
        "=== TIME ===", "Start date", "End date", "=== FEES ===", "Total spread", "Total commissions"};
    // The loop below reads both lists by the same index, so unequal lengths must end the test
    // first.
    ASSERT_EQ(labels.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) EXPECT_EQ(labels[i], expected[i]) << "row " << i;
}

// What a spreadsheet reader makes of the file: Debian's pandas reads every field back as written.
TEST(HistoryCsv, PandasReadsTheExportInBothLanguages) {
    // A fixed path picks the system's interpreter, whatever other Python comes first in the search
    // path.
    const QString python = QStringLiteral("/usr/bin/python3");
    QProcess probe;
    probe.start(python, {"-c", "import pandas"});
    // A missing interpreter, a timeout, a crash and a failed import all end in a skip, so the
    // suite does not fail on a machine without pandas.
    if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        GTEST_SKIP() << "Debian's python3-pandas is not installed (/usr/bin/python3 cannot import pandas); "
                        "scripts/setup.sh installs it";
    const CurrencyConverter usd;
    History h = funded(1000.0);
    // One commission is stored as a JSON number and the other as JSON text; both have to come
    // through the whole path to the file.
    ClosedTradeRecord a = with_commission(47.5, "0.7");
    a.asset = QStringLiteral("XAUUSD");
    a.open_price = 2345.5;
    a.open_note = QStringLiteral("=cmd|' /C calc'!A0");
    a.close_note = QString::fromUtf8("chốt \"nhanh\", rồi\nnghỉ");
    ClosedTradeRecord b = with_commission(-1234.5, "\"1.30\"", day(2));
    b.open_note = QStringLiteral("\t=1+1");
    h.trades = {a, b};
    const PerformanceMetrics metrics = h.metrics();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Reading all columns as text and turning off the default missing-value words keeps N/A, empty
    // fields and amounts just as written. The utf-8-sig codec takes off the byte mark, which would
    // otherwise stick to the first column name.
    const char* script = R"PY(
import json, sys, pandas
frame = pandas.read_csv(sys.argv[1], encoding="utf-8-sig", dtype=str, keep_default_na=False)
json.dump({"columns": list(frame.columns), "rows": frame.values.tolist()}, sys.stdout, ensure_ascii=False)
)PY";
    for (const bool english : {false, true}) {
        // The language is switched for the build alone, so the assertions in the loop can return
        // early without leaving English set.
        set_ui_language(english ? QStringLiteral("en") : QStringLiteral("vi"));
        const auto records = *history_csv_records({h.trades, QString(), usd, metrics, english}, HistoryExportType::Both);
        set_ui_language(QStringLiteral("vi"));
        const QString path = dir.filePath(english ? "en.csv" : "vi.csv");
        write_file(path, history_csv_bytes(records).toStdString());
        QProcess reader;
        reader.start(python, {"-c", script, path});
        ASSERT_TRUE(reader.waitForFinished(120000));
        ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
        const json::Document read = json::parse(reader.readAllStandardOutput().toStdString());
        QStringList columns;
        for (const json::Value& c : read["columns"].GetArray()) columns << json::to_qstring(c);
        // pandas renames repeated column names, so equality also shows that no two headings are
        // the same in either language.
        EXPECT_EQ(columns, records[0]) << (english ? "en" : "vi");
        // pandas takes the header for its column names, so one record fewer comes back as rows;
        // below, row r is compared with record r + 1.
        ASSERT_EQ(read["rows"].Size(), records.size() - 1);
        for (rapidjson::SizeType r = 0; r < read["rows"].Size(); ++r) {
            QStringList fields;
            for (const json::Value& c : read["rows"][r].GetArray()) fields << json::to_qstring(c);
            QStringList written = records[r + 1];
            // A line break inside a field is written, and so read back, as CR LF.
            for (QString& field : written) field.replace("\n", "\r\n");
            EXPECT_EQ(fields, written) << (english ? "en" : "vi") << " row " << r;
        }
        const json::Value& first = read["rows"][0];
        EXPECT_EQ(json::to_qstring(first[11]), "0.70 $");
        EXPECT_EQ(json::to_qstring(first[12]), "46.80 $");
        // The second trade has its commission stored as text: -1234.50 - 1.30 = -1,235.80.
        EXPECT_EQ(json::to_qstring(read["rows"][1][12]), "-1,235.80 $");
        // The apostrophe goes in front of the tab, and the tab itself stays in the note.
        EXPECT_EQ(json::to_qstring(read["rows"][1][13]), "'\t=1+1");
    }
}

}  // namespace
}  // namespace tessaro::test
