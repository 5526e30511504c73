// The master report frame: filters and captions, the short pages, money, figures, the profit
// list, the order of the anchors and the chart library slot.

#include "platform/base/error.h"
#include "reports/master_report.h"
#include "reports/report_file.h"
#include "reports/report_page.h"
#include "support/ui_language.h"
#include "trading/currency_converter.h"
#include "trading/metrics_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessaro::test {
namespace {

// Checks the HTML that analyze_metrics returns, from the full report to the short pages for no
// matching trades and for failed statistics, along with the helpers for money texts, profit shares
// and file names. ReportFixture supplies the trades, the converter and a metrics callback that
// notes which filters it was given, so tests can compare the selection on the input with the
// filters that reach the statistics. Changes to an input apply to later calls, so the order of
// steps within a test matters.
constexpr double INF = std::numeric_limits<double>::infinity();

// Owns what an input points to. The input keeps addresses of the members and a callback that
// captures this, so the fixture must stay in place and outlive the inputs it hands out.
struct ReportFixture {
    History history = funded(1000.0);
    CurrencyConverter converter;
    std::optional<NoteFilters> seen;

    ReportFixture() {
        // One plain note, one with spaces around it and one trade without a note, which together
        // cover exact, trimmed and blank matching.
        history.trades = {trade(50.0, day(1), QStringLiteral("A")), trade(-20.0, day(2), QStringLiteral(" B ")),
                          trade(0.0, day(3))};
    }
    MasterReportInput input() {
        MasterReportInput in;
        in.trade_history = &history.trades;
        // Saves the filters before computing, so a test can see how the report translated the
        // selected notes.
        in.metrics = [this](const NoteFilters& filters) {
            seen = filters;
            return history.metrics(filters);
        };
        in.converter = &converter;
        // An empty text means no library script goes into the page.
        in.chart_library = QString();
        // A fixed time, so that the date line in the report can be compared as text.
        in.now = DateTime::from_fields(2026, 12, 17, 5, 24);
        return in;
    }
};

TEST(MasterReport, FullReportHoldsTheTenAnchorsInOrderOnce) {
    ReportFixture f;
    const QString html = analyze_metrics(f.input());
    EXPECT_TRUE(html.startsWith("<!doctype html><html lang=\"vi\"><head><meta charset=\"utf-8\">"));
    EXPECT_TRUE(html.endsWith("</main></div></div></body></html>"));
    qsizetype at = 0;
    for (const char* anchor : {"mr-top", "mr-summary", "mr-notes", "mr-equity", "mr-risk", "mr-distribution", "mr-exit",
                               "mr-direction", "mr-conclusion", "mr-method"}) {
        const QString id = QStringLiteral("id=\"%1\"").arg(QLatin1String(anchor));
        // The count rules out a repeated id, and the positions below must keep rising, so a
        // section that moves in the page fails at its own anchor.
        EXPECT_EQ(html.count(id), 1) << anchor;
        const qsizetype found = html.indexOf(id);
        EXPECT_GT(found, at) << anchor;
        at = found;
        // Each section also needs a link that leads to it.
        EXPECT_TRUE(html.contains(QStringLiteral("href=\"#%1\"").arg(QLatin1String(anchor)))) << anchor;
    }
    EXPECT_TRUE(html.contains(QString::fromUtf8("Phân tích theo dữ liệu giao dịch · 17/12/2026 05:24")));
    EXPECT_TRUE(html.contains("<title>Tessaro | Master Report</title>"));
    // With nothing selected the statistics must be asked for without a note filter.
    EXPECT_FALSE(f.seen->any());
}

TEST(MasterReport, ChartLibraryGoesInlineOnceAfterTheLanguagePass) {
    ReportFixture f;
    MasterReportInput in = f.input();
    // The comment holds Vietnamese words on purpose: they have to come through unchanged in an
    // English report, which shows that the language pass does not touch the library's code.
    in.chart_library = QStringLiteral("window.Chart=function(){};/* Đường vốn */");
    set_ui_language(QStringLiteral("en"));
    const QString html = analyze_metrics(in);
    set_ui_language(QStringLiteral("vi"));
    EXPECT_TRUE(html.startsWith("<!doctype html><html lang=\"en\">"));
    EXPECT_EQ(html.count("<script>window.Chart=function(){};/* Đường vốn */</script>"), 1);
    // The library must stand before the script that looks for it, because inline scripts run in
    // page order.
    EXPECT_LT(html.indexOf("window.Chart=function"), html.indexOf("OfflineChart"));
    EXPECT_FALSE(html.contains(QLatin1String(REPORT_CHART_LIBRARY_SLOT)));
    EXPECT_TRUE(html.contains("Offline chart · hover unavailable"));

    in.chart_library = QString();
    const QString bare = analyze_metrics(in);
    EXPECT_FALSE(bare.contains(QLatin1String(REPORT_CHART_LIBRARY_SLOT)));
    // The first script tag is the one that tests for window.Chart, so an empty library leaves no
    // empty tag in front of it.
    EXPECT_EQ(bare.indexOf("<script>"), bare.indexOf("<script>\nif (typeof window.Chart"));
}

TEST(MasterReport, FiltersCaptionsAndTheNoTradePage) {
    ReportFixture f;
    MasterReportInput in = f.input();
    // The word blank stands for trades without a note and reaches the filter as an empty text.
    in.selected_open = QStringList{QStringLiteral("blank"), QStringLiteral("B")};
    // All switches the filter off even when another note is selected beside it, and the caption
    // then reads All alone.
    in.selected_close = QStringList{QStringLiteral("All"), QStringLiteral("x")};
    // Replaces the cover section to expose what it receives: the trades left after filtering and
    // the two captions.
    in.sections.cover = [](const ReportTrades& trades, const PerformanceMetrics&, const QString&, const QString& open,
                           const QString& close, const CurrencyConverter&) {
        // The two captions go in through one call, so a percent sign with a digit in a note would
        // not be taken for a place to fill.
        return QStringLiteral("<header id=\"mr-top\">%1|%2|%3</header><div id=\"mr-summary\"></div>")
            .arg(trades.size())
            .arg(open, close);
    };
    const QString html = analyze_metrics(in);
    ASSERT_TRUE(f.seen->open_note_filter.has_value());
    EXPECT_EQ(*f.seen->open_note_filter, std::vector<QString>({QString(), QStringLiteral("B")}));
    EXPECT_FALSE(f.seen->close_note_filter.has_value());
    // Two trades remain: the one with spaces around B, matched after trimming, and the one without
    // a note.
    EXPECT_TRUE(html.contains("<header id=\"mr-top\">2|blank, B|All</header>"));

    // A note no trade has, made of characters that mean something in HTML, so one call checks both
    // the short page and the escaping in its caption.
    in.selected_open = QStringList{QStringLiteral("<b>&\"'")};
    const QString none = analyze_metrics(in);
    EXPECT_TRUE(none.contains("Open Note: &lt;b&gt;&amp;&quot;&#x27; | Close Note: All")) << none.toStdString();
    EXPECT_TRUE(none.contains(QString::fromUtf8("Tổng lệnh sau lọc: 0</span>")));
    EXPECT_TRUE(none.contains(QString::fromUtf8("<h2>Không có lệnh nào khớp bộ lọc hiện tại</h2>")));
    // The short page is a fragment without a document head, unlike the full report.
    EXPECT_FALSE(none.contains("<head>"));

    in.selected_open.reset();
    const std::vector<ClosedTradeRecord> empty;
    in.trade_history = &empty;
    // The trade list is empty, but the callback still computes from the fixture's own three
    // trades. The 3 therefore comes from the metrics and not from the length of the list.
    EXPECT_TRUE(analyze_metrics(in).contains(QString::fromUtf8("Tổng lệnh sau lọc: 3")));
}

TEST(MasterReport, StatisticsErrorPageEscapesTheMessage) {
    ReportFixture f;
    MasterReportInput in = f.input();
    // An error from the callback is caught inside analyze_metrics and its message becomes the
    // whole page, with the markup in it escaped.
    in.metrics = [](const NoteFilters&) -> PerformanceMetrics { throw Error("bad <script>alert(1)</script> time"); };
    EXPECT_EQ(analyze_metrics(in),
              QString::fromUtf8("<div style=\"color:#d80000; padding:20px; background:#ffe6e6; border-radius:8px;\">Lỗi khi tính "
                                "metrics: bad &lt;script&gt;alert(1)&lt;/script&gt; time</div>"));
}

TEST(MasterReport, MoneyTexts) {
    CurrencyConverter c;
    EXPECT_EQ(report_money(c, 1234.5), "1,234.50 $");
    EXPECT_EQ(report_money(c, 1234.5, true), "+1,234.50 $");
    // Zero gets no plus sign even when signs are asked for.
    EXPECT_EQ(report_money(c, 0.0, true), "0.00 $");
    EXPECT_EQ(report_money(c, -0.004, false, true), QString::fromUtf8("—"));
    // The last flag puts a dash in place of tiny amounts. 0.009 would round to 0.01, so the dash
    // is decided on the amount and not on its rounded text.
    EXPECT_EQ(report_money(c, 0.009, false, true), QString::fromUtf8("—"));
    // Text that is no number, like NaN, gives a bare 0 without a currency sign.
    EXPECT_EQ(report_money(c, QStringLiteral("abc")), "0");
    EXPECT_EQ(report_money(c, std::nan("")), "0");
    c.display_currency = QStringLiteral("VND");
    EXPECT_EQ(report_money(c, -10.0), QString::fromUtf8("-263.500 ₫"));
    c.display_currency = QStringLiteral("EUR");
    // 1234.5 at 0.92 is 1135.74, with the same comma and point as dollars.
    EXPECT_EQ(report_money(c, -1234.5), QString::fromUtf8("-1,135.74 €"));
}

TEST(MasterReport, ProfitListFollowsTheTrimmedNoteFilters) {
    std::vector<ClosedTradeRecord> trades{trade(5.0, day(1), QStringLiteral("  A ")), trade(0.0, day(2)),
                                          trade(-5.0, day(3), QStringLiteral("B"))};
    // An absent note counts as a blank one, so the empty text in the filter matches it.
    trades[1].open_note.reset();
    NoteFilters filters;
    filters.open_note_filter = std::vector<QString>{QStringLiteral("A"), QString()};
    const ProfitList list = filtered_profit_list(filter_report_trades(trades, filters));
    EXPECT_EQ(list.profits, std::vector<double>({5.0, 0.0}));
    // A result of zero counts on the positive side: 5 and 0 make two of two.
    EXPECT_DOUBLE_EQ(list.pos_pct, 100.0);
    EXPECT_DOUBLE_EQ(list.neg_pct, 0.0);
    const ProfitList all = filtered_profit_list(filter_report_trades(trades, {}));
    // Without filters the loss joins in, and two of three is 66.67%.
    EXPECT_NEAR(all.pos_pct, 66.6667, 1e-3);
    // An empty list gives zero for both shares instead of dividing by zero.
    const ProfitList none = filtered_profit_list({});
    EXPECT_EQ(none.pos_pct, 0.0);
    EXPECT_EQ(none.neg_pct, 0.0);
}

TEST(ReportFile, StemsAndNames) {
    const struct {
        const char* file;
        const char* stem;
    } cases[] = {{"D:\\data\\EURUSD_2023-01.parquet", "EURUSD_2023-01"},
                 {"/d/Vàng tháng 1.parquet", "Vàng_tháng_1"},
                 {"/d/XAUUSD 2024 (tick).parquet", "XAUUSD_2024_tick_"},
                 {"/d/a.b.c.parquet", "a.b.c"},
                 {"/d/.hidden", ".hidden"},
                 {"/d/plain", "plain"},
                 {"", "Replay"}};
    // Both kinds of slash end the folder part, and just the last extension is cut, so
    // a.b.c.parquet keeps a.b.c, while a leading dot starts no extension. Accented letters stay,
    // and a run of other characters such as a space and a bracket becomes one underscore. An empty
    // path, like a missing one, falls back to Replay.
    for (const auto& c : cases) EXPECT_EQ(report_stem(QString::fromUtf8(c.file)), QString::fromUtf8(c.stem)) << c.file;
    EXPECT_EQ(report_stem(std::nullopt), "Replay");
    const QString long_name = QString(60, QChar(0x1EA0));  // "Ạ" x 60
    // The stem is cut to 42 characters, counted as characters: this letter takes three bytes in
    // UTF-8, yet 42 of the 60 remain.
    EXPECT_EQ(report_stem(long_name + ".parquet"), QString(42, QChar(0x1EA0)));
    // Date, time and microseconds follow the stem, so reports made within the same second still
    // get different names.
    EXPECT_EQ(report_file_name(QStringLiteral("D:\\data\\EURUSD_2023-01.parquet"),
                               DateTime::from_fields(2026, 12, 17, 5, 24, 1).add_micros(123456)),
              "Master_Report_EURUSD_2023-01_20261217_052401_123456.html");
}

}  // namespace
}  // namespace tessaro::test
