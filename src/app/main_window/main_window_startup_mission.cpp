// The start-up mission: the post-start notices, the wait for a clear screen, the greeting popup
// of the run (or the level story in level training), the fund challenge's start-up figures and
// the level conditions as mission rows.

#include "app/constants.h"
#include "app/guide/guide_steps.h"
#include "app/level_stories/level_story_dialog.h"
#include "app/level_status/level_training_status_bar.h"
#include "app/main_window.h"
#include "app/startup_mission/startup_mission_popup.h"
#include "platform/base/core_log.h"
#include "platform/ini/ini_file.h"
#include "trading/fund_challenge.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"
#include "training/level_requirements.h"
#include "training/level_rules.h"
#include "widgets/custom_popup.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

namespace tessaro {

namespace {

// Leads the window from its first notices to a single mission dialog, as a chain of single-shot
// timers instead of a blocking wait. _run_post_startup_sequence marks the notices done,
// _schedule_startup_mission_if_ready checks the gates and arms one timer,
// _show_startup_mission_when_clear looks for a dialog in the way, and show_startup_mission_popup
// picks the dialog by practice mode. Both waits go back through the scheduler, so the gates are
// tested again on each round. Once _startup_mission_shown is set, the last three steps return
// early.
constexpr int MISSION_REVEAL_RETRY_MS = 250;
constexpr int MISSION_SHOW_DELAY_MS = 850;
constexpr int MISSION_BLOCKED_RETRY_MS = 350;
constexpr size_t MISSION_MAX_ROWS = 6;

}  // namespace

void VavororeZiz::_run_post_startup_sequence() {
    if (_startup_post_sequence_started) return;
    // Set before the notices, so a second call that arrives while one of them is open returns at
    // once.
    _startup_post_sequence_started = true;
    _tell_last_session_unsaved();
    _tell_rejected_settings();
    if (!_is_survey_completed()) {
        show_initial_welcome();
        // The notices count as done here too, although nothing is scheduled: a later call of the
        // scheduler gets through as soon as the survey is completed.
        _startup_notifications_done = true;
        return;
    }
    bool accepted = false;
    try {
        const QString s = QStringLiteral("Settings");
        const bool has_shown_guide = config && config->getboolean(s, QStringLiteral("has_shown_guide"), false);
        const long long guide_version = config ? config->getint(s, QStringLiteral("guide_version"), 0) : 0;
        const long long prompt_version = config ? config->getint(s, QStringLiteral("guide_prompt_version"), 0) : 0;
        // With GUIDE_VERSION 3, a prompt version of 3 ends the matter whatever the guide keys say.
        // With prompt version 2 the offer is due if the guide was never shown or its version is
        // below 3; a shown guide of version 3 gives no offer. A null config reads as never shown
        // and version 0.
        const bool due = prompt_version < GUIDE_VERSION && (!has_shown_guide || guide_version < GUIDE_VERSION);
        if (due) accepted = offer_updated_guide();
    } catch (const std::exception& e) {
        // Unreadable guide keys end the offer only: the mission still comes.
        if (!_guide_keys_unreadable_told) {
            _guide_keys_unreadable_told = true;
            write_core_line(QStringLiteral("guide keys of [Settings] unreadable, no guide offer: ") +
                            QString::fromUtf8(e.what()));
        }
    }
    // Must come before both exits below: the scheduler arms nothing while this flag is false, and
    // after an accepted tour it is called from elsewhere.
    _startup_notifications_done = true;
    if (accepted) return;  // the end of the tour arms the mission
    _schedule_startup_mission_if_ready();
}

// May be called at any time and repeatedly. A gate that is not yet met makes it return without
// effect, apart from the intro gate, which polls. _startup_mission_timer_armed keeps several
// callers from arming more than one show timer.
void VavororeZiz::_schedule_startup_mission_if_ready() {
    if (_startup_mission_shown) return;
    if (!_is_survey_completed()) return;
    if (!_startup_notifications_done) return;
    const QVariant revealed = qApp ? qApp->property(APP_INTRO_REVEALED_PROPERTY) : QVariant();
    // A property that was never set gives an invalid QVariant and counts as revealed; only an
    // explicit false keeps the mission waiting.
    if (revealed.isValid() && !revealed.toBool()) {
        QTimer::singleShot(MISSION_REVEAL_RETRY_MS, this, [this] { _schedule_startup_mission_if_ready(); });
        return;
    }
    if (charts.empty()) return;  // add_new_chart calls again
    if (_startup_mission_timer_armed) return;
    _startup_mission_timer_armed = true;
    QTimer::singleShot(MISSION_SHOW_DELAY_MS, this, [this] { _show_startup_mission_when_clear(); });
}

void VavororeZiz::_show_startup_mission_when_clear() {
    // Cleared before any return, or the retry for a blocked screen could never arm the timer
    // again.
    _startup_mission_timer_armed = false;
    if (!_is_survey_completed()) return;
    if (_startup_mission_shown || charts.empty()) return;
    bool blocked = false;
    try {
        QWidget* modal = _options.dialogs.active_modal_widget ? _options.dialogs.active_modal_widget()
                                                              : QApplication::activeModalWidget();
        // The main window itself does not count as a blocker, even when it is reported as the
        // active modal widget.
        if (modal && modal != this) blocked = true;
        if (!blocked) {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top == this || !top->isVisible()) continue;
                // Catches popups and message boxes that are visible without being modal. Other
                // top-level windows do not hold the mission back.
                if (qobject_cast<CustomPopup*>(top) || qobject_cast<QMessageBox*>(top)) {
                    blocked = true;
                    break;
                }
            }
        }
    } catch (...) {
        log_caught_failure("VavororeZiz::_show_startup_mission_when_clear");
        blocked = false;  // a failed inspection counts as a clear screen
    }
    if (blocked) {
        // The retry goes through the scheduler, which adds its own delay: 350 ms here and 850 ms
        // there, so the next look at the screen comes about 1200 ms later.
        QTimer::singleShot(MISSION_BLOCKED_RETRY_MS, this, [this] { _schedule_startup_mission_if_ready(); });
        return;
    }
    show_startup_mission_popup();
}

