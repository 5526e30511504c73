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

    // ---- settings behaviour: commit, deferred chart step, preview, cancel ----
    // The fund-challenge state a commit hands to the window (and, with `engine`, to the engine).
    struct FundChallengeChange {
        bool enabled = false;
        std::optional<QString> package;
        // Clears the daily start values (a new session, or the challenge switched off).
        bool reset_daily = false;
        // Also gives the engine the four values and `is_new_fund_session` = `new_session`.
        bool engine = false;
        bool new_session = false;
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
    virtual std::vector<ChartWidget*> chart_area_charts() { return {}; }
    // The window's own list of charts (entries may be null).
    virtual std::vector<ChartWidget*> window_charts() { return {}; }
    // The shared converter, to change; null when the window has none.
    virtual CurrencyConverter* converter_for_update() { return nullptr; }
    // A new converter on the settings object replaces the shared one (loaded once more).
    virtual void replace_converter() {}
    // Points the trading engine, when there is one, at the shared converter.
    virtual void link_engine_converter() {}
    // `trading_system.config["leverage"]`.
    virtual void set_engine_leverage(long long) {}
    virtual void set_fund_challenge(const FundChallengeChange&) {}
    virtual void update_wallet_challenge_lock() {}
    virtual bool hide_labels_axes() const { return false; }
    virtual void set_hide_labels_axes(bool) {}
    virtual void _set_level_training_active(bool) {}
    virtual void save_config() {}
    // `level_status_bar.set_training_enabled(level_based_training)` when the bar exists.
    virtual void sync_level_status_bar() {}
    virtual void update_level_icon() {}
    virtual void update_fund_challenge_icon() {}
    virtual void set_committed_values(const CommittedValues&) {}
    virtual void set_training_total_minutes(long long) {}
    // Stops one sound of the sound service; false when the window has none.
    virtual bool stop_sound(const QString&) { return false; }
    virtual void toggle_training_mode(const QString&) {}
    // The money views, each on its own so that a failure ends the group where it happens.
    virtual void update_equity_label() {}
    virtual void update_positions_table() {}
    virtual void update_history_table(bool) {}
    virtual void update_stats(bool) {}
    virtual void _sync_training_status_bars() {}
    virtual void apply_theme(const QString&) {}
    virtual bool _fund_challenge_strict_active() { return false; }
    // The charts' time privacy; false when the window has no such pass.
    virtual bool _apply_fund_challenge_time_privacy(bool) { return false; }
    virtual void save_symbol_state_for_current_file(bool, bool, bool, bool) {}
    // `restarting_for_vn_time`, and the Vietnam-time flag the saved times were written under.
    virtual void set_restarting_for_vn_time(bool, bool) {}
    // `close()`: true when the window closed.
    virtual bool close_window() { return false; }
    virtual void set_stored_display(const StoredDisplay&) {}
    // Reads settings.ini again into the settings object (keys in the file win, keys only in
    // memory stay); false, with the object unchanged, when the file cannot be read.
    virtual bool reread_config() { return false; }
    // ---- end settings behaviour ----
    // ---- level limits, immediate switches and settings tools ----
    // `user_profile`; absent when the window has none (the limits then read "UNKNOWN").
    virtual std::optional<QString> user_profile() const { return std::nullopt; }
    // `trading_system.toggle_lock_funding`; false when the window has no trading engine.
    virtual bool toggle_lock_funding(bool) { return false; }
    virtual void apply_user_restrictions() {}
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
