#pragma once
// Shared pieces of the loader and data processor tests: tick fixtures written to temporary
// Parquet files, a receiver that records a loader's queued signals on the test's thread, and a
// runner that starts a loader and waits for it to end.

#include "data/data_processor.h"
#include "data/file_thread.h"
#include "platform/frame/frame.h"
#include "support/datetime.h"

#include <QObject>
#include <QTemporaryDir>

#include <vector>

namespace tessaro::test {

DateTime dt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int us = 0);

struct Tick {
    DateTime time;
    double bid = 0;
    double ask = 0;
    double volume = 1;
};

// A tick frame of the ticks in the order given, times in `unit` (nanoseconds: as the loader gives them).
frame::FramePtr tick_frame(const std::vector<Tick>& ticks, frame::TimeUnit unit = frame::TimeUnit::Nanoseconds);
// Ticks with microsecond times, bid = 100 + i, ask = bid + 0.5, volume = i + 1.
frame::FramePtr tick_rows(const std::vector<DateTime>& times);
// One tick every `step_seconds` from `first`, `count` ticks.
std::vector<DateTime> tick_times(DateTime first, int64_t count, int64_t step_seconds);

// A Parquet tick file in `dir`; its path.
QString write_ticks(const QTemporaryDir& dir, const QString& name, const frame::FramePtr& rows,
                    int64_t row_group_rows = 1 << 20);

// Lives on the test's thread, so the loader's signals reach it queued, as they reach the main window.
class LoadRecorder : public QObject {
    Q_OBJECT
public:
    explicit LoadRecorder(FileThread* loader);
    std::vector<int> progress;
    std::vector<FileLoadResult> results;
    // Signals that reached the recorder on a thread other than the one it lives on (the GUI
    // thread): the loader's signals cross threads only through their registered meta-types.
    int off_thread_deliveries = 0;
};

// Starts the loader, waits for it to finish and delivers its queued signals.
void run_loader(FileThread& loader);
// Delivers queued events and deferred deletes.
void flush_events();

// The main window's take-over of a successful result (its load handler, without the window).
void take_over(DataProcessor& processor, FileThread& loader, const FileLoadResult& result);

}  // namespace tessaro::test
