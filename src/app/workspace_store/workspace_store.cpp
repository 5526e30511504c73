#include "app/workspace_store/workspace_store.h"

#include "chart/pending_order.h"
#include "persistence/runtime_state.h"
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

#include <cmath>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace tessaro {

namespace {

// The session lists: date-times as ISO text, unknown kinds as their text.
const VariantWriteOptions SESSION_WRITE = {.string_lists = true, .unsigned_64 = true, .times = true};

json::Value time_or_null(const std::optional<DateTime>& t, json::Allocator& a) {
    return t ? json::make_string(t->isoformat(), a) : json::Value();
}

bool non_empty_object(const json::Value* v) { return v && v->IsObject() && v->MemberCount() > 0; }

// A figure of the account: null and false give 0.0, true 1.0; a number or a text holding one
// must be finite. Absent when it is not.
std::optional<double> account_figure(const json::Value& v) {
    if (v.IsNull() || v.IsFalse()) return 0.0;
    if (v.IsTrue()) return 1.0;
    double d = std::numeric_limits<double>::quiet_NaN();
    if (v.IsNumber()) {
        d = v.GetDouble();
    } else if (v.IsString()) {
        bool ok = false;
        d = json::to_qstring(v).trimmed().toDouble(&ok);
        if (!ok) return std::nullopt;
    }
    if (!std::isfinite(d)) return std::nullopt;
    return d;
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

// Nothing that is no finite number is written into the account: a list or figure that holds one
// is left out (the open positions and the closed trades together, as one account), and the
// restore takes the symbol-state file's, whose writer kept what it held before.
void leave_out_non_finite(json::Value& account) {
    const auto leave_out = [&](std::initializer_list<const char*> keys, const char* member) {
        for (const char* key : keys) account.EraseMember(key);
        log_caught_failure(member, std::make_exception_ptr(Error(QString::fromUtf8("JSON: số không hữu hạn không được phép"))));
    };
    const json::Value* positions = json::find(account, "positions");
    const json::Value* history = json::find(account, "trade_history");
    if ((positions && !all_finite(*positions)) || (history && !all_finite(*history)))
        leave_out({"positions", "trade_history"}, "writing the workspace account (positions and history)");
    for (const char* key : {"pending_orders", "funding_history", "account_balance", "peak_balance", "max_drawdown",
                            "total_profit", "total_deposited", "total_withdrawn"})
        if (const json::Value* v = json::find(account, key); v && !all_finite(*v))
            leave_out({key}, "writing the workspace account");
}

// A stored session record as the window keeps it: texts, flags and numbers as they are, anything
// else as an empty value.
QVariantMap session_record(const json::Value& item) {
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

double vietnam_offset(bool saved_on, bool now_on) {
    if (saved_on == now_on) return 0.0;
    return now_on ? VIETNAM_TIME_SHIFT_HOURS : -VIETNAM_TIME_SHIFT_HOURS;
}

}  // namespace

WorkspaceStore::WorkspaceStore(TradingDesk& desk, WorkspaceHost& host) : _desk(desk), _host(host) {}

void WorkspaceStore::add_account_lists(json::Value& target, json::Allocator& a) const {
    const TradingSystem& ts = _desk.engine();
    const std::lock_guard lock(ts.positions_lock);
    target.AddMember("positions", to_json(ts.positions(), a), a);
    if (std::optional<json::Value> pending = _host.pending_orders(a)) target.AddMember("pending_orders", *pending, a);
    target.AddMember("trade_history", to_json(ts.trade_history(), a), a);
    target.AddMember("funding_history", to_json(ts.funding_history(), a), a);
}

std::optional<json::Document> WorkspaceStore::snapshot(bool clean_shutdown) const {
    const QString file = _host.workspace_file();
    if (file.isEmpty()) return std::nullopt;
    const WorkspaceReplay replay_now = _host.replay();

    json::Document doc;
    doc.SetObject();
    json::Allocator& a = doc.GetAllocator();
    doc.AddMember("schema_version", WORKSPACE_SCHEMA_VERSION, a);
    doc.AddMember("state_namespace", rapidjson::StringRef(RUNTIME_STATE_NAMESPACE), a);
    doc.AddMember("saved_at", json::make_string(program_clock().now().isoformat(), a), a);
    doc.AddMember("clean_shutdown", clean_shutdown, a);
    doc.AddMember("file_name", json::make_string(QFileInfo(file).fileName(), a), a);
    doc.AddMember("display_vietnam_time_at_save", _host.display_vietnam_time_at_save(), a);
    json::Value replay(rapidjson::kObjectType);
    replay.AddMember("current_time", time_or_null(replay_now.current_time, a), a);
    replay.AddMember("speed", replay_now.speed != 0 ? replay_now.speed : 1, a);
    replay.AddMember("is_running", replay_now.is_running, a);
    doc.AddMember("replay", replay, a);
    doc.AddMember("active_chart_index", _host.active_chart_index(), a);
    doc.AddMember("charts", _host.chart_entries(a), a);
    doc.AddMember("ui", _host.ui_state(a), a);
    json::Value account(rapidjson::kObjectType);
    add_account_lists(account, a);
    const TradingSystem& ts = _desk.engine();
    account.AddMember("account_balance", ts.account_balance, a);
    account.AddMember("peak_balance", ts.peak_balance, a);
    account.AddMember("max_drawdown", ts.max_drawdown, a);
    account.AddMember("total_profit", ts.total_profit, a);
    account.AddMember("total_deposited", ts.total_deposited, a);
    account.AddMember("total_withdrawn", ts.total_withdrawn, a);
    leave_out_non_finite(account);
    doc.AddMember("account", account, a);
    doc.AddMember("training_sessions", variant_to_json_value(QVariant(_host.training_sessions()), a, SESSION_WRITE), a);
    return doc;
}

bool WorkspaceStore::save(const QString& path, bool clean_shutdown) {
    if (_saving) return false;
    _saving = true;
    bool saved = false;
    try {
        const std::optional<json::Document> doc = snapshot(clean_shutdown);
        if (doc && doc->IsObject() && doc->MemberCount() > 0) {
            write_workspace_file(path, workspace_text(*doc));
            _dirty = false;
            saved = true;
        }
    } catch (...) {
        _saving = false;
        throw;
    }
    _saving = false;
    return saved;
}

RestorePoint WorkspaceStore::restore_point(const json::Value* workspace, const std::optional<SavedSymbolState>& state,
                                           bool display_vietnam_time_now) {
    RestorePoint point;
    if (state) {
        if (!state->last_current_time.isEmpty()) {
            try {
                point.anchor = TimeUtils::normalize_time(state->last_current_time);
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
    // The workspace wins where it holds a value.
    const json::Value& ws = *workspace;
    try {
        point.time_offset_hours = 0.0;
        const json::Value* replay = json::find(ws, "replay");
        const json::Value* current = replay && replay->IsObject() ? json::find(*replay, "current_time") : nullptr;
        if (current && json_truthy(*current)) {
            // A time the typed reader cannot read is left out rather than passed on as text.
            const std::optional<DateTime> t =
                current->IsString() ? TimeUtils::normalize_time(json::to_qstring(*current)) : std::nullopt;
            if (t) {
                const json::Value* saved_flag = json::find(ws, "display_vietnam_time_at_save");
                const bool saved_on = saved_flag ? json_truthy(*saved_flag) : true;
                point.time_offset_hours = vietnam_offset(saved_on, display_vietnam_time_now);
                point.anchor = shift_hours(*t, point.time_offset_hours);
            }
        }
        const json::Value* chart_list = json::find(ws, "charts");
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

std::vector<RefusedValue> WorkspaceStore::restore_account(const json::Value* workspace, double time_offset_hours) {
    std::vector<RefusedValue> refused;
    if (!non_empty_object(workspace)) return refused;
    const json::Value* account = json::find(*workspace, "account");
    if (non_empty_object(account)) {
        TradingDesk::BalanceFigures figures;
        try {
            json::Document scratch;
            json::Allocator& a = scratch.GetAllocator();
            // A record that holds no finite number where a number is kept stays out; the rest of
            // its list comes back.
            const auto finite = [&](const json::Value& list, const char* name, RefusedNumberCheck check) {
                return workspace_parse_times(finite_records(list, QString::fromLatin1(name), check, a, refused),
                                             time_offset_hours, a);
            };
            // Only lists the workspace holds replace those the symbol-state file restored.
            if (const json::Value* v = json::find(*account, "positions"); v && v->IsArray()) {
                std::vector<PositionRecord> positions =
                    positions_from_json(finite(*v, "account.positions", &PositionRecord::refused_number));
                const std::lock_guard lock(_desk.engine().positions_lock);
                _desk.replace_positions(std::move(positions));
            }
            if (const json::Value* v = json::find(*account, "pending_orders"); v && v->IsArray())
                _host.restore_pending_orders(finite(*v, "account.pending_orders", &PendingOrder::refused_number),
                                             "workspace");
            if (const json::Value* v = json::find(*account, "trade_history"); v && v->IsArray()) {
                std::vector<ClosedTradeRecord> trades =
                    trades_from_json(finite(*v, "account.trade_history", &ClosedTradeRecord::refused_number));
                normalise_records(trades);
                const std::lock_guard lock(_desk.engine().positions_lock);
                _desk.replace_trade_history(std::move(trades));
            }
            if (const json::Value* v = json::find(*account, "funding_history"); v && v->IsArray()) {
                std::vector<FundingRecord> funding =
                    funding_from_json(finite(*v, "account.funding_history", &FundingRecord::refused_number));
                normalise_records(funding);
                _desk.replace_funding_history(std::move(funding));
            }
            const std::pair<const char*, std::optional<double>*> figure_keys[] = {
                {"account_balance", &figures.account_balance}, {"peak_balance", &figures.peak_balance},
                {"max_drawdown", &figures.max_drawdown},       {"total_profit", &figures.total_profit},
                {"total_deposited", &figures.total_deposited}, {"total_withdrawn", &figures.total_withdrawn},
            };
            // The figures stop at the first one that cannot be used.
            for (const auto& [key, target] : figure_keys) {
                const json::Value* v = json::find(*account, key);
                if (!v) continue;
                *target = account_figure(*v);
                if (*target) continue;
                refused.push_back({QStringLiteral("account.") + QString::fromLatin1(key), RefusedValue::Why::not_finite,
                                   refused_value_text(*v)});
                break;
            }
        } catch (const std::exception& e) {
            write_core_line(QStringLiteral("Session restore: workspace account stopped at %1").arg(QString::fromUtf8(e.what())));
        }
        // The figures read before one that failed are put back all the same.
        _desk.restore_balance(figures);
    }
    try {
        const json::Value* sessions = json::find(*workspace, "training_sessions");
        if (sessions && sessions->IsArray() && !sessions->Empty()) {
            json::Document converted;
            const json::Value parsed = workspace_parse_times(*sessions, 0.0, converted.GetAllocator());
            QVariantList list;
            for (const json::Value& item : parsed.GetArray())
                if (item.IsObject()) list.push_back(session_record(item));
            if (!list.isEmpty()) _host.restore_training_sessions(list);
        }
    } catch (...) {
        write_core_line(QStringLiteral("Session restore: workspace training sessions were not applied"));
    }
    return refused;
}

}  // namespace tessaro
