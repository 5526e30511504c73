// Position tools during the replay: the replay lookups, the incremental tick scan for the entry
// touch and the first target or stop hit, times on the plotted bars and the bar fallback of the
// entry touch.

#include "chart/chart_widget.h"
#include "data/data_processor.h"
#include "platform/base/error.h"
#include "position_replay_fixture.h"

#include <cmath>

namespace tessaro::test {
namespace {

using drawing::DrawingObjectPtr;
namespace keys = drawing::position;

// A key that was never set reads back as nullopt, so the tests below compare with nullopt to say
// that nothing was recorded.
std::optional<DateTime> stored_time(const DrawingObjectPtr& obj, const QString& key) {
    return keys::read_time(obj->properties.value(key));
}

// ---- lookups ----

TEST_F(PositionReplayTest, TheReplayTimePrefersTheLatestTickAndSkipsARefusedValue) {
    replay->now = at(10, 15);
    EXPECT_EQ(manager->_position_current_time(), at(10, 15));
    // The tick reference arrives in nanoseconds, hence microseconds times 1000. It wins over the
    // 10:15 clock that is still set.
    replay->reference = DateTimeScalar{at(10, 20).micros() * 1000, ScalarUnit::Nanosecond};
    EXPECT_EQ(manager->_position_current_time(), at(10, 20));
    // A reference of an unsupported kind is passed over without an error, and the clock answers
    // again. Once the clock is cleared too, no source is left and the result is nullopt.
    replay->reference = UnsupportedValue{QStringLiteral("list")};
    EXPECT_EQ(manager->_position_current_time(), at(10, 15));
    replay->now.reset();
    EXPECT_EQ(manager->_position_current_time(), std::nullopt);
}

TEST_F(PositionReplayTest, ThePriceFallsBackToTheLastPlottedClose) {
    // Zero is a real price and must come back as it is. Only NaN sends the lookup on to the
    // plotted bars.
    replay->close = 0.0;
    EXPECT_EQ(manager->_position_current_price(), 0.0);
    replay->close = std::nan("");
    EXPECT_EQ(manager->_position_current_price(), std::nullopt);  // no close column
    // The fixture call takes the lows and then the highs. The expected close of 1.5 is the middle
    // of the last bar's 1.25 and 1.75.
    replay->bars = ohlc_bars({at(10), at(11)}, {1.0, 1.25}, {1.2, 1.75});
    EXPECT_EQ(manager->_position_current_price(), 1.5);
}

TEST_F(PositionReplayTest, TheBidAtOrBeforeATime) {
    replay->ticks = tick_frame_of({at_s(10, 0, 0), at_s(10, 0, 5)}, {1.10, 1.20});
    // The bound is inclusive. 10:00:05 gives that tick's own 1.20, 10:00:03 falls between two
    // ticks and takes the earlier 1.10, a time before the first tick has no bid, and a time past
    // the last tick keeps the last bid.
    const std::pair<DateTime, std::optional<double>> cases[] = {{at_s(10, 0, 5), 1.20},
                                                                {at_s(10, 0, 3), 1.10},
                                                                {at_s(9, 59, 59), std::nullopt},
                                                                {at(11), 1.20}};
    for (const auto& [when, bid] : cases) EXPECT_EQ(manager->_position_price_at_or_before(when), bid);
    // Unlike the replay time lookup, this one must not swallow a refused time. FAIL covers the
    // case where nothing is thrown, which the catch block alone would let pass.
    try {
        manager->_position_price_at_or_before(UnsupportedValue{QStringLiteral("list")});
        FAIL() << "a refused time must reach the caller";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("[TimeUtils] Không hỗ trợ kiểu list"));
    }
    replay->ticks = nullptr;
    EXPECT_EQ(manager->_position_price_at_or_before(at(11)), std::nullopt);
}

TEST_F(PositionReplayTest, TheCandleEndAtTheRightEdge) {
    // For a known timeframe the end is the right edge plus one candle, less a microsecond. The
    // edge isn't snapped to a bar first: M5 from 10:07:30 ends at 10:12:29.999999, not at
    // 10:09:59.999999. The week starting on Monday the 8th ends with the last microsecond of
    // Sunday the 14th.
    const DateTime monday = DateTime::from_fields(2024, 1, 8);
    struct Case {
        const char* tf;
        DateTime right;
        DateTime end;
    } cases[] = {
        {"M5", at(10, 5), at(10, 9).add_micros(59'999'999)},
        {"M5", DateTime::from_fields(2024, 1, 5, 10, 7, 30), at(10, 12).add_micros(29'999'999)},
        {"m5", at(10, 5), at(10, 9).add_micros(59'999'999)},
        {"H7", at(0), at(6, 59).add_micros(59'999'999)},
        {"W", monday, DateTime::from_fields(2024, 1, 14, 23, 59, 59).add_micros(999'999)},
        // Outside the table: the bar starts decide (10:00, 10:05, 10:10).
        {"X3", at(10, 5), at(10, 9).add_micros(59'999'999)},
        {"", DateTime::from_fields(2024, 1, 5, 10, 7, 30), at(10, 9).add_micros(59'999'999)},
        {"", at(9, 58), at(9, 58)},
        {"", at(10, 12), at(10, 12)},
    };
    // Only the rows with an unknown or empty timeframe depend on these starts. There the end is
    // one microsecond before the next start, so 10:07:30 gives 10:09:59.999999. At 9:58, before
    // the first bar, and at 10:12, after the last start, the edge comes back unchanged.
    replay->all_bars = bars_at({at(10), at(10, 5), at(10, 10)});
    for (const Case& c : cases) {
        replay->tf = QString::fromLatin1(c.tf);
        EXPECT_EQ(manager->_position_right_candle_end_time(c.right), c.end) << c.tf;
    }
    replay->all_bars = nullptr;
    replay->bars = nullptr;
    // The timeframe is still empty from the last case, so with both bar frames gone nothing can
    // give a width and the edge itself is the answer.
    EXPECT_EQ(manager->_position_right_candle_end_time(at(10, 5)), at(10, 5));
    EXPECT_EQ(manager->_position_right_candle_end_time(std::nullopt), std::nullopt);
}

TEST_F(PositionReplayTest, ANewBarFrameOfTheSameLengthIsNeverServedOldTimes) {
    // An empty timeframe forces the lookup through the bar starts, which is where stale times
    // could show.
    replay->tf.clear();
    replay->all_bars = bars_at({at(10), at(10, 5), at(10, 10)});
    EXPECT_EQ(manager->_position_right_candle_end_time(at(10, 1)), at(10, 4).add_micros(59'999'999));
    // Both frames hold three rows, so a cache that compared only lengths would still answer
    // 10:04:59.999999 here. The next start is now 10:30, which gives 10:29:59.999999.
    replay->all_bars = bars_at({at(10), at(10, 30), at(11)});
    EXPECT_EQ(manager->_position_right_candle_end_time(at(10, 1)), at(10, 29).add_micros(59'999'999));
}

// The chart's own cache, shared with the replay engine.
class ProcessorHost : public NullChartHost {
public:
    // Borrowed from the test and null until it is set. The host does not delete it.
    DataProcessor* processor = nullptr;
    DataProcessor* data_processor() override { return processor; }
};

TEST_F(PositionReplayTest, TheChartsTickCacheIsBuiltOnceAndSharedWithTheReplay) {
    // The processor is declared before the host, and the host before the widget, so each is
    // destroyed after the objects that hold a pointer to it.
    DataProcessor processor;
    ProcessorHost host;
    host.processor = &processor;
    ChartWidget widget(nullptr, at(10), QStringLiteral("H1"), nullptr, &host);
    drawing::ChartWidgetDrawingChart view(&widget, &plot);
    // The frame has no volume column, which sets up the later check that the volume array still
    // gets one zero per tick. Readers can then index it alongside the times and bids.
    processor.set_filtered_data(tick_frame_of({at_s(10, 0, 0), at_s(10, 0, 5)}, {1.1, 1.2}, /*with_volume=*/false));

    const TickArraysPtr first = view.tick_arrays(view.tick_frame());
    ASSERT_TRUE(first);
    // The same pointer, not merely equal contents, shows that the second request built nothing.
    EXPECT_EQ(view.tick_arrays(view.tick_frame()), first);
    // The replay engine's test for a current cache.
    EXPECT_EQ(widget.tick_arrays_source(), processor.filtered_data());
    EXPECT_EQ(widget.tick_arrays(), first);
    EXPECT_EQ(widget.time_array().size, 2);
    EXPECT_EQ(widget.bid_array()[1], 1.2);
    ASSERT_EQ(widget.volume_array().size, 2);
    EXPECT_EQ(widget.volume_array()[0], 0.0);
    EXPECT_EQ(widget.volume_array()[1], 0.0);

    // Setting a new frame changes what filtered_data() returns, so the remembered source no longer
    // matches and the next request has to rebuild the arrays.
    processor.set_filtered_data(tick_frame_of({at_s(10, 0, 0)}, {1.3}));
    const TickArraysPtr second = view.tick_arrays(view.tick_frame());
    EXPECT_NE(second, first);
    EXPECT_EQ(widget.tick_arrays_source(), processor.filtered_data());
    EXPECT_EQ(widget.bid_array()[0], 1.3);
}

// ---- the tick scan ----

struct ScanCase {
    const char* name;
    const char* type;
    std::vector<double> bids;  // one a second from 10:00:00
    // The levels are passed to the scan as they are, with no demand that they sit on the usual
    // sides of the entry. One case puts a long stop above the entry on purpose.
    double entry, target, stop;
    // A touch is a bid equal to the entry within a small tolerance (100.000000005 counts for 100)
    // or a pair of neighbouring ticks on either side of it, as 101 then 99. The first tick has no
    // predecessor, so 99 followed by 98 never touches 100. A NaN bid is no touch.
    std::optional<int> touch;  // tick of the entry touch
    // Stays nullopt while neither level has been reached, even after a touch.
    std::optional<QString> side;
    // Levels count from the touching tick on, and equality is enough. A long takes profit at or
    // above the target and stops at or below the stop; a short is the reverse. When one tick
    // satisfies both, the target wins: 103 is above the target 101 and also below the stop 105,
    // and the result is tp.
    std::optional<int> hit;  // tick of the hit
};

TEST_F(PositionReplayTest, ScanFindsTheTouchAndTheFirstLevelReached) {
    const ScanCase cases[] = {
        {"exact touch", "long_position", {100.000000005}, 100, 110, 95, 0, std::nullopt, std::nullopt},
        {"first tick touches only exactly", "long_position", {99, 98}, 100, 110, 95, std::nullopt, std::nullopt,
         std::nullopt},
        {"crossing", "long_position", {101, 99}, 100, 110, 95, 1, std::nullopt, std::nullopt},
        {"the touching tick is a hit", "long_position", {99, 105}, 100, 104, 95, 1, QStringLiteral("tp"), 1},
        {"equal to the target", "long_position", {100, 105, 110}, 100, 110, 95, 0, QStringLiteral("tp"), 2},
        {"equal to the stop", "long_position", {100, 97, 95}, 100, 110, 95, 0, QStringLiteral("sl"), 2},
        {"short mirrors", "short_position", {100, 96, 90}, 100, 90, 105, 0, QStringLiteral("tp"), 2},
        {"short stop", "short_position", {100, 105}, 100, 90, 105, 0, QStringLiteral("sl"), 1},
        {"no type is short", "", {100, 90}, 100, 90, 105, 0, QStringLiteral("tp"), 1},
        {"both on one tick", "long_position", {99, 103}, 100, 101, 105, 1, QStringLiteral("tp"), 1},
        {"NaN bids never touch", "long_position", {std::nan(""), 100}, 100, 110, 95, 1, std::nullopt, std::nullopt},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DateTime> times;
        for (std::size_t i = 0; i < c.bids.size(); ++i) times.push_back(at_s(10, 0, int(i)));
        replay->ticks = tick_frame_of(times, c.bids);
        auto obj = bare_tool(c.type, c.entry, c.target, c.stop);
        // An empty type in the table stands for a tool with no type at all, which the scan treats
        // as a short.
        if (!*c.type) obj->type.reset();
        // The window runs from 10:00 to 12:00 and the clock stands on the last tick, so every bid
        // in the case is within reach of the scan.
        const auto [side, price] =
            manager->_position_scan_progress_state(obj, at(10), at(12), times.back(), c.entry, c.target, c.stop);
        EXPECT_EQ(side, c.side);
        EXPECT_EQ(stored_time(obj, keys::ENTRY_HIT_TIME), c.touch ? std::optional(times[size_t(*c.touch)]) : std::nullopt);
        EXPECT_EQ(stored_time(obj, keys::HIT_TIME), c.hit ? std::optional(times[size_t(*c.hit)]) : std::nullopt);
        // Before the touch there is no price to report. After it the price is the last bid up to
        // the clock, even when the hit came on that tick.
        if (c.touch)
            EXPECT_EQ(price, c.bids.back());
        else
            EXPECT_EQ(price, std::nullopt);
    }
}

TEST_F(PositionReplayTest, AResumedScanSeesTheCrossingOverItsResumePoint) {
    replay->ticks = tick_frame_of({at_s(10, 0, 0), at_s(10, 0, 1), at_s(10, 0, 2)}, {102, 101, 99});
    auto obj = bare_tool("long_position");
    // The first call stops between the ticks of the crossing: 102 and 101 are both above 100, so
    // it stores only how far it got.
    EXPECT_EQ(manager->_position_scan_progress_state(obj, at(10), at(12), at_s(10, 0, 1), 100, 110, 95).first,
              std::nullopt);
    EXPECT_EQ(stored_time(obj, keys::SCAN_END_TIME), at_s(10, 0, 1));
    // The counter runs on across calls, so the test measures the difference from here.
    const long long examined = manager->position_counters.ticks_examined;
    // Only 99 is new, and alone it does not equal the entry. The touch is found only if the
    // resumed scan still compares it with 101, the tick at the resume point.
    const auto [side, price] = manager->_position_scan_progress_state(obj, at(10), at(12), at_s(10, 0, 2), 100, 110, 95);
    EXPECT_EQ(price, 99.0);
    EXPECT_EQ(stored_time(obj, keys::ENTRY_HIT_TIME), at_s(10, 0, 2));
    // The new tick only, for the touch and then for the levels.
    EXPECT_EQ(manager->position_counters.ticks_examined - examined, 2);
}

TEST_F(PositionReplayTest, AStoredHitIsAnsweredWithoutLookingAtTicks) {
    // None of these bids reaches the stop at 95, so a fresh scan could not report sl. That answer
    // can only come from the stored keys.
    replay->ticks = tick_frame_of({at_s(10, 0, 0), at_s(10, 0, 1), at_s(10, 0, 2)}, {100, 96, 97});
    auto obj = bare_tool("long_position");
    obj->properties.set(keys::ENTRY_HIT_TIME, QVariant::fromValue(at_s(10, 0, 0)));
    obj->properties.set(keys::HIT_SIDE, QStringLiteral("sl"));
    obj->properties.set(keys::HIT_TIME, QVariant::fromValue(at_s(10, 0, 1)));
    const long long examined = manager->position_counters.ticks_examined;
    const auto [side, price] = manager->_position_scan_progress_state(obj, at(10), at(12), at_s(10, 0, 30), 100, 110, 95);
    EXPECT_EQ(side, QStringLiteral("sl"));
    // The price follows the clock, not the hit: 97 is the last bid before 10:00:30, while the
    // stored hit lies on the tick at 96. Looking it up does not add to the counter.
    EXPECT_EQ(price, 97.0);
    EXPECT_EQ(manager->position_counters.ticks_examined, examined);
    EXPECT_EQ(stored_time(obj, keys::SCAN_END_TIME), at_s(10, 0, 30));
    // Restored keys without a signature were kept and a signature stored.
    EXPECT_TRUE(obj->properties.contains(keys::SCAN_SIGNATURE));
}

TEST_F(PositionReplayTest, PastTheRightEdgeCandleTheResultFreezes) {
    replay->tf = QStringLiteral("M1");
    // With M1 and a right edge of 10:00 the last candle ends at 10:00:59.999999. The tick at
    // 10:01:30 lies beyond it; its 120 would otherwise reach the target of 110.
    replay->ticks = tick_frame_of({at_s(10, 0, 0), at_s(10, 0, 30), at_s(10, 1, 30)}, {100, 101, 120});
    auto obj = bare_tool("long_position");
    // The second, later clock shows that the result stays the same once the window has passed,
    // rather than only on the first call.
    for (const DateTime now : {at(10, 2), at(11)}) {
        const auto [side, price] = manager->_position_scan_progress_state(obj, at(10), at(10), now, 100, 110, 95);
        EXPECT_EQ(side, std::nullopt);
        EXPECT_EQ(price, 101.0);
    }
}

TEST_F(PositionReplayTest, OnlyAnEditBeyondTenDecimalsStartsTheFindingsOver) {
    replay->ticks = tick_frame_of({at_s(10, 0, 0), at_s(10, 0, 1)}, {100, 104});
    auto obj = bare_tool("long_position");
    manager->_position_scan_progress_state(obj, at(10), at(12), at_s(10, 0, 1), 100, 110, 95);
    // A marker for the test: it survives as long as the findings are kept and disappears when they
    // are cleared.
    obj->properties.set(keys::ENTRY_HIT_X, 4.0);
    // The change of 1e-12 is a different double but vanishes at ten decimals, so the levels still
    // count as the same.
    manager->_position_scan_progress_state(obj, at(10), at(12), at_s(10, 0, 1), 100, 110 + 1e-12, 95);
    EXPECT_TRUE(obj->properties.contains(keys::ENTRY_HIT_X));
    manager->_position_scan_progress_state(obj, at(10), at(12), at_s(10, 0, 1), 100, 111, 95);
    EXPECT_FALSE(obj->properties.contains(keys::ENTRY_HIT_X));
    // Clearing and scanning again happen in one call, so the touch at the first tick is already
    // back.
    EXPECT_EQ(stored_time(obj, keys::ENTRY_HIT_TIME), at_s(10, 0, 0));
}

TEST_F(PositionReplayTest, ANaNEntryClearsTheRecordOnEveryCall) {
    replay->ticks = tick_frame_of({at_s(10, 0, 0)}, {100});
    auto obj = bare_tool("long_position");
    // This first call makes the calls in the loop exact repeats, so the clearing there cannot be
    // put down to a changed level.
    manager->_position_scan_progress_state(obj, at(10), at(12), at(11), std::nan(""), 110, 95);
    for (int call = 0; call < 2; ++call) {
        // The marker is set again on every pass, because the call before has just removed it.
        obj->properties.set(keys::ENTRY_HIT_X, 4.0);
        const auto result = manager->_position_scan_progress_state(obj, at(10), at(12), at(11), std::nan(""), 110, 95);
        EXPECT_EQ(result.first, std::nullopt);
        EXPECT_EQ(result.second, std::nullopt);
        EXPECT_FALSE(obj->properties.contains(keys::ENTRY_HIT_X));
    }
}

TEST_F(PositionReplayTest, ARewindBeforeTheTouchFindsTheTouchAgainAtTickLevel) {
    const std::vector<DateTime> times{at_s(10, 0, 0), at_s(10, 0, 1), at_s(10, 0, 2), at_s(10, 0, 3)};
    replay->ticks = tick_frame_of(times, {102, 101, 99, 98});
    auto obj = bare_tool("long_position");
    manager->_position_scan_progress_state(obj, at(10), at(12), times[3], 100, 110, 95);
    ASSERT_EQ(stored_time(obj, keys::ENTRY_HIT_TIME), times[2]);
    // The clock goes back to the tick at 101, before the crossing to 99, so the touch lies in the
    // future and has to be forgotten.
    manager->_position_scan_progress_state(obj, at(10), at(12), times[1], 100, 110, 95);
    EXPECT_EQ(stored_time(obj, keys::ENTRY_HIT_TIME), std::nullopt);
    // Going forward again must give the exact tick time, 10:00:02, and not a time taken from a
    // bar.
    const auto [side, price] = manager->_position_scan_progress_state(obj, at(10), at(12), times[3], 100, 110, 95);
    EXPECT_EQ(stored_time(obj, keys::ENTRY_HIT_TIME), times[2]);
    EXPECT_EQ(price, 98.0);
}

TEST_F(PositionReplayTest, NoTicksOrAClockBeforeTheWindowStoreNothing) {
    auto obj = bare_tool("long_position");
    EXPECT_EQ(manager->_position_scan_progress_state(obj, at(10), at(12), at(11), 100, 110, 95).second, std::nullopt);
    // The only tick is at 10:30 and the clock at 10:10, so there is still nothing to scan although
    // a frame exists.
    replay->ticks = tick_frame_of({at(10, 30)}, {100});
    EXPECT_EQ(manager->_position_scan_progress_state(obj, at(10), at(12), at(10, 10), 100, 110, 95).second,
              std::nullopt);
    // Neither a signature nor a scan end may be left behind by a call that had no ticks to look
    // at.
    EXPECT_TRUE(obj->properties.empty());
}

TEST_F(PositionReplayTest, TheResetRemovesExactlyTheTenProgressKeys) {
    auto obj = bare_tool("long_position");
    for (const QString& key : keys::progress_keys()) obj->properties.set(key, 1);
    // These two keys are not scan progress and must survive the reset: one is interaction state,
    // the other a style setting.
    obj->properties.set(keys::INTERACTING, true);
    obj->properties.set(QStringLiteral("tp_color"), QStringLiteral("#089981"));
    manager->_reset_position_scan_cache(obj);
    EXPECT_EQ(obj->properties.keys(), (QStringList{keys::INTERACTING, QStringLiteral("tp_color")}));
}

// ---- times on the plotted bars ----

TEST_F(PositionReplayTest, TimesMapOntoThePlottedBars) {
    // The bars start at 10:00, 11:00 and 12:00, as rows 0 to 2. Times before the first clamp to 0.
    // Past the last start a known timeframe gives the width, so 12:30 is 2.5, capped at 2.999999
    // to stay inside that bar. Without a timeframe the answer stops at 2.0. With fractional off,
    // the result is the row containing the time.
    struct Case {
        const char* tf;
        DateTime when;
        bool fractional;
        double x;
    } cases[] = {
        {"H1", at(10, 30), true, 0.5},  {"H1", at(11), true, 1.0},       {"H1", at(9, 15), true, 0.0},
        {"H1", at(12, 30), true, 2.5},  {"H1", at(15), true, 2.999999},  {"h1", at(12, 30), true, 2.5},
        {"", at(12, 30), true, 2.0},    {"", at(15), true, 2.0},         {"H1", at(10, 30), false, 0.0},
        {"H1", at(12, 30), false, 2.0},
    };
    for (const Case& c : cases) {
        replay->tf = QString::fromLatin1(c.tf);
        EXPECT_DOUBLE_EQ(*manager->_position_time_to_x(c.when, c.fractional), c.x) << c.tf;
    }
    // The timeframe is still H1, yet 12:00 maps to 0.5. Between two bars the distance to the
    // actual next start counts, four hours here, and not the nominal width.
    replay->bars = bars_at({at(10), at(14)});
    EXPECT_DOUBLE_EQ(*manager->_position_time_to_x(at(12)), 0.5);
    EXPECT_EQ(manager->_position_time_to_x(std::nullopt), std::nullopt);
    replay->bars = bars_at({});
    EXPECT_EQ(manager->_position_time_to_x(at(12)), std::nullopt);
}

class EntryTouchTest : public PositionReplayTest {
protected:
    // 50 hourly bars, none touching 100 but the given rows.
    void bars_touching(std::initializer_list<int> rows) {
        std::vector<DateTime> times;
        // A range of 101 to 102 keeps every bar clear of the entry at 100 until a row is lowered.
        std::vector<double> lows(50, 101.0), highs(50, 102.0);
        // The cast comes before the multiplication because row 49 is about 1.76e11 microseconds,
        // far beyond a 32-bit int.
        for (int i = 0; i < 50; ++i) times.push_back(at(0).add_micros(int64_t(i) * 3600 * MICROS_PER_SECOND));
        for (int row : rows) lows[size_t(row)] = 99.0;
        replay->bars = ohlc_bars(times, lows, highs);
    }
    // The inverse of the x mapping on these hourly bars: x 8.4 is 08:24 on the first day.
    static DateTime time_at(double x) { return at(0).add_micros(int64_t(x * 3600.0 * 1e6)); }
};

TEST_F(EntryTouchTest, TheBarsBetweenTheEdgesAndBeforeTheReplayTimeAreSearched) {
    struct Case {
        // With the left edge at 3.7 the search starts at row 3, so a touch in row 2 is ignored. A
        // right edge of 10.2 still includes row 11 but not 12, and 60.3 is limited to the last
        // row, 49. A clock at 8.4 allows row 8 but not 9, and a clock left of the tool finds
        // nothing.
        std::vector<int> rows;
        // Nullopt leaves the search without a replay limit, so only the edges bound it.
        std::optional<double> now_x;
        double x_right;
        std::optional<double> touch;
    } cases[] = {
        {{8}, 8.4, 10.2, 8.0},   {{9}, 8.4, 10.2, std::nullopt}, {{3}, 8.4, 10.2, 3.0},
        {{2}, 8.4, 10.2, std::nullopt}, {{3}, 2.5, 10.2, std::nullopt}, {{11}, std::nullopt, 10.2, 11.0},
        {{12}, std::nullopt, 10.2, std::nullopt}, {{49}, std::nullopt, 60.3, 49.0},
    };
    for (const Case& c : cases) {
        std::vector<DateTime> times;
        std::vector<double> lows(50, 101.0), highs(50, 102.0);
        for (int i = 0; i < 50; ++i) times.push_back(time_at(i));
        for (int row : c.rows) lows[size_t(row)] = 100.0;  // a low equal to the entry touches
        replay->bars = ohlc_bars(times, lows, highs);
        auto obj = bare_tool("long_position");
        const std::optional<DateTime> now = c.now_x ? std::optional(time_at(*c.now_x)) : std::nullopt;
        EXPECT_EQ(manager->_position_find_entry_touch_from_bars(obj, 3.7, c.x_right, now), c.touch)
            << c.rows.front();
    }
}

TEST_F(EntryTouchTest, TheFirstTouchingBarIsRecorded) {
    bars_touching({5, 7});
    auto obj = bare_tool("long_position");
    EXPECT_EQ(manager->_position_find_entry_touch_from_bars(obj, 3.7, 10.2), 5.0);
    EXPECT_EQ(stored_time(obj, keys::ENTRY_HIT_TIME), time_at(5));
    // The recorded price is the entry level, not the bar's low of 99.
    EXPECT_EQ(obj->properties.value(keys::ENTRY_HIT_PRICE).toDouble(), 100.0);
    EXPECT_EQ(obj->properties.value(keys::ENTRY_HIT_X).toDouble(), 5.0);
    // The bar search stores its x without a signature. The progress start computed in the next
    // test does store one.
    EXPECT_TRUE(obj->properties.value(keys::ENTRY_HIT_X_SIGNATURE).isNull());
    // Without its coordinates the tool has no entry level to search for, so the result is empty
    // although the bars still touch 100.
    obj->relative_coords.clear();
    EXPECT_EQ(manager->_position_find_entry_touch_from_bars(obj, 3.7, 10.2), std::nullopt);
}

TEST_F(EntryTouchTest, TheProgressStartIsKeptUnderItsSignature) {
    bars_touching({});
    replay->tf = QStringLiteral("H1");
    auto obj = bare_tool("long_position");
    // The touch at x 12.4 lies right of the tool, so the progress start is clamped to the right
    // edge at 10.2.
    obj->properties.set(keys::ENTRY_HIT_TIME, QVariant::fromValue(time_at(12.4)));
    EXPECT_DOUBLE_EQ(*manager->_position_entry_progress_x(obj, 3.7, 10.2, time_at(20)), 10.2);
    EXPECT_TRUE(obj->properties.value(keys::ENTRY_HIT_X_SIGNATURE).isValid());
    // A stored x under the same signature is used as it stands (clamped again).
    obj->properties.set(keys::ENTRY_HIT_X, 5.0);
    EXPECT_DOUBLE_EQ(*manager->_position_entry_progress_x(obj, 3.7, 10.2, time_at(20)), 5.0);
    // A shift of the left edge by 1e-9 is too small to change the signature.
    EXPECT_DOUBLE_EQ(*manager->_position_entry_progress_x(obj, 3.7 + 1e-9, 10.2, time_at(20)), 5.0);
    // Moving the right edge by 0.001 does change it. The x is worked out again from the stored
    // touch time and clamped to the new edge.
    EXPECT_DOUBLE_EQ(*manager->_position_entry_progress_x(obj, 3.7, 10.201, time_at(20)), 10.201);
    // Planted again under the signature for 10.201, so that the added bar is the only difference
    // in the next call.
    obj->properties.set(keys::ENTRY_HIT_X, 5.0);
    std::vector<DateTime> times;
    for (int i = 0; i < 51; ++i) times.push_back(time_at(i));
    replay->bars = ohlc_bars(times, std::vector<double>(51, 101.0), std::vector<double>(51, 102.0));
    EXPECT_DOUBLE_EQ(*manager->_position_entry_progress_x(obj, 3.7, 10.201, time_at(20)), 10.201);
    // With no bars plotted there is no x axis to map onto, and even a stored touch time gives
    // nothing.
    replay->bars = bars_at({});
    EXPECT_EQ(manager->_position_entry_progress_x(obj, 3.7, 10.2, time_at(20)), std::nullopt);
}

}  // namespace
}  // namespace tessaro::test
