/*
 * Builds tick frames and Parquet files for the data tests and drives a FileThread to its end.
 * Vectors of ticks become frames, write_ticks stores them, and run_loader starts the thread,
 * waits, then flushes the posted events. A LoadRecorder has to be connected before the run, as it
 * sees just the signals sent after its construction.
 */
#include "loader_test_support.h"

#include "platform/frame/parquet.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

namespace tessaro::test {

using frame::Column;
using frame::Frame;

DateTime dt(int y, int mo, int d, int h, int mi, int s, int us) { return DateTime::from_fields(y, mo, d, h, mi, s, us); }

frame::FramePtr tick_frame(const std::vector<Tick>& ticks, frame::TimeUnit unit) {
    std::vector<int64_t> t;
    std::vector<double> b, a, v;
    for (const auto& k : ticks) {
        t.push_back(unit == frame::TimeUnit::Nanoseconds ? k.time.nanos() : k.time.micros());
        b.push_back(k.bid);
        a.push_back(k.ask);
        v.push_back(k.volume);
    }
    return Frame::make({Column::from_datetime("datetime", std::move(t), unit), Column::from_float64("bid", std::move(b)),
                        Column::from_float64("ask", std::move(a)), Column::from_float64("volume", std::move(v))});
}

frame::FramePtr tick_rows(const std::vector<DateTime>& times) {
    std::vector<Tick> ticks;
    ticks.reserve(times.size());
    // Row 2, for example, gets bid 102, ask 102.5 and volume 3, so a value tells which row it came
    // from.
    for (size_t i = 0; i < times.size(); ++i) ticks.push_back({times[i], 100.0 + double(i), 100.5 + double(i), double(i + 1)});
    return tick_frame(ticks, frame::TimeUnit::Microseconds);
}

std::vector<DateTime> tick_times(DateTime first, int64_t count, int64_t step_seconds) {
    std::vector<DateTime> out;
    out.reserve(size_t(count));
    // Times are computed from the first one, and count must not be negative because it is cast to
    // size_t for the reserve.
    for (int64_t i = 0; i < count; ++i) out.push_back(first.add_micros(i * step_seconds * MICROS_PER_SECOND));
    return out;
}

QString write_ticks(const QTemporaryDir& dir, const QString& name, const frame::FramePtr& rows,
                    int64_t row_group_rows) {
    const QString path = dir.filePath(name);
    frame::parquet::WriteOptions options;
    options.row_group_size = row_group_rows;
    frame::parquet::write_file(*rows, path.toStdString(), options);
    return path;
}

LoadRecorder::LoadRecorder(FileThread* loader) {
    const auto note_thread = [this] {
        if (QThread::currentThread() != thread()) ++off_thread_deliveries;
    };
    connect(loader, &FileThread::progress, this, [this, note_thread](int v) { note_thread(); progress.push_back(v); },
            Qt::QueuedConnection);
    connect(loader, &FileThread::result, this, [this, note_thread](const FileLoadResult& r) { note_thread(); results.push_back(r); },
            Qt::QueuedConnection);
}

void run_loader(FileThread& loader) {
    loader.start();
    // The wait runs no event loop, so queued signals stay posted until the flush. A failed
    // assertion leaves this function but not the calling test.
    ASSERT_TRUE(loader.wait(60000));
    flush_events();
}

void flush_events() {
    QCoreApplication::sendPostedEvents();
    // Outside an event loop the plain call leaves deferred deletes pending, so their type is named
    // here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void take_over(DataProcessor& processor, FileThread& loader, const FileLoadResult& result) {
    processor.install_load(result.data, &loader, std::nullopt, std::nullopt);
}

}  // namespace tessaro::test
