// The one-second lock tick: the end of an expired penalty lock, the countdown label, and the
// gating of the replay, trading and wallet controls by the locks, the level and the training
// mode, recomputed on every tick and never stored.

#include "app/account_bar/account_figures.h"
#include "app/account_bar/account_bar_theme.h"
#include "app/level_status/level_training_status_bar.h"
#include "app/main_window.h"
#include "app/main_window/main_window_training_p.h"
#include "chart/chart_widget.h"
#include "platform/base/core_log.h"
#include "support/clock.h"
#include "support/time_utils.h"
#include "support/ui_text.h"
#include "trading/capital_discipline.h"
#include "trading/trading_desk.h"
#include "trading/trading_host.h"
#include "trading/trading_system.h"
#include "training/level_referee.h"
#include "widgets/level_start_guided_button.h"
#include "widgets/readable_colour.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

QString u(const char* text) { return QString::fromUtf8(text); }

inline constexpr int FORCED_REPLAY_SPEED = 3;
inline constexpr int FORCED_REPLAY_TIMER_MS = 1000;
// The countdown's two lines fit the top strip's height; at about the size of the strip's captions
// the room it keeps while hidden leaves the timeframe buttons their full width on a laptop's screen.
inline constexpr int LOCK_COUNTDOWN_FONT_PX = 9;
// The countdown's room holds three figures of minutes; the reason's line is the wider one anyway.
inline constexpr int64_t WIDEST_COUNTDOWN_SECONDS = 999 * 60 + 59;
inline constexpr const char* REASON_MARGIN_CALL = "margin_call";
inline constexpr const char* REASON_LIMIT = "limit";
inline constexpr const char* REASON_LOSS_STREAK = "loss_streak";
inline constexpr const char* REASON_DD = "dd_violation";
inline constexpr const char* REASON_UNNAMED = "vi_pham_khac";

std::optional<DateTime> normalized(const std::optional<DateTime>& value) {
    return TimeUtils::normalize_time(value ? TimeValue(*value) : TimeValue());
}

// The reason as stored; the stored "None" of an older settings file is no reason.
std::optional<QString> stored_reason(const AddedKey<QString>& reason) {
    const std::optional<QString>& value = reason.value();
    if (!value || value->isEmpty() || *value == QLatin1String("None")) return std::nullopt;
    return value;
}

struct ReasonLook {
    const char* text;
    const char* colour;
};

// The countdown in a reason's colour.
QString countdown_sheet(const QString& colour) {
    return QStringLiteral("color: %1; font-weight: bold; font-size: %2px;").arg(colour).arg(LOCK_COUNTDOWN_FONT_PX);
}

ReasonLook reason_look(const QString& reason) {
    if (reason == QLatin1String(REASON_MARGIN_CALL)) return {"Margin Call", "red"};
    if (reason == QLatin1String(REASON_LIMIT)) return {"Giới hạn", "orange"};
    if (reason == QLatin1String(REASON_LOSS_STREAK)) return {"Khóa Chuỗi Thua", "purple"};
    if (reason == QLatin1String(REASON_DD)) return {"Cooldown DD", "orange"};
    return {"Khóa", "gray"};
}

// Profiles and levels at which a loss-streak lock blocks new orders in level training.
bool streak_blocks_orders(const QString& profile, long long level) {
    if (profile == QLatin1String("FOUNDATION")) return level == 3 || level == 4;
    if (profile == QLatin1String("DISCIPLINED") || profile == QLatin1String("PRO")) return level >= 1 && level <= 3;
    return false;
}

template <class Button>
void enable(Button* button, bool on) {
    if (button) button->setEnabled(on);
}

}  // namespace


