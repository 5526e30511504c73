/*
 * Gives each network test a throw-away disk layout and a server of its own, then drives one
 * dataset worker against them. A test puts bytes into the served folder, publishes a manifest,
 * builds a worker and hands it to run(), which starts the thread, waits for its end and returns
 * the recorded signals. The path helpers and the folder listing then let the test compare what is
 * on disk with what it expected. Fixture members depend on each other in declaration order, so
 * that order is part of the design.
 */
#pragma once
// The sandbox of the dataset network tests: a dataset root, a per-user folder (LOCALAPPDATA),
// a fixture folder served by the loopback HTTPS server, and helpers that run a worker and list
// what it wrote.

#include "common/https_test_server.h"
#include "common/test_support.h"
#include "datasets/dataset_client_thread.h"
#include "datasets/dataset_local.h"
#include "support/json.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QMutex>
#include <QNetworkProxy>

#include <gtest/gtest.h>

namespace tessaro::test {

struct WorkerRun {
    QStringList progress;  // "<value> <text>"
    QStringList events;    // "completed" / "finished" in order
    // This and the two fields below are set by the completed signal; they keep their defaults if
    // it never arrives, so check `events` to tell a failure from silence.
    bool success = false;
    QString message;
    DataClientResult payload;
};

// Repeatable content without a stored file: seed 1 gives 1, 32, 63 and so on, repeating after 256
// bytes. Two seeds that differ modulo 256 differ at every position.
inline QByteArray blob(qsizetype size, char seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) bytes[i] = char((i * 31 + seed) & 0xff);
    return bytes;
}

// Lower-case hex, 64 characters.
inline QString sha_of(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

class DatasetNetwork : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The setting is process-wide, so once per suite is enough; it keeps requests to the local
        // server from going through a configured proxy.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        trust_test_ca();
    }

    // The folders come first because the initialisers below read their paths, and because members
    // are destroyed in reverse: the server goes before the folder it serves.
    QTemporaryDir sandbox;
    QTemporaryDir served;
    QTemporaryDir user;
    // Only a path, nothing is created here. Being one level below the sandbox, it leaves room for
    // new_outside() to see stray siblings.
    QString root = QDir(sandbox.path()).filePath("tessaro");
    ScopedEnv local_app_data{"LOCALAPPDATA", user.path()};
    std::unique_ptr<HttpsTestServer> server = std::make_unique<HttpsTestServer>(served.path());

    QString cache_file() const { return QDir(user.path()).filePath("Tessaro/cache/manifest.cache.json"); }
    QString part_path(const QString& name, const QString& symbol = "XAUUSD") const {
        return QDir(root).filePath(symbol + "/parts/" + name);
    }
    QString descriptor_file(const QString& symbol = "XAUUSD") const {
        return QDir(root).filePath(symbol + "/" + symbol + "__TESSARO.ksdt");
    }

    void serve(const QString& relative, const QByteArray& bytes) {
        const QString path = QDir(served.path()).filePath(relative);
        // A nested name such as "parts/a.parquet" needs its folder before the write.
        QDir().mkpath(QFileInfo(path).absolutePath());
        write_file(path, bytes.toStdString());
    }
    void serve_manifest(const std::string& text) { serve("manifest.json", QByteArray::fromStdString(text)); }

    std::unique_ptr<TessaroDataClientThread> worker(const QString& action, const QString& symbol = "XAUUSD",
                                                    OptDatasetTime start = std::nullopt, OptDatasetTime end = std::nullopt,
                                                    std::shared_ptr<const json::Document> manifest = nullptr) {
        // The worker comes back unstarted, so a test can still connect to it before run().
        auto w = std::make_unique<TessaroDataClientThread>(action, root, server->url("manifest.json"), std::move(manifest),
                                                           symbol, start, end);
        return w;
    }

public:
    // Runs the worker on its thread to the end, collecting what it reported.
    static WorkerRun run(TessaroDataClientThread& w, const std::function<void()>& while_running = {}) {
        // The handlers share ownership of the result and the mutex, because the connections last
        // as long as the worker, which outlives this call.
        auto out = std::make_shared<WorkerRun>();
        auto lock = std::make_shared<QMutex>();
        // Direct connections run the handler in the emitting thread. The caller sits in wait()
        // without an event loop, so a queued call would not be delivered in time.
        QObject::connect(&w, &TessaroDataClientThread::progress, &w, [out, lock](int v, const QString& m) {
            QMutexLocker hold(lock.get());
            out->progress << QString::number(v) + " " + m;
        }, Qt::DirectConnection);
        QObject::connect(&w, &TessaroDataClientThread::completed, &w,
                         [out, lock](const QString&, bool ok, const DataClientResult& p, const QString& m) {
                             QMutexLocker hold(lock.get());
                             out->events << "completed";
                             out->success = ok;
                             out->payload = p;
                             out->message = m;
                         }, Qt::DirectConnection);
        QObject::connect(&w, &QThread::finished, &w, [out, lock] {
            QMutexLocker hold(lock.get());
            out->events << "finished";
        }, Qt::DirectConnection);
        w.start();
        // Runs on the calling thread while the worker may be at any stage, even done. It has to
        // return, or wait() is never reached.
        if (while_running) while_running();
        w.wait();
        return *out;
    }

    // Every file and folder under `dir`, relative.
    static QStringList listing(const QString& dir) {
        QStringList all;
        // Hidden and system entries are included so that leftover dot files show up too.
        QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) all << QDir(dir).relativeFilePath(it.next());
        // The iterator promises no order; sorting makes two listings comparable.
        all.sort();
        return all;
    }
protected:
    // What appeared in the sandbox since `before`, outside the symbol's own folder.
    QStringList new_outside(const QStringList& before, const QString& symbol = "XAUUSD") const {
        QStringList out;
        // The slash after the symbol matters: "tessaro/XAUUSD/parts/a" is skipped, while
        // "tessaro/XAUUSD2/a" is reported.
        for (const QString& p : listing(sandbox.path()))
            if (!before.contains(p) && p != "tessaro" && !p.startsWith("tessaro/" + symbol + "/") && p != "tessaro/" + symbol)
                out << p;
        return out;
    }
};

inline std::string object_keys(const json::Value& v) {
    // Keys stay in document order, so {"b":1,"a":2} gives "b,a"; the value has to be an object.
    std::string keys;
    for (const auto& m : v.GetObject()) keys += std::string(keys.empty() ? "" : ",") + m.name.GetString();
    return keys;
}

}  // namespace tessaro::test
