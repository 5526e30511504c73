#pragma once
// What configuration loading and the settings writer reach of the main window and of the trading
// engine. Each default method does what happens when the main window or the engine lacks that
// member: getters answer "absent", setters keep nothing.

#include "platform/ini/text_forms.h"
#include "support/datetime.h"
#include "support/json.h"

#include <QString>

#include <mutex>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace tessaro {

namespace ini {
class IniFile;
}

// A loosely typed value of the engine's records (the risk profile): null, a truth value, a
// whole number, a decimal or a text.
using ConfigScalar = ini::ScalarValue;
// Keys in the record's own order.
using ConfigScalarMap = std::vector<std::pair<QString, ConfigScalar>>;

using ini::scalar_text;
using ini::scalar_truthy;

// The main window's `user_progress` map; an entry it lacks is absent.
struct UserProgress {
    std::optional<long long> level;
    std::optional<long long> candles;
    std::optional<long long> trades;
    std::optional<long long> sl_count;
};

// The data selector `file_combo`: its current text and the current entry's item data (a file
// path, "tessaro://" followed by a dataset symbol, or null).
struct DataSelectorState {
    QString text;
    std::optional<QString> item_data;
};

// The engine's capital-discipline figures, named like the keys of [Funding].
struct FundingState {
    double total_deposited = 0.0;
    double total_withdrawn = 0.0;
    double total_profit = 0.0;
    double total_withdrawn_profit = 0.0;
    QString funding_cycle_date;  // ISO date or empty
    long long funding_cycles_completed = 0;
    double funding_cycle_used = 0.0;
    double funding_cycle_limit = 0.0;
    double funding_withdrawal_credit = 0.0;
    std::optional<DateTime> deposit_lock_until;
    QString deposit_lock_reason;
    QString margin_call_date;  // ISO date or empty
    long long margin_call_daily_count = 0;
    std::optional<DateTime> trading_lock_until;
    QString trading_lock_reason;
};

// The trading engine (`trading_system`).
class ConfigEngine {
public:
    virtual ~ConfigEngine() = default;

    // Set by loading when the engine exists when the file is read.
    virtual void set_lock_until(const std::optional<DateTime>&) {}
    virtual void set_lock_reason(const std::optional<QString>&) {}
    virtual void set_margin_call_count(long long) {}
    virtual void set_last_margin_call_time(const std::optional<DateTime>&) {}

    // Read by the writer.
    virtual bool lock_funding_enabled() const { return false; }
    virtual ConfigScalarMap user_risk_profile() const { return {}; }
    // Absent when the engine has no such attribute (the profile's own value is used then).
    virtual std::optional<ConfigScalar> funding_reference() const { return std::nullopt; }
    virtual std::optional<ConfigScalar> funding_reference_source() const { return std::nullopt; }
    virtual long long margin_call_count() const { return 0; }
    virtual std::optional<DateTime> last_margin_call_time() const { return std::nullopt; }
    virtual std::optional<DateTime> lock_until() const { return std::nullopt; }
    // Absent when the engine has no such attribute; null for a null reason.
    virtual std::optional<ConfigScalar> lock_reason() const { return std::nullopt; }
    virtual FundingState funding_state() const { return {}; }
    // Starts a new capital-discipline day when `now` lies on another day than the stored one.
    virtual void _ensure_capital_discipline_day(DateTime now) { (void)now; }
    // A settings object of the engine's own, when it holds one (normally the shared one).
    virtual ini::IniFile* config() { return nullptr; }
};

// The main window (`VavororeZiz`).
class ConfigHost {
public:
    virtual ~ConfigHost() = default;

    // Null until the main window has created the engine.
    virtual ConfigEngine* trading_system() { return nullptr; }
    // The optional lock held for a whole save; the main window creates none.
    virtual std::mutex* config_lock() { return nullptr; }

    // Trader profile and level progress.
    virtual std::optional<QString> user_profile() const { return std::nullopt; }
    virtual void set_user_profile(const QString&) {}
    virtual std::optional<UserProgress> user_progress() const { return std::nullopt; }
    virtual void set_user_progress(const UserProgress&) {}
    virtual std::optional<double> level_real_seconds() const { return std::nullopt; }
    virtual void set_level_real_seconds(double) {}
    virtual void set_pending_candle_inc(long long) {}
    virtual void set_level_trades(long long) {}
    virtual std::optional<DateTime> level_start_time() const { return std::nullopt; }
    virtual void set_level_start_time(DateTime) {}
    virtual void _load_level_windows() {}
    // Null when the main window holds no practice windows.
    virtual const json::Value* _level_active_windows() const { return nullptr; }
    virtual std::optional<double> _level_balance_origin() const { return std::nullopt; }
    virtual std::optional<long long> level_winning_trades() const { return std::nullopt; }
    virtual std::optional<long long> level_losing_trades() const { return std::nullopt; }
    virtual std::optional<double> level_gross_profit() const { return std::nullopt; }
    virtual std::optional<double> level_gross_loss() const { return std::nullopt; }
    virtual std::optional<double> level_win_rate() const { return std::nullopt; }
    virtual std::optional<double> level_avg_rr() const { return std::nullopt; }
    virtual std::optional<bool> is_candle_counting_locked() const { return std::nullopt; }

    // Drawdown penalty state (a null limit is absent).
    virtual long long streak_lock_count() const { return 0; }
    virtual void set_streak_lock_count(long long) {}
    virtual long long dd_lock_count() const { return 0; }
    virtual void set_dd_lock_count(long long) {}
    virtual long long dd_violation_count() const { return 0; }
    virtual void set_dd_violation_count(long long) {}
    virtual std::optional<double> current_dd_limit() const { return std::nullopt; }
    virtual void set_current_dd_limit(const std::optional<double>&) {}
    virtual double dd_penalty_added() const { return 0.0; }
    virtual void set_dd_penalty_added(double) {}
    virtual std::optional<double> hard_dd_cap() const { return std::nullopt; }
    virtual void set_hard_dd_cap(const std::optional<double>&) {}

    // The text of the checked button of `tf_button_group`; absent without a group or a checked
    // button. May fail (the writer then leaves the timeframe as stored).
    virtual std::optional<QString> checked_timeframe() const { return std::nullopt; }
    // `file_combo`; absent when the main window has no data selector.
    virtual std::optional<DataSelectorState> file_combo() const { return std::nullopt; }
    // The data processor's `current_file`; absent without a data processor or a loaded file.
    virtual std::optional<QString> current_file() const { return std::nullopt; }
};

}  // namespace tessaro
