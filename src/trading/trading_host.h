#pragma once
// What the trading engine asks of the main window that owns it. Each default is what the engine
// does when it has no main window, or the window lacks that member; tests pass fakes.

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
    // The data processor's `current_file`; absent without a data processor or a loaded file.
    virtual std::optional<QString> current_file() const { return std::nullopt; }
};

}  // namespace tessaro
