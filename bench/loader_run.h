#pragma once
// Runs the real loader thread on a file for the measurements (tessaro_bench load, bench_loader):
// the load on its own thread, its result taken over on this thread by a queued signal, as the
// main window takes it; and the resident memory of the process.

#include "cli/process_stats.h"
#include "data/bar_cache.h"
#include "data/data_processor.h"
#include "data/file_thread.h"
#include "platform/base/allocator.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace tessaro::bench {

struct LoaderRun {
    std::unique_ptr<FileThread> loader;
    FileLoadResult result;
    double ms = 0.0;
    // Each progress value the loader reported, with the milliseconds since the start at which it
    // reported it (on the loader's thread, so that waiting for this thread costs nothing).
    std::vector<std::pair<int, double>> progress;
};

// Needs a QCoreApplication.
inline LoaderRun run_file_loader(const QString& path, const ini::IniFile* config, const TimeValue& anchor = {}) {
    LoaderRun run;
    const auto start = std::chrono::steady_clock::now();
    run.loader = std::make_unique<FileThread>(path, config, anchor);
    std::mutex progress_mutex;
    QObject::connect(run.loader.get(), &FileThread::progress, run.loader.get(),
                     [&run, &progress_mutex, start](int value) {
                         const double at = ms_since(start);
                         std::lock_guard lock(progress_mutex);
                         run.progress.emplace_back(value, at);
                     },
                     Qt::DirectConnection);
    QEventLoop loop;
    QObject::connect(run.loader.get(), &FileThread::result, &loop,
                     [&run](const FileLoadResult& r) { run.result = r; }, Qt::QueuedConnection);
    QObject::connect(run.loader.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    run.loader->start();
    loop.exec();
    run.loader->wait();
    run.ms = ms_since(start);
    return run;
}

// `path`, written first by tools/gen_ticks with `ticks` rows (and the generator's `options`) when
// it does not exist; empty when the generator failed.
inline QString generated_tick_file(const QString& path, int64_t ticks, const QStringList& options = {}) {
    if (QFileInfo::exists(path)) return path;
    const QString tool = QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/gen_ticks/gen_ticks");
    const QStringList arguments =
        QStringList{path, QString::number(ticks), QStringLiteral("--row-group"), QStringLiteral("262144")} + options;
    if (QProcess::execute(tool, arguments) != 0)
        return {};
    return path;
}

// A processor's own load of `path` (its settings in `processor.app_config()`), taken over as the
// main window's load handler takes it; false when the load failed. Needs a QCoreApplication.
inline bool load_into_processor(DataProcessor& processor, const QString& path, const TimeValue& anchor = {}) {
    FileThread* loader = processor.load_file(path, anchor);
    if (!loader) return false;
    FileLoadResult result;
    QEventLoop loop;
    QObject::connect(loader, &FileThread::result, &loop, [&result](const FileLoadResult& r) { result = r; },
                     Qt::QueuedConnection);
    QObject::connect(loader, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    loader->start();
    loop.exec();
    if (!result.success) return false;
    processor.install_load(result.data, loader, std::nullopt, std::nullopt);
    return true;
}

// Resident bytes of this process after giving freed memory back to the system.
inline int64_t resident_bytes() {
    release_free_memory();
    return int64_t(resident_kib("VmRSS:")) * 1024;
}

}  // namespace tessaro::bench
