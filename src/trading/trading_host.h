#pragma once
// What the trading engine asks of the main window that owns it. Each default is what the engine
// does when it has no main window, or the window lacks that member; tests pass fakes.

#include "support/datetime.h"

#include <QString>

#include <memory>
#include <optional>

namespace tessaro {

class CurrencyConverter;
namespace ini {
class IniFile;
}  // namespace ini

// The folder of the started program (asset_configs.ini lies there).
QString default_program_dir();

class TradingHost {
public:
    virtual ~TradingHost() = default;

    // The shared settings object of settings.ini (`app.config`); null when there is none.
    virtual ini::IniFile* config() const { return nullptr; }
    // The run's one display converter, shared with the engine; null makes the engine build its own.
    virtual std::shared_ptr<CurrencyConverter> converter() const { return nullptr; }
    // The program folder.
    virtual QString program_dir() const { return default_program_dir(); }

    // ---- capital discipline and funding ----
    // The trader profile of the onboarding survey (`user_profile`); absent when there is none.
    virtual std::optional<QString> user_profile() const { return std::nullopt; }
    // The training level of `user_progress` (its key `level`); absent when the key is missing.
    virtual std::optional<long long> user_level() const { return std::nullopt; }
    // The themed non-modal popup (`show_popup`). The message is plain text that may quote
    // settings values: a popup that renders rich text must escape it.
    virtual void show_popup(const QString& message, const QString& title) {
        (void)message;
        (void)title;
    }
    // Whether a chart is open, and the master chart's replay time (absent before its first step).
    virtual bool has_charts() const { return false; }
    virtual std::optional<DateTime> master_chart_time() const { return std::nullopt; }
    // Refreshes the account bar (`update_equity_label`).
    virtual void update_equity_label() {}
    // ---- end of capital discipline and funding ----
};

}  // namespace tessaro
