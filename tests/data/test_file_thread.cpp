/*
 * Runs file loaders to their end and checks what they report: the progress steps, at most one
 * result, and the fields left on the loader for the processor to take over. A recorder is
 * connected first, then the loader is run, and its result and public fields are read afterwards.
 * The cases cover a full load, failures at different steps, a window cut from a dataset of several
 * parts, settings changed after construction, tick arrays that cannot be built, and stops at
 * chosen steps. A loader reports once only, so each case builds its own.
 */
#include "data/file_thread.h"

#include "platform/frame/frame.h"
#include "support/json.h"

#include "common/test_support.h"
#include "loader_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>

namespace tessaro {
namespace {

using test::dt;
using test::LoadRecorder;
using test::run_loader;
using test::tick_rows;
using test::tick_times;

const QString SETTINGS = QStringLiteral("Settings");
// The steps of a load that reaches its end. Failed and stopped loads report a leading part of this
// list.
const std::vector<int> ALL_STEPS{3, 12, 35, 70, 85, 100};

// The section must exist before values are set in it. The caller keeps the returned config alive
// while a loader is being built from its address.
ini::IniFile settings_with(std::initializer_list<std::pair<const char*, const char*>> values) {
    ini::IniFile config;
    config.ensure_section(SETTINGS);
    for (const auto& [key, value] : values) config.set(SETTINGS, QString::fromLatin1(key), QString::fromUtf8(value));
    return config;
}

// A failed load still delivers a complete payload: null dates, empty column names and a frame that
// exists but has no rows or columns, so a receiver need not test the data pointer.
void expect_failure_payload(const FileLoadResult& r, const QString& message) {
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.message, message);
    EXPECT_TRUE(r.min_date.isNull());
    EXPECT_TRUE(r.max_date.isNull());
    for (const QString* text : {&r.date_column, &r.open_column, &r.high_column, &r.low_column, &r.ascended_column})
        EXPECT_EQ(*text, QString());
    ASSERT_TRUE(r.data);
    EXPECT_EQ(r.data->width(), 0u);
    EXPECT_EQ(r.data->height(), 0);
}

TEST(FileThread, FullLoadReportsEveryStepThenOneResult) {
    QTemporaryDir dir;
    // Out of order, with a repeated time: the result is normalised.
    std::vector<DateTime> times = tick_times(dt(2024, 3, 1, 9), 50, 60);
    // Row 50 repeats the time of row 10, 09:10, and comes last in the file, so the load has both
    // to sort and to drop a duplicate.
    times.push_back(times[10]);
    const QString path = test::write_ticks(dir, QStringLiteral("ticks.parquet"), tick_rows(times));
    FileThread loader(path);
    LoadRecorder rec(&loader);
    run_loader(loader);

    EXPECT_EQ(rec.progress, ALL_STEPS);
    ASSERT_EQ(rec.results.size(), 1u);
    // The recorder counts deliveries made on a thread other than the test's own; queued signals
    // leave this at 0.
    EXPECT_EQ(rec.off_thread_deliveries, 0);  // emitted on the loader's thread, delivered on ours
    const FileLoadResult& r = rec.results[0];
    EXPECT_TRUE(r.success);
    EXPECT_EQ(r.message, QStringLiteral("Tải thành công: ticks.parquet · Full Memory"));
    EXPECT_EQ(r.min_date, QDate(2024, 3, 1));
    EXPECT_EQ(r.max_date, QDate(2024, 3, 1));
    EXPECT_EQ(r.date_column, QStringLiteral("datetime"));
    // The result's open, high and low slots carry the names of the tick columns bid, ask and
    // volume.
    EXPECT_EQ(r.open_column, QStringLiteral("bid"));
    EXPECT_EQ(r.high_column, QStringLiteral("ask"));
    EXPECT_EQ(r.low_column, QStringLiteral("volume"));
    EXPECT_EQ(r.ascended_column, QString());
    ASSERT_EQ(r.data->height(), 50);
    EXPECT_TRUE(r.data->column("datetime").type().is_naive_datetime(frame::TimeUnit::Nanoseconds));
    EXPECT_EQ(r.data->column("bid").f64()[10], 150.0);  // the later row of the repeated time

    EXPECT_FALSE(loader.windowed);
    EXPECT_EQ(loader.active_data_mode, QStringLiteral("full"));
    // Counts the rows of the source, the repeated one included, while the frame has 50.
    EXPECT_EQ(loader.total_rows, 51);
    EXPECT_EQ(*loader.window_start, times.front());
    EXPECT_EQ(*loader.window_end, times[49]);
    EXPECT_TRUE(loader._emitted_result);

    // The arrays are views of the frame's own buffers.
    ASSERT_TRUE(loader.tick_arrays);
    const TickArrays& a = *loader.tick_arrays;
    EXPECT_EQ(a.size(), 50);
    EXPECT_EQ(a.times.unit, frame::TimeUnit::Nanoseconds);
    // Equal addresses, not just equal values, show that nothing was copied.
    EXPECT_EQ(a.times.values.data, r.data->column("datetime").i64().data());
    EXPECT_EQ(a.bids.data, r.data->column("bid").f64().data());
    EXPECT_EQ(a.asks.data, r.data->column("ask").f64().data());
    EXPECT_EQ(a.volumes.data, r.data->column("volume").f64().data());

    // Started again: nothing at all.
    QSignalSpy results(&loader, &FileThread::result);
    QSignalSpy steps(&loader, &FileThread::progress);
    // The flag set by the first run makes the second return before its first step. The old
    // recorder is still connected, and its count stays at 1.
    run_loader(loader);
    EXPECT_EQ(results.size(), 0);
    EXPECT_EQ(steps.size(), 0);
    EXPECT_EQ(rec.results.size(), 1u);
}

TEST(FileThread, FailuresCarryTheirTextAfterTheStepsReached) {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("nothing.parquet"));
    const QString empty = test::write_ticks(dir, QStringLiteral("empty.parquet"), tick_rows({}));
    std::vector<DateTime> gap_times = tick_times(dt(2024, 1, 1), 5, 60);
    // Leaves the file with ticks on 1 January and 30 June only. An anchor of 15 March lies inside
    // that range, yet no tick falls in its window.
    gap_times.push_back(dt(2024, 6, 30));
    const QString gap = test::write_ticks(dir, QStringLiteral("gap.parquet"), tick_rows(gap_times));
    const QString no_volume = dir.filePath(QStringLiteral("novolume.parquet"));
    {
        // The file is written without its volume column, to make the column check fail after step
        // 3.
        const auto rows = tick_rows(tick_times(dt(2024, 1, 1), 3, 60));
        test::write_ticks(dir, QStringLiteral("novolume.parquet"), rows->drop({"volume"}));
    }
    const ini::IniFile low = settings_with({{"data_mode", "low_memory"}});

