// The statistics page: formatters, grid layout and values, per-note table, cards, the refresh's
// paths, the equity curve and the note filters.

#include "app/statistics/equity_curve.h"
#include "common/desk_seam.h"
#include "common/engine_desk.h"
#include "common/stats_panel_seam.h"
#include "common/test_support.h"
#include "held_pool.h"
#include "app/statistics/note_filters.h"
#include "app/statistics/stats_panel.h"
#include "app/statistics/stats_panel_services.h"
#include "persistence/file_write.h"
#include "platform/base/error.h"
#include "platform/plot/curve_item.h"
#include "platform/plot/fill_between_item.h"
#include "platform/plot/layout_widget.h"
#include "platform/plot/scatter_item.h"
#include "platform/plot/view_box.h"
#include "support/ui_catalogue.h"
#include "support/ui_language.h"
#include "trading/currency_converter.h"
#include "trading/metrics_fixtures.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"
#include "widgets/checkable_combo_box.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <limits>
#include <optional>
#include <random>

namespace tessaro {
namespace {

using test::day;

// Metrics carry infinity in two forms, as this number and as the text "inf". Both are tested,
// since both have to end up as the same words on the page.
constexpr double INF = std::numeric_limits<double>::infinity();

// One dollar is 26350 in this currency, so 1.0 is written "26.350 ₫": a dot between thousands and
// no decimals.
CurrencyConverter vnd_converter() {
    CurrencyConverter c;
    c.display_currency = QStringLiteral("VND");
    c.rates.insert_or_assign(QStringLiteral("VND"), 26350.0);
    return c;
}

// The formatters hold a function that returns the converter, not a converter, so they read
// whichever one is current at each call. The functions capture the fixture and its converters,
// which therefore have to live as long as the formatters do.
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
    // Below one cent, money switches to six decimals while a balance becomes a plain "0"; exactly
    // 0.01 is formatted normally in both. The balance limit applies to the dollar amount: 0.005
    // would be about 132 in the second currency and is still "0". Null and text that is no number
    // count as zero, text such as "2.5" is read as a number, and infinity and nan are printed as
    // they are.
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
    // The values are picked so that rounding shows: 1.856 must become 1.86, 41.66 must become 41.7
    // and 0.12345 must become 0.123.
    PerformanceMetrics m;
    m.form = PerformanceMetrics::Form::Full;
    m.file_name = QStringLiteral("XAUUSD");
    m.total_trades = 12;
    // The same as the total, so there are no sell trades and the SELL box has to stay away until a
    // test sets sell_trades.
    m.buy_trades = 12;
    // Infinity as text here and as a number in calmar_ratio below, so one record covers both
    // forms.
    m.profit_factor = QStringLiteral("inf");
    m.buy_profit_factor = 1.5;
    m.buy_avg_risk_pct = 0.5;
    m.calmar_ratio = INF;
    m.avg_rr_ratio = 1.856;
    m.hit_sl_count = 5;
    m.hit_sl_rate = 41.66;
    m.kelly_fraction = 0.12345;
    // The first feeling has a row of its own in the grid. The second has none, and its figures
    // must not turn up anywhere.
    m.emotion_stats = {{QString::fromUtf8("😇 Tự tin"), EmotionStatsRow{3, 25.0, 2, 1, 66.666}},
                       {QString::fromUtf8("💎 Kiên nhẫn"), EmotionStatsRow{4, 33.3, 1, 3, 25.0}}};
    return m;
}

struct Grid : Formatting {
    QTableWidget table;
    std::vector<StatsEntry> entries;
    // Keeps the entries beside the table, so a test can look a value up by its label without
    // knowing which cell it landed in.
    void build(const PerformanceMetrics& m, const QString& code = QStringLiteral("USD")) {
        entries = stats_entries(m, fmt, code);
        fill_stats_grid(&table, entries);
    }
    // Gives the first entry with this label. The placeholder tells a label that is not there from
    // one whose value is empty, which is how the tests check that a box was left out.
    QString value_of(const char* label) const {
        for (const StatsEntry& e : entries)
            if (e.label == QString::fromUtf8(label)) return e.value;
        return QStringLiteral("<missing>");
    }
    // A cell without an item and a cell with an empty text both read as empty here.
    QString cell(int row, int column) const {
        const QTableWidgetItem* item = table.item(row, column);
        return item ? item->text() : QString();
    }
};

TEST_F(Grid, LayoutPutsEntriesTwoPerRow) {
    build(full_metrics(), QStringLiteral("VND"));
    const int direction_lines = 1 + 14;  // heading and the BUY box only
    ASSERT_EQ(int(entries.size()), 59 + direction_lines);
    // 59 + 15 = 74 entries, two to a row, give 37 rows. The constant is 60 and not 59 so that the
    // whole-number division rounds up: 75 / 2 is 37.
    EXPECT_EQ(table.rowCount(), (60 + direction_lines) / 2);
    EXPECT_EQ(table.columnCount(), 4);
    EXPECT_EQ(cell(0, 0), QString::fromUtf8("FILE ĐANG PHÂN TÍCH"));
    EXPECT_EQ(cell(0, 1), QStringLiteral("XAUUSD"));
    EXPECT_EQ(cell(0, 2), QString());
    // Entries run left to right and then down, each taking a label column and a value column. Row
    // 4, column 2 is therefore entry 4 * 2 + 1 = 9, and row 11, column 0 further down is entry 22.
    EXPECT_EQ(cell(4, 2), QString::fromUtf8("Tăng trưởng kép hàng năm (CAGR)"));
    // The currency code passed to build() ends up inside the label.
    EXPECT_EQ(cell(11, 0), QString::fromUtf8("Sụt giảm vốn lớn nhất toàn tài khoản (VND)"));
    // Enabled and nothing else, so a value can be neither selected nor edited.
    EXPECT_EQ(table.item(11, 1)->flags(), Qt::ItemIsEnabled);
}

TEST_F(Grid, ValuesOfChosenRows) {
    PerformanceMetrics m = full_metrics();
    build(m);
    EXPECT_EQ(value_of("Hệ số lợi nhuận (Profit Factor)"), QString::fromUtf8("Vô hạn"));
    EXPECT_EQ(value_of("Calmar Ratio (lợi nhuận / max DD)"), QString::fromUtf8("Vô hạn"));
    EXPECT_EQ(value_of("Recovery Factor (lợi nhuận / max DD)"), QStringLiteral("0.00"));
    // The record has no CAGR, and this row explains why instead of showing the usual dash. Once
    // the value is set below, the plain percentage takes its place.
    EXPECT_EQ(value_of("Tăng trưởng kép hàng năm (CAGR)"), QString::fromUtf8("— (cần ít nhất 30 ngày, không lọc)"));
    EXPECT_EQ(value_of("Tỷ lệ Lợi nhuận/rủi ro trung bình (R:R)"), QStringLiteral("1 : 1.86"));
    EXPECT_EQ(value_of("Dính đúng SL theo kế hoạch"), QString::fromUtf8("5 lệnh → 41.7%"));
    EXPECT_EQ(value_of("Kelly % tối ưu (vốn nên vào)"), QStringLiteral("0.123"));
    EXPECT_EQ(value_of("Tự tin"), QString::fromUtf8("3 lệnh (25.0%) → thắng 2 (66.7%) | thua 1"));
    // A feeling the record does not mention keeps its row, with zeros. Only the opposite case, a
    // feeling unknown to the grid, is dropped.
    EXPECT_EQ(value_of("FOMO"), QString::fromUtf8("0 lệnh (0.0%) → thắng 0 (0.0%) | thua 0"));
    for (const StatsEntry& e : entries) EXPECT_FALSE(e.value.contains(QString::fromUtf8("Kiên nhẫn"))) << e.label.toStdString();
    EXPECT_EQ(value_of("   Profit Factor BUY"), QStringLiteral("1.50"));
    EXPECT_EQ(value_of("   Rủi ro trung bình BUY"), QStringLiteral("0.500%"));
    EXPECT_EQ(value_of("   R:R trung bình BUY"), QString::fromUtf8("—"));  // no average: missing
    EXPECT_EQ(value_of("   Tổng lệnh BUY"), QStringLiteral("12"));
    EXPECT_EQ(value_of("┌ SELL"), QStringLiteral("<missing>"));

    m.profit_factor = MetricValue::null();  // a missing value: the dash, that row only
    m.cagr = 12.5;
    // Sell trades alone bring the SELL box back. Its profit factor is left untouched, and the
    // record's default for it prints as infinite.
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
            // Labels are in columns 0 and 2, each with its value one column to the right, so c + 1
            // further down is the value that belongs to this label.
            const QTableWidgetItem* item = table.item(r, c);
            if (!item) continue;
            // The marks are three hyphens, U+250C (the corner that opens a box) and U+2514 (the
            // corner that closes one). The check runs both ways: a label without a mark must not
            // be bold.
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

// An infinite factor is turned into the text form, which the per-note table prints as ∞. All rows
// share the same win rate and R:R, so only the arguments make them differ.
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

    // The notes are given out of order. The table puts 30 trades first and keeps the two notes of
    // 12 trades in the order given here. The last one is a note the program writes itself, so it
    // is also translated.
    m.note_stats = {{QStringLiteral("12a"), note_row(12, 1.0, 25.5, -3.0)},
                    {QStringLiteral("30"), note_row(30, INF)},
                    {QString::fromUtf8("Đóng do SL"), note_row(12, 1.01, 0.0, 4.0)}};
    // The grid was never filled in this test, so the table has no columns yet and the title would
    // have no cell to go into.
    table.setColumnCount(4);
    // English is needed only during the call, because the texts are translated as the cells are
    // made. It goes back straight away so that a failing check cannot leave it on for other tests.
    set_ui_language(QStringLiteral("en"));
    add_note_comparison_rows(&table, m, fmt);
    set_ui_language(QStringLiteral("vi"));
    // One row for the title and one that holds the whole per-note table as a widget in its first
    // cell.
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
    // A factor of exactly 1.00 is coloured as a loss and 1.01 as a gain, so the limit itself
    // belongs to red.
    EXPECT_EQ(notes->item(1, 8)->foreground().color(), red);
    EXPECT_EQ(notes->item(2, 8)->foreground().color(), green);
    // The record keeps the gross loss as a positive 25.5 and the cell shows it with a minus. Zero
    // must not become "-0.00".
    EXPECT_EQ(notes->item(1, 7)->text(), QStringLiteral("-25.50 $"));
    EXPECT_EQ(notes->item(2, 7)->text(), QStringLiteral("0.00 $"));
    EXPECT_EQ(notes->item(1, 5)->foreground().color(), red);
    EXPECT_EQ(notes->item(0, 5)->foreground().style(), Qt::NoBrush);  // zero: default colour
    EXPECT_EQ(notes->item(0, 4)->text(), QStringLiteral("66.7"));
    EXPECT_EQ(notes->item(0, 10)->text(), QStringLiteral("1:1.50"));

    // The heights fit 90 plus 40 for each note, with a floor of 240: three notes would need 210
    // and get 240, four need 250, and twenty need 890.
    for (const auto& [n, h] : {std::pair{1, 240}, {3, 240}, {4, 250}, {20, 890}}) EXPECT_EQ(note_table_row_height(n), h);
}

// ---- Cards ----

// Six cards on a page of their own, drawn as the statistics page draws its cards.
struct CardParts {
    // Parent of the frames, and through them of the labels, so all of them are deleted with it.
    // The list of cards holds plain pointers that do not own anything.
    QWidget page;
    std::vector<StatsCardWidgets> cards;
    QColor window{Qt::white};
    CurrencyConverter usd;
    CardParts() {
        for (const char* key : STATS_CARD_KEYS) {
            auto* frame = new QFrame(&page);
            cards.push_back({QString::fromLatin1(key), frame, new QLabel(frame), new QLabel(frame)});
        }
    }
    // Passing an error text puts the cards into their error state, whatever the metrics hold.
    void render(const PerformanceMetrics& m, const std::optional<QString>& error = std::nullopt) {
        render_stats_cards(cards, window, usd, m, error);
    }
    // Throws on an unknown key, since there is no card a reference could be returned to. A
    // misspelt key then fails the test at once.
    const StatsCardWidgets& card(const char* key) const {
        for (const auto& c : cards)
            if (c.key == QLatin1String(key)) return c;
        throw Error(QStringLiteral("no card"));
    }
    // Relies on the style sheet beginning with "color:#rrggbb": the word and its colon take six
    // characters, and the seven after them are the colour. A property placed before it would make
    // this return something else.
    QString colour_of(const char* key) const {
        const QString sheet = card(key).value->styleSheet();
        return sheet.mid(6, 7);
    }
};

// The cards are a struct of their own so that a test on another fixture can also make a page of
// them, as the English test at the end does.
struct Cards : ::testing::Test, CardParts {};

TEST_F(Cards, CardValuesAndColours) {
    struct Row {
        const char* name;
        // Changes one field of a record that is otherwise the same, so each row checks one rule.
        std::function<void(PerformanceMetrics&)> set;
        const char* key;
        const char* value;
        const char* colour;
    };
    const Row rows[] = {
        {"pf inf", [](auto& m) { m.profit_factor = QStringLiteral("inf"); }, "pf", "∞", "#182f4b"},
        {"pf below one", [](auto& m) { m.profit_factor = 0.8; }, "pf", "0.80", "#b6494e"},
        {"pf one", [](auto& m) { m.profit_factor = 1.0; }, "pf", "1.00", "#182f4b"},
        {"dd 20", [](auto& m) { m.max_drawdown_percent_original = 20.0; }, "drawdown", "20.00%", "#b6494e"},
        {"dd 19.99", [](auto& m) { m.max_drawdown_percent_original = 19.99; }, "drawdown", "19.99%", "#182f4b"},
        {"loss", [](auto& m) { m.total_profit = -0.01; }, "profit", "-0.01 $", "#b6494e"},
        {"flat", [](auto& m) { m.total_profit = 0.0; }, "profit", "0.00 $", "#0f785a"},
        {"win rate", [](auto& m) { m.win_rate = 57.14; }, "winrate", "57.1%", "#182f4b"},
        {"capital inf", [](auto& m) { m.von_goc = INF; }, "capital", "—", "#182f4b"},
        {"capital", [](auto& m) { m.von_goc = 1000LL; }, "capital", "1,000.00 $", "#182f4b"},
    };
    // The limits the rows pin down: a profit factor turns red below 1 and not at 1, a drawdown
    // turns red from 20 and not at 19.99, a loss turns red from the first cent, and a flat result
    // still has the colour of a gain. An infinite capital is shown as a dash.
    for (const Row& row : rows) {
        PerformanceMetrics m = full_metrics();
        m.total_trades = 7;
        row.set(m);
        render(m);
        EXPECT_EQ(card(row.key).value->text(), QString::fromUtf8(row.value)) << row.name;
        EXPECT_EQ(colour_of(row.key), QString::fromLatin1(row.colour)) << row.name;
    }
    // Reads the cards as the last row of the loop left them; each row set the trade count to 7.
    EXPECT_EQ(card("winrate").hint->text(), QString::fromUtf8("7 lệnh đã đóng"));
    PerformanceMetrics m = full_metrics();
    // The hint writes the sign for gains too, so +12.50% and -3.00% look alike in form.
    m.net_profit_pct = 12.5;
    render(m);
    EXPECT_EQ(card("profit").hint->text(), QString::fromUtf8("+12.50% vốn"));
    m.net_profit_pct = -3.0;
    render(m);
    EXPECT_EQ(card("profit").hint->text(), QString::fromUtf8("-3.00% vốn"));
}

TEST_F(Cards, CardColourSetFollowsWindowLightness) {
    // Greys on either side of the limit: lightness 124 gives the dark card surface and 125 the
    // light one.
    for (const auto& [lightness, surface] : {std::pair{124, "#352f2b"}, std::pair{125, "#ffffff"}}) {
        window = QColor::fromHsl(0, 0, lightness);
        render(full_metrics());
        EXPECT_TRUE(card("pf").frame->styleSheet().contains(QStringLiteral("background:") + QLatin1String(surface)))
            << lightness;
    }
}

// ---- Refresh ----

ClosedTradeRecord noted_trade(const char* open, const char* close) {
    ClosedTradeRecord t = test::trade(1.0, day(1), QString::fromUtf8(open));
    t.close_note = QString::fromUtf8(close);
    return t;
}

// The window's answers, kept by the test.
class FakeStatsServices final : public NullStatsPanelServices {
public:
    bool replaying = false;
    QString program_dir;
    QString working_dir;
    // Without a file the report is named after "Replay"; with one, after the file's name without
    // folder and extension.
    std::optional<QString> data_file;
    bool master_chart_replaying() const override { return replaying; }
    std::optional<QString> current_file() const override { return data_file; }
    QString program_folder() const override { return program_dir; }
    QString working_folder() const override { return working_dir; }
};

// The statistics page as a panel of its own over a real engine; `fetches` counts its metrics.
struct PanelPage : ::testing::Test {
    TradingSystem engine{QStringLiteral("XAUUSD")};
    FakeStatsServices services;
    QWidget window;
    // Owned by the window, which deletes it. The engine and the services are declared before the
    // window and so are destroyed after the panel that refers to them.
    StatsPanel* panel = new StatsPanel(engine, services, &window);
    int fetches = 0;

