#pragma once
// What the settings dialog reads of, and hands to, the main window. Every default answers as a
// main window without that member would; the main window gives its own, tests give fakes.

#include "persistence/config_host.h"
#include "support/datetime.h"

#include <QString>

#include <optional>
#include <utility>

namespace tessaro {

class CurrencyConverter;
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
};

}  // namespace tessaro
