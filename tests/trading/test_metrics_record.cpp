// The statistics record: its keys, the early result, the kinds of its values and their printed
// and JSON forms, and the decimals rule.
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
using test::protection;
using test::trade;

// The lists are compared as vectors, so moving a key fails the tests just as dropping one does.
// The last two keys name tables, not single values.
const std::vector<std::string_view> FULL_KEYS = {
    "file_name", "initial_balance", "ending_balance", "total_deposited", "total_withdrawn", "von_goc",
    "total_profit", "gross_profit", "gross_loss", "net_profit_pct", "total_trades", "winning_trades",
    "losing_trades", "win_rate", "avg_profit", "avg_win", "avg_loss", "profit_factor", "max_consecutive_wins",
    "max_consecutive_losses", "max_drawdown", "max_drawdown_percent_original", "calmar_ratio", "recovery_factor",
    "cagr", "sharpe_ratio", "sortino_ratio", "kelly_fraction", "total_commission", "total_spread_cost",
    "start_date", "end_date", "trades_with_sl_tp", "trades_with_any_sl_or_tp", "trades_without_sl_tp",
    "pct_with_sl_tp", "trades_with_sl_lost", "trades_without_sl_lost", "trades_with_tp_won",
    "trades_without_tp_won", "pct_sl_lost", "pct_no_sl_lost", "pct_tp_won", "pct_no_tp_won", "hit_sl_count",
    "hit_tp_count", "hit_sl_or_tp_count", "early_exit_sl_loss", "early_exit_tp_win", "hit_sl_rate", "hit_tp_rate",
    "avg_risk_per_trade_pct", "avg_reward_per_trade_pct", "avg_rr_ratio", "max_risk_single_trade_pct",
    "capital_lost_to_sl_pct", "capital_lost_no_sl_pct", "buy_trades", "sell_trades", "buy_win_rate",
    "sell_win_rate", "buy_total_profit", "sell_total_profit", "buy_gross_profit", "sell_gross_profit",
    "buy_gross_loss", "sell_gross_loss", "buy_profit_factor", "sell_profit_factor", "buy_max_consecutive_wins",
    "buy_max_consecutive_losses", "sell_max_consecutive_wins", "sell_max_consecutive_losses", "buy_avg_risk_pct",
    "buy_avg_reward_pct", "buy_avg_rr", "buy_max_risk_single_pct", "sell_avg_risk_pct", "sell_avg_reward_pct",
    "sell_avg_rr", "sell_max_risk_single_pct", "emotion_stats", "note_stats"};

// Looks up a key and records a failure naming it when the record lacks it. This has to be EXPECT,
// as the ASSERT macros cannot be used in a function that returns a value. The null fallback lets
// the caller go on, and a test that expects null still fails for an absent key.
MetricValue value(const PerformanceMetrics& m, std::string_view key) {
    const auto v = m.value(key);
    EXPECT_TRUE(v.has_value()) << key;
    return v.value_or(MetricValue::null());
}

// None of these histories yields a dated deposit, withdrawal or closed trade, and that is what
// selects the short form. A protection record alone, or amounts and profits without times, must
// not open a full record.
TEST(MetricsRecord, EarlyResultWithoutAnyEvent) {
    struct Case {
        const char* name;
        History history;
    };
    History only_protection;
    only_protection.funding = {protection(30.0, QStringLiteral("t1"))};
    History untimed_funding;
    untimed_funding.funding = {funding(1000.0, std::nullopt), funding(-100.0, std::nullopt)};
    History untimed_trade;
    untimed_trade.trades = {trade(50.0, std::nullopt)};
    const Case cases[] = {{"nothing", History{}},
                          {"only protection", only_protection},
                          {"funding without times", untimed_funding},
                          {"trade without close time", untimed_trade}};
    for (const Case& c : cases) {
        for (const NoteFilters& filters : {NoteFilters{}, test::open_filter({})}) {
            const PerformanceMetrics m = c.history.metrics(filters);
            EXPECT_EQ(m.form, PerformanceMetrics::Form::Early) << c.name;
            EXPECT_EQ(m.keys(), (std::vector<std::string_view>{"initial_balance", "current_balance", "total_trades"}))
                << c.name;
            // The kinds show in the text: both balances print as doubles, the trade count as an
            // integer. The untimed deposit of 1000 and the untimed profit of 50 leave no trace in
            // them.
            EXPECT_EQ(m.to_json_text(), R"({"initial_balance":0.0,"current_balance":0.0,"total_trades":0})") << c.name;
            EXPECT_FALSE(m.contains("ending_balance")) << c.name;
        }
    }
}