    void SetUp() override {
        set_ui_language(QStringLiteral("vi"));
        // The seam still computes with the engine. It only adds the count, which lets a test tell
        // a refresh that ran from one that was skipped with the same figures on screen.
        panel->metrics_source = [this](const NoteFilters& f) {
            ++fetches;
            return engine.get_performance_metrics(f);
        };
    }
    // The language is shared by the whole test program, so it is put back even if a test changed
    // it and failed.
    void TearDown() override { set_ui_language(QStringLiteral("vi")); }
    // Metrics the engine never makes, counted too.
    void fetch(std::function<PerformanceMetrics(const NoteFilters&)> make) {
        // Replaces the counting source from SetUp() and keeps counting in the same field. The
        // function is moved into the seam and stays there until the next fetch(), so anything it
        // refers to has to last that long.
        panel->metrics_source = [this, make = std::move(make)](const NoteFilters& f) {
            ++fetches;
            return make(f);
        };
    }
    void two_trades() {
        // A deposit of 1000 on the first day and then a gain of 10 and a loss of 4 under different
        // notes, so a filter on one note leaves exactly one trade.
        engine.replace_funding_history({test::funding(1000.0, day(0))});
        engine.replace_trade_history({test::trade(10.0, day(1), QStringLiteral("A")), test::trade(-4.0, day(2), QStringLiteral("B"))});
    }
    QTableWidget* table() const { return panel->stats_table(); }
    const StatsCardWidgets& card(const char* key) const {
        for (const auto& c : panel->stats_cards())
            if (c.key == QLatin1String(key)) return c;
        throw Error(QStringLiteral("no card"));
    }
    // Reads the seven characters after "color:" in the value's style sheet, like its namesake in
    // CardParts.
    QString colour_of(const char* key) const { return card(key).value->styleSheet().mid(6, 7); }
};

TEST_F(PanelPage, RefreshSkipsWhileReplayingUnlessForced) {
    two_trades();
    services.replaying = true;
    panel->update_stats(false, {});
    // During a replay an unforced refresh must leave everything alone: no computation, an empty
    // table and the metrics still in their initial form.
    EXPECT_EQ(fetches, 0);
    EXPECT_EQ(table()->rowCount(), 0);
    EXPECT_EQ(panel->current_metrics().form, PerformanceMetrics::Form::Empty);
    panel->update_stats(true, {});
    EXPECT_EQ(fetches, 1);
    EXPECT_GT(table()->rowCount(), 30);
    EXPECT_EQ(panel->current_metrics().total_trades, 2);
    // A table left with updates switched off would no longer repaint, and one left sorting would
    // move the rows about as they are filled in. Both are checked after the refresh.
    EXPECT_TRUE(table()->updatesEnabled());
    EXPECT_FALSE(table()->isSortingEnabled());
    // A replay that is not running (or no chart at all) lets an unforced refresh through.
    services.replaying = false;
    // One trade fewer than before, so the total of 1 can only come from a new computation and not
    // from the forced refresh above.
    engine.replace_trade_history({engine.trade_history().front()});
    panel->update_stats(false, {});
    EXPECT_EQ(fetches, 2);
    EXPECT_EQ(panel->current_metrics().total_trades, 1);
}

TEST_F(PanelPage, NoTradePathsEmptyTheTable) {
    two_trades();
    panel->update_stats(false, {});
    ASSERT_GT(table()->rowCount(), 0);

    // Both histories are cleared, so nothing is left to compute figures from. The table loses its
    // rows, while the cards change to dashes and a hint that says why.
    engine.replace_trade_history({});
    engine.replace_funding_history({});
    panel->update_stats(false, {});
    EXPECT_EQ(table()->rowCount(), 0);
    EXPECT_EQ(table()->columnCount(), 4) << "the columns stay as they were";
    EXPECT_EQ(panel->current_metrics().form, PerformanceMetrics::Form::Empty);
    EXPECT_EQ(card("pf").value->text(), QString::fromUtf8("—"));
    EXPECT_EQ(card("pf").hint->text(), QString::fromUtf8("Chưa có lệnh đã đóng"));
    EXPECT_EQ(colour_of("profit"), QStringLiteral("#0f785a"));

    // A marker text: if the next refresh redraws the card, the marker is gone.
    card("pf").hint->setText(QStringLiteral("kept"));
    // An empty record coming from the source itself, which is a different path from an empty
    // history: the table is cleared here too, but the cards stay as they are.
    fetch([](const NoteFilters&) { return PerformanceMetrics{}; });
    panel->update_stats(false, {});
    EXPECT_EQ(table()->rowCount(), 0);
    EXPECT_EQ(card("pf").hint->text(), QStringLiteral("kept"));  // an empty record redraws no card
}

TEST_F(PanelPage, ARefusedHistoryShowsTheErrorCards) {
    two_trades();
    panel->update_stats(false, {});
    ASSERT_GT(table()->rowCount(), 0);
    // The extra fields hold raw JSON, so this is the text "abc" with its quotes and not a number.
    // The computation refuses the whole history because of it.
    test::edit_trade(engine, 0, [](ClosedTradeRecord& t) { t.extra.insert_or_assign("commission", "\"abc\""); });
    panel->update_stats(false, {});
    EXPECT_EQ(table()->rowCount(), 0);
    EXPECT_EQ(panel->current_metrics().form, PerformanceMetrics::Form::Empty);
    // A refused history must not leave old figures standing beside the error, so every card gives
    // up its value and shows the reason.
    for (const StatsCardWidgets& c : panel->stats_cards()) {
        EXPECT_EQ(c.value->text(), QString::fromUtf8("—"));
        EXPECT_EQ(c.hint->text(), QString::fromUtf8("Lỗi tính toán: Giá trị commission không phải số: \"abc\""));
    }
    // Longer than a card has room for. The hint keeps 80 of the 100 characters, counted without
    // the words put before them.
    const QString long_message(100, QLatin1Char('x'));
    fetch([&long_message](const NoteFilters&) -> PerformanceMetrics { throw Error(long_message); });
    panel->update_stats(false, {});
    EXPECT_EQ(card("capital").hint->text(), QString::fromUtf8("Lỗi tính toán: ") + QString(80, QLatin1Char('x')));
}

// ---- Equity curve ----

ClosedTradeRecord curve_trade(double profit, DateTime when, const char* note = "", const char* batch = nullptr,
                              const char* id = nullptr) {
    // The trade gets no time from the helper and only real_close_time is set, so the order of the
    // curve depends on that field alone. The batch id and the trade id are left unset unless
    // given, because being set is what makes trades merge or link.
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
    // The protection entry names trade T9. It must not become a step of its own; its money goes
    // into the step of that trade.
    std::vector<FundingRecord> funding{test::funding(100.0, day(2)), test::funding(0.0, day(5)),
                                       test::protection(30.0, QStringLiteral("T9"), day(4))};
    const auto events = equity_curve_events(trades, funding, false, usd);
    // The steps are 7, 10, the deposit of 100, the batch of -1 - 2 - 3 = -6, the protected loss of
    // -50 + 30 = -20 and the withdrawal of 0. The balance after them is 7 + 10 + 100 - 6 - 20 + 0
    // = 91. The two tagged trades are left out of this curve.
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
    // Both trades have the same time, so the test adds them, 99 + 98, rather than rely on which
    // comes first.
    EXPECT_EQ(fund[0].change + fund[1].change, 197.0);
}

TEST(EquityCurve, VerticalRange) {
    const CurrencyConverter usd;
    struct Row {
        std::vector<double> changes;
        double y_min, y_max;
    };
    // The curve starts at 0 and adds up the changes. 10 and -5 give 0, 10, 5: the top is 10 with
    // 5% added and the bottom stays 0. -10 and 5 give 0, -10, -5: the bottom is -10 with 10% added
    // and the top, which would be 0, becomes 1. A flat curve gets 0 to 1, so that the range is
    // never empty.
    const Row rows[] = {
        {{0.0, 0.0}, 0.0, 1.0},
        {{10.0, -5.0}, 0.0, 10.5},
        {{-10.0, 5.0}, -11.0, 1.0},
    };
    for (const Row& row : rows) {
        std::vector<EquityCurveEvent> events;
        for (double c : row.changes) events.push_back({.change = c});
        const EquityCurveSeries s = equity_curve_series(events, usd);
        // One point more than there are changes, for the start at 0.
        EXPECT_EQ(s.equity.size(), row.changes.size() + 1);
        EXPECT_DOUBLE_EQ(s.y_min, row.y_min);
        EXPECT_DOUBLE_EQ(s.y_max, row.y_max);
    }
    std::vector<EquityCurveEvent> events{{.change = 0.1}, {.change = 0.2}};
    // Added as doubles, 0.1 and 0.2 do not give exactly 0.3, so this exact comparison holds only
    // because the sum is rounded.
    EXPECT_EQ(equity_curve_series(events, usd).equity.back(), 0.3);  // rounded to 6 decimals
}

TEST(EquityCurve, HoverIndexAndCardColours) {
    // A position is rounded to the nearest index with halves going up: 0.49 is 0 and 0.5 is 1.
    // Positions outside the curve fall back to 0, as 3.5 does for a curve of 3 and -4 on the other
    // side.
    for (const auto& [px, idx] : {std::pair{0.49, 0}, {0.5, 1}, {2.49, 2}, {3.5, 0}, {-4.0, 0}})
        EXPECT_EQ(equity_hover_index(px, 3), idx) << px;
    const CurrencyConverter usd;
    const StatsFormatters fmt([&usd] { return &usd; });
    // Trade, deposit and withdrawal have a border colour each. The trade and the deposit change
    // the balance by the same 5.0, so is_funding alone has to tell them apart.
    EquityCurveEvent trade{.change = 5.0, .desc = QStringLiteral("Đóng lệnh Buy"), .index = 1, .balance_after = 5.0};
    EquityCurveEvent deposit{.change = 5.0, .is_funding = true, .index = 2};
    EquityCurveEvent withdrawal{.change = -5.0, .is_funding = true, .index = 3};
    EXPECT_TRUE(equity_hover_html(trade, fmt).contains(QStringLiteral("border:2px solid #00ff88")));
    EXPECT_TRUE(equity_hover_html(trade, fmt).contains(QString::fromUtf8("Số dư: <b>5.00 $</b>")));
    EXPECT_TRUE(equity_hover_html(deposit, fmt).contains(QStringLiteral("border:2px solid #00ff00")));
    EXPECT_TRUE(equity_hover_html(withdrawal, fmt).contains(QStringLiteral("border:2px solid #ff6600")));
}

TEST_F(PanelPage, CurveRowsCloseTheTable) {
    fetch([](const NoteFilters&) { return full_metrics(); });
    // The engine has no history at this point. The grid comes from the seam's record, and the row
    // count without a curve is the base for the comparison below.
    panel->update_stats(true, {});
    QTableWidget* table = this->table();
    const int grid_rows = table->rowCount();
    // The curve is drawn from the engine's own trades and not from the metrics record, so two
    // trades are enough to make it appear although the record stays the same.
    engine.replace_trade_history({curve_trade(10.0, day(1)), curve_trade(-4.0, day(2))});
    panel->update_stats(true, {});
    // One row for the heading and one that holds the plot, both after the grid.
    ASSERT_EQ(table->rowCount(), grid_rows + 2);
    EXPECT_EQ(table->item(grid_rows, 0)->text(),
              QString::fromUtf8("ĐƯỜNG CONG VỐN THEO THỜI GIAN THỰC TẾ (● Nạp | ● Rút | Di chuột xem chi tiết)"));
    EXPECT_EQ(table->rowHeight(grid_rows), 36);
    EXPECT_EQ(table->rowHeight(grid_rows + 1), 200);
    auto* chart = qobject_cast<plot::PlotWidget*>(table->cellWidget(grid_rows + 1, 0));
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->height(), 180);
}

