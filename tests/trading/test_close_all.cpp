// Closing all positions: order and result, stop-out batches, the protection once at the end,
// refusals and errors, the violation handling across the batch, nested batches, the forced wipe,
// and the argument sets of the callers.

#include "exit_fixtures.h"
#include "common/engine_desk.h"
#include "support/ui_language.h"
#include "support/ui_text.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using test::EXIT_TIME;
using test::ExitDesk;
using test::make_settings;

// The engine produces its messages in Vietnamese, so tests compare against the Vietnamese text and
// check the English wording separately through ui_text.
const QString ALL_CLOSED = QStringLiteral("Đã đóng toàn bộ vị thế thành công");
// Anchored at both ends, so an empty batch id cannot match: a match proves that a real id of 32
// lowercase hex digits was written.
const QRegularExpression HEX32(QStringLiteral("^[0-9a-f]{32}$"));

// Buys of 0.1 lot x 100: each 1.00 of price is 10 USD.
void open_buys(ExitDesk& desk, std::initializer_list<double> prices) {
    // One open call per price, so the list order is the opening order: the first price becomes the
    // oldest position and the last one the newest. Tests rely on this when they expect ids p0, p1,
    // p2 and closes in the reverse order.
    for (const double price : prices) desk.open({{"buy", price}});
}

TEST(CloseAll, NoPositionsTouchesNothing) {
    ExitDesk desk;
    // A negative balance would be reset and logged in the funding history if the final protection
    // ran, so -5.0 staying as it is shows that an empty batch returns before that step.
    desk.engine->account_balance = -5.0;
    // The flag starts raised, and the empty suppress_writes below shows that the call does not
    // write it at all, not even to restore the same value.
    desk.host.suppress_flag = true;
    EXPECT_EQ(desk.engine->close_all_positions(2000, 2000, EXIT_TIME),
              ActionResult::success(QStringLiteral("Không có vị thế để đóng")));
    EXPECT_DOUBLE_EQ(desk.engine->account_balance, -5.0);
    EXPECT_TRUE(desk.engine->funding_history().empty());
    EXPECT_TRUE(desk.host.suppress_writes.empty());
}

TEST(CloseAll, NewestFirstWithOneResult) {
    ExitDesk desk;
    open_buys(desk, {2000, 2000, 2000});
    // Each buy gains 1.00 of price, which is 10 USD, so three closes lift the starting 10000 to
    // the 10030 expected below.
    EXPECT_EQ(desk.engine->close_all_positions(2001, 2001, EXIT_TIME), ActionResult::success(ALL_CLOSED));
    EXPECT_EQ(desk.closed_ids(), (std::vector<QString>{"p2", "p1", "p0"}));
    EXPECT_TRUE(desk.engine->positions().empty());
    // A trade closed outside a stop-out carries an empty string as its batch id, not a missing
    // value; the two compare differently on an optional.
    for (const auto& trade : desk.engine->trade_history()) EXPECT_EQ(trade.stopout_batch_id, QString());
    // The snapshot and drawdown are refreshed once the batch is over.
    EXPECT_DOUBLE_EQ(desk.engine->account_balance, 10030.0);
    EXPECT_DOUBLE_EQ(*desk.engine->last_equity_info()->equity, 10030.0);
    EXPECT_DOUBLE_EQ(desk.engine->peak_balance, 10030.0);
}

