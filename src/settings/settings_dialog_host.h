#pragma once
// What the settings dialog reads of, and hands to, the main window. Every default answers as a
// main window without that member would; the main window gives its own, tests give fakes.

#include "persistence/config_host.h"
#include "support/datetime.h"

#include <QString>
#include <QVariantList>

#include <optional>
#include <utility>
#include <vector>

namespace tessaro {

class CurrencyConverter;
struct ClosedTradeRecord;
namespace ini {
class IniFile;
}

class SettingsDialogHost {
public:
    virtual ~SettingsDialogHost() = default;

    // The shared settings object (`config`); never null.
    virtual ini::IniFile& config() = 0;
    // The shared display converter; null when the window has none (the packages then read USD).
    virtual const CurrencyConverter* converter() const { return nullptr; }
    // `level_based_training`; a window without the flag counts as off.
    virtual bool level_based_training() const { return false; }
    // `training_mode`: "Bình thường", "Dễ", "Trung bình" or "Khó".
    virtual QString training_mode() const;
    // `user_progress`; absent when the window has none.
    virtual std::optional<UserProgress> user_progress() const { return std::nullopt; }
    // `is_fund_challenge_locked()`: (locked, text); it also refreshes `fund_lock_until`.
    virtual std::pair<bool, QString> is_fund_challenge_locked() { return {false, QString()}; }
    // `fund_lock_until`: the local time the lock ends.
    virtual std::optional<DateTime> fund_lock_until() const { return std::nullopt; }
    // The working folder fixed at start-up.
    virtual QString working_dir() const;

    // The tools the tools tab hands over to; each runs its own windows and returns normally.
    virtual void download_file() {}
    virtual void export_history() {}
    virtual void show_tessaro_data_center() {}

    // ---- level limits, immediate switches and settings tools (issue-48) ----
    // `user_profile`; absent when the window has none (the limits then read "UNKNOWN").
    virtual std::optional<QString> user_profile() const { return std::nullopt; }
    // `_fund_challenge_strict_active()`; a window without it has no strict challenge.
    virtual bool fund_challenge_strict_active() { return false; }
    virtual void _set_level_training_active(bool) {}
    // The window's `hide_labels_axes` flag.
    virtual bool hide_labels_axes() const { return false; }
    virtual void set_hide_labels_axes(bool) {}
    // Writes settings.ini from the settings object and the window's state.
    virtual void save_config() {}
    // `trading_system.toggle_lock_funding`; false when the window has no trading engine.
    virtual bool toggle_lock_funding(bool) { return false; }
    virtual void apply_user_restrictions() {}
    virtual void update_level_icon() {}
    virtual void update_fund_challenge_icon() {}
    virtual void update_lock_countdown() {}
    virtual void show_popup(const QString&) {}
    // The open file's timed practice records (`training_sessions`); absent without the list.
    virtual std::optional<QVariantList> training_sessions() const { return std::nullopt; }
    // The engine's closed trades; null without a trading engine.
    virtual const std::vector<ClosedTradeRecord>* trade_history() const { return nullptr; }
    // The open data file: absent without a data processor, empty while no file is open.
    virtual std::optional<QString> open_data_file() const { return std::nullopt; }
    // The folder of settings.ini.
    virtual QString config_folder() const { return QString(); }
    // The wipe of the open file's trading and practice state, then its refresh and its save; each
    // fails with tessaro::Error where the window cannot do it.
    virtual void wipe_open_file_state() {}
    virtual void refresh_after_open_file_wipe() {}
    // The profile, level progress and capital-discipline figures back to a new trader's.
    virtual void reset_profile_progress() {}
    // The onboarding survey, modal; returns when it closes.
    virtual void init_onboarding_survey() {}
    // Before a full configuration reset: `is_resetting` and `_skip_persistence_on_close` set and
    // the workspace autosave stopped (`active` true), or both flags cleared again (false).
    virtual void prepare_config_reset(bool) {}
    // Every saved setting and state back to its first-run value (see the dialog's reset).
    virtual void reset_app_config() {}
    // Starts the program anew and closes this window without saving.
    virtual void _restart_after_reset() {}
    // ---- end level limits, immediate switches and settings tools ----
};

}  // namespace tessaro