TEST_F(PanelPage, APerNoteFailureAddsNoComparisonAndDropsTheCurve) {
    engine.replace_trade_history({curve_trade(10.0, day(1))});
    fetch([](const NoteFilters&) { return full_metrics(); });
    panel->update_stats(true, {});
    QTableWidget* table = this->table();
    // This count includes the two curve rows, because the engine has a trade from the start.
    const int grid_and_curve = table->rowCount();
    fetch([](const NoteFilters&) {
        PerformanceMetrics m = full_metrics();
        // The factor is neither a number nor "inf". The failure comes while the per-note rows are
        // being made, after the grid was filled and before the curve is added.
        NoteStatsRow broken = note_row(3, 1.2);
        broken.profit_factor = QStringLiteral("abc");  // no number: the row cannot be written
        m.note_stats = {{QStringLiteral("A"), broken}};
        return m;
    });
    panel->update_stats(true, {});
    // The grid stays. Of the rows after it, the comparison must not leave a lone title, and the
    // curve's two rows are missing, which is the difference of 2.
    EXPECT_EQ(table->rowCount(), grid_and_curve - 2);  // no title without its table, no curve
    EXPECT_EQ(table->cellWidget(table->rowCount() - 1, 0), nullptr);
    EXPECT_TRUE(table->updatesEnabled());
    EXPECT_FALSE(table->isSortingEnabled());
}

