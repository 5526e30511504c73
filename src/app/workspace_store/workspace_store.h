#pragma once
// The workspace store: the one writer and reader of a data file's workspace. On save it takes a
// snapshot from each part of the session (the desk's account, the window's charts, layout,
// replay clock and practice sessions) and writes them as one payload; on restore it hands each
// owner its part back through the owner's named operations, in the restore's order
// (docs/architecture.md, "Restore order"). It writes no owner's state itself; it owns only
// whether the workspace has changed since its last save, whether a save is under way and the
// mark of the account each save writes.

#include "app/workspace_store/account_lacks.h"
#include "app/workspace_store/session_save.h"
#include "app/workspace_store/workspace_host.h"
#include "persistence/save_mark.h"
#include "support/datetime.h"
#include "support/json.h"
#include "support/refused_value.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tessaro {

class TradingDesk;
struct SymbolStateRead;

// Where a restore resumes and how its saved times are read: the replay anchor, the hours every
// saved time is moved by (0, 5 or -5) and the timeframe the master opens in.
struct RestorePoint {
    std::optional<DateTime> anchor = std::nullopt;
    double time_offset_hours = 0.0;
    QString timeframe;
    // The per-file state holds a later account than the workspace: its account, replay time and
    // time display are restored, and the workspace's account is not put over them.
    bool account_from_state = false;
};

// What the restore reads besides the workspace: the symbol-state file's `[BacktestState]`
// values (absent when the file or the section is missing) and the current time display.
struct SavedSymbolState {
    QString last_current_time;
    QString display_vietnam_time_at_save;  // as stored; missing counts as "false"
    QString last_timeframe;
    QString save_mark = QString();  // as stored; empty in a file saved before the marks
};

// The account as one stored file of a data file holds it, for the restore of the other file: a
// record or figure refused in the file the restore takes comes from here when this file holds it
// sound, as this file last saved it.
struct StoredAccount {
    QString path;  // the file, as the trader is told of it
    // An object of the lists the file holds ("positions", "trade_history", "funding_history",
    // "pending_orders"), their times converted as the restore converts them.
    json::Document lists;
    // The figures that may stand, by key.
    std::map<QString, double> figures;
    // What the file's copy refused (its account, its save mark and its replay speed), so that it
    // is kept aside before a save writes over it.
    std::vector<RefusedValue> refused;

    const json::Value* list(const char* key) const;
    std::optional<double> figure(const QString& key) const;
};

class WorkspaceStore {
public:
    WorkspaceStore(TradingDesk& desk, WorkspaceHost& host);
    WorkspaceStore(const WorkspaceStore&) = delete;
    WorkspaceStore& operator=(const WorkspaceStore&) = delete;

    // The desk's account as it stands (its records read under the engine's lock, the master
    // chart's pending orders beside them) with its save mark, for the files of one save.
    std::shared_ptr<const AccountCopy> copy_account();
    // What the workspace file at `path` is written from, with `account`, its content numbered in
    // the order of the saves; it becomes the `.backup` of the next write at most once per autosave
    // interval. Absent when no file is open.
    std::optional<WorkspaceCopy> capture(const QString& path, bool clean_shutdown,
                                         std::shared_ptr<const AccountCopy> account);

    // Writes the workspace file at `path` at once (see write_workspace_file). False, with nothing
    // written, while another save is under way or when there is nothing to save. Fails with
    // tessaro::Error when the file cannot be written; the previous file then stays whole and the
    // workspace stays changed, so the next save tries again.
    bool save(const QString& path, bool clean_shutdown);
    // A copy taken by capture() was written: the workspace counts as unchanged unless it changed
    // after the copy was taken.
    void saved(const WorkspaceCopy& copy);

    bool dirty() const { return _changes != _saved_changes; }
    bool saving() const { return _saving; }
    // Something the workspace holds has changed since the last save.
    void mark_dirty() { ++_changes; }

    // The mark of the account as it stands, for the files a save writes: a new one (next_save_mark:
    // after every mark given or restored before, the wall clock's microseconds where they are
    // after it, never a mark the reader refuses), once the desk has announced a change since the
    // last; the same one while nothing changed, so that two files written from the same account
    // carry the same mark.
    long long save_mark();
    // The replay landed on a start point the trader did not choose (a challenge's, a level's),
    // which the files carry as the account's own point: the next save takes a new mark, as after
    // a change the desk announced, so that a kill between its two files leaves the one that holds
    // the point the later.
    void start_point_landed() { _account_moved = true; }
    // A mark read from a restored file: the marks given later are after it (save_mark_after).
    void saw_save_mark(long long mark);

