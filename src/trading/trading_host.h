#pragma once
// What the trading engine asks of the main window that owns it. The window answers every member;
// an engine without a window (a test, a tool) is given a NullTradingHost.

#include "support/datetime.h"
#include "trading/constants.h"
#include "trading/level_progress_metrics.h"
#include "trading/order_records.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tessaro {

class CurrencyConverter;
class SoundManager;
class TradingChart;
class TradingSystem;
namespace ini {
class IniFile;
}  // namespace ini

// The folder of the started program (asset_configs.ini lies there).
QString default_program_dir();

class TradingHost {
public:
    virtual ~TradingHost() = default;

    // Where the host keeps the shared settings object of settings.ini (`app.config`): the address
    // stays the host's for its whole life, what it holds (null when there is none) may change at
    // any time. The replay step reads the settings object through it on every tick, with no call.
    virtual ini::IniFile* const* config_slot() const = 0;
    // The shared settings object; null when there is none.
    ini::IniFile* config() const { return *config_slot(); }
    // The run's one display converter, shared with the engine; null makes the engine build its own.
    virtual std::shared_ptr<CurrencyConverter> converter() const = 0;

    // The one writer of settings.ini (the fund challenge's day start is saved through it).
    virtual void save_config() = 0;

    // ---- order execution ----
    // Modes and the trader's standing.
    virtual bool level_based_training() const = 0;
    // False while reaction training forbids an order now.
    virtual bool reaction_order_allowed() = 0;
    virtual bool is_mini_lot_enabled() const = 0;
    // The lot as the order entry writes it; absent makes the engine write 2 or 3 decimals.
    virtual std::optional<QString> format_lot_size(double lot) const = 0;
    // Unchecks the auto-trading toggle, which stops automatic trading.
    virtual void uncheck_auto_trade() = 0;
    // The themed non-modal popup of a refused order, shown for `cause`: while a popup of that
    // cause is shown no second window opens, the shown one takes the newer text. The message is
    // already translated plain text.
    virtual void show_cause_popup(const QString& cause, const QString& message) = 0;
    // The level's open-position rule in the window's words (see VavororeZiz::level_position_rule),
    // told when it keeps a pending order from filling; none outside level training.
    virtual std::optional<QString> level_position_rule() const = 0;
    // The usage journal.
    virtual QString app_session_id() const = 0;
    virtual QString current_practice_mode_key() = 0;
    virtual void register_session_trade_open(const PositionRecord& pos) = 0;
    // Null when the window has no sound service.
    virtual SoundManager* sound() const = 0;
    // The chart widgets, the master chart first.
    virtual std::vector<TradingChart*> charts() const = 0;
    // ---- end of order execution ----

    // ---- position exits ----
    // A non-modal popup with its title and icon ("warning", ...); the message may be the
    // program's own markup. Both texts are already translated.
    virtual void show_popup(const QString& message, const QString& title, const QString& icon) = 0;
    // The usage journal of a close: writes `close_session_id` and `close_practice_mode` into the
    // record just appended to the trade history.
    virtual void register_session_trade_close(ClosedTradeRecord& trade) = 0;
    // The engine the window owns; null when it has none.
    virtual const TradingSystem* trading_system() const = 0;
    // ---- end of position exits ----
    // The program folder.
    virtual QString program_dir() const = 0;
    // The user folder of the working folder (settings.ini lies there); empty: none.
    virtual QString user_dir() const = 0;
    // The data processor's `current_file`; absent without a data processor or a loaded file.
    virtual std::optional<QString> current_file() const = 0;

    // ---- capital discipline and funding ----
    // The trader profile of the onboarding survey (`user_profile`); absent when there is none.
    virtual std::optional<QString> user_profile() const = 0;
    // The training level of `user_progress` (its key `level`); absent when the key is missing.
    virtual std::optional<long long> user_level() const = 0;
    // The themed non-modal popup (`show_popup`); a null title is the default "Thông báo". The
    // message is already translated plain text that may quote settings values: a popup that
    // renders rich text must escape it.
    virtual void show_popup(const QString& message, const QString& title = QString()) = 0;
    // Whether a chart is open, and the master chart's replay time (absent before its first step).
    virtual bool has_charts() const = 0;
    virtual std::optional<DateTime> master_chart_time() const = 0;
    // ---- end of capital discipline and funding ----
};

// An engine without a main window: no settings or converter of the window, no modes, limits,
// journal, sound or charts, popups shown nowhere, the started program's folder and no user
// folder. Tests and tools derive their hosts from it and answer what they need.
class NullTradingHost : public TradingHost {
public:
    ini::IniFile* const* config_slot() const override {
        static ini::IniFile* const none = nullptr;
        return &none;
    }
    std::shared_ptr<CurrencyConverter> converter() const override { return nullptr; }
    void save_config() override {}
    bool level_based_training() const override { return false; }
    bool reaction_order_allowed() override { return true; }
    bool is_mini_lot_enabled() const override { return false; }
    std::optional<QString> format_lot_size(double) const override { return std::nullopt; }
    void uncheck_auto_trade() override {}
    void show_cause_popup(const QString&, const QString&) override {}
    std::optional<QString> level_position_rule() const override { return std::nullopt; }
    QString app_session_id() const override { return {}; }
    QString current_practice_mode_key() override { return QString::fromLatin1(DEFAULT_PRACTICE_MODE); }
    void register_session_trade_open(const PositionRecord&) override {}
    SoundManager* sound() const override { return nullptr; }
    std::vector<TradingChart*> charts() const override { return {}; }
    void show_popup(const QString&, const QString&, const QString&) override {}
    void register_session_trade_close(ClosedTradeRecord&) override {}
    const TradingSystem* trading_system() const override { return nullptr; }
    QString program_dir() const override { return default_program_dir(); }
    QString user_dir() const override { return {}; }
    std::optional<QString> current_file() const override { return std::nullopt; }
    std::optional<QString> user_profile() const override { return std::nullopt; }
    std::optional<long long> user_level() const override { return std::nullopt; }
    void show_popup(const QString&, const QString& = QString()) override {}
    bool has_charts() const override { return false; }
    std::optional<DateTime> master_chart_time() const override { return std::nullopt; }
};

}  // namespace tessaro
