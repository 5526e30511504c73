// The statistics page: formatters, grid layout and values, per-note table, cards, the refresh's
// paths, the equity curve and the note filters.

#include "app/statistics/equity_curve.h"
#include "app/statistics/note_filters.h"
#include "app/statistics/stats_panel.h"
#include "platform/base/error.h"
#include "platform/plot/layout_widget.h"
#include "platform/plot/view_box.h"
#include "support/ui_catalogue.h"
#include "support/ui_language.h"
#include "trading/currency_converter.h"
#include "trading/metrics_fixtures.h"
#include "widgets/checkable_combo_box.h"

#include <QFrame>
#include <QLabel>
#include <QListView>
#include <QStandardItemModel>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessaro {
namespace {

using test::day;

constexpr double INF = std::numeric_limits<double>::infinity();

CurrencyConverter vnd_converter() {
    CurrencyConverter c;
    c.display_currency = QStringLiteral("VND");
    c.rates.insert_or_assign(QStringLiteral("VND"), 26350.0);
    return c;
}

struct Formatting : ::testing::Test {
    CurrencyConverter usd;
    CurrencyConverter vnd = vnd_converter();
    StatsFormatters fmt{[this] { return static_cast<const CurrencyConverter*>(&usd); }};
    StatsFormatters fmt_vnd{[this] { return static_cast<const CurrencyConverter*>(&vnd); }};
};

TEST_F(Formatting, MoneyBalanceAndPercentTexts) {
    struct Row {
        const char* name;
        QString got;
        const char* want;
    };
    const Row rows[] = {
        {"money 1234.5", fmt.fmt_money(1234.5), "1,234.50 $"},
        {"money -1234.5", fmt.fmt_money(-1234.5), "-1,234.50 $"},
        {"money under a cent", fmt.fmt_money(0.004), "0.004000 $"},
        {"money minus under a cent", fmt.fmt_money(-0.004), "-0.004000 $"},
        {"money one cent", fmt.fmt_money(0.01), "0.01 $"},
        {"money null", fmt.fmt_money(MetricValue::null()), "0.00 $"},
        {"money no number", fmt.fmt_money(QStringLiteral("abc")), "0.00 $"},
        {"money text number", fmt.fmt_money(QStringLiteral("2.5")), "2.50 $"},
        {"money inf", fmt.fmt_money(INF), "inf $"},
        {"money vnd", fmt_vnd.fmt_money(1.0), "26.350 ₫"},
        {"money vnd tiny", fmt_vnd.fmt_money(1e-7), "0 ₫"},
        {"balance under a cent", fmt.fmt_balance(0.009), "0"},
        {"balance minus under a cent", fmt.fmt_balance(-0.009), "0"},
        {"balance one cent", fmt.fmt_balance(0.01), "0.01 $"},
        {"balance large", fmt.fmt_balance(1234567.891), "1,234,567.89 $"},
        {"balance vnd under a cent in usd", fmt_vnd.fmt_balance(0.005), "0"},
        {"pct", fmt.fmt_pct(12.5), "12.50%"},
        {"pct negative", fmt.fmt_pct(-3LL), "-3.00%"},
        {"pct large", fmt.fmt_pct(12345.678), "12345.68%"},
        {"pct text", fmt.fmt_pct(QStringLiteral("7.5")), "7.50%"},
        {"pct none", fmt.fmt_pct(MetricValue::null()), "0.00%"},
        {"pct nan", fmt.fmt_pct(std::nan("")), "nan%"},
    };
    for (const Row& row : rows) EXPECT_EQ(row.got, QString::fromUtf8(row.want)) << row.name;
}

// A full record with a few values set; the rest keep the record's defaults.
PerformanceMetrics full_metrics() {
    PerformanceMetrics m;
    m.form = PerformanceMetrics::Form::Full;
    m.file_name = QStringLiteral("XAUUSD");
    m.total_trades = 12;
    m.buy_trades = 12;
    m.profit_factor = QStringLiteral("inf");
    m.buy_profit_factor = 1.5;
    m.buy_avg_risk_pct = 0.5;
    m.calmar_ratio = INF;
    m.avg_rr_ratio = 1.856;
    m.hit_sl_count = 5;
    m.hit_sl_rate = 41.66;
    m.kelly_fraction = 0.12345;
    m.emotion_stats = {{QString::fromUtf8("😇 Tự tin"), EmotionStatsRow{3, 25.0, 2, 1, 66.666}},
                       {QString::fromUtf8("💎 Kiên nhẫn"), EmotionStatsRow{4, 33.3, 1, 3, 25.0}}};
    return m;
}

struct Grid : Formatting {
    QTableWidget table;
    std::vector<StatsEntry> entries;
    void build(const PerformanceMetrics& m, const QString& code = QStringLiteral("USD")) {
        entries = stats_entries(m, fmt, code);
        fill_stats_grid(&table, entries);
    }
    QString value_of(const char* label) const {
        for (const StatsEntry& e : entries)
            if (e.label == QString::fromUtf8(label)) return e.value;
        return QStringLiteral("<missing>");
    }
    QString cell(int row, int column) const {
        const QTableWidgetItem* item = table.item(row, column);
        return item ? item->text() : QString();
    }
};

TEST_F(Grid, LayoutPutsEntriesTwoPerRow) {
    build(full_metrics(), QStringLiteral("VND"));
    const int direction_lines = 1 + 14;  // heading and the BUY box only
    ASSERT_EQ(int(entries.size()), 59 + direction_lines);
    EXPECT_EQ(table.rowCount(), (60 + direction_lines) / 2);
    EXPECT_EQ(table.columnCount(), 4);
    EXPECT_EQ(cell(0, 0), QString::fromUtf8("FILE ĐANG PHÂN TÍCH"));
    EXPECT_EQ(cell(0, 1), QStringLiteral("XAUUSD"));
    EXPECT_EQ(cell(0, 2), QString());
    EXPECT_EQ(cell(4, 2), QString::fromUtf8("Tăng trưởng kép hàng năm (CAGR)"));
    EXPECT_EQ(cell(11, 0), QString::fromUtf8("Sụt giảm vốn lớn nhất toàn tài khoản (VND)"));
    EXPECT_EQ(table.item(11, 1)->flags(), Qt::ItemIsEnabled);
}

TEST_F(Grid, ValuesOfChosenRows) {
    PerformanceMetrics m = full_metrics();
    build(m);
    EXPECT_EQ(value_of("Hệ số lợi nhuận (Profit Factor)"), QString::fromUtf8("Vô hạn"));
    EXPECT_EQ(value_of("Calmar Ratio (lợi nhuận / max DD)"), QString::fromUtf8("Vô hạn"));
    EXPECT_EQ(value_of("Recovery Factor (lợi nhuận / max DD)"), QStringLiteral("0.00"));
    EXPECT_EQ(value_of("Tăng trưởng kép hàng năm (CAGR)"), QString::fromUtf8("— (cần ít nhất 30 ngày, không lọc)"));
    EXPECT_EQ(value_of("Tỷ lệ Lợi nhuận/rủi ro trung bình (R:R)"), QStringLiteral("1 : 1.86"));
    EXPECT_EQ(value_of("Dính đúng SL theo kế hoạch"), QString::fromUtf8("5 lệnh → 41.7%"));
    EXPECT_EQ(value_of("Kelly % tối ưu (vốn nên vào)"), QStringLiteral("0.123"));
    EXPECT_EQ(value_of("Tự tin"), QString::fromUtf8("3 lệnh (25.0%) → thắng 2 (66.7%) | thua 1"));
    EXPECT_EQ(value_of("FOMO"), QString::fromUtf8("0 lệnh (0.0%) → thắng 0 (0.0%) | thua 0"));
    for (const StatsEntry& e : entries) EXPECT_FALSE(e.value.contains(QString::fromUtf8("Kiên nhẫn"))) << e.label.toStdString();
    EXPECT_EQ(value_of("   Profit Factor BUY"), QStringLiteral("1.50"));
    EXPECT_EQ(value_of("   Rủi ro trung bình BUY"), QStringLiteral("0.500%"));
    EXPECT_EQ(value_of("   R:R trung bình BUY"), QStringLiteral("1:0.00"));
    EXPECT_EQ(value_of("   Tổng lệnh BUY"), QStringLiteral("12"));
    EXPECT_EQ(value_of("┌ SELL"), QStringLiteral("<missing>"));

    m.profit_factor = MetricValue::null();  // a value that cannot be written: that row only
    m.cagr = 12.5;
    m.sell_trades = 3;
    m.sell_avg_rr = 2.0;
    build(m);
    EXPECT_EQ(value_of("Hệ số lợi nhuận (Profit Factor)"), QString::fromUtf8("—"));
    EXPECT_EQ(value_of("Lợi nhuận trung bình mỗi lệnh"), QStringLiteral("0.00 $"));
    EXPECT_EQ(value_of("Tăng trưởng kép hàng năm (CAGR)"), QStringLiteral("12.50%"));
    EXPECT_EQ(value_of("   R:R trung bình SELL"), QStringLiteral("1:2.00"));
    EXPECT_EQ(value_of("   Profit Factor SELL"), QString::fromUtf8("Vô hạn"));
}

TEST_F(Grid, OnlyLabelsStartingWithAHeadingMarkAreBold) {
    build(full_metrics());
    int bold = 0;
    for (int r = 0; r < table.rowCount(); ++r)
        for (int c : {0, 2}) {
            const QTableWidgetItem* item = table.item(r, c);
            if (!item) continue;
            const bool heading = item->text().startsWith(QStringLiteral("---")) || item->text().startsWith(QChar(0x250C)) ||
                                 item->text().startsWith(QChar(0x2514));
            EXPECT_EQ(item->font().bold(), heading) << item->text().toStdString();
            if (heading) {
                ++bold;
                EXPECT_EQ(item->foreground().color(), QColor(QStringLiteral("#2c5aa0")));
                EXPECT_TRUE(table.item(r, c + 1)->font().bold());
            }
        }
    EXPECT_EQ(bold, 3);  // the heading, "┌ BUY" and the closing line
}

NoteStatsRow note_row(long long trades, double pf_or_inf, double gross_loss = 0.0, double net = 0.0) {
    NoteStatsRow r;
    r.total_trades = trades;
    r.profit_factor = std::isinf(pf_or_inf) ? MetricValue(QStringLiteral("inf")) : MetricValue(pf_or_inf);
    r.gross_loss = gross_loss;
    r.net_profit = net;
    r.win_rate = 66.67;
    r.avg_rr_ratio = 1.5;
    return r;
}

TEST_F(Grid, PerNoteTableOrderColoursAndHeights) {
    PerformanceMetrics m = full_metrics();
    add_note_comparison_rows(&table, m, fmt);
    EXPECT_EQ(table.rowCount(), 0);  // no notes, no rows

    m.note_stats = {{QStringLiteral("12a"), note_row(12, 1.0, 25.5, -3.0)},
                    {QStringLiteral("30"), note_row(30, INF)},
                    {QString::fromUtf8("Đóng do SL"), note_row(12, 1.01, 0.0, 4.0)}};
    table.setColumnCount(4);
    set_ui_language(QStringLiteral("en"));
    add_note_comparison_rows(&table, m, fmt);
    set_ui_language(QStringLiteral("vi"));
    ASSERT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.rowHeight(0), 48);
    EXPECT_EQ(table.item(0, 0)->text(), QString::fromUtf8("📊 DETAILED COMPARISON BY NOTE"));
    EXPECT_EQ(table.rowHeight(1), 240);
    auto* notes = qobject_cast<QTableWidget*>(table.cellWidget(1, 0));
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->maximumHeight(), 450);
    EXPECT_EQ(notes->minimumHeight(), 180);
    EXPECT_EQ(notes->columnWidth(5), 155);
    EXPECT_EQ(notes->item(0, 0)->text(), QStringLiteral("30"));
    EXPECT_EQ(notes->item(1, 0)->text(), QStringLiteral("12a"));
    EXPECT_EQ(notes->item(2, 0)->text(), QStringLiteral("Closed due to SL"));
    const QColor green(QStringLiteral("#006400"));
    const QColor red(QStringLiteral("#c0392b"));
    EXPECT_EQ(notes->item(0, 8)->text(), QString::fromUtf8("∞"));
    EXPECT_EQ(notes->item(0, 8)->foreground().color(), green);
    EXPECT_EQ(notes->item(1, 8)->text(), QStringLiteral("1.00"));
    EXPECT_EQ(notes->item(1, 8)->foreground().color(), red);
    EXPECT_EQ(notes->item(2, 8)->foreground().color(), green);
    EXPECT_EQ(notes->item(1, 7)->text(), QStringLiteral("-25.50 $"));
    EXPECT_EQ(notes->item(2, 7)->text(), QStringLiteral("0.00 $"));
    EXPECT_EQ(notes->item(1, 5)->foreground().color(), red);
    EXPECT_EQ(notes->item(0, 5)->foreground().style(), Qt::NoBrush);  // zero: default colour
    EXPECT_EQ(notes->item(0, 4)->text(), QStringLiteral("66.7"));
    EXPECT_EQ(notes->item(0, 10)->text(), QStringLiteral("1:1.50"));

    for (const auto& [n, h] : {std::pair{1, 240}, {3, 240}, {4, 250}, {20, 890}}) EXPECT_EQ(note_table_row_height(n), h);
}

