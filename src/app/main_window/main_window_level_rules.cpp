// Level training in the main window: what it shows of the level referee's announcements (a
// violation's reset, a streak lock, a level passed), the referee's host, the lock notice, the
// level windows and the level-training switch. The rules themselves are the referee's
// (training/level_referee.cpp). Every failure ends as one "[Tessaro core]" line.

#include "app/main_window.h"
#include "app/main_window/main_window_layout_p.h"
#include "app/main_window/settings_dialog_adapter.h"
#include "app/main_window/window_area_hosts.h"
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
#include "training/level_referee.h"
#include "training/level_rules.h"

#include <QMessageBox>
#include <QTimer>

#include <exception>
#include <memory>

namespace tessaro {
namespace {

// Section names in the config. The code below tests that a section exists before relying on it, so
// neither is created here.
const QString PROGRESS = QStringLiteral("Progress");
const QString SETTINGS = QStringLiteral("Settings");
// Milliseconds. Both waits run through single-shot timers, so the window that follows opens from
// the event loop and not inside the handler that asked for it.
constexpr int LEVEL_UP_STORY_DELAY_MS = 120;
constexpr int LEVEL_START_PROMPT_DELAY_MS = 400;

void report(const QString& what) { report_core_failure(what); }

QString what_of(const std::exception& e) { return QString::fromUtf8(e.what()); }
QString what_of(const std::exception_ptr& error) { return failure_text(error); }

}  // namespace

// With no referee the answer is false and the order is not refused here.
bool VavororeZiz::_inactive_level_lock_refuses_order() {
    return _level_referee && _level_referee->tell_inactive_lock(program_clock().now());
}

// The options' factory takes precedence over the built-in dialog. Callers test the returned
// handle, so a factory may yield null; the handle is theirs and ends with their if statement.
std::unique_ptr<SettingsDialogHandle> VavororeZiz::_make_hidden_settings_dialog() {
    return _options.settings_dialog_factory ? _options.settings_dialog_factory(*this) : make_settings_dialog(*this, false);
}

// Runs on the referee's violation_reset. Each step has its own try block, so a failure in the
// restrictions, the dialog or the countdown is reported and the user still gets the message.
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
        // Last resort when the popup throws: a plain message box with the same title and text but
        // without the outcome's icon. It blocks until it is dismissed.
        QMessageBox::warning(this, ui_text(outcome.title), ui_text(outcome.text));
    }
}

// Unlike the violation reset, the steps share one outer try: if the icon or a restriction throws,
// neither the save nor the story follows. Only the settings dialog has an inner try, so its
// failure still lets the new level be saved. Exceptions not derived from std::exception are not
// caught here.
void VavororeZiz::_show_level_passed(long long completed_level, long long new_level) {
    try {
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
        // The window may start closing during the delay, so the story method tests is_closing
        // again. With this as the timer's context, the call is dropped if the window is destroyed
        // first.
        if (!is_closing)
            QTimer::singleShot(LEVEL_UP_STORY_DELAY_MS, this, [this, completed_level, new_level] {
                _show_level_up_story_when_clear(completed_level, new_level);
            });
    } catch (const std::exception& e) {
        report(QStringLiteral("update_progress: %1").arg(what_of(e)));
    }
}

void VavororeZiz::_listen_to_level_referee() {
    // The referee must exist before this runs, because connecting to a null sender attaches
    // nothing.
    LevelReferee* referee = _level_referee.get();
    // Direct and in order: a demotion's settings are saved before its reset is shown.
    connect(referee, &LevelReferee::settings_need_saving, this, [this] { save_config(); });
    connect(referee, &LevelReferee::violation_reset, this,
            [this](const ViolationResetOutcome& outcome) { _show_violation_reset(outcome); });
    connect(referee, &LevelReferee::streak_locked, this,
            [this](const LockMessage& message) { show_popup(ui_text(message.text), message.title); });
    connect(referee, &LevelReferee::level_passed, this, &VavororeZiz::_show_level_passed);
    // The notice counts the time down: one window of the lock while it shows.
    connect(referee, &LevelReferee::inactive_lock_told, this, [this](const QString& cause, const LockMessage& notice) {
        show_cause_popup(cause, notice.text, notice.title, QStringLiteral("warning"));
    });
    connect(referee, &LevelReferee::practice_minute_counted, this, [this] {
        if (auto* bar = level_status_bar) bar->refresh(false);
    });
}

