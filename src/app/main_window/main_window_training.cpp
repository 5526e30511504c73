// Training modes and reaction training: the mode switch, the 5-4-3-2-1 countdown and the opening
// of a session, the guards every order and replay control asks, and the status overlay.
//
// Every deferred step takes the window as context (dropped once it is gone) and the training
// generation it was scheduled in: a mode switch, a new countdown or the end of the cycle raise
// it, so a step of an earlier session never acts on the current one.

#include "app/constants.h"
#include "app/main_window.h"
#include "app/main_window/main_window_training_p.h"
#include "app/main_window/main_window_p.h"
#include "chart/chart_widget.h"
#include "platform/base/core_log.h"
#include "platform/ini/ini_file.h"
#include "settings/settings_dialog.h"
#include "support/clock.h"
#include "support/time_utils.h"
#include "support/ui_text.h"
#include "trading/trading_system.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <iostream>

namespace tessaro {

namespace {

// Runs a practice session in stages. toggle_training_mode sets the mode and locks the controls,
// start_center_countdown and update_center_count count down, and finalize_start_training opens the
// session and starts the replay. The stages share training_mode, mode_to_start,
// reaction_session_started and reaction_trade_window_open, and the order guards read the same
// fields, so buttons and guards agree. _apply_reaction_controls can be called repeatedly: it
// derives the button states afresh from those fields and the locks, and restarts a stopped replay.
// A return to normal mode undoes the locks directly, without a countdown.
const QString NORMAL = QString::fromUtf8(TRAINING_MODE_NORMAL);
const QString EASY = QString::fromUtf8(detail::TRAINING_EASY);
const QString MEDIUM = QString::fromUtf8(detail::TRAINING_MEDIUM);
const QString HARD = QString::fromUtf8(detail::TRAINING_HARD);

constexpr int SLIDER_LOWEST = 1;
constexpr int COUNTDOWN_SIZE = 400;
constexpr int COUNTDOWN_FROM = 5;
constexpr int COUNTDOWN_STEP_MS = 1000;
constexpr int COUNTDOWN_GO_MS = 600;
constexpr int TRAINING_TIMER_MS = 1000;


// A null widget is skipped, so callers need no check of their own for controls that do not exist.
template <class W>
void set_enabled(W* widget, bool on) {
    if (widget) widget->setEnabled(on);
}

}  // namespace

// Order code that knows only the host gets the window's own answer, the same one the buy and sell
// buttons are set by.
bool detail::WindowTradingHost::reaction_order_allowed() { return w._reaction_order_allowed(); }

// ---- guards ----

bool VavororeZiz::_reaction_training_active() {
    // Normal mode counts as inactive, and so does a mode string that matches none of the three
    // names.
    return training_mode == EASY || training_mode == MEDIUM || training_mode == HARD;
}

int VavororeZiz::_reaction_min_speed() const { return _reaction_min_speed(QString()); }

int VavororeZiz::_reaction_min_speed(const QString& mode) const {
    // An empty mode means the one in force. A caller can pass a mode explicitly to ask for its
    // limit whatever training_mode holds; an unknown name gets REACTION_MIN_SPEED_OTHER.
    const QString m = mode.isEmpty() ? training_mode : mode;
    if (m == EASY) return REACTION_MIN_SPEED_EASY;
    if (m == MEDIUM) return REACTION_MIN_SPEED_MEDIUM;
    if (m == HARD) return REACTION_MIN_SPEED_HARD;
    return REACTION_MIN_SPEED_OTHER;
}

// Outside reaction training there is no restriction from here. Inside it nothing is allowed until
// the countdown has ended; then EASY allows orders throughout, while MEDIUM and HARD follow
// reaction_trade_window_open.
bool VavororeZiz::_reaction_order_allowed() {
    if (!_reaction_training_active()) return true;
    if (!reaction_session_started) return false;
    if (training_mode == EASY) return true;
    return reaction_trade_window_open;
}

// Tells whether a trading lock, as opposed to the training cycle, forbids an entry. Either the
// desk's lock or the trading system's lock_until is enough. A failed check is logged and counts as
// no lock.
bool VavororeZiz::_reaction_entry_blocked_by_system() {
    try {
        if (!trading_system) return false;
        const DateTime now = program_clock().now();
        if (desk->is_trading_entry_locked(now)) return true;
        const std::optional<DateTime> end = TimeUtils::normalize_time(trading_system->lock_until);
        // The end is exclusive: with a lock until 10:00:00, an entry is blocked at 09:59:59 and no
        // longer at 10:00:00. A lock_until that gives no time is no lock.
        return end && now < *end;
    } catch (...) {
        log_caught_failure("VavororeZiz::_reaction_entry_blocked_by_system");
        return false;
    }
}

bool VavororeZiz::_reaction_replay_hard_locked() {
    try {
        if (!trading_system) return false;
        const DateTime now = program_clock().now();
        const std::optional<DateTime> end = TimeUtils::normalize_time(trading_system->lock_until);
        if (!end || !(now < *end) || !trading_system->lock_reason) return false;
        const QString& reason = *trading_system->lock_reason;
        // Only these two reasons stop the replay as well. A lock with another reason, or with
        // none, still blocks entries through _reaction_entry_blocked_by_system but leaves the
        // speed slider and the replay running.
        return reason == QLatin1String("margin_call") || reason == QLatin1String("limit");
    } catch (...) {
        log_caught_failure("VavororeZiz::_reaction_replay_hard_locked");
        return false;
    }
}

void VavororeZiz::_apply_reaction_controls() {
    if (!_reaction_training_active()) return;
    // The replay buttons stay off for the whole training, before and after the start; the speed
    // slider is the one replay control given back to the user.
    set_enabled(run_pause_btn, false);
    set_enabled(forward_btn, false);
    set_enabled(rewind_btn, false);
    const bool started = reaction_session_started;
    const bool hard = _reaction_replay_hard_locked();
    if (speed_slider) {
        speed_slider->setEnabled(started && !hard);
        const int lowest = _reaction_min_speed();
        // Range and value are written only where they differ, so a repeated call does not disturb
        // a slider that is already right.
        if (speed_slider->minimum() != lowest) speed_slider->setMinimum(lowest);
        if (speed_slider->maximum() != SPEED_MAX) speed_slider->setMaximum(SPEED_MAX);
        if (speed_slider->value() < lowest) speed_slider->setValue(lowest);
        _update_speed_value_label();
    }
    // Both conditions must hold: the training cycle must permit an order and no trading lock may
    // be running. An open trade window therefore does not enable the buttons during a lock.
    const bool allowed = _reaction_order_allowed() && !_reaction_entry_blocked_by_system();
    set_enabled(btn_buy, allowed);
    set_enabled(btn_sell, allowed);

    // Resume a stopped replay, but not at the end of the data (the end handling would run again
    // every second) nor while level training waits for its start point (its request would pop up
    // every second).
    if (!started || hard || charts.empty() || !charts.front() || _reaction_random_jump_pending) return;
    // The first chart stands for the replay as a whole: its running state decides whether a
    // restart is needed.
    ChartWidget* master = charts.front();
    if (master->is_backtest_running() || master->replay_end_queued()) return;
    if (_level_training_waiting_for_start()) return;
    _safe_start_backtest();
}

// Centres the overlay 2 px below the trade zone, in the trading panel's coordinates, and keeps it
// inside the panel. With a zone at x 300 and 200 wide, a 260 px overlay goes to 300 + (200 - 260)
// / 2 = 270; in a 500 px panel the limit is 500 - 260 = 240, so it moves to 240.
void VavororeZiz::_position_reaction_status_overlay() {
    if (!reaction_status_overlay || !trade_center_zone || !trading_panel) return;
    const QPoint zone = trade_center_zone->mapTo(trading_panel, QPoint(0, 0));
    const QSize overlay = reaction_status_overlay->size();
    const int x = zone.x() + (trade_center_zone->width() - overlay.width()) / 2;
    const int y = zone.y() + trade_center_zone->height() + 2;
    // An overlay larger than the panel would give a negative limit; the zero keeps its top left
    // corner visible.
    const int max_x = std::max(0, trading_panel->width() - overlay.width());
    const int max_y = std::max(0, trading_panel->height() - overlay.height());
    reaction_status_overlay->move(std::max(0, std::min(x, max_x)), std::max(0, std::min(y, max_y)));
    reaction_status_overlay->raise();
}

// ---- mode switch ----

void VavororeZiz::toggle_training_mode(const QString& mode, bool from_timer) {
    // Raised before anything else, so countdown steps still waiting from the previous mode find
    // another number and do nothing.
    ++_training_generation;
    const bool normal = mode == NORMAL;
    // This clean-up runs while training_mode still holds the old mode; the new one is stored only
    // after it.
    if (normal) {
        if (training_timer && training_timer->isActive()) training_timer->stop();
        if (psycho_timer && psycho_timer->isActive()) psycho_timer->stop();
        psycho_killed = true;
        flash_active = false;
        psycho_active = false;
        if (sound) sound->stop_sound(QStringLiteral("psycho_tick.wav"));
        stop_psycho_mode();
        if (countdown_overlay) countdown_overlay->deleteLater();
        // deleteLater removes the label once control is back in the event loop. Clearing the
        // pointer at once keeps later code from using the dying label, and update_center_count
        // stops when it is null.
        countdown_overlay = nullptr;
    }
    training_mode = mode;
    if (!normal) psycho_killed = false;

    std::optional<QString> duration;
    if (config) {
        const QString stored = config->get(SETTINGS_SECTION, QStringLiteral("training_duration"), QString());
        // A missing key and a stored empty value both read as an empty string; has_option tells
        // them apart, and only a missing key leaves duration without a value.
        if (config->has_option(SETTINGS_SECTION, QStringLiteral("training_duration"))) duration = stored;
    }
    bool unreadable = false;
    training_total_minutes = training_duration_minutes(duration, &unreadable);
    // The warning is given once per window, not at each mode switch. It reads duration, so
    // training_duration_minutes may report unreadable only for a value that was stored.
    if (unreadable && !_training_duration_told) {
        _training_duration_told = true;
        std::cerr << "training_duration \"" << duration->toStdString() << "\" is not a number of minutes; "
                  << TRAINING_DEFAULT_MINUTES << " minutes are used\n";
    }

    flash_active = false;
    _style_order_buttons(false, REACTION_ORDER_BUTTON_CORNER_PX);

    if (normal) {
        reaction_session_started = false;
        reaction_trade_window_open = true;
        set_enabled(run_pause_btn, true);
        set_enabled(forward_btn, true);
        // A strict fund challenge forbids rewinding in normal mode too, so leaving training must
        // not bring that button back.
        set_enabled(rewind_btn, !_fund_challenge_strict_active());
        if (speed_slider) {
            speed_slider->setEnabled(true);
            // Takes back the higher minimum a training mode had set; apply_speed_restrictions then
            // has its say on the full range.
            speed_slider->setMinimum(SLIDER_LOWEST);
        }
        set_enabled(btn_buy, true);
        set_enabled(btn_sell, true);
        if (training_timer) training_timer->stop();
        if (training_timer_label) training_timer_label->hide();
        training_start_time.reset();
        flash_active = false;
        psycho_active = false;
        update_training_checkbox_if_open();
        apply_speed_restrictions();
    } else {
        reaction_session_started = false;
        // Set before the countdown, so orders are refused during it and MEDIUM and HARD begin with
        // a closed trade window.
        reaction_trade_window_open = false;
        set_enabled(run_pause_btn, false);
        set_enabled(forward_btn, false);
        set_enabled(rewind_btn, false);
        if (speed_slider) {
            const int lowest = _reaction_min_speed(mode);
            speed_slider->setMinimum(lowest);
            speed_slider->setMaximum(SPEED_MAX);
            if (speed_slider->value() < lowest) speed_slider->setValue(lowest);
            // The range is already right, but the slider stays off until finalize_start_training
            // or _apply_reaction_controls enables it.
            speed_slider->setEnabled(false);
        }
        set_enabled(btn_buy, false);
        set_enabled(btn_sell, false);
        _update_speed_value_label();
        start_center_countdown(mode);
    }
    // A switch made by a timer is not written to the settings here.
    if (!from_timer) save_config();
    // The mode has already changed at this point, so a failure to redraw the button is logged and
    // does not reach the caller.
    try {
        _update_training_manager_button();
    } catch (...) {
        log_caught_failure("VavororeZiz::toggle_training_mode (practice centre button)");
    }
}

// Sets the open settings dialog to normal without looking at training_mode, so it suits only a
// return to normal mode. A hidden or missing dialog is left alone.
void VavororeZiz::update_training_checkbox_if_open() {
    if (!settings_dialog) return;
    SettingsDialog* dialog = settings_dialog->dialog();
    if (!dialog || !dialog->isVisible()) return;
    if (dialog->training_normal) dialog->training_normal->setChecked(true);
    for (QCheckBox* box : {dialog->training_easy, dialog->training_medium, dialog->training_hard})
        if (box) box->setChecked(false);
}

// ---- countdown and opening ----

QLabel* VavororeZiz::countdown_label() const { return countdown_overlay; }

void VavororeZiz::start_center_countdown(const QString& mode) {
    // A new countdown ends whatever the previous session left running: its clock (so its record
    // is never made with this mode), its trade-window cycle and an earlier countdown.
    ++_training_generation;
    if (training_timer) training_timer->stop();
    if (psycho_timer) psycho_timer->stop();
    psycho_active = false;
    flash_active = false;
    if (sound) sound->stop_sound(QStringLiteral("psycho_tick.wav"));
    if (countdown_overlay) countdown_overlay->deleteLater();

    auto* label = new QLabel(this);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: #f1c40f; background: rgba(0, 0, 0, 0); "
                                        "font-family: 'Segoe UI', sans-serif; font-weight: bold;"));
    // The label lies over the middle of the window; clicks pass through it to what is below.
    label->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    label->setFixedSize(COUNTDOWN_SIZE, COUNTDOWN_SIZE);
    // Centred once, from the window's present size: a 1200 by 800 window puts it at 400, 200.
    // Resizing during the countdown does not move it.
    label->move((width() - COUNTDOWN_SIZE) / 2, (height() - COUNTDOWN_SIZE) / 2);
    label->show();
    label->raise();
    countdown_overlay = label;
    pre_count = COUNTDOWN_FROM;
    // Kept apart from training_mode so that finalize_start_training can compare the two and notice
    // a switch.
    mode_to_start = mode;
    update_center_count();
}

