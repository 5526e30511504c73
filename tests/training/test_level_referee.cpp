// The level's referee without a window, over a real desk and engine, a pinned clock and a settings
// file in a temporary folder: which closes count, the rules' order on a close (the missing
// stop-loss, the losing-streak lock, the drawdown enforcement, the level-up), the liquidation of a
// violation and its re-entry guards, and the practice clock's level-up.

#include "training/level_referee.h"

#include "level_desk_fixture.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <optional>
#include <vector>

namespace tessaro {
namespace {

const DateTime T0 = test::LEVEL_DESK_START;
constexpr double PRICE = 2000.0;
const QString LIQUIDATION_NOTE = QStringLiteral("Thanh lý do vi phạm");

struct FakeHost final : LevelRefereeHost {
    bool waiting = false;
    std::optional<LiquidationQuote> quote = LiquidationQuote{PRICE, T0};
    bool waiting_for_start() const override { return waiting; }
    std::optional<LiquidationQuote> liquidation_quote() const override { return quote; }
};

// The shared trader's level with the referee as the engine's level listener; the settings are
// saved to the file whenever the referee asks.
class RefereeTest : public test::LevelDeskTest {
protected:
    RefereeTest() {
        desk.set_level_listener(&referee);
        QObject::connect(&referee, &LevelReferee::settings_need_saving, [this] {
            ++saves;
            save_settings();
        });
    }
    ~RefereeTest() override { desk.set_level_listener(nullptr); }

    // An open buy of `lot` at PRICE, opened now inside the level's window.
    void open(const QString& id, bool with_sl = true, double lot = 0.01, double sl_distance = 100.0) {
        open_on(desk, id, with_sl, lot, sl_distance);
    }
    static void open_on(TradingDesk& on, const QString& id, bool with_sl = true, double lot = 0.01,
                        double sl_distance = 100.0) {
        PositionRecord p;
        p.trade_id = id;
        p.asset = test::engine_of(on).symbol();
        p.type = QStringLiteral("buy");
        p.status = QStringLiteral("open");
        p.open_price = PRICE;
        p.lot_size = lot;
        if (with_sl) p.stop_loss = PRICE - sl_distance;
        p.open_time = T0;
        p.real_open_time = program_clock().now();
        p.level_active_at_entry = true;
        test::engine_of(on).restore_position(p);
    }
    // The newest position closed by the trader `move` USD per unit away from its open.
    void close_newest(double move) {
        const long long idx = static_cast<long long>(engine().positions().size()) - 1;
        desk.close_position(idx, PRICE + move, PRICE + move, T0);
    }
    void trade(double move, bool with_sl = true) {
        open(QStringLiteral("t%1").arg(engine().trade_history().size()), with_sl);
        close_newest(move);
    }
    double lock_minutes() const {
        const std::optional<DateTime>& until = desk.engine().lock_until;
        return until ? DateTime::seconds_between(*until, program_clock().now()) / 60.0 : 0.0;
    }
    QString lock_reason() const { return desk.engine().lock_reason.value_or(QString()); }