TEST(CloseAll, StopOutBatchesShareOneId) {
    ExitDesk desk;
    open_buys(desk, {2000, 2000});
    // The eighth argument marks the batch as a stop-out and makes the closes share a generated id.
    // The reason, last in the list, affects the message and is not needed for the id, as the next
    // batch shows by leaving it out.
    const ActionResult first =
        desk.engine->close_all_positions(2001, 2001, EXIT_TIME, false, std::nullopt, true, false, true,
                                         QStringLiteral("Margin Call / Stop Out"));
    EXPECT_EQ(first, ActionResult::success(ALL_CLOSED + QStringLiteral(" (Lý do: Margin Call / Stop Out)")));
    open_buys(desk, {2000});
    desk.engine->close_all_positions(2001, 2001, EXIT_TIME, false, std::nullopt, true, false, true);
    open_buys(desk, {2000});
    desk.engine->close_all_positions(2001, 2001, EXIT_TIME);

    // History is in closing order: entries 0 and 1 come from the first stop-out, entry 2 from the
    // second, and entry 3 from the ordinary batch.
    const auto& h = desk.engine->trade_history();
    ASSERT_EQ(h.size(), 4u);
    EXPECT_TRUE(HEX32.match(*h[0].stopout_batch_id).hasMatch());
    EXPECT_EQ(h[0].stopout_batch_id, h[1].stopout_batch_id);
    EXPECT_TRUE(HEX32.match(*h[2].stopout_batch_id).hasMatch());
    EXPECT_NE(h[2].stopout_batch_id, h[0].stopout_batch_id);
    EXPECT_EQ(h[3].stopout_batch_id, QString());
    // The active id and the deferral flag are engine state that lives for the length of a batch.
    // Left set, the id would be stamped on later unrelated closes and the protection would stay
    // postponed.
    EXPECT_EQ(desk.engine->_active_stopout_batch_id, std::nullopt);
    EXPECT_FALSE(desk.engine->_defer_negative_balance_protection);

    // Translation has to cope with the assembled message, the fixed sentence plus the reason
    // suffix, and not just with the bare sentence.
    test::UiLanguage english("en");
    EXPECT_EQ(ui_text(first.message), QStringLiteral("All positions closed successfully (Reason: Margin Call / Stop Out)"));
}

