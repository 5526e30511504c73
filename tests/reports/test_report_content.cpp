// The master report's content: the cover, the diagnosis panels and the six sections, each built
// from small fixtures with the exact texts, colours and chart data they must show.

#include "platform/base/error.h"
#include "reports/report_content.h"
#include "reports/report_fixture.h"
#include "support/ui_catalogue.h"
#include "support/ui_language.h"
#include "trading/currency_converter.h"
#include "trading/metrics_fixtures.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessaro::test {
namespace {

// Stands for a ratio that has no finite value. The sections print it as "Vô hạn" and the chart
// data turns it into null, so the tests feed it in wherever a ratio may have nothing to be divided
// by.
constexpr double INF = std::numeric_limits<double>::infinity();

// Turns a UTF-8 literal into a QString, so that the `const char*` fields of the case tables can be
// joined with `+`. Two plain literals or pointers could not be added to each other.
QString u(const char* text) { return QString::fromUtf8(text); }

// Makes one trade for each profit, closing on consecutive days from day(1), so the order of the
// list is also the order of closing. For {10, -5} the first trade closes on day(1) and the second
// on day(2). The default stop loss of 1.0 keeps the missing-stop rules quiet unless a test clears
// or zeroes it.
std::vector<ClosedTradeRecord> trades_of(const std::vector<double>& profits, double stop_loss = 1.0) {
    std::vector<ClosedTradeRecord> out;
    for (size_t i = 0; i < profits.size(); ++i) {
        out.push_back(trade(profits[i], day(int(i) + 1)));
        out.back().stop_loss = stop_loss;
    }
    return out;
}

// The result holds plain pointers into `trades` and owns nothing. The vector must stay alive and
// must not grow while the pointers are in use, which is why tests that keep the result keep the
// vector in a named variable first.
ReportTrades pointers(const std::vector<ClosedTradeRecord>& trades) {
    ReportTrades out;
    for (const auto& t : trades) out.push_back(&t);
    return out;
}

// The diagnosis panels are replaced by a marker, so each section test sees where its panel goes.
MasterReportSections marked_sections() {
    // Starts from the default sections and swaps only the panel hook, so the rest of each section
    // runs its real code. The marker carries the kind, so a test sees both where a panel is placed
    // and which panel was asked for.
    MasterReportSections s = default_master_report_sections();
    s.diagnose = [](const QString& kind, const ReportTrades&, const PerformanceMetrics&, const CurrencyConverter&) {
        return QStringLiteral("<!--diagnose ") + kind + QStringLiteral("-->");
    };
    return s;
}

// Keeps the trades, funding, metrics and converter of one section test together, so that they live
// as long as the context built from them. A test fills in the fields first and then passes
// context() and `sections` to a report_*_section function.
struct SectionFixture {
    std::vector<ClosedTradeRecord> trades;
    std::vector<FundingRecord> funding;
    PerformanceMetrics metrics;
    CurrencyConverter converter;
    ReportTrades filtered;
    ProfitList profits;
    MasterReportSections sections = marked_sections();

