/*
 * Takes a DataProcessor through its life: the empty state, loading a file, taking over the
 * finished load, replacing or dropping a loader, and reset. load_file hands back a loader that has
 * not been started; a test runs it and passes its result to the processor, and only then do the
 * window generation and the pre-build count move. Private state is set and read through probe(p).
 * Two helper classes let a test keep a load running and count pre-build requests. Queued signals
 * and deferred deletions need the event loop, so the tests flush it before judging them.
 */
#include "data/data_processor.h"
#include "data/data_processor_probe.h"

#include "loader_test_support.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QSemaphore>
#include <QSignalSpy>

namespace tessaro {
namespace {

using test::dt;
using test::flush_events;
using test::LoadRecorder;
using test::tick_rows;
using test::tick_times;

// A loader that stands in a running load: it waits until stopped (or, when it ignores stops,
// until the test opens the gate), then reports a result as a load that ran to its end would.
class HeldLoader : public FileThread {
public:
    HeldLoader(const QString& path, bool honours_stop) : FileThread(path), _honours_stop(honours_stop) {}
    // Starts with no permits, so run() blocks in acquire() until the test releases one.
    QSemaphore gate;
    // Released as soon as run() is entered. A test acquires it after start(), so the loader is
    // known to be running before it is replaced or dropped.
    QSemaphore running;

protected:
    void run() override {
        running.release();
        if (_honours_stop) {
            while (!stop_requested()) msleep(1);
        } else {
            gate.acquire();
        }
        // Emitted after a stop as well, so a receiver that was left connected would record
        // something; the replacement test depends on this.
        emit progress(100);
        emit result(FileLoadResult{});
    }

private:
    bool _honours_stop;
};

// A processor whose loaders and coarse pre-build are steered by public switches. hold_loaders must
// be set before load_file, because the class of the loader is chosen when it is made.
class TestProcessor : public DataProcessor {
public:
    int prewarm_requests = 0;
    bool prewarm_fails = false;
    bool hold_loaders = false;
    bool loaders_honour_stop = true;