// ---- Cards ----

struct FakeHost : NullStatsPanelHost {
    std::function<PerformanceMetrics(const NoteFilters&)> fetch;
    std::shared_ptr<CurrencyConverter> shared;
    bool replaying = false;
    int fetches = 0;
    std::vector<ClosedTradeRecord> trades;
    std::vector<FundingRecord> funds;

    bool master_chart_replaying() const override { return replaying; }
    PerformanceMetrics performance_metrics(const NoteFilters& f) override {
        ++fetches;
        return fetch ? fetch(f) : PerformanceMetrics{};
    }
    const std::vector<ClosedTradeRecord>* trade_history() const override { return &trades; }
    const std::vector<FundingRecord>* funding_history() const override { return &funds; }
    const CurrencyConverter* converter() override { return shared.get(); }
    void set_converter(std::shared_ptr<CurrencyConverter> c) override { shared = std::move(c); }
};

// A statistics page of its own: table, six cards and a fake window.
struct PageParts {
    QWidget page;
    QTableWidget* table = new QTableWidget(&page);
    PerformanceMetrics current;
    FakeHost host;
    StatsPanelView view;
    PageParts() {
        view.stats_table = table;
        view.stats_widget = &page;
        view.current_metrics = &current;
        for (const char* key : STATS_CARD_KEYS) {
            auto* frame = new QFrame(&page);
            view.cards.push_back({QString::fromLatin1(key), frame, new QLabel(frame), new QLabel(frame)});
        }
        set_window(QColor(Qt::white));
    }
    void set_window(const QColor& c) {
        QPalette p = page.palette();
        p.setColor(QPalette::Window, c);
        page.setPalette(p);
    }
    const StatsCardWidgets& card(const char* key) const {
        for (const auto& c : view.cards)
            if (c.key == QLatin1String(key)) return c;
        throw Error(QStringLiteral("no card"));
    }
    QString colour_of(const char* key) const {
        const QString sheet = card(key).value->styleSheet();
        return sheet.mid(6, 7);
    }
};