    // Where a restore of the host's file resumes, from the file's workspace (which wins where it
    // holds a value) and its symbol-state values, with the current time display.
    static RestorePoint restore_point(const json::Value* workspace, const std::optional<SavedSymbolState>& state,
                                      bool display_vietnam_time_now);
    // The save marks of the two files; none where a file holds none (saved before the marks).
    static StoredSaveMark workspace_save_mark(const json::Value* workspace);
    static StoredSaveMark state_save_mark(const std::optional<SavedSymbolState>& state);
    // The replay speed the workspace saved, as the restore takes it: absent where it holds none or
    // refuses it. Null, false, 0 and an empty text read as 1; a number, or a text holding one, is
    // cut toward zero. A value that is no finite number is refused: `refused`, when given, names it.
    static std::optional<long long> saved_replay_speed(const json::Value* workspace,
                                                       std::optional<RefusedValue>* refused = nullptr);
    // The workspace's account as the other file's restore may take from it, its times moved by
    // `time_offset_hours`; `path` names the file read.
    static StoredAccount stored_account(const json::Value* workspace, double time_offset_hours, const QString& path);

    // What the account step did: the values it refused, for the window to keep the file aside
    // and tell, and the parts of the account it put back over the symbol-state file's, named as
    // that file's reader names them ("positions", "trade_history", "pending_orders",
    // "funding_history", a figure's key, "sessions"), so that what the symbol-state file lacked
    // and the workspace gave back is not told as missing.
    struct RestoredAccount {
        std::vector<RefusedValue> refused;
        QStringList put_back;
        // The stop-out's hold of the account it put back (empty: the file holds nothing back);
        // none when it put back no account, or when its hold key could not be read (refused).
        std::optional<std::vector<QString>> hold;
    };

    // The restore's account step: the workspace's account goes to the desk (only the lists and
    // figures it holds replace those the symbol-state file restored; the figures stop at the
    // first one that is no finite number), its pending orders to the master chart and a non-empty
    // list of practice sessions to the window. Times move by `time_offset_hours`. A record that
    // holds no finite number, or a number out of range, where a number is kept is left out of its
    // list (each record kind's refused_number), and so is a figure that cannot be used, unless
    // `other` (the symbol-state file's account) holds it sound: then its copy comes back instead.
    // A save mark that is none is refused as well, and so is a replay speed that is no number. The
    // hold the account was saved with is handed back, not set: what the stop-out is held for is
    // decided from both files (account_lacks).
    RestoredAccount restore_account(const json::Value* workspace, double time_offset_hours,
                                    const StoredAccount* other = nullptr);

    // This per-file state's account as the workspace's restore may take from it; `path` names the
    // file read.
    static StoredAccount stored_account(const SymbolStateRead& read, const QString& path);

    // The restore's account step for the per-file state `read` from `path`: its open positions and
    // closed trades go to the desk, its pending orders to the master chart, its funding and figures
    // to the desk when it has an account section and its practice sessions to the window. A record
    // or figure it refused comes from `other` (the workspace's account) where that holds it sound.
    // The figures go in order (ACCOUNT_FIGURE_KEYS): the first that neither file can give ends
    // them, as does one taken together with the balance that the file lacks; a total the file does
    // not hold stays as it is. Returns what the file refused, what it put back and the hold it was
    // saved with, for account_lacks. A file without its backtest state puts nothing back.
    RestoredFile restore_state_account(const SymbolStateRead& read, const QString& path,
                                       const StoredAccount* other = nullptr);

private:
    TradingDesk& _desk;
    WorkspaceHost& _host;
    // Changes counted, and the count the last written save held: dirty until one is written.
    long long _changes = 1;
    long long _saved_changes = 0;
    bool _saving = false;
    // When each workspace file becomes its backup; shared with the copies the writer thread writes.
    const std::shared_ptr<BackupPace> _backup_pace = std::make_shared<BackupPace>(WORKSPACE_AUTOSAVE_MS / 1000.0);
    // Context of the desk's announcements, which make the next save take a new mark.
    QObject _desk_changes;
    // The last mark given or restored; none before the first.
    std::optional<long long> _save_mark;
    bool _account_moved = true;
};

}  // namespace tessaro
