#pragma once
// What an account a restore put back lacks, decided beside the restore from what each stored file
// of the data file gave: which refused values stood in a part of the account, which of those the
// other file put back, and which parts the stop-out is held for (those it measures, and what the
// saved hold names). The window words the parts and hands the held ones to the desk.

#include "support/refused_value.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tessaro {

// One stored file as the restore read it.
struct RestoredFile {
    QString path;
    // Nothing of it could be read (a per-file state the INI reader rejects, a workspace file and
    // its backup that do not parse): none of its account came back.
    bool unreadable = false;
    // What its reader refused, in the order met ("positions[3].lot_size",
    // "account.funding_history[1].amount", "stop_out_held_for", "[Section]"); a value whose sound
    // copy came back from the other file has `stood_in_from` set.
    std::vector<RefusedValue> refused;
    // The keys whose values it put back on the account, as the per-file state's reader names
    // them ("positions", "pending_orders", "trade_history", "funding_history", a figure's key,
    // "sessions"), and STOP_OUT_HOLD_KEY when the hold came from it (its account section was
    // taken and its hold key, if any, could be read).
    QStringList put_back;
    // The parts its saved hold names; empty for a file that holds nothing back.
    std::vector<QString> saved_hold;
};

// The stored files of one restore, in the order they were put on the account: the per-file
// state, then the workspace file (or the backup read in its place) over it, unless the per-file
// state holds the later account.
struct RestoredFiles {
    std::optional<RestoredFile> state;
    std::optional<RestoredFile> workspace;
    bool account_from_state = false;
};

struct AccountLacks {
    // The parts of the account that did not come back, each once in the order met, named as the
    // stored files name them ("positions", "funding_history[1]", "pending_orders[2]", the first
    // figure of those missing, STOP_OUT_HOLD_UNKNOWN_PART for a hold that could not be read).
    std::vector<QString> missing;
    // The parts the stop-out is held for: the missing parts the stop-out and the balance measure
    // (not the pending orders) and those the saved hold names.
    std::vector<QString> held;
    // A missing part holds the stop-out: nothing is liquidated, called or locked before the
    // trader plays on.
    bool missing_held = false;
    // The balance shown is summed from a list that lacks a part (the closed trades, the funding).
    bool shown_balance_lacks = false;
    // The stored balance cannot stand beside the lists that came back: a list it counts lacks a
    // part, or the balance itself is missing (as this restore found, or as the saved hold names;
    // a hold that could not be read may name either).
    // The account's balance is then the lists' own.
    bool balance_from_lists = false;
    // Per file, the refused values to tell: every one the per-file state refused, those the
    // workspace put back with `stood_in_from` its path; every one the workspace refused, or, for
    // a workspace whose account was not taken, only what was no part of the account.
    std::vector<RefusedValue> state_told;
    std::vector<RefusedValue> workspace_told;
};

AccountLacks account_lacks(const RestoredFiles& files);

// A part of the account as the notices name it: the list and the record's place (from 1; none
// for the whole list), a figure, or the part a hold that could not be read stands for.
struct AccountPart {
    enum class Kind { positions, pending_orders, trade_history, funding_history, figure, unknown };
    Kind kind = Kind::unknown;
    std::optional<int> record;
    QString figure;  // for Kind::figure: its key
};
// The part `part` names ("funding_history[1]", "account_balance", STOP_OUT_HOLD_UNKNOWN_PART);
// none for what is no part of the account.
std::optional<AccountPart> account_part(const QString& part);
// The part of the account a refused value stood in ("account.funding_history[1].amount" gives
// "funding_history[1]"); empty for what is no part of the account (a session list, a chart's
// looks, a save mark, a section).
QString account_part_of(const RefusedValue& value);

}  // namespace tessaro
