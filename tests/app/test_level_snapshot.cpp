// The level evaluation: condition rows, the clamped ratio, the weighted percent, durations and
// the next objective's priority.

#include "app/level_status/level_snapshot.h"
#include "level_status_fixtures.h"
#include "support/ui_language.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessaro {
namespace {

using test::Req;

// An infinite bound is how these tests write "no limit"; std::nan is a plain function before
// C++23, so NaN below can only be const, while INF can be constexpr.
constexpr double INF = std::numeric_limits<double>::infinity();
const double NaN = std::nan("");

// Fills only the requirements, the level and an engaged, zeroed metrics object. Callers can
// therefore write through in.metrics-> without a check, and a test sets just the counters it is
// about.
LevelSnapshotInputs inputs(LevelRequirements req, long long level = 1) {
    LevelSnapshotInputs in;
    in.req = req;
    in.stored_level = level;
    in.metrics = LevelProgressMetrics{};
    return in;
}

// Joins the rows into one string, so a single comparison covers which rows exist, their order,
// their flag and both figures. QString::arg prints doubles in the short form: 1.0 gives 1 and
// infinity gives inf. No rows give an empty string.
QString rows_of(const LevelSnapshot& s) {
    QStringList out;
    for (const LevelConditionRow& r : s.conditions)
        out << QStringLiteral("%1:%2:%3/%4").arg(r.name).arg(r.ok ? "ok" : "no").arg(r.current).arg(r.target);
    return out.join(' ');
}

// Each table entry sets every counter, even those its requirements do not use, so an entry also
// shows that a figure without its requirement adds no row.
TEST(LevelSnapshot, RowsAppearOnlyUnderTheirRulesInTheFixedOrder) {
    struct Row {
        const char* what;
        LevelRequirements req;
        long long trades, pending, streak;
        double pf, dd;
        std::optional<double> dd_limit;
        const char* rows;
        bool hard;
    };
    // The last column separates goals from limits: failing time, min_trades or pf leaves it false,
    // while a broken max_trades, dd or streak sets it. For dd the window's limit wins over max_dd:
    // 9 fails against 8 although max_dd is 12, and passes as 9/12 when no window limit is given.
    const Row rows[] = {
        {"practice only", Req().practice_minutes(30), 0, 12, 0, 0, 0, {}, "time:no:12/30", false},
        {"candles stand in for practice", Req().candles(10), 0, 10, 0, 0, 0, {}, "time:ok:10/10", false},
        {"zero or infinite practice gives no row", Req().practice_minutes(0).min_trades(INF), 0, 0, 0, 0, 0, {},
         "min_trades:no:0/inf", false},
        {"max_trades 0 is a row, min_trades 0 is none", Req().min_trades(0).max_trades(0), 1, 0, 0, 0, 0, {},
         "max_trades:no:1/0", true},
        {"infinite max_trades is no row", Req().max_trades(INF), 5, 0, 0, 0, 0, {}, "", false},
        {"infinite pf meets any min_pf", Req().min_pf(9), 0, 0, 0, INF, 0, {}, "pf:ok:inf/9", false},
        {"NaN pf fails without failing the snapshot", Req().min_pf(1.2), 0, 0, 0, NaN, 0, {}, "pf:no:nan/1.2", false},
        {"dd row held to the window's limit", Req().max_dd(12), 0, 0, 0, 0, 9, 8.0, "dd:no:9/8", true},
        {"dd row falls back to max_dd", Req().max_dd(12), 0, 0, 0, 0, 9, {}, "dd:ok:9/12", false},
        {"a window limit without max_dd gives no row", {}, 0, 0, 0, 0, 9, 8.0, "", false},
        {"streak 0 is a row", Req().max_loss_streak(0), 0, 0, 1, 0, 0, {}, "streak:no:1/0", true},
        {"all six in order",
         Req().practice_minutes(30).min_trades(5).max_trades(20).min_pf(1.0).max_dd(10).max_loss_streak(3),
         6, 40, 1, 1.5, 2, {}, "time:ok:40/30 min_trades:ok:6/5 max_trades:ok:6/20 pf:ok:1.5/1 dd:ok:2/10 streak:ok:1/3",
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        LevelSnapshotInputs in = inputs(row.req);
        in.level_trades = row.trades;
        in.pending_candle_inc = row.pending;
        in.current_streak = row.streak;
        in.metrics->level_profit_factor = row.pf;
        in.metrics->level_max_dd_pct = row.dd;
        in.current_dd_limit = row.dd_limit;
        const LevelSnapshot s = evaluate_level_snapshot(in);
        EXPECT_EQ(rows_of(s), QString::fromLatin1(row.rows));
        EXPECT_EQ(s.hard_violation, row.hard);
        // Holds even when no row was made, where both sides are 0.
        EXPECT_EQ(s.total, int(s.conditions.size()));
    }
}

// Covers the figures beside the rows: how many goals passed, the percent with and without
// requirements, and what stands in for absent inputs.
TEST(LevelSnapshot, CountsPercentAndTheStoredLevel) {
    const LevelSnapshot practice = evaluate_level_snapshot(inputs(Req().practice_minutes(30)));
    EXPECT_EQ(practice.passed, 0);
    EXPECT_EQ(practice.total, 1);
    // 12 pending candles against 30 practice minutes are 12/30, so 40 percent. The lambda is
    // called on the spot because the helper has no parameter for pending candles.
    EXPECT_EQ(evaluate_level_snapshot([] { auto in = inputs(Req().practice_minutes(30)); in.pending_candle_inc = 12; return in; }()).percent, 40);

    // Without requirements there is nothing to blend and the level alone decides: 5 still gives 0,
    // while 6, the full level, gives 100.
    EXPECT_EQ(evaluate_level_snapshot(inputs({}, 5)).percent, 0);
    EXPECT_EQ(evaluate_level_snapshot(inputs({}, 6)).percent, 100);
    // A stored level 0 shows as level 1, as the badge and the roadmap show it.
    EXPECT_EQ(evaluate_level_snapshot(inputs({}, 0)).level, 1);
    // Both optionals are emptied, so the evaluation must not dereference either: the level falls
    // back to 1 and the profit factor and drawdown to 0.
    LevelSnapshotInputs absent = inputs({});
    absent.stored_level.reset();
    absent.metrics.reset();
    const LevelSnapshot s = evaluate_level_snapshot(absent);
    EXPECT_EQ(s.level, 1);
    EXPECT_EQ(s.current_pf, 0.0);
    EXPECT_EQ(s.current_dd, 0.0);
}

// A requirement of zero or less counts as met, which also avoids dividing by it. NaN on either
// side gives 0 and not NaN, and the result stays within 0 to 1: -3/10 gives 0, 30/10 gives 1 and
// 3/12 gives 0.25.
TEST(LevelProgress, RatioIsClampedAndForgiving) {
    struct Row {
        double current, required, expected;
    };
    for (const Row& r : {Row{5, 0, 1.0}, Row{5, -2, 1.0}, Row{-3, 10, 0.0}, Row{NaN, 10, 0.0}, Row{5, NaN, 0.0},
                         Row{INF, 10, 1.0}, Row{30, 10, 1.0}, Row{3, 12, 0.25}}) {
        SCOPED_TRACE(testing::Message() << r.current << "/" << r.required);
        EXPECT_DOUBLE_EQ(progress_ratio(r.current, r.required), r.expected);
    }
}

// Only the goals that are present share the weight. 45/90 is 0.5 and 14/35 is 0.4; they blend to
// 42, nearer the trades ratio, so trades weigh more than time.
TEST(LevelProgress, PercentBlendsTheGoalsPresentAndShowsFullOnlyWhenAllAreMet) {
    struct Row {
        const char* what;
        LevelRequirements req;
        long long pending, trades;
        double pf;
        long long level;
        bool hard;
        int expected;
    };
    // Ties round to even: 1/8 is 12.5 and gives 12, 3/8 is 37.5 and gives 38. A pf of 0.79 against
    // 0.8 is a ratio of 0.9875, close enough to full that rounding alone must not decide, so 99 is
    // the ceiling until each goal is met. A hard violation has the same ceiling, except at level
    // 6, and max_dd is a limit, so alone it leaves no goal and gives 0.
    const Row rows[] = {
        {"time and trades renormalised", Req().practice_minutes(90).min_trades(35), 45, 14, 0, 1, false, 42},
        {"tie goes to the even 12", Req().min_trades(8), 0, 1, 0, 1, false, 12},
        {"tie goes to the even 38", Req().min_trades(8), 0, 3, 0, 1, false, 38},
        {"pf 0.79 of 0.8 is not yet met", Req().practice_minutes(10).min_trades(2).min_pf(0.8), 10, 2, 0.79, 1, false, 99},
        {"pf 0.78 of 0.8", Req().practice_minutes(10).min_trades(2).min_pf(0.8), 10, 2, 0.78, 1, false, 99},
        {"every goal met", Req().practice_minutes(10).min_trades(2).min_pf(0.8), 10, 2, 0.8, 1, false, 100},
        {"a broken limit caps at 99", Req().min_trades(2), 0, 9, 0, 1, true, 99},
        {"infinite pf counts as met", Req().min_pf(1.5), 0, 0, INF, 2, false, 100},
        {"NaN pf counts as 0", Req().min_pf(1.5), 0, 0, NaN, 2, false, 0},
        {"no goals", Req().max_dd(5), 0, 0, 0, 3, false, 0},
        {"level 6 always full", Req().min_trades(50), 0, 0, 0, 6, true, 100},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(continuous_progress_percent(r.req, r.pending, r.trades, r.pf, r.level, r.hard), r.expected);
    }
}

// Minutes are cut, not rounded, so 59.9 stays 59m and never becomes an hour. After an hour they
// are padded to two digits (65 gives 1h 05m), and a full hour drops them. Negative and NaN input
// reads as 0m.
TEST(LevelTexts, MinutesAsHoursAndMinutes) {
    struct Row {
        double minutes;
        const char* text;
    };
    for (const Row& r : {Row{0, "0m"}, Row{-5, "0m"}, Row{NaN, "0m"}, Row{5, "5m"}, Row{59, "59m"}, Row{59.9, "59m"},
                         Row{60, "1h"}, Row{61, "1h 01m"}, Row{65, "1h 05m"}, Row{120, "2h"}, Row{125, "2h 05m"}}) {
        EXPECT_EQ(minutes_to_hm(r.minutes), QString::fromUtf8(r.text)) << r.minutes;
    }
    EXPECT_EQ(fixed2_or_dash(5), "5.00");
    // A value that is not finite becomes a dash; the level 6 objective with an infinite limit
    // shows the same dash.
    EXPECT_EQ(fixed2_or_dash(INF), QString::fromUtf8("—"));
}

class ObjectiveTest : public testing::Test {
protected:
    // The interface language is shared state that outlives a test, so it goes back to Vietnamese,
    // in which the priority table's texts are written.
    void TearDown() override { set_ui_language(QStringLiteral("vi")); }
    // Locks are given as offsets from this fixed moment, which is passed to build_level_objective,
    // so the remaining times do not depend on the real clock.
    const DateTime now = DateTime::from_fields(2024, 5, 1, 10, 0);

    // Builds a snapshot directly, without evaluate_level_snapshot, so a test can combine rows
    // freely. The total and the passed count are derived from the rows to keep them consistent;
    // dd_limit keeps its default, and the level 6 cases set it themselves.
    static LevelSnapshot snap_of(std::vector<LevelConditionRow> rows, long long level = 3) {
        LevelSnapshot s;
        s.level = level;
        s.conditions = std::move(rows);
        s.total = int(s.conditions.size());
        for (const auto& r : s.conditions) s.passed += r.ok ? 1 : 0;
        return s;
    }
};

// The order under test is level 6, a lock still running, drawdown, losing streak, the trade cap,
// the goals still short, all rows met, and last the general text. The first that applies wins,
// wherever its row stands in the snapshot.
TEST_F(ObjectiveTest, PriorityOrder) {
    using R = LevelConditionRow;
    const R dd_bad{"dd", false, 7.5, 5}, dd_ok{"dd", true, 1, 5}, streak_bad{"streak", false, 4, 3},
        cap_bad{"max_trades", false, 22, 20}, trades_short{"min_trades", false, 2, 5}, time_short{"time", false, 0, 90},
        pf_short{"pf", false, 0.5, 1.3}, trades_met{"min_trades", true, 5, 5};
    struct Row {
        const char* what;
        LevelSnapshot snap;
        std::optional<DateTime> lock;
        const char* text;
        const char* state;
    };
    // This snapshot has a failing dd row, and its table entry adds a running lock, yet the calm
    // level 6 text must win. The limit shown comes from the snapshot's dd_limit.
    LevelSnapshot level6 = snap_of({dd_bad}, 6);
    level6.dd_limit = 5;
    LevelSnapshot level6_no_limit = snap_of({}, 6);
    LevelSnapshot level6_inf = snap_of({}, 6);
    level6_inf.dd_limit = INF;
    // Remaining time is cut to whole seconds, so 90.7 gives 01:30, and 125 * 60 seconds read
    // 125:00. With three goals short the text names trades (5 - 2 = 3) and time (90 minutes), and
    // pf is dropped; with pf alone short, the second place goes to the drawdown reminder.
    const Row rows[] = {
        {"level 6 with a limit, whatever else", level6, now.add_seconds(60), "Giữ sụt giảm vốn ≤ 5.00%", "safe"},
        {"level 6 without a limit", level6_no_limit, {}, "Duy trì kỷ luật và hiệu suất ổn định", "safe"},
        {"level 6 with an infinite limit", level6_inf, {}, "Giữ sụt giảm vốn ≤ —", "safe"},
        {"a lock ahead", snap_of({dd_bad}), now.add_seconds(90.7), "Giao dịch đang tạm khóa · còn 01:30", "danger"},
        {"minutes are not carried into hours", snap_of({}), now.add_seconds(125 * 60), "Giao dịch đang tạm khóa · còn 125:00", "danger"},
        {"a lock in the past", snap_of({}), now.add_seconds(-5), "Duy trì kỷ luật và hoàn thành các điều kiện còn lại", "normal"},
        {"drawdown before streak", snap_of({streak_bad, dd_bad}), {}, "Sụt giảm vốn 7.50% vượt giới hạn 5.00%", "danger"},
        {"streak before the cap", snap_of({cap_bad, streak_bad}), {}, "Chuỗi thua 4 vượt giới hạn 3 lệnh", "danger"},
        {"the cap alone", snap_of({cap_bad}), {}, "Đã vượt mốc 20 lệnh · hiện tại 22", "warning"},
        {"two pieces at most", snap_of({pf_short, time_short, trades_short}), {}, "Thêm 3 lệnh · Thêm 1h 30m luyện tập", "normal"},
        {"pf then the drawdown reminder", snap_of({pf_short, dd_ok, trades_met}), {}, "Hệ số lợi nhuận ≥ 1.30 · giữ sụt giảm vốn ≤ 5.00%", "normal"},
        {"every row met, a dd row included", snap_of({trades_met, dd_ok}), {}, "Đủ điều kiện · chờ hệ thống xác nhận lên cấp", "ready"},
        {"every row met without dd", snap_of({trades_met}), {}, "Đủ điều kiện · chờ hệ thống xác nhận lên cấp", "ready"},
        {"no rows", snap_of({}), {}, "Duy trì kỷ luật và hoàn thành các điều kiện còn lại", "normal"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const LevelObjective o = build_level_objective(r.snap, r.lock, now);
        EXPECT_EQ(o.text, QString::fromUtf8(r.text));
        EXPECT_EQ(o.state, QString::fromLatin1(r.state));
    }
}

TEST_F(ObjectiveTest, EnglishFormsCarryTheSameNumbers) {
    // The text is put together when the objective is built, so the language has to be switched
    // before the calls.
    set_ui_language(QStringLiteral("en"));
    using R = LevelConditionRow;
    EXPECT_EQ(build_level_objective(snap_of({R{"min_trades", false, 2, 5}, R{"time", false, 0, 90}}), {}, now).text,
              "3 more trades · 1h 30m more practice time");
    EXPECT_EQ(build_level_objective(snap_of({}), now.add_seconds(61), now).text, "Trading locked · 01:01 remaining");
    EXPECT_EQ(build_level_objective(snap_of({R{"dd", false, 7.5, 5}}), {}, now).text, "Drawdown 7.50% exceeds the 5.00% limit");
}

}  // namespace
}  // namespace tessaro
