#pragma once
// The symbol-state file of one data file (`symbols/<key>.ini`, the symbol-state INI dialect):
// the writer that rewrites its three sections from the running session and keeps foreign
// sections, and the reader that turns its record lists back into JSON records with their times
// read (and moved by the restore offset) and tells which lists are damaged.

#include "platform/ini/ini_file.h"
#include "support/datetime.h"
#include "support/json.h"
#include "support/refused_value.h"
#include "trading/records.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace tessaro {

inline constexpr const char* SECTION_SYMBOL_BACKTEST = "BacktestState";
inline constexpr const char* SECTION_SYMBOL_ACCOUNT = "AccountState";
inline constexpr const char* SECTION_SYMBOL_SESSIONS = "TrainingSessions";
// In `BacktestState` of a file saved without a trading engine ("true"): it holds no account, where
// a file without the account's lists is otherwise one that was cut.
inline constexpr const char* WITHOUT_ACCOUNT_KEY = "saved_without_account";

// What the writer takes from the running session. A null list pointer means "not there" (no
// trading engine, no active chart or manager, no sessions).
struct SymbolStateInput {
    std::optional<DateTime> last_current_time;  // written when set
    std::optional<bool> display_vietnam_time_at_save;  // written when set
    QString last_timeframe = QStringLiteral("M1");
    QString last_file;
    // The mark of the account the save wrote (written when set): the restore takes the account of
    // the file that holds the later mark, the workspace file writing the same one.
    std::optional<long long> save_mark;
    bool has_trading_engine = false;
    const json::Value* positions = nullptr;
    const json::Value* pending_orders = nullptr;  // the master chart's, written when there
    // The pending orders' record check (they are a chart's records): a list holding an order it
    // refuses is kept as the file held it. None: not checked.
    RefusedNumberCheck pending_order_check = nullptr;
    const json::Value* trade_history = nullptr;
    const json::Value* funding_history = nullptr;
    double account_balance = 0.0;
    double peak_balance = 0.0;
    double max_drawdown = 0.0;
    // Written beside the figures above, so that the file alone brings back the whole account.
    double total_profit = 0.0;
    double total_deposited = 0.0;
    double total_withdrawn = 0.0;
    // What the account lacks while its stop-out is held; written when not empty.
    std::vector<QString> stop_out_held_for;
    bool has_active_chart = false;
    const json::Value* indicators = nullptr;
    const json::Value* objects = nullptr;
    const json::Value* sessions = nullptr;  // written when not empty
    bool write_empty_sessions = false;     // an empty `sessions` list is written too (the wipe)
};

using SectionEntries = std::vector<std::pair<QString, QString>>;
struct SymbolStateSections {
    SectionEntries backtest;
    SectionEntries account;
    SectionEntries sessions;
    // Keys whose list could not be encoded (a number in the account's lists or figures that is no
    // finite number among the causes): the writer keeps what the file already held for them.
    QStringList kept_backtest;
    QStringList kept_account;
    // The encoding failure of the open positions, the closed trades, the pending orders, the
    // funding history or an account figure (the first one met), for the caller's report of a
    // partial save; empty when they were all encoded.
    QString account_failure;
    // Whether anything at all was kept from the file instead of saved (indicators, drawings and
    // sessions included); each failure has been logged once.
    bool partial() const { return !kept_backtest.isEmpty() || !kept_account.isEmpty() || kept_sessions; }
    bool kept_sessions = false;
};

// The three sections as the writer fills them. A list that cannot be encoded, or that holds a
// record the reader would refuse (the check of its kind: a number no session books, a time that
// reads as no time), is logged and named in the kept keys instead of being left out, so a rewrite
// does not drop what the file held for it and never writes what its own reader refuses; the open
// positions and the closed trades are kept or saved together. Empty backtest values are dropped.
SymbolStateSections build_symbol_state_sections(const SymbolStateInput& input);

// Replaces the sections that have entries in the file at `path` (a section keeps its place, a
// new one goes at the end, others stay; a kept key keeps the old file's value in its place among
// the new keys) and writes it atomically, making `symbols` first. A file
// the reader rejected, or whose records a read had to drop, is kept aside as `.rejected` first;
// the sections the last read rejected are not written back (one with new entries is rewritten).
// Fails with tessaro::Error; the old file then stays as it was. False when an ordered write
// (`order`, see AtomicWriteOptions::order) was overtaken by a later one: nothing is written.
bool write_symbol_state_file(const QString& path, const SymbolStateSections& sections, unsigned long long order = 0);

// What a read of the file gives back; the lists hold JSON records with ISO time texts.
struct SymbolStateRead {
    bool exists = false;
    bool has_backtest = false;
    json::Document positions;      // array (empty when missing, bad or damaged)
    // The pending orders, absent in a file saved without them (or unreadable there).
    std::optional<json::Document> pending_orders;
    json::Document trade_history;  // array
    std::optional<json::Document> indicators;  // full load only
    std::optional<json::Document> objects;     // full load only
    bool has_account = false;
    // Set in order; the first failure leaves the rest absent.
    std::optional<json::Document> funding_history;
    std::optional<double> account_balance;
    std::optional<double> peak_balance;
    std::optional<double> max_drawdown;
    // Absent as well in a file saved before they were kept there.
    std::optional<double> total_profit;
    std::optional<double> total_deposited;
    std::optional<double> total_withdrawn;
    // The figure under ACCOUNT_FIGURE_KEYS[index].
    std::optional<double> figure(size_t index) const;
    // What the account lacked while its stop-out was held; empty in a file that holds nothing
    // back (or one saved before the hold was kept).
    std::vector<QString> stop_out_held_for;
    std::optional<json::Document> sessions;
    // What the read refused (a list, a section or a figure that could not be used, a list emptied
    // for one damaged record, a list or figure every save writes that a file with a sound save
    // mark lacks: cut off), in the order met; the file is noted to be kept aside, and the
    // sections it rejected are left out of the next rewrite.
    std::vector<RefusedValue> refused;
    bool records_dropped = false;  // something was refused
};

// Whether a symbol-state file as read held a session: its backtest state, which every save writes
// first, or no section at all (a file cut before it, which lacks everything a save writes).
bool holds_saved_session(const ini::IniFile& file);

// Reads the file at `path`. Fails with tessaro::Error ("<file>: line N: ...") for a file the INI
// reader rejects, before anything is taken from it. A file that holds no section at all (an empty
// one) reads as one cut after its backtest header: it lacks every list and figure a save writes.
SymbolStateRead read_symbol_state_file(const QString& path, bool full_load, bool safe_validate,
                                       double time_offset_hours);

// The reader's conversion of records: text under the eight record time keys becomes ISO text of
// the normalised time, moved except under `real_close_time`/`real_time`; unreadable text becomes
// null; blank text stays.
json::Value symbol_state_parse_times(const json::Value& value, double time_offset_hours, json::Allocator& allocator);
// Sessions: `start`/`end` texts that are ISO 8601 become their ISO form; others stay; no offset.
json::Value symbol_state_session_times(const json::Value& value, json::Allocator& allocator);
// Whether a record has one of `keys` present with null.
bool record_damaged(const json::Value& record, std::initializer_list<std::string_view> keys);

}  // namespace tessaro
