// Dataset synchronisation: a part's download over loopback HTTPS against a plain copy of the
// same bytes (and the peak resident memory of a large part against a small one), the part
// digest against sha256sum, the manifest fetch against a plain read and parse, and the local
// scan (descriptors, coverage, usage) per dataset as the number of dataset folders grows; and the
// longest delay of a 10 ms timer on the calling thread while a sync of large parts runs, against
// the same timer idle (`sync_vs_idle`).

#include "bench_support.h"
#include "common/https_test_server.h"
#include "datasets/dataset_client_thread.h"
#include "datasets/dataset_local.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QNetworkProxy>
#include <QProcess>
#include <QTemporaryDir>
// ---- the GUI thread during a sync ----
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
// ---- end of the GUI thread during a sync ----

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace tessaro {
namespace {

// Serves one temporary folder over HTTPS and gives the client a second one to write into. The
// benchmarks put their parts and manifests into `served` and fetch them back through the server's
// URLs. The server is declared last, so it is destroyed first, while the folder it serves still
// exists.
struct Loopback {
    QTemporaryDir served;
    QTemporaryDir work;
    std::unique_ptr<test::HttpsTestServer> server;
    Loopback() {
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        test::trust_test_ca();
        server = std::make_unique<test::HttpsTestServer>(served.path());
    }
};

// One server for the whole process, started on first use, so its start-up is not repeated for each
// benchmark.
Loopback& loopback() {
    static Loopback l;
    return l;
}

// A served part of `mib` MiB and its digest (made once per size).
QString served_part(int mib) {
    const QString name = QStringLiteral("part_%1.parquet").arg(mib);
    const QString path = QDir(loopback().served.path()).filePath(name);
    // Keyed by size in MiB: a repeated request returns the stored digest and leaves the file as it
    // is. Callers ask for their part before the timed loop, which keeps the writing out of the
    // measurement.
    static std::map<int, QString> digests;
    if (!digests.count(mib)) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        QByteArray block(1 << 20, 'x');
        for (int i = 0; i < mib; ++i) {
            // The changing first byte makes the blocks of a part differ from each other. It would
            // repeat after 256 blocks, which the sizes used here, at most 200, do not reach.
            block[0] = char(i);
            f.write(block);
            hash.addData(block);
        }
        digests[mib] = QString::fromLatin1(hash.result().toHex());
    }
    return digests[mib];
}

using bench::peak_rss_kib;

// The short text may stay in the stream's buffer until the destructor flushes it on return, so the
// reset is in effect once the caller reads the peak.
void reset_peak_rss() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

void BM_PartDownload(benchmark::State& state) {
    const int mib = int(state.range(0));
    const QString sha = served_part(mib);
    const QString dest = QDir(loopback().work.path()).filePath("dest.parquet");
    // The thread is never started: _download_part is called directly and runs on the benchmark's
    // own thread.
    TessaroDataClientThread worker("sync", loopback().work.path(), QString());
    long peak = 0;
    for (auto _ : state) {
        QFile::remove(dest);
        reset_peak_rss();
        // Has to follow the reset, so that the baseline is the present memory and not the peak of
        // the pass before.
        const long before = peak_rss_kib();
        worker._download_part(loopback().server->url(QStringLiteral("part_%1.parquet").arg(mib)), dest, sha, 5, 82);
        peak = std::max(peak, peak_rss_kib() - before);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * mib * (1 << 20));
    // The largest growth of the three passes. Similar values for 10 and 200 MiB mean that memory
    // does not follow the part's size; a growth near 200 for the large part would mean that it is
    // held whole.
    state.counters["peak_rss_growth_mib"] = double(peak) / 1024.0;
}
BENCHMARK(BM_PartDownload)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_PlainCopy(benchmark::State& state) {
    const int mib = int(state.range(0));
    // Called for the file it creates, as this benchmark may be run alone; the digest is not
    // needed.
    served_part(mib);
    const QString source = QDir(loopback().served.path()).filePath(QStringLiteral("part_%1.parquet").arg(mib));
    const QString dest = QDir(loopback().work.path()).filePath("copy.parquet");
    for (auto _ : state) {
        // QFile::copy does not overwrite an existing file, so without the removal only the first
        // copy would do any work.
        QFile::remove(dest);
        QFile::copy(source, dest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * mib * (1 << 20));
}
BENCHMARK(BM_PlainCopy)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_Sha256(benchmark::State& state) {
    served_part(64);
    const QString path = QDir(loopback().served.path()).filePath("part_64.parquet");
    for (auto _ : state) benchmark::DoNotOptimize(TessaroDataClientThread::_sha256(path));
    state.SetBytesProcessed(int64_t(state.iterations()) * 64 * (1 << 20));
}
BENCHMARK(BM_Sha256)->Unit(benchmark::kMillisecond);

// Each pass starts a new process, so the time includes the tool's start-up as well as its reading
// and hashing. The registration uses real time because the work is done in the child process.
void BM_Sha256sumTool(benchmark::State& state) {
    served_part(64);
    const QString path = QDir(loopback().served.path()).filePath("part_64.parquet");
    for (auto _ : state) {
        QProcess p;
        p.start(QStringLiteral("sha256sum"), {path});
        // -1 waits without a limit in place of QProcess's default timeout of 30 seconds, so a slow
        // run is still measured to its end.
        p.waitForFinished(-1);
        benchmark::DoNotOptimize(p.readAll());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 64 * (1 << 20));
}
BENCHMARK(BM_Sha256sumTool)->Unit(benchmark::kMillisecond)->UseRealTime();

// A manifest of 400 symbols with 60 monthly parts each (about 8 MB).
QByteArray synthetic_manifest() {
    // Text that is already filled also means that manifest.json has been written, so later calls
    // return at once. Both manifest benchmarks thus work on the same bytes.
    static QByteArray text;
    if (!text.isEmpty()) return text;
    text = R"({"repository":"owner/name","release_tag":"DATA","symbols":{)";
    for (int s = 0; s < 400; ++s) {
        text += (s ? "," : "") + QByteArray("\"SYM") + QByteArray::number(s) + "\":{\"coverage_start\":\"2019-01-01\",\"files\":[";
        // Month m counts on from January 2019: m = 14 gives 2019 + 14 / 12 = 2020 and 14 % 12 + 1
        // = 3, hence SYM_2020_03.parquet.
        for (int m = 0; m < 60; ++m)
            text += (m ? "," : "") + QByteArray("{\"file\":\"SYM_") + QByteArray::number(2019 + m / 12) + "_" +
                    QByteArray::number(m % 12 + 1).rightJustified(2, '0') + ".parquet\",\"sha256\":\"" + QByteArray(64, 'a') +
                    "\",\"download_url\":\"https://example.invalid/some/long/path/part.parquet\"}";
        text += "]}";
    }
    text += "}}";
    QFile f(QDir(loopback().served.path()).filePath("manifest.json"));
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return text;
}

void BM_ManifestFetch(benchmark::State& state) {
    const QByteArray text = synthetic_manifest();
    // Set before the worker is constructed, so that whatever is looked up under this variable from
    // then on falls inside the temporary folder.
    qputenv("LOCALAPPDATA", loopback().work.path().toUtf8());
    TessaroDataClientThread worker("manifest", QDir(loopback().work.path()).filePath("root"),
                                   loopback().server->url("manifest.json"));
    for (auto _ : state) benchmark::DoNotOptimize(worker._fetch_manifest(true));
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}
BENCHMARK(BM_ManifestFetch)->Unit(benchmark::kMillisecond)->UseRealTime();

// The baseline for BM_ManifestFetch: the same file is opened, read and parsed in each pass, with
// no network or client in between.
void BM_ManifestReadParse(benchmark::State& state) {
    const QByteArray text = synthetic_manifest();
    const QString path = QDir(loopback().served.path()).filePath("manifest.json");
    for (auto _ : state) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        const QByteArray bytes = f.readAll();
        // The view points into `bytes` without copying it, so the buffer has to outlive the parse.
        benchmark::DoNotOptimize(json::parse(std::string_view(bytes.constData(), size_t(bytes.size()))));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}
BENCHMARK(BM_ManifestReadParse)->Unit(benchmark::kMillisecond);

// Per dataset: the scan of every descriptor, then one coverage and one usage query per symbol.
void BM_LocalScan(benchmark::State& state) {
    const int folders = int(state.range(0));
    QTemporaryDir dir;
    const QString root = QDir(dir.path()).filePath("tessaro");
    const QString runtime = QDir(dir.path()).filePath("state");
    for (int i = 0; i < folders; ++i) {
        const QString symbol = QStringLiteral("SYM%1").arg(i);
        // Creates the symbol's folder too, which has to exist before the descriptor can be opened,
        // as QFile does not create folders.
        QDir().mkpath(root + "/" + symbol + "/parts");
        QFile d(dataset_descriptor_path(root, symbol));
        d.open(QIODevice::WriteOnly);
        d.write("{\"symbol\":\"" + symbol.toUtf8() + "\",\"coverage_start\":\"2024-01-01\",\"files\":[");
        for (int m = 1; m <= 12; ++m) {
            const QByteArray name = "P_2024_" + QByteArray::number(m).rightJustified(2, '0') + ".parquet";
            d.write((m > 1 ? "," : "") + QByteArray("{\"file\":\"") + name + "\",\"period\":\"2024-" +
                    QByteArray::number(m).rightJustified(2, '0') + "\"}");
            // The twelve parts are created empty: the scan is measured on folders, names and
            // descriptors, not on tick data.
            QFile part(root + "/" + symbol + "/parts/" + QString::fromLatin1(name));
            part.open(QIODevice::WriteOnly);
        }
        d.write("]}");
        QDir().mkpath(runtime + "/usage");
        QFile usage(*dataset_usage_path(runtime, symbol));
        usage.open(QIODevice::WriteOnly);
        usage.write("[Dataset]\nused = true\n");
    }
    for (auto _ : state) {
        for (const LocalDatasetDescriptor& entry : local_dataset_descriptors(root)) {
            benchmark::DoNotOptimize(dataset_local_coverage(root, entry.symbol, nullptr));
            benchmark::DoNotOptimize(dataset_is_used(root, runtime, entry.symbol));
        }
    }
    // Counted per dataset, so the rates for 10 and 200 folders compare directly: an equal rate
    // means linear cost, a lower one for 200 means that the cost per dataset grows.
    state.SetItemsProcessed(int64_t(state.iterations()) * folders);
}
BENCHMARK(BM_LocalScan)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond);

// ---- the GUI thread during a sync: the longest delay of a 10 ms timer, against idle ----

constexpr int TIMER_INTERVAL_MS = 10;
constexpr int SYNC_PARTS = 4;
// A base size: part i is served with 50 + i MiB, so the four files have 51 to 54 MiB.
constexpr int SYNC_PART_MIB = 50;

// Runs a 10 ms repeating timer on this thread until `done` holds, and gives its longest delay
// past the interval in ms.
template <class Done>
double longest_timer_delay_ms(Done done) {
    QEventLoop loop;
    QTimer timer;
    // Qt's default coarse timer may be off by about 5 % of the interval, which would blur the
    // delays measured here.
    timer.setTimerType(Qt::PreciseTimer);
    QElapsedTimer clock;
    double longest = 0;
    // -1 marks that no tick has come yet: the first one only sets the starting point, and the wait
    // before it is not counted.
    qint64 last = -1;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock.nsecsElapsed();
        // A tick 27 ms after the last one counts as a delay of 17 ms. An early tick gives a
        // negative value, which the maximum drops.
        if (last >= 0) longest = std::max(longest, double(now - last) / 1e6 - TIMER_INTERVAL_MS);
        last = now;
        // The condition is checked only on a tick, so the loop ends at the first tick after it
        // holds, and never ends if it does not come to hold.
        if (done()) loop.quit();
    });
    clock.start();
    timer.start(TIMER_INTERVAL_MS);
    loop.exec();
    return longest;
}

