#pragma once
// Shared set-up for the benchmark programs.

#include <benchmark/benchmark.h>

#include <QCoreApplication>

// A benchmark main with a QCoreApplication, for benchmarks that need Qt's event machinery.
#define TESSARO_BENCHMARK_MAIN()                                   \
    int main(int argc, char** argv) {                              \
        QCoreApplication app(argc, argv);                          \
        ::benchmark::Initialize(&argc, argv);                      \
        if (::benchmark::ReportUnrecognizedArguments(argc, argv))  \
            return 1;                                              \
        ::benchmark::RunSpecifiedBenchmarks();                     \
        ::benchmark::Shutdown();                                   \
        return 0;                                                  \
    }