void VavororeZiz::update_lock_countdown() {
    const DateTime now = program_clock().now();
    const TradingSystem* engine = trading_system;

    // Step 2: an expired penalty lock ends in this tick, with its popup once.
    std::optional<DateTime> end = engine ? normalized(engine->lock_until) : std::nullopt;
    if (engine && end && now >= *end) {
        const std::optional<QString> reason = stored_reason(engine->lock_reason);
        if (reason == QLatin1String(REASON_LOSS_STREAK)) {
            _level_progress.clear_streak();
            show_popup(ui_text(u("Hết thời gian khóa chuỗi thua.\nStreak đã reset về 0. Bạn có thể trade lại.")));
        } else if (reason == QLatin1String(REASON_DD)) {
            const auto limits = level_referee().level_risk_limits(_level_progress.profile(), _level_progress.level());
            const std::optional<double> max_dd = limits ? limits->max_dd : std::nullopt;
            if (max_dd && *max_dd != 0.0)
                _level_progress.apply_dd_limits(*max_dd, *max_dd * 2.5);
            else
                _level_progress.apply_dd_limits(std::numeric_limits<double>::infinity(),
                                                std::numeric_limits<double>::infinity());
            show_popup(ui_text(u("Hết thời gian cooldown sau vi phạm Drawdown.\nBạn có thể giao dịch lại. Giới hạn DD vẫn giữ nguyên theo Level.")));
        }
        // The engine has no `limit_reached`; the margin-call flag is the one this tick clears.
        desk->lift_lock(true);
        save_config();
        end.reset();
    }

    // Step 3 and 4: the lock state of this tick, a running lock without reason named.
    std::optional<QString> lock_reason = engine ? stored_reason(engine->lock_reason) : std::nullopt;
    const bool is_locked = end && now < *end;
    const int64_t seconds_left = is_locked ? whole_seconds_left(*end, now) : 0;
    const bool lock_funding_active = engine && engine->lock_funding_enabled;
    if (is_locked && !lock_reason) {
        if (_level_progress.penalty().streak_lock_count > 0) {
            lock_reason = u(REASON_LOSS_STREAK);
            desk->name_lock_reason(*lock_reason);
        } else if (_level_progress.penalty().dd_lock_count > 0) {
            lock_reason = u(REASON_DD);
            desk->name_lock_reason(*lock_reason);
        } else {
            lock_reason = u(REASON_UNNAMED);
        }
    }

    // Step 5: the countdown label, unless the level status bar shows the lock itself.
    if (lock_timer_label) {
        const bool bar_shows_lock = _level_progress.training_on() && level_status_bar && !level_status_bar->isHidden();
        if (is_locked && !bar_shows_lock) {
            const ReasonLook look = reason_look(*lock_reason);
            const QString text = trading_lock_countdown_text(u(look.text), seconds_left);
            if (lock_timer_label->text() != text) lock_timer_label->setText(text);
            // The reason's colour where it reads on the strip, else its nearest shade that does.
            const QString sheet = countdown_sheet(readable_on_window(*lock_timer_label, look.colour));
            if (lock_timer_label->styleSheet() != sheet) lock_timer_label->setStyleSheet(sheet);
            lock_timer_label->show();
        } else {
            lock_timer_label->hide();
        }
    }

    const std::optional<QString> trading_lock_tip =
        _gate_controls(now, is_locked, lock_reason.value_or(QString()), lock_funding_active);
    _apply_reaction_controls();
    _sync_speed_slider_enabled();

    // Why Play is off, once every gate has had its say: the reaction mode that drives the replay
    // (it has the last word), else the penalty lock that runs or stops the replay.
    std::optional<QString> play_why;
    if (run_pause_btn && !run_pause_btn->isEnabled()) {
        if (_reaction_training_active()) {
            play_why = ui_choice(u("Luyện phản xạ (%1) đang điều khiển Replay: Chạy / Tạm dừng mở lại khi phiên kết thúc.")
                                     .arg(training_mode),
                                 u("Reaction training (%1) runs the Replay: Play / Pause comes back when the session ends.")
                                     .arg(ui_text(training_mode)));
        } else if (is_locked && lock_reason == QLatin1String(REASON_MARGIN_CALL)) {
            play_why = ui_choice(u("Margin Call: Replay tự chạy ở tốc độ x%1 · còn %2"),
                                 u("Margin Call: the Replay runs by itself at x%1 · %2 left"))
                           .arg(FORCED_REPLAY_SPEED)
                           .arg(minutes_seconds(seconds_left));
        } else if (is_locked && lock_reason == QLatin1String(REASON_LIMIT)) {
            play_why = ui_choice(u("Giới hạn: Replay tạm khóa · còn %1"), u("Limit: the Replay is locked · %1 left"))
                           .arg(minutes_seconds(seconds_left));
        }
    }
    _tell_play_lock(play_why);

    // Why BUY and SELL are off, once every gate of this tick has had its say: the trading lock,
    // else the penalty lock with its time left, else the reaction practice's wait. A gate that
    // asked while the level waits for its start left them enabled for the level's guide.
    std::optional<QString> why;
    if (btn_buy && (!btn_buy->isEnabled() || btn_buy->held_enabled_for_level_start())) {
        if (trading_lock_tip)
            why = trading_lock_tip;
        else if (is_locked && lock_reason)
            why = trading_lock_line(u(reason_look(*lock_reason).text), seconds_left);
        else if (_reaction_training_active())
            why = ui_text(u(detail::REACTION_WAIT));
    }
    _tell_order_lock(why);
}

