// Level training in the main window: the progress state at start, the restrictions by level and
// the practice timer's guards (the referee counts the time), each from the training area.

#include "app/main_window.h"
#include "app/main_window/main_window_layout_p.h"
#include "platform/base/core_log.h"
#include "platform/base/number_format.h"
#include "platform/ini/ini_file.h"
#include "support/clock.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"
#include "training/level_referee.h"
#include "training/level_requirements.h"
#include "training/level_rules.h"
#include "support/ui_text.h"

#include <QApplication>
#include <QLineEdit>
#include <QVariant>

#include <cmath>
#include <cstdio>
#include <exception>

namespace tessaro {
namespace {

const QString SETTINGS = QStringLiteral("Settings");

void report(const QString& what) { report_core_failure(what); }

// A stored whole number, or `fallback` when it cannot be read. Only values that are overwritten
// here are named (`report_bad`): the profile settings read that follows names the others once.
long long read_int(const ini::IniFile& config, const QString& section, const QString& key, long long fallback,
                   bool report_bad = false) {
    const std::optional<QString> text = config.value(section, key);
    long long out = 0;
    if (text && parse_int_strict(text->trimmed().toStdString(), out)) return out;
    if (text && report_bad)
        report(QStringLiteral("Giá trị [%1] %2 không hợp lệ (%3); dùng %4").arg(section, key, *text).arg(fallback));
    return fallback;
}

}  // namespace

void VavororeZiz::init_progress_system() {
    try {
        _level_progress.prepare_progress_section(*config);
        _level_progress.set_profile(stored_level_profile(*config));
        const LevelDdLimits limits =
            level_dd_limits(get_level_requirements(_level_progress.profile(), _level_progress.level()));
        _level_progress.apply_dd_limits(limits.current_dd_limit, limits.hard_dd_cap);
        _level_progress.clear_dd_violations();
    } catch (const std::exception& e) {
        report(QStringLiteral("init_progress_system: %1").arg(QString::fromUtf8(e.what())));
    }
}

void VavororeZiz::apply_user_restrictions() {
    try {
        const QString profile = level_profile_or_default(_level_progress.profile());
        const long long level = _level_progress.level();
        const LevelUnlocks unlocks = level_unlocks(profile, level, _level_progress.training_on());
        if (_level_progress.training_on()) {
            const LevelDdLimits limits = level_dd_limits(get_level_requirements(profile, level));
            _level_progress.apply_dd_limits(limits.current_dd_limit, limits.hard_dd_cap);
        }
        const bool sections = config && config->has_section(SETTINGS);
        if (!_level_progress.training_on()) {
            hide_labels_axes = false;
            if (sections) config->set(SETTINGS, QStringLiteral("hide_labels_axes"), QStringLiteral("False"));
            if (trading_system) {
                desk->set_max_positions(50);
                // No cap applies: the engine trades at the configured leverage (500 when none is
                // set). Writing the "no cap" mark itself would make a fresh account trade at
                // 1:999999, since the engine takes its own leverage when the setting is absent.
                const long long configured =
                    config ? read_int(*config, SETTINGS, QStringLiteral("leverage"), 500, true) : 500;
                const long long effective = configured > 0 ? configured : 500;
                desk->set_leverage(effective);
            }
        } else {
            if (unlocks.hide_labels_axes) {
                hide_labels_axes = true;
                if (sections) config->set(SETTINGS, QStringLiteral("hide_labels_axes"), QStringLiteral("True"));
            }
        }
        // Off lifts the speed cap; on applies the cap of the profile and level.
        apply_speed_restrictions(!_level_progress.training_on());
        if (_level_progress.training_on()) {
            if (trading_system) {
                const long long configured =
                    config ? read_int(*config, SETTINGS, QStringLiteral("leverage"), 500, true) : 500;
                const long long effective = std::min(configured, unlocks.leverage_cap);
                desk->set_leverage(effective);
                if (configured > unlocks.leverage_cap && sections)
                    config->set(SETTINGS, QStringLiteral("leverage"), QString::number(unlocks.leverage_cap));
                if (unlocks.max_positions) desk->set_max_positions(*unlocks.max_positions);
            }
        }
        if (offset_input) {
            offset_input->setReadOnly(unlocks.offset_locked);
            offset_input->setToolTip(ui_text(unlocks.offset_tooltip));
        }
        _sync_training_replay_lock_ui();
    } catch (const std::exception& e) {
        report(QStringLiteral("apply_user_restrictions: %1").arg(QString::fromUtf8(e.what())));
    }
    // The labels-and-axes flag is set above, before the privacy pass shows or hides the axes by it.
    try {
        _apply_fund_challenge_time_privacy(_fund_challenge_strict_active());
    } catch (...) {
        log_caught_failure("VavororeZiz::apply_user_restrictions (time privacy)");
    }
}

void VavororeZiz::_tick_level_realtime() {
    const QVariant revealed = qApp->property("_tsr_intro_revealed");
    const bool intro_revealed = !revealed.isValid() || revealed.toBool();
    const bool practising =
        !is_closing && intro_revealed && _level_progress.training_on() && !charts.empty() && !_level_training_waiting_for_start();
    // A run with level practice is journalled as one, at level 6 too, where no minute counts.
    if (practising) _mark_session_mode_activity(QStringLiteral("level"));
    // The referee counts the minute, stores it and tests the level-up at the target.
    if (_level_referee) _level_referee->count_practice_time(practising);
}

}  // namespace tessaro