struct Page : ::testing::Test, PageParts {};

TEST_F(Page, CardValuesAndColours) {
    struct Row {
        const char* name;
        std::function<void(PerformanceMetrics&)> set;
        const char* key;
        const char* value;
        const char* colour;
    };
    const Row rows[] = {
        {"pf inf", [](auto& m) { m.profit_factor = QStringLiteral("inf"); }, "pf", "∞", "#182f4b"},
        {"pf below one", [](auto& m) { m.profit_factor = 0.8; }, "pf", "0.80", "#e35b62"},
        {"pf one", [](auto& m) { m.profit_factor = 1.0; }, "pf", "1.00", "#182f4b"},
        {"dd 20", [](auto& m) { m.max_drawdown_percent_original = 20.0; }, "drawdown", "20.00%", "#e35b62"},
        {"dd 19.99", [](auto& m) { m.max_drawdown_percent_original = 19.99; }, "drawdown", "19.99%", "#182f4b"},
        {"loss", [](auto& m) { m.total_profit = -0.01; }, "profit", "-0.01 $", "#e35b62"},
        {"flat", [](auto& m) { m.total_profit = 0.0; }, "profit", "0.00 $", "#16ab80"},
        {"win rate", [](auto& m) { m.win_rate = 57.14; }, "winrate", "57.1%", "#182f4b"},
        {"capital inf", [](auto& m) { m.von_goc = INF; }, "capital", "—", "#182f4b"},
        {"capital", [](auto& m) { m.von_goc = 1000LL; }, "capital", "1,000.00 $", "#182f4b"},
    };
    for (const Row& row : rows) {
        PerformanceMetrics m = full_metrics();
        m.total_trades = 7;
        row.set(m);
        render_stats_cards(view, host, m);
        EXPECT_EQ(card(row.key).value->text(), QString::fromUtf8(row.value)) << row.name;
        EXPECT_EQ(colour_of(row.key), QString::fromLatin1(row.colour)) << row.name;
    }
    EXPECT_EQ(card("winrate").hint->text(), QString::fromUtf8("7 lệnh đã đóng"));
    PerformanceMetrics m = full_metrics();
    m.net_profit_pct = 12.5;
    render_stats_cards(view, host, m);
    EXPECT_EQ(card("profit").hint->text(), QString::fromUtf8("+12.50% vốn"));
    m.net_profit_pct = -3.0;
    render_stats_cards(view, host, m);
    EXPECT_EQ(card("profit").hint->text(), QString::fromUtf8("-3.00% vốn"));
}