void BM_EventLoopDelayDuringSync(benchmark::State& state) {
    Loopback& l = loopback();
    std::string items;
    for (int i = 1; i <= SYNC_PARTS; ++i) {
        const QString name = QStringLiteral("BENCH_2024_%1.parquet").arg(i, 2, 10, QLatin1Char('0'));
        // Sizes differ on purpose: served_part names its file by size, so equal sizes would make
        // all entries share one file and one digest.
        const QString sha = served_part(SYNC_PART_MIB + i);  // a distinct file per part
        if (!items.empty()) items += ",";
        items += "{\"file\":\"" + name.toStdString() + "\",\"period\":\"2024-" + QString::number(i).rightJustified(2, '0').toStdString() +
                 "\",\"sha256\":\"" + sha.toStdString() + "\",\"download_url\":\"" +
                 l.server->url(QStringLiteral("part_%1.parquet").arg(SYNC_PART_MIB + i)).toStdString() + "\"}";
    }
    {
        QFile manifest(QDir(l.served.path()).filePath("sync_manifest.json"));
        manifest.open(QIODevice::WriteOnly);
        manifest.write(QByteArray::fromStdString("{\"symbols\":{\"BENCH\":{\"files\":[" + items + "]}}}"));
    }
    QTemporaryDir root;
    double busy = 0, idle = 0;
    bool all_ok = true;
    for (auto _ : state) {
        // Removes what the last pass downloaded, so that no part is found in place and each pass
        // has the full transfer to do.
        QDir(QDir(root.path()).filePath("BENCH")).removeRecursively();
        TessaroDataClientThread worker("sync", root.path(), l.server->url("sync_manifest.json"), nullptr, "BENCH");
        bool ended = false;
        // With the worker as context object, which belongs to this thread, a signal emitted by the
        // running thread is queued and handled in this thread's event loop. The lambda can
        // therefore set ended and all_ok without a lock, and a sync that ends before the loop
        // starts is still noticed.
        QObject::connect(&worker, &TessaroDataClientThread::completed, &worker,
                         [&](const QString&, bool ok, const DataClientResult&, const QString&) {
                             ended = true;
                             all_ok = all_ok && ok;
                         });
        QElapsedTimer took;
        took.start();
        worker.start();
        busy = std::max(busy, longest_timer_delay_ms([&] { return ended; }));
        // `ended` can be set while the thread is still finishing, and destroying a QThread that
        // still runs aborts the program.
        worker.wait();
        const qint64 span_ms = took.elapsed();
        // The clock has run since the sync's start, so the idle run lasts about as long as the
        // sync: after 800 ms of sync it goes on until 1600 ms. Equal spans matter because a longer
        // one has more chances of a long delay.
        idle = std::max(idle, longest_timer_delay_ms([&] { return took.elapsed() >= 2 * span_ms; }));
    }
    if (!all_ok) state.SkipWithError("the sync failed");
    state.counters["longest_delay_sync_ms"] = busy;
    state.counters["longest_delay_idle_ms"] = idle;
    // The floor of 0.01 ms avoids a division by zero when the idle timer was never late; a busy
    // delay of 3 ms would then show as 300.
    state.counters["sync_vs_idle"] = busy / std::max(idle, 0.01);
    state.SetBytesProcessed(int64_t(state.iterations()) * SYNC_PARTS * SYNC_PART_MIB * (1 << 20));
}
// Both delays are the worst of the three passes, so the ratio may compare a sync and an idle run
// from different passes.
BENCHMARK(BM_EventLoopDelayDuringSync)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
// ---- end of the GUI thread during a sync ----

}  // namespace
}  // namespace tessaro

TESSARO_BENCHMARK_MAIN();
