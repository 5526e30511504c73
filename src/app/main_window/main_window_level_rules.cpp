// Level training's reactions in the main window: the bookkeeping of each closed trade, the
// violation check, the drawdown enforcement, the reset and demotion, level-up, the lock notice,
// the level windows and the level-training switch. Every failure ends as one "[Tessaro core]"
// line and an explicit result, never as an exception into the engine or a slot.

#include "app/main_window.h"
#include "app/main_window/main_window_layout_p.h"
#include "app/main_window/settings_dialog_adapter.h"
#include "chart/chart_widget.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/base/number_format.h"
#include "platform/ini/ini_file.h"
#include "support/clock.h"
#include "support/ui_text.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"
#include "training/level_requirements.h"
#include "training/level_rules.h"

#include <QMessageBox>
#include <QScopeGuard>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>

namespace tessaro {
namespace {

const QString PROGRESS = QStringLiteral("Progress");
const QString SETTINGS = QStringLiteral("Settings");
constexpr int LEVEL_UP_STORY_DELAY_MS = 120;
constexpr int LEVEL_START_PROMPT_DELAY_MS = 400;
constexpr long long DD_COOLDOWN_MINUTES = 15;

void report(const QString& what) { report_core_failure(what); }

QString what_of(const std::exception& e) { return QString::fromUtf8(e.what()); }
QString what_of(const std::exception_ptr& error) { return failure_text(error); }

}  // namespace

QString VavororeZiz::check_violation(const LevelProgressMetrics& metrics) const {
    LevelCheckInput in;
    in.level_based_training = level_based_training;
    in.user_profile = user_profile;
    in.level = _level_progress.level();
    in.current_dd_limit = _level_progress.penalty().current_dd_limit;
    in.level_trades = _level_progress.stats().level_trades;
    return tessaro::check_violation(in, metrics);
}

bool VavororeZiz::_notify_inactive_level_lock(const std::optional<DateTime>& now) {
    if (level_based_training || !trading_system) return false;
    const DateTime at = now.value_or(program_clock().now());
    const std::optional<DateTime> until = trading_system->lock_until;
    if (!until || at >= *until) return false;
    const QString reason = trading_system->lock_reason.has_value() ? trading_system->lock_reason.value_or(QString()) : QString();
    const std::optional<LockMessage> notice =
        inactive_level_lock_notice(reason, DateTime::seconds_between(*until, at));
    if (!notice) return false;
    // The notice counts the time down: one window of the lock while it shows.
    show_cause_popup(QStringLiteral("level_lock:") + reason, notice->text, notice->title, QStringLiteral("warning"));
    return true;
}

bool VavororeZiz::_enforce_level_dd_violation(const std::optional<LevelProgressMetrics>& metrics) {
    if (!level_based_training || _level_progress.violation_check_suppressed() || _level_dd_reset_in_progress) return false;
    const long long lvl = _level_progress.level();
    const LevelRequirements req = get_level_requirements(user_profile, lvl);
    const double limit = req.max_dd.value_or(0.0);
    if (!std::isfinite(limit) || limit <= 0.0) return false;
    LevelProgressMetrics m;
    if (metrics)
        m = *metrics;
    else if (trading_system)
        m = trading_system->get_key_progress_metrics(QStringLiteral("level_dd"));
    const double current_dd = m.level_max_dd_pct;
    if (!std::isfinite(current_dd)) return false;
    _level_progress.apply_dd_limits(limit, limit * 2.5);
    const std::optional<QString> message = dd_enforcement_message(limit, current_dd, lvl);
    if (!message) return false;
    ActionResult reset = ActionResult::failure();
    {
        // Cleared on every way out, so a reset that fails never leaves the enforcement off.
        _level_dd_reset_in_progress = true;
        const auto in_progress = qScopeGuard([this] { _level_dd_reset_in_progress = false; });
        try {
            reset = _trigger_violation_reset(*message, DD_COOLDOWN_MINUTES, QStringLiteral("dd_violation"));
        } catch (...) {
            log_caught_failure("VavororeZiz::_enforce_level_dd_violation (reset)");
            reset = ActionResult::failure(what_of(std::current_exception()));
        }
    }
    if (!reset.ok) report(QStringLiteral("drawdown reset: %1").arg(reset.message));
    return true;
}

std::unique_ptr<SettingsDialogHandle> VavororeZiz::_make_hidden_settings_dialog() {
    return _options.settings_dialog_factory ? _options.settings_dialog_factory(*this) : make_settings_dialog(*this, false);
}

ActionResult VavororeZiz::_trigger_violation_reset(const QString& message, long long cooldown_minutes,
                                                   const std::optional<QString>& cooldown_reason) {
    // A reset that runs blocks a second one, so two severe breaks in a row demote once.
    if (_level_violation_reset_running) return ActionResult::failure(QStringLiteral("reset already running"));
    _level_violation_reset_running = true;
    const auto running = qScopeGuard([this] { _level_violation_reset_running = false; });

    ViolationResetOutcome outcome;
    try {
        outcome = violation_reset_outcome(message, _level_progress.level(), std::max<long long>(0, cooldown_minutes));
        _liquidate_for_violation();
        _demote_for_violation(outcome, cooldown_minutes, cooldown_reason);
    } catch (...) {
        const QString what = what_of(std::current_exception());
        report(QStringLiteral("_trigger_violation_reset: %1").arg(what));
        return ActionResult::failure(what);
    }
    _show_violation_reset(outcome);
    return ActionResult::success();
}

void VavororeZiz::_liquidate_for_violation() {
    if (!desk || desk->engine().positions().empty()) return;
    const ChartWidget* master = charts.empty() ? nullptr : charts.front();
    if (!master || !master->bars() || !master->backtest_idx || !master->bars()->has_column("close") ||
        *master->backtest_idx < 0 || *master->backtest_idx >= master->bars()->height())
        throw Error(QStringLiteral("Không có giá để thanh lý vị thế"));
    const double price = master->bars()->column("close").as_double(*master->backtest_idx);
    const std::optional<DateTime> time = TimeUtils::normalize_time(master->current_time());
    // The charts follow the closes through the desk's reactions.
    desk->liquidate_for_violation(price, time);
}

void VavororeZiz::_demote_for_violation(const ViolationResetOutcome& outcome, long long cooldown_minutes,
                                        const std::optional<QString>& cooldown_reason) {
    if (desk) desk->lift_lock();
    _level_progress.demote(outcome.new_level, program_clock().now(), _level_balance(), level_based_training);
    const LevelDdLimits limits = level_dd_limits(get_level_requirements(user_profile, outcome.new_level));
    _level_progress.apply_dd_limits(limits.current_dd_limit, limits.hard_dd_cap);
    if (cooldown_minutes > 0 && desk)
        desk->lock_trading(program_clock().now().add_seconds(double(cooldown_minutes) * 60.0),
                           cooldown_reason && !cooldown_reason->isEmpty() ? *cooldown_reason : QStringLiteral("dd_violation"));
    _store_level_progress();
    save_config();
}

void VavororeZiz::_show_violation_reset(const ViolationResetOutcome& outcome) {
    try {
        apply_user_restrictions();
        update_level_icon();
    } catch (...) {
        report(QStringLiteral("_trigger_violation_reset restrictions: %1").arg(what_of(std::current_exception())));
    }
    try {
        if (std::unique_ptr<SettingsDialogHandle> dialog = _make_hidden_settings_dialog())
            dialog->save_and_apply_config_restrictions();
    } catch (...) {
        report(QStringLiteral("_trigger_violation_reset settings dialog: %1").arg(what_of(std::current_exception())));
    }
    try {
        update_lock_countdown();
    } catch (...) {
        report(QStringLiteral("update_lock_countdown: %1").arg(what_of(std::current_exception())));
    }
    try {
        show_popup(outcome.text, outcome.title, outcome.icon);
    } catch (...) {
        log_caught_failure("VavororeZiz::_trigger_violation_reset (popup)");
        QMessageBox::warning(this, ui_text(outcome.title), ui_text(outcome.text));
    }
}

void VavororeZiz::update_progress() {
    try {
        const long long level = _level_progress.level();
        if (level >= 6) return;
        const LevelRequirements req = get_level_requirements(user_profile, level);
        if (req.empty()) return;
        if (!level_time_and_trades_reached(req, _level_progress.practice_minutes(), _level_progress.stats().level_trades)) return;
        if (level_requirements_need_metrics(req)) {
            const LevelProgressMetrics m =
                trading_system ? trading_system->get_key_progress_metrics(QStringLiteral("update_progress")) : LevelProgressMetrics{};
            if (!level_quality_reached(req, m, _level_progress.penalty().current_dd_limit.value_or(std::numeric_limits<double>::infinity()))) return;
        }
        const long long completed = level;
        const long long next = level + 1;
        _level_progress.level_up(program_clock().now(), _level_balance(), level_based_training);
        const LevelDdLimits limits = level_dd_limits(get_level_requirements(user_profile, next));
        _level_progress.apply_dd_limits(limits.current_dd_limit, limits.hard_dd_cap);
        if (desk) desk->lift_lock();
        _store_level_progress();
        update_level_icon();
        apply_speed_restrictions();
        apply_user_restrictions();
        try {
            if (std::unique_ptr<SettingsDialogHandle> dialog = _make_hidden_settings_dialog())
                dialog->save_and_apply_config_restrictions();
        } catch (const std::exception& e) {
            report(QStringLiteral("update_progress settings dialog: %1").arg(what_of(e)));
        }
        save_config();
        if (!is_closing)
            QTimer::singleShot(LEVEL_UP_STORY_DELAY_MS, this,
                               [this, completed, next] { _show_level_up_story_when_clear(completed, next); });
    } catch (const std::exception& e) {
        report(QStringLiteral("update_progress: %1").arg(what_of(e)));
    }
}

void VavororeZiz::on_trade_closed(bool is_win, bool is_loss, double trade_profit, bool has_sl) {
    try {
        if (_level_progress.violation_check_suppressed() || !level_based_training || _level_training_waiting_for_start()) return;
        if (!trading_system || trading_system->trade_history().empty()) return;
        if (!_level_trade_in_active_window(&trading_system->trade_history().back())) return;
        _level_progress.record_close(is_win, is_loss, trade_profit);
        const long long level_trades = _level_progress.stats().level_trades;
        const long long level = _level_progress.level();
        if (level < 6 && level_requires_stop_loss(user_profile, level) && !has_sl) {
            _trigger_violation_reset(QStringLiteral("⚠️ VI PHẠM: Lệnh không có Stop Loss!"));
            return;
        }
        const LevelRequirements req = get_level_requirements(user_profile, level);
        const bool has_streak_rule = req.max_loss_streak && *req.max_loss_streak != 0.0;
        if (level < 6 && has_streak_rule) {
            const long long streak = _level_progress.count_streak(is_loss);
            if (is_loss && double(streak) > std::trunc(*req.max_loss_streak)) {
                const long long lock_number = _level_progress.count_streak_lock();
                const long long minutes = streak_lock_minutes(lock_number);
                desk->lock_trading(program_clock().now().add_seconds(double(minutes) * 60.0),
                                   QStringLiteral("loss_streak"));
                const LockMessage msg =
                    lock_violation_message(QStringLiteral("loss_streak"), minutes, lock_number, user_profile, level);
                show_popup(ui_text(msg.text), msg.title);
                save_config();
                return;
            }
        }
        if (_enforce_level_dd_violation()) return;
        const std::optional<long long> target = level_target_minutes(req);
        const bool reached_time = !target || _level_progress.practice_minutes() >= *target;
        const bool reached_min_trades = !req.min_trades || *req.min_trades == 0.0 || double(level_trades) >= *req.min_trades;
        if (reached_time && reached_min_trades && req.min_pf && *req.min_pf != 0.0) {
            const QString violation = check_violation(trading_system->get_key_progress_metrics(QStringLiteral("on_trade_closed")));
            const bool has_budget = req.max_trades && std::isfinite(*req.max_trades);
            if (!violation.isEmpty() && has_budget && double(level_trades) >= *req.max_trades) {
                _trigger_violation_reset(violation);
                return;
            }
        }
        if (level < 6 && reached_time) update_progress();
    } catch (const std::exception& e) {
        report(QStringLiteral("on_trade_closed: %1").arg(what_of(e)));
    }
}

bool VavororeZiz::_level_trade_in_active_window(const ClosedTradeRecord* trade) const {
    return trade && _level_progress.trade_counts(*trade, program_clock().now());
}

void VavororeZiz::_load_level_windows() {
    if (config) _level_progress.read_windows(*config, level_based_training, program_clock().now(), _level_balance());
}

double VavororeZiz::_level_balance() const { return trading_system ? trading_system->account_balance : 0.0; }

void VavororeZiz::_store_level_progress() {
    if (config) _level_progress.write_progress(*config);
}

void VavororeZiz::_listen_to_level_progress() {
    // The bar reads the counters and the metrics they change once the close or reset is done; a
    // batch of announcements refreshes it once.
    auto queued = std::make_shared<bool>(false);
    connect(&_level_progress, &LevelProgress::progress_changed, this, [this, queued] {
        if (auto* bar = level_status_bar) bar->invalidate_metrics();
        if (*queued) return;
        *queued = true;
        QTimer::singleShot(0, this, [this, queued] {
            *queued = false;
            if (auto* bar = level_status_bar) bar->refresh(true);
        });
    });
    connect(&_level_progress, &LevelProgress::pause_window_ended, this,
            [this] { show_popup(ui_text("Hết thời gian nghỉ bắt buộc.")); });
}

void VavororeZiz::_set_level_training_active(bool enabled) {
    const bool prior = level_based_training;
    _level_progress.set_training_active(prior, enabled, program_clock().now());
    level_based_training = enabled;
    if (enabled && !prior) {
        _training_replay_notice_symbol.reset();
        if (start_date_edit && update_chart_btn)
            QTimer::singleShot(LEVEL_START_PROMPT_DELAY_MS, this, [this] { _prompt_level_start_after_toggle(); });
    }
    if (!config) return;
    if (config->has_section(SETTINGS))
        config->set(SETTINGS, QStringLiteral("level_based_training"), enabled ? QStringLiteral("True") : QStringLiteral("False"));
    _store_level_progress();
}

void VavororeZiz::flush_pending_candles_if_needed() {
    try {
        if (!config || !config->has_section(PROGRESS)) return;
        _store_level_progress();
        save_config();
    } catch (const std::exception& e) {
        report(QStringLiteral("flush_pending_candles_if_needed: %1").arg(what_of(e)));
    }
}

// _show_level_up_story_when_clear is in main_window_level_story.cpp.

}  // namespace tessaro
