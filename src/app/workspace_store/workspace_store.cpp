/*
 * Turns the desk's account and the window's session into a workspace file, and puts either that
 * file or the per-file state back into them. On the way out, copy_account() takes the account,
 * capture() joins it to what the host reports, and save() writes the result. On the way in,
 * restore_point() compares the save marks to tell which file holds the later account, and
 * restore_account() or restore_state_account() then applies one, with the other file's
 * StoredAccount standing in for values that are refused. Refused values are collected for the
 * caller rather than ending the whole restore.
 */
#include "app/workspace_store/workspace_store.h"

#include "chart/pending_order.h"
#include "persistence/file_write.h"
#include "persistence/runtime_state.h"
#include "persistence/stop_out_hold.h"
#include "persistence/symbol_state.h"
#include "persistence/workspace_file.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "support/clock.h"
#include "support/time_utils.h"
#include "support/variant_json.h"
#include "trading/records.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace tessaro {

namespace {

// The session lists: date-times as ISO text, unknown kinds as their text.
const VariantWriteOptions SESSION_WRITE = {.string_lists = true, .unsigned_64 = true, .times = true};

// The gate before json::find, which is called here on objects only. A null pointer, a value of
// another kind and an empty object all count as nothing stored.
bool non_empty_object(const json::Value* v) { return v && v->IsObject() && v->MemberCount() > 0; }

// A figure of the account: null and false give 0.0, true 1.0; a number or a text holding one
// must be finite. Absent when it is not.
std::optional<double> finite_figure(const json::Value& v) {
    if (v.IsNull() || v.IsFalse()) return 0.0;
    if (v.IsTrue()) return 1.0;
    // The NaN start value refuses the kinds that no branch handles: an array or an object leaves
    // it in place and fails the finite check below.
    double d = std::numeric_limits<double>::quiet_NaN();
    if (v.IsNumber()) {
        d = v.GetDouble();
    } else if (v.IsString()) {
        bool ok = false;
        d = json::to_qstring(v).trimmed().toDouble(&ok);
        if (!ok) return std::nullopt;
    }
    // This also catches texts that parse but are no usable amount: Qt reads "inf" and "nan" as
    // numbers, so ok alone does not keep them out. A text such as " 12.5 " is trimmed and gives
    // 12.5.
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

// A figure as the restore takes it (finite_figure, then the account's range rules), or why not.
std::optional<double> account_figure(const char* key, const json::Value& v, std::optional<RefusedValue::Why>* why) {
    const std::optional<double> figure = finite_figure(v);
    if (!figure) {
        *why = RefusedValue::Why::not_finite;
        return std::nullopt;
    }
    *why = refused_account_figure(key, *figure);
    // *why is written on every path, so it is empty exactly when a figure is returned. Callers can
    // test either one.
    if (*why) return std::nullopt;
    return figure;
}

// The desk's figures in the order of ACCOUNT_FIGURE_KEYS.
constexpr std::array<std::optional<double> TradingDesk::BalanceFigures::*, ACCOUNT_FIGURE_KEYS.size()> DESK_FIGURES = {
    &TradingDesk::BalanceFigures::account_balance, &TradingDesk::BalanceFigures::peak_balance,
    &TradingDesk::BalanceFigures::max_drawdown,    &TradingDesk::BalanceFigures::total_profit,
    &TradingDesk::BalanceFigures::total_deposited, &TradingDesk::BalanceFigures::total_withdrawn};

// The practice sessions of the per-file state: `start` and `end` read back as times.
constexpr std::string_view SESSION_TIME_KEYS[] = {"start", "end"};
const VariantReadOptions SESSION_READ = {.time_keys = SESSION_TIME_KEYS};

// Ties a list of the account to the check that refuses a record's numbers and to the way a record
// is matched with its copy in the other file.
struct AccountList {
    const char* key;
    RefusedNumberCheck check;
    RecordMatch match;
};
// Both restores look a list up here by key and use the entry without testing that it was found, so
// every list name they pass must have a row. The keys are also the member names in the workspace's
// account object.
const AccountList ACCOUNT_LISTS[] = {
    {"positions", &PositionRecord::refused_number, RecordMatch::trade_id},
    {"pending_orders", &PendingOrder::refused_number, RecordMatch::all_keys},
    {"trade_history", &ClosedTradeRecord::refused_number, RecordMatch::trade_id},
    {"funding_history", &FundingRecord::refused_number, RecordMatch::funding_entry},
};

// A stored session record as the window keeps it: texts, flags and numbers as they are, anything
// else as an empty value.
QVariantMap session_record(const json::Value& item) {
    // The whole-number test comes before the general one because IsNumber() is true for whole
    // numbers too: 5 is kept as a qlonglong and 5.5 as a double. An unsigned number too large for
    // 64 signed bits falls through to double.
    QVariantMap record;
    for (const auto& member : item.GetObject()) {
        const QString key = QString::fromUtf8(member.name.GetString(), int(member.name.GetStringLength()));
        const json::Value& v = member.value;
        if (v.IsString())
            record.insert(key, json::to_qstring(v));
        else if (v.IsBool())
            record.insert(key, v.GetBool());
        else if (v.IsInt64())
            record.insert(key, qlonglong(v.GetInt64()));
        else if (v.IsNumber())
            record.insert(key, v.GetDouble());
        else
            record.insert(key, QVariant());
    }
    return record;
}

// What the workspace refuses beside its account: a save mark that is none, a replay speed that
// is no number.
void refuse_outside_account(const json::Value* workspace, std::vector<RefusedValue>& refused) {
    if (const std::optional<RefusedValue> mark = WorkspaceStore::workspace_save_mark(workspace).refused)
        refused.push_back(*mark);
    // Only the refusal is wanted, so the speed itself is dropped. A workspace without a speed adds
    // nothing to the list.
    std::optional<RefusedValue> speed;
    (void)WorkspaceStore::saved_replay_speed(workspace, &speed);
    if (speed) refused.push_back(*speed);
}

// The hours to add to a saved time so that it reads right under the present display. Equal
// settings give 0.0; switching the display on adds the shift and switching it off takes it away.
double vietnam_offset(bool saved_on, bool now_on) {
    if (saved_on == now_on) return 0.0;
    return now_on ? VIETNAM_TIME_SHIFT_HOURS : -VIETNAM_TIME_SHIFT_HOURS;
}

}  // namespace

// Any announced change of the desk's account only sets a flag. The mark is made when save_mark()
// is next asked for, so ten announcements between two saves cost one new mark, not ten.
WorkspaceStore::WorkspaceStore(TradingDesk& desk, WorkspaceHost& host) : _desk(desk), _host(host) {
    const auto moved = [this] { _account_moved = true; };
    // _desk_changes is the context object of each connection, so Qt drops them when it is
    // destroyed and the lambda's captured pointer is not used after that.
    QObject::connect(&desk, &TradingDesk::positions_changed, &_desk_changes, moved);
    QObject::connect(&desk, &TradingDesk::trader_changed, &_desk_changes, moved);
    for (auto announcement : {&TradingDesk::history_changed, &TradingDesk::funding_changed,
                              &TradingDesk::account_changed, &TradingDesk::pending_orders_changed,
                              &TradingDesk::stop_out_hold_changed})
        QObject::connect(&desk, announcement, &_desk_changes, moved);
}

// Gives the mark of the account as it stands. A new one is made only if the desk moved since the
// last call; otherwise two saves of an unchanged account carry the same mark, which
// restore_point() treats as equal files. With the flag clear a mark must already be there, because
// it is dereferenced without a test.
long long WorkspaceStore::save_mark() {
    if (_account_moved) {
        // The previous mark goes in beside the clock, so the next mark is derived from both and
        // not from the time alone.
        _save_mark = next_save_mark(_save_mark, program_clock().now().micros());
        _account_moved = false;
    }
    return *_save_mark;
}

// Takes over a mark found elsewhere, but only forwards: an earlier one leaves the held mark as it
// is. The moved flag is not touched, so a change still waiting gets its own mark at the next
// save_mark().
void WorkspaceStore::saw_save_mark(long long mark) {
    if (!_save_mark || save_mark_after(mark, *_save_mark)) _save_mark = mark;
}

StoredSaveMark WorkspaceStore::workspace_save_mark(const json::Value* workspace) {
    return read_save_mark(non_empty_object(workspace) ? json::find(*workspace, "save_mark") : nullptr);
}

StoredSaveMark WorkspaceStore::state_save_mark(const std::optional<SavedSymbolState>& state) {
    // No state gives neither a mark nor a refusal, which differs from a state whose mark cannot be
    // read.
    if (!state) return {};
    return read_save_mark(std::optional<QString>(state->save_mark));
}

// Three outcomes: absent without a refusal when no speed is stored, absent with one when the
// stored value is no finite number, and a whole number otherwise. A null refused pointer is
// allowed and drops the reason.
std::optional<long long> WorkspaceStore::saved_replay_speed(const json::Value* workspace,
                                                            std::optional<RefusedValue>* refused) {
    const json::Value* replay = non_empty_object(workspace) ? json::find(*workspace, "replay") : nullptr;
    const json::Value* stored = replay && replay->IsObject() ? json::find(*replay, "speed") : nullptr;
    if (!stored) return std::nullopt;
    // A stored zero, null or false means normal speed and is not an error, so it is answered
    // before the number is read.
    if (!json_truthy(*stored)) return 1;
    const std::optional<double> speed = finite_figure(*stored);
    if (!speed) {
        if (refused) *refused = RefusedValue{QStringLiteral("replay.speed"), RefusedValue::Why::not_finite, refused_value_text(*stored)};
        return std::nullopt;
    }
    // Any speed is clamped to the slider's range later; this keeps the cut inside a whole number.
    constexpr double WHOLE_RANGE = 9e18;
    // Clamping comes before the cast because converting a double outside the range of long long is
    // undefined. A stored 2.9 gives 2, -2.9 gives -2, and 1e30 is first brought down to 9e18,
    // which still fits.
    return static_cast<long long>(std::trunc(std::clamp(*speed, -WHOLE_RANGE, WHOLE_RANGE)));
}

// The pointer leads into this object's own document, so it is good only while the StoredAccount
// lives and its lists are unchanged. A missing list and a member that is no array both give null.
const json::Value* StoredAccount::list(const char* key) const {
    const json::Value* v = lists.IsObject() ? json::find(lists, key) : nullptr;
    return v && v->IsArray() ? v : nullptr;
}

std::optional<double> StoredAccount::figure(const QString& key) const {
    const auto it = figures.find(key);
    if (it == figures.end()) return std::nullopt;
    return it->second;
}

// Reads the workspace's account without touching the desk, to serve as the other file of
// restore_state_account(). Times are moved by the offset here, since that restore hands the lists
// on without shifting them.
StoredAccount WorkspaceStore::stored_account(const json::Value* workspace, double time_offset_hours,
                                             const QString& path) {
    StoredAccount stored;
    stored.path = path;
    // A new document is null, and AddMember needs an object. Setting it first also lets list()
    // answer on a result that is returned early.
    stored.lists.SetObject();
    if (!non_empty_object(workspace)) return stored;
    json::Allocator& a = stored.lists.GetAllocator();
    refuse_outside_account(workspace, stored.refused);
    const json::Value* account = json::find(*workspace, "account");
    if (!non_empty_object(account)) return stored;
    try {
        for (const AccountList& list : ACCOUNT_LISTS) {
            const json::Value* v = json::find(*account, list.key);
            if (!v || !v->IsArray()) continue;
            json::Value converted = workspace_record_times(*v, time_offset_hours, a);
            // The filtered result is discarded and the call is made for the refusals it reports.
            // The list kept below is the whole converted one. The check has to come before
            // AddMember, which moves the value out and leaves converted null.
            json::Document scratch;
            (void)finite_records(converted, QStringLiteral("account.") + QString::fromLatin1(list.key), list.check,
                                 scratch.GetAllocator(), stored.refused);
            stored.lists.AddMember(rapidjson::StringRef(list.key), converted, a);
        }
        for (const char* key : ACCOUNT_FIGURE_KEYS) {
            const json::Value* v = json::find(*account, key);
            // A figure the account lacks is neither stored nor refused. A stored null is
            // different: account_figure() reads it as 0.0 and then applies the range rules.
            if (!v) continue;
            std::optional<RefusedValue::Why> why;
            if (const std::optional<double> figure = account_figure(key, *v, &why))
                stored.figures[QString::fromLatin1(key)] = *figure;
            else
                stored.refused.push_back({QStringLiteral("account.") + QString::fromLatin1(key), *why, refused_value_text(*v)});
        }
    } catch (const std::exception& e) {
        // What was gathered before the failure is still returned, so the lists and figures already
        // read can stand in.
        write_core_line(QStringLiteral("Session restore: the workspace account could not stand in (%1)").arg(QString::fromUtf8(e.what())));
    }
    return stored;
}

// Takes a copy that shares nothing changeable with the desk, so that it can be written while the
// session goes on. The result is const and shared, which lets capture() pass it along without
// copying the records again.
std::shared_ptr<const AccountCopy> WorkspaceStore::copy_account() {
    auto account = std::make_shared<AccountCopy>();
    const TradingSystem& ts = _desk.engine();
    {
        // One lock spans the three lists, so a thread that changes them under the same lock cannot
        // slip in between and leave, say, a closed trade in both the positions and the history.
        const std::lock_guard lock(ts.positions_lock);
        account->positions = ts.positions();
        account->trade_history = ts.trade_history();
        account->funding_history = ts.funding_history();
    }
    json::Document pending;
    if (std::optional<json::Value> orders = _host.pending_orders(pending.GetAllocator())) {
        // The host built its value in this document's allocator. Copying it into the document and
        // moving the document into the account keeps the memory with the values. Without a master
        // the field stays unset, which is distinct from an empty list of orders.
        pending.CopyFrom(*orders, pending.GetAllocator());
        account->pending_orders = std::move(pending);
    }
    account->account_balance = ts.account_balance;
    account->peak_balance = ts.peak_balance;
    account->max_drawdown = ts.max_drawdown;
    account->total_profit = ts.total_profit;
    account->total_deposited = ts.total_deposited;
    account->total_withdrawn = ts.total_withdrawn;
    account->stop_out_held_for = _desk.stop_out_held_for();
    // Asking for the mark settles the moved flag, so taking a copy changes the store. The mark
    // describes the account just copied and travels with it.
    account->save_mark = save_mark();
    return account;
}

// Gathers everything a write needs, so that writing can go on from the copy alone without asking
// the host again. It gives nothing when no data file is open, since a workspace belongs to one.
std::optional<WorkspaceCopy> WorkspaceStore::capture(const QString& path, bool clean_shutdown,
                                                     std::shared_ptr<const AccountCopy> account) {
    const QString file = _host.workspace_file();
    if (file.isEmpty()) return std::nullopt;
    WorkspaceCopy copy;
    copy.path = path;
    copy.data_file = file;
    copy.clean_shutdown = clean_shutdown;
    copy.saved_at = program_clock().now();
    copy.display_vietnam_time_at_save = _host.display_vietnam_time_at_save();
    copy.replay = _host.replay();
    copy.active_chart_index = _host.active_chart_index();
    copy.charts = document_of([&](json::Allocator& a) { return _host.chart_entries(a); });
    copy.ui = document_of([&](json::Allocator& a) { return _host.ui_state(a); });
    copy.training_sessions = document_of(
        [&](json::Allocator& a) { return variant_to_json_value(QVariant(_host.training_sessions()), a, SESSION_WRITE); });
    copy.account = std::move(account);
    // The change count as of this copy. Changes made while the file is being written raise
    // _changes beyond it and so are not counted as saved.
    copy.changes = _changes;
    // The first save of a file makes no backup; after it, one per interval, decided by the write.
    copy.backup_pace = _backup_pace;
    // Each capture draws its own place in the order of writes, which the write is given along with
    // the text.
    copy.order = next_write_order();
    return copy;
}

bool WorkspaceStore::save(const QString& path, bool clean_shutdown) {
    // A save that is entered again while one is running gives up at once. False therefore means
    // either this or that no data file is open; a failed write throws instead.
    if (_saving) return false;
    _saving = true;
    bool written = false;
    try {
        const std::optional<WorkspaceCopy> copy = capture(path, clean_shutdown, copy_account());
        if (copy) {
            write_workspace_file(path, workspace_text(workspace_payload(*copy)),
                                 {.backup_pace = copy->backup_pace.get(), .order = copy->order});
            // Reached only when the write returned without throwing, so a failed save leaves the
            // changes counted as unsaved.
            saved(*copy);
            written = true;
        }
    } catch (...) {
        // The flag is cleared before the error goes on to the caller. Left set, it would make
        // every later save return false.
        _saving = false;
        throw;
    }
    _saving = false;
    return written;
}

// The maximum lets copies finish in any order: if the copy at change 7 is reported first and the
// one at change 5 after it, the count stays at 7.
void WorkspaceStore::saved(const WorkspaceCopy& copy) { _saved_changes = std::max(_saved_changes, copy.changes); }

// Finds the time, the timeframe and the time shift to restore with, and which file's account to
// take. The per-file state is read first as the fallback and the workspace then overrides it part
// by part. Either source may be missing, and a failure in one leaves what the other gave.
RestorePoint WorkspaceStore::restore_point(const json::Value* workspace, const std::optional<SavedSymbolState>& state,
                                           bool display_vietnam_time_now) {
    RestorePoint point;
    if (state) {
        if (!state->last_current_time.isEmpty()) {
            try {
                point.anchor = TimeUtils::normalize_time(state->last_current_time);
                // Only the text "true", in any case, counts as on; an empty or other text counts
                // as off. The workspace's flag below is treated differently when it is missing.
                const bool saved_on = state->display_vietnam_time_at_save.toLower() == QStringLiteral("true");
                point.time_offset_hours = vietnam_offset(saved_on, display_vietnam_time_now);
                if (point.anchor) point.anchor = shift_hours(*point.anchor, point.time_offset_hours);
            } catch (...) {
                log_caught_failure("WorkspaceStore::restore_point (saved anchor)");
                point.anchor.reset();
            }
        }
        point.timeframe = state->last_timeframe;
    }
    if (!non_empty_object(workspace)) return point;
    // A kill between the two files of a save leaves the per-file state newer than the workspace:
    // the later mark holds the account of the last save that was written. Without marks (files
    // saved before them), or with the same one, the workspace wins where it holds a value.
    // A mark that is none (damaged or edited by hand) counts as older than a sound one.
    point.account_from_state = later_save_mark(state_save_mark(state), workspace_save_mark(workspace));
    const json::Value& ws = *workspace;
    try {
        // The offset has to belong to the file whose account is restored. When the workspace wins,
        // the shift worked out from the state's display setting is dropped. The state's anchor,
        // already shifted, stays until the workspace offers a time of its own.
        if (!point.account_from_state) point.time_offset_hours = 0.0;
        const json::Value* replay = json::find(ws, "replay");
        const json::Value* current = replay && replay->IsObject() ? json::find(*replay, "current_time") : nullptr;
        if (!point.account_from_state && current && json_truthy(*current)) {
            // A time the typed reader cannot read is left out rather than passed on as text.
            const std::optional<DateTime> t =
                current->IsString() ? TimeUtils::normalize_time(json::to_qstring(*current)) : std::nullopt;
            if (t) {
                const json::Value* saved_flag = json::find(ws, "display_vietnam_time_at_save");
                // A workspace without the flag is read as saved with the Vietnam display on, so
                // its times are shifted only if that display is off now.
                const bool saved_on = saved_flag ? json_truthy(*saved_flag) : true;
                point.time_offset_hours = vietnam_offset(saved_on, display_vietnam_time_now);
                point.anchor = shift_hours(*t, point.time_offset_hours);
            }
        }
        const json::Value* chart_list = json::find(ws, "charts");
        // The timeframe comes from the first chart, which is the master, even when the account is
        // taken from the state. "M1" is used only when that chart has no usable timeframe and the
        // state gave none either.
        if (chart_list && chart_list->IsArray() && !chart_list->Empty()) {
            const json::Value& first = (*chart_list)[0];
            const json::Value* tf = first.IsObject() ? json::find(first, "timeframe") : nullptr;
            if (tf && tf->IsString())
                point.timeframe = json::to_qstring(*tf);
            else if (tf && tf->IsNumber())
                point.timeframe = QString::number(tf->GetDouble());
            else if (point.timeframe.isEmpty())
                point.timeframe = QStringLiteral("M1");
        }
    } catch (const std::exception& e) {
        write_core_line(QStringLiteral("Session restore, reading the workspace anchor: %1").arg(QString::fromUtf8(e.what())));
    }
    return point;
}

// Applies the workspace's account to the desk and host in a fixed order: lists, figures, stop-out
// hold, then practice sessions. The list and figure steps share one try block, so a failure there
// skips the rest of them but keeps what was already applied. `other` is the symbol-state copy to
// stand in and may be null.
WorkspaceStore::RestoredAccount WorkspaceStore::restore_account(const json::Value* workspace,
                                                                double time_offset_hours, const StoredAccount* other) {
    RestoredAccount restored;
    std::vector<RefusedValue>& refused = restored.refused;
    if (!non_empty_object(workspace)) return restored;
    refuse_outside_account(workspace, refused);
    const json::Value* account = json::find(*workspace, "account");
    if (non_empty_object(account)) {
        TradingDesk::BalanceFigures figures;
        try {
            json::Document scratch;
            json::Allocator& a = scratch.GetAllocator();
            // A record that holds a number no session books (none that is finite, or one out of
            // range) or a time that reads as no time stays out, unless the symbol-state file holds
            // it sound: then that copy comes back in its place. The rest of its list comes back.
            const auto finite = [&](const json::Value& list, const char* name, RefusedNumberCheck check) {
                // The name carries its prefix for the report of refusals, and the part after the
                // dot is the key: "account.positions" gives "positions". A name without a dot
                // would leave no pointer to step from.
                const char* key = std::strchr(name, '.') + 1;
                const AccountList* kind = std::find_if(std::begin(ACCOUNT_LISTS), std::end(ACCOUNT_LISTS),
                                                       [&](const AccountList& l) { return std::strcmp(l.key, key) == 0; });
                return stood_in_records(workspace_record_times(list, time_offset_hours, a), QString::fromLatin1(name),
                                        check, kind->match, other ? other->list(key) : nullptr,
                                        other ? other->path : QString(), a, refused);
            };
            // Only lists the workspace holds replace those the symbol-state file restored.
            if (const json::Value* v = json::find(*account, "positions"); v && v->IsArray()) {
                // The records are built before the lock is taken, so the lock covers just the
                // replacement and a conversion that throws leaves the desk's positions as they
                // were.
                std::vector<PositionRecord> positions =
                    positions_from_json(finite(*v, "account.positions", &PositionRecord::refused_number));
                const std::lock_guard lock(_desk.engine().positions_lock);
                _desk.replace_positions(std::move(positions));
                restored.put_back << QStringLiteral("positions");
            }
            if (const json::Value* v = json::find(*account, "pending_orders"); v && v->IsArray()) {
                _host.restore_pending_orders(finite(*v, "account.pending_orders", &PendingOrder::refused_number),
                                             "workspace");
                restored.put_back << QStringLiteral("pending_orders");
            }
            if (const json::Value* v = json::find(*account, "trade_history"); v && v->IsArray()) {
                std::vector<ClosedTradeRecord> trades =
                    trades_from_json(finite(*v, "account.trade_history", &ClosedTradeRecord::refused_number));
                normalise_records(trades);
                const std::lock_guard lock(_desk.engine().positions_lock);
                _desk.replace_trade_history(std::move(trades));
                restored.put_back << QStringLiteral("trade_history");
            }
            if (const json::Value* v = json::find(*account, "funding_history"); v && v->IsArray()) {
                std::vector<FundingRecord> funding =
                    funding_from_json(finite(*v, "account.funding_history", &FundingRecord::refused_number));
                normalise_records(funding);
                _desk.replace_funding_history(std::move(funding));
                restored.put_back << QStringLiteral("funding_history");
            }
            // The figures stop at the first one that cannot be used and that the symbol-state file
            // does not hold sound.
            for (size_t i = 0; i < ACCOUNT_FIGURE_KEYS.size(); ++i) {
                const char* key = ACCOUNT_FIGURE_KEYS[i];
                std::optional<double>* target = &(figures.*DESK_FIGURES[i]);
                const json::Value* v = json::find(*account, key);
                if (!v) continue;
                std::optional<RefusedValue::Why> why;
                *target = account_figure(key, *v, &why);
                RefusedValue value{QStringLiteral("account.") + QString::fromLatin1(key), why.value_or(RefusedValue::Why::not_finite),
                                   refused_value_text(*v)};
                if (!*target && other) {
                    *target = other->figure(QString::fromLatin1(key));
                    if (*target) value.stood_in_from = other->path;
                }
                if (why) refused.push_back(value);
                if (*target) {
                    restored.put_back << QString::fromLatin1(key);
                    continue;
                }
                break;
            }
        } catch (const std::exception& e) {
            write_core_line(QStringLiteral("Session restore: workspace account stopped at %1").arg(QString::fromUtf8(e.what())));
        }
        // The figures read before one that failed are put back all the same.
        _desk.restore_balance(figures);
        // The hold goes with the account this file put back; a file without it holds nothing back.
        restored.hold.emplace();
        if (const json::Value* v = json::find(*account, STOP_OUT_HOLD_KEY)) {
            if (std::optional<std::vector<QString>> parts = stop_out_hold_parts(*v)) {
                restored.hold = std::move(*parts);
            } else {
                // Absent tells the caller that the hold could not be read. The empty list set
                // above means something else: the account was put back and nothing is held.
                restored.hold.reset();
                refused.push_back({QStringLiteral("account.") + QString::fromLatin1(STOP_OUT_HOLD_KEY),
                                   RefusedValue::Why::unreadable, refused_value_text(*v)});
            }
        }
    }
    try {
        const json::Value* sessions = json::find(*workspace, "training_sessions");
        if (sessions && sessions->IsArray() && !sessions->Empty()) {
            json::Document converted;
            // The offset is 0.0, so session times are read as written and do not move with the
            // account's times. The parsed values live in the allocator of `converted`, which must
            // outlast the loop.
            const json::Value parsed = workspace_parse_times(*sessions, 0.0, converted.GetAllocator());
            QVariantList list;
            for (const json::Value& item : parsed.GetArray())
                if (item.IsObject()) list.push_back(session_record(item));
            // When no entry is an object the host is not called, so the sessions it already has
            // stay in place.
            if (!list.isEmpty()) {
                _host.restore_training_sessions(list);
                restored.put_back << QStringLiteral("sessions");
            }
        }
    } catch (...) {
        write_core_line(QStringLiteral("Session restore: workspace training sessions were not applied"));
    }
    return restored;
}

StoredAccount WorkspaceStore::stored_account(const SymbolStateRead& read, const QString& path) {
    StoredAccount stored;
    stored.path = path;
    stored.lists.SetObject();
    json::Allocator& a = stored.lists.GetAllocator();
    const auto add = [&](const char* key, const json::Value* list) {
        if (list && list->IsArray()) stored.lists.AddMember(rapidjson::StringRef(key), json::Value(*list, a), a);
    };
    add("positions", &read.positions);
    add("trade_history", &read.trade_history);
    add("pending_orders", read.pending_orders ? &*read.pending_orders : nullptr);
    add("funding_history", read.funding_history ? &*read.funding_history : nullptr);
    if (read.has_account)
        for (size_t i = 0; i < ACCOUNT_FIGURE_KEYS.size(); ++i)
            if (const std::optional<double> figure = read.figure(i))
                stored.figures[QString::fromLatin1(ACCOUNT_FIGURE_KEYS[i])] = *figure;
    return stored;
}

RestoredFile WorkspaceStore::restore_state_account(const SymbolStateRead& read, const QString& path,
                                                   const StoredAccount* other) {
    RestoredFile gave;
    gave.path = path;
    gave.refused = read.refused;
    // Nothing is restored from a file without its backtest state.
    if (!read.has_backtest) return gave;
    std::vector<RefusedValue>& refused = gave.refused;
    json::Document scratch;
    json::Allocator& a = scratch.GetAllocator();
    // A record that holds a number no session books where a number is kept, or a time that reads
    // as no time, stays out, unless the workspace file holds it sound: then that copy comes back
    // in its place. The rest of its list comes back.
    const auto finite = [&](const json::Value& list, const char* key) {
        const AccountList* kind = std::find_if(std::begin(ACCOUNT_LISTS), std::end(ACCOUNT_LISTS),
                                               [&](const AccountList& l) { return std::strcmp(l.key, key) == 0; });
        return stood_in_records(list, QString::fromLatin1(key), kind->check, kind->match,
                                other ? other->list(key) : nullptr, other ? other->path : QString(), a, refused);
    };
    {
        const std::lock_guard lock(_desk.engine().positions_lock);
        std::vector<PositionRecord> positions;
        try {
            positions = positions_from_json(finite(read.positions, "positions"));
        } catch (...) {
            log_caught_failure("WorkspaceStore::restore_state_account (positions)");
        }
        // This runs after a failed conversion as well, and the desk then gets an empty list in
        // place of the positions it held before.
        _desk.replace_positions(std::move(positions));
        std::vector<ClosedTradeRecord> trades;
        try {
            trades = trades_from_json(finite(read.trade_history, "trade_history"));
            normalise_records(trades);
        } catch (...) {
            log_caught_failure("WorkspaceStore::restore_state_account (trade history)");
        }
        _desk.replace_trade_history(std::move(trades));
        gave.put_back << QStringLiteral("positions") << QStringLiteral("trade_history");
    }
    if (read.pending_orders) {
        _host.restore_pending_orders(finite(*read.pending_orders, "pending_orders"), "symbol state");
        gave.put_back << QStringLiteral("pending_orders");
    }
    if (read.has_account) {
        // The figures taken before one that fails are put back all the same.
        TradingDesk::BalanceFigures figures;
        try {
            if (read.funding_history) {
                std::vector<FundingRecord> funding = funding_from_json(finite(*read.funding_history, "funding_history"));
                normalise_records(funding);
                _desk.replace_funding_history(std::move(funding));
                gave.put_back << QStringLiteral("funding_history");
            }
            // In order; one refused that the workspace does not hold sound ends them, and so does
            // one taken together with the balance that the file lacks. A total the file does not
            // hold stays as it is.
            for (size_t i = 0; i < ACCOUNT_FIGURE_KEYS.size(); ++i) {
                std::optional<double>& target = figures.*DESK_FIGURES[i];
                // A figure that was read is taken at once. What follows handles absent ones only,
                // where the file either lacks the figure or had it refused.
                if ((target = read.figure(i))) continue;
                const QString key = QString::fromLatin1(ACCOUNT_FIGURE_KEYS[i]);
                const auto refusal = std::find_if(refused.begin(), refused.end(),
                                                  [&](const RefusedValue& value) { return value.where == key; });
                if (refusal == refused.end() && i >= FIGURES_TAKEN_TOGETHER) continue;
                if (const std::optional<double> stand_in = other ? other->figure(key) : std::nullopt;
                    stand_in && refusal != refused.end()) {
                    target = stand_in;
                    refusal->stood_in_from = other->path;
                    continue;
                }
                // Ends the loop through the catch below, and the figures set so far are kept. With
                // the first figure read and the second refused, a sound second figure in the
                // workspace lets the loop go on; without one, only the first is put back.
                throw Error(key + QStringLiteral(" is missing or no number"));
            }
        } catch (...) {
            log_caught_failure("WorkspaceStore::restore_state_account (account figures)");
        }
        _desk.restore_balance(figures);
        for (size_t i = 0; i < ACCOUNT_FIGURE_KEYS.size(); ++i)
            if (figures.*DESK_FIGURES[i]) gave.put_back << QString::fromLatin1(ACCOUNT_FIGURE_KEYS[i]);
        // The hold goes with this account; one that could not be read is among the refused.
        const QString hold_key = QString::fromLatin1(STOP_OUT_HOLD_KEY);
        // A refused hold is left out of both the put-back list and saved_hold, so the caller does
        // not take it for an account with nothing held.
        if (std::none_of(refused.begin(), refused.end(), [&](const RefusedValue& value) { return value.where == hold_key; })) {
            gave.put_back << hold_key;
            gave.saved_hold = read.stop_out_held_for;
        }
    }
    // Sessions do not depend on the account part and come back even when the file has none. An
    // empty list is handed on too, unlike in restore_account().
    if (read.sessions) {
        _host.restore_training_sessions(variant_from_json(*read.sessions, SESSION_READ).toList());
        gave.put_back << QStringLiteral("sessions");
    }
    return gave;
}

}  // namespace tessaro
