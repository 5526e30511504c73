#pragma once
// What the practice centre reads of the main window and asks of it. The window's adapter answers
// every member; tests start their fakes from NullTrainingHubHost.

#include "support/action_result.h"
#include "trading/challenge_terms.h"

#include <QString>

#include <memory>
#include <optional>
#include <utility>

class QWidget;

namespace tessaro {

namespace ini {
class IniFile;
}
class CurrencyConverter;
class VavororeZiz;
struct Theme;

class TrainingHubHost {
public:
    virtual ~TrainingHubHost() = default;

    // ---- read when the hub is built and on every refresh ----
    // The window the hub is a child of when it is given no parent.
    virtual QWidget* window_widget() = 0;
    // The shared settings object; the hub needs one.
    virtual ini::IniFile* config() = 0;
    // The colours the window shows now; null when it has none yet.
    virtual const Theme* theme() const = 0;
    virtual std::optional<QString> user_profile() const = 0;
    // The `level` of the progress; absent when the progress or the key is missing.
    virtual std::optional<long long> user_level() const = 0;
    virtual bool level_based_training() const = 0;
    virtual std::optional<QString> training_mode() const = 0;
    virtual bool random_jump_enabled() const = 0;
    virtual bool fund_challenge_enabled() const = 0;
    // The window's converter; null when it has none.
    virtual const CurrencyConverter* converter() const = 0;
    // (locked, reason). May throw; a failure counts as not locked.
    virtual std::pair<bool, QString> is_fund_challenge_locked() = 0;

    // ---- the reports and the results history ----
    virtual void show_all_training_reports(QWidget* host) = 0;
    virtual void show_fund_challenge_history(QWidget* owner) = 0;

    // ---- Apply: level training ----
    virtual void _set_level_training_active(bool enabled) = 0;
    virtual void set_hide_labels_axes(bool hide) = 0;
    virtual void apply_user_restrictions() = 0;
    // Of the level status bar, when the window has one.
    virtual void set_level_bar_training_enabled(bool enabled) = 0;
    virtual void update_level_icon() = 0;

    // ---- Apply: reaction training ----
    virtual void set_random_jump_enabled(bool enabled) = 0;
    virtual void set_training_total_minutes(long long minutes) = 0;
    virtual void toggle_training_mode(const QString& mode) = 0;

    // ---- Apply: fund challenge ----
    // False when a challenge cannot start now; with `show_message` the window tells why.
    virtual bool _fund_challenge_can_start_strict(bool show_message) = 0;
    // Clears the strict-mode keys and saves. May throw.
    virtual void _clear_fund_challenge_strict_state() = 0;
    virtual void _mark_session_mode_activity(const QString& mode) = 0;
    // The challenge's owner switches it: on, with the terms written after `enabled` (refused with
    // the reason while positions are open), or off (the engine's day start cleared), a running
    // challenge's own positions closed at the current quotes and its pending orders cancelled
    // first (refused with the reason, the challenge still on, when any stays open). `new_session`
    // clears the day start and marks the engine's next check as a new session.
    virtual ActionResult set_fund_challenge_state(bool enabled, bool new_session, const ChallengeTerms& terms) = 0;
    // The running challenge's own open positions and pending orders, which its switch off takes
    // with it; none while no challenge runs.
    virtual std::pair<int, int> challenge_orders() const = 0;
    virtual void update_wallet_challenge_lock() = 0;
    virtual void update_fund_challenge_icon() = 0;
    // The account's open positions and pending orders (the master chart's): a new challenge
    // starts with none, since it counts every one of them as its own.
    virtual std::pair<int, int> open_orders() const = 0;
    // Closes every open position at the current quotes and cancels every pending order; fails
    // with the reason when anything stays open.
    virtual ActionResult close_orders_for_challenge() = 0;
    // Why the account takes no booking now (another program took its file: the notice's words),
    // asked as a booking asks; none while it takes them. A challenge does not start then.
    virtual std::optional<QString> booking_refusal() = 0;
    // Starts the strict mode once the hub has closed (a zero-delay call on the window's side);
    // when the start refuses, the window switches the challenge off again.
    virtual void schedule_fund_challenge_strict_start(bool randomize) = 0;

    // ---- Apply: the closing calls ----
    // Writes settings.ini; fails with the writer's error.
    virtual void save_config() = 0;
    virtual void update_lock_countdown() = 0;
    virtual void _update_training_manager_button() = 0;
    virtual void _sync_training_status_bars() = 0;
};

// A hub without a window: no widget, theme, profile or modes, nothing locked, every start
// allowed, every Apply step kept nowhere (the settings object stays the fake's to give).
class NullTrainingHubHost : public TrainingHubHost {
public:
    QWidget* window_widget() override { return nullptr; }
    const Theme* theme() const override { return nullptr; }
    std::optional<QString> user_profile() const override { return std::nullopt; }
    std::optional<long long> user_level() const override { return std::nullopt; }
    bool level_based_training() const override { return false; }
    std::optional<QString> training_mode() const override { return std::nullopt; }
    bool random_jump_enabled() const override { return false; }
    bool fund_challenge_enabled() const override { return false; }
    const CurrencyConverter* converter() const override { return nullptr; }
    std::pair<bool, QString> is_fund_challenge_locked() override { return {false, QString()}; }
    void show_all_training_reports(QWidget*) override {}
    void show_fund_challenge_history(QWidget*) override {}
    void _set_level_training_active(bool) override {}
    void set_hide_labels_axes(bool) override {}
    void apply_user_restrictions() override {}
    void set_level_bar_training_enabled(bool) override {}
    void update_level_icon() override {}
    void set_random_jump_enabled(bool) override {}
    void set_training_total_minutes(long long) override {}
    void toggle_training_mode(const QString&) override {}
    bool _fund_challenge_can_start_strict(bool) override { return true; }
    void _clear_fund_challenge_strict_state() override {}
    void _mark_session_mode_activity(const QString&) override {}
    ActionResult set_fund_challenge_state(bool, bool, const ChallengeTerms&) override { return ActionResult::success(); }
    void update_wallet_challenge_lock() override {}
    void update_fund_challenge_icon() override {}
    std::pair<int, int> open_orders() const override { return {0, 0}; }
    std::pair<int, int> challenge_orders() const override { return {0, 0}; }
    ActionResult close_orders_for_challenge() override { return ActionResult::success(QString()); }
    std::optional<QString> booking_refusal() override { return std::nullopt; }
    void schedule_fund_challenge_strict_start(bool) override {}
    void save_config() override {}
    void update_lock_countdown() override {}
    void _update_training_manager_button() override {}
    void _sync_training_status_bars() override {}
};

// The main window's side of the hub (main_window_training_hub.cpp).
std::unique_ptr<TrainingHubHost> make_window_training_hub_host(VavororeZiz& window);

// Builds the hub over `host` (the main window as its parent), runs it modally, releases it (its
// status timer with it) and restyles the training-centre button, whatever the hub's result. An
// error while the hub is built leaves the function before the button is restyled.
void run_training_hub(TrainingHubHost& host, QWidget* parent = nullptr);

}  // namespace tessaro