TEST_F(Page, CardColourSetFollowsWindowLightness) {
    for (const auto& [lightness, surface] : {std::pair{124, "#352f2b"}, std::pair{125, "#ffffff"}}) {
        set_window(QColor::fromHsl(0, 0, lightness));
        render_stats_cards(view, host, full_metrics());
        EXPECT_TRUE(card("pf").frame->styleSheet().contains(QStringLiteral("background:") + QLatin1String(surface)))
            << lightness;
    }
}

TEST_F(Page, RefreshSkipsWhileReplayingUnlessForced) {
    host.fetch = [](const NoteFilters&) { return full_metrics(); };
    host.replaying = true;
    update_stats(view, host, false, {});
    EXPECT_EQ(host.fetches, 0);
    EXPECT_EQ(table->rowCount(), 0);
    update_stats(view, host, true, {});
    EXPECT_EQ(host.fetches, 1);
    EXPECT_GT(table->rowCount(), 30);
    EXPECT_EQ(current.total_trades, 12);
    EXPECT_TRUE(table->updatesEnabled());
    EXPECT_FALSE(table->isSortingEnabled());
    ASSERT_NE(host.shared, nullptr);  // the window's converter was made from the settings
}

TEST_F(Page, NoTradePathsEmptyTheTable) {
    host.fetch = [](const NoteFilters&) { return full_metrics(); };
    update_stats(view, host, false, {});
    ASSERT_GT(table->rowCount(), 0);

    host.fetch = [](const NoteFilters&) { return PerformanceMetrics::early_result(); };
    update_stats(view, host, false, {});
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_EQ(current.form, PerformanceMetrics::Form::Empty);
    EXPECT_EQ(card("pf").value->text(), QString::fromUtf8("—"));
    EXPECT_EQ(card("pf").hint->text(), QString::fromUtf8("Chưa có lệnh đã đóng"));
    EXPECT_EQ(colour_of("profit"), QStringLiteral("#16ab80"));

    card("pf").hint->setText(QStringLiteral("kept"));
    host.fetch = [](const NoteFilters&) { return PerformanceMetrics{}; };
    update_stats(view, host, false, {});
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_EQ(card("pf").hint->text(), QStringLiteral("kept"));  // an empty record redraws no card
}

