#pragma once
// What the engine tells level training and asks of it, apart from the rest of the main window:
// each close once it is complete (after the drawdown update), the switch a batch holds so that
// its closes count nothing on the level, the violation check and reset around a batch, the
// balance the level's drawdown is measured from, whether a closed trade counts on the level, the
// level's risk limits an order is sized by and the notice of a level lock that outlives the
// training switch.
// An engine without a listener counts nothing on a level; the program's listener is the level's
// referee in the training area.

#include "support/datetime.h"
#include "trading/level_progress_metrics.h"
#include "trading/order_records.h"
#include "trading/records.h"

#include <QString>

#include <optional>

namespace tessaro {

class LevelCloseListener {
public:
    virtual ~LevelCloseListener() = default;

    // The level's bookkeeping of the newest closed trade; `trade_profit` is the absolute profit
    // in USD. Among its reactions is the violation reset, which closes all positions.
    virtual void on_trade_closed(bool is_win, bool is_loss, double trade_profit, bool has_sl) = 0;
    // While true the level's reactions to each closed trade stand still.
    virtual bool suppress_violation_check() const = 0;
    virtual void set_suppress_violation_check(bool on) = 0;
    // The violation message of the current level's limits, absent while they hold (and while
    // level training is off); absent metrics are the empty record.
    virtual std::optional<QString> check_violation(const std::optional<LevelProgressMetrics>& metrics) const = 0;
    // The penalty of a violation: the liquidation, the demotion and its message.
    virtual void trigger_violation_reset(const QString& message) = 0;
    // The balance at which the current level window started; 0 when not yet set.
    virtual double level_balance_origin() const = 0;
    // An order was booked with the account at `balance`: the first order of a level window sets
    // the balance the window is measured from (the listener decides whether it is the first).
    virtual void on_order_booked(double balance) = 0;
    // True when the trade was opened and closed inside one of the active level windows.
    virtual bool level_trade_in_active_window(const ClosedTradeRecord& trade) const = 0;
    // The per-order risk limits of `level` in `profile`; absent when that level has none.
    virtual std::optional<LevelRiskLimits> level_risk_limits(const QString& profile, long long level) const = 0;
    // An order was refused at `now` by a drawdown or loss-streak lock that outlives switching
    // level training off: the trader is told how long it still holds.
    virtual void notify_inactive_level_lock(DateTime now) = 0;
};

// A listener for which nothing counts and nothing is broken; tests and tools derive theirs from it
// and answer what they need.
class NullLevelCloseListener : public LevelCloseListener {
public:
    void on_trade_closed(bool, bool, double, bool) override {}
    bool suppress_violation_check() const override { return false; }
    void set_suppress_violation_check(bool) override {}
    std::optional<QString> check_violation(const std::optional<LevelProgressMetrics>&) const override { return std::nullopt; }
    void trigger_violation_reset(const QString&) override {}
    double level_balance_origin() const override { return 0.0; }
    void on_order_booked(double) override {}
    bool level_trade_in_active_window(const ClosedTradeRecord&) const override { return false; }
    std::optional<LevelRiskLimits> level_risk_limits(const QString&, long long) const override { return std::nullopt; }
    void notify_inactive_level_lock(DateTime) override {}
};

}  // namespace tessaro
