#pragma once
// What the trading engine asks of the main window that owns it. Each default is what the engine
// does when it has no main window, or the window lacks that member; tests pass fakes.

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

    // The shared settings object of settings.ini (`app.config`); null when there is none.
    virtual ini::IniFile* config() const { return nullptr; }
    // The run's one display converter, shared with the engine; null makes the engine build its own.
    virtual std::shared_ptr<CurrencyConverter> converter() const { return nullptr; }

    // ---- fund challenge ----
    // (`suppress_violation_check` is with the position exits.)
    // True while the window handles the pass or failure of a challenge (its dialogs included).
    virtual bool fund_resolution_in_progress() const { return false; }
    // Records the failed challenge with the breach reason and ends or restarts it.
    virtual void handle_fund_failure(const QString& /*reason*/) {}
    // The one writer of settings.ini.
    virtual void save_config() {}
    // ---- end of fund challenge ----

    // ---- order execution ----
    // Modes and the trader's standing.
    virtual bool level_based_training() const { return false; }
    virtual bool fund_challenge_enabled() const { return false; }
    // The level's per-order risk limits; absent when the window offers no level requirements.
    virtual std::optional<LevelRiskLimits> get_level_requirements(const QString& /*profile*/, long long /*level*/) const {
        return std::nullopt;
    }
    // False while reaction training forbids an order now.
    virtual bool reaction_order_allowed() { return true; }
    // Shows the drawdown / loss-streak lock that outlives switching level training off.
    virtual void notify_inactive_level_lock(DateTime /*now*/) {}
    // Handles a level-rule violation (a demotion for the "VI PHẠM NẶNG" wording).
    virtual void trigger_violation_reset(const QString& /*message*/) {}
    virtual bool is_mini_lot_enabled() const { return false; }
    // The lot as the order entry writes it; absent makes the engine write 2 or 3 decimals.
    virtual std::optional<QString> format_lot_size(double /*lot*/) const { return std::nullopt; }
    // Unchecks the auto-trading toggle, which stops automatic trading.
    virtual void uncheck_auto_trade() {}
    // The usage journal.
    virtual QString app_session_id() const { return {}; }
    virtual QString current_practice_mode_key() { return QString::fromLatin1(DEFAULT_PRACTICE_MODE); }
    virtual void register_session_trade_open(const PositionRecord& /*pos*/) {}
    // The balance at which the current level window started; 0 when not yet set.
    virtual double level_balance_origin() const { return 0.0; }
    virtual void set_level_balance_origin(double /*balance*/) {}
    // Null when the window has no sound service.
    virtual SoundManager* sound() const { return nullptr; }
    // The chart widgets, the master chart first.
    virtual std::vector<TradingChart*> charts() const { return {}; }
    // ---- end of order execution ----

    // ---- position exits ----
    // A non-modal popup with its title and icon ("warning", ...); the message may be the
    // program's own markup. Both texts are already translated.
    virtual void show_popup(const QString& /*message*/, const QString& /*title*/, const QString& /*icon*/) {}
    // The usage journal of a close: writes `close_session_id` and `close_practice_mode` into the
    // record just appended to the trade history.
    virtual void register_session_trade_close(ClosedTradeRecord& /*trade*/) {}
    // Level-training bookkeeping of the newest closed trade; `trade_profit` is the absolute
    // profit. Among its reactions is the violation reset, which closes all positions.
    virtual void on_trade_closed(bool /*is_win*/, bool /*is_loss*/, double /*trade_profit*/, bool /*has_sl*/) {}
    // Pass or fail of the fund challenge after a trade of this signed profit (USD).
    virtual void check_fund_challenge_violation(double /*trade_profit*/) {}
    // While true the window's reactions to each closed trade stand still.
    virtual bool suppress_violation_check() const { return false; }
    virtual void set_suppress_violation_check(bool /*on*/) {}
    // The violation message of the current level's limits, absent while they hold (and while
    // level training is off); absent metrics are the empty record.
    virtual std::optional<QString> check_violation(const std::optional<LevelProgressMetrics>& /*metrics*/) const {
        return std::nullopt;
    }
    // The engine the window owns; null when it has none.
    virtual TradingSystem* trading_system() const { return nullptr; }
    // True when the trade was opened and closed inside one of the active level windows.
    virtual bool level_trade_in_active_window(const ClosedTradeRecord& /*trade*/) const { return false; }
    // ---- end of position exits ----
    // The program folder.
    virtual QString program_dir() const { return default_program_dir(); }
    // The data processor's `current_file`; absent without a data processor or a loaded file.
    virtual std::optional<QString> current_file() const { return std::nullopt; }

    // ---- capital discipline and funding ----
    // The trader profile of the onboarding survey (`user_profile`); absent when there is none.
    virtual std::optional<QString> user_profile() const { return std::nullopt; }
    // The training level of `user_progress` (its key `level`); absent when the key is missing.
    virtual std::optional<long long> user_level() const { return std::nullopt; }
    // The themed non-modal popup (`show_popup`); a null title is the default "Thông báo". The
    // message is already translated plain text that may quote settings values: a popup that
    // renders rich text must escape it.
    virtual void show_popup(const QString& message, const QString& title = QString()) {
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