TEST(MetricsRecord, DepositsOnlyGiveTheFullRecordInKeyOrder) {
    History h;
    // Day 0 is 2024-01-01, so day 40 is 2024-02-10, the dates checked below. The later deposit
    // still counts as initial capital: 1000 + 500 = 1500, not the first 1000.
    h.funding = {funding(1000.0, day(0, 9, 30)), funding(500.0, day(40, 17, 5))};
    const PerformanceMetrics m = h.metrics();
    ASSERT_EQ(m.form, PerformanceMetrics::Form::Full);
    EXPECT_EQ(m.keys(), FULL_KEYS);
    EXPECT_EQ(m.keys().size(), 83u);
    EXPECT_EQ(performance_metrics_keys(), FULL_KEYS);

    EXPECT_EQ(value(m, "file_name"), MetricValue(QStringLiteral("Unknown")));
    EXPECT_EQ(value(m, "initial_balance"), MetricValue(1500.0));
    EXPECT_EQ(value(m, "ending_balance"), MetricValue(1500.0));
    EXPECT_EQ(value(m, "total_deposited"), MetricValue(1500.0));
    // Nothing was withdrawn and no trade was made: these sums stay the integer 0.
    EXPECT_EQ(value(m, "total_withdrawn"), MetricValue(0LL));
    EXPECT_EQ(value(m, "total_commission"), MetricValue(0LL));
    EXPECT_EQ(value(m, "total_spread_cost"), MetricValue(0LL));
    // Without a trade there is no profit factor, win rate by side, average or Kelly fraction.
    for (const char* key : {"profit_factor", "buy_profit_factor", "sell_profit_factor", "buy_win_rate", "kelly_fraction",
                            "avg_risk_per_trade_pct", "avg_rr_ratio", "sell_max_risk_single_pct"})
        EXPECT_EQ(value(m, key), MetricValue::null()) << key;
    EXPECT_EQ(value(m, "start_date"), MetricValue(QStringLiteral("2024-01-01 09:30")));
    EXPECT_EQ(value(m, "end_date"), MetricValue(QStringLiteral("2024-02-10 17:05")));
    EXPECT_EQ(value(m, "total_trades"), MetricValue(0LL));
    EXPECT_EQ(value(m, "total_profit"), MetricValue(0.0));
    EXPECT_EQ(value(m, "win_rate"), MetricValue(0.0));
    EXPECT_EQ(value(m, "trades_with_sl_tp"), MetricValue(0LL));
    EXPECT_EQ(value(m, "pct_no_sl_lost"), MetricValue(0.0));
    // A growth of nothing over 40 days.
    EXPECT_EQ(value(m, "cagr"), MetricValue(0.0));
    EXPECT_TRUE(m.emotion_stats.empty());
    EXPECT_TRUE(m.note_stats.empty());
    // This key belongs to the short form alone. An empty result from value() does not by itself
    // prove a key absent, since the table below gives one too; contains() is the call that answers
    // for presence.
    EXPECT_FALSE(m.value("current_balance").has_value());
    EXPECT_FALSE(m.value("emotion_stats").has_value());  // a table, not a value
    EXPECT_TRUE(m.contains("note_stats"));
}

TEST(MetricsRecord, AccountWithoutCapitalKeepsIntegerBalances) {
    History h;
    h.trades = {trade(-50.0, day(1)), trade(-30.0, day(2))};
    const PerformanceMetrics m = h.metrics();
    // With no funding record the capital figures are integer 0, as sums over nothing. The ending
    // balance is -50 - 30 = -80.0, a double because trade profits went into it.
    EXPECT_EQ(value(m, "initial_balance"), MetricValue(0LL));
    EXPECT_EQ(value(m, "von_goc"), MetricValue(0LL));
    EXPECT_EQ(value(m, "total_deposited"), MetricValue(0LL));
    EXPECT_EQ(value(m, "ending_balance"), MetricValue(-80.0));
    // A double here, unlike the integer 0 of a history without trades, because the sum ran over
    // two trades.
    EXPECT_EQ(value(m, "total_commission"), MetricValue(0.0));
    // Divided by max(capital, 1).
    EXPECT_EQ(value(m, "net_profit_pct"), MetricValue(-8000.0));
}

