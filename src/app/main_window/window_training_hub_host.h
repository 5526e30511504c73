/*
 * Lets the practice centre work on the main window through the host interface, without holding any
 * state beyond a reference to that window. Readers return what the window holds at the moment of
 * the call, and commands run the window's own members. A few calls do more than pass through:
 * switching the fund challenge, counting open orders, asking the desk for a refusal, and reaching
 * a level bar that may not exist yet.
 */
#pragma once
// The main window as the practice centre's host.

#include "app/main_window.h"
#include "app/level_status/level_training_status_bar.h"
#include "app/training_hub/training_hub_host.h"
#include "chart/chart_widget.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

namespace tessaro {

class WindowTrainingHubHost final : public TrainingHubHost {
public:
    explicit WindowTrainingHubHost(VavororeZiz& window) : _w(window) {}

    QWidget* window_widget() override { return &_w; }
    ini::IniFile* config() override { return _w.settings(); }
    const Theme* theme() const override { return _w.current_theme(); }
    std::optional<QString> user_profile() const override { return _w.level_progress().profile(); }
    std::optional<long long> user_level() const override { return _w.level_progress().level(); }
    bool level_based_training() const override { return _w.level_progress().training_on(); }
    std::optional<QString> training_mode() const override { return _w.practice_mode(); }
    bool random_jump_enabled() const override { return _w.random_jump_on(); }
    bool fund_challenge_enabled() const override { return _w.fund_challenge_on(); }
    // A borrowed pointer: the caller gets no share in the converter's ownership, so it should ask
    // again at each use and not keep the result.
    const CurrencyConverter* converter() const override { return _w.currency_converter().get(); }
    std::pair<bool, QString> is_fund_challenge_locked() override { return _w.is_fund_challenge_locked(); }

    void show_all_training_reports(QWidget* host) override { _w.show_all_training_reports(host); }
    void show_fund_challenge_history(QWidget* owner) override { _w.show_fund_challenge_history(owner); }

    void _set_level_training_active(bool enabled) override { _w._set_level_training_active(enabled); }
    void set_hide_labels_axes(bool hide) override { _w.set_hide_labels_axes(hide); }
    void apply_user_restrictions() override { _w.apply_user_restrictions(); }
    void set_level_bar_training_enabled(bool enabled) override {
        // The bar is null until the layout has built it. A call before that is dropped and not
        // repeated later.
        if (auto* bar = _w.level_bar()) bar->set_training_enabled(enabled);
    }
    void update_level_icon() override { _w.update_level_icon(); }

    void set_random_jump_enabled(bool enabled) override { _w.set_random_jump(enabled); }
    void set_training_total_minutes(long long minutes) override { _w.set_training_minutes(minutes); }
    void toggle_training_mode(const QString& mode) override { _w.toggle_training_mode(mode); }

    bool _fund_challenge_can_start_strict(bool show_message) override {
        return _w._fund_challenge_can_start_strict(show_message);
    }
    void _clear_fund_challenge_strict_state() override { _w._clear_fund_challenge_strict_state(); }
    void _mark_session_mode_activity(const QString& mode) override { _w._mark_session_mode_activity(mode); }
    // The package is the terms'; the engine keeps the one the settings load gave it while the
    // challenge runs.
    ActionResult set_fund_challenge_state(bool enabled, bool new_session, const ChallengeTerms& terms) override {
        // Without a challenge owner nothing is switched, yet the result is a success, so ok alone
        // does not tell that a challenge runs.
        if (!_w.challenge_session()) return ActionResult::success();
        // Switching off ignores new_session and terms; the caller gets the result of stopping
        // together with the orders.
        if (!enabled) return _w.stop_fund_challenge_with_orders();
        // A challenge switched on moves the replay to its hidden start once the hub has closed.
        const bool fresh = !_w.fund_challenge_on();
        // `fresh` is taken before start(), which may itself change the switch. A call made while a
        // challenge already runs therefore asks for no move.
        if (fresh) _w._start_point_move_asked();
        const ActionResult started = _w.challenge_session()->start(std::nullopt, new_session, terms);
        // Takes back the request made above when the start is refused, so that no move stays
        // pending for a challenge that never began.
        if (fresh && !started.ok) _w._start_point_move_ended();
        return started;
    }
    std::pair<int, int> challenge_orders() const override { return _w.fund_challenge_orders(); }
    // Gives the engine's positions first, then the pending orders of the master, which is the
    // first chart in the list. Two positions and three pending orders give {2, 3}; with neither
    // engine nor chart the answer is {0, 0}.
    std::pair<int, int> open_orders() const override {
        const int positions = _w.engine() ? int(_w.engine()->positions().size()) : 0;
        const ChartWidget* master = _w.chart_list().empty() ? nullptr : _w.chart_list().front();
        return {positions, master ? int(master->pending_orders().size()) : 0};
    }
    ActionResult close_orders_for_challenge() override;
    // An empty answer means that no refusal is known, which is also the answer while there is no
    // desk.
    std::optional<QString> booking_refusal() override {
        return _w.trading_desk() ? _w.trading_desk()->booking_refused_now() : std::nullopt;
    }
    void update_wallet_challenge_lock() override { _w.update_wallet_challenge_lock(); }
    void update_fund_challenge_icon() override { _w.update_fund_challenge_icon(); }
    void schedule_fund_challenge_strict_start(bool randomize) override { _w._start_fund_challenge_strict_later(randomize); }

    void save_config() override { _w.save_config(); }
    void update_lock_countdown() override { _w.update_lock_countdown(); }
    void _update_training_manager_button() override { _w._update_training_manager_button(); }
    void _sync_training_status_bars() override { _w._sync_training_status_bars(); }

private:
    // Not owned: the window must outlive this host.
    VavororeZiz& _w;
};

}  // namespace tessaro
