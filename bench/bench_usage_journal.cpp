// The all-time trade summary over legacy workspace files: records scanned per second, N against
// 2N records (the fingerprint sets keep the ratio near 2), unique against heavily duplicated
// records; and the journal's save at its 500-entry bound.
#include "bench_support.h"

#include "app/usage_journal/usage_journal.h"

#include <QFile>
#include <QTemporaryDir>

#include <string>

namespace {

using namespace tessaro;

// Four files of `records` closed trades and as many open positions in all; `distinct` of the
// trade ids are different, the rest repeat them.
struct LegacyFolder {
    QTemporaryDir dir;
    LegacyFolder(long records, long distinct) {
        const long per_file = records / 4;
        long n = 0;
        for (int f = 0; f < 4; ++f) {
            std::string text = R"({"account":{"trade_history":[)";
            for (long i = 0; i < per_file; ++i, ++n) {
                if (i) text += ',';
                const long id = n % distinct;
                text += R"({"asset":"XAUUSD","type":"buy","open_price":2031.5,"lot_size":0.1,"profit":)" +
                        std::to_string((id % 7) - 3) + ".25" + (id % 3 ? R"(,"trade_id":")" + std::to_string(id) + "\"" : "") +
                        R"(,"open_time":")" + std::to_string(id) + "\"}";
            }
            text += R"(],"positions":[)";
            for (long i = 0; i < per_file / 8; ++i) {
                if (i) text += ',';
                text += R"({"trade_id":"p)" + std::to_string((n + i) % distinct) + R"(","status":"open"})";
            }
            text += "]}}";
            QFile file(dir.path() + QStringLiteral("/f%1.workspace.v2.json").arg(f));
            if (file.open(QIODevice::WriteOnly)) file.write(text.data(), static_cast<qint64>(text.size()));
        }
    }
};

void scan(benchmark::State& state, bool duplicated) {
    const long records = state.range(0);
    LegacyFolder folder(records, duplicated ? std::max(1L, records / 50) : records);
    for (auto _ : state) {
        GlobalTradeBaseline b = preload_global_trade_summary(folder.dir.path());
        benchmark::DoNotOptimize(b);
    }
    state.SetItemsProcessed(state.iterations() * records);
    state.SetComplexityN(records);
}

void BM_GlobalSummaryUnique(benchmark::State& state) { scan(state, false); }
void BM_GlobalSummaryDuplicated(benchmark::State& state) { scan(state, true); }
BENCHMARK(BM_GlobalSummaryUnique)->Arg(20'000)->Arg(40'000)->Arg(80'000)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlobalSummaryDuplicated)->Arg(20'000)->Arg(40'000)->Arg(80'000)->Complexity()->Unit(benchmark::kMillisecond);

void BM_JournalSaveAtBound(benchmark::State& state) {
    QTemporaryDir dir;
    UsageSessionRecord r;
    r.session_id = QStringLiteral("0123456789abcdef0123456789abcdef");
    r.start = QStringLiteral("2024-03-05T09:00:00");
    r.end = QStringLiteral("2024-03-05T10:00:00");
    r.profit = 12.5;
    const std::vector<std::string> entries(static_cast<size_t>(state.range(0)), r.to_json_text());
    const QString path = dir.path() + "/user/" + USAGE_JOURNAL_FILE_NAME;
    for (auto _ : state) save_usage_journal(path, entries, DateTime::from_fields(2024, 3, 5, 10));
}
BENCHMARK(BM_JournalSaveAtBound)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace

TESSARO_BENCHMARK_MAIN()
