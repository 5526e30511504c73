/*
 * Checks the rules of the Level training mode: what each profile and level demands, when a rule
 * counts as broken, how the lock and demotion texts read, and how practice time and trades are
 * credited. Most tests walk a local table of inputs and expected results, and stream the row's
 * name or input so that a failure can be traced to its row. Small builders supply metrics, times
 * on one fixed day and closed trades; time is passed in as an argument, so results don't depend on
 * when the tests run. The expected texts are Vietnamese, and the one test that switches the UI
 * language has to restore it for the tests after it.
 */
#include "support/ui_language.h"
#include "training/level_practice_clock.h"
#include "training/level_requirements.h"
#include "training/level_rules.h"
#include "training/level_windows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessaro {
namespace {

// Serves two purposes below: a drawdown limit that can't be exceeded, and a profit factor without
// an upper bound, which has to pass any minimum.
constexpr double INF = std::numeric_limits<double>::infinity();
// Profile names are matched with exact case: the tests use a lower-case "foundation" as an example
// of a profile that is not this one.
const QString F = QStringLiteral("FOUNDATION");
const QString D = QStringLiteral("DISCIPLINED");
const QString PRO = QStringLiteral("PRO");

TEST(LevelRequirementsTable, RowsByProfileAndLevel) {
    const LevelRequirements f1 = get_level_requirements(F, 1);
    // The whole row is compared, not just the three fields set here, so a further field filled in
    // for level 1 would also make the test fail.
    LevelRequirements expected;
    expected.practice_minutes = 30;
    expected.candles = 30;
    expected.max_positions = 0;
    EXPECT_EQ(f1, expected);

    // PRO reads the DISCIPLINED rows.
    EXPECT_EQ(get_level_requirements(PRO, 3), get_level_requirements(D, 3));
    const LevelRequirements d3 = get_level_requirements(D, 3);
    EXPECT_EQ(d3.practice_minutes, 600);
    EXPECT_EQ(d3.min_trades, 200);
    EXPECT_EQ(d3.max_trades, 240);
    EXPECT_EQ(d3.min_pf, 1.2);
    EXPECT_EQ(d3.max_risk_pct, 2.5);
    EXPECT_EQ(d3.rr_open, 1.5);

    // Level 6: only FOUNDATION has its own row; no practice target.
    for (const QString& p : {PRO, D, QStringLiteral("foundation"), QStringLiteral("X")}) {
        const LevelRequirements r = get_level_requirements(p, 6);
        EXPECT_EQ(r.max_positions, 50) << p.toStdString();
        EXPECT_EQ(r.max_dd, 8) << p.toStdString();
        // practice_minutes is an optional, so this asks whether a target is present, not whether
        // it is non-zero.
        EXPECT_FALSE(r.practice_minutes || r.candles);
    }
    EXPECT_EQ(get_level_requirements(F, 6).max_dd, 12);

    // Nothing is clamped or guessed in the lookup: levels 0 and 7 lie just outside the range 1 to
    // 6, and an unknown or empty profile below level 6 also gives an empty row.
    for (const auto& [profile, level] : std::vector<std::pair<QString, long long>>{
             {QStringLiteral("foundation"), 2}, {F, 0}, {F, 7}, {PRO, 0}, {D, 7}, {QString(), 3}})
        EXPECT_TRUE(get_level_requirements(profile, level).empty()) << profile.toStdString() << level;

    // A fresh copy each call.
    LevelRequirements first = get_level_requirements(F, 2);
    // Changing the returned row must not reach the table behind it, or one caller could alter the
    // requirements for the next; the second lookup still has to give 35.
    first.min_trades = 1;
    EXPECT_EQ(get_level_requirements(F, 2).min_trades, 35);
}

TEST(LevelRequirementsTable, DrawdownLimitsPerLevel) {
    const struct {
        QString profile;
        long long level;
        // The hard cap is 2.5 times the limit, for example 18 gives 45 and 15 gives 37.5.
        // FOUNDATION levels 1 and 3 have no drawdown limit, so both values are infinite; EXPECT_EQ
        // can still compare them, because infinity equals itself.
        double limit, cap;
    } rows[] = {{F, 1, INF, INF}, {F, 3, INF, INF}, {F, 4, 18, 45}, {F, 5, 15, 37.5}, {F, 6, 12, 30},
                {D, 1, 20, 50},   {D, 2, 16, 40},   {PRO, 3, 12, 30}, {D, 4, 10, 25}, {PRO, 5, 8, 20}, {D, 6, 8, 20}};
    for (const auto& r : rows) {
        const LevelDdLimits l = level_dd_limits(get_level_requirements(r.profile, r.level));
        EXPECT_EQ(l.current_dd_limit, r.limit) << r.profile.toStdString() << r.level;
        EXPECT_EQ(l.hard_dd_cap, r.cap) << r.profile.toStdString() << r.level;
    }
}

TEST(LevelRequirementsTable, NoProfileIsFoundationAndASetOneStands) {
    EXPECT_EQ(level_profile_or_default(std::nullopt), F);
    EXPECT_EQ(level_profile_or_default(QString()), F);
    // A set profile comes back unchanged, even with a trailing space or an unknown name. Only a
    // missing or empty one is replaced, so a mistyped profile does not silently turn into
    // FOUNDATION.
    for (const QString& set : {D, PRO, QStringLiteral("pro "), QStringLiteral("UNKNOWN")})
        EXPECT_EQ(level_profile_or_default(set), set);
}

// Fills just the two figures that the violation and quality checks are tested with; the other
// fields keep their defaults.
LevelProgressMetrics metrics(double dd, double pf) {
    LevelProgressMetrics m;
    m.level_max_dd_pct = dd;
    m.level_profit_factor = pf;
    return m;
}

TEST(LevelViolationCheck, TextsOfEachRule) {
    const struct {
        const char* name;
        // Filled by position: training on, profile, level, drawdown limit in force, trades made. A
        // limit of nullopt falls back to the table row, and then prints as "18%" instead of
        // "18.0%".
        LevelCheckInput in;
        LevelProgressMetrics m;
        // An empty text means no violation. When both rules are broken, one heading is followed by
        // the drawdown line and then the profit factor line.
        QString expected;
    } rows[] = {
        {"off", {false, D, 2, 16.0, 500}, metrics(90, 0), {}},
        {"foundation level 2 never judged", {true, F, 2, 1.0, 500}, metrics(90, 0), {}},
        {"level 6 reaching the limit", {true, F, 6, 12.0, 0}, metrics(12.0, 0), QStringLiteral("⚠️ VI PHẠM LV6:\nMax DD 12.00% ≥ 12.0%")},
        {"level 6 below the limit", {true, F, 6, 12.0, 0}, metrics(11.99, 0), {}},
        {"dd at the limit", {true, F, 4, 18.0, 10}, metrics(18.0, 0), {}},
        {"dd over the limit", {true, F, 4, 18.0, 10}, metrics(18.01, 0), QStringLiteral("⚠️ VI PHẠM:\nDD 18.01% > 18.0%")},
        {"pf before the budget", {true, F, 4, 18.0, 114}, metrics(1, 0.5), {}},
        {"pf after the budget", {true, F, 4, 18.0, 115}, metrics(1, 0.95),
         QStringLiteral("⚠️ VI PHẠM:\nProfit Factor 0.95 < 1 (đã đạt 115/115 trades)")},
        {"pf exactly the minimum", {true, F, 4, 18.0, 115}, metrics(1, 1.0), {}},
        {"infinite pf", {true, F, 5, 15.0, 150}, metrics(1, INF), {}},
        {"decimal minimum", {true, F, 5, 15.0, 150}, metrics(1, 1.1),
         QStringLiteral("⚠️ VI PHẠM:\nProfit Factor 1.10 < 1.2 (đã đạt 150/150 trades)")},
        {"both rules", {true, D, 2, 16.0, 140}, metrics(17.5, 0.8),
         QStringLiteral("⚠️ VI PHẠM:\nDD 17.50% > 16.0%\nProfit Factor 0.80 < 1 (đã đạt 140/140 trades)")},
        {"no min_pf on the row", {true, D, 1, 20.0, 999}, metrics(1, 0.1), {}},
        {"infinite limit in force", {true, F, 3, INF, 0}, metrics(99, 1), {}},
        {"limit from the row", {true, F, 4, std::nullopt, 0}, metrics(18.5, 1), QStringLiteral("⚠️ VI PHẠM:\nDD 18.50% > 18%")},
    };
    for (const auto& r : rows) EXPECT_EQ(check_violation(r.in, r.m), r.expected) << r.name;
}

TEST(LevelLockTexts, WordingByKindProfileAndLevel) {
    // The arguments after the kind are the lock length in minutes and the running number of the
    // lock, here 15 minutes for the first one.
    const LockMessage f3 = lock_violation_message(QStringLiteral("loss_streak"), 15, 1, F, 3);
    EXPECT_EQ(f3.title, QStringLiteral("Chuỗi thua - Level 3"));
    EXPECT_TRUE(f3.text.startsWith(QStringLiteral("Chuỗi thua đã vượt giới hạn tại Level 3.\n\nChức năng Mua/Bán tạm thời bị khóa 15 phút (lần 1).")));
    // The loss streak title changes with the level, from the short form at FOUNDATION 3 to the
    // longer one at FOUNDATION 5, and the drawdown title has its own wording at FOUNDATION 4. An
    // unknown kind such as "margin_call" still gets a message, with a loss streak title.
    const struct {
        const char* kind;
        QString profile;
        long long level;
        QString title;
    } rows[] = {
        {"loss_streak", F, 5, QStringLiteral("Vượt chuỗi thua - Level 5")},
        {"loss_streak", D, 2, QStringLiteral("Chuỗi thua - Level 2")},
        {"loss_streak", PRO, 4, QStringLiteral("Vượt chuỗi thua - Level 4")},
        {"loss_streak", QString(), 2, QStringLiteral("Chuỗi thua - Level 2")},
        {"dd_violation", F, 4, QStringLiteral("Drawdown vượt ngưỡng - Level 4")},
        {"dd_violation", F, 3, QStringLiteral("Vượt Drawdown - Level 3")},
        {"dd_violation", PRO, 6, QStringLiteral("Vượt Drawdown - Level 6")},
        {"margin_call", D, 1, QStringLiteral("Vượt chuỗi thua - Level 1")},
    };
    for (const auto& r : rows)
        EXPECT_EQ(lock_violation_message(QString::fromLatin1(r.kind), 20, 2, r.profile, r.level).title, r.title)
            << r.kind << " " << r.level;
    EXPECT_TRUE(lock_violation_message(QStringLiteral("x"), 30, 3, D, 1).text.contains(QStringLiteral("Hệ thống tạm khóa 30 phút (lần 3).")));
}

TEST(LevelLockTexts, RemainingTimeAndNotice) {
    const struct {
        double seconds;
        const char* text;
    } rows[] = {{0.3, "00:01"}, {0.0, "00:01"}, {61, "01:01"}, {1800, "30:00"}, {7200, "120:00"}, {59.01, "01:00"}};
    // Seconds are rounded up and never shown below one, so 59.01 reads 01:00 and both 0.3 and 0.0
    // read 00:01. Minutes don't roll over into hours: 7200 seconds is 120:00.
    for (const auto& r : rows) EXPECT_EQ(format_lock_remaining(r.seconds), QString::fromLatin1(r.text)) << r.seconds;

    // Unlike lock_violation_message, which falls back to a general wording, the notice is left out
    // altogether for an unknown or empty kind.
    EXPECT_FALSE(inactive_level_lock_notice(QStringLiteral("margin_call"), 60));
    EXPECT_FALSE(inactive_level_lock_notice(QString(), 60));
    const std::optional<LockMessage> vi = inactive_level_lock_notice(QStringLiteral("dd_violation"), 61);
    // ASSERT and not EXPECT, because the lines below dereference the optional and must not run
    // when it is empty.
    ASSERT_TRUE(vi);
    EXPECT_EQ(vi->title, QStringLiteral("Đang khóa giao dịch"));
    EXPECT_TRUE(vi->text.startsWith(QStringLiteral("Giao dịch đang bị khóa do vi phạm Drawdown trong chế độ LV.\nThời gian khóa còn lại: 01:01.")));
    // The language setting outlives this call. It is put back right after the notice is built and
    // before ASSERT_TRUE, since a failed ASSERT leaves the test at once and later tests would then
    // get English texts.
    set_ui_language(QStringLiteral("en"));
    const std::optional<LockMessage> en = inactive_level_lock_notice(QStringLiteral("loss_streak"), 0.3);
    set_ui_language(QStringLiteral("vi"));
    ASSERT_TRUE(en);
    EXPECT_EQ(en->title, QStringLiteral("Trading temporarily locked"));
    EXPECT_TRUE(en->text.startsWith(QStringLiteral("Trading is locked due to a Level Training violation (consecutive losses).\nTime remaining: 00:01.")));
}

TEST(LevelDrawdownEnforcement, MessageByMeasuredDrawdown) {
    // Both thresholds are exclusive. With a limit of 18 the hard cap is 18 × 2.5 = 45, so 18.00
    // gives no message, 18.01 to 45.00 give the limit message, and 45.01 gives the hard cap
    // message.
    EXPECT_FALSE(dd_enforcement_message(18, 18.00, 4));
    EXPECT_EQ(dd_enforcement_message(18, 18.01, 4), QStringLiteral("Max Drawdown 18.01% vượt giới hạn Level 4 (18.00%)."));
    EXPECT_EQ(dd_enforcement_message(18, 45.00, 4), QStringLiteral("Max Drawdown 45.00% vượt giới hạn Level 4 (18.00%)."));
    const std::optional<QString> hard = dd_enforcement_message(18, 45.01, 4);
    EXPECT_EQ(hard, QStringLiteral("DD vượt HARD CAP (45.01% > 45.00%). Vi phạm nghiêm trọng – hạ level nếu có thể."));
    // An ordering comparison with NaN is false, so a drawdown that could not be measured must not
    // be reported as a violation.
    EXPECT_FALSE(dd_enforcement_message(18, std::nan(""), 4));
    // The hard-cap message demotes, the limit message does not.
    EXPECT_TRUE(is_severe_violation(*hard));
    EXPECT_FALSE(is_severe_violation(*dd_enforcement_message(18, 45.00, 4)));
}

TEST(LevelViolationReset, SeverityTitlesAndCooldown) {
    // Severity is read from the message text itself, so the wording is part of the logic:
    // rewording a violation message can change whether it costs the user a level. The marker may
    // stand in the middle of the text.
    EXPECT_TRUE(is_severe_violation(QStringLiteral("⚠️ VI PHẠM NẶNG: Mở lệnh trong lúc bị khóa loss_streak!\n→ Giảm level ngay lập tức.")));
    EXPECT_TRUE(is_severe_violation(QStringLiteral("x HARD_DD_CAP y")));
    EXPECT_TRUE(is_severe_violation(QStringLiteral("TRADE TRONG LOCK")));
    EXPECT_FALSE(is_severe_violation(QStringLiteral("⚠️ VI PHẠM: Lệnh không có Stop Loss!")));

    // The arguments are the violation text, the current level and the cooldown in minutes. A
    // severe violation moves one level down, here from 4 to 3, and the cooldown sentence is added
    // because 15 is positive.
    const ViolationResetOutcome demote = violation_reset_outcome(QStringLiteral("DD vượt HARD CAP"), 4, 15);
    EXPECT_EQ(demote.new_level, 3);
    EXPECT_EQ(demote.title, QStringLiteral("HẠ CẤP do vi phạm nghiêm trọng"));
    EXPECT_EQ(demote.icon, QStringLiteral("critical"));
    EXPECT_EQ(demote.text, QStringLiteral("DD vượt HARD CAP\n\nBạn đã bị hạ từ Level 4 xuống Level 3.\nToàn bộ tiến trình của level mới "
                                          "được bắt đầu lại từ 0.\n\nGiao dịch được cooldown 15 phút để ổn định lại kỷ luật."));

    // Level 1 is the floor: a severe violation there keeps the level and resets progress, with its
    // own title and a milder icon. The lower-case "hard cap" is still recognised as severe, and a
    // cooldown of 0 leaves out the cooldown sentence.
    const ViolationResetOutcome floor = violation_reset_outcome(QStringLiteral("hard cap"), 1, 0);
    EXPECT_EQ(floor.new_level, 1);
    EXPECT_EQ(floor.title, QStringLiteral("Vi phạm nghiêm trọng \u2013 Reset Level 1"));
    EXPECT_EQ(floor.icon, QStringLiteral("warning"));
    EXPECT_FALSE(floor.text.contains(QStringLiteral("cooldown")));

    // A text without a severity marker keeps the level. A negative cooldown is treated like none,
    // which comparing the complete text proves.
    const ViolationResetOutcome plain = violation_reset_outcome(QStringLiteral("m"), 2, -5);
    EXPECT_EQ(plain.new_level, 2);
    EXPECT_EQ(plain.title, QStringLiteral("Vi phạm kỷ luật \u2013 Reset tiến trình"));
    EXPECT_EQ(plain.text, QStringLiteral("m\n\nTiến trình Level 2 đã reset về 0.\nThời gian luyện, số lệnh và các chỉ số của lượt luyện "
                                         "hiện tại phải tích lũy lại từ đầu."));
}

TEST(LevelBookkeeping, StopLossLevelsAndLockLengths) {
    const struct {
        QString profile;
        long long level;
        // A stop loss is required at FOUNDATION 4 and 5, DISCIPLINED 3 and PRO 5, but no longer at
        // level 6. An unknown profile is not held to it, even at level 4.
        bool strict;
    } rows[] = {{F, 3, false}, {F, 4, true}, {F, 5, true}, {F, 6, false}, {D, 2, false},
                {D, 3, true},  {PRO, 5, true}, {PRO, 6, false}, {QStringLiteral("x"), 4, false}};
    for (const auto& r : rows) EXPECT_EQ(level_requires_stop_loss(r.profile, r.level), r.strict) << r.level;
    EXPECT_EQ(streak_lock_minutes(1), 15);
    EXPECT_EQ(streak_lock_minutes(2), 20);
    // The lock grows from 15 to 20 to 30 minutes and then stays there, so a ninth lock is no
    // longer than the third.
    EXPECT_EQ(streak_lock_minutes(3), 30);
    EXPECT_EQ(streak_lock_minutes(9), 30);
}

TEST(LevelBookkeeping, TradeStatisticsStayUnrounded) {
    LevelTradeStats s;
    // The arguments are win, loss and amount, with the amount given as a positive size for a loss
    // too. Without a winning trade the ratio stays 0.
    s.count(false, true, 25.0);
    EXPECT_EQ(s.level_win_rate, 0.0);
    EXPECT_EQ(s.level_avg_rr, 0.0);
    s = {};
    s.count(true, false, 30);
    s.count(true, false, 10);
    s.count(false, true, 10);
    s.count(false, true, 10);
    // Two wins in four trades make 50 %. The wins average (30 + 10) / 2 = 20 and the losses 10,
    // hence a ratio of 2.0.
    EXPECT_EQ(s.level_win_rate, 50.0);
    EXPECT_EQ(s.level_avg_rr, 2.0);
    s.count(false, false, 0);  // a flat trade counts only as a trade
    EXPECT_EQ(s.level_trades, 5);
    // The flat trade raises the total to five but adds neither a win nor a loss, so the rate drops
    // to 2 / 5 = 40 %.
    EXPECT_EQ(s.level_win_rate, 40.0);
    EXPECT_LE(s.level_winning_trades + s.level_losing_trades, s.level_trades);
    LevelTradeStats wins;
    wins.count(true, false, 5);
    // With no losses there is nothing to divide by, and the ratio has to be 0 instead of infinite.
    EXPECT_EQ(wins.level_avg_rr, 0.0);
}

TEST(LevelProgression, TargetsAndRequirementTests) {
    LevelRequirements req;
    // Fractions are cut off, not rounded, so 30.9 gives 30. candles stands in when
    // practice_minutes is unset, and a value of 0 there means no target at all.
    req.practice_minutes = 30.9;
    EXPECT_EQ(level_target_minutes(req), 30);
    req.practice_minutes.reset();
    req.candles = 45;
    EXPECT_EQ(level_target_minutes(req), 45);
    req.candles = 0;
    EXPECT_FALSE(level_target_minutes(req));
    EXPECT_FALSE(level_target_minutes({}));

    const struct {
        double minutes;
        const char* text;
    } rows[] = {{61, "1h 01m"}, {1500, "25h"}, {-5, "0m"}, {89.9, "1h 29m"}, {45, "45m"}, {0, "0m"}, {60, "1h"}};
    for (const auto& r : rows) EXPECT_EQ(format_practice_minutes(r.minutes), QString::fromLatin1(r.text)) << r.minutes;

    const LevelRequirements f1 = get_level_requirements(F, 1);
    EXPECT_FALSE(level_time_and_trades_reached(f1, 29, 0));
    // FOUNDATION 1 sets no minimum number of trades, so time alone is enough; at level 2 both
    // conditions must hold, and 34 trades fail even with the time reached.
    EXPECT_TRUE(level_time_and_trades_reached(f1, 30, 0));
    EXPECT_FALSE(level_requirements_need_metrics(f1));
    const LevelRequirements f2 = get_level_requirements(F, 2);
    EXPECT_FALSE(level_time_and_trades_reached(f2, 90, 34));
    EXPECT_TRUE(level_time_and_trades_reached(f2, 90, 35));
    const LevelRequirements f4 = get_level_requirements(F, 4);
    EXPECT_TRUE(level_requirements_need_metrics(f4));
    // Inclusive on both sides, in line with check_violation, where a drawdown of exactly 18.0 and
    // a profit factor of exactly 1.0 are no violation at this level either.
    EXPECT_TRUE(level_quality_reached(f4, metrics(18.0, 1.0), 18.0));   // boundaries pass
    EXPECT_FALSE(level_quality_reached(f4, metrics(18.0, 0.99), 18.0));
    EXPECT_FALSE(level_quality_reached(f4, metrics(18.01, 2), 18.0));
    EXPECT_TRUE(level_quality_reached(f4, metrics(1, INF), 18.0));
}

TEST(LevelRestrictions, UnlocksByProfileAndLevel) {
    // The last argument says whether Level training is on; with it off, the restrictions are
    // lifted even for FOUNDATION 1, as the end of this test shows.
    const LevelUnlocks f1 = level_unlocks(F, 1, true);
    EXPECT_TRUE(f1.hide_labels_axes);
    EXPECT_EQ(f1.speed_cap, 15);
    EXPECT_EQ(f1.leverage_cap, 200);
    EXPECT_EQ(f1.max_positions, 0);
    EXPECT_TRUE(f1.offset_locked);
    EXPECT_EQ(f1.offset_tooltip, QStringLiteral("Level < 6 → không thể chỉnh thời gian lệch (offset)"));

    const struct {
        QString profile;
        long long level;
        int speed;
        long long leverage;
        // Levels outside the table still get caps: level 0 has the speed and leverage of
        // FOUNDATION 1, and level 9 the top values. The position limit is then unset, which is
        // different from 0 at FOUNDATION 1, where it is a real limit.
        std::optional<long long> positions;
    } rows[] = {{D, 1, 20, 200, 1},     {PRO, 1, 30, 200, 1},   {F, 2, 25, 200, 1},   {D, 2, 30, 200, 2},
                {D, 4, 30, 500, 5},     {PRO, 5, 30, 1000, 10}, {F, 6, 30, 999999, 50}, {F, 0, 15, 200, std::nullopt},
                {D, 9, 30, 999999, std::nullopt}};
    for (const auto& r : rows) {
        const LevelUnlocks u = level_unlocks(r.profile, r.level, true);
        EXPECT_EQ(u.speed_cap, r.speed) << r.profile.toStdString() << r.level;
        EXPECT_EQ(u.leverage_cap, r.leverage) << r.profile.toStdString() << r.level;
        EXPECT_EQ(u.max_positions, r.positions) << r.profile.toStdString() << r.level;
    }
    const LevelUnlocks l6 = level_unlocks(D, 6, true);
    EXPECT_FALSE(l6.offset_locked);
    EXPECT_EQ(l6.offset_tooltip, QStringLiteral("Cài đặt thời gian lệch giữa biểu đồ phụ và master (phút)"));
    const LevelUnlocks off = level_unlocks(F, 1, false);
    EXPECT_FALSE(off.hide_labels_axes);
    EXPECT_EQ(off.max_positions, 50);
    EXPECT_EQ(off.leverage_cap, 999999);
    EXPECT_FALSE(off.offset_locked);
    EXPECT_EQ(off.offset_tooltip, QStringLiteral("Tự do chỉnh offset (Level-based Training đã tắt)"));
}

// Uses the same day as the stored window texts below, so hours and minutes are enough to line the
// two up.
DateTime at(int h, int m, int s = 0) { return DateTime::from_fields(2024, 3, 5, h, m, s); }

TEST(LevelWindows, LoadingDropsOnlyWhatCannotBeRead) {
    const DateTime now = at(12, 0);
    const struct {
        const char* name;
        const char* stored;
        // Decides how the list must end. When on, the last window has to be open, so a new one
        // starting now (12:00) is appended if the list is empty or its last window is closed. When
        // off, an open last window is closed at now.
        bool training;
        std::vector<LevelActiveWindow> expected;
        // Counts only what could not be parsed: broken JSON or an unreadable start. An element
        // without a start, a window ending before it starts, or an object in place of the array is
        // dropped without being counted.
        int unreadable;
    } rows[] = {
        {"empty text, on", "", true, {{"2024-03-05T12:00:00", std::nullopt}}, 0},
        {"empty array, off", "[]", false, {}, 0},
        {"object instead of array", "{\"start\": \"2024-03-05T10:00:00\"}", false, {}, 0},
        {"not JSON", "[{", false, {}, 1},
        {"element without start", "[{\"end\": \"2024-03-05T10:00:00\"}, {\"start\": \"2024-03-05T09:00:00\", \"end\": \"2024-03-05T09:30:00\"}]",
         false, {{"2024-03-05T09:00:00", QStringLiteral("2024-03-05T09:30:00")}}, 0},
        {"unreadable start dropped alone",
         "[{\"start\": \"kein datum\"}, {\"start\": \"2024-03-05T09:00:00\", \"end\": \"2024-03-05T09:30:00\"}]", false,
         {{"2024-03-05T09:00:00", QStringLiteral("2024-03-05T09:30:00")}}, 1},
        {"end equal to start kept, end before start dropped",
         "[{\"start\": \"2024-03-05T09:00:00\", \"end\": \"2024-03-05T09:00:00\"}, {\"start\": \"2024-03-05T10:00:01\", \"end\": \"2024-03-05T10:00:00\"}]",
         false, {{"2024-03-05T09:00:00", QStringLiteral("2024-03-05T09:00:00")}}, 0},
        {"empty end is open, closed at load when off", "[{\"start\": \"2024-03-05T09:00:00\", \"end\": \"\"}]", false,
         {{"2024-03-05T09:00:00", QStringLiteral("2024-03-05T12:00:00")}}, 0},
        {"open last window kept when on", "[{\"start\": \"2024-03-05T09:00:00\", \"end\": null, \"x\": 1}]", true,
         {{"2024-03-05T09:00:00", std::nullopt}}, 0},
        {"closed last window gets a new one when on", "[{\"start\": \"2024-03-05T09:00:00\", \"end\": \"2024-03-05T09:30:00\"}]", true,
         {{"2024-03-05T09:00:00", QStringLiteral("2024-03-05T09:30:00")}, {"2024-03-05T12:00:00", std::nullopt}}, 0},
    };
    for (const auto& r : rows) {
        const LoadedLevelWindows loaded = load_level_windows(QString::fromUtf8(r.stored), r.training, now);
        EXPECT_EQ(loaded.windows, r.expected) << r.name;
        EXPECT_EQ(loaded.unreadable, r.unreadable) << r.name;
    }
}

TEST(LevelWindows, StoredFormRoundTrips) {
    // The fraction .250000 and the open end have to survive unchanged; an open end is stored as
    // null.
    const std::vector<LevelActiveWindow> w{{"2024-03-05T09:00:00", QStringLiteral("2024-03-05T09:30:00.250000")},
                                           {"2024-03-05T10:00:00", std::nullopt}};
    const QString json = level_windows_json(w);
    EXPECT_EQ(json, QStringLiteral("[{\"start\": \"2024-03-05T09:00:00\", \"end\": \"2024-03-05T09:30:00.250000\"}, "
                                   "{\"start\": \"2024-03-05T10:00:00\", \"end\": null}]"));
    // Loaded with training on, because otherwise the open second window would be closed at 12:00
    // and the result would differ from the input.
    EXPECT_EQ(load_level_windows(json, true, at(12, 0)).windows, w);
    EXPECT_EQ(level_windows_json({}), QStringLiteral("[]"));
}

TEST(LevelWindows, BalanceOrigin) {
    // Text that is not a finite number above zero falls back to the balance given as second
    // argument.
    for (const char* bad : {"nan", "inf", "0", "-3", "", "abc"}) EXPECT_EQ(level_balance_origin_from(QString::fromLatin1(bad), 250.0), 250.0) << bad;
    // If the fallback is itself not positive, 0.01 is used, so the origin stays above zero. This
    // floor does not apply to a valid stored value: 0.005 is kept as it is.
    EXPECT_EQ(level_balance_origin_from(QStringLiteral("0"), -5.0), 0.01);
    EXPECT_EQ(level_balance_origin_from(QStringLiteral("0.005"), 250.0), 0.005);
    EXPECT_EQ(level_balance_origin_from(QStringLiteral("1000.0"), 250.0), 1000.0);
}

// An unset tag means that the trade does not record whether Level training was active at entry;
// only then does the practice mode decide.
ClosedTradeRecord trade(std::optional<DateTime> open, std::optional<DateTime> close, std::optional<bool> tag,
                        std::optional<QString> mode = std::nullopt) {
    ClosedTradeRecord t;
    t.real_open_time = open;
    t.real_close_time = close;
    t.level_active_at_entry = tag;
    t.practice_mode = mode;
    return t;
}

TEST(LevelWindows, WhichTradesCount) {
    // The entry with an unreadable start must not keep the windows around it from being used. The
    // last window has no end and therefore reaches up to now.
    const std::vector<LevelActiveWindow> w{{"2024-03-05T09:00:00", QStringLiteral("2024-03-05T10:00:00")},
                                           {"not a time", std::nullopt},
                                           {"2024-03-05T11:00:00", std::nullopt}};
    const ParsedLevelWindows windows(w);
    const struct {
        const char* name;
        ClosedTradeRecord t;
        // A set tag wins over the mode, so a trade tagged false is out even in level mode. Opening
        // and closing must both fall in the same window: 9:50 to 11:10 touches two and counts for
        // neither, and a close at 12:01 lies after now.
        bool counts;
    } rows[] = {
        {"both bounds inclusive", trade(at(9, 0), at(10, 0), true), true},
        {"tagged out", trade(at(9, 10), at(9, 20), false, QStringLiteral("level")), false},
        {"untagged level mode", trade(at(9, 10), at(9, 20), std::nullopt, QStringLiteral("level")), true},
        {"untagged challenge mode", trade(at(9, 10), at(9, 20), std::nullopt, QStringLiteral("challenge")), true},
        {"untagged free mode", trade(at(9, 10), at(9, 20), std::nullopt, QStringLiteral("free")), false},
        {"untagged no mode", trade(at(9, 10), at(9, 20), std::nullopt), false},
        {"spans two windows", trade(at(9, 50), at(11, 10), true), false},
        {"inside the open window", trade(at(11, 5), at(11, 59), true), true},
        {"after now", trade(at(11, 5), at(12, 1), true), false},
        {"close before open", trade(at(9, 30), at(9, 20), true), false},
        {"no close time", trade(at(9, 30), std::nullopt, true), false},
    };
    for (const auto& r : rows) EXPECT_EQ(level_trade_in_active_window(r.t, windows, at(12, 0)), r.counts) << r.name;

    // Windows out of order, one inside another: any window that holds the whole trade counts.
    const ParsedLevelWindows nested({{"2024-03-05T09:20:00", QStringLiteral("2024-03-05T09:25:00")},
                                     {"2024-03-05T08:00:00", QStringLiteral("2024-03-05T11:00:00")}});
    // The window with the latest start before 9:22 is the inner one, which ends at 9:25. Looking
    // only there would reject the trade, although the window from 8:00 to 11:00 holds all of it.
    EXPECT_TRUE(level_trade_in_active_window(trade(at(9, 22), at(10, 30), true), nested, at(12, 0)));
    EXPECT_FALSE(level_trade_in_active_window(trade(at(9, 22), at(11, 30), true), nested, at(12, 0)));
    EXPECT_FALSE(level_trade_in_active_window(trade(at(7, 59), at(8, 30), true), nested, at(12, 0)));
}

TEST(LevelPracticeClockTicks, CountsMinutesSavesAndCrossesTheTarget) {
    LevelPracticeClock clock;
    // Time in seconds is handed to each tick, so an hour of practice is simulated without waiting.
    double t = 100.0;
    int saves = 0;
    int changes = 0;
    // A first tick only takes the reading.
    EXPECT_FALSE(clock.tick(t, true, 30).minute_changed);
    // One hour in steps of one second gives 60 minute changes and 12 saves, one for every five
    // minutes. A level-up check may only be asked for at the minute that reaches the target of 30.
    for (int i = 0; i < 3600; ++i) {
        t += 1.0;
        const LevelPracticeTick tick = clock.tick(t, true, 30);
        saves += tick.save;
        changes += tick.minute_changed;
        if (tick.evaluate_level_up) {
            EXPECT_EQ(clock.pending_candle_inc, 30);
        }
    }
    EXPECT_EQ(changes, 60);
    EXPECT_EQ(saves, 12);
    // The total is a sum of many floating-point steps, so a small tolerance is allowed.
    EXPECT_NEAR(clock.level_real_seconds, 3600.0, 1e-6);

    // Blocked time and a suspend are never credited.
    LevelPracticeClock guarded;
    guarded.tick(0.5, true, std::nullopt);
    // A blocked tick credits nothing but still moves the reading to 500. The next tick therefore
    // adds 501 − 500 = 1 second and not the whole blocked span.
    guarded.tick(500.0, false, std::nullopt);
    guarded.tick(501.0, true, std::nullopt);
    EXPECT_DOUBLE_EQ(guarded.level_real_seconds, 1.0);
    // The gap of 9499 seconds is credited only up to the maximum for a single tick.
    guarded.tick(10000.0, true, std::nullopt);
    EXPECT_DOUBLE_EQ(guarded.level_real_seconds, 1.0 + LEVEL_PRACTICE_MAX_TICK_SECONDS);

    // One jump over the target from 3 to 7 minutes evaluates once and saves nothing.
    LevelPracticeClock jump;
    jump.level_real_seconds = 3 * 60 + 58;
    jump.pending_candle_inc = 3;
    // Setting the reading by hand makes the next tick a normal one instead of a first one. From
    // 1.0 to 5.0 it adds 4 seconds, which brings 416 to 420, exactly 7 minutes.
    jump.last_tick = 1.0;
    jump.level_real_seconds = 7 * 60 - 4.0;
    const LevelPracticeTick crossed = jump.tick(5.0, true, 5);
    // The target of 5 lies between the old count 3 and the new count 7, so it must be found as
    // crossed, not by testing for equality. The next tick stays within minute 7 with the target
    // already behind it, and must not ask again.
    EXPECT_TRUE(crossed.evaluate_level_up);
    EXPECT_FALSE(crossed.save);
    EXPECT_EQ(jump.pending_candle_inc, 7);
    EXPECT_FALSE(jump.tick(6.0, true, 5).evaluate_level_up);
}

}  // namespace
}  // namespace tessaro
