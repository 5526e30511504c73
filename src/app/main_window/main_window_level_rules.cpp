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
#include <QPointer>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <exception>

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

// Holds `flag` set for its scope, whichever way the scope is left.
class FlagGuard {
public:
    explicit FlagGuard(bool& flag) : _flag(flag) { _flag = true; }
    ~FlagGuard() { _flag = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& _flag;
};

QString two_decimals(double v) { return QString::fromStdString(format_float_repr(round_to_places(v, 2))); }

}  // namespace

QString VavororeZiz::check_violation(const LevelProgressMetrics& metrics) const {
    LevelCheckInput in;
    in.level_based_training = level_based_training;
    in.user_profile = user_profile;
    in.level = user_progress.level.value_or(1);
    in.current_dd_limit = current_dd_limit;
    in.level_trades = level_trades;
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
    if (!level_based_training || _suppress_violation_check || _level_dd_reset_in_progress) return false;
    const long long lvl = user_progress.level.value_or(1);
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
    current_dd_limit = limit;
    hard_dd_cap = limit * 2.5;
    dd_penalty_added = 0.0;
    const std::optional<QString> message = dd_enforcement_message(limit, current_dd, lvl);
    if (!message) return false;
    ActionResult reset = ActionResult::failure();
    {
        // Cleared on every way out, so a reset that fails never leaves the enforcement off.
        const FlagGuard in_progress(_level_dd_reset_in_progress);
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
    const FlagGuard guard(_level_violation_reset_running);

    const long long current_level = user_progress.level.value_or(1);
    ViolationResetOutcome outcome;
    try {
        outcome = violation_reset_outcome(message, current_level, std::max<long long>(0, cooldown_minutes));
        if (trading_system && !trading_system->positions().empty()) {
            const ChartWidget* master = charts.empty() ? nullptr : charts.front();
            if (!master || !master->bars() || !master->backtest_idx || !master->bars()->has_column("close") ||
                *master->backtest_idx < 0 || *master->backtest_idx >= master->bars()->height())
                throw Error(QStringLiteral("Không có giá để thanh lý vị thế"));
            const double price = master->bars()->column("close").as_double(*master->backtest_idx);
            const std::optional<DateTime> time = TimeUtils::normalize_time(master->current_time());
            const bool before = _suppress_violation_check;
            _suppress_violation_check = true;
            try {
                trading_system->close_all_positions(price, price, time, false, QStringLiteral("Thanh lý do vi phạm"), true, false);
            } catch (...) {
                _suppress_violation_check = before;
                throw;
            }
            _suppress_violation_check = false;
        }
        if (desk) desk->lift_lock();
        user_progress = UserProgress{outcome.new_level, 0, 0, 0};
        level_real_seconds = 0.0;
        pending_candle_inc = 0;
        _level_realtime_last_tick = program_clock().monotonic_seconds();
        level_trades = level_winning_trades = level_losing_trades = 0;
        level_gross_profit = level_gross_loss = level_win_rate = level_avg_rr = 0.0;
        current_streak = 0;
        _reset_level_windows();
        is_candle_counting_locked = false;
        in_pause_window = false;
        pause_candle_counter = pause_required_candles = 0;
        streak_lock_count = dd_lock_count = dd_violation_count = 0;
        dd_penalty_added = 0.0;
        const LevelDdLimits limits = level_dd_limits(get_level_requirements(user_profile, outcome.new_level));
        current_dd_limit = limits.current_dd_limit;
        hard_dd_cap = limits.hard_dd_cap;
        if (cooldown_minutes > 0 && desk)
            desk->lock_trading(program_clock().now().add_seconds(double(cooldown_minutes) * 60.0),
                               cooldown_reason && !cooldown_reason->isEmpty() ? *cooldown_reason
                                                                              : QStringLiteral("dd_violation"));
        config->ensure_section(PROGRESS);
        config->set(PROGRESS, QStringLiteral("current_level"), QString::number(outcome.new_level));
        for (const char* key : {"level_real_seconds", "practice_minutes_counted", "candles_counted", "trades_completed",
                                "sl_consistent_count", "level_winning_trades", "level_losing_trades", "pause_candle_counter",
                                "pause_required_candles"})
            config->set(PROGRESS, QString::fromLatin1(key), QStringLiteral("0"));
        for (const char* key : {"level_gross_profit", "level_gross_loss", "level_win_rate", "level_avg_rr"})
            config->set(PROGRESS, QString::fromLatin1(key), QStringLiteral("0.0"));
        if (level_start_time) config->set(PROGRESS, QStringLiteral("level_start_time"), level_start_time->to_qstring());
        for (const char* key : {"is_candle_counting_locked", "in_pause_window"})
            config->set(PROGRESS, QString::fromLatin1(key), QStringLiteral("False"));
        save_config();
    } catch (...) {
        const QString what = what_of(std::current_exception());
        report(QStringLiteral("_trigger_violation_reset: %1").arg(what));
        return ActionResult::failure(what);
    }
    try {
        for (ChartWidget* chart : charts) {
            if (!chart) continue;
            chart->set_need_refresh_trades(true);
            chart->set_need_refresh_positions(true);
            QPointer<ChartWidget> guarded(chart);
            QTimer::singleShot(0, chart, [guarded] {
                if (guarded) guarded->update_position_hlines();
            });
            QTimer::singleShot(0, chart, [guarded] {
                if (guarded) guarded->update_sl_tp_lines();
            });
            chart->update();
        }
    } catch (...) {
        report(QStringLiteral("_trigger_violation_reset charts: %1").arg(what_of(std::current_exception())));
    }
    try {
        apply_user_restrictions();
        update_level_icon();
    } catch (...) {
        report(QStringLiteral("_trigger_violation_reset restrictions: %1").arg(what_of(std::current_exception())));
    }
    if (auto* bar = dynamic_cast<LevelTrainingStatusBar*>(level_status_bar)) {
        bar->invalidate_metrics();
        QTimer::singleShot(0, this, [this] {
            if (auto* b = dynamic_cast<LevelTrainingStatusBar*>(level_status_bar)) b->refresh(true);
        });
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
    return ActionResult::success();
}

void VavororeZiz::update_progress() {
    try {
        const long long level = user_progress.level.value_or(1);
        if (level >= 6) return;
        const LevelRequirements req = get_level_requirements(user_profile, level);
        if (req.empty()) return;
        if (!level_time_and_trades_reached(req, pending_candle_inc, level_trades)) return;
        if (level_requirements_need_metrics(req)) {
            const LevelProgressMetrics m =
                trading_system ? trading_system->get_key_progress_metrics(QStringLiteral("update_progress")) : LevelProgressMetrics{};
            if (!level_quality_reached(req, m, current_dd_limit.value_or(std::numeric_limits<double>::infinity()))) return;
        }
        const long long completed = level;
        const long long next = level + 1;
        user_progress = UserProgress{next, 0, 0, user_progress.sl_count};
        level_real_seconds = 0.0;
        pending_candle_inc = 0;
        level_trades = level_winning_trades = level_losing_trades = 0;
        level_gross_profit = level_gross_loss = level_win_rate = level_avg_rr = 0.0;
        current_streak = 0;
        _reset_level_windows();
        _level_realtime_last_tick = program_clock().monotonic_seconds();
        streak_lock_count = dd_lock_count = dd_violation_count = 0;
        dd_penalty_added = 0.0;
        const LevelDdLimits limits = level_dd_limits(get_level_requirements(user_profile, next));
        current_dd_limit = limits.current_dd_limit;
        hard_dd_cap = limits.hard_dd_cap;
        if (desk) desk->lift_lock();
        config->ensure_section(PROGRESS);
        config->set(PROGRESS, QStringLiteral("current_level"), QString::number(next));
        for (const char* key : {"level_real_seconds", "practice_minutes_counted", "candles_counted", "trades_completed"})
            config->set(PROGRESS, QString::fromLatin1(key), QStringLiteral("0"));
        if (level_start_time) config->set(PROGRESS, QStringLiteral("level_start_time"), level_start_time->to_qstring());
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
        if (_suppress_violation_check || !level_based_training || _level_training_waiting_for_start()) return;
        if (!trading_system || trading_system->trade_history().empty()) return;
        if (!_level_trade_in_active_window(&trading_system->trade_history().back())) return;
        LevelTradeStats stats{level_trades,       level_winning_trades, level_losing_trades, level_gross_profit,
                              level_gross_loss,   level_win_rate,       level_avg_rr};
        stats.count(is_win, is_loss, trade_profit);
        level_trades = stats.level_trades;
        level_winning_trades = stats.level_winning_trades;
        level_losing_trades = stats.level_losing_trades;
        level_gross_profit = stats.level_gross_profit;
        level_gross_loss = stats.level_gross_loss;
        level_win_rate = stats.level_win_rate;
        level_avg_rr = stats.level_avg_rr;
        // The stored trade count follows the level's trades, so every save writes the trade,
        // win and loss counts together.
        user_progress.trades = level_trades;
        if (auto* bar = dynamic_cast<LevelTrainingStatusBar*>(level_status_bar)) {
            bar->invalidate_metrics();
            QTimer::singleShot(0, this, [this] {
                if (auto* b = dynamic_cast<LevelTrainingStatusBar*>(level_status_bar)) b->refresh(true);
            });
        }
        const long long level = user_progress.level.value_or(1);
        if (level < 6 && level_requires_stop_loss(user_profile, level) && !has_sl) {
            _trigger_violation_reset(QStringLiteral("⚠️ VI PHẠM: Lệnh không có Stop Loss!"));
            return;
        }
        const LevelRequirements req = get_level_requirements(user_profile, level);
        const bool has_streak_rule = req.max_loss_streak && *req.max_loss_streak != 0.0;
        if (level < 6 && has_streak_rule) {
            if (is_loss) {
                ++current_streak;
                if (double(current_streak) > std::trunc(*req.max_loss_streak)) {
                    ++streak_lock_count;
                    const long long minutes = streak_lock_minutes(streak_lock_count);
                    desk->lock_trading(program_clock().now().add_seconds(double(minutes) * 60.0),
                                       QStringLiteral("loss_streak"));
                    const LockMessage msg =
                        lock_violation_message(QStringLiteral("loss_streak"), minutes, streak_lock_count, user_profile, level);
                    show_popup(ui_text(msg.text), msg.title);
                    save_config();
                    return;
                }
            } else {
                current_streak = 0;
            }
        }
        if (_enforce_level_dd_violation()) return;
        const std::optional<long long> target = level_target_minutes(req);
        const bool reached_time = !target || pending_candle_inc >= *target;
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
    if (!trade) return false;
    const std::vector<LevelActiveWindow>& now_list = level_active_windows;
    const auto same_list = [&](const std::vector<LevelActiveWindow>& cached) {
        return cached.size() == now_list.size() && (cached.empty() || (cached.front() == now_list.front() && cached.back() == now_list.back()));
    };
    if (!_parsed_level_windows || !same_list(_parsed_level_windows->first))
        _parsed_level_windows.emplace(now_list, ParsedLevelWindows(now_list));
    return level_trade_in_active_window(*trade, _parsed_level_windows->second, program_clock().now());
}

void VavororeZiz::_load_level_windows() {
    const DateTime now = program_clock().now();
    const QString stored = config ? config->get(PROGRESS, QStringLiteral("level_active_windows")) : QString();
    const LoadedLevelWindows loaded = load_level_windows(stored, level_based_training, now);
    if (loaded.unreadable > 0)
        report(QStringLiteral("Progress level_active_windows: %1 mục không đọc được đã bỏ").arg(loaded.unreadable));
    level_active_windows = loaded.windows;
    const double balance = trading_system ? trading_system->account_balance : 0.0;
    level_balance_origin = level_balance_origin_from(
        config ? config->get(PROGRESS, QStringLiteral("level_balance_origin"), QStringLiteral("0")) : QString(), balance);
}

void VavororeZiz::_reset_level_counters() {
    level_real_seconds = 0.0;
    pending_candle_inc = 0;
    _level_realtime_last_tick = program_clock().monotonic_seconds();
    level_trades = 0;
    level_winning_trades = 0;
    level_losing_trades = 0;
    level_gross_profit = 0.0;
    level_gross_loss = 0.0;
    level_win_rate = 0.0;
    level_avg_rr = 0.0;
    current_streak = 0;
    in_pause_window = false;
    pause_candle_counter = 0;
    pause_required_candles = 0;
    _reset_level_windows();
}

void VavororeZiz::_reset_level_windows() {
    const DateTime now = program_clock().now();
    level_start_time = now;
    level_active_windows.clear();
    if (level_based_training) level_active_windows.push_back({level_window_time(now), std::nullopt});
    const double balance = trading_system ? trading_system->account_balance : 0.0;
    level_balance_origin = std::max(0.01, std::isfinite(balance) ? balance : 0.0);
    if (config && config->has_section(PROGRESS)) {
        config->set(PROGRESS, QStringLiteral("level_active_windows"), level_windows_json(level_active_windows));
        config->set(PROGRESS, QStringLiteral("level_balance_origin"), QString::fromStdString(format_float_repr(level_balance_origin)));
    }
}

void VavororeZiz::_set_level_training_active(bool enabled) {
    const bool prior = level_based_training;
    if (prior != enabled) {
        const QString now = level_window_time(program_clock().now());
        if (enabled) {
            if (level_active_windows.empty() || level_active_windows.back().end)
                level_active_windows.push_back({now, std::nullopt});
        } else if (!level_active_windows.empty() && !level_active_windows.back().end) {
            level_active_windows.back().end = now;
        }
    }
    level_based_training = enabled;
    if (enabled && !prior) {
        _training_replay_notice_symbol.reset();
        if (start_date_edit && update_chart_btn)
            QTimer::singleShot(LEVEL_START_PROMPT_DELAY_MS, this, [this] { _prompt_level_start_after_toggle(); });
    }
    if (!config) return;
    if (config->has_section(SETTINGS))
        config->set(SETTINGS, QStringLiteral("level_based_training"), enabled ? QStringLiteral("True") : QStringLiteral("False"));
    if (config->has_section(PROGRESS))
        config->set(PROGRESS, QStringLiteral("level_active_windows"), level_windows_json(level_active_windows));
}

void VavororeZiz::flush_pending_candles_if_needed() {
    try {
        user_progress.candles = pending_candle_inc;
        user_progress.trades = level_trades;
        if (!config || !config->has_section(PROGRESS)) return;
        config->set(PROGRESS, QStringLiteral("current_level"), QString::number(user_progress.level.value_or(1)));
        const double seconds = std::max(0.0, level_real_seconds);
        pending_candle_inc = static_cast<long long>(std::floor(seconds / 60.0));
        user_progress.candles = pending_candle_inc;
        auto set = [&](const char* key, const QString& value) { config->set(PROGRESS, QString::fromLatin1(key), value); };
        auto flag = [](bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); };
        set("level_real_seconds", QString::fromStdString(format_fixed(seconds, 3)));
        set("practice_minutes_counted", QString::number(pending_candle_inc));
        set("candles_counted", QString::number(pending_candle_inc));
        set("trades_completed", QString::number(level_trades));
        set("sl_consistent_count", QString::number(user_progress.sl_count.value_or(0)));
        set("level_winning_trades", QString::number(level_winning_trades));
        set("level_losing_trades", QString::number(level_losing_trades));
        set("level_gross_profit", two_decimals(level_gross_profit));
        set("level_gross_loss", two_decimals(level_gross_loss));
        set("level_win_rate", two_decimals(level_win_rate));
        set("level_avg_rr", two_decimals(level_avg_rr));
        set("is_candle_counting_locked", flag(is_candle_counting_locked));
        if (level_start_time) set("level_start_time", level_start_time->to_qstring());
        set("in_pause_window", flag(in_pause_window));
        set("pause_candle_counter", QString::number(pause_candle_counter));
        set("pause_required_candles", QString::number(pause_required_candles));
        set("current_streak", QString::number(current_streak));
        save_config();
    } catch (const std::exception& e) {
        report(QStringLiteral("flush_pending_candles_if_needed: %1").arg(what_of(e)));
    }
}

// _show_level_up_story_when_clear is in main_window_level_story.cpp.

}  // namespace tessaro
