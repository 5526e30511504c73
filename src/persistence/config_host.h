#pragma once
// What configuration loading and the settings writer reach of the main window and of the trading
// engine. The window and its engine adapter answer every member; tests and tools start from
// NullConfigHost and NullConfigEngine, whose getters answer "absent" and whose setters keep
// nothing.

#include "platform/ini/text_forms.h"
#include "support/datetime.h"
#include "support/json.h"
#include "training/level_progress.h"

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

// The level and its counts as the settings dialog reads them; an entry it lacks is absent.
struct UserProgress {
    std::optional<long long> level;
    std::optional<long long> candles;
    std::optional<long long> trades;
    std::optional<long long> sl_count;
};

// The owner's level and counts in that form.
inline UserProgress user_progress_of(const LevelProgress& level) {
    return UserProgress{level.level(), level.practice_minutes(), level.stats().level_trades, level.sl_count()};
}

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
    virtual void set_lock_until(const std::optional<DateTime>&) = 0;
    virtual void set_lock_reason(const std::optional<QString>&) = 0;
    virtual void set_margin_call_count(long long) = 0;
    virtual void set_last_margin_call_time(const std::optional<DateTime>&) = 0;

    // Read by the writer.
    virtual bool lock_funding_enabled() const = 0;
    virtual ConfigScalarMap user_risk_profile() const = 0;
    // Absent when the engine has no such attribute (the profile's own value is used then).
    virtual std::optional<ConfigScalar> funding_reference() const = 0;
    virtual std::optional<ConfigScalar> funding_reference_source() const = 0;
    virtual long long margin_call_count() const = 0;
    virtual std::optional<DateTime> last_margin_call_time() const = 0;
    virtual std::optional<DateTime> lock_until() const = 0;
    // Absent when the engine has no such attribute; null for a null reason.
    virtual std::optional<ConfigScalar> lock_reason() const = 0;
    virtual FundingState funding_state() const = 0;
    // Starts a new capital-discipline day when `now` lies on another day than the stored one.
    virtual void _ensure_capital_discipline_day(DateTime now) = 0;
    // A settings object of the engine's own, when it holds one (normally the shared one).
    virtual ini::IniFile* config() = 0;
};

// An engine that holds and keeps nothing: every reader sees the absent or zero value.
class NullConfigEngine : public ConfigEngine {
public:
    void set_lock_until(const std::optional<DateTime>&) override {}
    void set_lock_reason(const std::optional<QString>&) override {}
    void set_margin_call_count(long long) override {}
    void set_last_margin_call_time(const std::optional<DateTime>&) override {}
    bool lock_funding_enabled() const override { return false; }
    ConfigScalarMap user_risk_profile() const override { return {}; }
    std::optional<ConfigScalar> funding_reference() const override { return std::nullopt; }
    std::optional<ConfigScalar> funding_reference_source() const override { return std::nullopt; }
    long long margin_call_count() const override { return 0; }
    std::optional<DateTime> last_margin_call_time() const override { return std::nullopt; }
    std::optional<DateTime> lock_until() const override { return std::nullopt; }
    std::optional<ConfigScalar> lock_reason() const override { return std::nullopt; }
    FundingState funding_state() const override { return {}; }
    void _ensure_capital_discipline_day(DateTime) override {}
    ini::IniFile* config() override { return nullptr; }
};

// The main window (`VavororeZiz`).
class ConfigHost {
public:
    virtual ~ConfigHost() = default;

    // Null until the main window has created the engine.
    virtual ConfigEngine* trading_system() = 0;
    // The optional lock held for a whole save. The window keeps the default: it saves on the GUI
    // thread only, so it creates none.
    virtual std::mutex* config_lock() { return nullptr; }

    // Trader profile and level progress.
    virtual std::optional<QString> user_profile() const = 0;
    virtual void set_user_profile(const QString&) = 0;
    // The level's owner, the one reader and writer of [Progress] and of the level's keys of
    // [Penalty]; null when the main window holds no level (the first run's progress is written).
    virtual LevelProgress* level_progress() = 0;
    // Reads the stored level windows into the owner, with what the window knows of the
    // training switch and the account's balance.
    virtual void _load_level_windows() = 0;

    // The text of the checked button of `tf_button_group`; absent without a group or a checked
    // button. May fail (the writer then leaves the timeframe as stored).
    virtual std::optional<QString> checked_timeframe() const = 0;
    // `file_combo`; absent when the main window has no data selector.
    virtual std::optional<DataSelectorState> file_combo() const = 0;
    // The data processor's `current_file`; absent without a data processor or a loaded file (a
    // pick of "None" drops the ticks and keeps the name: no file is loaded then).
    virtual std::optional<QString> current_file() const = 0;
    // Whether the program ever kept an account for this user (a per-file state or a workspace
    // under the runtime-state root): without one, a settings file found at start was written by
    // hand before the first start, and lacks no section a save wrote.
    virtual bool account_ever_kept() const = 0;
};

// A main window without any of the state: getters answer "absent", setters keep nothing.
class NullConfigHost : public ConfigHost {
public:
    ConfigEngine* trading_system() override { return nullptr; }
    std::optional<QString> user_profile() const override { return std::nullopt; }
    void set_user_profile(const QString&) override {}
    LevelProgress* level_progress() override { return nullptr; }
    void _load_level_windows() override {}
    std::optional<QString> checked_timeframe() const override { return std::nullopt; }
    std::optional<DataSelectorState> file_combo() const override { return std::nullopt; }
    std::optional<QString> current_file() const override { return std::nullopt; }
    // Taken as kept: a file found without its sections is then told and held, as the safe side.
    bool account_ever_kept() const override { return true; }
};

}  // namespace tessaro