// Shows one step and schedules the next. Started with pre_count 5, it shows 5 at once, 1 after
// 4000 ms and GO! after 5000 ms; the session opens after 5600 ms.
void VavororeZiz::update_center_count() {
    if (!countdown_overlay) return;
    // Copied now and compared when the timer fires: a step runs only if no one has raised the
    // generation in between.
    const unsigned long long generation = _training_generation;
    auto later = [this, generation](int ms, void (VavororeZiz::*step)()) {
        QTimer::singleShot(ms, this, [this, generation, step] {
            if (_training_generation == generation) (this->*step)();
        });
    };
    if (pre_count > 0) {
        countdown_overlay->setText(ui_text(QString::number(pre_count)));
        countdown_overlay->setStyleSheet(QStringLiteral("color: #f1c40f; font-size: 120pt; font-weight: bold;"));
        if (sound) sound->play(QStringLiteral("countdown_tick.wav"), 0.8);
        --pre_count;
        later(COUNTDOWN_STEP_MS, &VavororeZiz::update_center_count);
        return;
    }
    countdown_overlay->setText(ui_text("GO!"));
    countdown_overlay->setStyleSheet(QStringLiteral("color: #2ecc71; font-size: 100pt; font-weight: bold;"));
    if (sound) sound->play(QStringLiteral("start_work.wav"), 1.0);
    later(COUNTDOWN_GO_MS, &VavororeZiz::finish_center_countdown);
}