TEST_F(Page, ARefusedHistoryShowsTheErrorCards) {
    host.fetch = [](const NoteFilters&) { return full_metrics(); };
    update_stats(view, host, false, {});
    test::History history;
    history.trades.push_back(test::trade(5.0, day(1)));
    history.trades.back().extra.insert_or_assign("commission", "\"abc\"");
    host.fetch = [&history](const NoteFilters& f) { return history.metrics(f); };
    update_stats(view, host, false, {});
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_EQ(current.form, PerformanceMetrics::Form::Empty);
    for (const StatsCardWidgets& c : view.cards) {
        EXPECT_EQ(c.value->text(), QString::fromUtf8("—"));
        EXPECT_EQ(c.hint->text(), QString::fromUtf8("Lỗi tính toán: Giá trị commission không phải số: \"abc\""));
    }
    const QString long_message(100, QLatin1Char('x'));
    host.fetch = [&long_message](const NoteFilters&) -> PerformanceMetrics { throw Error(long_message); };
    update_stats(view, host, false, {});
    EXPECT_EQ(card("capital").hint->text(), QString::fromUtf8("Lỗi tính toán: ") + QString(80, QLatin1Char('x')));
}

// ---- Equity curve ----

ClosedTradeRecord curve_trade(double profit, DateTime when, const char* note = "", const char* batch = nullptr,
                              const char* id = nullptr) {
    ClosedTradeRecord t = test::trade(profit, std::nullopt, QString::fromUtf8(note));
    t.real_close_time = when;
    if (batch) t.stopout_batch_id = QString::fromLatin1(batch);
    if (id) t.trade_id = QString::fromLatin1(id);
    return t;
}