    FakeHost host;
    LevelReferee referee{progress, desk, host, &settings};
    int saves = 0;
};

// A close counts on the level only while training is on, the start point is committed, no batch
// holds the checks off and the trade lies in an active window.
TEST_F(RefereeTest, OnlyACloseInsideTheLevelsConditionsCounts) {
    const struct {
        const char* name;
        bool training, waiting, suppressed, outside_window;
        long long counted;
    } rows[] = {
        {"counted", true, false, false, false, 1},
        {"training off", false, false, false, false, 0},
        {"start point awaited", true, true, false, false, 0},
        {"checks held off", true, false, true, false, 0},
        {"outside every window", true, false, false, true, 0},
    };
    for (const auto& row : rows) {
        put_level(QStringLiteral("FOUNDATION"), 3);
        progress.restore_training_on(row.training);
        host.waiting = row.waiting;
        referee.set_suppress_violation_check(row.suppressed);
        if (row.outside_window) {
            LevelProgressSnapshot s = progress.snapshot();
            s.active_windows = {{QStringLiteral("2019-01-01T00:00:00"), QStringLiteral("2019-02-01T00:00:00")}};
            progress.restore(s);
        }
        trade(5.0);
        EXPECT_EQ(progress.stats().level_trades, row.counted) << row.name;
        EXPECT_EQ(referee.suppress_violation_check(), row.suppressed) << row.name;
        referee.set_suppress_violation_check(false);
    }
}

// A batch that holds the checks off (a stop-out, the practice centre's switch) counts none of
// its closes and leaves the switch as it found it.
TEST_F(RefereeTest, ASuppressedBatchCountsNothing) {
    put_level(QStringLiteral("FOUNDATION"), 3);
    for (const char* id : {"a", "b", "c"}) open(QString::fromLatin1(id));
    QSignalSpy changes(&progress, &LevelProgress::progress_changed);
    desk.close_all_positions_as_batch(PRICE - 5, PRICE - 5, T0, false, std::nullopt, true, false);
    EXPECT_TRUE(desk.engine().positions().empty());
    EXPECT_EQ(desk.engine().trade_history().size(), 3u);
    EXPECT_EQ(progress.stats().level_trades, 0);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_FALSE(referee.suppress_violation_check());
}

// What the engine asks about levels when it books or refuses an order: the first order of a
// level window sets the balance the window is measured from (never while training is off, never
// over an origin already set), the level's risk limits, and the notice of a lock that outlives the
// training switch (only while training is off, only a level lock, only while it holds).
TEST_F(RefereeTest, TheEnginesOrderQuestionsAboutTheLevel) {
    LevelProgressSnapshot unset = progress.snapshot();
    unset.balance_origin = 0;
    progress.restore(unset);
    progress.restore_training_on(false);
    referee.on_order_booked(2500);
    EXPECT_EQ(referee.level_balance_origin(), 0.0);
    progress.restore_training_on(true);
    referee.on_order_booked(0.001);
    EXPECT_EQ(referee.level_balance_origin(), 0.0);
    referee.on_order_booked(2500);
    referee.on_order_booked(2600);
    EXPECT_EQ(referee.level_balance_origin(), 2500.0);

    const std::optional<LevelRiskLimits> limits = referee.level_risk_limits(QStringLiteral("FOUNDATION"), 4);
    const LevelRequirements table = get_level_requirements(QStringLiteral("FOUNDATION"), 4);
    ASSERT_TRUE(limits);
    EXPECT_EQ(limits->max_risk_pct, table.max_risk_pct);
    EXPECT_EQ(limits->max_risk_usd, table.max_risk_usd);
    EXPECT_EQ(limits->max_dd, table.max_dd);
    EXPECT_EQ(limits->rr_open, table.rr_open);
    EXPECT_FALSE(referee.level_risk_limits(QStringLiteral("NOBODY"), 2));

    QSignalSpy told(&referee, &LevelReferee::inactive_lock_told);
    const DateTime now = program_clock().now();
    desk.lock_trading(now.add_seconds(61), QStringLiteral("loss_streak"));
    progress.restore_training_on(true);
    EXPECT_FALSE(referee.tell_inactive_lock(now));
    progress.restore_training_on(false);
    EXPECT_TRUE(referee.tell_inactive_lock(now));
    EXPECT_FALSE(referee.tell_inactive_lock(now.add_seconds(61)));
    ASSERT_EQ(told.count(), 1);
    EXPECT_EQ(told.at(0).at(0).toString(), QStringLiteral("level_lock:loss_streak"));
    EXPECT_FALSE(told.at(0).at(1).value<LockMessage>().text.isEmpty());
    desk.lock_trading(now.add_seconds(61), QStringLiteral("margin_call"));
    EXPECT_FALSE(referee.tell_inactive_lock(now));
    EXPECT_EQ(told.count(), 1);
}

// A close without a stop-loss where the level demands one: the trade is counted, then the level
// is reset; the positions still open are liquidated through the desk with the liquidation note,
// none of them counted, and the settings are saved before the reset is announced.
TEST_F(RefereeTest, MissingStopLossResetsTheLevelAndLiquidatesWithoutCounting) {
    put_level(QStringLiteral("DISCIPLINED"), 3, 0, 5);
    open(QStringLiteral("keep1"));
    open(QStringLiteral("keep2"));
    std::vector<QString> order;
    QObject::connect(&referee, &LevelReferee::settings_need_saving, [&] { order.push_back(QStringLiteral("save")); });
    std::vector<ViolationResetOutcome> resets;
    QObject::connect(&referee, &LevelReferee::violation_reset, [&](const ViolationResetOutcome& outcome) {
        order.push_back(QStringLiteral("reset"));
        resets.push_back(outcome);
    });
    QSignalSpy changes(&progress, &LevelProgress::progress_changed);

    trade(4.0, false);

    EXPECT_TRUE(desk.engine().positions().empty());
    ASSERT_EQ(desk.engine().trade_history().size(), 3u);
    EXPECT_FALSE(desk.engine().trade_history()[0].close_note.has_value() &&
                 *desk.engine().trade_history()[0].close_note == LIQUIDATION_NOTE);
    for (size_t i = 1; i < 3; ++i) EXPECT_EQ(desk.engine().trade_history()[i].close_note, LIQUIDATION_NOTE) << i;
    EXPECT_EQ(changes.count(), 2);  // the counted close and the reset; no liquidated close
    EXPECT_EQ(progress.stats().level_trades, 0);
    EXPECT_EQ(progress.level(), 3);
    ASSERT_EQ(resets.size(), 1u);
    EXPECT_TRUE(resets[0].text.startsWith(QStringLiteral("⚠️ VI PHẠM: Lệnh không có Stop Loss!")));
    EXPECT_EQ(resets[0].new_level, 3);
    EXPECT_EQ(order, (std::vector<QString>{QStringLiteral("save"), QStringLiteral("reset")}));
    EXPECT_EQ(saved("current_level"), QStringLiteral("3"));
    EXPECT_FALSE(desk.engine().lock_until);  // no cooldown for this reset
}

// With positions open and no price to liquidate at, the reset fails with its text and changes
// nothing: no demotion, no announcement.
TEST_F(RefereeTest, AResetWithoutAPriceFailsAndKeepsTheLevel) {
    put_level(QStringLiteral("DISCIPLINED"), 4, 0, 7);
    open(QStringLiteral("p"));
    host.quote.reset();
    QSignalSpy resets(&referee, &LevelReferee::violation_reset);
    const ActionResult result = referee.reset_for_violation(QStringLiteral("DD vượt HARD CAP (26.00% > 25.00%)."), 15);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, QStringLiteral("Không có giá để thanh lý vị thế"));
    EXPECT_EQ(progress.level(), 4);
    EXPECT_EQ(progress.stats().level_trades, 7);
    EXPECT_EQ(desk.engine().positions().size(), 1u);
    EXPECT_EQ(resets.count(), 0);
}

// A severe reset demotes with its cooldown lock; a mild one after it keeps the level and lifts
// the lock.
TEST_F(RefereeTest, SevereResetDemotesWithItsCooldownAndAMildOneLiftsIt) {
    put_level(QStringLiteral("DISCIPLINED"), 4, 0, 7);
    const ActionResult result = referee.reset_for_violation(QStringLiteral("DD vượt HARD CAP (26.00% > 25.00%)."), 15);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(progress.level(), 3);
    EXPECT_EQ(progress.stats().level_trades, 0);
    EXPECT_EQ(progress.penalty().current_dd_limit, 12.0);
    EXPECT_EQ(progress.penalty().hard_dd_cap, 30.0);
    EXPECT_NEAR(lock_minutes(), 15.0, 0.01);
    EXPECT_EQ(lock_reason(), QStringLiteral("dd_violation"));
    EXPECT_EQ(saved("current_level"), QStringLiteral("3"));

    referee.trigger_violation_reset(QStringLiteral("⚠️ VI PHẠM: Lệnh không có Stop Loss!"));
    EXPECT_EQ(progress.level(), 3);
    EXPECT_FALSE(desk.engine().lock_until);
}

// FOUNDATION level 5 allows five losses in a row: the sixth locks for 15 minutes, the next for
// 20, each told once with the system's lock message and saved.
TEST_F(RefereeTest, TheLosingStreakLocksAfterItsLimit) {
    put_level(QStringLiteral("FOUNDATION"), 5);
    std::vector<LockMessage> told;
    QObject::connect(&referee, &LevelReferee::streak_locked, [&](const LockMessage& m) { told.push_back(m); });
    for (int i = 0; i < 5; ++i) trade(-1.0);
    EXPECT_FALSE(desk.engine().lock_until);
    EXPECT_TRUE(told.empty());
    const int saves_before = saves;
    trade(-1.0);
    EXPECT_EQ(lock_reason(), QStringLiteral("loss_streak"));
    EXPECT_NEAR(lock_minutes(), 15.0, 0.01);
    EXPECT_EQ(progress.penalty().streak_lock_count, 1);
    ASSERT_EQ(told.size(), 1u);
    const LockMessage expected =
        lock_violation_message(QStringLiteral("loss_streak"), 15, 1, QStringLiteral("FOUNDATION"), 5);
    EXPECT_EQ(told[0].title, expected.title);
    EXPECT_EQ(told[0].text, expected.text);
    EXPECT_EQ(saves, saves_before + 1);
    desk.lift_lock();
    trade(-1.0);
    EXPECT_NEAR(lock_minutes(), 20.0, 0.01);
    EXPECT_EQ(told.size(), 2u);
    EXPECT_EQ(progress.level(), 5);  // a lock, never a demotion
}

// The drawdown enforcement against FOUNDATION level 4's limit of 18 % and its hard cap of 45 %:
// within it nothing happens; over the cap it demotes once with the 15-minute cooldown; an
// unreadable drawdown writes nothing.
TEST_F(RefereeTest, DrawdownEnforcementFollowsTheLimitAndItsHardCap) {
    put_level(QStringLiteral("FOUNDATION"), 4);
    LevelProgressMetrics m;
    m.level_max_dd_pct = 18.0;
    EXPECT_FALSE(referee.enforce_dd_violation(m));
    EXPECT_EQ(progress.level(), 4);
    m.level_max_dd_pct = 45.01;
    EXPECT_TRUE(referee.enforce_dd_violation(m));
    EXPECT_EQ(progress.level(), 3);
    EXPECT_EQ(lock_reason(), QStringLiteral("dd_violation"));
    EXPECT_NEAR(lock_minutes(), 15.0, 0.01);

    put_level(QStringLiteral("FOUNDATION"), 4);
    LevelPenalty penalty = progress.penalty();
    penalty.current_dd_limit = 1.0;
    progress.restore_penalty(penalty);
    m.level_max_dd_pct = std::nan("");
    EXPECT_FALSE(referee.enforce_dd_violation(m));
    EXPECT_EQ(progress.penalty().current_dd_limit, 1.0);
}

// An account that came back incomplete is measured on figures known to be wrong: its drawdown
// neither demotes nor liquidates until the hold ends; then the same breach does.
TEST_F(RefereeTest, ADrawdownOfAnAccountThatCameBackIncompleteWaitsForTheHoldToEnd) {
    put_level(QStringLiteral("FOUNDATION"), 4);
    open(QStringLiteral("held"));
    desk.hold_stop_out_for({QStringLiteral("funding_history[1]")});
    LevelProgressMetrics m;
    m.level_max_dd_pct = 45.01;
    EXPECT_FALSE(referee.enforce_dd_violation(m));
    EXPECT_EQ(progress.level(), 4);
    EXPECT_EQ(engine().positions().size(), 1u);

    desk.hold_stop_out_for({});
    EXPECT_TRUE(referee.enforce_dd_violation(m));
    EXPECT_EQ(progress.level(), 3);
    EXPECT_TRUE(engine().positions().empty());
    ASSERT_FALSE(engine().trade_history().empty());
    EXPECT_EQ(engine().trade_history().back().close_note.value_or(QString()), LIQUIDATION_NOTE);
}

// The level's other liquidations wait the same way while the account is held. A close without a
// stop-loss where the level asks for one is a violation whatever the lost figures: it is counted
// at the close, and its reset (which liquidates) runs once the hold ends, without a second close.
// A close that reaches the trade budget with the profit factor short is judged on those figures:
// nothing is reset while held, and the next close after the hold resets the level.
TEST_F(RefereeTest, TheLevelsLiquidationsOfAnAccountThatCameBackIncompleteWaitForTheHoldToEnd) {
    const struct {
        const char* name;
        const char* profile;
        long long level, minutes, trades_before;
        bool with_sl;
        double move;
        const char* violation;  // how the reset's text begins
        bool reset_at_hold_end;
    } rows[] = {
        {"a close without a stop-loss", "DISCIPLINED", 3, 0, 5, false, 4.0, "⚠️ VI PHẠM: Lệnh không có Stop Loss!", true},
        {"the trade budget reached with the profit factor short", "FOUNDATION", 3, 180, 119, true, -3.0,
         "⚠️ VI PHẠM:\nProfit Factor", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        put_level(QString::fromLatin1(row.profile), row.level, row.minutes, row.trades_before);
        engine().replace_trade_history({});
        engine().replace_positions({});
        open(QStringLiteral("kept"));
        std::vector<ViolationResetOutcome> resets;
        std::vector<long long> passed;
        const auto heard = QObject::connect(&referee, &LevelReferee::violation_reset,
                                            [&](const ViolationResetOutcome& outcome) { resets.push_back(outcome); });
        const auto promoted =
            QObject::connect(&referee, &LevelReferee::level_passed, [&](long long done, long long) { passed.push_back(done); });
        desk.hold_stop_out_for({QStringLiteral("funding_history[1]")});
        trade(row.move, row.with_sl);
        QCoreApplication::processEvents();
        EXPECT_TRUE(resets.empty());
        EXPECT_EQ(progress.level(), row.level);
        EXPECT_EQ(progress.stats().level_trades, row.trades_before + 1);
        EXPECT_EQ(engine().positions().size(), 1u);

        desk.hold_stop_out_for({});
        QCoreApplication::processEvents();
        EXPECT_EQ(resets.size(), row.reset_at_hold_end ? 1u : 0u);
        if (!row.reset_at_hold_end) trade(row.move, row.with_sl);
        QCoreApplication::processEvents();
        QObject::disconnect(heard);
        QObject::disconnect(promoted);
        EXPECT_EQ(resets.size(), 1u);
        for (const ViolationResetOutcome& reset : resets)
            EXPECT_TRUE(reset.text.startsWith(QString::fromUtf8(row.violation))) << reset.text.toStdString();
        EXPECT_TRUE(passed.empty());
        EXPECT_TRUE(engine().positions().empty());
        ASSERT_FALSE(engine().trade_history().empty());
        EXPECT_EQ(engine().trade_history().back().close_note.value_or(QString()), LIQUIDATION_NOTE);
        desk.lift_lock();
    }
}

// A held violation's reset goes with the hold it waited for: a hold that ends while training is
// off, or set again before the reset's turn comes, resets nothing.
TEST_F(RefereeTest, AHeldViolationsResetRunsOnlyWhenTheHoldReallyEnds) {
    for (const bool training_off_first : {true, false}) {
        SCOPED_TRACE(training_off_first ? "training switched off" : "held again at once");
        put_level(QStringLiteral("DISCIPLINED"), 3, 0, 5);
        engine().replace_trade_history({});
        open(QStringLiteral("kept"));
        QSignalSpy resets(&referee, &LevelReferee::violation_reset);
        desk.hold_stop_out_for({QStringLiteral("positions[0]")});
        trade(4.0, false);
        if (training_off_first) {
            progress.restore_training_on(false);
            desk.hold_stop_out_for({});
        } else {
            desk.hold_stop_out_for({});
            desk.hold_stop_out_for({QStringLiteral("positions[0]")});
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(resets.count(), 0);
        EXPECT_EQ(engine().positions().size(), 1u);
        progress.restore_training_on(true);
        desk.hold_stop_out_for({});
        QCoreApplication::processEvents();
        // Switched off, the violation was dropped; held again, it still waits for this end.
        EXPECT_EQ(resets.count(), training_off_first ? 0 : 1);
        engine().replace_positions({});
    }
}

// A close without a stop-loss while the account is held resets the level once the hold ends, with
// or without a restart in between: the next start rebuilds the level and its referee from the
// saved settings and the account with its hold, and the trader's deposit that ends the hold
// resets the level once. A held violation whose level began anew before the restart, or whose
// reset already ran or was dropped, resets nothing then.
TEST_F(RefereeTest, AHeldViolationOutlivesARestartButNoLaterLevel) {
    const QString held_part = QStringLiteral("funding_history[1]");
    const struct {
        const char* name;
        std::function<void()> before_restart;
        int resets_before_restart;
        long long level_at_restart;
        int resets_after_restart;
    } rows[] = {
        {"the restart alone", [] {}, 0, 3, 1},
        {"its reset ran before the restart",
         [&] {
             desk.hold_stop_out_for({});
             QCoreApplication::processEvents();
             desk.hold_stop_out_for({held_part});
         },
         1, 3, 0},
        {"dropped as the hold ended with training off",
         [&] {
             progress.restore_training_on(false);
             desk.hold_stop_out_for({});
             QCoreApplication::processEvents();
             progress.restore_training_on(true);
             desk.hold_stop_out_for({held_part});
         },
         0, 3, 0},
        {"a new profile from the survey",
         [&] {
             progress.set_profile(QStringLiteral("PRO"));
             progress.start_profile(4, program_clock().now(), test::LEVEL_DESK_BALANCE, true);
         },
         0, 4, 0},
        {"the profile reset in the settings",
         [&] {
             progress.set_profile(QStringLiteral("UNKNOWN"));
             progress.clear_profile(program_clock().now(), test::LEVEL_DESK_BALANCE, true);
         },
         0, 1, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        put_level(QStringLiteral("DISCIPLINED"), 3, 0, 5);
        engine().replace_trade_history({});
        engine().replace_positions({});
        open(QStringLiteral("kept"));
        QSignalSpy first_resets(&referee, &LevelReferee::violation_reset);
        desk.hold_stop_out_for({held_part});
        trade(4.0, false);
        QCoreApplication::processEvents();
        row.before_restart();
        EXPECT_EQ(first_resets.count(), row.resets_before_restart);
        // The close's save.
        progress.write_progress(settings);
        save_settings();

        // The next start: the level from the saved settings, the account with its open position
        // and its hold as the restore gives them back.
        const ini::ReadResult read = ini::read_ini_file(settings_path(), ini::Dialect::settings_ini());
        ASSERT_TRUE(read.ok());
        ini::IniFile stored = read.document;
        LevelProgress level;
        level.set_profile(progress.profile());
        level.restore_training_on(true);
        level.read_progress(stored, program_clock().now());
        level.read_windows(stored, true, program_clock().now(), test::LEVEL_DESK_BALANCE);
        TradingDesk restarted{QStringLiteral("XAUUSD")};
        test::engine_of(restarted).account_balance = engine().account_balance;
        open_on(restarted, QStringLiteral("kept"));
        restarted.hold_stop_out_for({held_part});
        LevelReferee rebuilt(level, restarted, host, &stored);
        restarted.set_level_listener(&rebuilt);
        EXPECT_EQ(level.level(), row.level_at_restart);
        const long long trades_at_restart = level.stats().level_trades;

        QSignalSpy resets(&rebuilt, &LevelReferee::violation_reset);
        restarted.hold_stop_out_for({});
        QCoreApplication::processEvents();
        EXPECT_EQ(resets.count(), row.resets_after_restart);
        EXPECT_EQ(level.level(), row.level_at_restart);
        EXPECT_EQ(test::engine_of(restarted).positions().empty(), row.resets_after_restart > 0);
        EXPECT_EQ(level.stats().level_trades, row.resets_after_restart > 0 ? 0 : trades_at_restart);
        // Whatever became of it, nothing is left to reset at a later hold's end.
        EXPECT_EQ(stored.get(QStringLiteral("Progress"), QStringLiteral("held_violation"), QString()), QString());
        restarted.hold_stop_out_for({held_part});
        restarted.hold_stop_out_for({});
        QCoreApplication::processEvents();
        EXPECT_EQ(resets.count(), row.resets_after_restart);
        restarted.set_level_listener(nullptr);
        desk.hold_stop_out_for({});
        QCoreApplication::processEvents();
        desk.lift_lock();
    }
}

// While the account is held no promotion is judged, from a close that completes the level or
// from the practice clock's reading that reaches its target: the figures it would be judged on
// are known to be wrong. Once the hold ends the level is judged on the account as it stands.
TEST_F(RefereeTest, NoPromotionIsJudgedWhileTheAccountIsHeld) {
    const struct {
        const char* name;
        long long level, minutes, trades_before;
        bool by_close;
    } rows[] = {
        {"a close that completes time and trades", 2, 90, 34, true},
        {"the practice clock reaching the target", 1, 29, 0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        put_level(QStringLiteral("FOUNDATION"), row.level, row.minutes, row.trades_before);
        engine().replace_trade_history({});
        QSignalSpy passed(&referee, &LevelReferee::level_passed);
        desk.hold_stop_out_for({QStringLiteral("account_balance")});
        if (row.by_close) {
            trade(3.0);
        } else {
            referee.count_practice_time(true);
            for (int s = 0; s < 60; s += 5) {
                clock.advance_seconds(5);
                referee.count_practice_time(true);
            }
            EXPECT_EQ(progress.practice_minutes(), row.minutes + 1);
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(passed.count(), 0);
        EXPECT_EQ(progress.level(), row.level);

        desk.hold_stop_out_for({});
        QCoreApplication::processEvents();
        ASSERT_EQ(passed.count(), 1);
        EXPECT_EQ(passed.at(0).at(0).toLongLong(), row.level);
        EXPECT_EQ(progress.level(), row.level + 1);
    }
}

// While a drawdown reset runs, what hears it and enforces again (or resets again) is refused, so
// the trader is demoted once; once it is over, the next breach demotes again.
TEST_F(RefereeTest, ARunningDrawdownResetRefusesItsReentry) {
    put_level(QStringLiteral("FOUNDATION"), 4);
    LevelProgressMetrics breach;
    breach.level_max_dd_pct = 90.0;
    std::vector<bool> again_enforced;
    std::vector<QString> again_reset;
    QObject::connect(&referee, &LevelReferee::violation_reset, [&] {
        again_enforced.push_back(referee.enforce_dd_violation(breach));
        again_reset.push_back(referee.reset_for_violation(QStringLiteral("DD vượt HARD CAP (99.00% > 45.00%).")).message);
    });
    EXPECT_TRUE(referee.enforce_dd_violation(breach));
    EXPECT_EQ(progress.level(), 3);
    EXPECT_EQ(again_enforced, std::vector<bool>{false});
    EXPECT_EQ(again_reset, std::vector<QString>{QStringLiteral("reset already running")});

    put_level(QStringLiteral("FOUNDATION"), 4);
    EXPECT_TRUE(referee.enforce_dd_violation(breach));
    EXPECT_EQ(progress.level(), 3);
    EXPECT_EQ(again_enforced.size(), 2u);
}

// A stop close whose loss breaks the hard cap with two more positions open: one demotion, the
// others liquidated inside the engine's own exit check, none of the closes counted afterwards.
TEST_F(RefereeTest, AHardCapBreachOnAStopCloseDemotesOnce) {
    put_level(QStringLiteral("FOUNDATION"), 4);
    open(QStringLiteral("p0"), true, 0.01, 500.0);
    open(QStringLiteral("p1"), true, 1.0, 50.0);
    open(QStringLiteral("p2"), true, 0.01, 500.0);
    QSignalSpy resets(&referee, &LevelReferee::violation_reset);
    desk.check_sl_tp(PRICE - 60.0, PRICE - 60.0, T0);
    EXPECT_TRUE(desk.engine().positions().empty());
    EXPECT_EQ(progress.level(), 3);
    EXPECT_EQ(progress.stats().level_trades, 0);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_FALSE(referee.suppress_violation_check());
    EXPECT_EQ(lock_reason(), QStringLiteral("dd_violation"));
    size_t liquidated = 0;
    for (const ClosedTradeRecord& t : desk.engine().trade_history())
        if (t.close_note == LIQUIDATION_NOTE) ++liquidated;
    EXPECT_EQ(liquidated, 2u);
}

// A close that completes the level's time, trades and quality passes it: the next level, its
// limits, the counters cleared, stored and announced once. Short of any of them, nothing moves.
TEST_F(RefereeTest, ACloseThatCompletesTheLevelPassesIt) {
    const struct {
        const char* name;
        long long level, minutes, trades_before;
        double move;
        long long expected_level;
    } rows[] = {
        {"time and trades", 2, 90, 34, 3.0, 3},
        {"one minute short", 2, 89, 34, 3.0, 2},
        {"one trade short", 2, 90, 33, 3.0, 2},
        {"quality reached", 3, 180, 64, 3.0, 4},
        {"profit factor short", 3, 180, 64, -3.0, 3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        put_level(QStringLiteral("FOUNDATION"), row.level, row.minutes, row.trades_before);
        desk.lock_trading(T0.add_seconds(600), QStringLiteral("loss_streak"));
        std::vector<std::pair<long long, long long>> passed;
        const auto connection = QObject::connect(&referee, &LevelReferee::level_passed,
                                                 [&](long long done, long long next) { passed.emplace_back(done, next); });
        trade(row.move);
        QObject::disconnect(connection);
        EXPECT_EQ(progress.level(), row.expected_level);
        if (row.expected_level == row.level) {
            EXPECT_TRUE(passed.empty());
            EXPECT_EQ(progress.stats().level_trades, row.trades_before + 1);
            EXPECT_TRUE(desk.engine().lock_until);
        } else {
            EXPECT_EQ(passed, (std::vector<std::pair<long long, long long>>{{row.level, row.expected_level}}));
            EXPECT_EQ(progress.stats().level_trades, 0);
            EXPECT_FALSE(desk.engine().lock_until);
            EXPECT_EQ(progress.penalty().current_dd_limit,
                      level_dd_limits(get_level_requirements(QStringLiteral("FOUNDATION"), row.expected_level)).current_dd_limit);
            EXPECT_EQ(settings.get(QStringLiteral("Progress"), QStringLiteral("current_level")),
                      QString::number(row.expected_level));
        }
        desk.lift_lock();
        engine().replace_trade_history({});
    }
}

// FOUNDATION level 1 asks for 30 practice minutes and nothing else: the clock counts only while
// practising, 29 minutes change nothing, and the reading that reaches 30 passes the level.
TEST_F(RefereeTest, ThePracticeClockPassesTheLevelOnTheReadingThatReachesItsTarget) {
    put_level(QStringLiteral("FOUNDATION"), 1);
    QSignalSpy minutes(&referee, &LevelReferee::practice_minute_counted);
    QSignalSpy passed(&referee, &LevelReferee::level_passed);
    referee.count_practice_time(true);  // the first reading only starts the count
    const auto practise = [&](int seconds, bool practising) {
        for (int s = 0; s < seconds; s += 5) {
            clock.advance_seconds(5);
            referee.count_practice_time(practising);
        }
    };
    practise(10 * 60, false);
    EXPECT_EQ(progress.practice_minutes(), 0);
    practise(29 * 60, true);
    EXPECT_EQ(progress.practice_minutes(), 29);
    EXPECT_EQ(minutes.count(), 29);
    EXPECT_EQ(settings.get(QStringLiteral("Progress"), QStringLiteral("practice_minutes_counted")), QStringLiteral("29"));
    EXPECT_EQ(progress.level(), 1);
    practise(60, true);
    EXPECT_EQ(progress.level(), 2);
    ASSERT_EQ(passed.count(), 1);
    EXPECT_EQ(passed.at(0).at(0).toLongLong(), 1);
    EXPECT_EQ(passed.at(0).at(1).toLongLong(), 2);
}

// The kept counters against a fresh count over random runs of opens, trader closes, stop hits,
// suppressed stop-out batches, violation resets (each liquidating what is open, some demoting)
// and level-ups: after every step the seven counters equal a count over the trades opened and
// closed since the last reset or level-up, leaving out the batch's and the liquidation's closes.
TEST_F(RefereeTest, KeptCountersEqualAFreshCountOverRandomRuns) {
    std::mt19937 rng(106);
    const QString batch_note = QStringLiteral("stop-out batch");
    // The history's size and the time at the last reset or level-up: the level's window opens
    // anew then, so a position opened before it counts nothing when it closes after.
    size_t mark = 0;
    DateTime mark_time = T0;
    const auto set_mark = [&] {
        mark = desk.engine().trade_history().size();
        mark_time = program_clock().now();
    };
    QObject::connect(&referee, &LevelReferee::violation_reset, set_mark);
    QObject::connect(&referee, &LevelReferee::level_passed, set_mark);
    long long counted_steps = 0, resets = 0, level_ups = 0;
    for (int run = 0; run < 20; ++run) {
        progress.reset(LevelReset::Violation, program_clock().now(), 10000, true);
        put_level(QStringLiteral("FOUNDATION"), 1 + static_cast<long long>(rng() % 5), 0, 0);
        engine().replace_trade_history({});
        engine().replace_positions({});
        engine().account_balance = 10000;
        engine().peak_balance = 10000;
        desk.lift_lock();
        mark = 0;
        mark_time = DateTime::from_fields(2019, 1, 1);
        for (int step = 0; step < 80; ++step) {
            clock.advance_seconds(double(rng() % 120));
            const size_t before = desk.engine().trade_history().size();
            switch (rng() % 8) {
            case 0:
            case 1:
                open(QStringLiteral("r%1s%2").arg(run).arg(step), rng() % 4 != 0);
                break;
            case 2:
            case 3:
                if (!desk.engine().positions().empty()) close_newest(double(int(rng() % 41) - 20));
                break;
            case 4:
                // The stops sit 100 below the open: a fall of 150 hits every one still set.
                desk.check_sl_tp(PRICE - 150.0, PRICE - 150.0, T0);
                break;
            case 5:
                desk.close_all_positions_as_batch(PRICE - 3, PRICE - 3, T0, false, batch_note, true, false);
                break;
            case 6:
                referee.reset_for_violation(rng() % 2 ? QStringLiteral("DD vượt HARD CAP (26.00% > 25.00%).")
                                                      : QStringLiteral("⚠️ VI PHẠM: Lệnh không có Stop Loss!"));
                ++resets;
                break;
            default: {
                // The level's time and trades reached: the next close passes it where the level
                // asks for no more than these (its quality aside).
                LevelProgressSnapshot s = progress.snapshot();
                const LevelRequirements req = get_level_requirements(progress.profile(), s.level);
                const long long minutes = level_target_minutes(req).value_or(0);
                s.practice_minutes = minutes;
                s.real_seconds = double(minutes) * 60.0;
                progress.restore(s);
                const long long level = progress.level();
                referee.check_level_up();
                if (progress.level() != level) ++level_ups;
            }
            }
            LevelTradeStats fresh;
            const std::vector<ClosedTradeRecord>& history = desk.engine().trade_history();
            for (size_t i = mark; i < history.size(); ++i) {
                const ClosedTradeRecord& t = history[i];
                if (t.close_note == batch_note || t.close_note == LIQUIDATION_NOTE) continue;
                if (!t.real_open_time || *t.real_open_time < mark_time) continue;
                const double p = t.profit.value_or(0.0);
                fresh.count(p > 0, p < 0, std::fabs(p));
            }
            if (history.size() > before) ++counted_steps;
            const LevelTradeStats& kept = progress.stats();
            ASSERT_EQ(kept.level_trades, fresh.level_trades) << run << ":" << step;
            ASSERT_EQ(kept.level_winning_trades, fresh.level_winning_trades) << run << ":" << step;
            ASSERT_EQ(kept.level_losing_trades, fresh.level_losing_trades) << run << ":" << step;
            ASSERT_NEAR(kept.level_gross_profit, fresh.level_gross_profit, 1e-9) << run << ":" << step;
            ASSERT_NEAR(kept.level_gross_loss, fresh.level_gross_loss, 1e-9) << run << ":" << step;
            ASSERT_NEAR(kept.level_win_rate, fresh.level_win_rate, 1e-9) << run << ":" << step;
            ASSERT_NEAR(kept.level_avg_rr, fresh.level_avg_rr, 1e-9) << run << ":" << step;
        }
    }
    // Every path was taken for the comparison to mean something.
    EXPECT_GT(counted_steps, 200);
    EXPECT_GT(resets, 20);
    EXPECT_GT(level_ups, 5);
}

}  // namespace
}  // namespace tessaro