// ---- The page's own controls ----

// The rows the combo lists, shown ones only with `shown_only`.
QStringList combo_rows(const CheckableComboBox& combo, bool shown_only = false) {
    QStringList out;
    // Hiding is a matter of the popup's list view. A hidden row stays in the combo with its tick
    // and still counts in count(), so the view has to be asked.
    auto* list = qobject_cast<QListView*>(combo.view());
    for (int r = 0; r < combo.count(); ++r)
        if (!shown_only || !list->isRowHidden(r)) out.push_back(combo.itemData(r, Qt::UserRole).toString());
    return out;
}

void tick_row(CheckableComboBox& combo, const QString& key, bool on = true) {
    // Goes through the model's item, which reports the change with itemChanged, the signal the
    // filters react to. Setting the state an item already has reports nothing, so a repeated tick
    // does not run the filter logic again.
    auto* model = qobject_cast<QStandardItemModel*>(combo.model());
    for (int r = 0; r < combo.count(); ++r)
        if (combo.itemData(r, Qt::UserRole).toString() == key) model->item(r)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

TEST_F(PanelPage, BuiltPageAndItsControls) {
    CheckableComboBox& open = *panel->open_note_combo();
    CheckableComboBox& close = *panel->close_note_combo();
    struct Filter {
        CheckableComboBox* combo;
        QStringList entries;
    } filters[] = {{&open, {"All", "blank", "In Progress", "Pending"}}, {&close, {"All", "blank", "Completed", "Cancelled"}}};
    // Checks the entries the two lists have before any history was read. Rows without a key are
    // taken out before the comparison.
    for (const Filter& f : filters) {
        QStringList entries;
        for (int i = 0; i < f.combo->count(); ++i) entries.push_back(f.combo->itemData(i).toString());
        entries.removeAll(QString());
        EXPECT_EQ(entries, f.entries);
        EXPECT_EQ(f.combo->view()->selectionMode(), QAbstractItemView::NoSelection);
    }
    QStringList keys;
    for (const StatsCardWidgets& c : panel->stats_cards()) {
        keys.push_back(c.key);
        EXPECT_EQ(c.frame->objectName(), "statsSummaryCard");
        EXPECT_EQ(c.value->text(), QString::fromUtf8("—"));
        EXPECT_EQ(c.hint->text(), QString::fromUtf8("Chưa có dữ liệu"));
    }
    EXPECT_EQ(keys, QStringList({"capital", "equity", "profit", "drawdown", "winrate", "pf"}));
    // Two columns until the first figures come; filling the grid makes it four.
    EXPECT_EQ(table()->columnCount(), 2);
    EXPECT_EQ(table()->rowCount(), 0);
    EXPECT_EQ(table()->verticalHeader()->defaultSectionSize(), 20);
    EXPECT_EQ(table()->editTriggers(), QAbstractItemView::NoEditTriggers);
    ASSERT_NE(panel->page_scroll(), nullptr);
    EXPECT_TRUE(panel->page_scroll()->isAncestorOf(table()));

    // A tick narrows the other list by the trades it pairs with and recomputes nothing.
    engine.replace_trade_history({noted_trade("Pending", "Completed"), noted_trade("A", "Cancelled")});
    // Only one of the two trades was opened as Pending, and it was closed as Completed. The other
    // list shows that one note and hides the rest, "All" and "blank" included.
    tick_row(open, QStringLiteral("Pending"));
    EXPECT_EQ(combo_rows(close, true), QStringList({"Completed"}));
    EXPECT_EQ(fetches, 0);

    // The update button refreshes for the ticks; the report button asks for statistics first.
    panel->update_filter_btn()->click();
    EXPECT_EQ(fetches, 1);
    // The tick reaches the computation only through the button, and of the two trades the one
    // opened as Pending is left.
    EXPECT_EQ(panel->current_metrics().total_trades, 1);
    std::vector<QString> titles;
    panel->message_box = [&titles](QWidget*, const QString&, const QString& title, const QString&) { titles.push_back(title); };
    tick_row(open, QStringLiteral("Pending"), false);
    // No trade has this note, so the filtered result is empty. The report button must then tell
    // the user to get statistics first instead of writing a report about nothing.
    tick_row(open, QStringLiteral("In Progress"));
    panel->update_filter_btn()->click();
    ASSERT_EQ(panel->current_metrics().form, PerformanceMetrics::Form::Empty);
    panel->diagnosis_btn()->click();
    EXPECT_EQ(titles, std::vector<QString>{QString::fromUtf8("Chưa có dữ liệu")});
}

// The page's own wiring runs the combo's tick logic before the cross-filter: after "Unselect
// All" has unticked every row the other list shows all its rows again, and "Select All" shows
// the close notes of every trade.
TEST_F(PanelPage, BulkTicksNarrowWithTheirFinalTicks) {
    engine.replace_trade_history({noted_trade("A", "X"), noted_trade("A", ""), noted_trade("B", "Y")});
    // Fills both lists from the notes of the trades. Before this they hold only their fixed
    // entries, and there would be no rows A, X or Y to tick.
    panel->refresh_note_filters();
    CheckableComboBox& open = *panel->open_note_combo();
    CheckableComboBox& close = *panel->close_note_combo();
    tick_row(open, QStringLiteral("A"));
    // A was closed once with X and once without a note, which shows as "blank". Y belongs to B
    // only and is hidden. The two bulk rows are not notes and stay visible.
    ASSERT_EQ(combo_rows(close, true), QStringList({"Select All", "Unselect All", "blank", "X"}));
    tick_row(open, QStringLiteral("Unselect All"));
    EXPECT_TRUE(open.get_selected_items().isEmpty());
    EXPECT_EQ(combo_rows(close, true), combo_rows(close));
    tick_row(close, QStringLiteral("Y"));
    ASSERT_EQ(combo_rows(open, true), QStringList({"Select All", "Unselect All", "B"}));
    tick_row(close, QStringLiteral("Select All"));
    // With every close note ticked, the notes of all trades are let through. "blank" stays hidden,
    // because no trade here was opened without a note.
    EXPECT_EQ(combo_rows(open, true), QStringList({"Select All", "Unselect All", "A", "B"}));
    EXPECT_EQ(fetches, 0);
}

// "All" filters nothing on its side, so ticking it in either filter hides nothing in the other,
// whatever notes the trades carry.
TEST_F(PanelPage, TickingAllNarrowsNothing) {
    // The note A is not among the fixed entries of either list, and the lists are not refilled.
    // Narrowing by this trade would therefore hide rows, which makes a wrong reading of "All"
    // visible.
    engine.replace_trade_history({test::trade(10.0, day(1), QStringLiteral("A"))});
    for (const bool close_side : {true, false}) {
        CheckableComboBox* ticked = close_side ? panel->close_note_combo() : panel->open_note_combo();
        CheckableComboBox* other = close_side ? panel->open_note_combo() : panel->close_note_combo();
        // Makes sure the tick lands on the first row; tick_row() does nothing when no row has the
        // key.
        ASSERT_EQ(ticked->itemText(0), QStringLiteral("All"));
        tick_row(*ticked, QStringLiteral("All"));
        EXPECT_EQ(combo_rows(*other, true), combo_rows(*other)) << close_side;
        // Taken back before the other side is tried, so that each pass has just one "All" ticked.
        tick_row(*ticked, QStringLiteral("All"), false);
    }
}

// The history beside the page was shown anew: the page on show refills its filters and refreshes
// for its ticks; a hidden page waits until it is opened.
TEST_F(PanelPage, FollowsTheHistoryOnlyWhileShown) {
    two_trades();
    // The panel counts as shown only when its window is, so without this follow_history() would do
    // nothing.
    window.show();
    panel->follow_history();
    EXPECT_EQ(fetches, 1);
    EXPECT_EQ(panel->current_metrics().total_trades, 2);
    EXPECT_EQ(combo_rows(*panel->open_note_combo()), QStringList({"Select All", "Unselect All", "blank", "A", "B"}));
    tick_row(*panel->open_note_combo(), QStringLiteral("B"));
    engine.restore_trade(test::trade(3.0, day(3), QStringLiteral("B")));
    panel->follow_history();
    EXPECT_EQ(fetches, 2);
    // The refill has to carry the tick on B over to the new rows. Of the three trades, the loss of
    // 4 and the new gain of 3 belong to B; without the tick the total would be 3.
    EXPECT_EQ(panel->current_metrics().total_trades, 2) << "the two trades of B";
    panel->hide();
    engine.restore_trade(test::trade(1.0, day(4), QStringLiteral("C")));
    panel->follow_history();
    EXPECT_EQ(fetches, 2);
    // Still the two bulk rows, "blank", A and B. The note C of the trade booked while the page was
    // hidden has not been added.
    EXPECT_EQ(combo_rows(*panel->open_note_combo()).size(), 5);
}

// Everything the page shows, as text: the cards, the filters' rows with their ticks and what
// they hide, every cell of the table with its look and span, the per-note table's rows, header
// and cells with their looks, and the
// curve's drawn data.
QStringList page_view(const StatsPanel& page) {
    // Each line names its place, so when two pages differ the first unequal line tells where. Both
    // pages are read by this same function; a look that is not written out here is not compared.
    QStringList out;
    for (const StatsCardWidgets& c : page.stats_cards())
        out.push_back(QStringLiteral("card %1: %2 | %3 | %4").arg(c.key, c.value->text(), c.hint->text(), c.value->styleSheet()));
    for (const CheckableComboBox* combo : {page.open_note_combo(), page.close_note_combo()}) {
        // The tick is read from the model and the hiding from the view, since the two are kept
        // apart: a hidden row can still be ticked.
        auto* list = qobject_cast<QListView*>(combo->view());
        auto* model = qobject_cast<QStandardItemModel*>(combo->model());
        for (int r = 0; r < combo->count(); ++r)
            out.push_back(QStringLiteral("filter %1 | %2 | %3")
                              .arg(combo->itemData(r, Qt::UserRole).toString())
                              .arg(int(model->item(r)->checkState()))
                              .arg(list->isRowHidden(r)));
        out.push_back(QStringLiteral("filter text ") + combo->currentText());
    }
    const QTableWidget* table = page.stats_table();
    // An emptied table keeps the columns of its last figures (a page never filled has two).
    out.push_back(table->rowCount() == 0 ? QStringLiteral("no rows")
                                         : QStringLiteral("rows %1 columns %2").arg(table->rowCount()).arg(table->columnCount()));
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->columnSpan(row, 0) > 1) out.push_back(QStringLiteral("row %1 spans, height %2").arg(row).arg(table->rowHeight(row)));
        for (int column = 0; column < table->columnCount(); ++column) {
            if (const QTableWidgetItem* item = table->item(row, column)) {
                // A colour that was never set is written as "-", so it can be told from one that
                // was set to the same colour as the default.
                const QVariant fg = item->data(Qt::ForegroundRole);
                const QVariant bg = item->data(Qt::BackgroundRole);
                out.push_back(QStringLiteral("(%1,%2) %3 | %4 | %5 | %6 | %7 | %8")
                                  .arg(row)
                                  .arg(column)
                                  .arg(item->text(), fg.isValid() ? fg.value<QBrush>().color().name() : QStringLiteral("-"))
                                  .arg(item->font().toString(),
                                       bg.isValid() ? bg.value<QBrush>().color().name() : QStringLiteral("-"))
                                  .arg(item->data(Qt::TextAlignmentRole).toInt())
                                  .arg(int(item->flags())));
            }
            // The per-note table and the plot are widgets set into a cell, not items, so they are
            // read in addition to whatever item the cell has.
            QWidget* widget = table->cellWidget(row, column);
            if (auto* notes = qobject_cast<QTableWidget*>(widget)) {
                out.push_back(QStringLiteral("notes (%1,%2) rows %3 columns %4 | %5")
                                  .arg(row)
                                  .arg(column)
                                  .arg(notes->rowCount())
                                  .arg(notes->columnCount())
                                  .arg(notes->styleSheet()));
                // The width of the first column is written as -1, which keeps it out of the
                // comparison. The other widths have to match.
                for (int c = 0; c < notes->columnCount(); ++c)
                    out.push_back(QStringLiteral("notes header %1 %2 | width %3")
                                      .arg(c)
                                      .arg(notes->horizontalHeaderItem(c) ? notes->horizontalHeaderItem(c)->text() : QString())
                                      .arg(c == 0 ? -1 : notes->columnWidth(c)));
                for (int r = 0; r < notes->rowCount(); ++r)
                    for (int c = 0; c < notes->columnCount(); ++c) {
                        const QTableWidgetItem* cell = notes->item(r, c);
                        const QVariant fg = cell ? cell->data(Qt::ForegroundRole) : QVariant();
                        out.push_back(QStringLiteral("notes (%1,%2) %3 | %4 | %5")
                                          .arg(r)
                                          .arg(c)
                                          .arg(cell ? cell->text() : QStringLiteral("<none>"),
                                               fg.isValid() ? fg.value<QBrush>().color().name() : QStringLiteral("-"))
                                          .arg(cell ? cell->data(Qt::TextAlignmentRole).toInt() : -1));
                    }
            } else if (auto* chart = qobject_cast<plot::PlotWidget*>(widget)) {
                QStringList drawn;
                // Plot items are graphics items, so their kind is found with dynamic_cast. Items
                // of other kinds, such as axes, add nothing to the view.
                for (QGraphicsItem* item : chart->scene()->items()) {
                    // An item that is kept but hidden looks the same to a user as one that was
                    // never made, and must not make the pages differ.
                    if (!item->isVisible()) continue;
                    QStringList points;
                    if (auto* curve = dynamic_cast<plot::CurveItem*>(item)) {
                        const auto [x, y] = curve->getData();
                        for (qsizetype i = 0; i < x.size(); ++i) points.push_back(QStringLiteral("%1:%2").arg(x[i]).arg(y[i]));
                        drawn.push_back(QStringLiteral("curve ") + points.join(' '));
                    } else if (auto* dots = dynamic_cast<plot::ScatterItem*>(item)) {
                        for (const plot::Spot& spot : dots->points())
                            points.push_back(QStringLiteral("%1:%2").arg(spot.pos.x()).arg(spot.pos.y()));
                        drawn.push_back(QStringLiteral("dots %1 ").arg(dots->style().brush.color().name()) + points.join(' '));
                    } else if (auto* fill = dynamic_cast<plot::FillBetweenItem*>(item)) {
                        for (const QPointF& p : fill->polygon()) points.push_back(QStringLiteral("%1:%2").arg(p.x()).arg(p.y()));
                        drawn.push_back(QStringLiteral("fill ") + points.join(' '));
                    }
                }
                // The scene lists its items by stacking order, which can depend on when they were
                // added. Sorting leaves only what is drawn to be compared.
                drawn.sort();
                out.push_back(QStringLiteral("plot (%1,%2) height %3").arg(row).arg(column).arg(chart->height()));
                out += drawn;
            }
        }
    }
    return out;
}