void VavororeZiz::finish_center_countdown() {
    if (countdown_overlay) countdown_overlay->deleteLater();
    countdown_overlay = nullptr;
    finalize_start_training();
}

// Sets just the session's state: no countdown, clock, button or replay is touched, unlike in
// finalize_start_training.
void VavororeZiz::begin_reaction_session(const QString& mode) {
    training_mode = mode;
    training_start_time = program_clock().now();
    reaction_session_started = true;
}

// Clears the mode and the started flag only; timers, controls and training_start_time stay as they
// are.
void VavororeZiz::end_reaction_session() {
    training_mode = QString::fromUtf8(TRAINING_MODE_NORMAL);
    reaction_session_started = false;
}

void VavororeZiz::finalize_start_training() {
    const QString mode = mode_to_start;
    // A switch made during the countdown wins: the session of the old mode is not opened.
    if (mode != training_mode || !_reaction_training_active()) return;
    if (training_timer_label) training_timer_label->setStyleSheet(training_clock_style_with(QStringLiteral("#1976D2")));
    training_start_time = program_clock().now();
    reaction_session_started = true;
    set_enabled(run_pause_btn, false);
    set_enabled(forward_btn, false);
    set_enabled(rewind_btn, false);
    if (speed_slider) {
        speed_slider->setEnabled(true);
        const int lowest = _reaction_min_speed(mode);
        speed_slider->setMinimum(lowest);
        speed_slider->setMaximum(SPEED_MAX);
        // A slider reports only a change of value, so a value already in range is passed to
        // update_speed directly; otherwise the session could start without its speed being
        // applied.
        if (speed_slider->value() < lowest)
            speed_slider->setValue(lowest);
        else
            update_speed(speed_slider->value());
    }
    // Zero or fewer minutes means a session without a clock: no label is shown and no timer runs.
    // A total of 5 is shown as 05:00.
    if (training_total_minutes > 0) {
        if (training_timer_label) {
            training_timer_label->setText(
                ui_text(QStringLiteral("%1:00").arg(training_total_minutes, 2, 10, QLatin1Char('0'))));
            training_timer_label->show();
        }
        if (training_timer) training_timer->start(TRAINING_TIMER_MS);
    }
    if (mode == EASY) {
        reaction_trade_window_open = true;
        set_enabled(btn_buy, true);
        set_enabled(btn_sell, true);
    } else {
        reaction_trade_window_open = false;
        set_enabled(btn_buy, false);
        set_enabled(btn_sell, false);
        // Only a return to normal mode in this code sets psycho_killed, and choosing a training
        // mode clears it. EASY has no such cycle, and the guard above leaves HARD as the only mode
        // for the else branch.
        if (!psycho_killed) {
            if (mode == MEDIUM)
                start_psycho_mode(15, 5, 30, true);
            else
                start_psycho_mode(8, 2, 5, true);
        }
    }
    bool jump_started = false;
    if (random_jump_enabled && !_fund_challenge_strict_active()) jump_started = jump_to_random_day(true);
    // A jump that has started takes charge of the replay, so it is started here only when there
    // was no jump: random jumps are off, a strict challenge forbids them, or the jump returned
    // false.
    if (!jump_started) _safe_start_backtest();
    // Comes last because it may overrule the buttons enabled above: in EASY, buy and sell go off
    // again if a trading lock is running.
    _apply_reaction_controls();
}

}  // namespace tessaro
