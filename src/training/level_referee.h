#pragma once
// The referee of level training: it hears each close from the engine and runs the level's rules
// on it in their fixed order (the missing stop-loss, the losing-streak lock, the drawdown
// enforcement, the profit factor after the trade budget, the level-up), counts the practice
// time, and carries out the penalty of a violation (the liquidation through the desk, the
// demotion, the cooldown lock). The level's state stays with its owner; the referee changes it
// through the owner's operations and announces by signals what the program shows of it.

#include "support/action_result.h"
#include "trading/level_close_listener.h"
#include "training/level_referee_host.h"
#include "training/level_rules.h"

#include <QObject>
#include <QString>

#include <optional>

namespace tessaro {

class LevelProgress;
class TradingDesk;
namespace ini {
class IniFile;
}

class LevelReferee : public QObject, public LevelCloseListener {
    Q_OBJECT

public:
    // `settings`, when given, receives the level's progress after every change the referee makes.
    LevelReferee(LevelProgress& progress, TradingDesk& desk, const LevelRefereeHost& host,
                 ini::IniFile* settings = nullptr, QObject* parent = nullptr);

    // ---- what the engine tells and asks (see LevelCloseListener) ----
    // Never throws into the engine's close: a failure is reported once and the close goes on.
    void on_trade_closed(bool is_win, bool is_loss, double trade_profit, bool has_sl) override;
    bool suppress_violation_check() const override;
    void set_suppress_violation_check(bool on) override;
    std::optional<QString> check_violation(const std::optional<LevelProgressMetrics>& metrics) const override;
    void trigger_violation_reset(const QString& message) override;
    double level_balance_origin() const override;
    // While level training is on, the first order of a level window sets its balance origin.
    void on_order_booked(double balance) override;
    bool level_trade_in_active_window(const ClosedTradeRecord& trade) const override;
    std::optional<LevelRiskLimits> level_risk_limits(const QString& profile, long long level) const override;
    void notify_inactive_level_lock(DateTime now) override { tell_inactive_lock(now); }

    // While level training is off and a drawdown or loss-streak lock still holds at `now`,
    // announces its notice (at most one window of it shows, counting the time down) and gives
    // true: the caller's order is refused. False when there is nothing to tell.
    bool tell_inactive_lock(DateTime now);
    // That lock's notice at `now`, announced to nobody; none when there is nothing to tell.
    std::optional<LockMessage> inactive_lock(DateTime now) const;

    // The verdict of the level's drawdown and profit-factor rules; empty while they hold.
    QString violation_of(const LevelProgressMetrics& metrics) const;
    // True when a drawdown breach was found and the reset ran; absent metrics are fetched.
    bool enforce_dd_violation(const std::optional<LevelProgressMetrics>& metrics = std::nullopt);
    // The penalty of a violation: every open position liquidated, the demotion or reset the text
    // decides, a cooldown lock of `cooldown_minutes` for `cooldown_reason` when above 0, and the
    // announcement. A second reset while one runs is refused; a failure comes back as the result.
    ActionResult reset_for_violation(const QString& message, long long cooldown_minutes = 0,
                                     const std::optional<QString>& cooldown_reason = std::nullopt);
    // A restore put back an account that is not held while a violation waits for a hold's end
    // (the reset that ended the hold was lost with a kill): it is reset now, and announced, as
    // the hold's end resets it.
    void judge_held_violation();
    // The level passed when its time, trades and quality are reached: the next level, announced.
    void check_level_up();
    // One reading of the practice clock; `practising` tells whether the time counts on the level.
    void count_practice_time(bool practising);

signals:
    // A violation's reset is done (the demotion stored): what it tells and where it leaves the trader.
    void violation_reset(const tessaro::ViolationResetOutcome& outcome);
    // A losing streak locked trading; the message is in Vietnamese.
    void streak_locked(const tessaro::LockMessage& message);
    // The level `completed` was passed; `next` is the level now in force (stored already).
    void level_passed(long long completed, long long next);
    // Another practice minute was counted and stored.
    void practice_minute_counted();
    // The stored progress changed in a way the settings file must keep now.
    void settings_need_saving();
    // A lock that outlives the training switch refused an order: its popup's cause and message.
    void inactive_lock_told(const QString& cause, const tessaro::LockMessage& notice);

private:
    void _liquidate();
    void _demote(const ViolationResetOutcome& outcome, long long cooldown_minutes,
                 const std::optional<QString>& cooldown_reason);
    void _store_progress();
    double _balance() const;
    // The hold ended: the violation that waited for it is reset, or else the level is judged.
    void _judge_after_hold();
    // The held violation (or its end without a reset) stored and saved at once.
    void _store_held_violation();

    LevelProgress& _progress;
    TradingDesk& _desk;
    const LevelRefereeHost& _host;
    ini::IniFile* _settings;
    // Re-entry guards: the drawdown's reset liquidates, and its closes come back here; a reset
    // that runs blocks a second one, so two severe breaks in a row demote once.
    bool _dd_reset_in_progress = false;
    bool _violation_reset_running = false;
};

}  // namespace tessaro