// The page over a desk it follows, computing as the window's page does (no metrics seam).
struct FollowingPage : ::testing::Test {
    TradingDesk desk{QStringLiteral("XAUUSD")};
    FakeStatsServices services;
    QWidget window;
    // Works on the engine inside the desk, so bookings made through engine() are what the page has
    // to follow. The desk is declared first and outlives the panel.
    StatsPanel* panel = new StatsPanel(test::engine_of(desk), services, &window);

    void SetUp() override { set_ui_language(QStringLiteral("vi")); }
    TradingSystem& engine() { return test::engine_of(desk); }
    // Waits until the page shows the desk's records as they are, with no computation under way (a
    // computation that is dropped ends without a refresh).
    ::testing::AssertionResult settle() {
        // qWaitFor() keeps running the event loop, which a result needs in order to reach the
        // page. A plain sleep would hold up the very refresh it waits for.
        if (QTest::qWaitFor([this] { return test::StatsPanelSeam::settled(*panel); }, 20000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the page never caught up with the desk";
    }
};

// Random bookings (trades with and without notes and challenge tags, deposits, withdrawals, two
// at once, a whole list put back), ticks in the filters between them, and "Cập nhật thống kê"
// pressed while the page computes a booking (before the computation begins, or after it ended and
// before the page heard of it): once the page following the desk has said it refreshed, it shows
// exactly what a page built afresh over the same records and ticks shows, and the curve is drawn
// by the plot it had and the notes by the table it had.
TEST_F(FollowingPage, FollowedBookingsShowWhatAFreshPageShows) {
    panel->follow_desk(desk);
    // A hidden page does not follow its history, so the window has to be shown before the first
    // booking.
    window.show();
    // More than three notes of a kind: the per-note row grows with them.
    const char* open_notes[] = {"", "A", "B", "C", "D", "In Progress"};
    const char* close_notes[] = {"", "X", "Y", "Z", "W", "Completed"};
    // Fixed seeds make each run the same, and the two traces name the seed and step of a failure,
    // which is enough to repeat it.
    for (const unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const auto chance = [&random](int percent) { return int(random() % 100) < percent; };
        // The remainder runs from 0 to 20000, so the amounts lie between -100.00 and 100.00 in
        // whole cents.
        const auto money = [&random] { return double(int(random() % 20001) - 10000) / 100.0; };
        // QPointers become null by themselves when the widget is deleted. They can be kept over
        // many steps without pointing at a plot or table that no longer exists.
        QPointer<plot::PlotWidget> plot;
        QPointer<QTableWidget> notes;
        int minute = 0;
        const auto book = [&] {
            // Moves on by 1 to 5 minutes for each booking and never back, so no two bookings of a
            // seed share a time, and the trade ids made from it are unique as well.
            minute += 1 + int(random() % 5);
            if (chance(70)) {
                ClosedTradeRecord t = test::trade(money(), day(0, 0, minute), QString::fromUtf8(open_notes[random() % std::size(open_notes)]));
                t.close_note = QString::fromUtf8(close_notes[random() % std::size(close_notes)]);
                // Tags some trades as challenge trades by adding to their note, which takes them
                // out of the ordinary equity curve.
                if (chance(15)) t.open_note = t.open_note.value_or(QString()) + QStringLiteral(" ([Fund])");
                t.real_close_time = day(0, 0, minute);
                t.trade_id = QStringLiteral("T%1").arg(minute);
                engine().restore_trade(t);
            } else {
                // Deposits are between 500 and 600. Withdrawals take at most 100.
                FundingRecord entry = test::funding(chance(70) ? 500.0 + std::abs(money()) : -std::abs(money()), day(0, 0, minute));
                entry.real_time = day(0, 0, minute);
                engine().restore_funding_record(entry);
            }
        };
        // The same page goes on from seed to seed, with whatever ticks it has by then. Only the
        // records start over, with one deposit and no trades.
        engine().replace_trade_history({});
        engine().replace_funding_history({test::funding(1000.0, day(0))});
        for (int step = 0; step < 30; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            // 0: no press; 1: pressed before the computation begins; 2: after it ended unheard.
            const int press = chance(30) ? 1 + int(random() % 2) : 0;
            // Holds back background work so that the button can be pressed at a chosen moment. It
            // has to be in place before the booking, or the computation might be over before the
            // press.
            std::optional<test::HeldPool> held;
            if (press) held.emplace();
            const int kind = int(random() % 100);
            // Only with more than two trades, so the lists have notes to choose from. Earlier in
            // the run these steps turn into ordinary bookings.
            if (kind < 10 && engine().trade_history().size() > 2) {
                // The trader ticks a note of either filter before the next booking.
                CheckableComboBox* combo = chance(50) ? panel->open_note_combo() : panel->close_note_combo();
                // Rows 0 and 1 are the bulk rows, so the choice starts at 2. std::max keeps the
                // divisor at 1 or more when the list has nothing beyond them.
                tick_row(*combo, combo->itemData(2 + int(random() % std::max(1, combo->count() - 2)), Qt::UserRole).toString(),
                         chance(70));
                book();
            } else if (kind < 20 && engine().trade_history().size() > 2) {
                // A list put back whole, one trade shorter.
                std::vector<ClosedTradeRecord> kept = engine().trade_history();
                kept.erase(kept.begin() + std::ptrdiff_t(random() % kept.size()));
                engine().replace_trade_history(std::move(kept));
            } else if (kind < 35) {
                // Two bookings with no event loop between them, so the page may hear of the second
                // before it has dealt with the first.
                book();
                book();
            } else {
                book();
            }
            if (press) {
                ASSERT_TRUE(QTest::qWaitFor([&] { return test::StatsPanelSeam::computing(*panel); }, 20000))
                    << "the booking started no computation";
                // No events run between this release and the click. The result may be ready, but
                // the page has not been told of it when the button is pressed. In the other case
                // the click comes first and the work is let go after it.
                if (press == 2) held->release();
                panel->update_filter_btn()->click();
                held->release();
            }
            ASSERT_TRUE(settle());

            // Declared before the panel, so the panel is destroyed first and takes itself out of
            // its parent. The other way round the window would delete an object that lives on the
            // stack.
            QWidget fresh_window;
            StatsPanel fresh(engine(), services, &fresh_window);
            fresh.refresh_note_filters();
            // Ticks are carried over by key and not by row number, and only after the refill,
            // since the rows to tick must exist by then.
            for (const auto& [from, to] : {std::pair{panel->open_note_combo(), fresh.open_note_combo()},
                                           std::pair{panel->close_note_combo(), fresh.close_note_combo()}})
                for (const QVariant& key : from->get_selected_items()) tick_row(*to, key.toString());
            // Computes at once for the ticks, as the update button does, so there is nothing to
            // wait for on this page.
            fresh.on_update_stats_with_filter();
            const QStringList followed = page_view(*panel);
            const QStringList built = page_view(fresh);
            // Runs to the end of the longer list. value() gives an empty text past the end, so a
            // missing line shows as a difference with its number instead of reading out of range.
            for (qsizetype i = 0; i < std::max(followed.size(), built.size()); ++i)
                ASSERT_EQ(followed.value(i).toStdString(), built.value(i).toStdString()) << "line " << i;

            plot::PlotWidget* shown = nullptr;
            QTableWidget* shown_notes = nullptr;
            // Both widgets sit in column 0, but their rows move with the number of grid lines, so
            // all rows are searched.
            for (int row = 0; row < panel->stats_table()->rowCount(); ++row) {
                if (auto* chart = qobject_cast<plot::PlotWidget*>(panel->stats_table()->cellWidget(row, 0))) shown = chart;
                if (auto* table = qobject_cast<QTableWidget*>(panel->stats_table()->cellWidget(row, 0))) shown_notes = table;
            }
            // Compared only when an earlier one still exists and one is on show now; a step
            // without a curve has nothing to compare.
            if (plot && shown) {
                EXPECT_EQ(shown, plot.data()) << "the curve's plot is made once";
            }
            if (notes && shown_notes) {
                EXPECT_EQ(shown_notes, notes.data()) << "the per-note table is made once";
            }
            // A step that shows no plot leaves the old pointer in place, so a widget that was put
            // aside and comes back later is still recognised.
            if (shown) plot = shown;
            if (shown_notes) notes = shown_notes;
        }
    }
}

TEST_F(PanelPage, ReportButtonWritesTheReportAndTellsWhere) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Message {
        QWidget* parent;
        QString title;
        QString text;
    };
    std::vector<Message> messages;
    // Takes the place of the message box, so no modal box stops the test and each message can be
    // read afterwards, parent included.
    panel->message_box = [&messages](QWidget* parent, const QString&, const QString& title, const QString& text) {
        messages.push_back({parent, title, text});
    };
    // Trades exist but no statistics have been computed yet. The report depends on the page's
    // current metrics, so the user is asked for those first.
    two_trades();
    panel->show_trade_diagnosis();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, QString::fromUtf8("Chưa có dữ liệu"));
    EXPECT_EQ(messages[0].parent, &window);
    EXPECT_FALSE(panel->last_report_path().has_value());

