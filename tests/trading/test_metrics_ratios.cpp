// Streaks, the profit factor, Kelly, the growth rate with the Calmar ratio, Sharpe and Sortino, and
// the data file's name.
#include "metrics_fixtures.h"
#include "trading/performance_metrics_p.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessaro {
namespace {

using test::day;
using test::funding;
using test::History;
using test::trade;

constexpr double INF = std::numeric_limits<double>::infinity();

// A deposit of 1000 on day 0, then one trade a day with these profits.
History daily_trades(std::vector<double> profits) {
    History h = test::funded();
    int d = 1;
    for (double p : profits) h.trades.push_back(trade(p, day(d++)));
    return h;
}

TEST(MetricsRatios, StreakRule) {
    struct Case {
        std::vector<bool> wins;
        long long max_wins;
        long long max_losses;
    };
    const Case cases[] = {
        {{}, 0, 0},
        {{true, true, true, false, true}, 3, 1},
        {{false, false, true}, 1, 2},
        {{true}, 1, 0},
        {{false}, 0, 1},
        {{false, true, false, false, false, true, true}, 2, 3},
    };
    for (const Case& c : cases) {
        detail::StreakCounter counter;
        for (bool w : c.wins) counter.add(w);
        EXPECT_EQ(counter.result().wins, c.max_wins);
        EXPECT_EQ(counter.result().losses, c.max_losses);
    }
    const PerformanceMetrics m = daily_trades({10, 5, 1, -3, 2}).metrics();
    EXPECT_EQ(m.max_consecutive_wins, 3);
    EXPECT_EQ(m.max_consecutive_losses, 1);
}

TEST(MetricsRatios, ProfitFactorAndKelly) {
    struct Case {
        const char* name;
        std::vector<double> profits;
        std::optional<double> kelly;
        MetricValue profit_factor;
    };
    const Case cases[] = {
        {"win rate 0.6 with rr 2", {100, 100, 100, -50, -50}, 0.4, MetricValue(3.0)},
        {"a raw -0.6 is clamped", {50, -50, -50, -50, -50}, 0.0, MetricValue(0.25)},
        // Without a losing trade there is no Kelly fraction, not "stake everything".
        {"all wins", {10, 20}, std::nullopt, MetricValue(QStringLiteral("inf"))},
        // Without a gain and a loss there is no profit factor.
        {"only break-even", {0, 0}, 0.0, MetricValue::null()},
        {"wins and break-even", {10, 0}, 0.0, MetricValue(QStringLiteral("inf"))},
        {"all losses", {-10, -20}, 0.0, MetricValue(0.0)},
    };
    for (const Case& c : cases) {
        const PerformanceMetrics m = daily_trades(c.profits).metrics();
        EXPECT_EQ(m.kelly_fraction, c.kelly) << c.name;
        EXPECT_EQ(m.profit_factor, c.profit_factor) << c.name;
    }
    EXPECT_EQ(daily_trades({0, 0}).metrics().max_consecutive_losses, 2);
}

TEST(MetricsRatios, GrowthRateAndCalmar) {
    struct Case {
        const char* name;
        History history;
        NoteFilters filters;
        std::optional<double> cagr;
        double calmar;
    };
    History doubled;
    doubled.funding = {funding(1000.0, day(0))};
    doubled.trades = {trade(1000.0, day(365))};
    History days29;
    days29.funding = {funding(1000.0, day(0))};
    days29.trades = {trade(-100.0, day(1)), trade(300.0, day(29))};
    History days30 = days29;
    days30.trades[1].close_time = day(30);
    History lost_all;
    lost_all.funding = {funding(1000.0, day(0))};
    lost_all.trades = {trade(-1000.0, day(40))};
    History same_time;
    same_time.funding = {funding(1000.0, day(0))};
    same_time.trades = {trade(-10.0, day(0)), trade(30.0, day(0))};
    History no_capital;
    no_capital.trades = {trade(10.0, day(0)), trade(-5.0, day(100))};
    History one_event;
    one_event.funding = {funding(1000.0, day(0))};
    History overflow;
    overflow.funding = {funding(1.0, day(0))};
    overflow.trades = {trade(1e300, day(0, 1)), trade(-1.0, day(30, 1))};

    const Case cases[] = {
        {"twice the capital in 365 days", doubled, {}, 100.0, INF},
        {"29 days: no growth rate", days29, {}, std::nullopt, 2.0},
        {"30 days", days30, {}, (std::pow(1.2, 365.0 / 30.0) - 1) * 100, 2.0},
        {"a filter reports no growth rate", doubled, test::open_filter({QString()}), std::nullopt, INF},
        {"a balance at zero", lost_all, {}, -99.99, -1.0},
        {"all at one moment", same_time, {}, std::nullopt, 2.0},
        {"no capital", no_capital, {}, std::nullopt, 0.0},
        {"a single event", one_event, {}, std::nullopt, 0.0},
        {"the power overflows", overflow, {}, 999.99, INF},
    };
    for (const Case& c : cases) {
        const PerformanceMetrics m = c.history.metrics(c.filters);
        if (c.cagr)
            EXPECT_EQ(m.cagr, detail::rounded(*c.cagr, 2)) << c.name;
        else
            EXPECT_FALSE(m.cagr.has_value()) << c.name;
        EXPECT_EQ(m.calmar_ratio, detail::rounded(c.calmar, 2)) << c.name;
        EXPECT_EQ(m.recovery_factor, m.calmar_ratio) << c.name;
    }
}

TEST(MetricsRatios, SharpeAndSortino) {
    const double root = std::sqrt(252.0);
    // The returns of +10 and +20: each profit over the balance before it.
    const double r1 = 10.0 / 1000.0, r2 = 20.0 / 1010.0;
    const double mean = (r1 + r2) / 2;
    const double sigma = std::sqrt(((r1 - mean) * (r1 - mean) + (r2 - mean) * (r2 - mean)) / 2);

    struct Case {
        const char* name;
        History history;
        double sharpe;
        double sortino;
    };
    History equal_returns;
    equal_returns.funding = {funding(1000.0, day(0))};
    // One stop-out batch: both trades take the balance before the batch.
    equal_returns.trades = {trade(10.0, day(1)), trade(10.0, day(1))};
    equal_returns.trades[0].stopout_batch_id = equal_returns.trades[1].stopout_batch_id = QStringLiteral("S");
    History no_capital;
    no_capital.trades = {trade(-50.0, day(1)), trade(-30.0, day(2))};
    const Case cases[] = {
        {"a single trade", daily_trades({10}), 0.0, 0.0},
        {"equal returns", equal_returns, 0.0, 0.0},
        {"no negative return", daily_trades({10, 20}), detail::rounded(mean / sigma * root, 2), INF},
        {"exactly one negative return", daily_trades({50, -10, 50}), 0.0, INF},
        {"a mean at or below zero", daily_trades({-50, 10}), 0.0, 0.0},
        // Balances at or below zero give no return: losses never count as gains.
        {"losses without capital", no_capital, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        const PerformanceMetrics m = c.history.metrics();
        if (std::string_view(c.name) != "exactly one negative return")
            EXPECT_EQ(m.sharpe_ratio, c.sharpe) << c.name;
        else
            EXPECT_GT(m.sharpe_ratio, 0.0) << c.name;
        EXPECT_EQ(m.sortino_ratio, c.sortino) << c.name;
    }
    EXPECT_NE(daily_trades({10, 20}).metrics().to_json_text().find(R"("sortino_ratio":Infinity,)"), std::string::npos);

    // Two negative returns give a finite Sortino ratio.
    const PerformanceMetrics m = daily_trades({100, -10, 100, -20}).metrics();
    EXPECT_GT(m.sortino_ratio, 0.0);
    EXPECT_TRUE(std::isfinite(m.sortino_ratio));
}

TEST(MetricsRatios, AveragesNeedPositiveCapital) {
    History h;
    h.contract_size = 1;
    h.funding = {funding(1000.0, day(0)), funding(-1000.0, day(0))};
    ClosedTradeRecord t = trade(-10.0, day(1));
    t.stop_loss = 90.0;
    t.close_price = 90.0;
    t.lot_size = 1.0;
    h.trades = {t, trade(5.0, day(2))};
    const PerformanceMetrics m = h.metrics();
    EXPECT_EQ(m.avg_risk_per_trade_pct, 0.0);
    EXPECT_EQ(m.capital_lost_to_sl_pct, 0.0);
    EXPECT_EQ(m.capital_lost_no_sl_pct, 0.0);
    EXPECT_EQ(m.max_consecutive_losses, 1);
    EXPECT_EQ(m.profit_factor, MetricValue(0.5));

    h.funding = {funding(1000.0, day(0))};
    const PerformanceMetrics funded = h.metrics();
    // The planned risk of 10 on the stop that was hit, as a share of the capital.
    EXPECT_EQ(funded.capital_lost_to_sl_pct, 1.0);
    EXPECT_EQ(funded.hit_sl_count, 1);
    EXPECT_EQ(funded.hit_sl_rate, 100.0);
    // Against the balance before the trade; the second trade has no stop-loss and risks 0.
    EXPECT_EQ(funded.avg_risk_per_trade_pct, detail::rounded(10.0 / 1000.0 * 100 / 2, 3));
}

// A trade of the fund challenge at 100 with a stop at 99 and a target at 102, closed at `close`.
ClosedTradeRecord fund_trade(double profit, int on_day, double close) {
    ClosedTradeRecord t = trade(profit, day(on_day), QStringLiteral("([Fund]) plan"), profit < 0 ? "sell" : "buy");
    t.stop_loss = profit < 0 ? 101.0 : 99.0;
    t.take_profit = profit < 0 ? 98.0 : 102.0;
    t.close_price = close;
    return t;
}

// A trade the engine closed at its stop of 99.
ClosedTradeRecord stopped(double profit, int on_day) {
    ClosedTradeRecord t = trade(profit, day(on_day));
    t.stop_loss = 99.0;
    t.close_price = 99.0;
    t.close_note = QStringLiteral("Hit SL");
    return t;
}

// The balance on the curve just before trade `index` closed.
double balance_before_trade(const History& h, size_t index) {
    detail::Balances b = detail::collect_balances(h.source());
    detail::build_equity_curve(b);
    return b.balance_before_trade.at(index);
}

// An account emptied to 0.00 leaves, on a curve re-summed in binary, a residue of a fraction of a
// cent; the fund challenge's trades that follow are measured against it. Each history comes with
// its twin whose last flow is chosen so that the curve lands on exactly 0: every figure must be
// the twin's.
TEST(MetricsRatios, BalanceBelowOneCentIsNoBalance) {
    // After the account is emptied: a win at the target, a loss at the stop, a win closed early,
    // a loss closed early; the last one a month on, so that the growth rate is reported.
    const std::vector<ClosedTradeRecord> fund_trades = {fund_trade(30.0, 3, 102.0), fund_trade(-10.0, 4, 101.0),
                                                        fund_trade(20.0, 5, 101.0), fund_trade(-5.0, 40, 100.5)};
    const auto with_fund_trades = [&fund_trades](History h) {
        h.contract_size = 1000.0;
        h.trades.insert(h.trades.end(), fund_trades.begin(), fund_trades.end());
        return h;
    };

    // Deposits of 0.1 and 0.2 lost by two stops.
    History two_stops;
    two_stops.funding = {funding(0.1, day(0)), funding(0.2, day(0))};
    two_stops.trades = {stopped(-0.1, 1), stopped(-0.2, 2)};
    History two_stops_zeroed = two_stops;
    two_stops_zeroed.trades[1].profit = -((0.1 + 0.2) - 0.1);

    // Losses larger than the deposit, with the amounts the engine books: the balance protection
    // lifts the account back to 0.00. The twin is lifted by the exact difference (the two
    // operands are within a factor of two of each other, so the subtraction is exact).
    const auto stop_out = [](double deposit, double loss, double lifted) {
        History h;
        h.funding = {funding(deposit, day(0)), test::protection(lifted, QStringLiteral("t-stop"), day(1))};
        h.trades = {stopped(loss, 1)};
        h.trades[0].trade_id = QStringLiteral("t-stop");
        return h;
    };
    const auto stop_out_zeroed = [&stop_out](double deposit, double loss) {
        return stop_out(deposit, loss, -loss - deposit);
    };

    // Deposits of 0.1 and 0.2 withdrawn as 0.3: the capital itself is the residue, and so is the
    // peak the withdrawal leaves, from which a first loss falls.
    History withdrawn;
    withdrawn.funding = {funding(0.1, day(0)), funding(0.2, day(0)), funding(-0.3, day(1))};
    withdrawn.trades = {fund_trade(-10.0, 2, 101.0)};
    History withdrawn_zeroed = withdrawn;
    withdrawn_zeroed.funding[2].amount = -(0.1 + 0.2);

    struct Case {
        const char* name;
        History residue;
        History zeroed;
        size_t first_after;  // the first trade after the account was emptied
    };
    const Case cases[] = {
        {"deposits of 0.1 and 0.2 lost by two stops", with_fund_trades(two_stops), with_fund_trades(two_stops_zeroed),
         2},
        {"a stop-out lifted to 0.00 by the balance protection", with_fund_trades(stop_out(2039.64, -2243.0, 203.36)),
         with_fund_trades(stop_out_zeroed(2039.64, -2243.0)), 1},
        // Below zero is no balance either.
        {"a stop-out that leaves a residue below zero", with_fund_trades(stop_out(1816.86, -1978.0, 161.14)),
         with_fund_trades(stop_out_zeroed(1816.86, -1978.0)), 1},
        {"the whole capital withdrawn", with_fund_trades(withdrawn), with_fund_trades(withdrawn_zeroed), 0},
    };
    const std::pair<const char*, NoteFilters> views[] = {
        {"whole history", NoteFilters{}},
        {"fund trades only", test::open_filter({QStringLiteral("([Fund]) plan")})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The residue is what real arithmetic leaves, and the twin really lands on 0.
        const double residue = balance_before_trade(c.residue, c.first_after);
        EXPECT_NE(residue, 0.0);
        EXPECT_LT(std::abs(residue), 1e-9);
        EXPECT_EQ(balance_before_trade(c.zeroed, c.first_after), 0.0);

        for (const auto& [view, filters] : views) {
            SCOPED_TRACE(view);
            const PerformanceMetrics m = c.residue.metrics(filters);
            const PerformanceMetrics expected = c.zeroed.metrics(filters);
            ASSERT_EQ(m.keys(), expected.keys());
            for (std::string_view key : m.keys()) {
                if (key == "emotion_stats" || key == "note_stats") continue;
                EXPECT_EQ(m.value(key), expected.value(key)) << key;
            }
            EXPECT_EQ(m.emotion_stats, expected.emotion_stats);
            EXPECT_EQ(m.note_stats, expected.note_stats);
        }
    }
}

// One cent as the account keeps it: a cent that binary arithmetic leaves a hair short still
// counts, a residue on either side of zero does not.
TEST(MetricsRatios, MeasurableBalanceIsAtLeastOneCentInWholeCents) {
    const struct {
        double balance;
        bool measurable;
    } rows[] = {{1000.0, true},   {0.01, true},      {0.11 - 0.1, true}, {0.005, true},   {0.0049, false},
                {2.3e-13, false}, {-2.3e-13, false}, {0.0, false},       {-0.01, false},  {-500.0, false},
                {std::numeric_limits<double>::quiet_NaN(), false}};
    for (const auto& row : rows) EXPECT_EQ(is_measurable_balance(row.balance), row.measurable) << row.balance;
}

TEST(MetricsRatios, DataFileName) {
    struct Case {
        std::optional<QString> path;
        const char* name;
    };
    const Case cases[] = {
        {QStringLiteral("C:\\data\\XAUUSD_2023.parquet"), "XAUUSD_2023"},
        {std::nullopt, "Unknown"},
        {QStringLiteral("/home/u/ticks.tar.gz"), "ticks.tar"},
        {QStringLiteral("/home/u/.hidden"), ".hidden"},
        {QStringLiteral("data/name."), "name."},
        {QStringLiteral("plain"), "plain"},
        {QStringLiteral("mixed/dir\\sub.csv"), "sub"},
        {QStringLiteral("folder/"), "folder"},
    };
    for (const Case& c : cases) EXPECT_EQ(detail::data_file_name(c.path), QString::fromUtf8(c.name));

    History h;
    h.funding = {funding(1.0, day(0))};
    h.current_file = QStringLiteral("/data/US100_M1.parquet");
    EXPECT_EQ(h.metrics().file_name, QStringLiteral("US100_M1"));
}

}  // namespace
}  // namespace tessaro