void VavororeZiz::show_startup_mission_popup() {
    if (_startup_mission_shown) return;
    // Set before a dialog opens, because exec() runs an event loop in which a pending timer could
    // call this method again.
    _startup_mission_shown = true;
    const QString mode = _current_practice_mode_key();
    if (mode == QLatin1String("level") || mode == QLatin1String("challenge")) _capture_training_session_baseline(mode);
    if (mode == QLatin1String("level")) {
        // A stored level of 0 is shown as level 1.
        const long long level = (_level_progress.level() != 0 ? _level_progress.level() : 1);
        _show_level_story_dialog(level_profile_or_default(_level_progress.profile()), level);
        return;
    }
    std::unique_ptr<QDialog> popup;
    if (mode == QLatin1String("challenge")) {
        popup = build_challenge_mission_popup(_challenge_startup_data(), this);
    } else {
        // Takes in free practice and any mode key other than the two tested above.
        const UsageSessionSnapshot snap = _usage_session_snapshot();
        // The window is the Qt parent, but the unique_ptr still owns the popup and destroys it
        // when this method ends, which also takes it off the parent's list.
        popup = build_free_mission_popup(snap.previous, snap.totals, this);
    }
    if (_options.dialogs.exec_startup_mission)
        _options.dialogs.exec_startup_mission(*popup);
    else
        popup->exec();
}

void VavororeZiz::_show_level_story_dialog(const QString& profile, long long level) {
    LevelStoryInputs in;
    in.profile = profile;
    in.level = level;
    in.target_minutes = level_target_minutes(get_level_requirements(profile, level));
    // The counted minutes come from the current progress while the target follows the arguments,
    // so profile and level should be those of _level_progress, as the caller above passes them.
    in.counted_minutes = _level_progress.practice_minutes();
    LevelStoryDialog dialog(in, [this] { show_progress_dialog(); }, this);
    dialog.exec();
}

ChallengeStartupFigures VavororeZiz::_challenge_startup_data() {
    // Passed as a callback, so challenge_startup_data gets either a complete set of summary
    // figures or nullopt, never a half-filled one. The trading_system check stands for desk as
    // well.
    return challenge_startup_data(config, [this]() -> std::optional<ChallengeSummaryFigures> {
        if (!trading_system) return std::nullopt;
        const FundChallengeMetrics metrics = desk->get_fund_challenge_metrics();
        if (!metrics.summary) return std::nullopt;
        return ChallengeSummaryFigures{metrics.summary->profit_pct, metrics.summary->total_trades,
                                       metrics.summary->winrate};
    });
}

LevelMissionConditionRow VavororeZiz::_format_level_condition(const QString& name, bool ok, const QVariant& current,
                                                              const QVariant& required) const {
    return format_level_condition(name, ok, current, required, level_status_bar != nullptr);
}

VavororeZiz::LevelMissionRows VavororeZiz::_level_mission_rows() {
    LevelMissionRows out;
    const std::optional<LevelSnapshot> snap = _current_level_snapshot();
    // Without a snapshot the caller gets the default rows object, with no conditions in it.
    if (!snap) return out;
    for (const LevelConditionRow& c : snap->conditions) {
        // Eight conditions give the first six in snapshot order; the rest are dropped without a
        // sign.
        if (out.rows.size() == MISSION_MAX_ROWS) break;
        out.rows.push_back(_format_level_condition(c.name, c.ok, c.current, c.target));
    }
    if (auto* bar = level_status_bar) {
        try {
            // The objective is an extra. If building it throws, it alone is left out, and the rows
            // and the percentage still go to the caller.
            out.objective = bar->_build_objective(*snap).text;
        } catch (...) {
            log_caught_failure("VavororeZiz::_level_mission_rows");
            out.objective.reset();
        }
    }
    out.percent = snap->percent;
    return out;
}

}  // namespace tessaro
