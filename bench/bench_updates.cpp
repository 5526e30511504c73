// The installer download and the release check against a loopback HTTPS server: download
// throughput against a plain fetch of the same bytes, peak resident memory for a 10 MiB and a
// 200 MiB installer, and the check's peak buffer against its 4 MiB cap.
#include "updates/tls_test_server.h"

#include "updates/app_release_checker.h"
#include "updates/installer_download_worker.h"
#include "updates/installer_store.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace tessaro;

// Runs the installer worker, a bare network fetch and the release checker against a TLS server
// living in this same process. Loopback holds the folder, the trust and the server; fill generates
// the installer bytes on demand, and digest_of hashes the same sequence so that the release
// carries a matching digest. Each iteration builds a fresh client object and turns the event loop
// until its closing signal arrives.
constexpr long long MIB = 1'048'576;

// Each byte depends only on its absolute offset, so chunks of different sizes join into the same
// sequence: offset 2 gives 2 * 131 + 7 = 269, masked to 13. The two letters go in only when a
// single call covers both first bytes.
void fill(char* out, long long offset, int count) {
    for (int i = 0; i < count; ++i) out[i] = static_cast<char>(((offset + i) * 131 + 7) & 0xff);
    if (offset == 0 && count >= 2) {
        out[0] = 'M';
        out[1] = 'Z';
    }
}

// Hashes block by block, so even 200 MiB needs only one 1 MiB buffer and adds little to the peak
// memory reported later.
QByteArray digest_of(long long size) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray block(MIB, '\0');
    for (long long offset = 0; offset < size; offset += MIB) {
        const int count = static_cast<int>(std::min<long long>(MIB, size - offset));
        fill(block.data(), offset, count);
        hash.addData(QByteArrayView(block.constData(), count));
    }
    return hash.result().toHex();
}

long long peak_rss_kib() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    // A line such as "VmHWM: 20480 kB" is cut to "20480 kB", whose first word is the number.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

struct Loopback {
    QTemporaryDir dir;
    test::ScopedTestTrust trust;
    test::TlsTestServer server;
    Loopback() { qputenv("LOCALAPPDATA", dir.filePath("local").toUtf8()); }
    QString serve(long long size) {
        test::Route route;
        route.generated_size = size;
        // A generator instead of a stored body keeps a payload-sized buffer out of the measured
        // memory.
        route.generate = fill;
        server.set_route("/p/releases/download/a.exe", route);
        return server.url("/p/releases/download/a.exe");
    }
};

void BM_InstallerDownload(benchmark::State& state) {
    const long long size = state.range(0) * MIB;
    Loopback loop;
    const QString url = loop.serve(size);
    AppRelease release;
    release.version = "3.5";
    release.url = url;
    release.size = size;
    release.digest = "sha256:" + QString::fromLatin1(digest_of(size));
    UpdateEndpoints endpoints;
    endpoints.web_host = loop.server.host();
    endpoints.download_prefix = "/p/releases/download/";
    for (auto _ : state) {
        AppInstallerDownloadWorker worker(release, nullptr, endpoints);
        // Set by success and failure alike, so a failed download ends the wait too. The wait also
        // asks for isFinished, because the worker must not be destroyed while it is still running.
        bool done = false;
        QObject::connect(&worker, &AppInstallerDownloadWorker::completed, [&] { done = true; });
        QObject::connect(&worker, &AppInstallerDownloadWorker::failed, [&](const QString& e) {
            state.SkipWithError(e.toStdString().c_str());
            done = true;
        });
        worker.start();
        while (!done || !worker.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    state.SetBytesProcessed(state.iterations() * size);
    // The peak is that of the whole process, the loopback server included.
    state.counters["peak_rss_mib"] = static_cast<double>(peak_rss_kib()) / 1024.0;
}
// 10 MiB first: the peak of the process only grows, so the 200 MiB figure includes the 10 MiB one.
BENCHMARK(BM_InstallerDownload)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The same bytes fetched and dropped on the GUI thread: no file, no digest.
void BM_LoopbackFetch(benchmark::State& state) {
    const long long size = state.range(0) * MIB;
    Loopback loop;
    const QString url = loop.serve(size);
    for (auto _ : state) {
        // A new manager has no open connection to reuse, so each iteration pays for its own TLS
        // handshake.
        QNetworkAccessManager manager;
        QNetworkRequest request{QUrl(url)};
        // Setting this header by hand turns off Qt's automatic decompression, so the count below
        // is of the bytes as sent.
        request.setRawHeader("Accept-Encoding", "identity");
        QNetworkReply* reply = manager.get(request);
        long long received = 0;
        QObject::connect(reply, &QNetworkReply::readyRead, [&] { received += reply->readAll().size(); });
        QEventLoop wait;
        QObject::connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
        wait.exec();
        // Takes what is still buffered when the reply finishes, before the total is compared.
        received += reply->readAll().size();
        if (received != size) state.SkipWithError("short read");
        delete reply;
    }
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_LoopbackFetch)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_ReleaseCheckCap(benchmark::State& state) {
    Loopback loop;
    test::Route route;
    route.generated_size = 64 * MIB;
    route.generate = [](char* out, long long, int count) { std::fill(out, out + count, ' '); };
    // Without an announced length the client learns the size only by reading; the body is 16 times
    // the 4 MiB cap.
    route.send_length = false;
    loop.server.set_route("/r", route);
    UpdateEndpoints endpoints;
    endpoints.releases_api = loop.server.url("/r");
    long long peak = 0;
    for (auto _ : state) {
        AppReleaseChecker checker(nullptr, endpoints);
        bool done = false;
        QObject::connect(&checker, &AppReleaseChecker::result, [&] { done = true; });
        checker.start();
        while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Read once the result has arrived; the largest of the iterations is kept.
        peak = std::max<long long>(peak, checker.received().size());
    }
    state.counters["peak_buffer_mib"] = static_cast<double>(peak) / MIB;
    state.counters["cap_mib"] = static_cast<double>(RELEASE_CHECK_MAX_BYTES) / MIB;
}
BENCHMARK(BM_ReleaseCheckCap)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

// The application object must exist before the benchmarks use the network classes and event loops.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
