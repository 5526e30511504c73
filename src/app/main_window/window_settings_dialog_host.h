/*
 * Carries the settings dialog's reads, commits and tools to the main window and the objects it
 * owns, such as the trading desk, the challenge session and the panels. Most calls are forwarded
 * at once and nothing is cached, so an answer reflects the window at the moment of the call. Where
 * a part of the window may not exist yet, the method tests for it and either does nothing or
 * answers with null, an empty optional or false. The order of the steps in a commit is up to the
 * dialog, and for the converter that order matters.
 */
#pragma once
// The main window as the settings dialog's host.

#include "app/main_window.h"
#include "app/account_bar/account_bar.h"
#include "app/history/history_panel.h"
#include "app/level_status/level_training_status_bar.h"
#include "app/positions/positions_panel.h"
#include "app/statistics/stats_panel.h"
#include "data/data_processor.h"
#include "persistence/app_config.h"
#include "settings/settings_dialog_host.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"
#include "widgets/desktop_sound_manager.h"

#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace tessaro {

class WindowDialogHost final : public SettingsDialogHost {
public:
    explicit WindowDialogHost(VavororeZiz& window) : _window(window) {}

    // Dereferences the window's settings pointer, so the settings must exist for as long as the
    // dialog uses this host.
    ini::IniFile& config() override { return *_window.settings(); }
    // A borrowed pointer taken from a shared one. Fetch it again after replace_converter(), since
    // the old converter may be gone by then.
    const CurrencyConverter* converter() const override { return _window.currency_converter().get(); }
    bool level_based_training() const override { return _window.level_progress().training_on(); }
    QString training_mode() const override { return _window.practice_mode(); }
    // Returns a value worked out at the time of the call, whereas level_progress() gives access to
    // the window's own object.
    std::optional<UserProgress> user_progress() const override { return user_progress_of(_window.level_progress()); }
    std::optional<DateTime> fund_lock_until() const override {
        // An empty result covers both cases: no challenge session, and a session without a lock.
        return _window.challenge_session() ? _window.challenge_session()->lock_until() : std::nullopt;
    }
    QString working_dir() const override { return _window.working_folder(); }
    // ---- trade history export: the tools tab's export button ----
    void export_history() override { _window.history_view()->export_history(); }
    // Data centre and user-file import.
    void download_file() override { _window.download_file(); }
    void show_tessaro_data_center() override { _window.show_tessaro_data_center(); }
    // ---- fund challenge flow ----
    std::pair<bool, QString> is_fund_challenge_locked() override { return _window.is_fund_challenge_locked(); }
    // ---- end fund challenge flow ----