    void _prewarm_coarse_timeframes_async() override {
        // Counted before the throw, so a request that fails still shows in the count.
        ++prewarm_requests;
        if (prewarm_fails) throw std::runtime_error("cannot start");
        DataProcessor::_prewarm_coarse_timeframes_async();
    }

protected:
    FileThread* _make_loader(const QString& path, const TimeValue& anchor) override {
        if (!hold_loaders) return DataProcessor::_make_loader(path, anchor);
        // The anchor is dropped, since a held loader reads no ticks.
        return new HeldLoader(path, loaders_honour_stop);
    }
};

// Run on a fresh processor and again after reset, so both are held to the same list. Values that
// survive a reset, such as the cache limits, are left to the calling test.
void expect_empty_state(DataProcessor& p) {
    EXPECT_FALSE(p.data());
    EXPECT_FALSE(p.filtered_data());
    EXPECT_FALSE(p.min_date());
    EXPECT_FALSE(p.max_date());
    EXPECT_FALSE(p.start_date());
    EXPECT_FALSE(p.current_file());
    EXPECT_EQ(p.loader_thread(), nullptr);
    EXPECT_TRUE(p.cache.empty());
    EXPECT_TRUE(probe(p).weak_cache.empty());
    EXPECT_EQ(p.current_cache_memory, 0);
    EXPECT_EQ(p.cache_hits(), 0);
    EXPECT_EQ(p.cache_misses(), 0);
    EXPECT_TRUE(probe(p).last_resampled.empty());
    EXPECT_FALSE(probe(p).last_end_time);
    EXPECT_FALSE(probe(p)._filtered_time_source);
    EXPECT_FALSE(probe(p)._filtered_time_np);
    EXPECT_FALSE(probe(p)._data_sorted_unique);
    EXPECT_FALSE(probe(p)._tick_array_source);
    EXPECT_FALSE(probe(p)._tick_arrays);
    EXPECT_FALSE(p.windowed());
    EXPECT_EQ(p.active_data_mode(), QStringLiteral("full"));
    EXPECT_FALSE(p.global_min_date());
    EXPECT_FALSE(p.global_max_date());
    EXPECT_EQ(p.total_source_rows(), 0);
    EXPECT_FALSE(p.window_start());
    EXPECT_FALSE(p.window_end());
    EXPECT_EQ(p.window_before_days(), 0.0);
    EXPECT_EQ(p.window_after_days(), 0.0);
    EXPECT_EQ(p.window_generation(), 0);
    const auto coarse = probe(p)._coarse->memory();
    // A failed ASSERT returns from this helper before the null pointer is used, but the calling
    // test carries on.
    ASSERT_TRUE(coarse);
    EXPECT_TRUE(coarse->_coarse_tf_cache.empty());
    EXPECT_FALSE(coarse->_coarse_source_sig);
    EXPECT_FALSE(coarse->_coarse_source_sig_file);
    EXPECT_FALSE(coarse->current_file);
}

TEST(DataProcessor, StartsEmptyAndResetKeepsOnlyItsLimitsLocksAndSettings) {
    DataProcessor p;
    expect_empty_state(p);
    EXPECT_EQ(p.max_cache_items, 8);
    EXPECT_EQ(p.max_cache_memory, 104857600);
    EXPECT_EQ(probe(p)._last_window_reload_at, 0.0);
    EXPECT_FALSE(probe(p)._coarse_prewarm_thread);
    EXPECT_EQ(p.app_config(), nullptr);
    EXPECT_EQ(DataProcessor::LAZY_THRESHOLD, 500000);

    const TickFrame ticks = tick_rows(tick_times(dt(2024, 1, 1), 3, 60));
    ini::IniFile config;
    // Not started; only its address matters, as a value that reset must leave alone.
    QThread prewarm;
    // The fields set from here on get values unlike their empty state, so one that reset misses
    // fails expect_empty_state.
    probe(p).data = probe(p).filtered_data = probe(p)._filtered_time_source = probe(p)._tick_array_source = ticks;
    probe(p).min_date = probe(p).max_date = probe(p).start_date = dt(2024, 1, 1);
    probe(p).global_min_date = probe(p).global_max_date = dt(2024, 1, 1);
    probe(p).window_start = probe(p).window_end = probe(p).last_end_time = dt(2024, 1, 1);
    probe(p).current_file = QStringLiteral("/x.parquet");
    p.cache.emplace_back(QStringLiteral("k"), DataProcessor::EMPTY_DF());
    probe(p).weak_cache[QStringLiteral("k")] = DataProcessor::EMPTY_DF();
    probe(p).last_resampled[QStringLiteral("k")] = DataProcessor::EMPTY_DF();
    p.current_cache_memory = probe(p).cache_hits = probe(p).cache_misses = 5;
    probe(p)._filtered_time_np = TimeArray{};
    probe(p)._tick_arrays = empty_tick_arrays();
    probe(p)._data_sorted_unique = probe(p).windowed = true;
    probe(p).active_data_mode = QStringLiteral("low_memory");
    probe(p).total_source_rows = probe(p).window_generation = 7;
    probe(p).window_before_days = probe(p).window_after_days = 4.0;
    // The coarse memo of the current file.
    ASSERT_EQ(p._coarse_source_signature().size(), 24);
    // Asking for the signature fills this memo. Unless it is set now, finding it clear after the
    // reset would prove nothing.
    ASSERT_TRUE(probe(p)._coarse->memory()->_coarse_source_sig);
    // Unlike the defaults checked above, so a reset that put back 8 items or 104857600 bytes would
    // be caught.
    p.max_cache_items = 3;
    p.max_cache_memory = 10;
    probe(p)._last_window_reload_at = 1234.5;
    probe(p)._coarse_prewarm_thread = &prewarm;
    probe(p).app_config = &config;

    p.reset();
    expect_empty_state(p);
    EXPECT_EQ(p.max_cache_items, 3);
    EXPECT_EQ(p.max_cache_memory, 10);
    EXPECT_EQ(probe(p)._last_window_reload_at, 1234.5);
    EXPECT_EQ(probe(p)._coarse_prewarm_thread.data(), &prewarm);
    EXPECT_EQ(p.app_config(), &config);
    EXPECT_TRUE(probe(p).thread_lock.tryLock());  // reset neither takes nor leaves the lock
    probe(p).thread_lock.unlock();
}

TEST(DataProcessor, EmptyBarFrameIsOneSharedFrame) {
    DataProcessor a, b;
    (void)a;
    (void)b;
    const frame::FramePtr& first = DataProcessor::EMPTY_DF();
    // Compared by address, because the bar tests recognise an empty answer by this very pointer.
    EXPECT_EQ(first.get(), DataProcessor::EMPTY_DF().get());
    EXPECT_EQ(first->height(), 0);
    EXPECT_EQ(first->names(), (std::vector<std::string>{"datetime", "open", "high", "low", "close", "ask_open",
                                                        "ask_high", "ask_low", "ask_close", "volume"}));
    EXPECT_TRUE(first->column("datetime").type().is_naive_datetime(frame::TimeUnit::Microseconds));
    // Starts at 1 to pass over datetime; the nine price and volume columns are Float32.
    for (size_t i = 1; i < first->width(); ++i) EXPECT_EQ(first->column(i).type(), frame::DataType::float32());
}

TEST(DataProcessor, LoadFileRefusesAnythingButARegularFile) {
    QTemporaryDir dir;
    const QString path = test::write_ticks(dir, QStringLiteral("a.parquet"), tick_rows(tick_times(dt(2024, 1, 1), 3, 60)));
    DataProcessor p;
    FileThread* first = p.load_file(path);
    ASSERT_NE(first, nullptr);
    const TickFrame held = tick_rows({dt(2024, 1, 1)});
    // Set after load_file, which clears the data. The refused calls must leave this same frame in
    // place.
    probe(p).data = held;
    // A folder, a missing file and an empty path. The refusal has to come before the reset, or the
    // first loader and the held data would already be gone.
    for (const QString& bad : {dir.path(), dir.filePath(QStringLiteral("missing.parquet")), QString()}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_EQ(p.load_file(bad), nullptr);
        EXPECT_EQ(p.data(), held);
        EXPECT_EQ(p.loader_thread(), first);
        EXPECT_EQ(*p.current_file(), path);
    }
}

TEST(DataProcessor, LoadFileResetsAndReturnsAnUnstartedLoaderWithTheSettingsCopy) {
    QTemporaryDir dir;
    const QString path = test::write_ticks(dir, QStringLiteral("a.parquet"), tick_rows(tick_times(dt(2024, 1, 1), 3, 60)));
    ini::IniFile config;
    config.ensure_section(QStringLiteral("Settings"));
    config.set(QStringLiteral("Settings"), QStringLiteral("data_mode"), QStringLiteral("ram"));
    DataProcessor p;
    probe(p).app_config = &config;
    // Old state for the load to clear: the data goes and the generation falls from 4 to 0.
    probe(p).data = tick_rows({dt(2024, 1, 1)});
    probe(p).window_generation = 4;
    // The same file spelt with an extra slash and a dot. The loader keeps the spelling it was
    // given, while current_file holds the tidy path.
    const QString untidy = dir.path() + QStringLiteral("//./a.parquet");
    FileThread* loader = p.load_file(untidy, QStringLiteral("2024-01-01 00:01:00"));
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(p.loader_thread(), loader);
    EXPECT_FALSE(loader->isRunning());
    EXPECT_EQ(loader->file_path, untidy);
    EXPECT_EQ(*p.current_file(), path);
    EXPECT_EQ(*loader->anchor_time, dt(2024, 1, 1, 0, 1));
    EXPECT_EQ(loader->config.data_mode, QStringLiteral("ram"));
    EXPECT_FALSE(p.data());
    EXPECT_EQ(p.window_generation(), 0);
    EXPECT_TRUE(probe(p).thread_lock.tryLock());
    probe(p).thread_lock.unlock();
}

TEST(DataProcessor, TakingOverALoad) {
    QTemporaryDir dir;
    const auto times = tick_times(dt(2024, 1, 1), 100, 60);
    const QString path = test::write_ticks(dir, QStringLiteral("a.parquet"), tick_rows(times));
    TestProcessor p;
    FileThread* loader = p.load_file(path);
    ASSERT_NE(loader, nullptr);
    // Connected before the run, or the loader's signals would be missed.
    LoadRecorder rec(loader);
    test::run_loader(*loader);
    // An ASSERT, because results[0] is read next.
    ASSERT_EQ(rec.results.size(), 1u);
    test::take_over(p, *loader, rec.results[0]);

    EXPECT_EQ(p.window_generation(), 1);
    EXPECT_EQ(p.prewarm_requests, 1);
    EXPECT_FALSE(p.windowed());
    EXPECT_EQ(p.active_data_mode(), QStringLiteral("full"));
    // 100 ticks a minute apart run from 00:00 to 01:39. In a full load the bounds of the file and
    // of the window are the same.
    EXPECT_EQ(p.total_source_rows(), 100);
    EXPECT_EQ(*p.min_date(), times.front());
    EXPECT_EQ(*p.max_date(), times.back());
    EXPECT_EQ(*p.global_min_date(), times.front());
    EXPECT_EQ(*p.window_end(), times.back());
    // The loader's arrays serve the first request without a rebuild.
    EXPECT_EQ(p.get_tick_arrays().get(), loader->tick_arrays.get());
    EXPECT_EQ(p.tick_array_build_count(), 0);
}

TEST(DataProcessor, ConfigureFromLoaderDefaults) {
    const TickFrame ten = tick_rows(tick_times(dt(2024, 5, 1, 8), 10, 60));
    TestProcessor p;
    // With no loader the mode is full, and count and bounds come from the frame: ten ticks a
    // minute apart from 08:00 end at 08:09.
    p.configure_from_loader(nullptr, ten);
    EXPECT_FALSE(p.windowed());
    EXPECT_EQ(p.active_data_mode(), QStringLiteral("full"));
    EXPECT_EQ(p.total_source_rows(), 10);
    EXPECT_EQ(*p.min_date(), dt(2024, 5, 1, 8));
    EXPECT_EQ(*p.max_date(), dt(2024, 5, 1, 8, 9));
    EXPECT_EQ(p.window_generation(), 1);

    FileThread loader(QStringLiteral("x"));
    // An empty mode falls back to full, but a row count of 0 is taken as it stands and not
    // replaced by the frame's 10.
    loader.active_data_mode = QString();
    loader.total_rows = 0;
    loader.global_max_dt = dt(2025, 1, 1);
    p.prewarm_fails = true;  // a pre-build that cannot start is ignored
    p.configure_from_loader(&loader, ten);
    EXPECT_EQ(p.active_data_mode(), QStringLiteral("full"));
    EXPECT_EQ(p.total_source_rows(), 0);
    EXPECT_EQ(*p.min_date(), dt(2024, 5, 1, 8));  // absent from the loader: from the frame
    EXPECT_EQ(*p.max_date(), dt(2025, 1, 1));
    EXPECT_EQ(p.window_generation(), 2);
    EXPECT_EQ(p.prewarm_requests, 2);

    // With neither loader nor frame the count is 0 and the bounds are unset; nothing is carried
    // over from the call before.
    p.configure_from_loader(nullptr, nullptr);
    EXPECT_EQ(p.total_source_rows(), 0);
    EXPECT_FALSE(p.min_date());
}

TEST(DataProcessor, ReplacingARunningLoaderDisconnectsAndStopsIt) {
    QTemporaryDir dir;
    const QString path = test::write_ticks(dir, QStringLiteral("a.parquet"), tick_rows({dt(2024, 1, 1)}));
    TestProcessor p;
    p.hold_loaders = true;
    // The cast holds only because hold_loaders was set before the load.
    auto* old = static_cast<HeldLoader*>(p.load_file(path));
    ASSERT_NE(old, nullptr);
    LoadRecorder rec(old);
    // Turns null when the object is deleted, so deletion can be checked without touching old.
    QPointer<FileThread> watch(old);
    old->start();
    old->running.acquire();

    // This call disconnects the first loader, asks it to stop and waits. The held loader looks at
    // the flag about every millisecond, so it ends before the call returns.
    FileThread* next = p.load_file(path);
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, old);
    EXPECT_EQ(p.loader_thread(), next);
    // Deletion waits for the event loop, so old may still be read on the next line.
    ASSERT_TRUE(watch);
    EXPECT_TRUE(old->isFinished());  // it ended on the stop flag, within the wait
    flush_events();
    EXPECT_TRUE(rec.progress.empty());  // its last signals reached no one
    EXPECT_TRUE(rec.results.empty());
    EXPECT_FALSE(watch);  // deleted from the event loop
}

TEST(DataProcessor, ALoaderThatDoesNotStopIsReapedWhenItFinishes) {
    QTemporaryDir dir;
    const QString path = test::write_ticks(dir, QStringLiteral("a.parquet"), tick_rows({dt(2024, 1, 1)}));
    TestProcessor p;
    p.hold_loaders = true;
    p.loaders_honour_stop = false;
    auto* old = static_cast<HeldLoader*>(p.load_file(path));
    QPointer<FileThread> watch(old);
    old->start();
    old->running.acquire();

    p.reset();  // waits 1000 + 100 ms, then hands the loader on
    EXPECT_EQ(p.loader_thread(), nullptr);
    flush_events();
    // Qt aborts the program when a running QThread is destroyed, so the object has to outlast the
    // reset that let go of it.
    ASSERT_TRUE(watch);
    EXPECT_TRUE(old->isRunning());

    // Created before the gate opens, so the signal cannot slip past.
    QSignalSpy destroyed(old, &QObject::destroyed);
    old->gate.release();
    // wait() runs the event loop, which the deferred deletion needs; ten seconds is only the upper
    // limit.
    EXPECT_TRUE(destroyed.wait(10000));
    EXPECT_FALSE(watch);
}

}  // namespace
}  // namespace tessaro
