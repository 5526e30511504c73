#pragma once
// Shared set-up for the benchmark programs of widgets and display layers.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>

// A benchmark main with a QApplication on the offscreen platform (unless a display is asked for).
#define TESSARO_WIDGET_BENCHMARK_MAIN()                                                   \
    int main(int argc, char** argv) {                                                     \
        if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);   \
        QApplication app(argc, argv);                                                     \
        ::benchmark::Initialize(&argc, argv);                                             \
        if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;               \
        ::benchmark::RunSpecifiedBenchmarks();                                            \
        ::benchmark::Shutdown();                                                          \
        return 0;                                                                         \
    }