TEST(EquityCurve, EventsOrderMergeAndFundTags) {
    const CurrencyConverter usd;
    std::vector<ClosedTradeRecord> trades{
        curve_trade(10.0, day(2)),
        curve_trade(-1.0, day(3), "", "B1"),
        curve_trade(-2.0, day(3, 1), "", "B1"),
        curve_trade(-3.0, day(3, 2), "", "B1"),
        curve_trade(-50.0, day(4), "", nullptr, "T9"),
        curve_trade(99.0, day(1), "x ([Fund])"),
        curve_trade(98.0, day(1), "y ([Quỹ])"),
    };
    trades.push_back(test::trade(7.0, std::nullopt));  // no time at all: first
    std::vector<FundingRecord> funding{test::funding(100.0, day(2)), test::funding(0.0, day(5)),
                                       test::protection(30.0, QStringLiteral("T9"), day(4))};
    const auto events = equity_curve_events(trades, funding, false, usd);
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[0].change, 7.0);
    EXPECT_EQ(events[1].change, 10.0);  // a trade before a deposit of the same time
    EXPECT_TRUE(events[2].is_funding);
    EXPECT_EQ(events[3].change, -6.0);  // the batch as one step
    EXPECT_EQ(events[4].change, -20.0);  // protection money added to its trade
    EXPECT_EQ(events[5].desc, QString::fromUtf8("Rút vốn"));  // amount 0 counts as a withdrawal
    EXPECT_EQ(events[5].index, 6);
    EXPECT_EQ(events[5].balance_after, 91.0);

    const auto fund = equity_curve_events(trades, funding, true, usd);
    ASSERT_EQ(fund.size(), 2u);  // both tag forms
    EXPECT_EQ(fund[0].change + fund[1].change, 197.0);
}

TEST(EquityCurve, VerticalRange) {
    const CurrencyConverter usd;
    struct Row {
        std::vector<double> changes;
        double y_min, y_max;
    };
    const Row rows[] = {
        {{0.0, 0.0}, 0.0, 1.0},
        {{10.0, -5.0}, 0.0, 10.5},
        {{-10.0, 5.0}, -11.0, 1.0},
    };
    for (const Row& row : rows) {
        std::vector<EquityCurveEvent> events;
        for (double c : row.changes) events.push_back({.change = c});
        const EquityCurveSeries s = equity_curve_series(events, usd);
        EXPECT_EQ(s.equity.size(), row.changes.size() + 1);
        EXPECT_DOUBLE_EQ(s.y_min, row.y_min);
        EXPECT_DOUBLE_EQ(s.y_max, row.y_max);
    }
    std::vector<EquityCurveEvent> events{{.change = 0.1}, {.change = 0.2}};
    EXPECT_EQ(equity_curve_series(events, usd).equity.back(), 0.3);  // rounded to 6 decimals
}

