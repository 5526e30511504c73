// Balances, the equity curve and its drawdown, protection money, stop-out batches, the balance
// before each trade and the filtered view.
#include "metrics_fixtures.h"
#include "trading/performance_metrics_p.h"

#include <gtest/gtest.h>

#include <limits>

namespace tessaro {
namespace {

using test::day;
using test::funding;
using test::History;
using test::open_filter;
using test::protection;
using test::trade;

constexpr double INF = std::numeric_limits<double>::infinity();

TEST(MetricsEquity, DrawdownOfTheWholeHistory) {
    struct Case {
        const char* name;
        History history;
        double von_goc;
        double max_drawdown;
        double max_drawdown_pct;
    };
    History withdrawal;
    withdrawal.funding = {funding(1000.0, day(0)), funding(-400.0, day(1))};
    History no_capital;
    no_capital.trades = {trade(-50.0, day(1)), trade(-30.0, day(2))};
    History rising;
    rising.funding = {funding(100.0, day(0))};
    rising.trades = {trade(5.0, day(1)), trade(7.0, day(2))};
    // Two equal falls: the percentage uses the peak in force at the earlier one.
    History two_equal;
    two_equal.funding = {funding(100.0, day(0)), funding(100.0, day(2))};
    two_equal.trades = {trade(-50.0, day(1)), trade(50.0, day(3)), trade(-50.0, day(4))};
    // Funding moves the peak with the balance: the fall after the deposit adds to the one before.
    History refunded;
    refunded.funding = {funding(100.0, day(0)), funding(100.0, day(2))};
    refunded.trades = {trade(-50.0, day(1)), trade(-10.0, day(3))};
    const Case cases[] = {
        {"a withdrawal is no drawdown", withdrawal, 600.0, 0.0, 0.0},
        {"a deposit after a fall is no recovery", refunded, 200.0, 60.0, 30.0},
        {"a peak that is not positive gives no percentage", no_capital, 0.0, 30.0, 0.0},
        {"a curve that only rises", rising, 100.0, 0.0, 0.0},
        {"the first of two equal falls", two_equal, 200.0, 50.0, 50.0},
    };
    for (const Case& c : cases) {
        const PerformanceMetrics m = c.history.metrics();
        EXPECT_EQ(m.von_goc.to_double(), c.von_goc) << c.name;
        EXPECT_EQ(m.max_drawdown, c.max_drawdown) << c.name;
        EXPECT_EQ(m.max_drawdown_percent_original, c.max_drawdown_pct) << c.name;
    }
    EXPECT_EQ(withdrawal.metrics().total_withdrawn, MetricValue(400.0));
    EXPECT_EQ(withdrawal.metrics().total_deposited, MetricValue(1000.0));
}

TEST(MetricsEquity, ProtectionMoneyIsBookedToItsTrade) {
    History h;
    h.funding = {funding(100.0, day(0)),
                 // Any letter case is a protection entry.
                 protection(20.0, QStringLiteral("a"), day(1), "balance_protection"),
                 protection(10.0, QStringLiteral("a"), day(1)),
                 // Names no trade: in no total, no event and not in the balance.
                 protection(50.0, QString(), day(1)), funding(0.0, day(3))};
    h.trades = {trade(-130.0, day(1)), trade(40.0, std::nullopt)};
    h.trades[0].trade_id = QStringLiteral("a");
    detail::Balances b = detail::collect_balances(h.source());
    EXPECT_EQ(b.total_deposited.value(), 100.0);
    EXPECT_EQ(b.protection_by_trade.value(QStringLiteral("a")), 30.0);
    // The deposit, the zero-amount entry and the one trade with a close time.
    ASSERT_EQ(b.events.size(), 3u);
    EXPECT_EQ(b.events[2].profit, -100.0);

    const PerformanceMetrics m = h.metrics();
    EXPECT_EQ(m.total_deposited, MetricValue(100.0));
    EXPECT_EQ(m.total_withdrawn, MetricValue(0LL));
    // 100 - 130 + 40 (the trade without a close time still counts) + 30.
    EXPECT_EQ(m.ending_balance, MetricValue(40.0));
    // The curve 100, 0, 0: the protected loss stops at zero.
    EXPECT_EQ(m.max_drawdown, 100.0);
    EXPECT_EQ(m.max_drawdown_percent_original, 100.0);
    EXPECT_EQ(m.end_date, QStringLiteral("2024-01-04 00:00"));
    // The table still has both trades with their own profits.
    EXPECT_EQ(m.total_trades, 2);
    EXPECT_EQ(m.total_profit, -90.0);
}

TEST(MetricsEquity, StopOutBatchIsOneEventAtItsEarliestClose) {
    History h = test::funded();
    h.trades = {trade(-20.0, day(2)), trade(5.0, day(3)), trade(-30.0, day(2)), trade(-50.0, day(4)),
                trade(1.0, day(5))};
    for (int i : {0, 2, 3}) h.trades[size_t(i)].stopout_batch_id = QStringLiteral("b1");
    h.trades[4].stopout_batch_id = QString();  // an empty batch id is its own event

    detail::Balances b = detail::collect_balances(h.source());
    detail::build_equity_curve(b);
    ASSERT_EQ(b.events.size(), 4u);
    EXPECT_EQ(b.events[1].time, day(2));
    EXPECT_EQ(b.events[1].profit, -100.0);
    EXPECT_EQ(b.equity_curve, (std::vector<double>{1000.0, 900.0, 905.0, 906.0}));

    const PerformanceMetrics m = h.metrics();
    EXPECT_EQ(m.max_drawdown, 100.0);
    EXPECT_EQ(m.max_drawdown_percent_original, 10.0);
    EXPECT_EQ(m.end_date, QStringLiteral("2024-01-06 00:00"));
    EXPECT_EQ(m.total_trades, 5);
}

TEST(MetricsEquity, BalanceBeforeIsTheCurveJustBeforeTheTradesOwnClose) {
    History h;
    h.funding = {funding(10000.0, day(1)), funding(500.0, day(2))};
    // Closes before every event, at the same moment as the second deposit, twice at one later
    // moment in one stop-out batch, and without a close time.
    h.trades = {trade(100.0, day(0)), trade(-40.0, day(2)), trade(10.0, day(3)), trade(-5.0, day(4)),
                trade(-6.0, day(4)), trade(1.0, std::nullopt)};
    h.trades[3].stopout_batch_id = h.trades[4].stopout_batch_id = QStringLiteral("S");
    detail::Balances b = detail::collect_balances(h.source());
    detail::build_equity_curve(b);
    // Order: the early trade, the deposit, the second deposit before the trade at the same time.
    EXPECT_EQ(b.equity_curve, (std::vector<double>{100.0, 10100.0, 10600.0, 10560.0, 10570.0, 10559.0}));
    const detail::TradeStatsFrame table = detail::build_trade_table(h.trades, {});
    const double want[] = {0.0, 10600.0, 10560.0, 10570.0, 10570.0, 10500.0};
    for (size_t i = 0; i < table.rows.size(); ++i) EXPECT_EQ(detail::balance_before(b, table.rows[i]), want[i]) << i;

    detail::Balances none;
    none.von_goc = 7.0;
    EXPECT_EQ(detail::balance_before(none, table.rows[1]), 7.0);
}

TEST(MetricsEquity, FilteredViewMeasuresTheSelectedTrades) {
    struct Case {
        const char* name;
        History history;
        NoteFilters filters;
        double max_drawdown;
        double max_drawdown_pct;
        double calmar;
    };
    const QString x = QStringLiteral("x");
    History selected;
    selected.funding = {funding(1000.0, day(0))};
    selected.trades = {trade(-100.0, day(1), x), trade(-500.0, day(2), QStringLiteral("y")), trade(50.0, day(3), x)};
    History withdrawal;
    withdrawal.funding = {funding(1000.0, day(0)), funding(-400.0, day(1))};
    withdrawal.trades = {trade(10.0, day(2), x)};
    History no_capital;
    no_capital.trades = {trade(-50.0, day(1), x), trade(-30.0, day(2), x)};
    const Case cases[] = {
        {"no filter: the whole history", selected, NoteFilters{}, 600.0, 60.0, -550.0 / 600.0},
        {"the selected trades only", selected, open_filter({x}), 100.0, 10.0, -0.5},
        {"a withdrawal is no fall of the selected trades", withdrawal, open_filter({x}), 0.0, 0.0, INF},
        // Without capital the percentage has nothing to measure against.
        {"no capital", no_capital, open_filter({x}), 30.0, 0.0, 0.0},
        // An empty list is a filter that selects nothing.
        {"an empty list", selected, open_filter({}), 0.0, 0.0, 0.0},
        {"a close filter", selected, test::close_filter({QString()}), 600.0, 60.0, -550.0 / 600.0},
    };
    for (const Case& c : cases) {
        const PerformanceMetrics m = c.history.metrics(c.filters);
        EXPECT_EQ(m.max_drawdown, c.max_drawdown) << c.name;
        EXPECT_EQ(m.max_drawdown_percent_original, c.max_drawdown_pct) << c.name;
        EXPECT_EQ(m.calmar_ratio, detail::rounded(c.calmar, 2)) << c.name;
        EXPECT_EQ(m.recovery_factor, m.calmar_ratio) << c.name;
        // Capital flows, balances and dates always cover the whole history.
        EXPECT_EQ(m.start_date, c.history.metrics().start_date) << c.name;
        EXPECT_EQ(m.ending_balance, c.history.metrics().ending_balance) << c.name;
    }
}

TEST(MetricsEquity, FilteredViewTakesTradesByCloseTime) {
    const QString x = QStringLiteral("x");
    History h;
    h.funding = {funding(1000.0, day(0)), funding(100.0, day(2))};
    // The unselected loss closed with the selected one; the protected selected loss stops at -100.
    h.trades = {trade(-130.0, day(2), x), trade(-200.0, day(2), QStringLiteral("y")), trade(20.0, day(3), x)};
    h.trades[0].trade_id = QStringLiteral("p");
    h.funding.push_back(protection(30.0, QStringLiteral("p"), day(2)));

    detail::Balances b = detail::collect_balances(h.source());
    detail::build_equity_curve(b);
    detail::TradeStatsFrame table = detail::build_trade_table(h.trades, open_filter({x}));
    detail::add_stop_and_risk_columns(table, b);
    const detail::FilteredView view = detail::filtered_view(table, h.source(), b);
    // Curve from the net capital 1100: 2100, 2200, 2100, 1900, 1920.
    EXPECT_EQ(view.max_dd_abs, 300.0);
    EXPECT_EQ(view.max_dd_pct, 300.0 / 1100.0 * 100);
    // Only the selected trades, without their protection money.
    EXPECT_EQ(view.net_profit, -110.0);
}

}  // namespace
}  // namespace tessaro
