#pragma once
// Shared set-up for the benchmark programs.

#include "platform/base/allocator.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <fstream>
#include <string>

namespace tessaro::bench {

// The peak resident memory of this process so far (VmHWM), in KiB; 0 where it cannot be read.
inline long peak_rss_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// Google Benchmark's own main, once the application object exists; memory is handed back to the
// system as the program's start sets it.
inline int run_benchmarks(int& argc, char** argv) {
    hand_large_buffers_back();
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}

}  // namespace tessaro::bench

// A benchmark main with a QCoreApplication, for benchmarks that need Qt's event machinery.
#define TESSARO_BENCHMARK_MAIN()                          \
    int main(int argc, char** argv) {                     \
        QCoreApplication app(argc, argv);                 \
        return ::tessaro::bench::run_benchmarks(argc, argv); \
    }

// A benchmark main with a QApplication on the offscreen platform (unless a display is asked
// for), for benchmarks of widgets; the platform's warnings about features it lacks are dropped
// so that the table stays readable. The including file includes <QApplication> and <cstdlib>.
#define TESSARO_WIDGETS_BENCHMARK_MAIN()                                                    \
    int main(int argc, char** argv) {                                                       \
        if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);     \
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {}); \
        QApplication app(argc, argv);                                                       \
        return ::tessaro::bench::run_benchmarks(argc, argv);                                \
    }