TEST(EquityCurve, HoverIndexAndCardColours) {
    for (const auto& [px, idx] : {std::pair{0.49, 0}, {0.5, 1}, {2.49, 2}, {3.5, 0}, {-4.0, 0}})
        EXPECT_EQ(equity_hover_index(px, 3), idx) << px;
    const CurrencyConverter usd;
    const StatsFormatters fmt([&usd] { return &usd; });
    EquityCurveEvent trade{.change = 5.0, .desc = QStringLiteral("Đóng lệnh Buy"), .index = 1, .balance_after = 5.0};
    EquityCurveEvent deposit{.change = 5.0, .is_funding = true, .index = 2};
    EquityCurveEvent withdrawal{.change = -5.0, .is_funding = true, .index = 3};
    EXPECT_TRUE(equity_hover_html(trade, fmt).contains(QStringLiteral("border:2px solid #00ff88")));
    EXPECT_TRUE(equity_hover_html(trade, fmt).contains(QString::fromUtf8("Số dư: <b>5.00 $</b>")));
    EXPECT_TRUE(equity_hover_html(deposit, fmt).contains(QStringLiteral("border:2px solid #00ff00")));
    EXPECT_TRUE(equity_hover_html(withdrawal, fmt).contains(QStringLiteral("border:2px solid #ff6600")));
}

TEST_F(Page, CurveRowsCloseTheTable) {
    host.fetch = [](const NoteFilters&) { return full_metrics(); };
    update_stats(view, host, true, {});
    const int grid_rows = table->rowCount();
    host.trades = {curve_trade(10.0, day(1)), curve_trade(-4.0, day(2))};
    update_stats(view, host, true, {});
    ASSERT_EQ(table->rowCount(), grid_rows + 2);
    EXPECT_EQ(table->item(grid_rows, 0)->text(),
              QString::fromUtf8("ĐƯỜNG CONG VỐN THEO THỜI GIAN THỰC TẾ (● Nạp | ● Rút | Di chuột xem chi tiết)"));
    EXPECT_EQ(table->rowHeight(grid_rows), 36);
    EXPECT_EQ(table->rowHeight(grid_rows + 1), 200);
    auto* chart = qobject_cast<plot::PlotWidget*>(table->cellWidget(grid_rows + 1, 0));
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->height(), 180);
}

TEST_F(Page, APerNoteFailureAddsNoComparisonAndDropsTheCurve) {
    host.trades = {curve_trade(10.0, day(1))};
    host.fetch = [](const NoteFilters&) { return full_metrics(); };
    update_stats(view, host, true, {});
    const int grid_and_curve = table->rowCount();
    host.fetch = [](const NoteFilters&) {
        PerformanceMetrics m = full_metrics();
        NoteStatsRow broken = note_row(3, 1.2);
        broken.profit_factor = MetricValue::null();
        m.note_stats = {{QStringLiteral("A"), broken}};
        return m;
    };
    update_stats(view, host, true, {});
    EXPECT_EQ(table->rowCount(), grid_and_curve - 2);  // no title without its table, no curve
    EXPECT_EQ(table->cellWidget(table->rowCount() - 1, 0), nullptr);
    EXPECT_TRUE(table->updatesEnabled());
    EXPECT_FALSE(table->isSortingEnabled());
}

// ---- Note filters ----

QStringList rows_of(const CheckableComboBox& combo, bool shown_only = false) {
    QStringList out;
    auto* list = qobject_cast<QListView*>(combo.view());
    for (int r = 0; r < combo.count(); ++r)
        if (!shown_only || !list->isRowHidden(r)) out.push_back(combo.itemData(r, Qt::UserRole).toString());
    return out;
}

