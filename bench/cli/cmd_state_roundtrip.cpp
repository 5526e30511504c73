// state-roundtrip: writes a data file's symbol-state and workspace files and reads both back,
// with what that costs; or reads a pair written by a run of the program, writes what it read
// into a temporary folder and reads that back, telling whether everything came back.
#include "cli/command.h"

#include "persistence/file_write.h"
#include "platform/base/number_format.h"
#include "state_fixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <string>

namespace tessaro::bench {

namespace {

double ms_between(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Both halves use the type of the written state, so same_records can compare either one with it
// directly. `look` is filled for the symbol half only.
struct ReadBack {
    SyntheticState symbol;     // records of the symbol-state file
    SyntheticState workspace;  // records of the workspace's account
};

// Turns both files back into records. A missing balance reads as 0.0 and missing funding leaves
// the list as constructed, so neither counts as an error here; a refused workspace file throws,
// and the command then exits with 1.
ReadBack read_back(const QString& symbol_path, const QString& workspace_path) {
    ReadBack out;
    const SymbolStateRead read = read_symbol_state_file(symbol_path, true, true, 0.0);
    out.symbol.positions = positions_from_json(read.positions);
    out.symbol.trades = trades_from_json(read.trade_history);
    if (read.funding_history) out.symbol.funding = funding_from_json(*read.funding_history);
    out.symbol.balance = read.account_balance.value_or(0.0);
    // A new rapidjson document is null, and AddMember needs an object.
    out.symbol.look.SetObject();
    auto& a = out.symbol.look.GetAllocator();
    // Copied with the allocator of `look`, because `read` is destroyed when this function returns.
    // A missing list becomes an empty array, so both keys exist, in this order; the order matters
    // since the final check compares written text.
    out.symbol.look.AddMember("indicators", read.indicators ? json::Value(*read.indicators, a) : json::Value(rapidjson::kArrayType), a);
    out.symbol.look.AddMember("objects", read.objects ? json::Value(*read.objects, a) : json::Value(rapidjson::kArrayType), a);
    const std::optional<json::Document> ws = read_workspace_file(workspace_path, QString());
    if (!ws) throw std::runtime_error("the workspace file was not accepted");
    const json::Value* account = json::find(*ws, "account");
    // Without a filled account the workspace half keeps its initial values, and the comparison
    // with the written state decides whether that is a mismatch.
    if (account && account->IsObject() && account->MemberCount() > 0) {
        out.workspace.positions = positions_from_json((*account)["positions"]);
        out.workspace.trades = trades_from_json((*account)["trade_history"]);
        out.workspace.funding = funding_from_json((*account)["funding_history"]);
        out.workspace.balance = json::get_number(*account, "account_balance").value_or(0.0);
    }
    return out;
}

// Balances are compared exactly, without a tolerance, so a save that loses even the last digit of
// one fails. `look` is left to the caller, as the workspace half has none.
bool same_records(const SyntheticState& a, const SyntheticState& b) {
    return a.positions == b.positions && a.trades == b.trades && a.funding == b.funding && a.balance == b.balance;
}

// The file-write counters are running totals, so the cost is the difference from `before`; 7
// fsyncs then and 11 now print as 4. The later snapshot is taken in here, so call this after the
// writes.
std::string report(size_t trades, qint64 symbol_bytes, qint64 workspace_bytes, double write_ms, double read_ms,
                   const FileWriteCounters& before, bool equal) {
    const FileWriteCounters after = file_write_counters();
    return "{\"trades\": " + std::to_string(trades) + ", \"symbol_state_bytes\": " + std::to_string(symbol_bytes) +
           ", \"workspace_bytes\": " + std::to_string(workspace_bytes) + ", \"write_ms\": " + format_fixed(write_ms, 3) +
           ", \"read_ms\": " + format_fixed(read_ms, 3) + ", \"fsyncs\": " + std::to_string(after.fsyncs - before.fsyncs) +
           ", \"renames\": " + std::to_string(after.renames - before.renames) +
           ", \"equal\": " + (equal ? "true" : "false") + "}";
}

int state_roundtrip(const std::vector<std::string>& args) {
    // --read takes exactly two paths after it; otherwise the single argument is the trade count. A
    // count that is not a number makes std::stoi throw, which exits with 1 instead of the 2 given
    // with the usage text.
    const bool from_files = args.size() == 3 && args[0] == "--read";
    if (!from_files && args.size() != 1) {
        std::fprintf(stderr, "usage: tessaro_bench state-roundtrip N | --read SYMBOL_STATE.ini WORKSPACE.json\n");
        return 2;
    }
    try {
        QTemporaryDir dir;
        const QString symbol_path = dir.filePath("symbols/XAUUSD_bench.ini");
        const QString workspace_path = dir.filePath("workspaces/XAUUSD_bench.workspace.v3.json");
        SyntheticState state;
        if (from_files) {
            ReadBack original = read_back(QString::fromStdString(args[1]), QString::fromStdString(args[2]));
            // The symbol half is moved out, so from here on `state` has to be used and not
            // original.symbol. The workspace half serves only the comparison below.
            state = std::move(original.symbol);
            // The program's workspace holds the same account as its symbol-state file.
            if (!same_records(state, original.workspace)) {
                std::printf("{\"equal\": false, \"reason\": \"the two files hold different accounts\"}\n");
                return 1;
            }
        } else {
            state = synthetic_state(std::stoi(args[0]));
        }
        // Taken once the state is ready, so generating it or reading the original pair adds
        // nothing to the counters or to write_ms.
        const FileWriteCounters before = file_write_counters();
        const auto t0 = std::chrono::steady_clock::now();
        json::Document lists;
        write_symbol_state_file(symbol_path, symbol_state_sections_of(state, lists));
        // write_ms covers both files, including the time spent building their text.
        write_workspace_file(workspace_path, workspace_text(workspace_payload_of(state)));
        const auto t1 = std::chrono::steady_clock::now();
        const ReadBack back = read_back(symbol_path, workspace_path);
        const auto t2 = std::chrono::steady_clock::now();
        // One state is checked against two independent copies, one from each file. Indicators and
        // objects are compared as JSON text, so the same content in another order counts as
        // different.
        const bool equal = same_records(state, back.symbol) && same_records(state, back.workspace) &&
                           json::write(state.look) == json::write(back.symbol.look);
        // The sizes are read from the temporary files, which vanish with `dir` when the function
        // returns.
        std::printf("%s\n", report(state.trades.size(), QFileInfo(symbol_path).size(), QFileInfo(workspace_path).size(),
                                   ms_between(t0, t1), ms_between(t1, t2), before, equal)
                                .c_str());
        // A mismatch also exits with 1, after the full report, so scripts can rely on the exit
        // code without parsing the JSON.
        return equal ? 0 : 1;
    } catch (const std::exception& e) {
        std::printf("%s\n", e.what());
        return 1;
    }
}

}  // namespace

TESSARO_BENCH_COMMAND("state-roundtrip", "state-roundtrip N | --read SYMBOL_STATE.ini WORKSPACE.json", state_roundtrip);

}  // namespace tessaro::bench
