/*
 * Checks how a DataProcessor in low-memory mode keeps a window of ticks around the time being
 * viewed. The first tests set the state through the probe and ask the decision methods alone: how
 * many days a timeframe needs, whether a time is too near a window edge, and whether enough ticks
 * lie around it. The WindowFile tests then let ensure_window_for_time act on those answers against
 * a real Parquet file with an empty March. A fixed clock drives the throttle, and the read and
 * generation counters tell a read apart from a finished move.
 */
#include "data/data_processor.h"
#include "data/data_processor_probe.h"
#include "data/window_math.h"
#include "platform/base/error.h"
#include "support/clock.h"

#include "loader_test_support.h"

#include <gtest/gtest.h>

#include <QFile>

namespace tessaro {
namespace {

using test::dt;
using test::tick_rows;
using test::tick_times;

TickFrame ticks(const std::vector<DateTime>& times) { return normalize_tick_frame(tick_rows(times)); }

// A windowed processor holding `loaded` inside a source that runs from `first` to `last`.
void hold_window(DataProcessor& p, const std::vector<DateTime>& loaded, std::optional<DateTime> first,
                 std::optional<DateTime> last) {
    probe(p).windowed = true;
    probe(p).active_data_mode = QStringLiteral("low_memory");
    probe(p).data = probe(p).filtered_data = ticks(loaded);
    probe(p).global_min_date = first;
    probe(p).global_max_date = last;
}

TEST(TickWindow, FullModeNeverMoves) {
    DataProcessor p;
    probe(p).data = probe(p).filtered_data = ticks({dt(2024, 3, 1)});
    // The path leads nowhere on purpose: even a forced call must return before it tries to read,
    // as the read count of 0 confirms.
    probe(p).current_file = QStringLiteral("/nothing/here.parquet");
    for (const DateTime t : {dt(2020, 1, 1), dt(2024, 3, 1), dt(2030, 1, 1)}) {
        EXPECT_FALSE(p.should_reload_window(t));
        EXPECT_TRUE(p.window_has_required_context(t, QStringLiteral("W")));
        EXPECT_FALSE(p.ensure_window_for_time(t, true));
    }
    EXPECT_EQ(p.window_read_count(), 0);
}

TEST(TickWindow, RequiredDays) {
    struct Case {
        double before, after;
        const char* timeframe;
        double want_before, want_after;
    };
    // Each result is the larger of the configured days and a floor set by the timeframe. The floor
    // before the time is 2 days for M1, 45 for H4, 1 for D1, 7 for W and 5 for an unknown name;
    // after it, 2 days for all of these. Letter case is ignored but spaces are not, so "h4" gives
    // 45 and " H4" gives 5.
    const Case cases[] = {
        {50.0, 3.0, "M1", 50.0, 3.0}, {0.0, 0.0, "M1", 2.0, 2.0},  {0.0, 0.0, "", 2.0, 2.0},
        {0.0, 0.0, "XYZ", 5.0, 2.0},  {0.0, 0.0, "h4", 45.0, 2.0}, {0.0, 0.0, " H4", 5.0, 2.0},
        {0.0, 0.0, "MN1", 5.0, 2.0},  {0.5, 1.0, "M1", 2.0, 2.0},
        // Daily and weekly bars need no ticks of their history: the loader's reach, or one bar.
        {3.0, 9.0, "W", 7.0, 9.0},    {30.0, 9.0, "w", 30.0, 9.0}, {0.0, 0.0, "D1", 1.0, 2.0},
        {4.0, 4.0, "D1", 4.0, 4.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timeframe);
        DataProcessor p;
        probe(p).window_before_days = c.before;
        probe(p).window_after_days = c.after;
        EXPECT_EQ(p._required_window_days(QString::fromLatin1(c.timeframe)), std::make_pair(c.want_before, c.want_after));
    }
}

TEST(TickWindow, ReloadTestAtTheEdges) {
    // The window is 4 days long, 345600 s, and the margin on either side is 18% of that: 62208 s,
    // or 17:16:48. So the left margin ends on 1 March at 17:16:48 and the right one begins on 4
    // March at 06:43:12; both instants still ask for a reload.
    const std::vector<DateTime> window{dt(2024, 3, 1), dt(2024, 3, 3), dt(2024, 3, 5)};
    struct Case {
        const char* name;
        std::optional<DateTime> first, last;
        DateTime at;
        bool reload;
    };
    const DateTime src_first = dt(2024, 1, 1), src_last = dt(2024, 6, 30);
    // Near an edge a reload is pointless if the source ends there too, and a gap of up to 1 s
    // between window edge and source end counts as the same place. That exception holds only
    // inside the window: a time beyond it asks for a reload even when the source has nothing more.
    // With unknown source bounds the margin alone decides.
    const Case cases[] = {
        {"left margin", src_first, src_last, dt(2024, 3, 1, 17, 16, 48), true},
        {"past the left margin", src_first, src_last, dt(2024, 3, 1, 17, 16, 49), false},
        {"right margin", src_first, src_last, dt(2024, 3, 4, 6, 43, 12), true},
        {"before the right margin", src_first, src_last, dt(2024, 3, 4, 6, 43, 11), false},
        {"before the window", src_first, src_last, dt(2024, 2, 29, 23, 59, 59), true},
        {"after the window", src_first, src_last, dt(2024, 3, 5, 0, 0, 1), true},
        {"source starts 1 s before", dt(2024, 2, 29, 23, 59, 59), src_last, dt(2024, 3, 1, 17, 16, 48), false},
        {"source starts 2 s before", dt(2024, 2, 29, 23, 59, 58), src_last, dt(2024, 3, 1, 17, 16, 48), true},
        {"source ends 1 s after", src_first, dt(2024, 3, 5, 0, 0, 1), dt(2024, 3, 4, 6, 43, 12), false},
        {"source ends 2 s after", src_first, dt(2024, 3, 5, 0, 0, 2), dt(2024, 3, 4, 6, 43, 12), true},
        {"outside even at the source's end", dt(2024, 3, 1), dt(2024, 3, 5), dt(2024, 3, 5, 0, 0, 1), true},
        {"source bounds unknown", std::nullopt, std::nullopt, dt(2024, 3, 1, 12), true},
        {"middle", src_first, src_last, dt(2024, 3, 3), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DataProcessor p;
        hold_window(p, window, c.first, c.last);
        EXPECT_EQ(p.should_reload_window(c.at), c.reload);
    }
    // A windowed processor without ticks wants a reload for any real time. A missing time asks for
    // nothing, even when forced, while a value of an unsupported type throws.
    DataProcessor empty;
    probe(empty).windowed = true;
    EXPECT_TRUE(empty.should_reload_window(dt(2024, 3, 1)));
    EXPECT_FALSE(empty.window_has_required_context(dt(2024, 3, 1)));
    EXPECT_FALSE(empty.should_reload_window(TimeValue{}));
    EXPECT_FALSE(empty.ensure_window_for_time(TimeValue{}, true));
    EXPECT_THROW(empty.should_reload_window(UnsupportedValue{QStringLiteral("list")}), Error);
}

TEST(TickWindow, ContextTest) {
    const DateTime center = dt(2024, 3, 3, 12);
    struct Case {
        const char* name;
        DateTime loaded_min, loaded_max;
        std::optional<DateTime> source_first;
        const char* timeframe;
        bool ready;
    };
    // With reaches of 4.0/4.0: M1 needs 2024-02-28 19:40:48 .. 2024-03-04 21:36:00, H4 from
    // 2024-01-22 02:24:00.
    const Case cases[] = {
        {"the example window, M1", dt(2024, 2, 28, 12), dt(2024, 3, 7, 12), dt(2024, 1, 1), "M1", true},
        {"the example window, H4", dt(2024, 2, 28, 12), dt(2024, 3, 7, 12), dt(2024, 1, 1), "H4", false},
        {"left bound exactly", dt(2024, 2, 28, 19, 40, 48), dt(2024, 3, 7), dt(2024, 1, 1), "M1", true},
        {"left bound missed by 1 s", dt(2024, 2, 28, 19, 40, 49), dt(2024, 3, 7), dt(2024, 1, 1), "M1", false},
        {"right bound exactly", dt(2024, 2, 28), dt(2024, 3, 4, 21, 36), dt(2024, 1, 1), "M1", true},
        {"right bound missed by 1 s", dt(2024, 2, 28), dt(2024, 3, 4, 21, 35, 59), dt(2024, 1, 1), "M1", false},
        {"H4 bound exactly", dt(2024, 1, 22, 2, 24), dt(2024, 3, 7), dt(2024, 1, 1), "H4", true},
        {"short on the left at the source's start", dt(2024, 3, 1), dt(2024, 3, 7), dt(2024, 2, 29, 23, 59, 59), "H4", true},
        {"no source start known", dt(2024, 3, 1), dt(2024, 3, 7), std::nullopt, "H4", false},
        {"centre outside", dt(2024, 3, 4), dt(2024, 3, 9), dt(2024, 1, 1), "M1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DataProcessor p;
        hold_window(p, {c.loaded_min, center, c.loaded_max}, c.source_first, dt(2024, 6, 30));
        probe(p).window_before_days = probe(p).window_after_days = 4.0;
        EXPECT_EQ(p.window_has_required_context(center, QString::fromLatin1(c.timeframe)), c.ready);
    }
    // after_days 2.0 reach 0.7 days after the time; from 40/7 days on the reach is capped at 2.0.
    struct Reach {
        double after_days;
        DateTime loaded_max;
        bool ready;
    };
    // At 40/7 days 35% comes to exactly 2.0, so 30 days ask for no more than that.
    const Reach reaches[] = {
        {2.0, dt(2024, 3, 4, 4, 48), true},     {2.0, dt(2024, 3, 4, 4, 47, 59), false},
        {40.0 / 7.0, dt(2024, 3, 5, 12), true}, {40.0 / 7.0, dt(2024, 3, 5, 11, 59, 59), false},
        {30.0, dt(2024, 3, 5, 12), true},
    };
    for (const auto& r : reaches) {
        DataProcessor p;
        // The window begins two months before the centre, so only its right end decides these
        // cases.
        hold_window(p, {dt(2024, 1, 2), center, r.loaded_max}, dt(2024, 1, 1), dt(2024, 6, 30));
        probe(p).window_after_days = r.after_days;
        EXPECT_EQ(p.window_has_required_context(center), r.ready) << r.after_days;
    }
}

class WindowFile : public ::testing::Test {
protected:
    // One tick an hour through January to April 2024, none in March.
    void SetUp() override {
        // 121 days cover January to April of a leap year. Skipping March leaves a gap wide enough
        // that a window of a few days can fall wholly inside it.
        for (const DateTime t : tick_times(dt(2024, 1, 1), 121 * 24, 3600))
            if (t.month() != 3) times.push_back(t);
        path = test::write_ticks(dir, QStringLiteral("hourly.parquet"), tick_rows(times), 24 * 7);
        probe(p).current_file = path;
        // The processor starts on a small window of two ticks, while the source bounds are those
        // of the file just written.
        hold_window(p, {dt(2024, 2, 1), dt(2024, 2, 2)}, times.front(), times.back());
    }

    // Compares the bounds the processor reports with those of the rows it holds, so the two cannot
    // drift apart. The ASSERT leaves only this helper; the calling test goes on.
    void expect_window(const DateTime& first, const DateTime& last) {
        ASSERT_TRUE(p.data());
        EXPECT_EQ(*p.window_start(), first);
        EXPECT_EQ(*p.window_end(), last);
        const auto bounds = time_bounds(p.data()->column("datetime"));
        EXPECT_EQ(bounds->first, first);
        EXPECT_EQ(bounds->second, last);
    }

    QTemporaryDir dir;
    QString path;
    std::vector<DateTime> times;
    DataProcessor p;
    // The clock has to be declared before `scoped`, which is built from it: members are destroyed
    // in reverse order, so the clock outlives its user. The second value, 1000.0, is the monotonic
    // time that the reload stamps are compared with.
    FixedClock clock{dt(2024, 1, 1), 1000.0};
    ScopedClock scoped{clock};
};

TEST_F(WindowFile, CollectCutsTheWindowAtTheSourceEnds) {
    struct Case {
        const char* name;
        DateTime center;
        const char* timeframe;
        DateTime first, last;
    };
    // A centre outside the source is first moved to the nearest end, then the reach is applied: 1
    // June becomes 30 April 23:00, and two days back gives 28 April 23:00. A bound that falls
    // where there are no ticks ends the window at the last tick before it, as on 29 February.
    const Case cases[] = {
        {"inside", dt(2024, 2, 10, 12), "M1", dt(2024, 2, 8, 12), dt(2024, 2, 12, 12)},
        {"before the first tick", dt(2023, 12, 1), "M1", dt(2024, 1, 1), dt(2024, 1, 3)},
        {"after the last tick", dt(2024, 6, 1), "M1", dt(2024, 4, 28, 23), dt(2024, 4, 30, 23)},
        {"near the start on H4", dt(2024, 1, 5), "H4", dt(2024, 1, 1), dt(2024, 1, 7)},
        {"a side in the gap", dt(2024, 2, 28, 12), "M1", dt(2024, 2, 26, 12), dt(2024, 2, 29, 23)},
        {"D1 reads one bar back, not 120 days", dt(2024, 4, 20), "D1", dt(2024, 4, 19), dt(2024, 4, 22)},
        {"W reads one bar back, not 365 days", dt(2024, 4, 20), "W", dt(2024, 4, 13), dt(2024, 4, 22)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TickFrame w = p._collect_tick_window(c.center, QString::fromLatin1(c.timeframe));
        ASSERT_TRUE(w);
        const auto bounds = time_bounds(w->column("datetime"));
        EXPECT_EQ(bounds->first, c.first);   // a tick exactly at a bound is included
        EXPECT_EQ(bounds->second, c.last);
        EXPECT_TRUE(w->column("datetime").type().is_naive_datetime(frame::TimeUnit::Nanoseconds));
    }
    // A range without ticks gives a null frame, not an empty one; a processor without a file gives
    // the same.
    EXPECT_FALSE(p._collect_tick_window(dt(2024, 3, 15)));  // inside the gap
    EXPECT_EQ(p.window_generation(), 0);                     // collecting changes nothing
    probe(p).current_file.reset();
    EXPECT_FALSE(p._collect_tick_window(dt(2024, 2, 10)));
}

TEST_F(WindowFile, EnsureFollowsTheDecisionTable) {
    probe(p).window_before_days = 4.0;
    probe(p).window_after_days = 8.0;
    // Fills every cache and marker that belongs to the old window, so the checks after the move
    // show that each was reset. A bar cached from the old ticks would otherwise be shown for the
    // new ones. The hit counter is set to show the opposite: it survives.
    p.cache.emplace_back(QStringLiteral("M1"), DataProcessor::EMPTY_DF());
    probe(p).weak_cache[QStringLiteral("M1")] = DataProcessor::EMPTY_DF();
    probe(p).last_resampled[QStringLiteral("M1")] = DataProcessor::EMPTY_DF();
    p.current_cache_memory = 99;
    probe(p).last_end_time = dt(2024, 2, 1);
    probe(p).cache_hits = 3;

    // Forced: reads whatever the state.
    ASSERT_TRUE(p.ensure_window_for_time(dt(2024, 2, 15), true));
    // Four days before and eight after 15 February, as configured above.
    expect_window(dt(2024, 2, 11), dt(2024, 2, 23));
    EXPECT_EQ(p.window_generation(), 1);
    EXPECT_EQ(probe(p)._last_window_reload_at, 1000.0);
    EXPECT_EQ(p.data(), p.filtered_data());
    EXPECT_TRUE(probe(p)._data_sorted_unique);
    EXPECT_TRUE(p.cache.empty());
    EXPECT_TRUE(probe(p).weak_cache.empty());
    EXPECT_TRUE(probe(p).last_resampled.empty());
    EXPECT_EQ(p.current_cache_memory, 0);
    EXPECT_FALSE(probe(p).last_end_time);
    EXPECT_EQ(p.cache_hits(), 3);  // the counters are not part of a move
    const int64_t builds = p.tick_array_build_count();
    const TickArraysPtr arrays = p.get_tick_arrays();
    EXPECT_EQ(p.tick_array_build_count(), builds);  // built with the move
    // Equal addresses mean that the time array is a view of the frame's own column and that the
    // filtered times use that same memory, so a move copies no times.
    EXPECT_EQ(arrays->times.values.data, p.data()->column("datetime").i64().data());
    EXPECT_EQ(p._get_filtered_time_array().values.data, arrays->times.values.data);

    // Context ready, no reload needed: nothing read.
    const int64_t reads = p.window_read_count();
    // The window of 12 days has margins of 2.16 days, and 16 February lies well between them. Its
    // reach, from 12 February 07:40:48 to 18 February, is loaded too.
    EXPECT_FALSE(p.ensure_window_for_time(dt(2024, 2, 16)));
    EXPECT_EQ(p.window_read_count(), reads);

    // Context ready, near the right edge: throttled to one move a second.
    const DateTime near_right = shift_days(dt(2024, 2, 15), 5.9);
    ASSERT_TRUE(p.window_has_required_context(near_right));
    ASSERT_TRUE(p.should_reload_window(near_right));
    clock.set_monotonic(1000.5);
    EXPECT_FALSE(p.ensure_window_for_time(near_right));
    EXPECT_EQ(p.window_read_count(), reads);
    EXPECT_EQ(p.window_generation(), 1);
    // Exactly one second after the stamp of 1000.0 is enough; the half second above was not.
    clock.set_monotonic(1001.0);
    EXPECT_TRUE(p.ensure_window_for_time(near_right));
    EXPECT_EQ(p.window_generation(), 2);
    EXPECT_EQ(probe(p)._last_window_reload_at, 1001.0);

    // Context missing: reads at once, however recent the last move.
    EXPECT_TRUE(p.ensure_window_for_time(dt(2024, 4, 10)));
    EXPECT_TRUE(p.ensure_window_for_time(dt(2024, 1, 20)));
    EXPECT_EQ(p.window_generation(), 4);
    // Forced twice at the same time: both read.
    EXPECT_TRUE(p.ensure_window_for_time(dt(2024, 1, 20), true));
    EXPECT_TRUE(p.ensure_window_for_time(dt(2024, 1, 20), true));
    EXPECT_EQ(p.window_generation(), 6);
    EXPECT_TRUE(probe(p).thread_lock.tryLock());
    probe(p).thread_lock.unlock();
}

TEST_F(WindowFile, AWindowWithoutTicksOrAFailedReadChangesNothing) {
    ASSERT_TRUE(p.ensure_window_for_time(dt(2024, 2, 10), true));
    const TickFrame before = p.data();
    const TickArraysPtr arrays = p.get_tick_arrays();
    // Moves the clock well past the last reload, so a stamp that still reads 1000.0 proves that
    // the failed attempts did not record themselves as moves.
    clock.set_monotonic(2000.0);

    // A read that finds nothing returns false and leaves the old window in place, so the view
    // keeps its ticks.
    EXPECT_FALSE(p.ensure_window_for_time(dt(2024, 3, 15), true));  // in the gap
    EXPECT_EQ(p.data(), before);
    EXPECT_EQ(p.window_generation(), 1);
    EXPECT_EQ(probe(p)._last_window_reload_at, 1000.0);

    // With the file gone the read throws. Since frames and arrays are compared by handle, the
    // checks below require the very same objects as before, which means that the new window must
    // be complete before any state is replaced.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_THROW(p.ensure_window_for_time(dt(2024, 4, 10), true), Error);
    EXPECT_EQ(p.data(), before);
    EXPECT_EQ(p.filtered_data(), before);
    EXPECT_EQ(p.get_tick_arrays(), arrays);
    EXPECT_EQ(p.window_generation(), 1);
    EXPECT_EQ(probe(p)._last_window_reload_at, 1000.0);
    EXPECT_TRUE(probe(p).thread_lock.tryLock());  // unlocked on the way out
    probe(p).thread_lock.unlock();

    probe(p).current_file.reset();
    EXPECT_FALSE(p.ensure_window_for_time(dt(2024, 4, 10), true));
}

TEST_F(WindowFile, NoReloadStormAtAGapOrPastTheEnd) {
    const DateTime last_before_gap = dt(2024, 2, 29, 23);
    // Every step towards the gap and at its last tick: the first read ends at that tick, and
    // the missing reach lies in the hours the read has shown to be empty.
    EXPECT_TRUE(p.ensure_window_for_time(shift_seconds(last_before_gap, -6 * 3600)));
    EXPECT_EQ(*p.window_end(), last_before_gap);
    EXPECT_FALSE(p.window_has_required_context(last_before_gap));
    // Walks hour by hour from 18:00 to 23:00. The clock stands still in this test, so later reads
    // cannot come from the throttle running out.
    for (int step = 5; step >= 0; --step)
        EXPECT_FALSE(p.ensure_window_for_time(shift_seconds(last_before_gap, -step * 3600)));
    EXPECT_EQ(p.window_generation(), 1);
    EXPECT_EQ(p.window_read_count(), 1);
    // A forced call still reads.
    EXPECT_TRUE(p.ensure_window_for_time(last_before_gap, true));
    EXPECT_EQ(p.window_generation(), 2);
    // A time whose reach goes past what was read may find new ticks: it reads.
    EXPECT_TRUE(p.ensure_window_for_time(dt(2024, 3, 31)));
    EXPECT_EQ(*p.window_end(), dt(2024, 4, 2));
    EXPECT_EQ(p.window_generation(), 3);

    // Past the source's end: one read, then nothing until forced.
    EXPECT_TRUE(p.ensure_window_for_time(dt(2024, 6, 1)));
    // All three times are moved to the source's last tick and so ask for the range that was just
    // read.
    for (const DateTime t : {dt(2024, 6, 1), dt(2024, 6, 2), dt(2024, 7, 1)}) EXPECT_FALSE(p.ensure_window_for_time(t));
    EXPECT_EQ(p.window_generation(), 4);
    EXPECT_TRUE(p.ensure_window_for_time(dt(2024, 6, 1), true));
    EXPECT_EQ(p.window_generation(), 5);
    // The same before the first tick, and on a larger timeframe the reach is new: it reads.
    EXPECT_TRUE(p.ensure_window_for_time(dt(2023, 6, 1)));
    EXPECT_FALSE(p.ensure_window_for_time(dt(2023, 6, 1)));
    // The 45 days that H4 reaches back are not covered by the small window now held at the start
    // of January.
    EXPECT_TRUE(p.ensure_window_for_time(dt(2024, 2, 29, 23), false, QStringLiteral("H4")));
    EXPECT_EQ(p.window_generation(), 7);
}

}  // namespace
}  // namespace tessaro