void VavororeZiz::_tell_order_lock(const std::optional<QString>& why) {
    if (!why && !_order_lock_shown) return;
    const bool level_waits = _level_training_waiting_for_start();
    for (auto [button, shortcut] : {std::pair{btn_buy, BUY_SHORTCUT_TIP}, std::pair{btn_sell, SELL_SHORTCUT_TIP}}) {
        if (!button) continue;
        QString tip;
        if (level_waits) {
            const QString hint = ui_choice(detail::LEVEL_NOT_STARTED_VI, detail::LEVEL_NOT_STARTED_EN);
            tip = why ? *why + QLatin1Char('\n') + hint : hint;
            _level_start_hint_shown = true;
        } else {
            tip = why ? ui_text(u(shortcut)) + QLatin1Char('\n') + *why : ui_text(u(shortcut));
        }
        if (button->toolTip() != tip) button->setToolTip(tip);
        // A disabled button takes the locked look by its state: only one the level's wait keeps
        // enabled is marked, so that enabling it shows it live.
        show_order_button_locked(button, why.has_value() && button->isEnabled());
    }
    _order_lock_shown = why;
}

void VavororeZiz::_drop_level_start_hint() {
    if (!_level_start_hint_shown) return;
    _level_start_hint_shown = false;
    // Play's own tip; the next tick names what holds it, if anything does.
    _play_lock_shown = false;
    if (run_pause_btn) run_pause_btn->setToolTip(ui_text(PLAY_SHORTCUT_TIP));
    for (auto [button, shortcut] : {std::pair{btn_buy, BUY_SHORTCUT_TIP}, std::pair{btn_sell, SELL_SHORTCUT_TIP}}) {
        if (!button) continue;
        const QString own = ui_text(u(shortcut));
        button->setToolTip(_order_lock_shown ? own + QLatin1Char('\n') + *_order_lock_shown : own);
    }
}

void VavororeZiz::_tell_play_lock(const std::optional<QString>& why) {
    if (!run_pause_btn || (!why && !_play_lock_shown)) return;
    // The level's guide owns the tooltip while the level waits for its start.
    if (_level_training_waiting_for_start()) {
        _play_lock_shown = false;
        return;
    }
    const QString own = ui_text(PLAY_SHORTCUT_TIP);
    const QString tip = why ? own + QLatin1Char('\n') + *why : own;
    if (run_pause_btn->toolTip() != tip) run_pause_btn->setToolTip(tip);
    _play_lock_shown = why.has_value();
}

void VavororeZiz::_keep_lock_countdown_room() {
    if (!lock_timer_label) return;
    const QString text = lock_timer_label->text();
    const QString sheet = lock_timer_label->styleSheet();
    lock_timer_label->setStyleSheet(countdown_sheet(QStringLiteral("gray")));
    lock_timer_label->ensurePolished();
    int room = 0;
    for (const char* reason : {REASON_MARGIN_CALL, REASON_LIMIT, REASON_LOSS_STREAK, REASON_DD, REASON_UNNAMED}) {
        lock_timer_label->setText(trading_lock_countdown_text(u(reason_look(u(reason)).text), WIDEST_COUNTDOWN_SECONDS));
        room = std::max(room, lock_timer_label->sizeHint().width());
    }
    lock_timer_label->setText(text);
    lock_timer_label->setStyleSheet(sheet);
    lock_timer_label->setMinimumWidth(room);
}

