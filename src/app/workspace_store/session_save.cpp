#include "app/workspace_store/session_save.h"

#include "chart/pending_order.h"
#include "persistence/runtime_state.h"
#include "persistence/stop_out_hold.h"
#include "persistence/symbol_state.h"
#include "persistence/workspace_file.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "support/refused_value.h"
#include "support/ui_text.h"
#include "trading/records.h"

#include <QFileInfo>

#include <cmath>
#include <exception>

namespace tessaro {

namespace {

json::Value time_or_null(const std::optional<DateTime>& t, json::Allocator& a) {
    return t ? json::make_string(t->isoformat(), a) : json::Value();
}

// Whether every number inside `v` is finite.
bool all_finite(const json::Value& v) {
    if (v.IsNumber()) return std::isfinite(v.GetDouble());
    if (v.IsArray()) {
        for (const json::Value& item : v.GetArray())
            if (!all_finite(item)) return false;
    } else if (v.IsObject()) {
        for (const auto& member : v.GetObject())
            if (!all_finite(member.value)) return false;
    }
    return true;
}

// Why the workspace's reader would refuse the value under `key` of the account: a number that is
// no finite number, or a record the check of its list's kind refuses; empty when it stands.
QString unwritable(const json::Value& account, const char* key, RefusedNumberCheck check = nullptr) {
    const json::Value* v = json::find(account, key);
    if (!v) return QString();
    if (!all_finite(*v)) return QString::fromUtf8("JSON: số không hữu hạn không được phép");
    if (const std::optional<RefusedValue> refused =
            check ? first_refused_record(*v, QString::fromLatin1(key), check) : std::nullopt)
        return refused_value_item(*refused);
    return QString();
}

// What the reader would refuse is left out (the positions and the closed trades together), so the
// per-file state's copy comes back in its place.
void leave_out_unreadable(json::Value& account) {
    const auto leave_out = [&](std::initializer_list<const char*> keys, const char* member, const QString& why) {
        for (const char* key : keys) account.EraseMember(key);
        log_caught_failure(member, std::make_exception_ptr(Error(why)));
    };
    QString why = unwritable(account, "positions", &PositionRecord::refused_number);
    if (why.isEmpty()) why = unwritable(account, "trade_history", &ClosedTradeRecord::refused_number);
    if (!why.isEmpty())
        leave_out({"positions", "trade_history"}, "writing the workspace account (positions and history)", why);
    const auto leave_out_if_unwritable = [&](const char* key, RefusedNumberCheck check) {
        if (const QString refused = unwritable(account, key, check); !refused.isEmpty())
            leave_out({key}, "writing the workspace account", refused);
    };
    leave_out_if_unwritable("pending_orders", &PendingOrder::refused_number);
    leave_out_if_unwritable("funding_history", &FundingRecord::refused_number);
    for (const char* key : ACCOUNT_FIGURE_KEYS) leave_out_if_unwritable(key, nullptr);
}

// A failed write, to report on the GUI thread with its cause.
FileSaveOutcome failure_to_report(const std::exception& e) {
    return {FileSaveOutcome::Kind::Failed, QString::fromUtf8(e.what())};
}

}  // namespace

void add_account_lists(const AccountCopy& account, json::Value& target, json::Allocator& a) {
    target.AddMember("positions", to_json(account.positions, a), a);
    if (account.pending_orders) target.AddMember("pending_orders", json::Value(*account.pending_orders, a), a);
    target.AddMember("trade_history", to_json(account.trade_history, a), a);
    target.AddMember("funding_history", to_json(account.funding_history, a), a);
}

json::Document workspace_payload(const WorkspaceCopy& copy) {
    json::Document doc;
    doc.SetObject();
    json::Allocator& a = doc.GetAllocator();
    doc.AddMember("schema_version", WORKSPACE_SCHEMA_VERSION, a);
    doc.AddMember("state_namespace", rapidjson::StringRef(RUNTIME_STATE_NAMESPACE), a);
    doc.AddMember("saved_at", json::make_string(copy.saved_at.isoformat(), a), a);
    doc.AddMember("clean_shutdown", copy.clean_shutdown, a);
    doc.AddMember("save_mark", json::Value(static_cast<int64_t>(copy.account ? copy.account->save_mark : 0)), a);
    doc.AddMember("file_name", json::make_string(QFileInfo(copy.data_file).fileName(), a), a);
    doc.AddMember("display_vietnam_time_at_save", copy.display_vietnam_time_at_save, a);
    json::Value replay(rapidjson::kObjectType);
    replay.AddMember("current_time", time_or_null(copy.replay.current_time, a), a);
    replay.AddMember("speed", copy.replay.speed != 0 ? copy.replay.speed : 1, a);
    replay.AddMember("is_running", copy.replay.is_running, a);
    doc.AddMember("replay", replay, a);
    doc.AddMember("active_chart_index", copy.active_chart_index, a);
    doc.AddMember("charts", json::Value(copy.charts, a), a);
    doc.AddMember("ui", json::Value(copy.ui, a), a);
    json::Value account(rapidjson::kObjectType);
    if (const AccountCopy* held = copy.account.get()) {
        add_account_lists(*held, account, a);
        account.AddMember("account_balance", held->account_balance, a);
        account.AddMember("peak_balance", held->peak_balance, a);
        account.AddMember("max_drawdown", held->max_drawdown, a);
        account.AddMember("total_profit", held->total_profit, a);
        account.AddMember("total_deposited", held->total_deposited, a);
        account.AddMember("total_withdrawn", held->total_withdrawn, a);
        if (!held->stop_out_held_for.empty())
            account.AddMember(rapidjson::StringRef(STOP_OUT_HOLD_KEY), stop_out_hold_json(held->stop_out_held_for, a), a);
        leave_out_unreadable(account);
    }
    doc.AddMember("account", account, a);
    doc.AddMember("training_sessions", json::Value(copy.training_sessions, a), a);
    return doc;
}

FileSaveOutcome write_workspace(const WorkspaceCopy& copy) {
    try {
        const bool written = write_workspace_file(copy.path, workspace_text(workspace_payload(copy)),
                                                  {.backup_pace = copy.backup_pace.get(), .order = copy.order});
        return {written ? FileSaveOutcome::Kind::Saved : FileSaveOutcome::Kind::Overtaken, {}};
    } catch (const std::exception& e) {
        // The previous file stays whole; the next save tries again.
        return failure_to_report(e);
    }
}

FileSaveOutcome write_symbol_state(const SymbolStateCopy& copy) {
    try {
        json::Document lists;
        lists.SetObject();
        json::Allocator& a = lists.GetAllocator();
        SymbolStateInput in;
        in.last_current_time = copy.last_current_time;
        in.display_vietnam_time_at_save = copy.display_vietnam_time_at_save;
        in.last_timeframe = copy.last_timeframe;
        in.last_file = copy.last_file;
        if (const AccountCopy* account = copy.account.get()) {
            add_account_lists(*account, lists, a);
            in.has_trading_engine = true;
            in.account_balance = account->account_balance;
            in.peak_balance = account->peak_balance;
            in.max_drawdown = account->max_drawdown;
            in.total_profit = account->total_profit;
            in.total_deposited = account->total_deposited;
            in.total_withdrawn = account->total_withdrawn;
            in.stop_out_held_for = account->stop_out_held_for;
            in.save_mark = account->save_mark;
        }
        in.has_active_chart = copy.has_active_chart;
        in.positions = json::find(lists, "positions");
        in.pending_orders = json::find(lists, "pending_orders");
        in.pending_order_check = &PendingOrder::refused_number;
        in.trade_history = json::find(lists, "trade_history");
        in.funding_history = json::find(lists, "funding_history");
        in.indicators = copy.indicators ? &*copy.indicators : nullptr;
        in.objects = copy.objects ? &*copy.objects : nullptr;
        in.sessions = copy.sessions ? &*copy.sessions : nullptr;
        in.write_empty_sessions = copy.write_empty_sessions;
        const SymbolStateSections sections = build_symbol_state_sections(in);
        if (!write_symbol_state_file(copy.path, sections, copy.order)) return {FileSaveOutcome::Kind::Overtaken, {}};
        // A list that could not be encoded kept its previous value on disk: the save is partial,
        // and the trader hears of it like of a failed save. Indicators, drawings and sessions
        // that kept theirs are only logged (the workspace file holds the charts' own).
        if (!sections.account_failure.isEmpty()) return {FileSaveOutcome::Kind::Failed, ui_data(sections.account_failure)};
        return {sections.partial() ? FileSaveOutcome::Kind::Kept : FileSaveOutcome::Kind::Saved, {}};
    } catch (const std::exception& e) {
        return failure_to_report(e);
    }
}

FileSaveOutcome write_settings(const SettingsFileCopy& copy) {
    try {
        return {write_settings_file(copy) ? FileSaveOutcome::Kind::Saved : FileSaveOutcome::Kind::Overtaken, {}};
    } catch (const std::exception& e) {
        // The previous file stays whole; the next save tries again.
        return failure_to_report(e);
    }
}

// ---- saves waiting to be written ----

namespace {

template <typename Part>
void take_newer_part(std::optional<Part>& waiting, std::optional<Part>& newer) {
    if (newer) waiting = std::move(newer);
}

// A save whose order matters: it writes both settings.ini and the per-file state.
bool writes_both(const SessionSave& save) { return save.settings && save.symbol_state; }

// Of two copies of one file in a row only the later is written: nothing of the other file lies
// between them.
void push_ahead(std::vector<AheadCopy>& ahead, AheadCopy copy) {
    if (!ahead.empty() && ahead.back().index() == copy.index())
        ahead.back() = std::move(copy);
    else
        ahead.push_back(std::move(copy));
}

}  // namespace

const SymbolStateCopy* last_state_copy(const SessionSave& save) {
    if (save.symbol_state) return &*save.symbol_state;
    const SymbolStateCopy* last = nullptr;
    for (const AheadCopy& copy : save.ahead)
        if (const auto* state = std::get_if<SymbolStateCopy>(&copy)) last = state;
    return last;
}

void take_newer_save(SessionSave& waiting, SessionSave newer) {
    for (AheadCopy& copy : newer.ahead) push_ahead(waiting.ahead, std::move(copy));
    if (writes_both(waiting) && writes_both(newer) && waiting.settings_first != newer.settings_first) {
        if (waiting.settings_first)
            push_ahead(waiting.ahead, std::move(*waiting.settings));
        else
            push_ahead(waiting.ahead, std::move(*waiting.symbol_state));
        waiting.settings.reset();
        waiting.symbol_state.reset();
    }
    if (writes_both(newer))
        waiting.settings_first = newer.settings_first;
    else if (!writes_both(waiting))
        // One file each: the older copy first, as they were taken.
        waiting.settings_first = waiting.settings ? true : waiting.symbol_state ? false : newer.settings_first;
    take_newer_part(waiting.symbol_state, newer.symbol_state);
    take_newer_part(waiting.workspace, newer.workspace);
    take_newer_part(waiting.settings, newer.settings);
}

}  // namespace tessaro
