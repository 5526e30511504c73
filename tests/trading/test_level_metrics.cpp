// Level progress metrics: the figures of the examples, which trades count, the order of the
// replay, and the records a trade that cannot be used leaves alone.

#include "exit_fixtures.h"
#include "support/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessaro {
namespace {

using test::ExitDesk;

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The minute is the only part of the close time that varies, so it alone sets a trade's place in
// the replay. The default note does not begin with "Entry", which would exclude the trade.
ClosedTradeRecord closed(double profit, int minute, const char* open_note = "plan") {
    ClosedTradeRecord t;
    t.profit = profit;
    t.open_note = QString::fromUtf8(open_note);
    t.real_close_time = DateTime::from_fields(2024, 3, 5, 10, minute);
    return t;
}

// Gives each profit the next minute, so the replay by close time follows the order of the list.
std::vector<ClosedTradeRecord> in_order(std::initializer_list<double> profits) {
    std::vector<ClosedTradeRecord> out;
    int minute = 0;
    for (const double p : profits) out.push_back(closed(p, minute++));
    return out;
}

// The values fill the metrics by position: drawdown, actual drawdown, largest loss in money, that
// loss in percent, and profit factor.
LevelProgressMetrics figures(double dd, double actual, double risk, double risk_pct, double pf) {
    return {dd, actual, risk, risk_pct, pf};
}

TEST(LevelProgressMetrics, Examples) {
    struct Row {
        const char* name;
        // The starting balance: origin is used when it is finite and not zero, otherwise the
        // account balance takes its place.
        double origin;
        double balance;
        std::vector<ClosedTradeRecord> history;
        // In "mixed" the balance runs 500, 600, 540, 480, 510. The fall from 600 to 480 is 20%,
        // the second loss of 60 is 11.11% of the 540 before it, and 130 won over 120 lost is 1.08.
        // The first drawdown is measured against at least 200, so losing 20 from 100 gives 10
        // there but 20 in the actual one. Wins without losses make the factor infinite; no wins
        // and no losses make it 0.
        LevelProgressMetrics expected;
    } rows[] = {
        {"one_win", 500, 0, in_order({50}), figures(0, 0, 0, 0, INF)},
        {"one_loss", 500, 0, in_order({-25}), figures(5, 5, 25, 5, 0)},
        {"small_balance_floor", 100, 0, in_order({-20}), figures(10, 20, 20, 20, 0)},
        {"below_the_floor", 150, 0, in_order({-60}), figures(30, 40, 60, 40, 0)},
        {"mixed", 500, 0, in_order({100, -60, -60, 30}), figures(20, 20, 60, 11.11, 1.08)},
        {"origin_unset_uses_balance", 0, 400, in_order({-40, 80}), figures(10, 10, 40, 10, 2)},
        {"origin_not_finite_uses_balance", NaN, 400, in_order({-40, 80}), figures(10, 10, 40, 10, 2)},
        {"break_even_only", 500, 0, in_order({0, 0}), figures(0, 0, 0, 0, 0)},
        {"loss_beyond_the_balance", 100, 0, in_order({-250}), figures(49.99, 99.99, 250, 250, 0)},
        // Replayed by close time: a later-closed loss listed first gives the sorted figures.
        {"by_close_time", 500, 0, {closed(-60, 3), closed(100, 1), closed(30, 4), closed(-60, 2)},
         figures(20, 20, 60, 11.11, 1.08)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new desk for each row keeps balances and history from carrying over.
        ExitDesk desk;
        desk.host.balance_origin = row.origin;
        desk.engine->account_balance = row.balance;
        desk.engine->replace_trade_history(row.history);
        EXPECT_EQ(desk.engine->get_key_progress_metrics(), row.expected);
    }
}

// A note whose first word after any blanks is "Entry" excludes the trade; the match is
// case-sensitive and looks only at the start. A dropped trade leaves the remaining figures as if
// it had not been listed.
TEST(LevelProgressMetrics, WhichTradesCount) {
    struct Row {
        const char* name;
        std::vector<ClosedTradeRecord> history;
        LevelProgressMetrics expected;
    } rows[] = {
        {"empty_history", {}, {}},
        {"strategy_entries_skipped", {closed(-25, 0, "Entry long"), closed(-25, 1, "  Entry"), closed(-25, 2, "Entry")}, {}},
        {"entry_in_lower_case_counts", {closed(-25, 0, "entry long")}, figures(5, 5, 25, 5, 0)},
        {"entry_after_another_word_counts", {closed(-25, 0, "Auto Entry")}, figures(5, 5, 25, 5, 0)},
        {"nan_profit_dropped", {closed(NaN, 0), closed(-25, 1)}, figures(5, 5, 25, 5, 0)},
        {"infinite_profit_dropped", {closed(INF, 0), closed(-25, 1)}, figures(5, 5, 25, 5, 0)},
        {"trade_outside_the_window", {closed(-25, 0, "outside"), closed(-50, 1)}, figures(10, 10, 50, 10, 0)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ExitDesk desk;
        desk.host.balance_origin = 500;
        // The host's window test decides per trade: the 25 lost outside is ignored, and the 50
        // lost inside is 10% of 500.
        desk.host.window_test = [](const ClosedTradeRecord& t) { return t.open_note != QStringLiteral("outside"); };
        desk.engine->replace_trade_history(row.history);
        EXPECT_EQ(desk.engine->get_key_progress_metrics(), row.expected);
    }
    // No main window, or no trade in an active window.
    ExitDesk alone(false);
    alone.engine->replace_trade_history(in_order({-25}));
    EXPECT_EQ(alone.engine->get_key_progress_metrics(), LevelProgressMetrics{});
    ExitDesk outside;
    outside.host.window_test = [](const ClosedTradeRecord&) { return false; };
    outside.engine->replace_trade_history(in_order({-25}));
    // Naming a caller does not get round the window test; the result is still all zeros.
    EXPECT_EQ(outside.engine->get_key_progress_metrics(QStringLiteral("status_bar")), LevelProgressMetrics{});
}

TEST(LevelProgressMetrics, AnUnusableTradeIsLeftOutNotEverything) {
    // A stored profit that is no number reads as null: that trade adds nothing, the others count.
    ExitDesk desk;
    desk.host.balance_origin = 500;
    desk.engine->replace_trade_history(trades_from_json(json::parse(
        R"([{"profit": "không rõ", "open_note": "plan", "real_close_time": "2024-03-05T10:00:00"},
            {"profit": -25, "open_note": "plan", "real_close_time": "2024-03-05T10:01:00"},
            {"profit": -25, "open_note": "plan", "real_close_time": "không phải ngày"}])")));
    // Only the middle trade counts, 25 of 500 being 5%. If the one with the unreadable close time
    // were also replayed, the drawdown would be 10%.
    EXPECT_EQ(desk.engine->get_key_progress_metrics(), figures(5, 5, 25, 5, 0));
}

}  // namespace
}  // namespace tessaro
