#pragma once
// What the settings dialog reads of, and hands to, the main window. The main window answers every
// member it has; tests and tools start from NullSettingsDialogHost, which answers as a window
// without any of them would.

#include "persistence/config_host.h"
#include "support/action_result.h"
#include "support/datetime.h"
#include "trading/challenge_terms.h"

#include <QString>
#include <QVariantList>

#include <optional>
#include <utility>
#include <vector>

namespace tessaro {

class ChartWidget;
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
    virtual const CurrencyConverter* converter() const = 0;
    // `level_based_training`; a window without the flag counts as off.
    virtual bool level_based_training() const = 0;
    // `training_mode`: "Bình thường", "Dễ", "Trung bình" or "Khó".
    virtual QString training_mode() const = 0;
    // The level and its counts (`user_progress_of` the level's owner); absent without a window.
    virtual std::optional<UserProgress> user_progress() const = 0;
    // `is_fund_challenge_locked()`: (locked, text); it also refreshes `fund_lock_until`.
    virtual std::pair<bool, QString> is_fund_challenge_locked() = 0;
    // `fund_lock_until`: the local time the lock ends.
    virtual std::optional<DateTime> fund_lock_until() const = 0;
    // The working folder fixed at start-up.
    virtual QString working_dir() const = 0;

    // The tools the tools tab hands over to; each runs its own windows and returns normally.
    virtual void download_file() = 0;
    virtual void export_history() = 0;
    virtual void show_tessaro_data_center() = 0;

    // ---- settings behaviour: commit, deferred chart step, preview, cancel ----
    // The fund-challenge switch a commit hands to the challenge's owner, which writes `enabled`
    // and the terms (and, with `engine`, gives the engine the package and `new_session`).
    struct FundChallengeChange {
        bool enabled = false;
        std::optional<QString> package;
        bool engine = false;
        bool new_session = false;
        // On: the keys written after `enabled`, in order. Off: the run's keys removed with it.
        ChallengeTerms terms;
        std::vector<QString> removed_keys;
    };
    // What the commit copies into the window's attributes of the same names.
    struct CommittedValues {
        QString display_currency;
        bool sound_enabled = true;
        bool random_jump_enabled = false;
        bool show_trade_history = true;
        bool show_color_filter = true;
    };
    // What a cancel gives back to the window's display fields.
    struct StoredDisplay {
        bool show_grid = true;
        bool show_close_line = true;
        bool show_ask_line = true;
        bool show_volume = true;
        bool show_trade_history = true;
        bool show_sessions = false;
        QString candle_up_color;
        QString candle_down_color;
        QString display_currency;
    };
    // The chart widgets of the chart area's sub-windows, in the area's order.
    virtual std::vector<ChartWidget*> chart_area_charts() = 0;
    // The window's own list of charts (entries may be null).
    virtual std::vector<ChartWidget*> window_charts() = 0;
    // The shared converter, to change; null when the window has none.
    virtual CurrencyConverter* converter_for_update() = 0;
    // A new converter on the settings object replaces the shared one (loaded once more).
    virtual void replace_converter() = 0;
    // Points the trading engine, when there is one, at the shared converter.
    virtual void link_engine_converter() = 0;
    // `trading_system.config["leverage"]`.
    virtual void set_engine_leverage(long long) = 0;
    // Refused (with the reason) when the owner cannot switch the challenge on.
    virtual ActionResult set_fund_challenge(const FundChallengeChange&) = 0;
    virtual void update_wallet_challenge_lock() = 0;
    virtual bool hide_labels_axes() const = 0;
    virtual void set_hide_labels_axes(bool) = 0;
    virtual void _set_level_training_active(bool) = 0;
    virtual void save_config() = 0;
    // `level_status_bar.set_training_enabled(level_based_training)` when the bar exists.
    virtual void sync_level_status_bar() = 0;
    virtual void update_level_icon() = 0;
    virtual void update_fund_challenge_icon() = 0;
    virtual void set_committed_values(const CommittedValues&) = 0;
    virtual void set_training_total_minutes(long long) = 0;
    // Stops one sound of the sound service; false when the window has none.
    virtual bool stop_sound(const QString&) = 0;
    virtual void toggle_training_mode(const QString&) = 0;
    // The money views, each on its own so that a failure ends the group where it happens.
    virtual void update_equity_label() = 0;
    virtual void update_positions_table() = 0;
    virtual void update_history_table(bool) = 0;
    virtual void update_stats(bool) = 0;
    virtual void _sync_training_status_bars() = 0;
    virtual void apply_theme(const QString&) = 0;
    virtual bool _fund_challenge_strict_active() = 0;
    // The charts' time privacy; false when the window has no such pass.
    virtual bool _apply_fund_challenge_time_privacy(bool) = 0;
    virtual void save_symbol_state_for_current_file(bool, bool, bool, bool) = 0;
    // `restarting_for_vn_time`, and the Vietnam-time flag the saved times were written under.
    virtual void set_restarting_for_vn_time(bool, bool) = 0;
    // `close()`: true when the window closed.
    virtual bool close_window() = 0;
    // The window keeps the default: it holds no display fields of its own (each chart holds
    // its own, which the cancel sets itself, and the converter is reached through
    // `converter_for_update`).
    virtual void set_stored_display(const StoredDisplay&) {}
    // Reads settings.ini again into the settings object (keys in the file win, keys only in
    // memory stay); false, with the object unchanged, when the file cannot be read.
    virtual bool reread_config() = 0;
    // ---- end settings behaviour ----
    // ---- level limits, immediate switches and settings tools ----
    // `user_profile`; absent when the window has none (the limits then read "UNKNOWN").
    virtual std::optional<QString> user_profile() const = 0;
    // `trading_system.toggle_lock_funding`; false when the window has no trading engine.
    virtual bool toggle_lock_funding(bool) = 0;
    virtual void apply_user_restrictions() = 0;
    virtual void update_lock_countdown() = 0;
    virtual void show_popup(const QString&) = 0;
    // The open file's timed practice records (`training_sessions`); absent without the list.
    virtual std::optional<QVariantList> training_sessions() const = 0;
    // The engine's closed trades; null without a trading engine.
    virtual const std::vector<ClosedTradeRecord>* trade_history() const = 0;
    // The open data file: absent without a data processor, empty while no file is open.
    virtual std::optional<QString> open_data_file() const = 0;
    // The folder of settings.ini.
    virtual QString config_folder() const = 0;
    // The wipe of the open file's trading and practice state, then its refresh and its save; each
    // fails with tessaro::Error where the window cannot do it.
    virtual void wipe_open_file_state() = 0;
    virtual void refresh_after_open_file_wipe() = 0;
    // The profile, level progress and capital-discipline figures back to a new trader's.
    virtual void reset_profile_progress() = 0;
    // The owner of the level's progress, which alone removes its stored sections.
    virtual LevelProgress& level_progress() = 0;
    // The onboarding survey, modal; returns when it closes.
    virtual void init_onboarding_survey() = 0;
    // Before a full configuration reset: `is_resetting` and `_skip_persistence_on_close` set and
    // the workspace autosave stopped (`active` true), or both flags cleared again (false).
    virtual void prepare_config_reset(bool) = 0;
    // Every saved setting and state back to its first-run value (see the dialog's reset).
    virtual void reset_app_config() = 0;
    // Starts the program anew and closes this window without saving.
    virtual void _restart_after_reset() = 0;
    // ---- end level limits, immediate switches and settings tools ----
};