void tick(CheckableComboBox& combo, const QString& key, bool on = true) {
    auto* model = qobject_cast<QStandardItemModel*>(combo.model());
    for (int r = 0; r < combo.count(); ++r)
        if (combo.itemData(r, Qt::UserRole).toString() == key) model->item(r)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

ClosedTradeRecord noted(const char* open, const char* close) {
    ClosedTradeRecord t;
    t.open_note = QString::fromUtf8(open);
    t.close_note = QString::fromUtf8(close);
    return t;
}

struct Filters : ::testing::Test {
    CheckableComboBox open;
    CheckableComboBox close;
    std::vector<ClosedTradeRecord> trades{noted("A", "X"), noted(" A ", ""), noted("B", "Y")};
    void SetUp() override {
        for (const char* e : {"All", "blank", "In Progress", "Pending"}) open.addItem(QString::fromLatin1(e));
        for (const char* e : {"All", "blank", "Completed", "Cancelled"}) close.addItem(QString::fromLatin1(e));
        QObject::connect(qobject_cast<QStandardItemModel*>(open.model()), &QStandardItemModel::itemChanged,
                         [this] { sync_note_filter(&open, &close, true, &trades); });
        QObject::connect(qobject_cast<QStandardItemModel*>(close.model()), &QStandardItemModel::itemChanged,
                         [this] { sync_note_filter(&close, &open, false, &trades); });
    }
};

TEST_F(Filters, RefillOrdersNotesAndCarriesTicks) {
    tick(open, QStringLiteral("All"));
    tick(close, QStringLiteral("blank"));
    trades.push_back(noted("a", "Z"));
    trades.push_back(noted("\xF0\x9F\x98\x87 x", ""));  // above U+FFFF
    trades.push_back(noted("\xEF\xBC\xA1", ""));        // U+FF21
    refresh_note_filters(&open, &close, &trades);
    EXPECT_EQ(rows_of(open), (QStringList{"Select All", "Unselect All", "blank", "A", "B", "a", QString::fromUtf8("Ａ"),
                                          QString::fromUtf8("😇 x")}));
    EXPECT_EQ(rows_of(close), (QStringList{"Select All", "Unselect All", "blank", "X", "Y", "Z"}));
    EXPECT_TRUE(open.get_selected_items().isEmpty());  // "All" is gone with its tick
    EXPECT_EQ(close.get_selected_items(), (QVariantList{QStringLiteral("blank")}));
    // The close tick narrowed the open list once: the notes of trades without a close note.
    EXPECT_EQ(rows_of(open, true), (QStringList{"Select All", "Unselect All", "A", QString::fromUtf8("Ａ"),
                                                QString::fromUtf8("😇 x")}));

    const QStringList before = rows_of(open);
    std::vector<ClosedTradeRecord> none;
    refresh_note_filters(&open, &close, &none);
    EXPECT_EQ(rows_of(open), before);
}

TEST_F(Filters, TickingNarrowsTheOtherList) {
    refresh_note_filters(&open, &close, &trades);
    tick(open, QStringLiteral("A"));
    EXPECT_EQ(rows_of(close, true), (QStringList{"Select All", "Unselect All", "blank", "X"}));
    tick(close, QStringLiteral("Y"));  // hidden, and still ticked
    EXPECT_EQ(close.get_selected_items(), (QVariantList{QStringLiteral("Y")}));
    tick(open, QStringLiteral("Unselect All"));
    EXPECT_EQ(rows_of(close, true), rows_of(close));
}

TEST(NoteFilterValues, SelectionToFilter) {
    EXPECT_EQ(note_filter_from_selection({}), std::nullopt);
    EXPECT_EQ(note_filter_from_selection({QStringLiteral("A"), QStringLiteral("All")}), std::nullopt);
    EXPECT_EQ(note_filter_from_selection({QStringLiteral("blank")}), (std::vector<QString>{QString()}));
    EXPECT_EQ(note_filter_from_selection({QStringLiteral("B"), QStringLiteral("blank")}),
              (std::vector<QString>{QStringLiteral("B"), QString()}));
}

}  // namespace
}  // namespace tessaro

namespace tessaro {
namespace {

// Every text the page shows has its English form.
TEST_F(Grid, EnglishInterfaceLeavesNoVietnameseText) {
    PerformanceMetrics m = full_metrics();
    m.sell_trades = 2;
    m.start_date = QStringLiteral("2024-01-01 00:00");
    m.emotion_stats.push_back({QString::fromUtf8("Không có"), EmotionStatsRow{1, 10.0, 1, 0, 100.0}});
    set_ui_language(QStringLiteral("en"));
    build(m);
    PageParts page;
    render_stats_cards(page.view, page.host, m);
    QStringList shown;
    for (int r = 0; r < table.rowCount(); ++r)
        for (int c = 0; c < 4; ++c)
            if (table.item(r, c)) shown.push_back(table.item(r, c)->text());
    for (const StatsCardWidgets& card : page.view.cards) shown << card.value->text() << card.hint->text();
    render_stats_cards(page.view, page.host, {});
    shown << page.view.cards.front().hint->text();
    render_stats_cards(page.view, page.host, {}, QStringLiteral("boom"));
    shown << page.view.cards.front().hint->text();
    set_ui_language(QStringLiteral("vi"));
    for (const QString& text : shown) EXPECT_FALSE(detail::has_vietnamese_letter(text)) << text.toStdString();
}

}  // namespace
}  // namespace tessaro