    panel->update_stats(true, {});
    panel->report_chart_library = QString();
    const QString app_dir = dir.path() + "/app";
    QDir().mkpath(app_dir);
    services.program_dir = app_dir;
    services.working_dir = dir.path() + "/work";
    std::vector<QUrl> opened;
    // False stands for a browser that did not start. The address is recorded all the same, to
    // check that exactly the written file was to be opened.
    panel->open_report_url = [&opened](const QUrl& url) {
        opened.push_back(url);
        return false;
    };
    messages.clear();
    panel->show_trade_diagnosis();
    // Stops the test here if no report was written; the next line would otherwise read an optional
    // without a value.
    ASSERT_TRUE(panel->last_report_path().has_value());
    const QString path = *panel->last_report_path();
    // No data file is set, so the name carries "Replay". The folder is under the program folder,
    // which is tried first.
    EXPECT_TRUE(path.startsWith(app_dir + "/BaoCao/Master_Report_Replay_")) << path.toStdString();
    EXPECT_TRUE(QFileInfo(path).isAbsolute());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(path));
    // No browser started: the page's line tells where the report is, and no box stands over it.
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(panel->report_line()->text(), QString::fromUtf8("Báo cáo đã lưu tại: ") + path);
    QFile report(path);
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    EXPECT_TRUE(report.readAll().startsWith("<!doctype html><html lang=\"vi\">"));

    // A program folder that cannot hold the report folder: the working folder's is used, under
    // the loaded file's name.
    QFile blocker(dir.path() + "/ro");
    // An ordinary file where a folder is expected. No folder can be made below it, whatever rights
    // the test runs with, which taking away write permission would not ensure.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    services.program_dir = dir.path() + "/ro";
    services.data_file = QStringLiteral("/data/EURUSD_2023-01.parquet");
    panel->open_report_url = [](const QUrl&) { return true; };
    messages.clear();
    panel->show_trade_diagnosis();
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(panel->last_report_path()->startsWith(services.working_dir + "/BaoCao/Master_Report_EURUSD_2023-01_"))
        << panel->last_report_path()->toStdString();
    EXPECT_EQ(panel->report_line()->text(), QString::fromUtf8("Báo cáo đã lưu tại: ") + *panel->last_report_path());

    // Neither folder can be used: the warning with the reason, and the last path kept.
    const QString kept = *panel->last_report_path();
    // Now both places point below the same ordinary file, so the fallback fails too.
    services.working_dir = dir.path() + "/ro";
    panel->show_trade_diagnosis();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, QString::fromUtf8("Không tạo được báo cáo"));
    EXPECT_TRUE(messages[0].text.startsWith(QString::fromUtf8("Không tạo được thư mục báo cáo: "))) << messages[0].text.toStdString();
    // A failed attempt must not clear the path or replace it with that of a report that was never
    // written.
    EXPECT_EQ(panel->last_report_path(), kept);
}

