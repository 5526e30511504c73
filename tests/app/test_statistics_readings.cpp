// Small trade lists worked by hand, each read the way a trader reads it: the statistics record,
// the statistics page's rows and cards, the master report and the CSV export. Expectancy by side,
// sides without trades, risk against the balance before the trade, figures that have no value,
// infinite ratios, funding that is no drawdown, stop-out batches and events at one moment, stops
// the engine closed, the first of two equal falls, the direction bias.

#include "app/statistics/stats_blocks.h"
#include "reports/history_csv.h"
#include "reports/master_report.h"
#include "support/ui_language.h"
#include "trading/constants.h"
#include "trading/currency_converter.h"
#include "trading/metrics_fixtures.h"

#include <QRegularExpression>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tessaro {
namespace {

using test::day;
using test::funding;

// Decodes the literal as UTF-8, so Vietnamese labels and signs such as ∞ compare as characters
// with the QStrings the readers produce.
QString u(const char* text) { return QString::fromUtf8(text); }

// A trade opened at 100 with 0.01 lot of 100 000 units: every 0.001 of price is 1 USD.
ClosedTradeRecord priced(const char* side, double close_price, std::optional<double> stop, std::optional<double> target,
                         DateTime close_time) {
    // QByteArray compares the characters; comparing two const char* would compare addresses.
    // Anything other than "buy" is priced as a sell.
    const bool buy = QByteArray(side) == "buy";
    // The profit is derived from the close price, so the money and the price agree. A buy closed
    // at 99.9 gets (99.9 - 100) * 1000 = -100 USD; a sell closed at 99.995 gets (100 - 99.995) *
    // 1000 = +5 USD.
    ClosedTradeRecord t = test::trade(((buy ? close_price - 100.0 : 100.0 - close_price) * 1000.0), close_time, {}, side);
    t.close_price = close_price;
    // Stop and target are assigned even when empty, so nullopt means the trade has none, whatever
    // the fixture put there.
    t.stop_loss = stop;
    t.take_profit = target;
    return t;
}

// For readings where only side, profit and time matter. Prices, stop and target stay as the
// fixture made them, so use priced() where a risk or a reward is to be worked out.
ClosedTradeRecord plain(const char* side, double profit, DateTime close_time) {
    return test::trade(profit, close_time, {}, side);
}

// Takes the trade by value and returns the changed copy, so it can wrap priced() inside a list.
// The note is what marks a close as the engine's; a trade from priced() alone stands for one the
// trader closed.
ClosedTradeRecord closed_with(ClosedTradeRecord trade, const char* close_note) {
    trade.close_note = QString::fromUtf8(close_note);
    return trade;
}

// One case: the trades and funding go in, and the five lists below hold what each reader must show
// for them. An empty list means that reader is not checked in this case. The rows are filled by
// position, so a new or moved field shifts each initializer in readings().
struct Reading {
    // Printed with a failure to tell which case it came from, so it states the rule being checked.
    const char* name;
    std::vector<ClosedTradeRecord> trades;
    std::vector<FundingRecord> funding;
    // "None" is an expected text here: the key must be present in the record and hold no value. A
    // key that is absent fails the test instead.
    std::vector<std::pair<const char*, const char*>> record;  // key, printed value
    // Labels must match exactly, including the three leading spaces that rows for one side carry.
    std::vector<std::pair<const char*, const char*>> panel;   // grid label, value
    std::vector<std::pair<const char*, const char*>> cards;   // card key, value
    // Each piece is searched for on its own, so their order is not checked. Keep enough markup
    // around a figure to tie it to its place; a bare "—" would match many spots.
    std::vector<const char*> report;                          // pieces of the report's HTML
    // A piece that runs over several \r\n pins neighbouring lines and their order, which ties a
    // repeated label such as "Profit Factor" to its side.
    std::vector<const char*> csv;                             // pieces of the CSV text
};

// Three buys with one batch id and one close time, each losing (100 - 99.8) * 1000 = 200 USD. From
// 1000 the equity must go to 400 in a single step. Each risk is 200 / 1000 = 20%; taken one after
// another, the later two would be 200 / 800 = 25% and 200 / 600 = 33.3%.
std::vector<ClosedTradeRecord> batch_of_three() {
    std::vector<ClosedTradeRecord> trades;
    for (int i = 0; i < 3; ++i) {
        // Stop and close are the same price, so the planned risk and the actual loss are both 200.
        ClosedTradeRecord t = priced("buy", 99.8, 99.8, std::nullopt, day(1));
        t.stopout_batch_id = QStringLiteral("B1");
        trades.push_back(t);
    }
    return trades;
}

// Five losses of 10 USD noted as stop hits, then a loss of 5 closed at 99.995, above its stop of
// 99.99, without the note. All six lost with a stop set, but only five hit it: 5 / 6 = 83.3%, and
// the early exit is 1 / 6 = 16.7%.
std::vector<ClosedTradeRecord> five_stops_and_an_early_close() {
    std::vector<ClosedTradeRecord> trades;
    for (int d = 1; d <= 5; ++d) trades.push_back(closed_with(priced("buy", 99.99, 99.99, std::nullopt, day(d)), CLOSE_NOTE_HIT_SL));
    trades.push_back(priced("buy", 99.995, 99.99, std::nullopt, day(6)));
    return trades;
}

// The order matters: the English test below picks the two winning buys as element 4 and the
// stop-out batch as element 8. Add new cases at the end, or change those indexes too. Expected
// texts are in Vietnamese, so the interface language must be Vietnamese when they are checked.
std::vector<Reading> readings() {
    // Some figures worked through. Withdrawal: 1000, 1010, 610, 605, so the fall is 5 / 610 =
    // 0.82%, not measured from 1010. Equal falls: 100.10 / 1000 = 10.01% counts, not 100.10 /
    // 1571.84 = 6.37% after the deposit. Deposit and close at one second: the stop risks 150 of
    // 1500 = 10%, where the reverse order would give 15%. Lost account: 1000 of 1000, then 10 of
    // the newly deposited 10, so both risks are 100%.
    return {
        {"two SELLs: expectancy is the side's mean result, a side without trades has no verdict",
         {plain("sell", 10.0, day(1)), plain("sell", -5.0, day(2))},
         {funding(1000.0, day(0))},
         {{"buy_trades", "0"}, {"buy_profit_factor", "None"}, {"buy_win_rate", "None"}, {"buy_avg_rr", "None"},
          {"sell_profit_factor", "2.0"}, {"sell_win_rate", "50.0"}},
         {{"   Profit Factor SELL", "2.00"}, {"   Tỷ lệ thắng SELL", "50.00%"}},
         {},
         {"Buy Expectancy: <span style=\"color:#1E874B;\">—</span> | Sell: <span style=\"color:#E22E1C;\">+2.50 $</span>",
          "Bias %:</span> <b style=\"color:#647677;\">—</b>", "→ Diff:— – —</small>", "<small style=\"color:#697576;\">→ —</small>",
          "<tr><td>Số lệnh</td><td>0</td><td>2</td><td style=\"color:#5B6B6C;\">—</td>",
          "<b>→ —</b> <span style=\"color:#99A9AA;\">[— bias]</span>", "labels: ['Buy Bias', 'Sell Bias', 'Balanced'], datasets: [{data: [0, 0, 0]",
          "<td>Profit Factor</td><td>—</td><td>2.00x</td><td>—</td>",
          "<td>Win Rate</td><td>—</td><td>50.0%</td><td>—</td>",
          "<td>Expectancy</td><td>—</td><td>+2.50 $</td>",
          "<td>Streak Stability</td><td>W:0/L:0</td><td>W:1/L:1</td><td>—</td>"},
         {"→ BUY,\r\n   Tổng lệnh BUY,0\r\n   Tỷ lệ thắng,—\r\n", "   Profit Factor,—\r\n   Max Win Streak,0\r\n   Avg R:R,—\r\n"}},
        {"a stopped BUY that risked 100 of 1000: risk and reward against the balance before it",
         {priced("buy", 99.9, 99.9, 100.3, day(1))},
         {funding(1000.0, day(0))},
         {{"avg_risk_per_trade_pct", "10.0"}, {"avg_reward_per_trade_pct", "30.0"}, {"max_risk_single_trade_pct", "10.0"},
          {"buy_avg_risk_pct", "10.0"}, {"buy_avg_reward_pct", "30.0"}, {"avg_rr_ratio", "3.0"}},
         {{"Rủi ro trung bình mỗi lệnh (% vốn)", "10.000%"}, {"Lợi Nhuận kỳ vọng mỗi lệnh (% vốn)", "30.000%"},
          {"   Rủi ro trung bình BUY", "10.000%"}, {"   Reward trung bình BUY", "30.000%"}},
         {},
         {"TB Risk:</span> <b>10.00%</b>", "TB Reward:</span> <b>30.00%</b>", "RR quan sát: <b>3.00x</b>"},
         {"   Avg R:R,1:3.00\r\n"}},
        {"the whole account lost, then a small trade after a deposit: each risk against its own balance",
         {priced("buy", 99.0, 99.0, std::nullopt, day(1)), priced("buy", 100.01, 99.99, std::nullopt, day(3))},
         {funding(1000.0, day(0)), funding(10.0, day(2))},
         {{"max_risk_single_trade_pct", "100.0"}, {"avg_risk_per_trade_pct", "100.0"}, {"avg_reward_per_trade_pct", "None"}},
         {{"Lệnh rủi ro lớn nhất từng có (% vốn)", "100.000%"}, {"Rủi ro trung bình mỗi lệnh (% vốn)", "100.000%"},
          {"Lợi Nhuận kỳ vọng mỗi lệnh (% vốn)", "—"}, {"Tỷ lệ Lợi nhuận/rủi ro trung bình (R:R)", "—"}},
         {},
         {"TB Risk:</span> <b>100.00%</b>", "TB Reward:</span> <b>—</b>", "RR quan sát: <b>—</b>"},
         {}},
        {"a winning SELL closed by its trailing stop without a target: no risk, no reward, no R:R",
         {priced("sell", 99.995, 99.995, std::nullopt, day(1))},
         {funding(1000.0, day(0))},
         {{"sell_avg_risk_pct", "None"}, {"sell_avg_reward_pct", "None"}, {"sell_avg_rr", "None"},
          {"sell_max_risk_single_pct", "None"}, {"avg_risk_per_trade_pct", "None"}, {"capital_lost_to_sl_pct", "0.0"},
          {"hit_sl_count", "1"}},
         {{"   Rủi ro trung bình SELL", "—"}, {"   Reward trung bình SELL", "—"}, {"   R:R trung bình SELL", "—"},
          {"   Rủi ro lớn nhất 1 lệnh SELL", "—"}, {"Rủi ro trung bình mỗi lệnh (% vốn)", "—"},
          {"Lệnh rủi ro lớn nhất từng có (% vốn)", "—"}, {"Tổng vốn đã mất do dính SL (% vốn gốc)", "0.00%"}},
         {},
         {"TB Risk:</span> <b>—</b>", "<td>RR Ratio (Avg)</td><td>—</td><td>—</td><td>—</td>"},
         {"→ SELL,\r\n   Tổng lệnh SELL,1\r\n   Tỷ lệ thắng,100.00%\r\n", "   Max Win Streak,1\r\n   Avg R:R,—\r\n"}},
        {"two winning BUYs: infinite ratios read as infinite, the empty SELL side as missing",
         {plain("buy", 10.0, day(1)), plain("buy", 20.0, day(2))},
         {funding(1000.0, day(0))},
         {{"profit_factor", "inf"}, {"buy_profit_factor", "inf"}, {"sell_profit_factor", "None"}, {"sortino_ratio", "inf"},
          {"calmar_ratio", "inf"}, {"kelly_fraction", "None"}},
         {{"Hệ số lợi nhuận (Profit Factor)", "Vô hạn"}, {"Sortino Ratio (chỉ phạt downside)", "Vô hạn"},
          {"Calmar Ratio (lợi nhuận / max DD)", "Vô hạn"}, {"   Profit Factor BUY", "Vô hạn"},
          {"Kelly % tối ưu (vốn nên vào)", "—"}},
         {{"pf", "∞"}},
         {"<h3>Sortino quan sát</h3><p>Vô hạn</p>", "<h3>Calmar quan sát</h3><p>Vô hạn</p>",
          "Buy: <span style=\"color:#1E874B;\">Vô hạn</span> | Sell: <span style=\"color:#E22E1C;\">—</span>",
          "<td>Profit Factor</td><td>Vô hạn</td><td>—</td><td>—</td>"},
         {"Hệ số lợi nhuận (PF),Vô hạn\r\n", "→ BUY,\r\n   Tổng lệnh BUY,2\r\n   Tỷ lệ thắng,100.00%\r\n",
          "   Gross Loss,0.00 $\r\n   Profit Factor,Vô hạn\r\n", "   Gross Loss,0.00 $\r\n   Profit Factor,—\r\n"}},
        {"one break-even trade: no gain and no loss, no profit factor",
         {plain("buy", 0.0, day(1))},
         {funding(1000.0, day(0))},
         {{"profit_factor", "None"}, {"buy_profit_factor", "None"}},
         {{"Hệ số lợi nhuận (Profit Factor)", "—"}, {"   Profit Factor BUY", "—"}},
         {{"pf", "—"}},
         {"<td>Profit Factor</td><td>—</td><td>—</td><td>—</td>"},
         {"Hệ số lợi nhuận (PF),—\r\n"}},
        {"one winning trade: Kelly has no losing trade to weigh against",
         {plain("buy", 10.0, day(1))},
         {funding(1000.0, day(0))},
         {{"kelly_fraction", "None"}},
         {{"Kelly % tối ưu (vốn nên vào)", "—"}},
         {},
         {},
         {}},
        {"a withdrawal after a gain, then a small loss: the withdrawal is no drawdown",
         {plain("buy", 10.0, day(1)), plain("buy", -5.0, day(3))},
         {funding(1000.0, day(0)), funding(-400.0, day(2))},
         {{"max_drawdown", "5.0"}, {"max_drawdown_percent_original", "0.82"}, {"calmar_ratio", "1.0"},
          {"recovery_factor", "1.0"}},
         {{"Sụt giảm vốn lớn nhất toàn tài khoản (%)", "0.82%"}, {"Calmar Ratio (lợi nhuận / max DD)", "1.00"}},
         {{"drawdown", "0.82%"}},
         {"const drawdowns = [0, 0, 0, 0, 0.82];", "<h3>Ulcer Index</h3><p>0.37%</p>"},
         {"Max Drawdown,5.00 $\r\nMax Drawdown (%),0.82%\r\nCalmar Ratio,1.00\r\n"}},
        {"a stop-out batch of three: one step, one tooltip, each risk against the balance before the batch",
         batch_of_three(),
         {funding(1000.0, day(0))},
         {{"avg_risk_per_trade_pct", "20.0"}, {"max_risk_single_trade_pct", "20.0"}},
         {{"Rủi ro trung bình mỗi lệnh (% vốn)", "20.000%"}},
         {},
         {"const equity = [0, 1000, 400];", "\"Stop-out 3 lệnh: -600.00 $\""},
         {}},
        {"stops the engine closed, slipped in the trader's favour: stop and target hits, no early exit; the trader's own "
         "close above the stop is one",
         {closed_with(priced("buy", 99.905, 99.9, std::nullopt, day(1)), CLOSE_NOTE_HIT_SL),
          closed_with(priced("sell", 99.99, 99.995, std::nullopt, day(2)), CLOSE_NOTE_TRAILING_SL),
          closed_with(priced("buy", 100.29, std::nullopt, 100.3, day(3)), CLOSE_NOTE_HIT_TP),
          priced("buy", 99.95, 99.9, std::nullopt, day(4))},
         {funding(1000.0, day(0))},
         {{"hit_sl_count", "2"}, {"hit_sl_rate", "66.67"}, {"hit_tp_count", "1"}, {"hit_tp_rate", "100.0"},
          {"early_exit_sl_loss", "1"}, {"early_exit_tp_win", "0"}, {"capital_lost_to_sl_pct", "10.0"},
          {"trades_with_sl_lost", "2"}},
         {{"Dính đúng SL theo kế hoạch", "2 lệnh → 66.7%"}, {"Chạm đúng TP theo kế hoạch", "1 lệnh → 100.0%"},
          {"Tổng vốn đã mất do dính SL (% vốn gốc)", "10.00%"}, {"Có đặt SL nhưng vẫn thua", "2 lệnh (66.7%)"}},
         {},
         {"75.0% lệnh thoát đúng SL/TP", "Thua trước khi chạm SL:</span> <b>1</b> lệnh (25.0%)",
          "Thắng trước khi chạm TP:</span> <b>0</b> lệnh (0.0%)", "TỔNG: 1 lệnh → 25.0%",
          "<tr><td>Chạm SL được ghi nhận</td><td>2</td>", "<tr><td>Chạm TP được ghi nhận</td><td>1</td>",
          "<tr><td>Đóng trước SL/TP</td><td>1</td>", "Thống kê báo 2 lệnh chạm SL và 1 lệnh chạm TP."},
         {}},
        {"five stops the engine closed and a trader's close above its stop: six losses with a stop, one early exit",
         five_stops_and_an_early_close(),
         {funding(1000.0, day(0))},
         {{"hit_sl_count", "5"}, {"trades_with_sl_lost", "6"}, {"pct_sl_lost", "100.0"}, {"early_exit_sl_loss", "1"}},
         {{"Dính đúng SL theo kế hoạch", "5 lệnh → 83.3%"}, {"Có đặt SL nhưng vẫn thua", "6 lệnh (100.0%)"}},
         {},
         {"Thua trước khi chạm SL:</span> <b>1</b> lệnh (16.7%)"},
         {}},
        {"a fall of 100.10 before a deposit and the same fall after it: the first point's percent",
         {plain("buy", -100.10, day(1))},
         {funding(1000.0, day(0)), funding(571.84, day(2))},
         {{"max_drawdown", "100.1"}, {"max_drawdown_percent_original", "10.01"}, {"calmar_ratio", "-1.0"},
          {"recovery_factor", "-1.0"}},
         {{"Sụt giảm vốn lớn nhất toàn tài khoản (%)", "10.01%"}, {"Calmar Ratio (lợi nhuận / max DD)", "-1.00"},
          {"Recovery Factor (lợi nhuận / max DD)", "-1.00"}},
         {{"drawdown", "10.01%"}},
         {"<h3>Calmar quan sát</h3><p>-1.000</p>"},
         {"Max Drawdown,100.10 $\r\nMax Drawdown (%),10.01%\r\nCalmar Ratio,-1.00\r\nRecovery Factor,-1.00\r\n"}},
        {"the buys lost and the sells won: the bias follows the side that made money",
         {plain("buy", -28.74, day(1)), plain("sell", 22.58, day(2))},
         {funding(1000.0, day(0))},
         {{"buy_total_profit", "-28.74"}, {"sell_total_profit", "22.58"}},
         {},
         {},
         {"Bias %:</span> <b style=\"color:#E22E1C;\">-100.0%</b>", "→ Diff:100.0% – SELL</small>",
          "<small style=\"color:#697576;\">→ SELL BIAS MẠNH (Downtrend phù hợp)</small>",
          "<b>→ SELL BIAS MẠNH (Downtrend phù hợp)</b> <span style=\"color:#EF8A7F;\">[-100.0% bias]</span>",
          "labels: ['Buy Bias', 'Sell Bias', 'Balanced'], datasets: [{data: [0, 100, 0]"},
         {}},
        {"a break-even trade and a loss: the heavy-loss tail is infinite",
         {plain("buy", 0.0, day(1)), plain("buy", -5.0, day(2))},
         {funding(1000.0, day(0))},
         {},
         {},
         {},
         {"Cảnh báo đuôi lỗ nặng</span> (lỗ lớn nhất gấp Vô hạn lãi lớn nhất)"},
         {}},
        {"a deposit and a close at the same second: the deposit counts first on both curves",
         {priced("buy", 100.01, 99.85, std::nullopt, day(1))},
         {funding(1000.0, day(0)), funding(500.0, day(1))},
         {{"avg_risk_per_trade_pct", "10.0"}},
         {{"Rủi ro trung bình mỗi lệnh (% vốn)", "10.000%"}},
         {},
         {"const equity = [0, 1000, 1500, 1510];"},
         {}},
    };
}

// Bundles the converter and formatters that the tests share, so grid, cards, report and CSV all
// convert with the same object.
struct Readers {
    CurrencyConverter usd;
    // The lambda keeps a pointer to this object. A copied or moved Readers would still point at
    // the old one's converter, so keep it where it was built.
    StatsFormatters fmt{[this] { return static_cast<const CurrencyConverter*>(&usd); }};