    // ---- settings behaviour: commit, deferred chart step, preview, cancel ----
    std::vector<ChartWidget*> chart_area_charts() override {
        // Collects only charts that sit in the chart area. The cast drops sub-windows that hold
        // some other widget, so three sub-windows of which one is not a chart give two entries.
        // Without a chart area the list is empty.
        std::vector<ChartWidget*> out;
        if (_window.chart_area())
            for (QMdiSubWindow* sub : _window.chart_area()->subWindowList())
                if (auto* chart = qobject_cast<ChartWidget*>(sub->widget())) out.push_back(chart);
        return out;
    }
    std::vector<ChartWidget*> window_charts() override { return _window.chart_list(); }
    CurrencyConverter* converter_for_update() override { return _window.currency_converter().get(); }
    void replace_converter() override {
        _window.renew_currency_converter();
    }
    void link_engine_converter() override {
        // Passes on whatever converter the window has now, so it belongs after
        // replace_converter(). Called before it, the desk would be given the old one.
        if (_window.trading_desk()) _window.trading_desk()->set_converter(_window.currency_converter());
    }
    void set_engine_leverage(long long leverage) override {
        if (_window.trading_desk()) _window.trading_desk()->set_asset_leverage(leverage);
    }
    ActionResult set_fund_challenge(const FundChallengeChange& change) override {
        ChallengeSession* challenge = _window.challenge_session();
        // With no session there is nothing to start or stop, and that counts as success. The
        // result therefore does not prove that a challenge is running.
        if (!challenge) return ActionResult::success();
        if (!change.enabled) {
            challenge->stop(change.removed_keys);
            return ActionResult::success();
        }
        // The package and the new-session flag count only when the change involves the engine.
        // With engine false and new_session true, start() gets no package and false, and just the
        // terms carry over.
        return challenge->start(change.engine ? change.package : std::nullopt, change.engine && change.new_session,
                                change.terms);
    }
    void update_wallet_challenge_lock() override { _window.update_wallet_challenge_lock(); }
    bool hide_labels_axes() const override { return _window.labels_axes_hidden(); }
    void set_hide_labels_axes(bool hide) override { _window.set_hide_labels_axes(hide); }
    void _set_level_training_active(bool active) override { _window._set_level_training_active(active); }
    void save_config() override { _window.save_config(); }
    void sync_level_status_bar() override {
        // Reads the training flag at the time of the call, so change the flag first and sync the
        // bar afterwards.
        if (auto* bar = _window.level_bar())
            bar->set_training_enabled(_window.level_progress().training_on());
    }
    void update_level_icon() override { _window.update_level_icon(); }
    void update_fund_challenge_icon() override { _window.update_fund_challenge_icon(); }
    // Takes just the sound and random-jump switches from the values. The training minutes have
    // their own setter below.
    void set_committed_values(const CommittedValues& values) override {
        _window.set_sounds_on(values.sound_enabled);
        _window.set_random_jump(values.random_jump_enabled);
    }
    void set_training_total_minutes(long long minutes) override { _window.set_training_minutes(minutes); }
    // False means there is no sound manager. True means the request was passed on, not that the
    // named sound was playing.
    bool stop_sound(const QString& name) override {
        if (!_window.sound_manager()) return false;
        _window.sound_manager()->stop_sound(name);
        return true;
    }
    void toggle_training_mode(const QString& mode) override { _window.toggle_training_mode(mode); }
    // This and the three refreshes below use the panels without a null test, so the window must
    // have built them before the dialog asks.
    void update_equity_label() override { _window.account_bar_view()->update_equity_label(); }
    void update_positions_table() override { _window.positions_view()->update_positions_table(); }
    void update_history_table(bool force) override { _window.history_view()->update_history_table(force); }
    void update_stats(bool force) override { _window.stats_view()->update_stats(force); }
    void _sync_training_status_bars() override { _window._sync_training_status_bars(); }
    void apply_theme(const QString& name) override { _window.apply_theme(name); }
    bool _fund_challenge_strict_active() override { return _window._fund_challenge_strict_active(); }
    bool _apply_fund_challenge_time_privacy(bool active) override {
        _window._apply_fund_challenge_time_privacy(active);
        // The answer is true whatever the flag was: it says that the host handled the call, not
        // that privacy is now on.
        return true;
    }
    void save_symbol_state_for_current_file(bool save_time, bool save_flag, bool override_flag,
                                            bool override_value) override {
        // Four adjacent bools are matched by position alone. Swapping two of them still compiles,
        // so keep the order the same in both signatures.
        _window.save_symbol_state_for_current_file(save_time, save_flag, override_flag, override_value);
    }
    void set_restarting_for_vn_time(bool restarting, bool old_vietnam_time) override {
        _window.mark_restart_for_time_setting(restarting, old_vietnam_time);
    }
    // QWidget::close() returns false when the window refuses to close, so the caller can tell that
    // it is still open.
    bool close_window() override { return _window.close(); }
    // False either when there are no app settings or when the reread itself fails.
    bool reread_config() override { return _window.app_settings() && _window.app_settings()->reread_config(); }
    // ---- end settings behaviour ----
    // ---- level limits, immediate switches and settings tools ----
    std::optional<QString> user_profile() const override { return _window.level_progress().profile(); }
    bool toggle_lock_funding(bool enabled) override {
        // Tests the engine but then calls the desk, so it relies on a window with an engine also
        // having a desk. False tells the dialog that the switch was not applied.
        if (!_window.engine()) return false;
        _window.trading_desk()->toggle_lock_funding(enabled);
        return true;
    }
    void apply_user_restrictions() override { _window.apply_user_restrictions(); }
    void update_lock_countdown() override { _window.update_lock_countdown(); }
    void show_popup(const QString& message) override { _window.show_popup(message); }
    std::optional<QVariantList> training_sessions() const override { return _window.practice_sessions(); }
    const std::vector<ClosedTradeRecord>* trade_history() const override {
        // Points at the engine's own list and not at a copy, so it must not be kept beyond the
        // engine's life.
        return _window.engine() ? &_window.engine()->trade_history() : nullptr;
    }
    std::optional<QString> open_data_file() const override {
        if (!_window.processor()) return std::nullopt;
        // Gives three different answers: no value without a processor, an empty string for a
        // processor with no file open, and otherwise the current file.
        return _window.processor()->current_file().value_or(QString());
    }
    // Strips the file name from the settings path, so /a/b/settings.ini gives /a/b.
    QString config_folder() const override { return QFileInfo(_window.settings_path()).absolutePath(); }
    void wipe_open_file_state() override { _window._wipe_open_file_state(); }
    void refresh_after_open_file_wipe() override { _window._refresh_after_open_file_wipe(); }
    void reset_profile_progress() override { _window._reset_profile_progress(); }
    LevelProgress& level_progress() override { return _window.level_progress(); }
    void init_onboarding_survey() override { _window.init_onboarding_survey(); }
    void prepare_config_reset(bool active) override { _window._prepare_config_reset(active); }
    void reset_app_config() override { _window._reset_app_config(); }
    void _restart_after_reset() override { _window._restart_after_reset(); }
    // ---- end level limits, immediate switches and settings tools ----

private:
    VavororeZiz& _window;
};

}  // namespace tessaro