// Every report has a name of its own, so a write cut at its rename would leave its temporary for
// ever: the next report clears the temporaries the report writer left under report names, and
// nothing else in the folder.
TEST_F(PanelPage, AReportClearsTheTemporariesOfInterruptedReports) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    two_trades();
    panel->update_stats(true, {});
    panel->report_chart_library = QString();
    panel->open_report_url = [](const QUrl&) { return true; };
    services.program_dir = dir.path();
    const QString folder = dir.path() + "/BaoCao";
    ASSERT_TRUE(QDir().mkpath(folder));
    // The names have a dot in front, a full report name with its date and time, ".html.", six
    // letters or digits and ".tmp". Both are cleared, one named after a replay and one after a
    // data file.
    const QStringList stale{
        ".Master_Report_Replay_20240101_090000_000000.html.Ab12Cd.tmp",
        ".Master_Report_EURUSD_2023-01_20240102_090000_123456.html.zZ9900.tmp",
    };
    // Each name misses the pattern in one respect: no temporary at all, a different target, five
    // characters instead of six, something after ".tmp", or a report name without date and time.
    // Deleting any of them would lose a file that is not the report writer's to delete.
    const QStringList others{
        "Master_Report_Replay_20240101_090000_000000.html",         // a report
        ".history.csv.Ab12Cd.tmp",                                  // another writer's target
        ".Master_Report_Replay_20240101_090000_000000.html.Ab12C.tmp",  // not this writer's name
        ".Master_Report_Replay_20240101_090000_000000.html.Ab12Cd.tmp.keep",
        ".Master_Report_notes.html.Ab12Cd.tmp",                     // not a report's name
        "notes.txt",
    };
    for (const QString& name : stale + others) {
        QFile file(folder + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("left over");
    }
    panel->show_trade_diagnosis();
    ASSERT_TRUE(panel->last_report_path().has_value());
    QStringList expected = others;
    expected << QFileInfo(*panel->last_report_path()).fileName();
    expected.sort();
    // Hidden files have to be asked for, because the names that begin with a dot would otherwise
    // be left out and the check would pass without looking at them.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
}

