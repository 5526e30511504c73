/*
 * Checks how DataProcessor hands out ticks as parallel time, bid, ask and volume arrays, applies a
 * start date and describes its memory mode as text. The tick arrays and the filtered times are
 * cached under the frame object they came from, so an equal copy of a frame misses. The probe
 * reaches private fields, which lets a test place data and filtered_data directly and then see
 * what a call stored or cleared. Applying a start date normalises the data once, and in windowed
 * mode it first loads the window around that date from the file.
 */
#include "data/data_processor.h"
#include "data/data_processor_probe.h"
#include "data/window_math.h"
#include "platform/base/error.h"

#include "loader_test_support.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <chrono>
#include <cmath>
#include <future>

namespace tessaro {
namespace {

using frame::Column;
using frame::Frame;
using frame::TimeUnit;
using test::dt;
using test::tick_rows;
using test::tick_times;

// Gives ticks in the normalised nanosecond form. tick_rows alone keeps microseconds, which the
// conversion test further down relies on.
TickFrame ticks(const std::vector<DateTime>& times) { return normalize_tick_frame(tick_rows(times)); }

TEST(TickArrays, CachedPerFrameObject) {
    DataProcessor p;
    const TickFrame a = ticks(tick_times(dt(2024, 1, 1), 4, 60));
    probe(p).filtered_data = a;
    const TickArraysPtr first = p.get_tick_arrays();
    EXPECT_EQ(p.get_tick_arrays().get(), first.get());
    EXPECT_EQ(p.get_tick_arrays(a).get(), first.get());
    // Just real builds are counted: three requests for the same frame make one.
    EXPECT_EQ(p.tick_array_build_count(), 1);
    EXPECT_EQ(probe(p)._filtered_time_source, a);  // filled for filtered_data
    EXPECT_EQ(probe(p)._filtered_time_np->values.data, first->times.values.data);

    // An equal copy is another frame: built anew, and it replaces the entry.
    const TickFrame copy = Frame::make(a->columns());
    const TickArraysPtr second = p.get_tick_arrays(copy);
    EXPECT_NE(second.get(), first.get());
    EXPECT_EQ(probe(p)._tick_array_source, copy);
    EXPECT_EQ(probe(p)._filtered_time_source, a);  // not filled for another frame
    EXPECT_EQ(p.tick_array_build_count(), 2);

    // The helper gives row i a bid of 100 + i, an ask 0.5 above it and a volume of i + 1, so row 2
    // holds 102, 102.5 and 3.
    const TickArrays& v = *second;
    EXPECT_EQ(v.size(), 4);
    EXPECT_EQ(v.times.unit, TimeUnit::Nanoseconds);
    EXPECT_EQ(v.times.values[1], dt(2024, 1, 1, 0, 1).nanos());
    EXPECT_EQ(v.bids[2], 102.0);
    EXPECT_EQ(v.asks[2], 102.5);
    EXPECT_EQ(v.volumes[2], 3.0);
}

TEST(TickArrays, EmptyFormsLeaveTheCacheAlone) {
    DataProcessor p;
    const TickFrame a = ticks({dt(2024, 1, 1)});
    const TickArraysPtr cached = p.get_tick_arrays(a);
    // A null frame and a frame without rows both give arrays of length 0 that are not stored, so
    // the entry for the earlier frame stays ready for its next request.
    for (const TickFrame& f : {TickFrame(), make_empty_tick_frame()}) {
        probe(p).filtered_data = f;
        const TickArraysPtr e = p.get_tick_arrays();
        EXPECT_EQ(e->size(), 0);
        EXPECT_TRUE(e->is_parallel());
        EXPECT_EQ(e->times.unit, TimeUnit::Nanoseconds);
        EXPECT_EQ(probe(p)._tick_arrays, cached);
        EXPECT_EQ(p._get_filtered_time_array().size(), 0);
    }
}

TEST(TickArrays, MissingValuesAndColumns) {
    const int64_t t0 = dt(2024, 1, 1).micros();
    // The last list of a column marks which rows are present. A missing time becomes NOT_A_TIME, a
    // missing price becomes NaN, and an absent volume column becomes zeros of full length, which
    // keeps the four arrays parallel.
    const TickFrame gaps = Frame::make({
        Column::from_datetime("datetime", {t0, t0 + 1, t0 + 2}, TimeUnit::Microseconds, {}, {true, false, true}),
        Column::from_float64("bid", {1.0, 2.0, 3.0}, {true, false, true}),
        Column::from_float32("ask", {1.5f, 2.5f, 3.5f}, {false, true, true}),
    });
    DataProcessor p;
    const TickArraysPtr a = p.get_tick_arrays(gaps);
    EXPECT_EQ(a->times.unit, TimeUnit::Microseconds);  // the frame's own resolution
    EXPECT_EQ(a->times.values[1], NOT_A_TIME);
    EXPECT_TRUE(std::isnan(a->bids[1]));
    EXPECT_TRUE(std::isnan(a->asks[0]));
    EXPECT_EQ(a->asks[1], 2.5);
    ASSERT_EQ(a->volumes.size, 3);  // no volume column
    for (int64_t i = 0; i < 3; ++i) EXPECT_EQ(a->volumes[i], 0.0);

    // Views share the frame's buffers; nothing is copied for a whole TickFrame.
    const TickFrame whole = ticks(tick_times(dt(2024, 1, 1), 3, 1));
    const TickArraysPtr b = make_tick_arrays(whole);
    EXPECT_EQ(b->bids.data, whole->column("bid").f64().data());
    EXPECT_EQ(b->times.values.data, whole->column("datetime").i64().data());
}

// The replay's binary search of a moment's last tick is sound only where every time is present,
// on a whole microsecond, and later than the one before.
TEST(TickArrays, DistinctWholeMicrosecondsAreFoundOnce) {
    const int64_t t0 = dt(2024, 1, 1).micros();
    struct Case {
        const char* name;
        std::vector<int64_t> times;
        TimeUnit unit;
        bool missing_second;
        bool distinct;
    };
    const std::vector<Case> cases = {
        {"rising nanoseconds", {t0 * 1000, t0 * 1000 + 1000, t0 * 1000 + 400'000}, TimeUnit::Nanoseconds, false, true},
        {"rising microseconds", {t0, t0 + 1, t0 + 2}, TimeUnit::Microseconds, false, true},
        {"rising milliseconds", {t0 / 1000, t0 / 1000 + 1, t0 / 1000 + 5}, TimeUnit::Milliseconds, false, true},
        {"two at one time", {t0 * 1000, t0 * 1000, t0 * 1000 + 1000}, TimeUnit::Nanoseconds, false, false},
        {"a part of a microsecond", {t0 * 1000, t0 * 1000 + 1500, t0 * 1000 + 3000}, TimeUnit::Nanoseconds, false,
         false},
        {"going back", {t0, t0 + 2, t0 + 1}, TimeUnit::Microseconds, false, false},
        {"a missing time", {t0, t0 + 1, t0 + 2}, TimeUnit::Microseconds, true, false},
    };
    for (const Case& c : cases) {
        // In the missing-time row the stored numbers still rise, and it is the presence mark of
        // the second one that breaks the rule. In the part-microsecond row the second step of 1500
        // ns leaves 500 ns over.
        const TickFrame f = Frame::make({
            Column::from_datetime("datetime", c.times, c.unit, {}, {true, !c.missing_second, true}),
            Column::from_float64("bid", {1.0, 2.0, 3.0}),
            Column::from_float64("ask", {1.5, 2.5, 3.5}),
        });
        EXPECT_EQ(make_tick_arrays(f)->distinct_whole_micros(), c.distinct) << c.name;
    }
}

// The rule is known per block of ticks, so data with repeated times in places still has its
// binary search everywhere else; arrays built by hand are known nowhere.
TEST(TickArrays, DistinctWholeMicrosecondsAreKnownPerBlock) {
    const int64_t t0 = dt(2024, 1, 1).micros();
    const int64_t n = 300;
    std::vector<int64_t> times;
    for (int64_t i = 0; i < n; ++i) times.push_back(t0 + i);
    times[200] = times[199];  // block 3 (ticks 192 to 255) breaks the rule
    const TickFrame f = Frame::make({
        Column::from_datetime("datetime", times, TimeUnit::Microseconds),
        Column::from_float64("bid", std::vector<double>(size_t(n), 1.0)),
        Column::from_float64("ask", std::vector<double>(size_t(n), 1.5)),
    });
    const TickArraysPtr a = make_tick_arrays(f);
    EXPECT_FALSE(a->distinct_whole_micros());
    struct Case {
        int64_t from, limit, until;
    };
    // A block is 64 ticks. The answer is the end of the run that keeps the rule from the given
    // tick on, cut at the limit, which is itself exclusive. From 0 the run ends at 192, where the
    // broken block starts. From 195, inside that block, nothing is known and the start itself
    // comes back. From 256 the last, partly filled block runs to 300. A limit below the start is
    // returned as it is, 240 for a start of 250.
    for (const Case c : {Case{0, n, 192}, Case{10, 150, 150}, Case{10, 192, 192}, Case{195, n, 195},
                         Case{256, n, n}, Case{250, 240, 240}, Case{0, n + 50, 192}})
        EXPECT_EQ(a->distinct_whole_micros_until(c.from, c.limit), c.until) << c.from << ".." << c.limit;
    TickArrays by_hand = *a;
    // An empty list of marks means that nothing is known about the times, not that no block is
    // broken, so the start comes back.
    by_hand.time_rule_broken.clear();
    EXPECT_EQ(by_hand.distinct_whole_micros_until(5, 10), 5);
}

TEST(TickArrays, SetCacheRefusesAnythingButFourParallelArrays) {
    DataProcessor p;
    const TickFrame a = ticks(tick_times(dt(2024, 1, 1), 3, 60));
    probe(p).filtered_data = a;
    TickArrays three = *make_tick_arrays(a);
    three.volumes = {};
    for (const TickArraysPtr& bad : {std::make_shared<const TickArrays>(three), TickArraysPtr()}) {
        // Fills the cache in each round, so that the refused call has an entry to clear. These two
        // builds are the 2 counted at the end of the test.
        p.get_tick_arrays(a);
        ASSERT_TRUE(probe(p)._tick_arrays);
        p.set_tick_array_cache(a, bad);
        EXPECT_FALSE(probe(p)._tick_arrays);
        EXPECT_FALSE(probe(p)._tick_array_source);
    }
    p.set_tick_array_cache(nullptr, make_tick_arrays(a));
    EXPECT_FALSE(probe(p)._tick_arrays);

    // Valid arrays built elsewhere serve the next request and fill the time cache.
    probe(p)._filtered_time_source = nullptr;
    probe(p)._filtered_time_np.reset();
    const TickArraysPtr elsewhere = make_tick_arrays(a);
    p.set_tick_array_cache(a, elsewhere);
    EXPECT_EQ(p.get_tick_arrays(), elsewhere);
    EXPECT_EQ(probe(p)._filtered_time_source, a);
    // Still 2: make_tick_arrays builds outside the processor's count, and the request that
    // followed was served from the cache.
    EXPECT_EQ(p.tick_array_build_count(), 2);
}

TEST(TickArrays, FilteredTimeArrayInNanoseconds) {
    DataProcessor p;
    EXPECT_EQ(p._get_filtered_time_array().size(), 0);
    // A frame without a datetime column gives an empty nanosecond array, as no frame at all does,
    // instead of an error.
    probe(p).filtered_data = Frame::make({Column::from_float64("bid", {1.0})});
    EXPECT_EQ(p._get_filtered_time_array().size(), 0);
    EXPECT_EQ(p._get_filtered_time_array().unit, TimeUnit::Nanoseconds);

    const TickFrame ns = ticks(tick_times(dt(2024, 1, 1), 3, 60));
    probe(p).filtered_data = ns;
    const TimeArray same = p._get_filtered_time_array();
    EXPECT_EQ(same.values.data, ns->column("datetime").i64().data());  // no copy
    EXPECT_EQ(probe(p)._filtered_time_source, ns);

    const TickFrame us = tick_rows(tick_times(dt(2024, 1, 1), 3, 60));
    probe(p).filtered_data = us;
    // A microsecond frame is converted on the way out. The caller gets nanoseconds, but code that
    // reads _filtered_time_np directly must look at its unit.
    const TimeArray converted = p._get_filtered_time_array();
    EXPECT_EQ(converted.unit, TimeUnit::Nanoseconds);
    EXPECT_EQ(converted.values[2], dt(2024, 1, 1, 0, 2).nanos());
    EXPECT_EQ(probe(p)._filtered_time_np->unit, TimeUnit::Microseconds);  // the cache keeps the frame's form
}

class StartDateFilter : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture object for each test, so no cache, window or lock state
    // carries over.
    DataProcessor p;
};

// Text is not parsed as a date here, so 2024-01-01 is turned down just like an empty value. The
// test holds the lock while another thread makes both calls, so a call that waited for it would
// run into the timeout.
TEST_F(StartDateFilter, NotADateTimeReturnsAbsentWithoutTheLock) {
    probe(p).data = ticks({dt(2024, 1, 1)});
    probe(p).thread_lock.lock();
    auto call = std::async(std::launch::async, [this] {
        return std::make_pair(p.filter_data_before_start_date(TimeValue{}),
                              p.filter_data_before_start_date(QStringLiteral("2024-01-01")));
    });
    const bool returned = call.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // The lock has to be released before call.get(): a call still waiting for it could not finish,
    // and the test would hang instead of failing.
    probe(p).thread_lock.unlock();
    EXPECT_TRUE(returned);
    const auto [absent, text] = call.get();
    EXPECT_FALSE(absent);
    EXPECT_FALSE(text);
    EXPECT_FALSE(p.filtered_data());
}

TEST_F(StartDateFilter, NormalisesOnceAndRecordsTheStart) {
    const int64_t t1 = dt(2024, 1, 2).micros(), t0 = dt(2024, 1, 1).micros();
    // The rows arrive out of order, with t1 twice. Normalising sorts by time and keeps the last
    // row of a repeated time, so the bids 1, 2, 3 become 2 at t0 and 3 at t1.
    probe(p).data = Frame::make({Column::from_datetime("datetime", {t1, t0, t1}, TimeUnit::Microseconds),
                          Column::from_float64("bid", {1, 2, 3}), Column::from_float64("ask", {1, 2, 3}),
                          Column::from_float64("volume", {1, 2, 3})});
    probe(p)._tick_array_source = p.data();
    ASSERT_EQ(p.filter_data_before_start_date(dt(2024, 1, 1, 12)), true);
    ASSERT_EQ(p.data()->height(), 2);
    EXPECT_EQ(p.data()->column("datetime").i64()[0], t0 * 1000);
    EXPECT_EQ(p.data()->column("bid").f64()[1], 3.0);  // the later row of the repeated time
    EXPECT_TRUE(probe(p)._data_sorted_unique);
    // The start date is recorded but cuts no rows. The tick at midnight lies before the noon start
    // and is still there, since filtered_data is the very frame held in data.
    EXPECT_EQ(p.filtered_data(), p.data());
    EXPECT_EQ(*p.start_date(), dt(2024, 1, 1, 12));
    EXPECT_EQ(*p.min_date(), dt(2024, 1, 1));
    EXPECT_EQ(*p.max_date(), dt(2024, 1, 2));

    const TickFrame once = p.data();
    // Fills both caches, so that the next filter shows the difference: the time cache is dropped,
    // while the tick arrays stay because their frame is unchanged.
    p.get_tick_arrays();
    ASSERT_EQ(p.filter_data_before_start_date(dt(2024, 1, 1)), true);
    EXPECT_EQ(p.data(), once);  // nothing normalised a second time
    EXPECT_FALSE(probe(p)._filtered_time_source);
    EXPECT_EQ(probe(p)._tick_array_source, once);  // still matches the same frame
}

// The two failures leave different states behind. With no data at all, filtered_data stays as it
// was; data that cannot be ordered by time clears it.
TEST_F(StartDateFilter, AbsentDataAndFailures) {
    const TickFrame kept = ticks({dt(2024, 1, 1)});
    probe(p).filtered_data = kept;
    EXPECT_FALSE(p.filter_data_before_start_date(dt(2024, 1, 1)));
    EXPECT_EQ(p.filtered_data(), kept);

    probe(p).data = Frame::make({Column::from_float64("bid", {1.0})});  // nothing to order by
    EXPECT_FALSE(p.filter_data_before_start_date(dt(2024, 1, 1)));
    EXPECT_FALSE(p.filtered_data());
    // A successful tryLock takes the lock, so it must be given back before the fixture and the
    // mutex in it are destroyed.
    EXPECT_TRUE(probe(p).thread_lock.tryLock());
    probe(p).thread_lock.unlock();
}

TEST_F(StartDateFilter, WindowedModeMovesTheWindowFirst) {
    QTemporaryDir dir;
    // One tick an hour for 90 days, up to 2024-03-30 23:00. The ticks placed by hand below cover
    // just 5 and 6 January, so a start on 10 February needs a read from current_file.
    const auto times = tick_times(dt(2024, 1, 1), 90 * 24, 3600);
    const QString path = test::write_ticks(dir, QStringLiteral("h.parquet"), tick_rows(times));
    probe(p).windowed = true;
    probe(p).current_file = path;
    probe(p).global_min_date = times.front();
    probe(p).global_max_date = times.back();
    probe(p).data = probe(p).filtered_data = ticks({dt(2024, 1, 5), dt(2024, 1, 6)});
    probe(p)._data_sorted_unique = true;

    ASSERT_EQ(p.filter_data_before_start_date(dt(2024, 2, 10), QStringLiteral("M5")), true);
    EXPECT_EQ(*p.window_start(), dt(2024, 2, 5));  // 5 days before on M5
    EXPECT_EQ(*p.window_end(), dt(2024, 2, 12));
    EXPECT_EQ(p.window_generation(), 1);
    EXPECT_EQ(*p.min_date(), times.front());  // the whole source, not the window
    EXPECT_EQ(*p.max_date(), times.back());
    EXPECT_EQ(p.filtered_data(), p.data());

    // A window that cannot be read fails the filter with the reader's error, which names the file
    // and the system's reason: the ticks at hand belong to another time. Nothing changes.
    ASSERT_TRUE(QFile::remove(path));
    const TickFrame held = p.data();
    try {
        p.filter_data_before_start_date(dt(2024, 3, 20), QStringLiteral("M1"));
        ADD_FAILURE() << "filtered with the ticks at hand";
    } catch (const Error& e) {
        // The words in brackets are the operating system's own text for a missing file, so this
        // comparison depends on the platform's wording.
        EXPECT_EQ(e.message(), QString::fromUtf8("Không đọc được file Parquet %1: không mở được file (No such file or "
                                                 "directory)")
                                   .arg(path));
    }
    EXPECT_EQ(p.data(), held);
    EXPECT_EQ(p.filtered_data(), held);
    EXPECT_EQ(*p.window_start(), dt(2024, 2, 5));
    // Still the date of the earlier filter: the window is read before the new start is recorded,
    // so the failed call leaves no trace of 20 March.
    EXPECT_EQ(*p.start_date(), dt(2024, 2, 10));
}

TEST(DataModeStatus, Texts) {
    const QLocale before;
    // The expected texts group digits with commas while the default locale uses dots, so a status
    // that followed the default locale would fail here. The default is shared by the whole
    // process.
    QLocale::setDefault(QLocale(QStringLiteral("vi_VN")));  // groups with "." when asked
    struct Case {
        bool windowed;
        int64_t loaded;  // -1: no data
        int64_t total;
        const char* text;
    };
    const Case cases[] = {
        {false, 10, 10, "Full Memory"},
        {true, 650000, 800000, "Low Memory · 650,000/800,000 ticks"},
        {true, -1, 800000, "Low Memory · 0/800,000 ticks"},
        {true, 999, 30000000, "Low Memory · 999/30,000,000 ticks"},
        {true, 1000, 0, "Low Memory · 1,000/0 ticks"},
    };
    for (const auto& c : cases) {
        DataProcessor p;
        probe(p).windowed = c.windowed;
        probe(p).total_source_rows = c.total;
        // The text needs just the number of rows, so a column of nulls is enough. With -1 the data
        // stays null and counts as 0 loaded ticks.
        if (c.loaded >= 0)
            probe(p).data = Frame::make({Column::nulls("datetime", frame::DataType::datetime(TimeUnit::Nanoseconds), c.loaded)});
        EXPECT_EQ(p.data_mode_status(), QString::fromUtf8(c.text));
    }
    // The loop uses EXPECT, which carries on after a failure, so a wrong text does not keep the
    // old locale from being put back for later tests.
    QLocale::setDefault(before);
}

}  // namespace
}  // namespace tessaro
