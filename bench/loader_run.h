#pragma once
// Runs the real loader thread on a file for the measurements (tessaro_bench load, bench_loader):
// the load on its own thread, its result taken over on this thread by a queued signal, as the
// main window takes it; and the resident memory of the process.

#include "data/file_thread.h"

#include <QEventLoop>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace tessaro::bench {

struct LoaderRun {
    std::unique_ptr<FileThread> loader;
    FileLoadResult result;
    double ms = 0.0;
};

// Needs a QCoreApplication.
inline LoaderRun run_file_loader(const QString& path, const ini::IniFile* config, const TimeValue& anchor = {}) {
    LoaderRun run;
    const auto start = std::chrono::steady_clock::now();
    run.loader = std::make_unique<FileThread>(path, config, anchor);
    QEventLoop loop;
    QObject::connect(run.loader.get(), &FileThread::result, &loop,
                     [&run](const FileLoadResult& r) { run.result = r; }, Qt::QueuedConnection);
    QObject::connect(run.loader.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    run.loader->start();
    loop.exec();
    run.loader->wait();
    run.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return run;
}

// Resident bytes of this process after giving freed memory back to the system.
inline int64_t resident_bytes() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return int64_t(std::stoll(line.substr(6))) * 1024;
    return 0;
}

}  // namespace tessaro::bench