// A report's write killed after its temporary holds every byte leaves that temporary in the
// report folder. The next report's write clears it before it writes its own, so no temporary of
// the report writer stays once that write has ended: put in place, or refused by a full disk
// (which the killed temporary only fills further). Nothing else in the folder goes.
TEST_F(PanelPage, AKillWhileAReportIsWrittenLeavesNoTemporaryOnceTheNextReportsWriteHasEnded) {
    two_trades();
    panel->update_stats(true, {});
    panel->report_chart_library = QString();
    panel->open_report_url = [](const QUrl&) { return true; };
    std::vector<QString> refusals;
    panel->message_box = [&refusals](QWidget*, const QString&, const QString& title, const QString&) {
        refusals.push_back(title);
    };
    // The clearing has to happen before the new write, so it must show whether that write succeeds
    // or not.
    for (const bool disk_full : {false, true}) {
        SCOPED_TRACE(disk_full ? "the next report refused by a full disk" : "the next report written");
        // A new folder for each pass, so nothing written in the first can be mistaken for
        // something the second left behind.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        services.program_dir = dir.path();
        const QString folder = dir.path() + "/BaoCao";
        ASSERT_TRUE(QDir().mkpath(folder));
        const QStringList others{".history.csv.Ab12Cd.tmp", "Master_Report_Replay_20240101_090000_000000.html", "notes.txt"};
        for (const QString& name : others) test::write_file(folder + "/" + name, "kept");

        QProcess writer;
        // A separate program writes a report to this path and stops part-way. It has to be another
        // process, because the test could not kill itself and look at the result.
        writer.start(QStringLiteral(REPORT_WRITE_HOLDER), {folder + "/Master_Report_data_20240301_120009_000440.html"});
        ASSERT_TRUE(writer.waitForStarted(5000));
        // The word on its output says that it has reached the point to be killed at. Killing it
        // earlier could leave no temporary, and the test would check nothing.
        ASSERT_TRUE(writer.waitForReadyRead(10000));
        ASSERT_EQ(writer.readAllStandardOutput().trimmed(), QByteArray("writing"));
        // kill() gives the process no chance to tidy up, unlike a request to end.
        writer.kill();
        ASSERT_TRUE(writer.waitForFinished(5000));
        const QStringList killed = QDir(folder).entryList({".Master_Report_*.tmp"}, QDir::Files | QDir::Hidden);
        // Confirms the starting point: exactly one temporary was left.
        ASSERT_EQ(killed.size(), 1) << killed.join(", ").toStdString();

        refusals.clear();
        // Only files directly in the report folder meet the full disk; writes anywhere else go
        // through.
        if (disk_full)
            set_write_fault([folder](const QString& path) { return QFileInfo(path).absolutePath() == folder ? ENOSPC : 0; });
        panel->show_trade_diagnosis();
        // The fault applies to the whole program, so it is lifted right after the one call it is
        // meant for and before any check can end the test.
        set_write_fault({});
        QStringList expected = others;
        if (disk_full) {
            // The refused write adds nothing to the expected files: neither a report nor a
            // temporary of its own may stay, and the killed one must be gone as well.
            EXPECT_EQ(refusals, std::vector<QString>{QString::fromUtf8("Không tạo được báo cáo")});
        } else {
            ASSERT_TRUE(panel->last_report_path().has_value());
            EXPECT_TRUE(refusals.empty());
            expected << QFileInfo(*panel->last_report_path()).fileName();
        }
        expected.sort();
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    }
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
    // Ticks through the model, so the itemChanged connections made in SetUp() run the narrowing,
    // as they do on the page.
    auto* model = qobject_cast<QStandardItemModel*>(combo.model());
    for (int r = 0; r < combo.count(); ++r)
        if (combo.itemData(r, Qt::UserRole).toString() == key) model->item(r)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// Only the two notes matter to the filters, so the trade has no time, profit or id.
ClosedTradeRecord noted(const char* open, const char* close) {
    ClosedTradeRecord t;
    t.open_note = QString::fromUtf8(open);
    t.close_note = QString::fromUtf8(close);
    return t;
}

struct Filters : ::testing::Test {
    CheckableComboBox open;
    CheckableComboBox close;
    // The second trade has spaces around its note and must fall under the same row "A" as the
    // first. It was closed without a note, so A goes with both X and "blank".
    std::vector<ClosedTradeRecord> trades{noted("A", "X"), noted(" A ", ""), noted("B", "Y")};
    void SetUp() override {
        for (const char* e : {"All", "blank", "In Progress", "Pending"}) open.addItem(QString::fromLatin1(e));
        for (const char* e : {"All", "blank", "Completed", "Cancelled"}) close.addItem(QString::fromLatin1(e));
        // Does the page's wiring by hand. The flag tells which side was ticked: true for the open
        // notes, false for the close notes. The trades are passed by address, so those a test adds
        // later are seen too.
        QObject::connect(qobject_cast<QStandardItemModel*>(open.model()), &QStandardItemModel::itemChanged,
                         [this] { sync_note_filter(&open, &close, true, &trades); });
        QObject::connect(qobject_cast<QStandardItemModel*>(close.model()), &QStandardItemModel::itemChanged,
                         [this] { sync_note_filter(&close, &open, false, &trades); });
    }
};

TEST_F(Filters, RefillOrdersNotesAndCarriesTicks) {
    tick(open, QStringLiteral("All"));
    tick(close, QStringLiteral("blank"));
    // Lower case is a different note from "A" and gets a row of its own.
    trades.push_back(noted("a", "Z"));
    trades.push_back(noted("\xF0\x9F\x98\x87 x", ""));  // above U+FFFF
    trades.push_back(noted("\xEF\xBC\xA1", ""));        // U+FF21
    refresh_note_filters(&open, &close, &trades);
    // The rows are in the order of Unicode code points. U+1F607 comes after U+FF21, though in
    // UTF-16 its first unit is D83D and a comparison by units would put it before. "blank" is
    // listed even though none of these trades was opened without a note.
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
    // An empty history leaves the lists as they were instead of emptying them.
    refresh_note_filters(&open, &close, &none);
    EXPECT_EQ(rows_of(open), before);
}

TEST_F(Filters, TickingNarrowsTheOtherList) {
    refresh_note_filters(&open, &close, &trades);
    tick(open, QStringLiteral("A"));
    // A stands for the trades closed with X and without a note; Y belongs to B only, so its row is
    // hidden.
    EXPECT_EQ(rows_of(close, true), (QStringList{"Select All", "Unselect All", "blank", "X"}));
    tick(close, QStringLiteral("Y"));  // hidden, and still ticked
    EXPECT_EQ(close.get_selected_items(), (QVariantList{QStringLiteral("Y")}));
    tick(open, QStringLiteral("Unselect All"));
    // With no tick left on the open side nothing narrows the close list, and the rows shown are
    // all its rows.
    EXPECT_EQ(rows_of(close, true), rows_of(close));
}

TEST(NoteFilterValues, SelectionToFilter) {
    // No value means no filtering, and that is the answer for an empty selection as well as for
    // one that contains "All", whatever else is ticked. "blank" becomes the empty note, which is a
    // real filter: it lets through only trades without a note.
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
    // Brings in the SELL box, whose labels would not be seen with the shared record. The start
    // date and the extra feeling below likewise reach texts the other tests leave out.
    m.sell_trades = 2;
    m.start_date = QStringLiteral("2024-01-01 00:00");
    m.emotion_stats.push_back({QString::fromUtf8("Không có"), EmotionStatsRow{1, 10.0, 1, 0, 100.0}});
    // Set before anything is built, because texts are translated when they are made and not when
    // they are read.
    set_ui_language(QStringLiteral("en"));
    build(m);
    CardParts page;
    page.render(m);
    QStringList shown;
    for (int r = 0; r < table.rowCount(); ++r)
        for (int c = 0; c < 4; ++c)
            if (table.item(r, c)) shown.push_back(table.item(r, c)->text());
    for (const StatsCardWidgets& card : page.cards) shown << card.value->text() << card.hint->text();
    // An empty record and then an error put the cards into their two other states, each with a
    // hint of its own. The first card is enough, since those hints are the same on all six.
    page.render({});
    shown << page.cards.front().hint->text();
    page.render({}, QStringLiteral("boom"));
    shown << page.cards.front().hint->text();
    // Put back before the checks, and the texts were copied by then, so the outcome does not
    // depend on the language any more.
    set_ui_language(QStringLiteral("vi"));
    for (const QString& text : shown) EXPECT_FALSE(detail::has_vietnamese_letter(text)) << text.toStdString();
}

}  // namespace
}  // namespace tessaro