// Balance protection must look at the balance after the last close. Run after each close, it would
// split one shortfall into several funding records, or forgive a dip that a later winner repays.
// In the first row the newest buy loses 27.5 (10 to -17.5) and the oldest loses 20 (-37.5), so one
// record of 37.5 brings the balance to 0.
TEST(CloseAll, ProtectionOnceAtTheEnd) {
    struct Row {
        const char* name;
        double balance;
        std::vector<double> open_prices;  // oldest first; closed at 2000
        double final_balance;
        // Empty means that no funding record may be written at all.
        std::optional<double> protected_amount;
    } rows[] = {
        {"ends_negative", 10.0, {2002.0, 2002.75}, 0.0, 37.5},
        // The newest loses 20 first (-10), then the oldest wins 30.
        {"dips_only_mid_batch", 10.0, {1997.0, 2002.0}, 20.0, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ExitDesk desk;
        desk.engine->account_balance = row.balance;
        open_buys(desk, {row.open_prices[0], row.open_prices[1]});
        EXPECT_TRUE(desk.engine->close_all_positions(2000, 2000, EXIT_TIME).ok);
        // For the mid-batch dip the expected 20 is 10 - 20 + 30. Protecting at -10 would have
        // lifted the balance to 0 first and ended at 30.
        EXPECT_DOUBLE_EQ(desk.engine->account_balance, row.final_balance);
        if (!row.protected_amount) {
            EXPECT_TRUE(desk.engine->funding_history().empty());
            continue;
        }
        ASSERT_EQ(desk.engine->funding_history().size(), 1u);
        const FundingRecord& entry = desk.engine->funding_history()[0];
        EXPECT_DOUBLE_EQ(*entry.amount, *row.protected_amount);
        EXPECT_EQ(entry.trade_id.value(), QStringLiteral("p0"));  // the trade closed last
        EXPECT_EQ(entry.time, EXIT_TIME);
        // The protection also corrects the last trade's record, so the history ends on the
        // protected 0 and not on -37.5.
        EXPECT_EQ(desk.engine->trade_history().back().balance_after, 0.0);
    }
}

TEST(CloseAll, RefusalsAreListedNewestFirst) {
    ExitDesk desk;
    auto settings = make_settings({{"Settings", {{"tplus2_mode", "true"}}}});
    desk.host.settings = &settings;
    // Two buys and then a sell, so the sell p2 is the newest and is tried first. The T+2 rule
    // holds back the buys and lets the sell through.
    open_buys(desk, {2000, 2000});
    desk.open({{"sell", 2000}});
    test::edit_position(*desk.engine, 0, [&](PositionRecord& p) { p.open_time = DateTime::from_fields(2024, 3, 4, 9); });  // Monday
    test::edit_position(*desk.engine, 1, [&](PositionRecord& p) { p.open_time = DateTime::from_fields(2024, 3, 5, 9); });  // Tuesday
    const ActionResult result = desk.engine->close_all_positions(2001, 2001, EXIT_TIME, false, std::nullopt, true,
                                                                 false, false, QStringLiteral("Fund Challenge Violation: x"));
    // Each refused position adds its own text, joined with "; " in closing order, so Tuesday's p1
    // comes before Monday's p0. The reason is appended once, after the whole list.
    EXPECT_EQ(result, ActionResult::failure(QStringLiteral(
                          "Lỗi vị thế: Không thể bán – Chưa đủ T+2! Mua 05/03/2024 (Thứ Ba) → bán từ 07/03/2024 (Thứ Năm); "
                          "Lỗi vị thế: Không thể bán – Chưa đủ T+2! Mua 04/03/2024 (Thứ Hai) → bán từ 06/03/2024 (Thứ Tư)"
                          " (Lý do: Fund Challenge Violation: x)")));
    // A refusal does not stop the batch or undo it: p2 is closed although the overall result is a
    // failure.
    EXPECT_EQ(desk.open_ids(), (std::vector<QString>{"p0", "p1"}));
    EXPECT_EQ(desk.closed_ids(), std::vector<QString>{"p2"});
    // A stop-out closes them whatever the rule says.
    EXPECT_TRUE(desk.engine->close_all_positions(2001, 2001, EXIT_TIME, false, std::nullopt, true, false, true).ok);
    EXPECT_TRUE(desk.engine->positions().empty());
}

TEST(CloseAll, APositionWhoseCloseFailsStaysOpenAndIsReportedOnce) {
    ExitDesk desk;
    open_buys(desk, {2000, 2000, 2000});
    // Without a type the position cannot be closed, and it sits in the middle, so the test sees
    // whether the batch carries on past the error to p0.
    test::edit_position(*desk.engine, 1, [](PositionRecord& p) { p.type.reset(); });
    // Capture spans both batches, because the point is that the second failure of the same
    // position adds no second line to stderr.
    testing::internal::CaptureStderr();
    const ActionResult first = desk.engine->close_all_positions(2001, 2001, EXIT_TIME);
    // A fresh position gives the retry something it can close, showing that the stuck p1 does not
    // block later batches either.
    desk.engine->restore_position(test::exit_position("buy", 2000, 0.1, "p3"));
    const ActionResult retry = desk.engine->close_all_positions(2001, 2001, EXIT_TIME);
    const std::string err = testing::internal::GetCapturedStderr();

    const ActionResult expected = ActionResult::failure(QStringLiteral("Lỗi hệ thống khi đóng: Vị thế thiếu khóa type"));
    // The caller is told about the failure every time; it is the log line that is written once.
    EXPECT_EQ(first, expected);
    EXPECT_EQ(retry, expected);
    // Never gone without a record: it stays open, the others are closed.
    EXPECT_EQ(desk.open_ids(), std::vector<QString>{"p1"});
    EXPECT_EQ(desk.closed_ids(), (std::vector<QString>{"p2", "p0", "p3"}));
    EXPECT_EQ(desk.engine->positions()[0].type, std::nullopt);
    EXPECT_EQ(err, "[Tessaro core] Lỗi hệ thống khi đóng vị thế p1: Vị thế thiếu khóa type\n");
    // The deferral must end on the failure path too, otherwise later losses would go without
    // protection.
    EXPECT_FALSE(desk.engine->_defer_negative_balance_protection);
}

TEST(CloseAll, ViolationsHeldOffDuringTheBatch) {
    // Both starting values are needed: a batch that simply cleared the flag at the end would pass
    // with false and wrongly lower a flag that someone else had raised.
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier);
        ExitDesk desk;
        desk.host.suppress_flag = earlier;
        open_buys(desk, {2000, 2000});
        // With the optional arguments left out, suppression is the default.
        desk.engine->close_all_positions(2001, 2001, EXIT_TIME);
        ASSERT_EQ(desk.host.trades_closed.size(), 2u);
        for (const auto& closed : desk.host.trades_closed) EXPECT_TRUE(closed.suppressed);
        EXPECT_EQ(desk.host.suppress_flag, earlier);
        EXPECT_TRUE(desk.host.violation_queries.empty());
    }
}