    // Derives everything from the current fields on each call, so a test may change trades,
    // funding or metrics and simply call it again. The order matters: the profits are computed
    // from `filtered`, which must be refreshed first. The context takes the address of `funding`,
    // so it must not outlive the fixture.
    ReportContext context() {
        filtered = pointers(trades);
        profits = filtered_profit_list(filtered);
        return ReportContext{metrics,  converter,
                             converter.symbol(), converter.rate_for(), converter.decimals_for(),
                             {},       filtered, profits,
                             &funding, trade_balance_series(filtered, metrics.initial_balance.to_double(0.0)), {}};
    }
};

// Builds a cover with a fixed date, so its text does not depend on the day the test runs: 5 March
// 2026 must show as 05.03.2026. The pointers refer to the caller's vector, which lives until the
// call returns.
QString cover_of(const std::vector<ClosedTradeRecord>& trades, const QString& file = QStringLiteral("data.parquet"),
                 const QString& open = QStringLiteral("All"), const QString& close = QStringLiteral("All")) {
    const CurrencyConverter converter;
    return build_master_report_cover(pointers(trades), file, open, close, converter, QDate(2026, 3, 5));
}

// Returns the attribute of the first matching element only. The `[^>]*` keeps the search inside
// one tag, so a value is not picked up from a later element. When nothing matches the result is
// empty, and a comparison with an expected text then fails.
QString attribute(const QString& html, const char* element, const char* name) {
    const QRegularExpression re(QStringLiteral("<%1 [^>]*%2=\"([^\"]*)\"").arg(QLatin1String(element), QLatin1String(name)));
    return re.match(html).captured(1);
}

// Cuts the alert list out of the cover, up to the first closing div, which works as long as no
// alert contains a div of its own. Tests count "master-alert " with its trailing space, because
// the container's class "master-alerts" would otherwise be counted too.
QString alerts_of(const QString& cover) {
    const qsizetype from = cover.indexOf("<div class=\"master-alerts\">");
    return cover.mid(from, cover.indexOf("</div>", from) - from);
}

// An empty selection must still give a whole cover. A total of 0 takes the gain colour, the win
// rate is 0.0% with no division by zero, the profit factor is a dash, and one neutral alert fills
// the list. The stop loss meter reads 100%, since no trade lacks a stop.
TEST(ReportCover, NoTradesGivesNeutralBriefAndFlatSpark) {
    const QString html = cover_of({});
    EXPECT_TRUE(html.startsWith("<header id=\"mr-top\" class=\"master-cover\">"));
    EXPECT_TRUE(html.contains(u("<div class=\"master-kpi gain\"><span>LÃI / LỖ ĐÃ ĐÓNG</span><strong>0.00 $</strong>"
                                "<small>0 lệnh thuộc bộ lọc</small></div>")));
    EXPECT_TRUE(html.contains(u("<strong>0.0%</strong><small>0 thắng / 0 còn lại</small>")));
    EXPECT_TRUE(html.contains(u("<div class=\"master-kpi \"><span>PROFIT FACTOR</span><strong>—</strong>")));
    EXPECT_TRUE(html.contains(u("<div class=\"master-kpi \"><span>RỦI RO KỶ LUẬT</span><strong>0/0</strong>")));
    EXPECT_EQ(alerts_of(html).count("master-alert "), 1);
    EXPECT_TRUE(alerts_of(html).contains("<a class=\"master-alert neutral\" href=\"#mr-conclusion\">"));
    EXPECT_TRUE(html.contains(u("<strong>Mẫu quan sát rất nhỏ</strong><div class=\"master-meter\"><i style=\"width:100%\">")));
    // With no trades the curve is its starting balance alone. That value is also the highest, so
    // it sits at the top edge, y = 15. The polygon drops from it to the base line at y = 136 and
    // back, so the filled area has no width.
    EXPECT_EQ(attribute(html, "polyline", "points"), "16.0,15.0");
    EXPECT_EQ(attribute(html, "polygon", "points"), "16.0,15.0 16.0,136.0 16.0,136.0");
    EXPECT_EQ(attribute(html, "polyline", "stroke"), "#119d79");
    EXPECT_TRUE(html.contains("<circle cx=\"16.0\" cy=\"15.0\" r=\"5\""));
    EXPECT_TRUE(html.contains(u("<div class=\"master-takeaway\">Chỉ có 0 lệnh: ")));
    EXPECT_TRUE(html.contains("<strong>05.03.2026</strong>"));
}

TEST(ReportCover, MixedResultsDrawTheCurveAndRaiseLossAlerts) {
    const QString html = cover_of(trades_of({10, -5, 20, -30}));
    // The running sums are 0, 10, 5, 25 and -5, a range of 30 drawn over 106 units of height: y =
    // 15 + (25 - sum) / 30 * 106. The start gives 15 + 88.3 = 103.3, the peak of 25 gives 15 and
    // the low of -5 gives 121. The five points stand 122 apart between x = 16 and x = 504.
    EXPECT_EQ(attribute(html, "polyline", "points"), "16.0,103.3 138.0,68.0 260.0,85.7 382.0,15.0 504.0,121.0");
    EXPECT_EQ(attribute(html, "polygon", "points"),
              "16.0,103.3 138.0,68.0 260.0,85.7 382.0,15.0 504.0,121.0 504.0,136.0 16.0,136.0");
    EXPECT_EQ(attribute(html, "polyline", "stroke"), "#df5360");
    EXPECT_TRUE(html.contains("<circle cx=\"504.0\" cy=\"121.0\""));
    EXPECT_TRUE(html.contains(u("<strong>50.0%</strong><small>2 thắng / 2 còn lại</small>")));
    // The profit factor is the gross gain of 30 over the gross loss of 35, shown as 0.86. The
    // 85.7% in the concentration alert is another quotient that happens to use the same numbers:
    // the largest loss of 30 out of the total loss of 35.
    EXPECT_TRUE(html.contains(u("<div class=\"master-kpi loss\"><span>PROFIT FACTOR</span><strong>0.86</strong>")));
    const QString alerts = alerts_of(html);
    EXPECT_EQ(alerts.count("master-alert "), 2);
    EXPECT_LT(alerts.indexOf(u("<b>Lỗ lớn hơn lãi</b><span>Lỗ gộp 35.00 $ so với lãi gộp 30.00 $</span>")),
              alerts.indexOf(u("<b>Lỗ tập trung</b><span>Một lệnh chiếm 85.7% tổng lỗ</span>")));
    EXPECT_TRUE(alerts.contains("href=\"#mr-risk\"") && alerts.contains("href=\"#mr-distribution\""));
}

TEST(ReportCover, AlertRulesAndLabelsAtTheirLimits) {
    // Losses of 34, 33 and 33 leave the largest at 34% of the total and raise no concentration
    // alert. Losses of 35 and 65 put it at 65.0% and do. A lone losing trade raises none although
    // it is the whole loss, while a loss beside a win does.
    const struct {
        const char* name;
        std::vector<double> profits;
        bool concentration;
        const char* poly;
    } cases[] = {
        {"one win", {50}, false, "16.0,121.0 504.0,15.0"},
        {"one loss", {-10}, false, nullptr},
        {"share exactly 0.35", {-35, -65, 200}, true, nullptr},
        {"share below 0.35", {-34, -33, -33, 200}, false, nullptr},
        {"range below 1", {0.2, -0.3}, true, "16.0,36.2 260.0,15.0 504.0,46.8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString html = cover_of(trades_of(c.profits));
        EXPECT_EQ(alerts_of(html).contains(u("Lỗ tập trung")), c.concentration);
        // A null `poly` means the case checks only the alert. In the last case the sums 0, 0.2 and
        // -0.1 span just 0.3, and the scale treats any range under 1 as 1: the start lies at 15 +
        // 0.2 * 106 = 36.2. Tiny results thus stay visibly tiny, and a flat curve does not divide
        // by zero.
        if (c.poly) {
            EXPECT_EQ(attribute(html, "polyline", "points"), c.poly);
        }
    }
    EXPECT_TRUE(cover_of(trades_of({-10})).contains(u("Lỗ lớn hơn lãi")));
    EXPECT_TRUE(cover_of(trades_of({-35, -65, 200})).contains(u("Một lệnh chiếm 65.0% tổng lỗ")));

    // The sample labels change at exactly 30 and 100 trades. Every profit is 1.0, so no loss rule
    // fires and the takeaway depends on the sample size alone.
    const struct {
        size_t n;
        const char* label;
        const char* takeaway;
    } sizes[] = {{29, "Mẫu quan sát rất nhỏ", "Chỉ có 29 lệnh: "},
                 {30, "Mẫu ban đầu", "Tiếp tục đối chiếu"},
                 {100, "Mẫu mở rộng", "Tiếp tục đối chiếu"}};
    for (const auto& s : sizes) {
        const QString html = cover_of(trades_of(std::vector<double>(s.n, 1.0)));
        EXPECT_TRUE(html.contains(u("<strong>") + u(s.label) + u("</strong>"))) << s.n;
        EXPECT_TRUE(html.contains(u("<div class=\"master-takeaway\">") + u(s.takeaway))) << s.n;
    }
}

TEST(ReportCover, StopLossCompletenessAndEscaping) {
    std::vector<ClosedTradeRecord> trades = trades_of({1, 2, 3});
    trades[0].stop_loss.reset();
    trades[1].stop_loss = -1.5;  // any recorded value protects, even a negative one
    // Two of three trades carry a stop, which is 66.67%. The meter's width is cut down to a whole
    // percent, so it reads 66 and not 67.
    EXPECT_TRUE(cover_of(trades).contains("<i style=\"width:66%\">"));
    // A stop of exactly 0 counts as not recorded, unlike the negative one before it. Together with
    // the trade whose stop was cleared, two of three now lack one.
    trades[1].stop_loss = 0.0;
    // The cover escapes the file name itself but inserts the two note texts as they come: "x &amp;
    // y" appears unchanged, not escaped a second time. A caller must therefore pass note texts
    // that are already escaped.
    const QString html = cover_of(trades, QStringLiteral("a<b>&.parquet"), QStringLiteral("x &amp; y"), QStringLiteral("All"));
    EXPECT_TRUE(html.contains(u("<div class=\"master-kpi loss\"><span>RỦI RO KỶ LUẬT</span><strong>2/3</strong>")));
    EXPECT_TRUE(alerts_of(html).contains(u("<b>Thiếu Stop Loss</b><span>2/3 lệnh không lưu mức SL</span>")));
    EXPECT_TRUE(html.contains(u("<span>Phạm vi: a&lt;b&gt;&amp;.parquet</span>")));
    EXPECT_TRUE(html.contains(u("<div class=\"master-scope\">Open Note: x &amp; y · Close Note: All</div>")));
    // All three loss rules together: still no more than three alerts.
    std::vector<ClosedTradeRecord> bad = trades_of({-50, 10});
    // The loss of 50 exceeds the gain of 10, makes up the whole loss and has no stop, so each of
    // the three loss rules applies at once.
    bad[0].stop_loss.reset();
    EXPECT_EQ(alerts_of(cover_of(bad)).count("master-alert "), 3);
}

TEST(ReportDiagnosis, PanelFrameScopeAndSampleSentences) {
    const CurrencyConverter converter;
    const PerformanceMetrics metrics;
    // The sample sentence changes at 30 and at 100 trades, the same limits as the cover's labels.
    // Each limit is tried with the last count below it and the first count at it, so the two
    // places cannot drift apart unnoticed.
    const struct {
        size_t n;
        const char* sample;
    } cases[] = {{0, "Dữ liệu rất ít;"}, {29, "Dữ liệu rất ít;"}, {30, "Đây là quan sát"}, {99, "Đây là quan sát"},
                 {100, "Mẫu đã có nhiều lệnh hơn"}};
    for (const auto& c : cases) {
        const auto trades = trades_of(std::vector<double>(c.n, 1.0));
        const QString html = diagnose_trade_section("risk", pointers(trades), metrics, converter);
        EXPECT_TRUE(html.startsWith(u("<div style=\"padding:24px;background:#f3f7fc;border-radius:14px;margin:20px 0\">"
                                      "<h3 style=\"margin:0;color:#204463\">Đánh giá rủi ro theo bằng chứng</h3>"
                                      "<p style=\"color:#617387\"><b>Phạm vi:</b> ") +
                                    QString::number(c.n) + u(" lệnh đã đóng theo bộ lọc. ") + u(c.sample)))
            << c.n;
    }
    const auto trades = trades_of({10, -5});
    const QString html = diagnose_trade_section("execution", pointers(trades), metrics, converter);
    // The execution panel consists of two boxes, and each must carry all three labelled sentences,
    // so the box and every label are counted as exactly 2.
    EXPECT_EQ(html.count("<div class=\"insight-box warning\" style=\"margin:12px 0;background:#f8fafc;border-color:#6384a9\">"), 2);
    EXPECT_TRUE(html.contains(u("<h4 style=\"margin:0 0 9px;color:#213d58\">Bảo vệ vị thế bằng Stop Loss</h4><p><b>Quan sát:</b> "
                                "2/2 lệnh lưu SL; 0 lệnh thiếu SL")));
    for (const char* label : {"Nhận định:", "Cần xem lại:", "Đo lại:"}) EXPECT_EQ(html.count(u("<p><b>") + u(label) + "</b> "), 2);
    // Absent hit counts read 0.
    EXPECT_TRUE(html.contains(u("Thống kê báo 0 lệnh chạm SL và 0 lệnh chạm TP.")));
    // A kind the panel builder does not know raises an Error and does not give an empty panel, so
    // a misspelt kind in a section cannot pass silently.
    EXPECT_THROW(diagnose_trade_section("equty", pointers(trades), metrics, converter), Error);
}

TEST(ReportDiagnosis, RulesOfEachKind) {
    const CurrencyConverter converter;
    History h = funded(1000.0);
    h.trades = trades_of({30, -10, -20});
    // The spellings "BUY" and "buy" must land on the same side, and a trade without a type on
    // neither. The buy side then has two trades, 30 - 10 = +20.00 in total and +10.00 on average,
    // while the sell side has none and shows a dash as its average.
    h.trades[0].type = QStringLiteral("BUY");
    h.trades[1].type = QStringLiteral("buy");
    h.trades[2].type.reset();
    h.trades[2].stop_loss.reset();
    // The statistics are computed only after the types and stops have been edited, so they and the
    // panels describe the same trades.
    const PerformanceMetrics metrics = h.metrics();
    const ReportTrades all = pointers(h.trades);
    const auto panel = [&](const char* kind, const ReportTrades& trades) {
        return diagnose_trade_section(kind, trades, metrics, converter);
    };
    EXPECT_TRUE(panel("equity", all).contains(u("Lãi/lỗ của 3 lệnh đã lọc: <b>0.00 $</b>; vốn gốc toàn tài khoản sau nạp/rút: "
                                                 "1,000.00 $.")));
    EXPECT_TRUE(panel("equity", all).contains(u("1 lệnh thắng và 2 lệnh thua; lệnh lỗ lớn nhất 20.00 $.")));
    // Gross gain equal to gross loss: the second interpretation.
    EXPECT_TRUE(panel("risk", all).contains(u("Lãi gộp 30.00 $; lỗ gộp 30.00 $; Profit Factor 1.00.")));
    EXPECT_TRUE(panel("risk", all).contains(u("Tổng lãi cao hơn tổng lỗ trong mẫu hiện tại")));
    // The larger loss of 20 is two thirds of the total loss of 30, hence 66.7%. The risk and the
    // distribution panel both print this share and must agree on it.
    EXPECT_TRUE(panel("risk", all).contains(u("Lệnh lỗ lớn nhất chiếm 66.7% tổng lỗ</p>")));
    EXPECT_TRUE(panel("distribution", all).contains(u("Lệnh lỗ lớn nhất chiếm 66.7% tổng lỗ đã đóng.")));
    EXPECT_TRUE(panel("overview", all).contains(u("1/3 lệnh thiếu SL; nhóm thiếu SL đã lỗ 20.00 $.")));
    EXPECT_TRUE(panel("overview", all).contains(u("Kết quả 0.00 $ trên 3 lệnh, kỳ vọng quan sát 0.00 $/lệnh; lãi gộp 30.00 $ so "
                                                   "với lỗ gộp 30.00 $.")));
    const QString direction = panel("direction", all);
    EXPECT_TRUE(direction.contains(u("2 lệnh, 1 thắng, P/L +20.00 $, bình quân +10.00 $/lệnh.")));
    EXPECT_TRUE(direction.contains(u("0 lệnh, 0 thắng, P/L 0.00 $, bình quân —/lệnh.")));
    EXPECT_EQ(direction.count(u("Chưa đủ lệnh cùng hướng")), 2);

    // A selection with a single winning trade has no gross loss to divide by. The panels must say
    // that the profit factor and the loss share are undefined, and show the largest loss as 0.00.
    const ReportTrades wins{all[0]};
    EXPECT_TRUE(panel("risk", wins).contains(u("Profit Factor chưa xác định do không có lệnh lỗ.")));
    EXPECT_TRUE(panel("risk", wins).contains(u("Mẫu hiện tại chưa có lệnh thua.")));
    EXPECT_TRUE(panel("distribution", wins).contains(u("Không có lỗ để tính tỷ trọng ngoại lệ.")));
    EXPECT_TRUE(panel("equity", wins).contains(u("lệnh lỗ lớn nhất 0.00 $.")));

    // The two counts are larger than the three trades at hand, so they can only reach the text
    // from the metrics. This shows that the panel reports the recorded counts and does not count
    // the trades again.
    PerformanceMetrics counted = metrics;
    counted.hit_sl_count = 4;
    counted.hit_tp_count = 7;
    EXPECT_TRUE(diagnose_trade_section("execution", all, counted, converter).contains(u("Thống kê báo 4 lệnh chạm SL và 7 lệnh chạm TP.")));
}

TEST(ReportDiagnosis, NoteGroupsTopFiveStableWithEscapedNames) {
    const CurrencyConverter converter;
    PerformanceMetrics metrics = PerformanceMetrics::early_result();
    EXPECT_TRUE(diagnose_trade_section("notes", {}, metrics, converter).contains(u("<h4 style=\"margin:0 0 9px;color:#213d58\">Chưa "
                                                                                   "có nhóm note</h4><p><b>Quan sát:</b> 0 lệnh thuộc bộ lọc.")));
    // The panel lists the five groups with the most trades: 12, 10, 9, 3 and 3. The two groups of
    // 3 keep the order they were given in, a before d, while the groups with 2 and 1 trades drop
    // out. The limit between too small a sample and a comparison lies at 10 trades.
    const struct {
        const char* note;
        long long trades;
    } groups[] = {{"a", 3}, {"b<&>", 9}, {"c", 10}, {"d", 3}, {"e", 1}, {"f", 12}, {"g", 2}};
    for (const auto& g : groups) {
        NoteStatsRow row;
        row.total_trades = g.trades;
        row.winning_trades = g.trades - 1;
        row.losing_trades = 1;
        row.net_profit = 5.0;
        metrics.note_stats.push_back({u(g.note), row});
    }
    const QString html = diagnose_trade_section("notes", {}, metrics, converter);
    QStringList order;
    // The pattern reads a title up to the next "<", which works only because the names are
    // escaped: a raw "b<&>" would be cut short and the order check would fail.
    static const QRegularExpression title(QString::fromUtf8("Nhóm note: ([^<]*)</h4>"));
    for (auto it = title.globalMatch(html); it.hasNext();) order.push_back(it.next().captured(1));
    EXPECT_EQ(order, QStringList({"f", "c", "b&lt;&amp;&gt;", "a", "d"}));
    EXPECT_TRUE(html.contains(u("9 lệnh, P/L +5.00 $; 8 thắng, 1 thua.</p><p><b>Nhận định:</b> Chưa đủ mẫu")));
    EXPECT_TRUE(html.contains(u("10 lệnh, P/L +5.00 $; 9 thắng, 1 thua.</p><p><b>Nhận định:</b> Cần so sánh")));
}

TEST(ReportNotesSection, RowsColoursAndPlaceholder) {
    SectionFixture f;
    f.metrics = PerformanceMetrics::early_result();
    // Without note groups the section shows a placeholder, yet the mr-notes anchor and the panel
    // must still follow it, so links to the anchor keep a target.
    const auto none = report_notes_section(f.context(), f.sections);
    EXPECT_EQ(none, u("<div class=\"section\" style=\"background:#f8f9fa; text-align:center; padding:30px; border-radius:12px; "
                      "color:#697576; font-style:italic;\">Không có dữ liệu phân loại theo Note hoặc chưa áp dụng bộ lọc.</div>\n"
                      "<span id=\"mr-notes\"></span>\n<!--diagnose notes-->"));
    // The rows must come out by number of trades, with equal counts in their given order: "two"
    // stays before the third row, although its net result is lower. A profit factor is green only
    // above 1, so 1.00 is red and 1.01 green. Infinity arrives both as the text "inf" and as a
    // number, and both must read the same.
    const struct {
        const char* note;
        long long trades;
        double net;
        MetricValue pf;
        const char* pf_cell;
    } rows[] = {{"one", 2, 0.0, MetricValue(1.0), "color:#E22E1C;\">1.00<"},
                {"two", 5, -1.0, MetricValue(1.01), "color:#1E874B;\">1.01<"},
                {"<x&\"y>", 5, 1.0, MetricValue(QStringLiteral("inf")), "color:#1E874B;\">Vô hạn<"},
                {"four", 1, 1.0, MetricValue(INF), "color:#1E874B;\">Vô hạn<"}};
    for (const auto& r : rows) {
        NoteStatsRow row;
        row.total_trades = r.trades;
        row.net_profit = r.net;
        row.gross_loss = 0.0;
        row.profit_factor = r.pf;
        row.avg_rr_ratio = 1.5;
        f.metrics.note_stats.push_back({u(r.note), row});
    }
    const QString html = report_notes_section(f.context(), f.sections);
    EXPECT_EQ(html.count("<th style=\"background: linear-gradient(135deg, #1F618D 0%, #2471A3 100%) !important; color:white !important;\">"),
              11);
    QStringList rendered;
    // The pattern starts at the row's own style, so it captures the first cell of each body row,
    // which is the note name, and passes over the header.
    static const QRegularExpression name(QStringLiteral("<tr style=\"border-bottom: 1px solid #ecf0f1;\"><td [^>]*>([^<]*)</td>"));
    for (auto it = name.globalMatch(html); it.hasNext();) rendered.push_back(it.next().captured(1));
    EXPECT_EQ(rendered, QStringList({"two", "&lt;x&amp;&quot;y&gt;", "one", "four"}));
    for (const auto& r : rows) EXPECT_TRUE(html.contains(u(r.pf_cell))) << r.note;
    EXPECT_EQ(html.count(u("text-align:right; font-weight:600; color:#1E874B;\">0.00 $<")), 1);  // net 0 is green
    EXPECT_EQ(html.count(u("color:#E22E1C;\">-0.00 $<")), 4);  // gross loss always carries "-"
    EXPECT_EQ(html.count(">1:1.50<"), 4);
    EXPECT_TRUE(html.endsWith("</tbody></table></div>\n<span id=\"mr-notes\"></span>\n<!--diagnose notes-->"));
}

TEST(ReportEquity, TradeBalanceSeriesSortsByCloseThenOpenTime) {
    std::vector<ClosedTradeRecord> trades{trade(1.005, day(3)), trade(2.0, std::nullopt), trade(-0.5, day(1)), trade(4.0, day(3))};
    trades[1].open_time = day(2);
    trades[3].extra.insert_or_assign("commission", "1.5");
    // day 1: -0.5; open-time day 2: +2 (no point); day 3: +1.005 then +4 - 1.5.
    EXPECT_EQ(trade_balance_series(pointers(trades), 100.125),
              std::vector<double>({100.12, 99.62, 102.63, 105.13}));
    EXPECT_EQ(trade_balance_series({}, 10.0), std::vector<double>({10.0}));
}

TEST(ReportEquity, AccountCurveMergesBatchesAndMeasuresDrawdownAgainstThePeak) {
    SectionFixture f;
    // Deposit 1000, trade -100, withdrawal -500, trade +50. The withdrawal moves the peak with the
    // balance (1000 to 500): the fall of 100 is 20 % of it, and the last trade leaves 50 of 500.
    f.funding = {funding(1000.0, day(0)), funding(-500.0, day(2))};
    f.trades = {trade(-100.0, day(1)), trade(50.0, day(3))};
    AccountEquity curve = account_equity(f.context());
    EXPECT_EQ(curve.equity, std::vector<double>({0, 1000, 900, 400, 450}));
    EXPECT_EQ(curve.drawdowns, std::vector<double>({0.0, 0.0, 10.0, 20.0, 10.0}));
    // The funding series runs parallel to the equity, one entry for each point, with withdrawals
    // negative and 0 at the start and at trades. It lets a later calculation tell money moved from
    // money lost.
    EXPECT_EQ(curve.funding, std::vector<double>({0.0, 1000.0, 0.0, -500.0, 0.0}));
    EXPECT_EQ(curve.times.front(), u("Khởi đầu"));
    EXPECT_EQ(curve.event_lines.front(), u("Bắt đầu hệ thống"));
    EXPECT_EQ(curve.event_lines[1], u("Nạp vốn: +1,000.00 $"));
    EXPECT_EQ(curve.event_lines[2], u("Lợi nhuận lệnh: -100.00 $"));
    EXPECT_EQ(curve.event_lines[3], u("Rút vốn: -500.00 $"));
    // The labels of the points put the month before the day: day(1) is 2 January and reads 01/02.
    EXPECT_EQ(curve.times[2], "01/02 00:00");

    // A stop-out batch of three is one point at the earliest, its line tells the batch's results;
    // protection lifts that trade's change.
    f.funding = {funding(100.0, day(0)), protection(30.0, QStringLiteral("t2"), day(5))};
    // The trade without a time sorts before the dated events and is labelled "Unknown", so its 5
    // comes first. The deposit then lifts the balance to 105, and the batch changes it by -20 - 30
    // - 40 + 30 of protection, down to 45. The protection record makes no point of its own.
    f.trades = {trade(-20.0, day(2)), trade(-30.0, day(1)), trade(-40.0, day(3)), trade(5.0, std::nullopt)};
    for (int i : {0, 1, 2}) f.trades[i].stopout_batch_id = QStringLiteral("b1");
    f.trades[1].trade_id = QStringLiteral("t2");
    curve = account_equity(f.context());
    EXPECT_EQ(curve.times, std::vector<QString>({u("Khởi đầu"), "Unknown", "01/01 00:00", "01/02 00:00"}));
    EXPECT_EQ(curve.equity, std::vector<double>({0, 5, 105, 45}));
    EXPECT_EQ(curve.event_lines[3], u("Stop-out 3 lệnh: -90.00 $"));
    // A batch of one is a trade's line.
    f.trades[0].stopout_batch_id = f.trades[2].stopout_batch_id = QString();
    EXPECT_EQ(account_equity(f.context()).event_lines[3], u("Lợi nhuận lệnh: -30.00 $"));

    // A deposit at the moment a trade closes counts first: the trade falls from the deposit's peak.
    f.funding = {funding(100.0, day(1))};
    f.trades = {trade(-10.0, day(1))};
    curve = account_equity(f.context());
    EXPECT_EQ(curve.equity, std::vector<double>({0, 100, 90}));
    EXPECT_EQ(curve.drawdowns, std::vector<double>({0.0, 0.0, 10.0}));

    // A running balance of 1.004 after a deposit of 0.004: the peak moves with it, no drawdown.
    f.funding = {funding(1.0, day(0)), funding(0.004, day(1))};
    f.trades.clear();
    EXPECT_EQ(account_equity(f.context()).drawdowns, std::vector<double>({0.0, 0.0, 0.0}));
}

// Two withdrawals that empty the account leave its peak as a residue of a fraction of a cent; a
// fund-challenge loss that follows falls from no peak, as when the withdrawals land on exactly 0.
TEST(ReportEquity, PeakLeftAsAResidueIsNoPeak) {
    // Runs the same history with a chosen second withdrawal. Two curves are needed: one where
    // floating-point subtraction leaves a tiny remainder and one that ends on exactly 0.
    const auto curve_after = [](double second_withdrawal) {
        SectionFixture f;
        f.funding = {funding(66.98, day(0)), funding(-20.65, day(1)), funding(second_withdrawal, day(2))};
        f.trades = {trade(-10.0, day(3), u("([Fund]) plan"))};
        return account_equity(f.context());
    };
    const double left = 66.98 - 20.65;
    // Guards the test's own premise: 66.98 - 20.65 - 46.33 must not come out as exactly 0 in
    // floating point. If it did, both curves would be the same and the comparisons would prove
    // nothing.
    ASSERT_NE(left - 46.33, 0.0);
    const AccountEquity residue = curve_after(-46.33);
    const AccountEquity zeroed = curve_after(-left);
    EXPECT_EQ(residue.equity, std::vector<double>({0, 66.98, 46.33, 0, -10}));
    // The equity is rounded, so both curves look alike here whatever happens to the peak. The
    // difference would show in the drawdowns and the Ulcer Index, where a loss of 10 divided by a
    // minute leftover peak would give an enormous percentage.
    EXPECT_EQ(residue.equity, zeroed.equity);
    EXPECT_EQ(residue.drawdowns, zeroed.drawdowns);
    EXPECT_EQ(ulcer_index(residue.equity, residue.funding), ulcer_index(zeroed.equity, zeroed.funding));
}

TEST(ReportEquity, SectionChartCalendarAndEmptyStates) {
    SectionFixture f;
    // A protection record alone is neither a trade nor a deposit, so the section must show its
    // empty state, with no chart and no panel but with its closing tag.
    f.funding = {protection(5.0, QStringLiteral("x"))};
    const QString empty = report_equity_section(f.context(), f.sections);
    EXPECT_TRUE(empty.contains(u(">Chưa có dữ liệu giao dịch hoặc nạp/rút</p>")));
    EXPECT_FALSE(empty.contains("diagnose") || empty.contains("<canvas"));
    EXPECT_TRUE(empty.endsWith("</div>"));

    f.funding = {funding(1000.0, day(0)), funding(0.01, day(2))};
    f.trades = {trade(-100.0, day(0, 1)), trade(0.0, day(1))};
    f.trades[1].real_close_time = day(1, 5);
    const ReportContext ctx = f.context();
    const QString html = report_equity_section(ctx, f.sections);
    EXPECT_TRUE(html.contains(u("<h2 id=\"mr-equity\" class=\"section-header\">Equity Curve – Đường Cong")));
    EXPECT_TRUE(html.contains("const equity = [0, 1000, 900, 900, 900.01];"));
    // The second deposit raises the peak from 1000 to 1000.01 along with the balance, so the last
    // drawdown is 100 / 1000.01, just under 10%, and is written as 10.
    EXPECT_TRUE(html.contains("const drawdowns = [0, 0, 10, 10, 10];"));
    EXPECT_TRUE(html.contains("const ddMax = 12;"));
    EXPECT_TRUE(html.contains(u("const balanceLabel = \"Số dư: \";")));
    // The section replaces the context's equity with the account curve it has drawn, even though
    // the context is passed as const. The risk section reads that same field, so the equity
    // section has to run before it.
    EXPECT_EQ(ctx.equity, std::vector<double>({0, 1000, 900, 900, 900.01}));
    // Day cards: a loss day with a deposit line, a break-even day in green, a funding day of 0.01 without one.
    EXPECT_TRUE(html.contains(u(">01/01/2024</div><div style=\"font-size:2.1em; font-weight:800; color:#E22E1C; margin:12px 0 "
                                "8px;\">-100.00 $</div>")));
    EXPECT_TRUE(html.contains(u("Nạp/Rút: +1,000.00 $")));
    EXPECT_TRUE(html.contains(u("color:#1E874B; margin:12px 0 8px;\">0.00 $</div>")));
    EXPECT_TRUE(html.contains(u(">03/01/2024</div>")));
    EXPECT_EQ(html.count(u("Nạp/Rút: ")), 1);
    EXPECT_TRUE(html.contains(u("Số lệnh: <b>0</b><br>Tỷ lệ thắng: <b>0.0%</b>")));
    EXPECT_TRUE(html.endsWith("<!--diagnose equity-->\n</div>"));

    // A failure inside the guard keeps what came before and the closing tag; the message is escaped.
    f.sections.diagnose = [](const QString& kind, const ReportTrades&, const PerformanceMetrics&,
                             const CurrencyConverter&) -> QString {
        if (kind == "equity") throw Error("bad <b>time</b>");
        return {};
    };
    const QString failed = report_equity_section(f.context(), f.sections);
    EXPECT_TRUE(failed.contains("equityChartCanvas"));
    EXPECT_TRUE(failed.endsWith(u("<div style=\"background:#ffe6e6; color:#c0392b; padding:18px; border-radius:10px;\">Lỗi vẽ "
                                  "Equity Curve: bad &lt;b&gt;time&lt;/b&gt;</div>\n</div>")));
}

TEST(ReportRisk, UlcerIndexAndRatioTexts) {
    // The index is the root of the mean squared percentage fall from the running peak, with every
    // point counted. For 100, 50, 100 the falls are 0, 50 and 0, which gives sqrt(2500 / 3) =
    // 28.87. Series that are empty, never rise above 0 or contain NaN give 0.
    const struct {
        std::vector<double> series;
        const char* shown;
    } cases[] = {{{100, 50, 100}, "28.87"}, {{100, 0, 50}, "64.55"}, {{0, 1000, 900, 400, 450}, "36.67"},
                 {{7}, "0.00"},            {{-5, -1, -3}, "0.00"},  {{}, "0.00"},
                 {{100, NAN}, "0.00"}};
    for (const auto& c : cases) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", ulcer_index(c.series));
        EXPECT_STREQ(text, c.shown);
    }
    SectionFixture f;
    f.metrics.sharpe_ratio = 1.23;
    f.metrics.sortino_ratio = -0.5;
    f.metrics.calmar_ratio = INF;
    ReportContext ctx = f.context();
    // The risk section measures the equity held in the context, so the test puts a series there
    // after building it. No funding is given with it: the drop from 900 to 400 counts as a loss,
    // and the falls of 10, 60 and 55% give 36.67.
    ctx.equity = {0, 1000, 900, 400, 450};
    const QString html = report_risk_section(ctx, f.sections);
    for (const char* shown : {"<p>1.230</p>", "<p>-0.500</p>", "<p>Vô hạn</p>", "<p>36.67%</p>"}) EXPECT_TRUE(html.contains(shown)) << shown;
    EXPECT_LT(html.indexOf(u("<p style=\"color:#617387\">Kelly")), html.indexOf("<!--diagnose risk-->"));
    EXPECT_TRUE(html.endsWith("<!--diagnose risk-->\n</div>"));
}

// Returns the array literal with its brackets, up to the first closing bracket, so it suits flat
// arrays only. If the constant is not found the text is empty, which the callers' count then reads
// as a single bar.
QString script_array(const QString& html, const char* name) {
    const QRegularExpression re(QStringLiteral("const %1 = (\\[[^\\]]*\\]);").arg(QLatin1String(name)));
    return re.match(html).captured(1);
}

TEST(ReportDistribution, SampleOfAtMost799BarsAndFullStatistics) {
    // The step between drawn bars is the number of trades divided by 400, rounded down. So 401
    // trades still give 401 bars, 800 give every second one or 400, and 1199 give 600. The most
    // bars come at 799 trades, just before the step becomes 2. The note appears above 400 trades,
    // even where the step is still 1.
    const struct {
        size_t n;
        size_t bars;
        bool note;
    } cases[] = {{400, 400, false}, {401, 401, true}, {800, 400, true}, {1199, 600, true}};
    for (const auto& c : cases) {
        SectionFixture f;
        std::vector<double> profits;
        for (size_t i = 0; i < c.n; ++i) profits.push_back(double(i) - 100.0);
        f.trades = trades_of(profits);
        const QString html = report_distribution_section(f.context(), f.sections);
        const QString bars = script_array(html, "profits");
        EXPECT_EQ(bars.count(',') + 1, qsizetype(c.bars)) << c.n;
        EXPECT_EQ(html.contains(u(" (hiển thị mẫu ~") + QString::number(c.bars) + u(" lệnh đại diện)</h4>")), c.note) << c.n;
        // The total always counts all the trades, not the drawn sample, and is written with a
        // thousands separator from 1000 on.
        EXPECT_TRUE(html.contains(u("Tổng số lệnh: <b>") + (c.n >= 1000 ? u("1,199") : QString::number(c.n)))) << c.n;
        if (c.n == 800) {
            EXPECT_TRUE(bars.startsWith("[-100, -98, -96,"));
            EXPECT_TRUE(bars.endsWith(", 698]"));  // index 799 (699) is not drawn
            EXPECT_TRUE(html.contains("const totalText = \"800\";"));
        }
    }
}

// "LỖ 0 LÃI" is drawn above the chart area: the room left there holds its tallest label whole, the
// marks above Vietnamese capitals included (about a third of the font size above the capitals).
TEST(ReportDistribution, ZeroLineLabelsFitInTheRoomAboveTheChart) {
    SectionFixture f;
    f.trades = trades_of({-5, 3});
    const QString html = report_distribution_section(f.context(), f.sections);
    // Reads one whole number out of the drawing script. A pattern that no longer matches gives 0,
    // and the assertions below stop the test then, so it cannot pass on numbers it never found.
    const auto number = [&html](const char* pattern) {
        return QRegularExpression(QString::fromUtf8(pattern)).match(html).captured(1).toInt();
    };
    const int room = number("padding: \\{top: (\\d+)\\}");
    const int baseline = number("fillText\\('LỖ', x - 100, area.top - (\\d+)\\)");
    const int font = number("c.font = 'bold (\\d+)px");
    ASSERT_GT(baseline, 0);
    ASSERT_GT(font, 0);
    // The product is formed before the division, so whole-number arithmetic loses less than one
    // pixel: a font of 12 px needs 16 px above its base line.
    EXPECT_GE(room, baseline + font * 4 / 3);
}

TEST(ReportDistribution, SummaryFiguresAndTails) {
    const auto section = [](const std::vector<double>& profits) {
        SectionFixture f;
        f.trades = trades_of(profits);
        return report_distribution_section(f.context(), f.sections);
    };
    // With an even number of trades the median is the upper of the two middle values, here 2 and
    // not 0.5. The mean is 4 / 4 = 1.00.
    const QString even = section({-5, -1, 2, 8});
    EXPECT_TRUE(even.contains(u("Trung vị lợi nhuận: <b>+2.00 $</b>")));
    EXPECT_TRUE(even.contains(u("Lợi nhuận trung bình mỗi lệnh: <b>+1.00 $</b>")));
    // Equal results have a standard deviation of 0. The skewness must then read 0, not the outcome
    // of a division by zero, and all trades lie in the band around the median.
    const QString flat = section({10, 10, 10});
    EXPECT_TRUE(flat.contains(u("Skewness: <b>+0.00</b>")));
    EXPECT_TRUE(flat.contains(u("<b style=\"color:#287CB4;\">100.0%</b>")));
    EXPECT_TRUE(flat.contains(u("Độ lệch chuẩn: <b>0.00 $</b>")));
    // Median -10: the band -12 .. -8 holds -11 and -10, not -13.
    EXPECT_TRUE(section({-13, -11, -10, -10, 5}).contains(u("<b style=\"color:#287CB4;\">60.0%</b>")));
    const QString heavy = section({-30, 10});
    EXPECT_TRUE(heavy.contains(u("Cảnh báo đuôi lỗ nặng</span> (lỗ lớn nhất gấp 3.0x lãi lớn nhất)")));
    EXPECT_FALSE(heavy.contains(u("Đuôi lãi vượt trội")));
    const QString light = section({-10, 30});
    EXPECT_FALSE(light.contains(u("Cảnh báo đuôi lỗ nặng")));
    EXPECT_TRUE(light.contains(u("Đuôi lãi vượt trội")));
    // A trade closed at 0 is not a loss, so only one of three loses, 33.3%. The largest win is 0
    // here, and the ratio of the tails must read as infinite. With losses only, as in the -5 and
    // -1 case below, there is no win to compare with and no warning.
    const QString zero_win = section({0, 0, -5});
    EXPECT_TRUE(zero_win.contains(u("(lỗ lớn nhất gấp Vô hạn lãi lớn nhất)")));
    EXPECT_TRUE(zero_win.contains(u("66.7%</span> • Tỷ lệ thua: <span style=\"color:#E22E1C; font-weight:bold;\">33.3%")));
    EXPECT_FALSE(section({-5, -1}).contains(u("Cảnh báo đuôi lỗ nặng")));
    EXPECT_TRUE(heavy.contains("text += '  • OUTLIER!'"));
    EXPECT_TRUE(heavy.endsWith("<!--diagnose distribution-->\n</div>"));

    const QString none = section({});
    EXPECT_TRUE(none.contains(u("Chưa có dữ liệu giao dịch để phân tích dấu vân tay lợi nhuận.</p>\n</div>")));
    EXPECT_FALSE(none.contains("diagnose"));
}

TEST(ReportExit, ColoursChartDataAndTable) {
    // The share of exits is the trades whose close reached their stop or their target over the
    // trades that stored either; the first two slices are the two rates, each of its own trades.
    const struct {
        long long sl_hits, tp_hits, hit_trades, with_levels;
        double sl_rate, tp_rate, lost;
        const char* shown;
        const char* data;
    } cases[] = {{3, 4, 7, 10, 30, 40, 20, "color:#A66908;\">70.0% lệnh", "[30.0, 40.0, 20.0, 10.0]"},
                 {4, 5, 9, 10, 40, 50, 45, "color:#1E874B;\">90.0% lệnh", "[40.0, 50.0, 45.0, 0.0]"},
                 {8, 0, 8, 10, 80, 0, 0, "color:#1E874B;\">80.0% lệnh", nullptr},
                 {799, 0, 799, 1000, 79.9, 0, 0, "color:#A66908;\">79.9% lệnh", nullptr},
                 {6, 0, 6, 10, 60, 0, 0, "color:#A66908;\">60.0% lệnh", nullptr},
                 {599, 0, 599, 1000, 59.9, 0, 0, "color:#E22E1C;\">59.9% lệnh", nullptr},
                 // Two rates of 100 on different trades: all three exits, not 200 %.
                 {2, 1, 3, 3, 100, 100, 0, "color:#1E874B;\">100.0% lệnh", "[100.0, 100.0, 0.0, 0.0]"},
                 // One stop of five reached, the one target reached: 2 of 6, not 120 %.
                 {1, 1, 2, 6, 20, 100, 20, "color:#E22E1C;\">33.3% lệnh", "[20.0, 100.0, 20.0, 46.7]"},
                 // A trade whose levels crossed reads as a hit of both and is one trade: 2 of 3.
                 {2, 2, 2, 3, 100, 100, 0, "color:#A66908;\">66.7% lệnh", nullptr},
                 {0, 0, 0, 0, 0, 0, 0, "color:#E22E1C;\">0.0% lệnh", "[0.0, 0.0, 0.0, 100.0]"}};
    for (const auto& c : cases) {
        SectionFixture f;
        f.metrics.hit_sl_count = c.sl_hits;
        f.metrics.hit_tp_count = c.tp_hits;
        f.metrics.hit_sl_or_tp_count = c.hit_trades;
        f.metrics.trades_with_any_sl_or_tp = c.with_levels;
        f.metrics.hit_sl_rate = c.sl_rate;
        f.metrics.hit_tp_rate = c.tp_rate;
        f.metrics.pct_sl_lost = c.lost;
        const QString html = report_exit_section(f.context(), f.sections);
        EXPECT_TRUE(html.contains(u(c.shown))) << c.shown;
        if (c.data) {
            EXPECT_TRUE(html.contains(QStringLiteral("datasets: [{data: ") + c.data)) << c.data;
        }
    }
    // The colour follows the exact figure, not the printed one. Up to 3 is green and up to 10
    // amber, so 3.01 prints as 3.0% but is already amber, and 10.01 prints as 10.0% but is red.
    const struct {
        double pct;
        const char* color;
    } no_sl[] = {{3, "#1E874B"}, {3.01, "#A66908"}, {10, "#A66908"}, {10.01, "#E22E1C"}, {0, "#1E874B"}};
    for (const auto& c : no_sl) {
        SectionFixture f;
        f.metrics.capital_lost_no_sl_pct = c.pct;
        EXPECT_TRUE(report_exit_section(f.context(), f.sections)
                        .contains(QStringLiteral("color:%1; margin:20px 0;\">%2%").arg(c.color, QString::number(c.pct, 'f', 1))))
            << c.pct;
    }
    SectionFixture f;
    f.metrics = PerformanceMetrics::early_result();
    // The percentages of early exits are taken of all 20 trades: 3 make 15.0%, 1 makes 5.0% and
    // both together 20.0%. The target hit count is left unset and must show as 0 in the table.
    f.metrics.total_trades = 20;
    f.metrics.early_exit_sl_loss = 3;
    f.metrics.early_exit_tp_win = 1;
    f.metrics.trades_with_sl_tp = 12;
    f.metrics.hit_sl_count = 5;
    const QString html = report_exit_section(f.context(), f.sections);
    EXPECT_TRUE(html.contains(u("Thua trước khi chạm SL:</span> <b>3</b> lệnh (15.0%)")));
    EXPECT_TRUE(html.contains(u("Thắng trước khi chạm TP:</span> <b>1</b> lệnh (5.0%)")));
    EXPECT_TRUE(html.contains(u("TỔNG: 4 lệnh → 20.0%")));
    EXPECT_TRUE(html.contains("data: [3, 1]"));
    EXPECT_TRUE(html.contains(u("<tr><td>Lệnh lưu cả SL và TP</td><td>12/20</td>")));
    EXPECT_TRUE(html.contains(u("<tr><td>Chạm SL được ghi nhận</td><td>5</td>")));
    EXPECT_TRUE(html.contains(u("<tr><td>Chạm TP được ghi nhận</td><td>0</td>")));
    EXPECT_TRUE(html.contains(u("<tr><td>Đóng trước SL/TP</td><td>4</td>")));
    // No average: the dash, and 0 in the chart data.
    EXPECT_TRUE(html.contains(u("RR quan sát: <b>—</b>")) && html.contains(u("TB Risk:</span> <b>—</b>")));
    EXPECT_TRUE(html.contains("data: [0, 0]"));
    // The observed ratio is the average reward over the average risk, 1.25 / 0.5 = 2.50x. It needs
    // both averages, and without them it showed the dash above.
    f.metrics.avg_risk_per_trade_pct = 0.5;
    f.metrics.avg_reward_per_trade_pct = 1.25;
    const QString rr = report_exit_section(f.context(), f.sections);
    EXPECT_TRUE(rr.contains(u("<b>0.50%</b>")) && rr.contains(u("<b>1.25%</b>")) && rr.contains(u("RR quan sát: <b>2.50x</b>")));
    EXPECT_TRUE(rr.contains("data: [0.5, 1.25]"));
    EXPECT_TRUE(rr.endsWith("<!--diagnose execution-->\n</div>"));
}

// The statistics of two trades that stored only a stop and were stopped, and one that stored only
// a target and reached it: each rate is 100 % of its own trades, and every exit was at its level.
TEST(ReportExit, EveryExitAtItsLevelIsAllOfThem) {
    History h = funded();
    h.contract_size = 1.0;
    // Closes each trade exactly at the level it stored. At least one of `stop` and `target` must
    // be given, since the target is read without a check when there is no stop.
    const auto closed = [](double profit, int on_day, std::optional<double> stop, std::optional<double> target,
                           const char* note) {
        ClosedTradeRecord t = trade(profit, day(on_day));
        t.stop_loss = stop;
        t.take_profit = target;
        t.close_price = stop ? *stop : *target;
        t.close_note = u(note);
        return t;
    };
    h.trades = {closed(-1.0, 1, 99.0, std::nullopt, "Hit SL"), closed(-1.0, 2, 99.0, std::nullopt, "Hit SL"),
                closed(2.0, 3, std::nullopt, 102.0, "Hit TP")};
    SectionFixture f;
    f.trades = h.trades;
    f.funding = h.funding;
    f.metrics = h.metrics();
    // These check the statistics before the page is looked at, so a failure in the figures is not
    // mistaken for one in the section that prints them.
    ASSERT_EQ(f.metrics.hit_sl_rate, 100.0);
    ASSERT_EQ(f.metrics.hit_tp_rate, 100.0);
    const QString html = report_exit_section(f.context(), f.sections);
    EXPECT_TRUE(html.contains(u("color:#1E874B;\">100.0% lệnh thoát đúng SL/TP</p>")));
    EXPECT_TRUE(html.contains("datasets: [{data: [100.0, 100.0, 100.0, 0.0]"));
}

// A buy whose stop and target crossed (the stop above the target) closed between them, which
// reads as a hit of both levels, beside one that reached neither: one of the two trades exited
// at a level it stored, not both.
TEST(ReportExit, ATradeAtBothItsLevelsCountsOnce) {
    History h = funded();
    h.contract_size = 1.0;
    const auto closed = [](int on_day, double stop, double target) {
        ClosedTradeRecord t = trade(0.0, day(on_day));
        t.stop_loss = stop;
        t.take_profit = target;
        return t;
    };
    // The first trade adds one to each of the two hit counts. Adding the counts would give 2 of 2
    // trades, or 100%, while counting trades gives 1 of 2, or 50%.
    h.trades = {closed(1, 100.5, 99.5), closed(2, 99.0, 102.0)};
    SectionFixture f;
    f.trades = h.trades;
    f.funding = h.funding;
    f.metrics = h.metrics();
    ASSERT_EQ(f.metrics.hit_sl_count, 1);
    ASSERT_EQ(f.metrics.hit_tp_count, 1);
    ASSERT_EQ(f.metrics.trades_with_any_sl_or_tp, 2);
    const QString html = report_exit_section(f.context(), f.sections);
    const qsizetype line = html.indexOf(u("% lệnh thoát đúng SL/TP"));
    EXPECT_TRUE(html.contains(u("color:#E22E1C;\">50.0% lệnh thoát đúng SL/TP</p>")))
        << html.mid(line - 24, 48).toStdString();
}

// One pair of side totals with the bias it must produce. The same strength is shown in two
// colours, since the figure appears on a light card and again on a dark summary. The bias text
// carries its sign and leaves out the percent sign.
struct DirectionCase {
    const char* name;
    double buy_total, sell_total;
    const char* label;
    const char* color;          // of the figures on the white card
    const char* color_on_dark;  // of the bias on the dark summary
    const char* bias;
};

// With trades on both sides the bias is B - S over |B| + |S|: its sign follows the side that made
// more money, or lost less, whatever the net total.
TEST(ReportDirection, BiasLabelsColoursAndGauge) {
    // Totals of 60 and 40 give (60 - 40) / 100 = +20.0, and -50 against -150 gives 100 / 200 =
    // +50.0. The label names a side only beyond 20 in either direction. The colour goes by size
    // alone: green at 0, amber at 10 and at 20.1, red at 30.
    const DirectionCase cases[] = {
        {"both totals zero", 0, 0, "CÂN BẰNG (Market sideway)", "#1E874B", "#2ABE69", "+0.0"},
        {"a net zero: BUY made what SELL lost", 10, -10, "BUY BIAS MẠNH (Uptrend phù hợp)", "#E22E1C", "#EF8A7F", "+100.0"},
        {"exactly 20", 60, 40, "CÂN BẰNG (Market sideway)", "#A66908", "#F39C12", "+20.0"},
        {"20.1", 60.05, 39.95, "BUY BIAS MẠNH (Uptrend phù hợp)", "#A66908", "#F39C12", "+20.1"},
        {"-20.1", 39.95, 60.05, "SELL BIAS MẠNH (Downtrend phù hợp)", "#A66908", "#F39C12", "-20.1"},
        {"exactly 10", 55, 45, "CÂN BẰNG (Market sideway)", "#A66908", "#F39C12", "+10.0"},
        {"exactly 30", 65, 35, "BUY BIAS MẠNH (Uptrend phù hợp)", "#E22E1C", "#EF8A7F", "+30.0"},
        {"both lose, BUY less", -50, -150, "BUY BIAS MẠNH (Uptrend phù hợp)", "#E22E1C", "#EF8A7F", "+50.0"},
        {"buy leads", 150, 50, "BUY BIAS MẠNH (Uptrend phù hợp)", "#E22E1C", "#EF8A7F", "+50.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SectionFixture f;
        // Both sides need at least one trade, since the section reads no bias when a side has
        // none.
        f.metrics.buy_trades = f.metrics.sell_trades = 1;
        f.metrics.buy_total_profit = c.buy_total;
        f.metrics.sell_total_profit = c.sell_total;
        f.metrics.total_profit = c.buy_total + c.sell_total;
        const QString html = report_direction_section(f.context(), f.sections);
        EXPECT_TRUE(html.contains(u("<small style=\"color:#697576;\">→ ") + u(c.label) + "</small>"));
        EXPECT_TRUE(html.contains(QStringLiteral("<b style=\"color:%1;\">%2%</b>").arg(c.color, c.bias)));
        EXPECT_TRUE(html.contains(QStringLiteral("<span style=\"color:%1;\">[%2% bias]</span>").arg(c.color_on_dark, c.bias)));
    }
    const auto section = [](double buy_total, double sell_total) {
        SectionFixture f;
        f.metrics.buy_trades = f.metrics.sell_trades = 1;
        f.metrics.buy_total_profit = buy_total;
        f.metrics.sell_total_profit = sell_total;
        f.metrics.total_profit = buy_total + sell_total;
        f.metrics.buy_win_rate = 60.0;
        f.metrics.sell_win_rate = 50.0;
        return report_direction_section(f.context(), f.sections);
    };
    // The gauge data holds the buy part, the sell part and the rest up to 100. A bias of +50 fills
    // 50 for buy, nothing for sell and leaves 50; two totals of 0 leave the whole 100 as the rest.
    EXPECT_TRUE(section(150, 50).contains("datasets: [{data: [50, 0, 50]"));
    EXPECT_TRUE(section(150, 50).contains(u("% – BUY</small>")));
    EXPECT_TRUE(section(0, 0).contains(u("% – Cân bằng</small>")));
    EXPECT_TRUE(section(0, 0).contains("datasets: [{data: [0, 0, 100]"));
    // A small net total between larger opposite totals: the bias stops at 100 and the gauge is full.
    EXPECT_TRUE(section(150, -100).contains("datasets: [{data: [100, 0, 0]"));
}

TEST(ReportDirection, VerdictsStreaksAndSidesWithoutTrades) {
    // Applies one set of changes to fresh metrics and renders the section. The trade counts are
    // filled in before `set` runs, so a case may still overwrite them, as the one without sell
    // trades does.
    const auto verdicts = [](auto set) {
        SectionFixture f;
        // Side against side is read only when both sides have trades.
        f.metrics.buy_trades = f.metrics.sell_trades = 1;
        set(f.metrics);
        return report_direction_section(f.context(), f.sections);
    };
    // Matches a whole table row by its criterion and its verdict and lets the two figures between
    // them be anything. The criterion goes into a regular expression, so a caller has to escape
    // its parentheses.
    const auto cell = [](const char* criterion, const char* verdict) {
        return QRegularExpression(u("<tr><td>") + u(criterion) + u("</td><td>[^<]*</td><td>[^<]*</td><td>") + u(verdict) + u("</td>"));
    };
    // A side is called better once its lead reaches the limit: 10 points of win rate, or 0.5 for
    // the profit factor and for the risk-reward ratio. Each limit is tried exactly and just below,
    // as with 60 and 59.9 against 50.
    EXPECT_TRUE(verdicts([](PerformanceMetrics& g) { g.buy_win_rate = 60; g.sell_win_rate = 50; }).contains(cell("Win Rate", "Buy mạnh hơn")));
    EXPECT_TRUE(verdicts([](PerformanceMetrics& g) { g.buy_win_rate = 59.9; g.sell_win_rate = 50; }).contains(cell("Win Rate", "Cân bằng")));
    EXPECT_TRUE(verdicts([](PerformanceMetrics& g) { g.buy_profit_factor = 1.0; g.sell_profit_factor = 1.5; })
                    .contains(cell("Profit Factor", "Sell hiệu quả hơn")));
    EXPECT_TRUE(verdicts([](PerformanceMetrics& g) { g.buy_profit_factor = 1.49; g.sell_profit_factor = 1.0; })
                    .contains(cell("Profit Factor", "Cân bằng")));
    EXPECT_TRUE(verdicts([](PerformanceMetrics& g) { g.buy_avg_rr = 2.0; g.sell_avg_rr = 1.5; }).contains(cell("RR Ratio \\(Avg\\)", "Buy hold tốt hơn")));
    EXPECT_TRUE(verdicts([](PerformanceMetrics& g) { g.buy_avg_rr = 1.99; g.sell_avg_rr = 1.5; }).contains(cell("RR Ratio \\(Avg\\)", "Cân bằng RR")));
    // An infinite profit factor: "Vô hạn" without the "x", that side more efficient, a gap in the
    // chart data; two infinite factors are even.
    const QString inf = verdicts([](PerformanceMetrics& g) { g.buy_profit_factor = QStringLiteral("inf"); g.sell_profit_factor = 2.0; });
    EXPECT_TRUE(inf.contains(QRegularExpression(u("<tr><td>Profit Factor</td><td>Vô hạn</td><td>2.00x</td><td>Buy hiệu quả hơn</td>"))));
    EXPECT_TRUE(inf.contains(u("<span style=\"color:#1E874B;\">Vô hạn</span>")));
    EXPECT_TRUE(inf.contains("datasets: [{data: [null, 2]"));
    EXPECT_TRUE(verdicts([](PerformanceMetrics& g) { g.buy_profit_factor = INF; g.sell_profit_factor = INF; })
                    .contains(cell("Profit Factor", "Cân bằng")));
    // A side whose figure is missing gets no verdict.
    EXPECT_TRUE(verdicts([](PerformanceMetrics& g) { g.buy_profit_factor = MetricValue::null(); g.sell_profit_factor = 2.0; })
                    .contains(cell("Profit Factor", "—")));

    const struct {
        long long bw, bl, sw, sl;
        const char* status;
    } streaks[] = {{5, 1, 2, 1, "BUY ỔN ĐỊNH HƠN"}, {4, 1, 2, 1, "TƯƠNG ĐƯƠNG"}, {2, 1, 4, 1, "TƯƠNG ĐƯƠNG"}, {1, 3, 2, 1, "SELL ỔN ĐỊNH HƠN"}};
    for (const auto& s : streaks) {
        const QString html = verdicts([&s](PerformanceMetrics& g) {
            g.buy_max_consecutive_wins = s.bw;
            g.buy_max_consecutive_losses = s.bl;
            g.sell_max_consecutive_wins = s.sw;
            g.sell_max_consecutive_losses = s.sl;
        });
        EXPECT_TRUE(html.contains(u("<p style=\"color:#B56015; font-weight:bold;\">→ ") + u(s.status) + "</p>")) << s.status;
        EXPECT_TRUE(html.contains(QStringLiteral("W:%1/L:%2").arg(s.bw).arg(s.bl)));
    }
    // No SELL trades: that side's expectancy is the dash, in card 4 and in the table.
    const QString buy_only = verdicts([](PerformanceMetrics& g) {
        g.total_trades = 4; g.buy_trades = 4; g.sell_trades = 0; g.winning_trades = 2; g.losing_trades = 2;
        g.buy_total_profit = 20; g.total_profit = 20; g.buy_win_rate = 50;
    });
    EXPECT_TRUE(buy_only.contains(u("| Sell: <span style=\"color:#E22E1C;\">—</span>")));
    EXPECT_TRUE(buy_only.contains(QRegularExpression(u("<tr><td>Expectancy</td><td>[^<]+</td><td>—</td>"))));
    // Nor a bias: the buys alone read no BUY or SELL bias, and the gauge draws nothing.
    EXPECT_TRUE(buy_only.contains(u("<b>→ —</b> <span style=\"color:#99A9AA;\">[— bias]</span>")));
    EXPECT_FALSE(buy_only.contains(u("BIAS MẠNH")));
    // All three parts are 0 here, unlike an even result, which fills the rest with 100. An empty
    // gauge thus means that there is nothing to compare.
    EXPECT_TRUE(buy_only.contains("datasets: [{data: [0, 0, 0]"));
    EXPECT_TRUE(buy_only.endsWith("<!--diagnose direction-->\n</div>"));
}

// The input keeps pointers to the history and the converter, and its metrics function holds a
// reference to the history. Both must outlive the returned value, so neither may be a temporary.
MasterReportInput report_input(const History& h, const CurrencyConverter& converter) {
    MasterReportInput in;
    in.trade_history = &h.trades;
    in.funding_history = &h.funding;
    in.metrics = [&h](const NoteFilters& filters) { return h.metrics(filters); };
    in.converter = &converter;
    in.chart_library = QString();
    in.now = DateTime::from_fields(2026, 12, 17, 5, 24);
    return in;
}

TEST(ReportContent, FullReportUsesTheSectionsAndFailsOnAnUnknownKind) {
    History h = funded(1000.0);
    h.trades = trades_of({50, -20, 5});
    const CurrencyConverter converter;
    MasterReportInput in = report_input(h, converter);
    const QString html = analyze_metrics(in);
    for (const char* title : {"Phân tích theo nhóm note", "Đọc đường vốn và dòng tiền", "Đánh giá rủi ro theo bằng chứng",
                              "Giải thích phân bố kết quả", "Kiểm tra kỷ luật thực thi", "Phân tích riêng BUY và SELL",
                              "Kết luận tổng thể và kế hoạch kiểm chứng"})
        EXPECT_EQ(html.count(u(title)), 1) << title;
    EXPECT_TRUE(html.contains("const equity = [0, 1000, 1050, 1030, 1035];"));
    // The risk section measures the account curve the equity section put in place (1.19% on the
    // trade balance series 1000, 1050, 1030, 1035).
    EXPECT_TRUE(html.contains("<p>1.06%</p>"));

    // Wraps the real panel builder and spoils only the kind of the risk section. An error there
    // must leave analyze_metrics, while the equity section turns an error of its own panel into a
    // box on the page.
    in.sections.diagnose = [](const QString& kind, const ReportTrades& trades, const PerformanceMetrics& metrics,
                              const CurrencyConverter& converter) {
        return diagnose_trade_section(kind == "risk" ? QStringLiteral("rsik") : kind, trades, metrics, converter);
    };
    EXPECT_THROW(analyze_metrics(in), Error);
}

TEST(ReportContent, EnglishReportLeavesNoVietnameseText) {
    const History h = rich_report_history();
    const CurrencyConverter converter;
    MasterReportInput in = report_input(h, converter);
    // The language setting is shared by the whole program, so it is put back to Vietnamese right
    // after the page is built. The other tests in this binary expect Vietnamese texts and would
    // fail if it stayed on English.
    set_ui_language(QStringLiteral("en"));
    const QString html = analyze_metrics(in);
    set_ui_language(QStringLiteral("vi"));
    // Every line of the page, scripts and their chart texts included.
    for (const QString& line : html.split(QLatin1Char('\n')))
        EXPECT_FALSE(detail::has_vietnamese_letter(line)) << line.toStdString();
    EXPECT_TRUE(html.contains("<th style=\"background: linear-gradient(135deg, #1F618D 0%, #2471A3 100%) !important; "
                              "color:white !important;\">Losses</th>"));
    EXPECT_TRUE(html.contains("const labels = [\"Start\""));
}

}  // namespace
}  // namespace tessaro::test
