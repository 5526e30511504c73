/*
 * Checks how a DataProcessor turns ticks into bars and which cache answers a request. Most tests
 * place a small tick frame straight into the processor; the end time is settled first, then
 * becomes part of the key under which bars are cached. Daily and weekly requests try the coarse
 * cache, built from the whole source file, before the loaded ticks. The last tests cover the
 * background pre-build of those bars and the reading of older bars from the file. Bars are named
 * by their opening time throughout.
 */
#include "data/data_processor.h"
#include "data/data_processor_probe.h"

#include "bar_test_support.h"
#include "common/test_support.h"
#include "platform/base/error.h"
#include "loader_test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace tessaro {
namespace {

using frame::FramePtr;
using test::bar_times;
using test::dt;
using test::error_of;
using test::Tick;

// Ticks every 30 seconds on 2024-03-04 from 10:00 to 12:00.
std::vector<Tick> morning() {
    // The loop stops short of 12:00, which gives 240 ticks. Tick i has the bid 100 + 0.25 * i, so
    // 11:00 (i = 120) is 130 and the last one, 11:59:30, is 159.75.
    std::vector<Tick> out;
    double p = 100;
    for (DateTime t = dt(2024, 3, 4, 10); t < dt(2024, 3, 4, 12); t = t.add_micros(30 * MICROS_PER_SECOND))
        out.push_back({t, p, p + 0.5, 1}), p += 0.25;
    return out;
}

class ProcessorBars : public ::testing::Test {
protected:
    void SetUp() override {
        // The ticks go in without a load, and the path leads to no file, so bars can only come
        // from this frame.
        probe(p).filtered_data = probe(p).data = test::tick_frame(morning());
        probe(p).current_file = QStringLiteral("/no/such/XAUUSD.parquet");
    }
    // Builds the expected key from the processor's current file, so it matches cached keys only
    // while that path is the one the bars were made under.
    QString key(const QString& tf, DateTime end, bool partial, std::optional<int64_t> max_bars = std::nullopt) const {
        return DataProcessor::_create_stable_cache_key(p.current_file(), tf, end, partial, max_bars);
    }
    // Keeps the cache's own order, least recently used first, which the eviction check depends on.
    std::vector<QString> cached_keys() const {
        std::vector<QString> out;
        for (const auto& e : p.cache.entries()) out.push_back(e.first);
        return out;
    }
    DataProcessor p;
};

TEST_F(ProcessorBars, ResampleDataChecksAndSettlesItsArguments) {
    EXPECT_EQ(error_of([&] { p.resample_data(QStringLiteral("m5")); }), QStringLiteral("TF không hợp lệ: m5"));
    EXPECT_THROW(p.resample_data(QStringLiteral("M5"), QStringLiteral("not a time")), Error);
    // No end: the last tick; the key carries the settled end.
    const FramePtr all = p.resample_data(QStringLiteral("M5"), {}, true);
    // The last tick, 11:59:30, falls in the bar that opens at 11:55; it is kept because partial is
    // true.
    EXPECT_EQ(bar_times(all).back(), dt(2024, 3, 4, 11, 55));
    EXPECT_EQ(cached_keys(), std::vector<QString>{key(QStringLiteral("M5"), dt(2024, 3, 4, 11, 59, 30), true)});
    // A text end is read as ISO 8601.
    EXPECT_EQ(p.resample_data(QStringLiteral("M5"), QStringLiteral("2024-03-04T11:59:30"), true).get(), all.get());
    EXPECT_EQ(p.cache_hits(), 1);
    EXPECT_EQ(p.cache_misses(), 1);

    // Nothing to aggregate: the shared empty frame, and nothing cached.
    EXPECT_EQ(p.resample_data(QStringLiteral("M5"), dt(2024, 3, 4, 9)).get(), DataProcessor::EMPTY_DF().get());
    EXPECT_EQ(p.cache.size(), 1u);
    DataProcessor empty;
    EXPECT_EQ(empty.resample_data(QStringLiteral("H1")).get(), DataProcessor::EMPTY_DF().get());
}

TEST_F(ProcessorBars, AnAbsentEndIsTheLastTickOfTheFrameNowFiltered) {
    EXPECT_EQ(bar_times(p.resample_data(QStringLiteral("M5"), {}, true)).back(), dt(2024, 3, 4, 11, 55));
    // Another frame in its place (a window move, a load, the start-date filter): its own last tick.
    auto later = morning();
    later.push_back({dt(2024, 3, 4, 12, 7), 200, 200.5, 1});
    probe(p).filtered_data = test::tick_frame(later);
    // The arguments are those of the first call, but the absent end now settles on 12:07 instead
    // of 11:59:30. The key differs, so the older bars cannot answer.
    const FramePtr moved = p.resample_data(QStringLiteral("M5"), {}, true);
    EXPECT_EQ(bar_times(moved).back(), dt(2024, 3, 4, 12, 5));
    // The 12:05 bar holds a single tick, so it opens at that tick's bid.
    EXPECT_EQ(test::bar_row(moved, moved->height() - 1)[0], 200);
    probe(p).filtered_data = test::tick_frame(morning());
    // Without partial the forming 11:55 bar is dropped, and 11:50 is the last.
    EXPECT_EQ(bar_times(p.resample_data(QStringLiteral("M5"), {}, false)).back(), dt(2024, 3, 4, 11, 50));
}

TEST_F(ProcessorBars, TheBarCacheAnswersRepeatsUntilTheTicksChange) {
    const DateTime end = dt(2024, 3, 4, 11);
    const FramePtr five = p.resample_data(QStringLiteral("M1"), end, false, 5);
    const FramePtr ten = p.resample_data(QStringLiteral("M1"), end, false, 10);
    // 5 acts as 10 (the open 11:00 bar then dropped), under a key of its own.
    EXPECT_EQ(five->height(), 9);
    EXPECT_NE(five.get(), ten.get());
    EXPECT_EQ(p.resample_data(QStringLiteral("M1"), end, false, 5).get(), five.get());
    // One microsecond in the end time is enough to make another key.
    EXPECT_NE(p.resample_data(QStringLiteral("M1"), end.add_micros(1), false, 5).get(), five.get());
    // Three entries of 9 rows at 80 bytes a row make 2160; the repeated request was a hit and
    // added nothing.
    EXPECT_EQ(p.current_cache_memory, 3 * five->height() * 80);

    // Eight keys A..H, a hit on A, a ninth key I: B goes, A stays.
    p.reset();
    // The reset dropped ticks and path. The path must be the same again before key() is called,
    // since it is part of each key.
    probe(p).filtered_data = test::tick_frame(morning());
    probe(p).current_file = QStringLiteral("/no/such/XAUUSD.parquet");
    std::vector<QString> keys;
    for (int k = 0; k < 9; ++k) keys.push_back(key(QStringLiteral("M2"), dt(2024, 3, 4, 10, 10 + k), false));
    for (int k = 0; k < 8; ++k) p.resample_data(QStringLiteral("M2"), dt(2024, 3, 4, 10, 10 + k));
    // A hit moves keys[0] to the recent end, which leaves keys[1] as the oldest.
    p.resample_data(QStringLiteral("M2"), dt(2024, 3, 4, 10, 10));
    // The ninth entry goes over the limit of 8, so keys[1] is evicted.
    p.resample_data(QStringLiteral("M2"), dt(2024, 3, 4, 10, 18));
    EXPECT_EQ(cached_keys(),
              (std::vector<QString>{keys[2], keys[3], keys[4], keys[5], keys[6], keys[7], keys[0], keys[8]}));

    // A window move and a reset empty it.
    p._clear_bar_caches_for_window_move();
    EXPECT_TRUE(p.cache.empty());
    EXPECT_EQ(p.current_cache_memory, 0);
    p.resample_data(QStringLiteral("M2"), dt(2024, 3, 4, 10, 10));
    p.reset();
    EXPECT_TRUE(p.cache.empty());
    EXPECT_EQ(p.current_cache_memory, 0);
}

TEST_F(ProcessorBars, DailyAndWeeklyComeFromTheCoarseCacheWhenItAnswers) {
    // No source file behind the loaded ticks: the coarse cache has no answer, the ticks do.
    const FramePtr from_ticks = p.resample_data(QStringLiteral("D1"), dt(2024, 3, 5), false);
    // 4 March is over by the requested end, so its bar is kept even without partial. Made from
    // ticks, it goes into the bar cache.
    EXPECT_EQ(bar_times(from_ticks), std::vector<DateTime>{dt(2024, 3, 4)});
    EXPECT_EQ(p.cache.size(), 1u);

    // With the file: the whole file's days, the forming one from the loaded ticks, no bar cache.
    QTemporaryDir dir;
    std::vector<Tick> file_ticks{{dt(2024, 3, 1, 12), 90, 90.5, 3}, {dt(2024, 3, 2, 8), 95, 95.5, 4}};
    for (const auto& t : morning()) file_ticks.push_back(t);
    const QString file = dir.path() + QStringLiteral("/XAUUSD.parquet");
    test::write_tick_file(file.toStdString(), file_ticks);
    p.reset();
    probe(p).current_file = file;
    probe(p).filtered_data = test::tick_frame(morning());  // a window of the file: only the last day
    const FramePtr days = p.resample_data(QStringLiteral("D1"), dt(2024, 3, 4, 11), true);
    // 3 March has no ticks and gets no bar. The first two days are in the file only, not in the
    // loaded window.
    EXPECT_EQ(bar_times(days), (std::vector<DateTime>{dt(2024, 3, 1), dt(2024, 3, 2), dt(2024, 3, 4)}));
    // Column 3 is the close. The tick exactly at the end time counts: number 120 gives 130.
    EXPECT_EQ(test::bar_row(days, 2)[3], 100 + 120 * 0.25);  // the forming bar closes at the tick at 11:00
    EXPECT_TRUE(p.cache.empty());
    const FramePtr weeks = p.resample_data(QStringLiteral("W"), dt(2024, 3, 11), false);
    // The ticks of 1 and 2 March belong to the week that opens on Monday 26 February. The week of
    // 4 March is complete at the requested end, 11 March, and so is kept.
    EXPECT_EQ(bar_times(weeks), (std::vector<DateTime>{dt(2024, 2, 26), dt(2024, 3, 4)}));
    EXPECT_TRUE(p.cache.empty());
}

TEST(ProcessorPrewarm, ALoadPreBuildsTheDailyAndWeeklyBars) {
    QTemporaryDir dir;
    const QString path = test::write_ticks(dir, QStringLiteral("a.parquet"),
                                           test::tick_rows(test::tick_times(dt(2024, 1, 1), 3000, 300)));
    DataProcessor p;
    p._prewarm_coarse_timeframes_async();  // no current file: nothing starts
    EXPECT_TRUE(probe(p)._coarse_prewarm_thread.isNull());
    FileThread* loader = p.load_file(path);
    ASSERT_NE(loader, nullptr);
    test::LoadRecorder rec(loader);
    test::run_loader(*loader);
    ASSERT_EQ(rec.results.size(), 1u);
    test::take_over(p, *loader, rec.results[0]);
    ASSERT_FALSE(probe(p)._coarse_prewarm_thread.isNull());
    EXPECT_EQ(probe(p)._coarse_prewarm_thread->objectName(), QStringLiteral("Tessaro-CoarseTF-Prewarm"));
    // The thread fills the coarse cache, so it must have finished before the entries are looked
    // up.
    ASSERT_TRUE(probe(p)._coarse_prewarm_thread->wait(30000));
    const auto memory = probe(p)._coarse->memory();
    const QString sig = p._coarse_source_signature();
    EXPECT_TRUE(memory->_coarse_tf_cache.count({sig, QStringLiteral("D1")}));
    EXPECT_TRUE(memory->_coarse_tf_cache.count({sig, QStringLiteral("W")}));
    const FramePtr daily = p.resample_data(QStringLiteral("D1"), dt(2024, 2, 1), false);
    EXPECT_EQ(bar_times(daily).front(), dt(2024, 1, 1));
    // 3000 ticks five minutes apart end on 11 January at 09:55, which makes that the last day with
    // a bar.
    EXPECT_EQ(bar_times(daily).back(), dt(2024, 1, 11));
    test::flush_events();
}

TEST(ProcessorHistory, ReadsTheCurrentFileBeforeATime) {
    QTemporaryDir dir;
    DataProcessor p;
    probe(p).current_file = test::write_ticks(dir, QStringLiteral("a.parquet"),
                                       test::tick_rows(test::tick_times(dt(2024, 1, 1), 500, 3600)));
    probe(p).global_min_date = dt(2024, 1, 1);
    const FramePtr bars = p.load_history_bars_before(QStringLiteral("H4"), dt(2024, 1, 10), 10);
    // Ten bars are asked for and 50 come back. 1 to 9 January hold 54 H4 bars; leaving out the
    // first four makes 16:00 on 1 January the first.
    ASSERT_EQ(bars->height(), 50);
    EXPECT_EQ(bar_times(bars).front(), dt(2024, 1, 1, 16));
    EXPECT_EQ(bar_times(bars).back(), dt(2024, 1, 9, 20));
    // An unknown timeframe gives the shared empty frame here, where resample_data throws.
    EXPECT_EQ(p.load_history_bars_before(QStringLiteral("h4"), dt(2024, 1, 10), 10).get(),
              DataProcessor::EMPTY_DF().get());
}

}  // namespace
}  // namespace tessaro
