#pragma once
// The workspace store: the one writer and reader of a data file's workspace. On save it takes a
// snapshot from each part of the session (the desk's account, the window's charts, layout,
// replay clock and practice sessions) and writes them as one payload; on restore it hands each
// owner its part back through the owner's named operations, in the restore's order
// (docs/architecture.md, "Restore order"). It writes no owner's state itself; it owns only
// whether the workspace has changed since its last save and whether a save is under way.

#include "app/workspace_store/workspace_host.h"
#include "support/datetime.h"
#include "support/json.h"
#include "support/refused_value.h"

#include <QString>

#include <optional>
#include <vector>

namespace tessaro {

class TradingDesk;

// Where a restore resumes and how its saved times are read: the replay anchor, the hours every
// saved time is moved by (0, 5 or -5) and the timeframe the master opens in.
struct RestorePoint {
    std::optional<DateTime> anchor = std::nullopt;
    double time_offset_hours = 0.0;
    QString timeframe;
};

// What the restore reads besides the workspace: the symbol-state file's `[BacktestState]`
// values (absent when the file or the section is missing) and the current time display.
struct SavedSymbolState {
    QString last_current_time;
    QString display_vietnam_time_at_save;  // as stored; missing counts as "false"
    QString last_timeframe;
};

class WorkspaceStore {
public:
    WorkspaceStore(TradingDesk& desk, WorkspaceHost& host);
    WorkspaceStore(const WorkspaceStore&) = delete;
    WorkspaceStore& operator=(const WorkspaceStore&) = delete;

    // The payload of the host's data file, its twelve keys in their stored order; absent when no
    // file is open.
    std::optional<json::Document> snapshot(bool clean_shutdown) const;

    // Writes the snapshot at `path` (see write_workspace_file). False, with nothing written, while
    // another save is under way or when there is nothing to save. Fails with tessaro::Error when
    // the file cannot be written; the previous file then stays whole and the workspace stays
    // changed, so the next save tries again.
    bool save(const QString& path, bool clean_shutdown);

    // The desk's record lists under their stored keys, the master chart's pending orders beside
    // the positions (the symbol-state file keeps the same lists).
    void add_account_lists(json::Value& target, json::Allocator& allocator) const;

    bool dirty() const { return _dirty; }
    bool saving() const { return _saving; }
    // Something the workspace holds has changed since the last save.
    void mark_dirty() { _dirty = true; }

    // Where a restore of the host's file resumes, from the file's workspace (which wins where it
    // holds a value) and its symbol-state values, with the current time display.
    static RestorePoint restore_point(const json::Value* workspace, const std::optional<SavedSymbolState>& state,
                                      bool display_vietnam_time_now);

    // The restore's account step: the workspace's account goes to the desk (only the lists and
    // figures it holds replace those the symbol-state file restored; the figures stop at the
    // first one that is no finite number), its pending orders to the master chart and a non-empty
    // list of practice sessions to the window. Times move by `time_offset_hours`. A record that
    // holds no finite number where a number is kept is left out of its list; what was refused
    // comes back, for the window to keep the file aside and tell.
    std::vector<RefusedValue> restore_account(const json::Value* workspace, double time_offset_hours);

private:
    TradingDesk& _desk;
    WorkspaceHost& _host;
    bool _dirty = true;
    bool _saving = false;
};

}  // namespace tessaro
