// The buy and sell figures, the emotion table and the note table.
#include "metrics_fixtures.h"
#include "trading/performance_metrics_p.h"

#include <gtest/gtest.h>

#include <random>

namespace tessaro {
namespace {

using test::day;
using test::funding;
using test::History;
using test::trade;

// Small hand-built histories run through `metrics()`, and the results are compared with exact
// values, since the reported figures are already rounded. The first tests check the long and short
// sides, the next ones the tables keyed by emotion tag and by note. The last test bypasses
// `metrics()` and runs the stages in `detail` itself: balances, equity curve, trade table, risk
// columns, then the note breakdown. Each stage reads what the one before it produced, so their
// order is fixed. A break-even trade counts as a loss in win rates and streaks throughout.
TEST(MetricsBreakdowns, BuyAndSellSides) {
    History h = test::funded();
    // Long loss, long win, short loss, long win, long loss; then a trade of neither side.
    h.trades = {trade(-100.0, day(1), {}, "buy"), trade(200.0, day(2), {}, "buy"), trade(-30.0, day(3), {}, "sell"),
                trade(0.0, day(4), {}, "buy"), trade(-200.0, day(5), {}, "buy"), trade(99.0, day(6), {}, "")};
    const PerformanceMetrics m = h.metrics();
    // The sides need not add up to the total: 4 long + 1 short leaves the trade with an empty
    // side, which is counted here alone.
    EXPECT_EQ(m.total_trades, 6);
    EXPECT_EQ(m.buy_trades, 4);
    EXPECT_EQ(m.sell_trades, 1);
    EXPECT_EQ(m.buy_win_rate, 25.0);
    EXPECT_EQ(m.buy_total_profit, -100.0);
    EXPECT_EQ(m.buy_gross_profit, 200.0);
    // Gross loss is kept as a positive amount: 100 + 200. The profit factor is then 200 / 300,
    // rounded to 0.67.
    EXPECT_EQ(m.buy_gross_loss, 300.0);
    EXPECT_EQ(m.buy_profit_factor, MetricValue(0.67));
    EXPECT_EQ(m.buy_max_consecutive_wins, 1);
    EXPECT_EQ(m.buy_max_consecutive_losses, 2);  // the break-even trade extends the run
    // A side with losses and no gain has a factor of 0 / 30 = 0.0; null is kept for a side with
    // nothing to divide.
    EXPECT_EQ(m.sell_profit_factor, MetricValue(0.0));
    EXPECT_EQ(m.sell_max_consecutive_losses, 1);

    // The short trade between two long wins neither breaks nor extends their run.
    History order = test::funded();
    order.trades = {trade(-1.0, day(1), {}, "buy"), trade(1.0, day(2), {}, "buy"), trade(-1.0, day(3), {}, "sell"),
                    trade(1.0, day(4), {}, "buy"), trade(-1.0, day(5), {}, "buy")};
    const PerformanceMetrics o = order.metrics();
    EXPECT_EQ(o.buy_max_consecutive_wins, 2);
    EXPECT_EQ(o.buy_max_consecutive_losses, 1);

    // Only long trades: the short side is empty and has no win rate or profit factor.
    History longs = test::funded();
    // trade() without a side makes a long trade. Three wins of four give 75 %, and 3 / 1 gives the
    // factor.
    longs.trades = {trade(1.0, day(1)), trade(1.0, day(2)), trade(1.0, day(3)), trade(-1.0, day(4))};
    const PerformanceMetrics l = longs.metrics();
    EXPECT_EQ(l.buy_win_rate, 75.0);
    EXPECT_EQ(l.buy_profit_factor, MetricValue(3.0));
    EXPECT_EQ(l.sell_trades, 0);
    EXPECT_EQ(l.sell_win_rate, std::nullopt);
    EXPECT_EQ(l.sell_profit_factor, MetricValue::null());
    EXPECT_EQ(l.sell_avg_rr, std::nullopt);
    EXPECT_EQ(l.sell_max_consecutive_wins, 0);
}

TEST(MetricsBreakdowns, SideAveragesNeedNoCapital) {
    History h;
    h.contract_size = 1;
    // Deposit and withdrawal cancel out, so the net capital is 0 while the history still has
    // funding entries.
    h.funding = {funding(1000.0, day(0)), funding(-1000.0, day(0))};
    ClosedTradeRecord t = trade(5.0, day(1), {}, "sell");
    // The trade opens at 100, so for a short the risk is 110 - 100 = 10 and the reward 100 - 80 =
    // 20, an R:R of 2.
    t.stop_loss = 110.0;
    t.take_profit = 80.0;
    t.lot_size = 1.0;
    h.trades = {t, trade(-1.0, day(2), {}, "sell")};
    const PerformanceMetrics m = h.metrics();
    EXPECT_EQ(m.avg_rr_ratio, 0.0);  // the overall averages need capital
    EXPECT_EQ(m.sell_avg_rr, 2.0);   // only the trade with a stop-loss and a target counts
    // The first trade opened on a balance of 0 (the deposit was withdrawn): its risk has no
    // percent and counts as 0, as does the second trade's, which has no stop-loss.
    EXPECT_EQ(m.sell_avg_risk_pct, 0.0);
    EXPECT_EQ(m.sell_max_risk_single_pct, 0.0);
    // A side without trades has no average at all, unlike the short side above, whose trades
    // average to 0.
    EXPECT_EQ(m.buy_avg_risk_pct, std::nullopt);
}

TEST(MetricsBreakdowns, EmotionTable) {
    History h = test::funded();
    const QString confident = QStringLiteral("[😇 Tự tin] theo kế hoạch");
    h.trades = {trade(10.0, day(1), confident), trade(-5.0, day(2)), trade(7.0, day(3), confident),
                trade(0.0, day(4), confident)};
    const PerformanceMetrics m = h.metrics();
    ASSERT_EQ(m.emotion_stats.size(), 2u);
    EXPECT_EQ(m.emotion_stats[0].first, QStringLiteral("😇 Tự tin"));
    // Trades, share of all trades, wins, losses, win rate. The break-even trade is the one loss,
    // so the rate is 2 / 3, rounded to one decimal.
    EXPECT_EQ(m.emotion_stats[0].second, (EmotionStatsRow{3, 75.0, 2, 1, 66.7}));
    EXPECT_EQ(m.emotion_stats[1].first, QStringLiteral("Không có"));
    // A trade without a tag still gets a row, under this fixed label, so the shares cover all four
    // trades.
    EXPECT_EQ(m.emotion_stats[1].second, (EmotionStatsRow{1, 25.0, 0, 1, 0.0}));
    // The key is the whole text between the brackets, emoji included; part of it finds nothing.
    EXPECT_EQ(find_row(m.emotion_stats, QStringLiteral("Tự tin")), nullptr);

    History three = test::funded();
    three.trades = {trade(1.0, day(1), QStringLiteral("[a]")), trade(1.0, day(2), QStringLiteral("[b]")),
                    trade(1.0, day(3), QStringLiteral("[  ]"))};
    const PerformanceMetrics t = three.metrics();
    ASSERT_EQ(t.emotion_stats.size(), 3u);
    // Each share is rounded by itself, so three equal ones add up to 99.9, not 100.
    for (const auto& [tag, row] : t.emotion_stats) EXPECT_EQ(row.pct, 33.3);
    // Blank brackets are a tag whose trimmed text is empty, so the row is keyed by an empty
    // string.
    EXPECT_NE(find_row(t.emotion_stats, QString()), nullptr);

    // An empty filter list selects no trades, which leaves no rows, not even the one for untagged
    // trades.
    EXPECT_TRUE(h.metrics(test::open_filter({})).emotion_stats.empty());
}

TEST(MetricsBreakdowns, NoteTable) {
    History h = test::funded();
    // Notes are grouped by trimmed text with case kept: trades 1, 2 and 5 share a row, while
    // "breakout" and the prefixed note get their own.
    h.trades = {trade(10.0, day(1), QStringLiteral(" Breakout")),
                trade(-4.0, day(2), QStringLiteral("Breakout  ")),
                trade(6.0, day(3), QStringLiteral("breakout")),
                trade(5.0, day(4), QStringLiteral("([Fund]) Breakout")),
                trade(0.0, day(5), QStringLiteral("Breakout")),
                trade(1.0, day(6), QStringLiteral("   ")),
                trade(1.0, day(7))};
    // A missing note is handled like the blank one before it: neither gets a row, which leaves
    // three groups.
    h.trades[6].open_note.reset();
    const PerformanceMetrics m = h.metrics();
    ASSERT_EQ(m.note_stats.size(), 3u);

    const NoteStatsRow* breakout = find_row(m.note_stats, QStringLiteral("Breakout"));
    ASSERT_NE(breakout, nullptr);
    NoteStatsRow expected;
    expected.note = QStringLiteral("Breakout");
    expected.group_by = QStringLiteral("open_note");
    expected.total_trades = 3;
    expected.winning_trades = 1;
    expected.losing_trades = 2;
    expected.win_rate = 33.33;
    expected.net_profit = 6.0;
    expected.gross_profit = 10.0;
    expected.gross_loss = 4.0;
    expected.profit_factor = 2.5;
    expected.max_consecutive_wins = 1;
    // Streaks run over the group's own trades: the loss of day 2 and the break-even of day 5 are
    // neighbours here, although wins of other groups closed between them.
    expected.max_consecutive_losses = 2;
    // No stop-loss is a risk of 0; no target is no reward and no R:R.
    expected.avg_risk_pct = 0.0;
    expected.max_risk_single_pct = 0.0;
    EXPECT_EQ(*breakout, expected);

    const NoteStatsRow* lower = find_row(m.note_stats, QStringLiteral("breakout"));
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(lower->max_consecutive_wins, 1);
    EXPECT_EQ(lower->max_consecutive_losses, 0);
    // Gains without any loss give the text "inf", not a number.
    EXPECT_EQ(lower->profit_factor, MetricValue(QStringLiteral("inf")));
    EXPECT_NE(find_row(m.note_stats, QStringLiteral("([Fund]) Breakout")), nullptr);

    // A close filter groups by close note.
    h.trades[0].close_note = QStringLiteral("Đóng do SL");
    h.trades[1].close_note = QStringLiteral(" Đóng do SL ");
    NoteFilters filters;
    filters.open_note_filter = std::vector<QString>{QStringLiteral("Breakout")};
    // The empty entry admits trades without a close note. Trade 5 passes both filters that way and
    // counts in the total of 3, but gets no row.
    filters.close_note_filter = std::vector<QString>{QStringLiteral("Đóng do SL"), QString()};
    const PerformanceMetrics c = h.metrics(filters);
    ASSERT_EQ(c.note_stats.size(), 1u);
    EXPECT_EQ(c.note_stats[0].first, QStringLiteral("Đóng do SL"));
    EXPECT_EQ(c.note_stats[0].second.group_by, QStringLiteral("close_note"));
    EXPECT_EQ(c.note_stats[0].second.total_trades, 2);
    EXPECT_EQ(c.note_stats[0].second.profit_factor, MetricValue(2.5));
    EXPECT_EQ(c.total_trades, 3);
}

// One pass over the table gives what filtering the table once per note would give.
TEST(MetricsBreakdowns, NoteTableInOnePassEqualsOneFilterPerNote) {
    std::mt19937 random(12345);
    const QString notes[] = {QStringLiteral("a"), QStringLiteral(" a"), QStringLiteral("b"), QStringLiteral("B"),
                             QStringLiteral("c "), QString()};
    History h;
    h.contract_size = 1;
    h.funding = {funding(1000.0, day(0))};
    for (int i = 0; i < 200; ++i) {
        // The cast to int comes before the subtraction; the generator's unsigned result would wrap
        // below zero. Profits run from -20 to 20, break-even included.
        ClosedTradeRecord t = trade(double(int(random() % 41) - 20), day(1 + i), notes[random() % 6],
                                    random() % 2 ? "buy" : "sell");
        // The stops lie on both sides of the opening price of 100, and about half the trades have
        // none, so the risk and R:R columns differ from row to row.
        if (random() % 2) t.stop_loss = random() % 2 ? 95.0 : 104.0;
        if (random() % 2) t.take_profit = random() % 2 ? 110.0 : 90.0;
        h.trades.push_back(t);
    }
    detail::Balances b = detail::collect_balances(h.source());
    detail::build_equity_curve(b);
    detail::TradeStatsFrame table = detail::build_trade_table(h.trades, {});
    // The risk columns use the balance before each trade, so the equity curve must be built first.
    detail::add_stop_and_risk_columns(table, b);
    const KeyedRows<NoteStatsRow> grouped = detail::note_breakdown(table, {});
    // " a" joins "a", "b" and "B" stay apart, "c " becomes "c", and the empty note gets no row.
    ASSERT_EQ(grouped.size(), 4u);
    for (const auto& [note, row] : grouped) {
        // The copy is taken after the risk columns are filled, so both sides compare the same
        // risks, measured on the whole account.
        detail::TradeStatsFrame one = table;
        // Dereferencing `open_note` needs a value in each row; a history with missing notes would
        // need a check first.
        std::erase_if(one.rows, [&](const detail::TradeStatsRow& r) { return r.open_note->trimmed() != note; });
        const KeyedRows<NoteStatsRow> alone = detail::note_breakdown(one, {});
        ASSERT_EQ(alone.size(), 1u);
        // Streaks are the figures most easily lost in a single pass: they come out equal only if
        // each note keeps its own running count.
        EXPECT_EQ(alone[0].second, row) << note.toStdString();
    }
}

}  // namespace
}  // namespace tessaro
