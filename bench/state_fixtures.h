/*
 * Builds repeatable made-up account data and turns it into two JSON forms. synthetic_state() fills
 * plain record lists and a small JSON document of indicators and drawings; the other two functions
 * only read that state. One wraps it as input for the symbol-state section builder, the other
 * assembles a complete workspace document. Both serialise the same records, so their account parts
 * describe the same positions, trades and funding.
 */
#pragma once
// A synthetic account and chart look for the per-file state benchmarks and the state-roundtrip
// tool: N closed trades, N/10 open positions, funding entries, drawings and indicators, and the
// workspace payload and symbol-state sections built from them.

#include "bench_records.h"

#include "persistence/runtime_state.h"
#include "persistence/symbol_state.h"
#include "persistence/workspace_file.h"
#include "trading/records.h"

#include <random>
#include <vector>

namespace tessaro::bench {

// Can be moved but not copied, because a rapidjson Document forbids copying; hence the consumers
// below take it by const reference.
struct SyntheticState {
    std::vector<PositionRecord> positions;
    std::vector<ClosedTradeRecord> trades;
    std::vector<FundingRecord> funding;
    json::Document look;  // {"indicators": [...], "objects": [...]}
    double balance = 10000.0;
};

// `trades` sets the closed trades and, through them, the open positions; `looks` sets the
// indicators and the drawings, that many of each.
inline SyntheticState synthetic_state(int trades, int looks = 20) {
    SyntheticState s;
    // The fixed seed restarts the same random sequence on each call, so equal arguments draw equal
    // numbers.
    std::mt19937 random(7);
    const DateTime start = DateTime::from_fields(2024, 1, 2, 1);
    for (int i = 0; i < trades; ++i) {
        ClosedTradeRecord t = random_closed_trade(random, i, -2000);
        // Trades start ten minutes apart and last five, so they never overlap: trade 3 runs from
        // 01:30 to 01:35.
        t.open_time = start.add_seconds(600.0 * i);
        t.close_time = start.add_seconds(600.0 * i + 300);
        t.real_close_time = DateTime::from_fields(2026, 1, 1).add_seconds(double(i));
        t.open_note = QString::fromUtf8("Vào lệnh theo xu hướng 5%");
        s.trades.push_back(t);
    }
    // Integer division with a floor of one: 25 trades give 2 positions, and 0 trades still give 1.
    for (int i = 0; i < std::max(1, trades / 10); ++i) {
        PositionRecord p;
        p.trade_id = QString::number(100000 + i);
        p.type = i % 2 ? QStringLiteral("buy") : QStringLiteral("sell");
        p.open_price = 2000.0 + i % 100;
        p.open_time = start.add_seconds(60.0 * i);
        p.lot_size = 0.01;
        p.note = QString::fromUtf8("Giữ lệnh");
        s.positions.push_back(p);
    }
    for (int i = 0; i < 5; ++i) {
        FundingRecord f;
        f.type = QString::fromUtf8("Nạp vốn");
        f.amount = 1000.0;
        f.time = start.add_days(i);
        f.real_time = DateTime::from_fields(2026, 1, 1 + i);
        f.balance_after = 10000.0 + 1000.0 * i;
        s.funding.push_back(f);
    }
    s.look.SetObject();
    auto& a = s.look.GetAllocator();
    json::Value indicators(rapidjson::kArrayType);
    json::Value objects(rapidjson::kArrayType);
    for (int i = 0; i < looks; ++i) {
        json::Value ind(rapidjson::kObjectType);
        ind.AddMember("name", "EMA", a);
        ind.AddMember("period", 10 + i, a);
        // PushBack moves the value and leaves `ind` null, so each pass builds a new one. The
        // elements use the allocator of `look` and live as long as it does.
        indicators.PushBack(ind, a);
        json::Value obj(rapidjson::kObjectType);
        obj.AddMember("type", "trendline", a);
        obj.AddMember("time1", json::make_string(start.add_days(i).isoformat(), a), a);
        obj.AddMember("price1", 2000.5 + i, a);
        objects.PushBack(obj, a);
    }
    s.look.AddMember("indicators", indicators, a);
    s.look.AddMember("objects", objects, a);
    return s;
}

// `lists` is the caller's and is overwritten here; it holds the serialised arrays, so they outlive
// this call.
inline SymbolStateSections symbol_state_sections_of(const SyntheticState& s, json::Document& lists) {
    lists.SetObject();
    auto& a = lists.GetAllocator();
    lists.AddMember("positions", to_json(s.positions, a), a);
    lists.AddMember("trade_history", to_json(s.trades, a), a);
    lists.AddMember("funding_history", to_json(s.funding, a), a);
    SymbolStateInput in;
    in.last_current_time = DateTime::from_fields(2024, 3, 1, 12);
    in.display_vietnam_time_at_save = true;
    in.last_file = QStringLiteral("XAUUSD.parquet");
    in.has_trading_engine = true;
    // These pointers are taken only after all three members are in: AddMember may reallocate the
    // member array, which would leave an earlier pointer dangling.
    in.positions = &lists["positions"];
    in.trade_history = &lists["trade_history"];
    in.funding_history = &lists["funding_history"];
    in.account_balance = s.balance;
    in.peak_balance = s.balance;
    in.has_active_chart = true;
    in.indicators = &s.look["indicators"];
    in.objects = &s.look["objects"];
    return build_symbol_state_sections(in);
}

inline json::Document workspace_payload_of(const SyntheticState& s) {
    json::Document doc;
    doc.SetObject();
    auto& a = doc.GetAllocator();
    doc.AddMember("schema_version", WORKSPACE_SCHEMA_VERSION, a);
    // StringRef stores the pointer without copying the text, so the constant must outlive the
    // document.
    doc.AddMember("state_namespace", rapidjson::StringRef(RUNTIME_STATE_NAMESPACE), a);
    doc.AddMember("saved_at", "2026-01-01T10:00:00", a);
    doc.AddMember("clean_shutdown", false, a);
    doc.AddMember("file_name", "XAUUSD.parquet", a);
    doc.AddMember("display_vietnam_time_at_save", true, a);
    json::Value replay(rapidjson::kObjectType);
    // The same moment, written as text, that the symbol-state input above carries as its last
    // current time.
    replay.AddMember("current_time", "2024-03-01T12:00:00", a);
    replay.AddMember("speed", 1, a);
    replay.AddMember("is_running", true, a);
    doc.AddMember("replay", replay, a);
    doc.AddMember("active_chart_index", 0, a);
    json::Value charts(rapidjson::kArrayType);
    json::Value chart(rapidjson::kObjectType);
    // A deep copy into this document's allocator: `s` is const, so its values cannot be moved out,
    // and the payload must not depend on the lifetime of `s.look`.
    chart.AddMember("indicators", json::Value(s.look["indicators"], a), a);
    chart.AddMember("objects", json::Value(s.look["objects"], a), a);
    chart.AddMember("timeframe", "M1", a);
    charts.PushBack(chart, a);
    doc.AddMember("charts", charts, a);
    doc.AddMember("ui", json::Value(rapidjson::kObjectType), a);
    json::Value account(rapidjson::kObjectType);
    account.AddMember("positions", to_json(s.positions, a), a);
    account.AddMember("trade_history", to_json(s.trades, a), a);
    account.AddMember("funding_history", to_json(s.funding, a), a);
    account.AddMember("account_balance", s.balance, a);
    doc.AddMember("account", account, a);
    doc.AddMember("training_sessions", json::Value(rapidjson::kArrayType), a);
    return doc;
}

}  // namespace tessaro::bench