// A level violation's liquidation through the desk: every position at the one price, each with
// the liquidation note, none counting on the level (the reactions held, whatever the rule says)
// and no second reset; the switch comes back as it was.
TEST(CloseAll, TheDesksViolationLiquidationCountsNothingOnTheLevel) {
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier);
        ExitDesk desk;
        desk.host.suppress_flag = earlier;
        // The rule reports a violation on every query, so any check that slipped through would
        // show up in the host's records below.
        desk.host.violation_rule = [](const std::optional<LevelProgressMetrics>&) -> std::optional<QString> {
            return QStringLiteral("Drawdown vượt 10%");
        };
        open_buys(desk, {2000});
        // A buy and a sell together prove that the single price is used for both sides, with no
        // separate bid and ask.
        desk.open({{"sell", 2000}});
        EXPECT_TRUE(desk.trading->liquidate_for_violation(2001.0, EXIT_TIME).ok);
        EXPECT_TRUE(desk.engine->positions().empty());
        ASSERT_EQ(desk.engine->trade_history().size(), 2u);
        for (const auto& trade : desk.engine->trade_history()) {
            EXPECT_EQ(trade.close_note, QStringLiteral("Thanh lý do vi phạm"));
            EXPECT_DOUBLE_EQ(*trade.close_price, 2001.0);
        }
        ASSERT_EQ(desk.host.trades_closed.size(), 2u);
        for (const auto& closed : desk.host.trades_closed) EXPECT_TRUE(closed.suppressed);
        EXPECT_EQ(desk.host.suppress_flag, earlier);
        EXPECT_TRUE(desk.host.violation_queries.empty());
        EXPECT_TRUE(desk.host.violations.empty());
    }
}