TEST(MetricsRecord, JsonAndTextFormsKeepEachKind) {
    History h = test::funded();
    h.trades = {trade(10.0, day(1)), trade(20.0, day(2))};
    const PerformanceMetrics m = h.metrics();
    EXPECT_EQ(value(m, "cagr"), MetricValue::null());  // one day of history
    // Two wins leave no drawdown to divide by, so the ratio is infinite even though the yearly
    // growth is null.
    EXPECT_EQ(value(m, "calmar_ratio"), MetricValue(std::numeric_limits<double>::infinity()));

    const std::string json = m.to_json_text();
    EXPECT_EQ(json.rfind(R"({"file_name":"Unknown","initial_balance":1000.0,)", 0), 0u) << json;
    // Infinity appears in two kinds. The ratios hold a double and print as a bare word, while the
    // profit factor holds the text inf and prints in quotes. The last piece ends with the closing
    // brace of the record, so it also proves that the two tables come last.
    for (const char* piece :
         {R"("calmar_ratio":Infinity,"recovery_factor":Infinity,"cagr":null,)", R"("profit_factor":"inf",)",
          R"("total_trades":2,)", R"("total_commission":0.0,)", R"("emotion_stats":{"Không có":{"count":2,"pct":100.0,"wins":2,"losses":0,"win_rate":100.0}},"note_stats":{}})"})
        EXPECT_NE(json.find(piece), std::string::npos) << piece << "\n" << json;

    const QString text = m.to_text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("file_name: Unknown\ninitial_balance: 1000.0\n"))) << text.toStdString();
    for (const char* line : {"\ncagr: None\n", "\ncalmar_ratio: inf\n", "\nprofit_factor: inf\n", "\ntotal_trades: 2\n",
                             "\nstart_date: 2024-01-01 00:00\n"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line;
    EXPECT_EQ(text.count(QLatin1Char('\n')), 83);

    // The default record is empty: readers fall back to their own defaults for every key.
    const PerformanceMetrics empty;
    EXPECT_TRUE(empty.keys().empty());
    EXPECT_FALSE(empty.value("total_trades").has_value());
    EXPECT_EQ(empty.to_json_text(), "{}");
}

TEST(MetricsRecord, ValueForms) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        MetricValue value;
        const char* text;
        // The result of to_double(-1.0). No case holds -1 itself, so seeing it means the fallback
        // was used: for null and for text that is not a number. The text inf is converted to
        // infinity.
        double number;
    };
    const Case cases[] = {
        {MetricValue::null(), "None", -1.0},     {MetricValue(0LL), "0", 0.0},
        {MetricValue(0.0), "0.0", 0.0},          {MetricValue(12.5), "12.5", 12.5},
        {MetricValue(inf), "inf", inf},          {MetricValue(QStringLiteral("inf")), "inf", inf},
        {MetricValue(QStringLiteral("x")), "x", -1.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.to_text(), QString::fromUtf8(c.text));
        EXPECT_EQ(c.value.to_double(-1.0), c.number) << c.text;
    }
    // Equality compares the kind as well as the number; the integer and double zeros expected
    // throughout these tests depend on it.
    EXPECT_NE(MetricValue(0LL), MetricValue(0.0));
}

TEST(MetricsRecord, DecimalsRuleIsHalfToEvenOnTheExactDouble) {
    struct Case {
        double value;
        int decimals;
        double expected;
    };
    // 0.125 and 0.375 are exact in binary and so are true ties, which go to the even digit: 0.12
    // and 0.38. 2.675 is stored slightly below its decimal form and gives 2.67; scaling by 100
    // first would make it exactly 267.5 and lose that. 0.05 is stored slightly above and gives
    // 0.1.
    const Case cases[] = {
        {0.125, 2, 0.12},  {0.375, 2, 0.38},  {2.675, 2, 2.67},     {0.1235, 3, 0.123},
        {66.666666, 2, 66.67}, {-0.125, 2, -0.12}, {100.0 / 3, 2, 33.33}, {0.05, 1, 0.1},
    };
    for (const Case& c : cases) EXPECT_EQ(detail::rounded(c.value, c.decimals), c.expected) << c.value;
    EXPECT_EQ(detail::rounded(MetricValue(7LL), 2), MetricValue(7LL));
    EXPECT_TRUE(std::isinf(detail::rounded(std::numeric_limits<double>::infinity(), 2)));
    EXPECT_EQ(detail::reported_profit_factor(std::numeric_limits<double>::infinity()),
              MetricValue(QStringLiteral("inf")));
    EXPECT_EQ(detail::reported_profit_factor(200.0 / 300.0), MetricValue(0.67));

    // A win rate of one in three, and a gross profit of 0.125, as the record shows them.
    History h = test::funded();
    h.trades = {trade(0.125, day(1)), trade(-1.0, day(2)), trade(-1.0, day(3))};
    const PerformanceMetrics m = h.metrics();
    // The fields themselves hold rounded figures, not just their printed forms. One win of three
    // gives 33.33, and both the gross profit and the average of the single win are 0.125, a tie
    // that goes to 0.12.
    EXPECT_EQ(m.win_rate, 33.33);
    EXPECT_EQ(m.gross_profit, 0.12);
    EXPECT_EQ(m.avg_win, 0.12);
}

}  // namespace
}  // namespace tessaro