// A window without any of the members: no converter, modes, charts, engine, tools or files;
// every action does nothing and reports that it did not happen. Tests and tools derive their
// hosts from it (the settings object stays theirs to give).
class NullSettingsDialogHost : public SettingsDialogHost {
public:
    const CurrencyConverter* converter() const override { return nullptr; }
    bool level_based_training() const override { return false; }
    QString training_mode() const override;
    std::optional<UserProgress> user_progress() const override { return std::nullopt; }
    std::pair<bool, QString> is_fund_challenge_locked() override { return {false, QString()}; }
    std::optional<DateTime> fund_lock_until() const override { return std::nullopt; }
    // The working folder the program's own folder lookup gives.
    QString working_dir() const override;
    void download_file() override {}
    void export_history() override {}
    void show_tessaro_data_center() override {}
    std::vector<ChartWidget*> chart_area_charts() override { return {}; }
    std::vector<ChartWidget*> window_charts() override { return {}; }
    CurrencyConverter* converter_for_update() override { return nullptr; }
    void replace_converter() override {}
    void link_engine_converter() override {}
    void set_engine_leverage(long long) override {}
    ActionResult set_fund_challenge(const FundChallengeChange&) override { return ActionResult::success(); }
    void update_wallet_challenge_lock() override {}
    bool hide_labels_axes() const override { return false; }
    void set_hide_labels_axes(bool) override {}
    void _set_level_training_active(bool) override {}
    void save_config() override {}
    void sync_level_status_bar() override {}
    void update_level_icon() override {}
    void update_fund_challenge_icon() override {}
    void set_committed_values(const CommittedValues&) override {}
    void set_training_total_minutes(long long) override {}
    bool stop_sound(const QString&) override { return false; }
    void toggle_training_mode(const QString&) override {}
    void update_equity_label() override {}
    void update_positions_table() override {}
    void update_history_table(bool) override {}
    void update_stats(bool) override {}
    void _sync_training_status_bars() override {}
    void apply_theme(const QString&) override {}
    bool _fund_challenge_strict_active() override { return false; }
    bool _apply_fund_challenge_time_privacy(bool) override { return false; }
    void save_symbol_state_for_current_file(bool, bool, bool, bool) override {}
    void set_restarting_for_vn_time(bool, bool) override {}
    bool close_window() override { return false; }
    bool reread_config() override { return false; }
    std::optional<QString> user_profile() const override { return std::nullopt; }
    bool toggle_lock_funding(bool) override { return false; }
    void apply_user_restrictions() override {}
    void update_lock_countdown() override {}
    void show_popup(const QString&) override {}
    std::optional<QVariantList> training_sessions() const override { return std::nullopt; }
    const std::vector<ClosedTradeRecord>* trade_history() const override { return nullptr; }
    std::optional<QString> open_data_file() const override { return std::nullopt; }
    QString config_folder() const override { return QString(); }
    void wipe_open_file_state() override {}
    void refresh_after_open_file_wipe() override {}
    void reset_profile_progress() override {}
    LevelProgress& level_progress() override { return _level; }
    void init_onboarding_survey() override {}
    void prepare_config_reset(bool) override {}
    void reset_app_config() override {}
    void _restart_after_reset() override {}

private:
    LevelProgress _level;  // holds nothing of the program's: its sections are only removed
};

}  // namespace tessaro