    struct Case {
        const char* name;
        QString path;
        // Null builds the loader without settings.
        const ini::IniFile* config;
        std::optional<DateTime> anchor;
        std::vector<int> progress;
        QString message;
    };
    // The progress lists show where each load gives up: a missing path before any step, a bad
    // schema after 3, an empty file after 12, and an empty window only after 70, once the read is
    // done.
    const Case cases[] = {
        {"nothing at the path", missing, nullptr, std::nullopt, {}, QStringLiteral("File không tồn tại: ") + missing},
        {"a folder", dir.path(), nullptr, std::nullopt, {3}, QString()},
        {"no ticks at all", empty, nullptr, std::nullopt, {3, 12}, QStringLiteral("Không có dữ liệu hợp lệ")},
        {"anchor in a gap", gap, &low, dt(2024, 3, 15), {3, 12, 35, 70},
         QStringLiteral("Không có dữ liệu hợp lệ trong cửa sổ đã chọn")},
        {"a missing column", no_volume, nullptr, std::nullopt, {3}, QStringLiteral("Thiếu cột bắt buộc: volume")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileThread loader(c.path, c.config, c.anchor);
        LoadRecorder rec(&loader);
        run_loader(loader);
        EXPECT_EQ(rec.progress, c.progress);
        ASSERT_EQ(rec.results.size(), 1u);
        // An empty message marks the case whose text comes from the file scan. Only its presence
        // is checked, as the wording is not the loader's own.
        if (c.message.isEmpty()) {
            EXPECT_FALSE(rec.results[0].success);
            EXPECT_FALSE(rec.results[0].message.isEmpty());  // the scan's own text
        } else {
            expect_failure_payload(rec.results[0], c.message);
        }
        // No failure may leave arrays behind for a processor to pick up.
        EXPECT_FALSE(loader.tick_arrays);
    }
}

TEST(FileThread, WindowedDatasetLoadNamesTheDescriptor) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("XAUUSD/parts")));
    // Two monthly parts, one tick an hour.
    const auto jan = tick_times(dt(2024, 1, 1), 31 * 24, 3600);
    const auto feb = tick_times(dt(2024, 2, 1), 29 * 24, 3600);
    test::write_ticks(dir, QStringLiteral("XAUUSD/parts/2024-01.parquet"), tick_rows(jan));
    test::write_ticks(dir, QStringLiteral("XAUUSD/parts/2024-02.parquet"), tick_rows(feb));
    const QString descriptor = dir.filePath(QStringLiteral("XAUUSD/XAUUSD__TESSARO.ksdt"));
    // parts_dir is relative to the folder of the descriptor, here XAUUSD.
    test::write_file(descriptor, R"({"type": "tessaro_remote_dataset", "parts_dir": "parts"})");

    // The mode "window" is reported back as low_memory. The 3 days apply on each side of the
    // anchor, not to the window as a whole.
    const ini::IniFile config = settings_with({{"data_mode", "window"}, {"data_window_max_days", "3"}});
    FileThread loader(descriptor, &config, dt(2024, 2, 10, 12));
    LoadRecorder rec(&loader);
    run_loader(loader);
    ASSERT_EQ(rec.results.size(), 1u);
    const FileLoadResult& r = rec.results[0];
    ASSERT_TRUE(r.success) << r.message.toStdString();
    EXPECT_EQ(r.message, QStringLiteral("Tải thành công: XAUUSD__TESSARO.ksdt · Low Memory"));
    // The result's dates span the whole dataset; the loaded window is found in the loader's own
    // fields.
    EXPECT_EQ(r.min_date, QDate(2024, 1, 1));
    EXPECT_EQ(r.max_date, QDate(2024, 2, 29));
    EXPECT_TRUE(loader.windowed);
    EXPECT_EQ(loader.active_data_mode, QStringLiteral("low_memory"));
    // 744 hourly ticks in January and 696 in the 29 days of February make 1440, although only the
    // window is loaded.
    EXPECT_EQ(loader.total_rows, int64_t(jan.size() + feb.size()));
    EXPECT_EQ(loader.window_before_days, 3.0);
    EXPECT_EQ(loader.window_after_days, 3.0);
    // The first and last tick loaded, 3 days either side of the anchor.
    EXPECT_EQ(*loader.window_start, dt(2024, 2, 7, 12));
    EXPECT_EQ(*loader.window_end, dt(2024, 2, 13, 12));
    // Six days of hourly ticks are 144, and the tick on the closing bound makes 145.
    EXPECT_EQ(r.data->height(), 6 * 24 + 1);  // both bounds included
}