    // The input holds pointers into the reading and this object, and a lambda that refers to the
    // caller's metrics. All of them must live until analyze_metrics returns.
    QString report(const Reading& r, const PerformanceMetrics& metrics) const {
        MasterReportInput in;
        in.trade_history = &r.trades;
        in.funding_history = &r.funding;
        // Returns the same record for any note filter, so the report shows the very figures that
        // the grid and the cards are checked with.
        in.metrics = [&metrics](const NoteFilters&) { return metrics; };
        in.converter = &usd;
        in.chart_library = QString();
        // A fixed moment in place of the clock gives the report the same input on each run.
        in.now = DateTime::from_fields(2026, 12, 17, 5, 24);
        return analyze_metrics(in);
    }
    // The language is passed in as a flag, apart from set_ui_language, so a test in English has to
    // set both. If no records come back the text is empty, and each piece a reading expects is
    // then reported as missing.
    QString csv(const Reading& r, const PerformanceMetrics& metrics, bool english = false) const {
        const auto records = history_csv_records({r.trades, QString(), usd, metrics, english}, HistoryExportType::Stats);
        return records ? QString::fromUtf8(history_csv_bytes(*records)) : QString();
    }
};

// Computes the record once per reading and hands it to every reader, so a mismatch between two of
// them comes from how they print, not from different figures. An ASSERT ends the whole test,
// leaving later readings unchecked; an EXPECT reports and goes on.
TEST(StatisticsReadings, EachReaderShowsTheWorkedFigures) {
    const Readers readers;
    for (const Reading& r : readings()) {
        // Adds the reading's name to each failure raised in this pass of the loop.
        SCOPED_TRACE(r.name);
        const MetricsSource source{r.trades, r.funding, std::nullopt, std::nullopt};
        const PerformanceMetrics m = get_performance_metrics(source);
        for (const auto& [key, want] : r.record) {
            const auto value = m.value(key);
            // Must stop here on a missing key, as the next line dereferences the value.
            ASSERT_TRUE(value) << key;
            // Compares printed text, not numbers, so the rounding is checked as well: 2 of 3
            // trades must print as 66.67, and 5 / 610 as 0.82.
            EXPECT_EQ(value->to_text(), u(want)) << key;
        }
        const std::vector<StatsEntry> entries = stats_entries(m, readers.fmt, QStringLiteral("USD"));
        for (const auto& [label, want] : r.panel) {
            // Takes the first row with the label. The check after it keeps the end iterator from
            // being dereferenced.
            const auto it = std::find_if(entries.begin(), entries.end(), [&](const StatsEntry& e) { return e.label == u(label); });
            ASSERT_NE(it, entries.end()) << label;
            EXPECT_EQ(it->value, u(want)) << label;
        }
        // Views carry no key here; they are matched by position with STATS_CARD_KEYS, so both must
        // keep the same order.
        const auto views = stats_card_views(m, readers.usd, stats_card_colors(Qt::white));
        for (const auto& [key, want] : r.cards) {
            const auto at = std::find_if(STATS_CARD_KEYS.begin(), STATS_CARD_KEYS.end(),
                                         [&](const char* k) { return QByteArray(k) == key; });
            // An unknown key would give an index one past the last key, so the test stops before
            // using it.
            ASSERT_NE(at, STATS_CARD_KEYS.end()) << key;
            EXPECT_EQ(views[size_t(at - STATS_CARD_KEYS.begin())].value, u(want)) << key;
        }
        const QString html = readers.report(r, m);
        // All pieces are tried even after one is missing, and the message shows the piece that was
        // not found.
        for (const char* piece : r.report) EXPECT_TRUE(html.contains(u(piece))) << piece;
        const QString csv = readers.csv(r, m);
        for (const char* piece : r.csv) EXPECT_TRUE(csv.contains(u(piece))) << piece;
    }
}

// The English interface reads the new texts from the catalogue.
TEST(StatisticsReadings, EnglishReadsInfiniteAndTheStopOutBatch) {
    const Readers readers;
    // Kept in a named vector because the two references below point into it.
    const std::vector<Reading> all = readings();
    const Reading& winners = all[4];
    const Reading& batch = all[8];
    const PerformanceMetrics winners_metrics = get_performance_metrics({winners.trades, winners.funding, {}, {}});
    // The language is shared by the whole program, so it is switched before the texts are built
    // and set back once they are. The expected texts in readings() rely on finding it Vietnamese
    // again.
    set_ui_language(QStringLiteral("en"));
    const QString winners_html = readers.report(winners, winners_metrics);
    const QString batch_html = readers.report(batch, get_performance_metrics({batch.trades, batch.funding, {}, {}}));
    QTableWidget grid;
    // Filled while English is on; the cells are read after the switch back and must still hold the
    // English text.
    fill_stats_grid(&grid, stats_entries(winners_metrics, readers.fmt, QStringLiteral("USD")));
    set_ui_language(QStringLiteral("vi"));
    EXPECT_TRUE(winners_html.contains(u("<p>Infinite</p>")));
    EXPECT_FALSE(winners_html.contains(u("Vô hạn")));
    // The batch's total, 3 * -200 = -600, in one tooltip.
    EXPECT_TRUE(batch_html.contains(u("\"Stop-out, 3 trades: -600.00 $\"")));
    QStringList cells;
    // QTableWidget returns null for a cell that was never given an item, so such cells are
    // skipped.
    for (int r = 0; r < grid.rowCount(); ++r)
        for (int c = 0; c < grid.columnCount(); ++c)
            if (const QTableWidgetItem* item = grid.item(r, c)) cells.push_back(item->text());
    // The profit factor, Calmar, Recovery, Sortino and the BUY side's profit factor.
    EXPECT_EQ(cells.count(u("Infinite")), 5);
    // Joined with a separator, so that text from two neighbouring cells cannot run together into a
    // false match.
    EXPECT_FALSE(cells.join(QChar('|')).contains(u("Vô hạn")));
}

// An infinite figure reads as a word of the interface in both languages; a break-even best trade
// makes the heavy-loss tail infinite.
TEST(StatisticsReadings, NoInfWordInEitherLanguage) {
    const Readers readers;
    // The expectation lists stay empty because this test searches the whole output itself. The
    // largest win is 0 and the largest loss 5, so their ratio has no finite value.
    const Reading r{"a break-even trade and a loss", {plain("buy", 0.0, day(1)), plain("buy", -5.0, day(2))},
                    {funding(1000.0, day(0))}, {}, {}, {}, {}, {}};
    // Computed once, before the loop, so both languages print the same record.
    const PerformanceMetrics m = get_performance_metrics({r.trades, r.funding, {}, {}});
    // Matches "inf" as a whole word in any case, and "infx", the form it takes with the ratio
    // suffix seen in "2.00x". "Infinite" does not match, since the boundary must come straight
    // after "inf" or "infx".
    const QRegularExpression inf_word(QStringLiteral("\\binfx?\\b"), QRegularExpression::CaseInsensitiveOption);
    for (const char* language : {"vi", "en"}) {
        SCOPED_TRACE(language);
        // Set before the report, grid and CSV are built, and put back to Vietnamese before the
        // checks, so the next test starts from the language it expects.
        set_ui_language(QString::fromLatin1(language));
        const bool english = QByteArray(language) == "en";
        const QString html = readers.report(r, m);
        QTableWidget grid;
        fill_stats_grid(&grid, stats_entries(m, readers.fmt, QStringLiteral("USD")));
        QStringList cells;
        for (int row = 0; row < grid.rowCount(); ++row)
            for (int c = 0; c < grid.columnCount(); ++c)
                if (const QTableWidgetItem* item = grid.item(row, c)) cells.push_back(item->text());
        // Built while the interface language is still set, with the flag agreeing with it.
        const QString csv = readers.csv(r, m, english);
        set_ui_language(QStringLiteral("vi"));
        EXPECT_TRUE(html.contains(english ? u("(largest loss is Infinite times the largest win)")
                                          : u("(lỗ lớn nhất gấp Vô hạn lãi lớn nhất)")));
        // Searched line by line, so a failure prints the line at fault rather than the whole page.
        for (const QString& line : html.split(QLatin1Char('\n'))) EXPECT_FALSE(line.contains(inf_word)) << line.toStdString();
        for (const QString& cell : cells) EXPECT_FALSE(cell.contains(inf_word)) << cell.toStdString();
        EXPECT_FALSE(csv.contains(inf_word)) << csv.toStdString();
    }
}

}  // namespace
}  // namespace tessaro
