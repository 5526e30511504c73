#pragma once
// What the practice centre reads of the main window and asks of it. The defaults answer as a
// window without that member would; tests pass fakes, the program the window's adapter.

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
    virtual QWidget* window_widget() { return nullptr; }
    // The shared settings object; the hub needs one.
    virtual ini::IniFile* config() = 0;
    // The colours the window shows now; null when it has none yet.
    virtual const Theme* theme() const { return nullptr; }
    virtual std::optional<QString> user_profile() const { return std::nullopt; }
    // The `level` of the progress; absent when the progress or the key is missing.
    virtual std::optional<long long> user_level() const { return std::nullopt; }
    virtual bool level_based_training() const { return false; }
    virtual std::optional<QString> training_mode() const { return std::nullopt; }
    virtual bool random_jump_enabled() const { return false; }
    virtual bool fund_challenge_enabled() const { return false; }
    // The window's converter; null when it has none.
    virtual const CurrencyConverter* converter() const { return nullptr; }
    // (locked, reason). May throw; a failure counts as not locked.
    virtual std::pair<bool, QString> is_fund_challenge_locked() { return {false, QString()}; }

    // ---- the reports and the results history ----
    virtual void show_all_training_reports(QWidget* /*host*/) {}
    virtual void show_fund_challenge_history(QWidget* /*owner*/) {}

    // ---- Apply: level training ----
    virtual void _set_level_training_active(bool /*enabled*/) {}
    virtual void set_hide_labels_axes(bool /*hide*/) {}
    virtual void apply_user_restrictions() {}
    // Of the level status bar, when the window has one.
    virtual void set_level_bar_training_enabled(bool /*enabled*/) {}
    virtual void update_level_icon() {}

    // ---- Apply: reaction training ----
    virtual void set_random_jump_enabled(bool /*enabled*/) {}
    virtual void set_training_total_minutes(long long /*minutes*/) {}
    virtual void toggle_training_mode(const QString& /*mode*/) {}

    // ---- Apply: fund challenge ----
    // False when a challenge cannot start now; with `show_message` the window tells why.
    virtual bool _fund_challenge_can_start_strict(bool /*show_message*/) { return true; }
    // Clears the strict-mode keys and saves. May throw.
    virtual void _clear_fund_challenge_strict_state() {}
    virtual void _mark_session_mode_activity(const QString& /*mode*/) {}
    // The window's and the engine's challenge state: on with `package`, or off (package and day
    // start cleared). `new_session` clears the day start and marks the engine's next check as a
    // new session.
    virtual void set_fund_challenge_state(bool /*enabled*/, const QString& /*package*/, bool /*new_session*/) {}
    virtual void update_wallet_challenge_lock() {}
    virtual void update_fund_challenge_icon() {}
    // Starts the strict mode once the hub has closed (a zero-delay call on the window's side);
    // when the start refuses, the window switches the challenge off again.
    virtual void schedule_fund_challenge_strict_start(bool /*randomize*/) {}

    // ---- Apply: the closing calls ----
    // Writes settings.ini; fails with the writer's error.
    virtual void save_config() {}
    virtual void update_lock_countdown() {}
    virtual void _update_training_manager_button() {}
    virtual void _sync_training_status_bars() {}
};

// The main window's side of the hub (main_window_training_hub.cpp).
std::unique_ptr<TrainingHubHost> make_window_training_hub_host(VavororeZiz& window);

// Builds the hub over `host` (the main window as its parent), runs it modally, releases it (its
// status timer with it) and restyles the training-centre button, whatever the hub's result. An
// error while the hub is built leaves the function before the button is restyled.
void run_training_hub(TrainingHubHost& host, QWidget* parent = nullptr);

}  // namespace tessaro