TEST(FileThread, SettingsAreCopiedWhenTheLoaderIsBuilt) {
    QTemporaryDir dir;
    const QString path = test::write_ticks(dir, QStringLiteral("t.parquet"), tick_rows({dt(2024, 3, 1, 9, 30)}));
    ini::IniFile config = settings_with({{"display_vietnam_time", "true"}, {"data_mode", "full"}});
    FileThread loader(path, &config);
    // Changed between construction and run. A loader that read the config late would come out
    // windowed and start at 09:30.
    config.set(SETTINGS, QStringLiteral("display_vietnam_time"), QStringLiteral("false"));
    config.set(SETTINGS, QStringLiteral("data_mode"), QStringLiteral("low_memory"));
    LoadRecorder rec(&loader);
    run_loader(loader);
    ASSERT_EQ(rec.results.size(), 1u);
    EXPECT_FALSE(loader.windowed);
    // With display_vietnam_time on, the tick at 09:30 is moved five hours, to 14:30.
    EXPECT_EQ(*loader.window_start, dt(2024, 3, 1, 14, 30));
}

// Throws at the point where the arrays are built, after the frame itself is ready.
class FailingArrays : public FileThread {
public:
    using FileThread::FileThread;

protected:
    TickArraysPtr _build_tick_arrays(const TickFrame&) const override { throw std::runtime_error("no arrays"); }
};

TEST(FileThread, ArraysThatCannotBeBuiltDoNotFailTheLoad) {
    QTemporaryDir dir;
    const QString path = test::write_ticks(dir, QStringLiteral("t.parquet"), tick_rows(tick_times(dt(2024, 3, 1), 5, 1)));
    FailingArrays loader(path);
    LoadRecorder rec(&loader);
    run_loader(loader);
    EXPECT_EQ(rec.progress, ALL_STEPS);
    ASSERT_EQ(rec.results.size(), 1u);
    EXPECT_TRUE(rec.results[0].success);
    // The load succeeds with a null pointer here, so code that takes over a loader must allow for
    // missing arrays.
    EXPECT_FALSE(loader.tick_arrays);
}

TEST(FileThread, AStoppedLoaderEndsWithoutAResult) {
    QTemporaryDir dir;
    const QString path =
        test::write_ticks(dir, QStringLiteral("t.parquet"), tick_rows(tick_times(dt(2024, 3, 1), 4000, 1)), 500);
    struct Case {
        const char* name;
        int stop_at;  // progress value at which the loader is stopped; 0: before it starts
        std::vector<int> progress;
    };
    const Case cases[] = {
        {"before it starts", 0, {}},
        {"during the aggregate", 12, {3, 12}},
        {"during the read", 35, {3, 12, 35}},
        {"after normalising", 70, {3, 12, 35, 70}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileThread loader(path);
        // A stop asked for before start() must hold; if the run cleared the flag, steps would be
        // reported.
        if (c.stop_at == 0) loader.request_stop();
        // Runs on the loader's thread, at the moment the step is reported.
        QObject::connect(&loader, &FileThread::progress, &loader,
                         [&loader, &c](int v) {
                             // The direct connection makes this run inside the emit. A queued one
                             // would reach the loader's owner thread later, when further steps
                             // might already have been reported.
                             if (v == c.stop_at) loader.request_stop();
                         },
                         Qt::DirectConnection);
        LoadRecorder rec(&loader);
        run_loader(loader);
        // The step at which the stop is asked for is still recorded; the next one is not.
        EXPECT_EQ(rec.progress, c.progress);
        EXPECT_TRUE(rec.results.empty());
        // Set although no result was emitted, so a stopped loader counts as used up, like one that
        // has reported.
        EXPECT_TRUE(loader._emitted_result);
    }
}

}  // namespace
}  // namespace tessaro