std::optional<QString> VavororeZiz::_gate_controls(DateTime now, bool is_locked, const QString& reason,
                                                   bool lock_funding_active) {
    const TradingSystem* engine = trading_system;
    // Step 6: the penalty lock, the level and the wait for the level start.
    if (is_locked) {
        if (reason == QLatin1String(REASON_MARGIN_CALL) || reason == QLatin1String(REASON_LIMIT)) {
            enable(run_pause_btn, false);
            enable(forward_btn, false);
            enable(rewind_btn, false);
            enable(speed_slider, false);
            ChartWidget* master = charts.empty() ? nullptr : charts.front();
            if (reason == QLatin1String(REASON_MARGIN_CALL) && master &&
                (!master->is_backtest_running() || master->speed() != FORCED_REPLAY_SPEED)) {
                if (speed_slider) speed_slider->setValue(FORCED_REPLAY_SPEED);
                master->pause_backtest();
                master->start_backtest(FORCED_REPLAY_SPEED);
                is_running = master->is_backtest_running();
                _show_run_pause_icon(true);
                if (equity_update_timer) equity_update_timer->start(FORCED_REPLAY_TIMER_MS);
                sync_backtest();
            }
        } else if (reason == QLatin1String(REASON_DD) || reason == QLatin1String(REASON_LOSS_STREAK)) {
            if (!_level_progress.training_on()) {
                const bool allowed = _reaction_order_allowed() && !(engine && desk->is_trading_entry_locked(now));
                enable(btn_buy, allowed);
                enable(btn_sell, allowed);
            } else if (reason == QLatin1String(REASON_DD) ||
                       streak_blocks_orders(_level_progress.profile(), _level_progress.level())) {
                enable(btn_buy, false);
                enable(btn_sell, false);
            }
        }
    } else {
        if (_level_training_waiting_for_start()) {
            enable(run_pause_btn, false);
            enable(forward_btn, false);
            enable(rewind_btn, false);
            _sync_speed_slider_enabled();
            enable(btn_buy, false);
            enable(btn_sell, false);
        } else {
            // Play that the level's wait held enabled for its guide was disabled all the same;
            // forward, a plain button, really was.
            if (run_pause_btn && (!run_pause_btn->isEnabled() || run_pause_btn->held_enabled_for_level_start())) {
                enable(run_pause_btn, true);
                enable(forward_btn, true);
            }
            _sync_speed_slider_enabled();
            enable(rewind_btn, !lock_funding_active && !_fund_challenge_strict_active());
            enable(btn_buy, true);
            enable(btn_sell, true);
        }
        if (engine && engine->lock_reason.present()) desk->forget_lock_reason();
    }

    // Step 7: the capital-discipline indicators; an engine error leaves them as they were.
    if (!engine) return std::nullopt;
    try {
        desk->ensure_capital_discipline_day(now);
        const bool deposit_locked = desk->is_deposit_locked(now);
        const bool trading_locked = desk->is_trading_entry_locked(now);
        const std::optional<DateTime> trading_end = normalized(engine->trading_lock_until);
        const QString trading_reason = engine->trading_lock_reason.value_or(QString()).trimmed().toLower();
        const bool challenge_mode = fund_challenge_on();
        const bool margin_call_active = trading_locked && trading_reason == QLatin1String(REASON_MARGIN_CALL) &&
                                        trading_end && now < *trading_end;
        std::optional<CapitalLockTerm> badge_lock;
        bool badge_margin_call = false;
        if (margin_call_active) {
            badge_lock = engine->trading_lock_term(now);
            badge_margin_call = true;
        } else if (deposit_locked) {
            badge_lock = engine->deposit_lock_term(now);
            // Taken as stored: only the exact "margin_call" counts as one here.
            badge_margin_call = engine->deposit_lock_reason.value_or(QString()) == QLatin1String(REASON_MARGIN_CALL);
        }
        // In a challenge the wallet is the challenge's own: the badge counts down only the margin
        // call's lock on new entries, which holds through the challenge's start, beside the locked
        // BUY and SELL as in practice.
        if (challenge_mode) {
            badge_lock = margin_call_active ? engine->trading_lock_term(now) : std::nullopt;
            badge_margin_call = true;
        }
        if (wallet_lock_label) {
            if (badge_lock) {
                wallet_lock_label->setText(wallet_lock_badge_text(
                    badge_margin_call, badge_lock->for_the_day
                                           ? std::nullopt
                                           : std::optional<int64_t>(whole_seconds_left(badge_lock->end, now))));
                wallet_lock_label->setToolTip(
                    challenge_mode      ? ui_choice(u("Margin Call: đang khóa mở lệnh mới, cả trong Challenge"),
                                                    u("Margin Call: new entries are locked, in the Challenge too"))
                    : badge_margin_call ? ui_choice(u("Margin Call: đang khóa nạp vốn và mở lệnh mới"),
                                                    u("Margin Call: deposits and new entries are locked"))
                                        : ui_choice(u("Chu kỳ nạp vốn đang trong thời gian nghỉ bắt buộc"),
                                                    u("Funding cycle is in a mandatory cooldown")));
                set_sheet_if_changed(wallet_lock_label, wallet_lock_sheet(account_bar_palette(theme, false), badge_margin_call));
                wallet_lock_label->show();
            } else {
                wallet_lock_label->hide();
            }
        }
        if (btn_wallet && !challenge_mode) {
            btn_wallet->setEnabled(!(deposit_locked || margin_call_active));
            btn_wallet->setToolTip(margin_call_active ? ui_text(u("Margin Call: nạp vốn đang bị khóa"))
                                   : deposit_locked   ? ui_text(u("Nạp vốn đang trong thời gian cooldown"))
                                                      : ui_text(u("Quản lý vốn")));
        }
        if (trading_locked) {
            enable(btn_buy, false);
            enable(btn_sell, false);
            const std::optional<CapitalLockTerm> lock = engine->trading_lock_term(now);
            QString tip;
            if (lock && lock->for_the_day)
                tip = u("Margin Call: khóa mở lệnh đến ngày mai");
            else if (lock)
                tip = u("Margin Call: khóa mở lệnh · còn ") + minutes_seconds(whole_seconds_left(lock->end, now));
            else
                tip = u("Margin Call: khóa mở lệnh");
            return ui_text(tip);
        }
    } catch (...) {
        // The badge and the wallet keep their state; the reaction controls and the slider still run.
        log_caught_failure("VavororeZiz::_gate_controls (badge and wallet)");
    }
    return std::nullopt;
}

}  // namespace tessaro
