// Per-file saved state: one workspace save (snapshot text, backup copy, fsync'd atomic replace)
// at 10 000 and 100 000 trades, as a share of the 20 000 ms autosave interval, with the
// serialisation rate and the fsyncs and renames each save makes; and symbol-state records
// written and read per second at 1 000 and 100 000 trades.
#include "bench_support.h"
#include "state_fixtures.h"

#include "persistence/file_write.h"

#include <QTemporaryDir>

#include <chrono>

using namespace tessaro;
using namespace tessaro::bench;

namespace {

void BM_WorkspaceSave(benchmark::State& state) {
    const SyntheticState s = synthetic_state(int(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath("workspaces/k.workspace.v3.json");
    const json::Document payload = workspace_payload_of(s);
    const FileWriteCounters before = file_write_counters();
    double serialise_s = 0.0;
    double save_s = 0.0;
    qint64 bytes = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const QByteArray text = workspace_text(payload);
        const auto t1 = std::chrono::steady_clock::now();
        write_workspace_file(path, text);
        serialise_s += std::chrono::duration<double>(t1 - t0).count();
        save_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        bytes = text.size();
    }
    const FileWriteCounters after = file_write_counters();
    const double saves = double(state.iterations());
    state.counters["fsyncs_per_save"] = double(after.fsyncs - before.fsyncs) / saves;
    state.counters["renames_per_save"] = double(after.renames - before.renames) / saves;
    state.counters["serialise_MB_per_s"] = double(bytes) * saves / serialise_s / 1e6;
    state.counters["bytes"] = double(bytes);
    // Share of the autosave interval one save takes, from the mean wall time per save.
    state.counters["share_of_interval"] = save_s / saves * 1000.0 / double(WORKSPACE_AUTOSAVE_MS);
}
BENCHMARK(BM_WorkspaceSave)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SymbolStateWrite(benchmark::State& state) {
    const SyntheticState s = synthetic_state(int(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath("symbols/k.ini");
    for (auto _ : state) {
        json::Document lists;
        write_symbol_state_file(path, symbol_state_sections_of(s, lists));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(s.trades.size() + s.positions.size()));
}
BENCHMARK(BM_SymbolStateWrite)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SymbolStateRead(benchmark::State& state) {
    const SyntheticState s = synthetic_state(int(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath("symbols/k.ini");
    json::Document lists;
    write_symbol_state_file(path, symbol_state_sections_of(s, lists));
    for (auto _ : state) {
        const SymbolStateRead read = read_symbol_state_file(path, true, true, 5.0);
        std::vector<ClosedTradeRecord> trades = trades_from_json(read.trade_history);
        std::vector<PositionRecord> positions = positions_from_json(read.positions);
        benchmark::DoNotOptimize(trades.data());
        benchmark::DoNotOptimize(positions.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(s.trades.size() + s.positions.size()));
}
BENCHMARK(BM_SymbolStateRead)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

TESSARO_BENCHMARK_MAIN();