void VavororeZiz::_load_level_windows() {
    // The current training flag is passed back in, so reading the windows does not itself switch
    // training on or off.
    if (config) _level_progress.read_windows(*config, _level_progress.training_on(), program_clock().now(), _level_balance());
}

// Without a trading system the balance counts as 0.0.
double VavororeZiz::_level_balance() const { return trading_system ? trading_system->account_balance : 0.0; }

void VavororeZiz::_store_level_progress() {
    if (config) _level_progress.write_progress(*config);
}

void VavororeZiz::_listen_to_level_progress() {
    // The bar reads the counters and the metrics they change once the close or reset is done; a
    // batch of announcements refreshes it once.
    auto queued = std::make_shared<bool>(false);
    // Three announcements in one pass of the event loop invalidate the metrics three times but
    // queue a single refresh. The flag is shared between both lambdas because it must outlive this
    // function.
    connect(&_level_progress, &LevelProgress::progress_changed, this, [this, queued] {
        if (auto* bar = level_status_bar) bar->invalidate_metrics();
        if (*queued) return;
        *queued = true;
        // A zero delay runs the refresh after the current handlers have returned. The flag is
        // cleared before refreshing, so an announcement made during the refresh queues another
        // one.
        QTimer::singleShot(0, this, [this, queued] {
            *queued = false;
            if (auto* bar = level_status_bar) bar->refresh(true);
        });
    });
    connect(&_level_progress, &LevelProgress::pause_window_ended, this,
            [this] { show_popup(ui_text("Hết thời gian nghỉ bắt buộc.")); });
}

void VavororeZiz::_set_level_training_active(bool enabled) {
    // Read before the switch is set: only a change from off to on resets the replay notice and
    // prompts for a start. Enabling it again while it is on does neither.
    const bool prior = _level_progress.training_on();
    _level_progress.set_training_active(enabled, program_clock().now());
    if (enabled && !prior) {
        _training_replay_notice_symbol.reset();
        if (start_date_edit && update_chart_btn)
            QTimer::singleShot(LEVEL_START_PROMPT_DELAY_MS, this, [this] { _prompt_level_start_after_toggle(); });
    }
    if (!config) return;
    // The switch is written only into an existing section, while the progress is stored either
    // way. This method does not call save_config itself.
    if (config->has_section(SETTINGS))
        config->set(SETTINGS, QStringLiteral("level_based_training"), enabled ? QStringLiteral("True") : QStringLiteral("False"));
    _store_level_progress();
}

// Writes the level progress into the config first, then saves, so the saved settings carry the
// latest counters. Without a Progress section nothing is stored or saved.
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

namespace detail {

bool WindowLevelRefereeHost::waiting_for_start() const { return w._level_training_waiting_for_start(); }

std::optional<LiquidationQuote> WindowLevelRefereeHost::liquidation_quote() const {
    const ChartWidget* master = w.chart_list().empty() ? nullptr : w.chart_list().front();
    // The pointers are tested before they are dereferenced, and the index must name an existing
    // bar: with 500 bars, 0 to 499 give a quote, while -1 and 500 give none.
    if (!master || !master->bars() || !master->backtest_idx() || !master->bars()->has_column("close") ||
        *master->backtest_idx() < 0 || *master->backtest_idx() >= master->bars()->height())
        return std::nullopt;
    // The price is the close of the bar at the first chart's replay position, paired with that
    // chart's normalized time.
    return LiquidationQuote{master->bars()->column("close").as_double(*master->backtest_idx()),
                            TimeUtils::normalize_time(master->current_time())};
}

}  // namespace detail
}  // namespace tessaro