// With suppression off, the rule is queried after each close. The deferred reset collects the
// texts, drops repeats and reports them in one call after the batch; without it the checks still
// run but nothing is reported.
TEST(CloseAll, ViolationsCheckedAfterEveryClose) {
    struct Row {
        const char* name;
        bool defer_reset;
        bool engine_known;
        std::vector<QString> resets;
    } rows[] = {
        {"one_reset_with_distinct_texts", true, true,
         {QStringLiteral("VI PHẠM phát hiện trong quá trình đóng:\nDrawdown vượt 10%\nProfit factor < 1")}},
        {"checked_but_no_reset", false, true, {}},
        {"window_without_engine", true, false,
         {QStringLiteral("VI PHẠM phát hiện trong quá trình đóng:\nDrawdown vượt 10%\nProfit factor < 1")}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ExitDesk desk;
        // A window that has no engine still gets its violations checked, but the rule receives no
        // metrics.
        if (!row.engine_known) desk.host.engine = nullptr;
        int calls = 0;
        desk.host.violation_rule = [&](const std::optional<LevelProgressMetrics>&) -> std::optional<QString> {
            ++calls;
            // The four closes yield Drawdown, nothing, Drawdown again and Profit factor. The
            // repeat is dropped, which leaves the two lines after the heading in the expected
            // text.
            if (calls == 2) return std::nullopt;
            return calls == 4 ? QStringLiteral("Profit factor < 1") : QStringLiteral("Drawdown vượt 10%");
        };
        open_buys(desk, {2000, 2000, 2000, 2000});
        EXPECT_TRUE(desk.engine->close_all_positions(2001, 2001, EXIT_TIME, false, QStringLiteral("Đóng lệnh nhanh (thủ công)"),
                                                     false, row.defer_reset)
                        .ok);
        EXPECT_EQ(calls, 4);
        EXPECT_EQ(desk.host.violations, row.resets);
        // An unsuppressed batch leaves the flag alone instead of writing false to it.
        EXPECT_TRUE(desk.host.suppress_writes.empty());
        for (const auto& closed : desk.host.trades_closed) EXPECT_FALSE(closed.suppressed);
        // The metrics come from the window's engine; none without one.
        EXPECT_EQ(desk.host.violation_queries.front().has_value(), row.engine_known);
    }
    test::UiLanguage english("en");
    EXPECT_EQ(ui_text(QStringLiteral("VI PHẠM phát hiện trong quá trình đóng:")), QStringLiteral("VIOLATION detected while closing:"));
}

TEST(CloseAll, ANestedBatchLeavesTheFinalWorkToTheOuterOne) {
    ExitDesk desk;
    auto settings = make_settings({{"Settings", {{"tplus2_mode", "true"}}}});
    desk.host.settings = &settings;
    desk.engine->account_balance = 0.0;
    // Buys of today (held by the rule unless forced) and sells; every close loses 10.
    desk.open({{"buy", 2002}, {"sell", 2000}, {"buy", 2002}, {"sell", 2000}});
    test::edit_positions(*desk.engine, [](PositionRecord& pos) { pos.open_time = DateTime::from_fields(2024, 3, 5, 9); });
    // Doubles as the hook's guard: empty until the first close, then set before the inner batch
    // starts. The inner batch's own close fires the hook again, and without the guard that would
    // start yet another batch.
    std::optional<size_t> protections_after_inner;
    desk.host.on_close = [&] {
        if (protections_after_inner) return;
        protections_after_inner = 0;
        // A level reset inside the stop-out: not forced, so it closes only the sells.
        desk.engine->close_all_positions(2001, 2001, EXIT_TIME, false, QStringLiteral("Thanh lý do vi phạm"));
        protections_after_inner = desk.engine->funding_history().size();
    };
    // The outer stop-out closes p3, whose hook runs the inner batch: p2 is refused, p1 closes, p0
    // is refused. The outer batch then goes on with p2 and p0 and must cope with p1 having gone in
    // the meantime.
    const ActionResult outer = desk.engine->close_all_positions(2001, 2001, EXIT_TIME, false, std::nullopt, true, false,
                                                                true, QStringLiteral("Margin Call / Stop Out"));
    EXPECT_TRUE(outer.ok);
    EXPECT_EQ(desk.closed_ids(), (std::vector<QString>{"p3", "p1", "p2", "p0"}));
    const auto& h = desk.engine->trade_history();
    const QString outer_id = h[0].stopout_batch_id.value();
    EXPECT_TRUE(HEX32.match(outer_id).hasMatch());
    EXPECT_EQ(h[1].stopout_batch_id, QString());  // the inner batch is no stop-out
    EXPECT_EQ(h[2].stopout_batch_id, outer_id);   // the outer id is active again
    EXPECT_EQ(h[3].stopout_batch_id, outer_id);
    // After the inner batch the balance is already -20, yet nothing may be recorded while the
    // outer batch is still running.
    EXPECT_EQ(protections_after_inner, 0u);
    ASSERT_EQ(desk.engine->funding_history().size(), 1u);
    // Four closes losing 10 each from a balance of 0 leave -40, covered by one record tied to p0,
    // the last trade to close.
    EXPECT_DOUBLE_EQ(*desk.engine->funding_history()[0].amount, 40.0);
    EXPECT_EQ(desk.engine->funding_history()[0].trade_id.value(), QStringLiteral("p0"));
}

TEST(CloseAll, ForcedWipeOnlyWhenEveryCloseSucceeded) {
    ExitDesk desk;
    open_buys(desk, {2000, 2000});
    // The fourth argument asks for the wipe. Both buys win 100 here, so the balance would be
    // 10200; ending at 0 shows that the wipe takes everything, profits included, and that its
    // message replaces the usual success text.
    EXPECT_EQ(desk.engine->close_all_positions(2010, 2010, EXIT_TIME, true, std::nullopt, true, false, false,
                                               QStringLiteral("Margin Call / Stop Out")),
              ActionResult::success(
                  QStringLiteral("Margin Call lần 1 trong ngày: khóa nạp vốn và mở lệnh mới 10 phút. (Lý do: Margin Call / Stop Out)")));
    EXPECT_EQ(desk.engine->account_balance, 0.0);
    EXPECT_EQ(desk.engine->margin_call_daily_count, 1);
    EXPECT_TRUE(desk.engine->trading_lock_until.has_value());

    ExitDesk refused;
    auto settings = make_settings({{"Settings", {{"tplus2_mode", "true"}}}});
    refused.host.settings = &settings;
    open_buys(refused, {2000});
    // The buy is too recent for T+2 and the batch is not a stop-out, so the close is refused. With
    // a position still open, neither the wipe nor the daily margin call count may take effect.
    test::edit_position(*refused.engine, 0, [&](PositionRecord& p) { p.open_time = DateTime::from_fields(2024, 3, 5, 9); });
    EXPECT_FALSE(refused.engine->close_all_positions(2010, 2010, EXIT_TIME, true).ok);
    EXPECT_DOUBLE_EQ(refused.engine->account_balance, 10000.0);
    EXPECT_EQ(refused.engine->margin_call_daily_count, 0);
}

// Each row is one caller's combination of arguments with the closing note and message it must
// produce. A note alone is stored as given, a reason alone becomes "Đóng do ..." and both together
// are joined with " | ".
TEST(CloseAll, CallerArgumentSets) {
    struct Row {
        const char* caller;
        std::optional<QString> note;
        bool suppress;
        bool defer_reset;
        bool protect_zero;
        std::optional<QString> reason;
        const char* close_note;
        const char* message;
    } rows[] = {
        {"positions_panel_one_click", QStringLiteral("Đóng lệnh nhanh (thủ công)"), false, true, false, std::nullopt,
         "Đóng lệnh nhanh (thủ công)", "Đã đóng toàn bộ vị thế thành công"},
        {"positions_panel_dialog", QStringLiteral("Chốt theo kế hoạch"), false, true, false, std::nullopt,
         "Chốt theo kế hoạch", "Đã đóng toàn bộ vị thế thành công"},
        {"account_bar_stop_out", std::nullopt, true, false, true, QStringLiteral("Margin Call / Stop Out"),
         "Đóng do Margin Call / Stop Out", "Đã đóng toàn bộ vị thế thành công (Lý do: Margin Call / Stop Out)"},
        {"level_reset", QStringLiteral("Thanh lý do vi phạm"), true, false, false, std::nullopt, "Thanh lý do vi phạm",
         "Đã đóng toàn bộ vị thế thành công"},
        {"strategy_exit_rule", QStringLiteral("Exit by rule: Breakout"), true, false, false,
         QStringLiteral("Custom Strategy Exit - Breakout"), "Exit by rule: Breakout | Đóng do Custom Strategy Exit - Breakout",
         "Đã đóng toàn bộ vị thế thành công (Lý do: Custom Strategy Exit - Breakout)"},
        {"fund_challenge_check", std::nullopt, true, false, false,
         QStringLiteral("Fund Challenge Violation: Daily loss"), "Đóng do Fund Challenge Violation: Daily loss",
         "Đã đóng toàn bộ vị thế thành công (Lý do: Fund Challenge Violation: Daily loss)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.caller);
        ExitDesk desk;
        open_buys(desk, {2000});
        desk.open({{"sell", 2000}});
        const ActionResult result = desk.engine->close_all_positions(2001, 2001.5, EXIT_TIME, false, row.note, row.suppress,
                                                                     row.defer_reset, row.protect_zero, row.reason);
        EXPECT_EQ(result, ActionResult::success(QString::fromUtf8(row.message)));
        ASSERT_EQ(desk.engine->trade_history().size(), 2u);
        for (const auto& trade : desk.engine->trade_history()) {
            EXPECT_EQ(trade.close_note, QString::fromUtf8(row.close_note));
            // The id is filled exactly when protect_zero is set, so a reason that mentions a
            // stop-out is not what decides it.
            EXPECT_EQ(trade.stopout_batch_id->isEmpty(), !row.protect_zero);
        }
        // Bid and ask differ here so that a mix-up shows. The sell was opened last and is
        // therefore first in the history.
        EXPECT_DOUBLE_EQ(*desk.engine->trade_history()[0].close_price, 2001.5);  // the sell at the ask
        EXPECT_DOUBLE_EQ(*desk.engine->trade_history()[1].close_price, 2001.0);
        // Two positions give two queries, one per close, unless the caller suppresses them.
        EXPECT_EQ(desk.host.violation_queries.size(), row.suppress ? 0u : 2u);
    }
}

TEST(CloseAll, WithoutAMainWindow) {
    ExitDesk desk(false);
    desk.engine->account_balance = 5.0;
    open_buys(desk, {2001, 2001});
    // Violation checks and the deferred reset are both requested although there is no window to
    // ask, and the batch must still finish normally. The balance goes 5, -5, -15, and the
    // protection then brings it to 0 with a single record.
    EXPECT_EQ(desk.engine->close_all_positions(2000, 2000, EXIT_TIME, false, std::nullopt, false, true),
              ActionResult::success(ALL_CLOSED));
    EXPECT_DOUBLE_EQ(desk.engine->account_balance, 0.0);
    EXPECT_EQ(desk.engine->funding_history().size(), 1u);
}

}  // namespace
}  // namespace tessaro
