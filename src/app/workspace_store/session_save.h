#pragma once
// One save of a data file's state, in the two steps that let the writing leave the GUI thread:
// what the GUI thread copies (the desk's account as records and figures with its save mark, the
// workspace payload's window parts, the per-file state's values, each file with its path and the
// order of its content), and the writing of those copies, which any thread may do and which tells
// what became of each file.

#include "app/workspace_store/workspace_host.h"
#include "persistence/app_config.h"
#include "persistence/workspace_file.h"
#include "support/datetime.h"
#include "support/json.h"
#include "trading/records.h"

#include <QString>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace tessaro {

// A document holding the value `make` builds with the document's allocator.
template <typename Make>
json::Document document_of(Make make) {
    json::Document doc;
    static_cast<json::Value&>(doc) = make(doc.GetAllocator());
    return doc;
}

// The desk's account at the moment of a save.
struct AccountCopy {
    std::vector<PositionRecord> positions;
    std::optional<json::Document> pending_orders;  // the master chart's; absent without a master
    std::vector<ClosedTradeRecord> trade_history;
    std::vector<FundingRecord> funding_history;
    double account_balance = 0.0;
    double peak_balance = 0.0;
    double max_drawdown = 0.0;
    double total_profit = 0.0;
    double total_deposited = 0.0;
    double total_withdrawn = 0.0;
    // What the account lacks while its stop-out is held (TradingDesk::stop_out_held_for); written
    // only when not empty, so that a file without it reads as an account that holds nothing back.
    std::vector<QString> stop_out_held_for;
    long long save_mark = 0;  // WorkspaceStore::save_mark
};

// The account's record lists under their stored keys, the pending orders beside the positions
// (both files keep the same lists).
void add_account_lists(const AccountCopy& account, json::Value& target, json::Allocator& allocator);

// What the workspace file is written from.
struct WorkspaceCopy {
    QString path;       // the workspace file
    QString data_file;  // the data file it belongs to
    bool clean_shutdown = false;
    DateTime saved_at;
    bool display_vietnam_time_at_save = true;
    WorkspaceReplay replay;
    int active_chart_index = 0;
    json::Document charts;
    json::Document ui;
    json::Document training_sessions;
    std::shared_ptr<const AccountCopy> account;
    // When the file replaced becomes the `.backup`, decided by the write (null: at every write).
    std::shared_ptr<BackupPace> backup_pace;
    unsigned long long order = 0;  // next_write_order() when it was taken
    long long changes = 0;         // the store's count of changes it holds
};

// The payload of the workspace file, its thirteen keys in their stored order. Nothing that is no
// finite number is written into the account: a list or figure that holds one is left out (the
// open positions and the closed trades together, as one account), and the restore takes the
// per-file state's, whose writer kept what it held before.
json::Document workspace_payload(const WorkspaceCopy& copy);

// What the per-file state file is written from.
struct SymbolStateCopy {
    QString path;
    std::optional<DateTime> last_current_time;
    std::optional<bool> display_vietnam_time_at_save;
    QString last_timeframe = QStringLiteral("M1");
    QString last_file;
    std::shared_ptr<const AccountCopy> account;  // null without a trading engine
    bool has_active_chart = false;
    std::optional<json::Document> indicators;
    std::optional<json::Document> objects;
    std::optional<json::Document> sessions;
    bool write_empty_sessions = false;
    unsigned long long order = 0;
};

// What became of one file of a save.
struct FileSaveOutcome {
    enum class Kind {
        Saved,      // written whole
        Kept,       // written, a list that could not be encoded keeping the file's value (logged)
        Failed,     // not written, or written with part of the account kept: `cause` is told
        Overtaken,  // not put in place: a later save of the same file was
    };
    Kind kind = Kind::Saved;
    QString cause;
};

// Each writes its file and never fails: the outcome says what happened.
FileSaveOutcome write_workspace(const WorkspaceCopy& copy);
FileSaveOutcome write_symbol_state(const SymbolStateCopy& copy);
FileSaveOutcome write_settings(const SettingsFileCopy& copy);

// A copy written ahead of a save's own files (SessionSave::ahead).
using AheadCopy = std::variant<SettingsFileCopy, SymbolStateCopy>;

// One save. settings.ini and the per-file state go in the order in which a kill between the two
// leaves neither holding what the other lacks: after a close the per-file state first, so that
// the level never counts a close the restored history lacks; after a deposit or a withdrawal
// settings.ini first, so that a funding cycle, its limit and its cooldown never miss an entry the
// account holds. The workspace file last.
struct SessionSave {
    std::optional<SymbolStateCopy> symbol_state;
    std::optional<WorkspaceCopy> workspace;
    std::optional<SettingsFileCopy> settings;
    bool settings_first = false;
    // Older copies written before these, in this order: when a save of the other order takes the
    // place of a waiting one, the waiting one's first file is still written ahead of it, so each
    // keeps its order (the waiting one's second file is overtaken by the newer save's first).
    std::vector<AheadCopy> ahead;
};

// Puts `newer` in the place of `waiting`, the save that waits to be written, file by file, so that
// the files are written as both orders ask.
void take_newer_save(SessionSave& waiting, SessionSave newer);

// The save's last copy of the per-file state, the one whose content stands on disk once it is
// written; null when the save writes none.
const SymbolStateCopy* last_state_copy(const SessionSave& save);

struct SessionSaveOutcome {
    std::optional<FileSaveOutcome> symbol_state;
    std::optional<FileSaveOutcome> workspace;
    std::optional<FileSaveOutcome> settings;
};

}  // namespace tessaro
