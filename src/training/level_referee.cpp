// The level's rules on each close, the practice clock and the penalty of a violation. Every
// failure ends as one "[Tessaro core]" line and an explicit result, never as an exception into
// the engine's close or a timer.

#include "training/level_referee.h"

#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/ini/ini_file.h"
#include "support/clock.h"
#include "trading/constants.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"
#include "training/level_progress.h"
#include "training/level_requirements.h"

#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <utility>

namespace tessaro {
namespace {

constexpr long long DD_COOLDOWN_MINUTES = 15;
// The level from which nothing is counted or judged any more.
constexpr long long TOP_LEVEL = 6;
const QString MISSING_STOP_LOSS_VIOLATION = QStringLiteral("⚠️ VI PHẠM: Lệnh không có Stop Loss!");

// The verdict a held violation's reset tells.
QString verdict_of(HeldLevelViolation violation) {
    switch (violation) {
        case HeldLevelViolation::MissingStopLoss:
            return MISSING_STOP_LOSS_VIOLATION;
    }
    return MISSING_STOP_LOSS_VIOLATION;
}

void report(const QString& what) { report_core_failure(what); }

QString what_of(const std::exception& e) { return QString::fromUtf8(e.what()); }
QString what_of(const std::exception_ptr& error) { return failure_text(error); }

}  // namespace

LevelReferee::LevelReferee(LevelProgress& progress, TradingDesk& desk, const LevelRefereeHost& host,
                           ini::IniFile* settings, QObject* parent)
    : QObject(parent), _progress(progress), _desk(desk), _host(host), _settings(settings) {
    connect(&_desk, &TradingDesk::stop_out_hold_changed, this, [this] {
        if (_desk.stop_out_held()) return;
        // Judged once whoever ended the hold (a deposit, a withdrawal, a reset) has finished, and
        // only if the account is still the trader's own then.
        QTimer::singleShot(0, this, [this] { _judge_after_hold(); });
    });
}

void LevelReferee::_judge_after_hold() {
    if (_desk.stop_out_held()) return;
    const std::optional<HeldLevelViolation> held = _progress.take_held_violation();
    try {
        if (!_progress.training_on() || _progress.violation_check_suppressed()) {
            // Dropped with the hold it waited for: the file forgets it too.
            if (held) _store_held_violation();
            return;
        }
        if (held) {
            const ActionResult reset = reset_for_violation(verdict_of(*held));
            if (!reset.ok) report(QStringLiteral("held violation reset: %1").arg(reset.message));
            return;
        }
        if (!_host.waiting_for_start()) check_level_up();
    } catch (const std::exception& e) {
        report(QStringLiteral("after the stop-out hold: %1").arg(what_of(e)));
    }
}

void LevelReferee::judge_held_violation() {
    if (!_progress.held_violation() || _desk.stop_out_held()) return;
    // Once the restore that asked has finished, as after the hold's own end.
    QTimer::singleShot(0, this, [this] {
        if (_progress.held_violation()) _judge_after_hold();
    });
}

void LevelReferee::_store_held_violation() {
    _store_progress();
    emit settings_need_saving();
}

bool LevelReferee::suppress_violation_check() const { return _progress.violation_check_suppressed(); }
void LevelReferee::set_suppress_violation_check(bool on) { _progress.suppress_violation_check(on); }

std::optional<QString> LevelReferee::check_violation(const std::optional<LevelProgressMetrics>& metrics) const {
    const QString text = violation_of(metrics.value_or(LevelProgressMetrics{}));
    if (text.isEmpty()) return std::nullopt;
    return text;
}

void LevelReferee::trigger_violation_reset(const QString& message) { reset_for_violation(message); }

double LevelReferee::level_balance_origin() const { return _progress.balance_origin(); }

void LevelReferee::on_order_booked(double balance) {
    if (_progress.training_on()) _progress.adopt_balance_origin(balance, LEVEL_ORIGIN_UNSET_BELOW);
}

std::optional<LevelRiskLimits> LevelReferee::level_risk_limits(const QString& profile, long long level) const {
    const LevelRequirements req = tessaro::get_level_requirements(profile, level);
    if (req.empty()) return std::nullopt;
    return LevelRiskLimits{req.max_risk_pct, req.max_risk_usd, req.max_dd, req.rr_open};
}

std::optional<LockMessage> LevelReferee::inactive_lock(DateTime now) const {
    if (_progress.training_on()) return std::nullopt;
    const TradingSystem& engine = _desk.engine();
    const std::optional<DateTime> until = engine.lock_until;
    if (!until || now >= *until) return std::nullopt;
    return inactive_level_lock_notice(engine.lock_reason.value_or(QString()), DateTime::seconds_between(*until, now));
}

bool LevelReferee::tell_inactive_lock(DateTime now) {
    const std::optional<LockMessage> notice = inactive_lock(now);
    if (!notice) return false;
    emit inactive_lock_told(QStringLiteral("level_lock:") + _desk.engine().lock_reason.value_or(QString()), *notice);
    return true;
}

bool LevelReferee::level_trade_in_active_window(const ClosedTradeRecord& trade) const {
    return _progress.trade_counts(trade, program_clock().now());
}

QString LevelReferee::violation_of(const LevelProgressMetrics& metrics) const {
    LevelCheckInput in;
    in.level_based_training = _progress.training_on();
    in.user_profile = _progress.profile();
    in.level = _progress.level();
    in.current_dd_limit = _progress.penalty().current_dd_limit;
    in.level_trades = _progress.stats().level_trades;
    return tessaro::check_violation(in, metrics);
}

double LevelReferee::_balance() const { return _desk.engine().account_balance; }

void LevelReferee::_store_progress() {
    if (_settings) _progress.write_progress(*_settings);
}

bool LevelReferee::enforce_dd_violation(const std::optional<LevelProgressMetrics>& metrics) {
    if (!_progress.training_on() || _progress.violation_check_suppressed() || _dd_reset_in_progress) return false;
    // An account that came back lacking part of what was saved measures its drawdown on figures
    // known to be wrong: as its stop-out, the level's liquidation waits for the trader's next
    // deposit or withdrawal.
    if (_desk.stop_out_held()) return false;
    const long long lvl = _progress.level();
    const LevelRequirements req = get_level_requirements(_progress.profile(), lvl);
    const double limit = req.max_dd.value_or(0.0);
    if (!std::isfinite(limit) || limit <= 0.0) return false;
    const LevelProgressMetrics m = metrics ? *metrics : _desk.engine().get_key_progress_metrics(QStringLiteral("level_dd"));
    const double current_dd = m.level_max_dd_pct;
    if (!std::isfinite(current_dd)) return false;
    _progress.apply_dd_limits(limit, limit * 2.5);
    const std::optional<QString> message = dd_enforcement_message(limit, current_dd, lvl);
    if (!message) return false;
    ActionResult reset = ActionResult::failure();
    {
        // Cleared on every way out, so a reset that fails never leaves the enforcement off.
        _dd_reset_in_progress = true;
        const auto in_progress = qScopeGuard([this] { _dd_reset_in_progress = false; });
        try {
            reset = reset_for_violation(*message, DD_COOLDOWN_MINUTES, QStringLiteral("dd_violation"));
        } catch (...) {
            log_caught_failure("LevelReferee::enforce_dd_violation (reset)");
            reset = ActionResult::failure(what_of(std::current_exception()));
        }
    }
    if (!reset.ok) report(QStringLiteral("drawdown reset: %1").arg(reset.message));
    return true;
}

ActionResult LevelReferee::reset_for_violation(const QString& message, long long cooldown_minutes,
                                               const std::optional<QString>& cooldown_reason) {
    if (_violation_reset_running) return ActionResult::failure(QStringLiteral("reset already running"));
    _violation_reset_running = true;
    const auto running = qScopeGuard([this] { _violation_reset_running = false; });

    ViolationResetOutcome outcome;
    try {
        outcome = violation_reset_outcome(message, _progress.level(), std::max<long long>(0, cooldown_minutes));
        _liquidate();
        _demote(outcome, cooldown_minutes, cooldown_reason);
    } catch (...) {
        const QString what = what_of(std::current_exception());
        report(QStringLiteral("_trigger_violation_reset: %1").arg(what));
        return ActionResult::failure(what);
    }
    // What shows the reset catches its own failures: the demotion above stands either way.
    emit violation_reset(outcome);
    return ActionResult::success();
}

void LevelReferee::_liquidate() {
    if (_desk.engine().positions().empty()) return;
    const std::optional<LiquidationQuote> quote = _host.liquidation_quote();
    if (!quote) throw Error(QStringLiteral("Không có giá để thanh lý vị thế"));
    // The desk closes with the violation checks held off, so no liquidated trade counts here;
    // the charts follow the closes through the desk's reactions.
    _desk.liquidate_for_violation(quote->price, quote->time);
}

void LevelReferee::_demote(const ViolationResetOutcome& outcome, long long cooldown_minutes,
                           const std::optional<QString>& cooldown_reason) {
    _desk.lift_lock();
    const DateTime now = program_clock().now();
    _progress.demote(outcome.new_level, now, _balance(), _progress.training_on());
    const LevelDdLimits limits = level_dd_limits(get_level_requirements(_progress.profile(), outcome.new_level));
    _progress.apply_dd_limits(limits.current_dd_limit, limits.hard_dd_cap);
    if (cooldown_minutes > 0)
        _desk.lock_trading(now.add_seconds(double(cooldown_minutes) * 60.0),
                           cooldown_reason && !cooldown_reason->isEmpty() ? *cooldown_reason : QStringLiteral("dd_violation"));
    _store_progress();
    // Saved before the reset is shown, so the popup never waits on an unsaved demotion.
    emit settings_need_saving();
}

void LevelReferee::check_level_up() {
    // A promotion judged on figures known to be wrong would stand: it waits for the hold's end.
    if (_desk.stop_out_held()) return;
    try {
        const long long level = _progress.level();
        if (level >= TOP_LEVEL) return;
        const QString profile = _progress.profile();
        const LevelRequirements req = get_level_requirements(profile, level);
        if (req.empty()) return;
        if (!level_time_and_trades_reached(req, _progress.practice_minutes(), _progress.stats().level_trades)) return;
        if (level_requirements_need_metrics(req)) {
            const LevelProgressMetrics m = _desk.engine().get_key_progress_metrics(QStringLiteral("update_progress"));
            if (!level_quality_reached(req, m, _progress.penalty().current_dd_limit.value_or(std::numeric_limits<double>::infinity())))
                return;
        }
        const long long completed = level;
        const long long next = level + 1;
        _progress.level_up(program_clock().now(), _balance(), _progress.training_on());
        const LevelDdLimits limits = level_dd_limits(get_level_requirements(profile, next));
        _progress.apply_dd_limits(limits.current_dd_limit, limits.hard_dd_cap);
        _desk.lift_lock();
        _store_progress();
        emit level_passed(completed, next);
    } catch (const std::exception& e) {
        report(QStringLiteral("update_progress: %1").arg(what_of(e)));
    }
}

void LevelReferee::on_trade_closed(bool is_win, bool is_loss, double trade_profit, bool has_sl) {
    try {
        if (_progress.violation_check_suppressed() || !_progress.training_on() || _host.waiting_for_start()) return;
        const TradingSystem& engine = _desk.engine();
        if (engine.trade_history().empty()) return;
        if (!level_trade_in_active_window(engine.trade_history().back())) return;
        _progress.record_close(is_win, is_loss, trade_profit);
        const long long level_trades = _progress.stats().level_trades;
        const long long level = _progress.level();
        const QString profile = _progress.profile();
        // While the account that came back incomplete is held, no reset of the level liquidates
        // it, as the drawdown's does not (enforce_dd_violation): the liquidation and the balance
        // the demotion starts from stand on figures known to be wrong. The close still counts.
        const bool liquidation_held = _desk.stop_out_held();
        if (level < TOP_LEVEL && level_requires_stop_loss(profile, level) && !has_sl) {
            // The missing stop-loss needs none of the lost figures: it is a violation now, and
            // only its reset waits for the hold to end, across a restart too.
            if (liquidation_held) {
                _progress.hold_violation(HeldLevelViolation::MissingStopLoss);
                _store_held_violation();
            } else {
                reset_for_violation(MISSING_STOP_LOSS_VIOLATION);
            }
            return;
        }
        const LevelRequirements req = get_level_requirements(profile, level);
        const bool has_streak_rule = req.max_loss_streak && *req.max_loss_streak != 0.0;
        if (level < TOP_LEVEL && has_streak_rule) {
            const long long streak = _progress.count_streak(is_loss);
            if (is_loss && double(streak) > std::trunc(*req.max_loss_streak)) {
                const long long lock_number = _progress.count_streak_lock();
                const long long minutes = streak_lock_minutes(lock_number);
                _desk.lock_trading(program_clock().now().add_seconds(double(minutes) * 60.0), QStringLiteral("loss_streak"));
                emit streak_locked(lock_violation_message(QStringLiteral("loss_streak"), minutes, lock_number, profile, level));
                emit settings_need_saving();
                return;
            }
        }
        if (enforce_dd_violation()) return;
        const std::optional<long long> target = level_target_minutes(req);
        const bool reached_time = !target || _progress.practice_minutes() >= *target;
        const bool reached_min_trades = !req.min_trades || *req.min_trades == 0.0 || double(level_trades) >= *req.min_trades;
        if (reached_time && reached_min_trades && req.min_pf && *req.min_pf != 0.0) {
            const QString violation = violation_of(engine.get_key_progress_metrics(QStringLiteral("on_trade_closed")));
            const bool has_budget = req.max_trades && std::isfinite(*req.max_trades);
            if (!violation.isEmpty() && has_budget && double(level_trades) >= *req.max_trades && !liquidation_held) {
                reset_for_violation(violation);
                return;
            }
        }
        // The budget's verdict and the promotion stand on the figures the hold lacks: the next
        // close after the hold judges them again.
        if (liquidation_held) return;
        if (level < TOP_LEVEL && reached_time) check_level_up();
    } catch (const std::exception& e) {
        report(QStringLiteral("on_trade_closed: %1").arg(what_of(e)));
    }
}

void LevelReferee::count_practice_time(bool practising) {
    const long long level = _progress.level();
    const bool counting = practising && level < TOP_LEVEL;
    std::optional<long long> target;
    if (counting) {
        const QString profile = level_profile_or_default(_progress.profile());
        target = level_target_minutes(get_level_requirements(profile, level));
    }
    const LevelPracticeTick tick = _progress.add_practice_time(program_clock().monotonic_seconds(), counting, target);
    if (!tick.minute_changed) return;
    try {
        _store_progress();
        emit practice_minute_counted();
        if (tick.save) emit settings_need_saving();
    } catch (const std::exception& e) {
        report(QStringLiteral("_tick_level_realtime: %1").arg(what_of(e)));
    }
    // The tick at which the minutes first reach the level's target tests the level-up.
    if (tick.evaluate_level_up) check_level_up();
}

}  // namespace tessaro
