// The replay engine of a chart: preparation, priming, the replay step and its clock.

#include "replay_fixtures.h"
#include "common/desk_seam.h"

#include "chart/chart_replay_p.h"
#include "chart/skip_mode_popup.h"
#include "support/clock.h"
#include "support/random.h"
#include "trading/records.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <span>
#include <sstream>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using test::ReplayChart;
using test::ReplayHost;

DateTime at(int h, int m, double s = 0, int day = 4) {
    return DateTime::from_fields(2024, 3, day, h, m).add_seconds(s);
}

// How the ticks reach the processor: alone, or as a load leaves them, with the source's range (the
// master's skip-mode step takes its quiet way only with it).
enum class Loaded { TicksOnly, WithSourceRange };

// A master chart of type `Chart` over `bars` with the ticks loaded into its processor.
template <class Chart>
struct ReplayOf {
    explicit ReplayOf(frame::FramePtr ticks, frame::FramePtr bars = test::make_bars(1), QString tf = "M1",
                      Loaded loaded = Loaded::TicksOnly) {
        host.processor = &dp;
        if (loaded == Loaded::WithSourceRange) test::load_ticks_as_loaded(dp, ticks);
        else test::load_ticks(dp, ticks);
        chart = std::make_unique<Chart>(bars, test::bar_start(), tf, &desk, &host);
        chart->set_master(true);
        host.chart_list = {chart.get()};
        QObject::connect(&desk, &TradingDesk::step_checked, [this](bool new_candle) {
            step_checks.push_back(new_candle);
        });
    }
    DataProcessor dp;
    ReplayHost host;
    TradingDesk desk{QStringLiteral("XAUUSD")};
    TradingSystem& engine = test::engine_of(desk);
    std::unique_ptr<Chart> chart;
    // What the desk heard of the master's steps: whether each asked for an immediate refresh.
    std::vector<bool> step_checks;
};
using Replay = ReplayOf<ReplayChart>;

TEST(ReplayBuckets, StartOfTheCandleByTimeframe) {
    const DateTime t = DateTime::from_fields(2024, 3, 6, 10, 3, 27).add_seconds(0.5);
    const struct {
        const char* tf;
        DateTime expected;
    } rows[] = {
        {"M1", DateTime::from_fields(2024, 3, 6, 10, 3)}, {"M2", DateTime::from_fields(2024, 3, 6, 10, 2)},
        {"M5", DateTime::from_fields(2024, 3, 6, 10, 0)}, {"M15", DateTime::from_fields(2024, 3, 6, 10, 0)},
        {"M30", DateTime::from_fields(2024, 3, 6, 10, 0)}, {"H1", DateTime::from_fields(2024, 3, 6, 10, 0)},
        {"H4", DateTime::from_fields(2024, 3, 6, 8, 0)},  {"H7", DateTime::from_fields(2024, 3, 6, 10, 0)},
        {"D1", DateTime::from_fields(2024, 3, 6)},        {"W", DateTime::from_fields(2024, 3, 4)},
        {"X9", DateTime::from_fields(2024, 3, 6, 10, 3)},
    };
    for (const auto& row : rows) EXPECT_EQ(replay_candle_start(t, row.tf), row.expected) << row.tf;
    // Seven-hour windows from the epoch, as the processor's bars.
    EXPECT_EQ(replay_candle_start(DateTime::from_fields(2024, 3, 6, 23, 30), "H7"), DateTime::from_fields(2024, 3, 6, 17));
    EXPECT_EQ(replay_candle_start(DateTime::from_fields(2024, 3, 10, 12), "W"), DateTime::from_fields(2024, 3, 4));
    EXPECT_EQ(replay_candle_start(DateTime::from_fields(2024, 3, 4), "W"), DateTime::from_fields(2024, 3, 4));
}

TEST(ReplayClock, SpeedLevelsIntervalsAndClamp) {
    Replay r(test::tick_series(10, at(9, 0)));
    ReplayChart& c = *r.chart;
    for (const auto& [level, ms] : std::vector<std::pair<int, int>>{{1, 6000}, {10, 160}, {18, 70}, {30, 1}, {0, 6000}, {31, 1}}) {
        c.apply_speed(level);
        EXPECT_EQ(c.backtest_timer()->interval(), ms) << level;
        EXPECT_EQ(c.speed(), std::clamp(level, 1, 30));
    }
    // An unchanged interval leaves a running timer alone.
    c.backtest_timer()->start();
    const int id = c.backtest_timer()->timerId();
    c.apply_speed(30);
    EXPECT_EQ(c.backtest_timer()->timerId(), id);
    c.set_skip_ui_update(true);
    c.apply_speed();
    EXPECT_EQ(c.backtest_timer()->interval(), 0);
    c.backtest_timer()->stop();

    // A follower only records the level, and starts at the master's.
    ReplayChart follower(test::make_bars(1), test::bar_start(), "M1", nullptr, &r.host);
    follower.backtest_timer()->setInterval(123);
    follower.apply_speed(5);
    EXPECT_EQ(follower.speed(), 5);
    EXPECT_EQ(follower.backtest_timer()->interval(), 123);
    r.host.speed = 12;
    follower.start_backtest(25);
    EXPECT_EQ(follower.speed(), 12);
    EXPECT_TRUE(follower.is_backtest_running());
    EXPECT_FALSE(follower.backtest_timer()->isActive());
}

TEST(ReplayClock, PausePublishesOnceAndAPausedChartDoesNothing) {
    Replay r(test::tick_series(10, at(9, 0)));
    ReplayChart& c = *r.chart;
    c.start_backtest(7);
    EXPECT_TRUE(c.backtest_timer()->isActive());
    const int syncs = r.host.syncs;
    c.pause_backtest();
    EXPECT_FALSE(c.backtest_timer()->isActive());
    EXPECT_EQ(r.host.master, c.last_reference_time());
    EXPECT_EQ(r.host.speed, 7);
    EXPECT_EQ(r.host.syncs, syncs + 1);
    c.pause_backtest();
    EXPECT_EQ(r.host.syncs, syncs + 1);
}

// A chart whose steps are noted with what they found delivered; it pauses itself after
// `pause_after` steps.
class CountingStepsChart : public ReplayChart {
public:
    using ReplayChart::ReplayChart;
    int steps = 0, pause_after = 0, delivered = 0;
    std::vector<int> delivered_before_step;
    // The time a step takes on a test's clock.
    FixedClock* step_clock = nullptr;
    double step_s = 0.0;
    void advance_backtest(const std::optional<DateTime>&, const std::optional<int>&) override {
        delivered_before_step.push_back(delivered);
        ++steps;
        _set_step_counter(step_counter() + 1);
        if (step_clock) step_clock->advance_seconds(step_s);
        // A queued reaction of this step, as a fill's deferred redraw is.
        QTimer::singleShot(0, this, [this] { ++delivered; });
        if (steps == pause_after) pause_backtest();
    }
    // The skip-mode batch steps this chart through the override above, a call a step.
    MasterStepRun _run_master_steps(long long most, const bool& alive) override {
        return this->_run_master_steps_one_by_one(most, alive);
    }
};

// A master chart of that kind over 100 ticks from 09:00.
struct CountingReplay {
    DataProcessor dp;
    ReplayHost host;
    std::unique_ptr<CountingStepsChart> chart;
    CountingReplay() {
        host.processor = &dp;
        test::load_ticks(dp, test::tick_series(100, at(9, 0)));
        chart = std::make_unique<CountingStepsChart>(test::make_bars(1), test::bar_start(), "M1", nullptr, &host);
        chart->set_master(true);
    }
};

TEST(ReplayClock, SkipModeRunsStepsUntilItsBudgetIsSpentWithWhatEachStepQueuedDelivered) {
    struct Row {
        double budget_ms;
        int timeouts;  // timeouts that ran the 50 steps
    } rows[] = {{0.0, 50}, {1e9, 1}};
    for (const Row& row : rows) {
        CountingReplay replay;
        CountingStepsChart& chart = *replay.chart;
        chart.set_skip_ui_update(true);
        chart.set_replay_batch_budget_ms(row.budget_ms);
        chart.pause_after = 50;
        int timeouts = 0;
        QObject::connect(chart.backtest_timer(), &QTimer::timeout, [&] { ++timeouts; });
        chart.set_backtest_ready(true);
        chart.start_backtest(10);
        EXPECT_EQ(chart.backtest_timer()->interval(), 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !chart.is_backtest_running(); }, 10000));
        EXPECT_EQ(chart.steps, 50) << row.budget_ms;
        EXPECT_EQ(timeouts, row.timeouts) << row.budget_ms;
        // Every step finds the reactions of the steps before it delivered, as between timeouts.
        for (int i = 0; i < chart.steps; ++i) EXPECT_EQ(chart.delivered_before_step[size_t(i)], i) << row.budget_ms;
    }
}

TEST(ReplayClock, AHeldReplayMakesNoStepAndStartsItsPaceAfreshAfterTheHold) {
    FixedClock clock;
    const ScopedClock pin(clock);
    CountingReplay replay;
    CountingStepsChart& chart = *replay.chart;
    chart.set_backtest_ready(true);
    chart.start_backtest(30);
    int timeouts = 0;
    std::optional<int> steps_after_hold;
    bool held = true;
    // Connected after the chart's own handler: it sees the steps that timeout made.
    QObject::connect(chart.backtest_timer(), &QTimer::timeout, [&] {
        ++timeouts;
        if (!held && !steps_after_hold) steps_after_hold = chart.steps;
    });
    {
        const ReplayHold hold;
        // A step waits 5 s for a plug-in's value: the clock moves, the timer keeps firing.
        clock.advance_seconds(5.0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return timeouts >= 5; }, 10000));
        EXPECT_EQ(chart.steps, 0);
    }
    held = false;
    EXPECT_TRUE(QTest::qWaitFor([&] { return steps_after_hold.has_value(); }, 10000));
    // One step, not the 250 a stall of that length would make up.
    EXPECT_EQ(steps_after_hold, 1);
    chart.pause_backtest();
}

TEST(ReplayClock, ALateTimerMakesUpTheStepsDueByTheElapsedTime) {
    // Steps the first timeouts run when the clock has moved on by `held_ms` since the start, each
    // step taking `step_ms` of it; the replay pauses after `timeouts` timeouts.
    const struct Row {
        const char* name;
        int level;
        double held_ms, step_ms;
        std::vector<int> steps_per_timeout;
    } rows[] = {
        {"on time", 30, 1, 0, {1}},
        {"early", 30, 0, 0, {1}},
        {"20 intervals late", 30, 20, 0, {20}},
        {"a stall is made up only for its last 250 ms", 30, 5000, 0, {250}},
        {"whole intervals of 10 ms", 28, 35, 0, {3}},
        {"the budget ends a run; the rest comes next time", 30, 20, 1.5, {3, 3}},
    };
    for (const Row& row : rows) {
        FixedClock clock;
        const ScopedClock pin(clock);
        CountingReplay replay;
        CountingStepsChart& chart = *replay.chart;
        chart.step_clock = &clock;
        chart.step_s = row.step_ms / 1000.0;
        chart.set_backtest_ready(true);
        chart.start_backtest(row.level);
        ASSERT_EQ(chart.backtest_timer()->interval(), replay_interval_ms(row.level)) << row.name;
        clock.advance_seconds(row.held_ms / 1000.0);
        std::vector<int> steps_at_timeout;
        QObject::connect(chart.backtest_timer(), &QTimer::timeout, [&] {
            steps_at_timeout.push_back(chart.steps);
            if (steps_at_timeout.size() == row.steps_per_timeout.size()) chart.pause_backtest();
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return !chart.is_backtest_running(); }, 10000)) << row.name;
        std::vector<int> per_timeout;
        for (size_t i = 0; i < steps_at_timeout.size(); ++i)
            per_timeout.push_back(steps_at_timeout[i] - (i ? steps_at_timeout[i - 1] : 0));
        EXPECT_EQ(per_timeout, row.steps_per_timeout) << row.name;
        // Each step found the reactions queued by the steps before it delivered.
        for (int i = 0; i < chart.steps; ++i) EXPECT_EQ(chart.delivered_before_step[size_t(i)], i) << row.name;
    }
}

// A master whose skip-mode steps count themselves quiet (as the short way does) or whole; the
// step numbered `post_at` queues one call in the way the row gives, and the first step that finds
// it delivered is noted. It pauses itself after `pause_after` steps.
class PostingStepsChart : public ReplayChart {
public:
    using ReplayChart::ReplayChart;
    enum class Post { Queued, QueuedAndAnnounced, QueuedFromAStage, FromAnotherThread };
    bool quiet = true;
    Post post = Post::Queued;
    int steps = 0, post_at = 100, pause_after = 300;
    bool delivered = false;
    std::optional<int> found_at;
    void advance_backtest(const std::optional<DateTime>&, const std::optional<int>&) override {
        ++steps;
        if (delivered && !found_at) found_at = steps;
        _set_step_counter(step_counter() + 1);
        // A quiet step announces or pauses the replay only from a stage it entered.
        const bool staged =
            steps == post_at && (post == Post::QueuedAndAnnounced || post == Post::QueuedFromAStage);
        if (quiet) _count_quiet_step(!staged && steps != pause_after);
        if (steps == post_at) queue_call();
        if (steps == pause_after) pause_backtest();
    }
    // The skip-mode batch steps this chart through the override above, a call a step.
    MasterStepRun _run_master_steps(long long most, const bool& alive) override {
        return this->_run_master_steps_one_by_one(most, alive);
    }

private:
    void queue_call() {
        const auto deliver = [this] { delivered = true; };
        switch (post) {
            case Post::Queued:
            case Post::QueuedFromAStage:
                QTimer::singleShot(0, this, deliver);
                break;
            case Post::QueuedAndAnnounced:
                QTimer::singleShot(0, this, deliver);
                desk()->announce_pending_orders();
                break;
            case Post::FromAnotherThread: {
                // Posted, and the thread gone, before the step ends: the call waits in the queue.
                const std::unique_ptr<QThread> poster(
                    QThread::create([this, deliver] { QMetaObject::invokeMethod(this, deliver, Qt::QueuedConnection); }));
                poster->start();
                poster->wait();
                break;
            }
        }
    }
};

TEST(ReplayClock, ASkipModeBatchDeliversWhatAStepQueuedBeforeTheStepThatMayDependOnIt) {
    using Post = PostingStepsChart::Post;
    const struct Row {
        const char* name;
        bool quiet;
        Post post;
        int latest;  // the last step by which the call must have been delivered, after step 100 queued it
    } rows[] = {
        {"a whole step's queued call", false, Post::Queued, 101},
        {"a whole step's call from another thread", false, Post::FromAnotherThread, 101},
        {"a quiet step that announced a change", true, Post::QueuedAndAnnounced, 101},
        // A stage may queue work without a word (a reaction's single shot, a refusal's popup).
        {"a quiet step's call from a stage that announced nothing", true, Post::QueuedFromAStage, 101},
        // Nothing the quiet steps do waits for these; they come within a few microseconds of steps.
        {"a quiet step's call that nothing announced", true, Post::Queued, int(100 + REPLAY_DELIVERY_STEPS)},
        {"another thread's call during quiet steps", true, Post::FromAnotherThread, int(100 + REPLAY_DELIVERY_STEPS)},
    };
    for (const Row& row : rows) {
        DataProcessor dp;
        ReplayHost host;
        TradingDesk desk{QStringLiteral("XAUUSD")};
        host.processor = &dp;
        test::load_ticks(dp, test::tick_series(100, at(9, 0)));
        PostingStepsChart chart(test::make_bars(1), test::bar_start(), "M1", &desk, &host);
        chart.set_master(true);
        chart.set_skip_ui_update(true);
        chart.set_replay_batch_budget_ms(1e9);
        chart.quiet = row.quiet;
        chart.post = row.post;
        int timeouts = 0;
        QObject::connect(chart.backtest_timer(), &QTimer::timeout, [&] { ++timeouts; });
        chart.set_backtest_ready(true);
        chart.start_backtest(10);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !chart.is_backtest_running(); }, 10000)) << row.name;
        // One batch ran every step: what was delivered, the batch delivered between its steps.
        EXPECT_EQ(timeouts, 1) << row.name;
        EXPECT_EQ(chart.steps, 300) << row.name;
        if (!chart.found_at) {
            ADD_FAILURE() << "never delivered: " << row.name;
            continue;
        }
        EXPECT_GT(*chart.found_at, 100) << row.name;
        EXPECT_LE(*chart.found_at, row.latest) << row.name;
    }
}

TEST(ReplayPriming, LastTickAtOrBeforeTheAnchorAndRowsFromTheBars) {
    std::vector<test::Tick> ticks{{at(0, 0), 1, 1.1}, {at(0, 1), 2, 2.1}, {at(0, 1), 3, 3.1}, {at(0, 2), 4, 4.1}};
    // Equal times never reach a TickFrame; a hand-made frame shows the search takes the last one.
    Replay r(test::make_ticks(ticks), test::make_bars(500, 1, at(0, 0) - std::chrono::minutes(497)));
    ReplayChart& c = *r.chart;
    c.set_bars(test::make_bars(500, 1, at(0, 0) - std::chrono::minutes(497)));  // to 00:02
    ASSERT_TRUE(c._prime_incremental_replay_state(at(0, 1, 30)));
    EXPECT_EQ(c.tick_idx(), 2);
    EXPECT_EQ(c.last_processed_idx(), 2);
    EXPECT_EQ(c.current_time(), at(0, 1));
    EXPECT_DOUBLE_EQ(*c.last_close_price(), 3);
    EXPECT_DOUBLE_EQ(*c.current_ask_price(), 3.1);
    // The bar after the anchor's candle is trimmed.
    ASSERT_EQ(c.bars()->height(), 499);
    EXPECT_EQ(c.data_rows().size(), 499u);
    EXPECT_EQ(std::count(c.data_rows().begin(), c.data_rows().end(), nullptr), 497);
    EXPECT_EQ(c.replay_synced_row_count(), 499);
    EXPECT_EQ(c.current_candle().shared(), c.data_rows().back());
    EXPECT_EQ(c.last_candle_start(), at(0, 1));

    // Before the first tick: the first tick; fallback anchors.
    ASSERT_TRUE(c._prime_incremental_replay_state(at(0, 0) - std::chrono::minutes(5)));
    EXPECT_EQ(c.tick_idx(), 0);
    c.edit_cursor().last_reference_time = at(0, 2);
    ASSERT_TRUE(c._prime_incremental_replay_state(std::nullopt));
    EXPECT_EQ(c.tick_idx(), 3);

    // A tick frame without "datetime" primes nothing.
    const frame::FramePtr arrays_source = c.tick_arrays_source();
    r.dp.set_filtered_data(r.dp.filtered_data()->drop({"datetime"}));
    c.edit_cursor().tick_idx = 1;
    EXPECT_FALSE(c._prime_incremental_replay_state(at(0, 2)));
    EXPECT_EQ(c.tick_idx(), 1);
    EXPECT_EQ(c.tick_arrays_source(), arrays_source);

    // A new frame with the same content is fetched again.
    r.dp.set_filtered_data(test::make_ticks(ticks));
    ASSERT_TRUE(c._prime_incremental_replay_state(at(0, 2)));
    EXPECT_EQ(c.tick_arrays_source(), r.dp.filtered_data());
}

TEST(ReplayInitialisation, CurrentBarRules) {
    const frame::FramePtr bars = test::make_bars(10, 5);  // 00:00 .. 00:45
    Replay r(test::tick_series(3, at(0, 12)), bars);
    ReplayChart& master = *r.chart;
    master.initialize_backtest(at(0, 12));  // rule c
    EXPECT_EQ(master.backtest_idx(), 2);
    EXPECT_TRUE(master.is_backtest_ready());
    EXPECT_EQ(*r.engine.latest_bid(), *master.last_close_price());
    master.set_bars(bars);
    // Before the first bar: the last bar; the priming at the given time (first tick, 00:12) then
    // trims the bars the replay has not reached.
    master.initialize_backtest(at(0, 0) - std::chrono::minutes(10));
    EXPECT_EQ(master.tick_idx(), 0);
    EXPECT_EQ(master.bars()->height(), 3);
    EXPECT_EQ(master.backtest_idx(), 2);

    // Rule a: nearest bar to the master's time, the earlier one on a tie, even after it.
    ReplayChart follower(bars, test::bar_start(), "M1", &r.desk, &r.host);
    r.desk.set_quote(std::nullopt, r.desk.ask());
    for (const auto& [minute, expected] : std::vector<std::pair<double, long long>>{{7.5, 1}, {8, 2}, {12, 2}}) {
        r.host.master = at(0, 0).add_seconds(minute * 60);
        follower.initialize_backtest();
        EXPECT_EQ(follower.backtest_idx(), expected) << minute;
    }
    EXPECT_FALSE(r.engine.latest_bid().has_value()) << "only the master writes the quotes";

    // Rule b: a start date before the first bar leaves the chart not ready.
    r.host.master.reset();
    follower.set_start_date(at(0, 0) - std::chrono::minutes(1));
    follower.initialize_backtest();
    EXPECT_FALSE(follower.is_backtest_ready());

    // Bars lacking "volume" fail.
    ReplayChart no_volume(bars->drop({"volume"}), test::bar_start(), "M1", nullptr, &r.host);
    EXPECT_FALSE(no_volume.is_backtest_ready());
    ReplayChart fresh(bars, test::bar_start(), "M1", nullptr, &r.host);
    EXPECT_TRUE(fresh.is_backtest_ready());
    EXPECT_TRUE(fresh.just_changed_timeframe());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !fresh.just_changed_timeframe(); }, 10000));
}

TEST(ReplayStep, IntakeFromTheFirstTickAndNothingWithoutData) {
    DataProcessor empty;
    ReplayHost host;
    host.processor = &empty;
    ReplayChart idle(test::make_bars(1), test::bar_start(), "M1", nullptr, &host);
    idle.set_master(true);
    idle.advance_backtest();
    EXPECT_EQ(idle.step_counter(), 0);

    Replay r(test::tick_series(5, at(0, 0, 10)));
    ReplayChart& c = *r.chart;
    c.edit_cursor().tick_idx.reset();
    c.edit_cursor().current_time = at(0, 0, 11.5);  // between two ticks: the later one
    c.advance_backtest();
    EXPECT_EQ(c.tick_idx(), 2);
    EXPECT_EQ(c.step_counter(), 1);
    EXPECT_EQ(r.host.master, at(0, 0, 12));
    c.edit_cursor().tick_idx.reset();
    c.edit_cursor().current_time.reset();
    c.advance_backtest();
    EXPECT_EQ(c.tick_idx(), 0);
    EXPECT_EQ(r.host.syncs, 0) << "one chart: no sync";
}

TEST(ReplayStep, EndOfDataQueuesTheHandlerOnceAndTheRepeatedLastTickAddsNothing) {
    const struct {
        double last_s;
        int ends;
    } rows[] = {{59.0, 1}, {58.5, 0}};
    for (const auto& row : rows) {
        Replay r(test::make_ticks({{at(9, 59, row.last_s - 1), 100, 100.1}, {at(9, 59, row.last_s), 101, 101.1}}));
        r.dp.set_source_range(r.dp.global_min_date(), at(10, 0));
        ReplayChart& c = *r.chart;
        c.advance_backtest();
        const long long builds = c.replay_build_count(), redraws = c.replay_redraw_count();
        const double volume = *c.current_candle()->volume;
        const size_t rows = c.data_rows().size();
        for (int i = 0; i < 6; ++i) c.advance_backtest();
        QApplication::processEvents();
        EXPECT_EQ(r.host.ends, row.ends) << row.last_s;
        EXPECT_EQ(c.tick_idx(), 1);
        EXPECT_EQ(c.replay_build_count(), builds) << "no rebuild while no replay time passes";
        EXPECT_LE(c.replay_redraw_count(), redraws + 6);
        EXPECT_EQ(c.data_rows().size(), rows);
        EXPECT_DOUBLE_EQ(*c.current_candle()->volume, volume);
    }
}

TEST(ReplayStep, CandlesFormAppendAndRebuildLikeTheProcessorsBars) {
    std::vector<test::Tick> ticks;
    for (int i = 0; i < 40; ++i)
        ticks.push_back({at(6, 50).add_seconds(i * 45.0), 100 + (i % 7) * 0.1, 100.2 + (i % 5) * 0.1, double(i)});
    for (const char* tf : {"M1", "M5", "H7"}) {
        Replay r(test::make_ticks(ticks), test::make_bars(1), tf);
        ReplayChart& c = *r.chart;
        c.edit_cursor().last_processed_idx.reset();
        c.edit_cursor().tick_idx = 29;
        c.advance_backtest();  // rebuild of ticks 0..30
        EXPECT_EQ(c.replay_build_count(), 1);
        const frame::FramePtr expected = r.dp.resample_data(tf, at(6, 50).add_seconds(30 * 45.0), true);
        // The bar before the ticks (the chart's own first bar) stays in front.
        ASSERT_EQ(c.bars()->height(), expected->height() + 1) << tf;
        EXPECT_EQ(detail::bar_time_micros(c.bars(), 0), test::bar_start().micros());
        for (const char* col : {"open", "high", "low", "close", "ask_close", "volume"})
            for (int64_t i = 0; i < expected->height(); ++i)
                EXPECT_DOUBLE_EQ(c.bars()->column(col).as_double(i + 1), expected->column(col).as_double(i))
                    << tf << " " << col << " " << i;
        for (int64_t i = 0; i < expected->height(); ++i)
            EXPECT_EQ(detail::bar_time_micros(c.bars(), i + 1), detail::bar_time_micros(expected, i)) << tf << " " << i;
        // Then tick by tick without a rebuild; the forming candle is the last row.
        for (int i = 0; i < 9; ++i) c.advance_backtest();
        EXPECT_EQ(c.replay_build_count(), 1);
        EXPECT_EQ(c.current_candle().shared(), c.data_rows().back());
        EXPECT_EQ(c.current_candle()->close, ticks[39].bid);
    }
}

TEST(ReplayStep, BarsFollowTheCandleRowsWhenReadWithoutTouchingTheClosedBars) {
    Replay r(test::tick_series(200, at(0, 0), 20.0), test::make_bars(1));
    ReplayChart& c = *r.chart;
    for (int i = 0; i < 200; ++i) c.advance_backtest();
    const frame::FramePtr before = c.bars();
    const int64_t rows = before->height();
    const double closed_open = before->column("open").as_double(rows - 2);
    const double closed_close = before->column("close").as_double(rows - 2);
    EXPECT_EQ(c.bars(), before);  // a second read builds nothing
    c.current_candle()->close = 55.0;
    c._candle_rows_changed(false);
    ASSERT_EQ(c.bars()->height(), rows);
    EXPECT_DOUBLE_EQ(c.bars()->column("close").as_double(rows - 1), 55.0);
    EXPECT_DOUBLE_EQ(c.bars()->column("open").as_double(rows - 2), closed_open);
    // Candles that opened since the last read are all taken in by the next one, the bar that was
    // forming then closed with its last values.
    c.current_candle()->close = 56.0;
    for (int k = 1; k <= 3; ++k) {
        c.edit_cursor().data_rows.push_back(std::make_shared<ChartWidget::FormingCandle>(*c.current_candle()));
        c.data_rows().back()->datetime = c.data_rows().back()->datetime->add_seconds(60);
        c.data_rows().back()->close = 60.0 + k;
        c.edit_cursor().current_candle = ChartWidget::CandleRef(c.data_rows().back());
    }
    c._candle_rows_changed(false);
    const frame::FramePtr after = c.bars();
    ASSERT_EQ(after->height(), rows + 3);
    EXPECT_DOUBLE_EQ(after->column("close").as_double(rows - 1), 56.0);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_DOUBLE_EQ(after->column("close").as_double(rows - 1 + k), 60.0 + k) << k;
        EXPECT_EQ(detail::bar_time_micros(after, rows - 1 + k),
                  detail::bar_time_micros(after, rows - 1) + k * 60 * MICROS_PER_SECOND) << k;
    }
    EXPECT_DOUBLE_EQ(after->column("close").as_double(rows - 2), closed_close);
    EXPECT_DOUBLE_EQ(before->column("close").as_double(rows - 2), closed_close);
}

// While an order is listed the pending stage runs on every step, whichever way the step goes (the
// whole step, the master's quiet step in skip mode, a follower's step), and its failure is told
// once while the steps go on.
TEST(ReplayStep, StageErrorsReportOncePerStageAndLaterStagesRun) {
    const struct {
        const char* name;
        bool skip_mode;
        bool on_follower;
    } rows[] = {
        {"whole step", false, false},
        {"master's quiet step", true, false},
        {"follower's step", true, true},
    };
    for (const auto& row : rows) {
        FixedClock clock(DateTime::from_fields(2024, 1, 1), 0.0);
        ScopedClock pin(clock);
        const frame::FramePtr ticks = test::tick_series(300, at(0, 0));
        Replay r(ticks);
        // The data's last time lets the master take its quiet step.
        r.dp.set_source_range(r.dp.global_min_date(),
                              DateTime::from_micros(ticks->column("datetime").i64().back() / 1000));
        ReplayChart follower(test::make_bars(1), test::bar_start(), "M1", &r.desk, &r.host);
        r.host.chart_list.push_back(&follower);
        for (ReplayChart* chart : {r.chart.get(), &follower}) chart->set_skip_ui_update(row.skip_mode);
        // Placed from either chart's menu, the order is the master's: its stage is the one that fails.
        ReplayChart& placing = row.on_follower ? follower : *r.chart;
        ReplayChart& failing = *r.chart;
        placing.add_pending_order("buy_limit", 1.0, 0.01, {}, {}, false, 0.0, nullptr);
        ASSERT_EQ(failing.pending_orders().size(), 1u) << row.name;
        ASSERT_TRUE(follower.pending_orders().empty()) << row.name;
        failing.fail_pending = true;
        testing::internal::CaptureStderr();
        for (int i = 0; i < 100; ++i) {
            r.chart->advance_backtest();
            clock.advance_seconds(0.01);
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, "[Tessaro core] pending-orders: runtime_error: pending\n") << row.name;
        EXPECT_EQ(failing.pending_calls, 100) << row.name;
        EXPECT_EQ(failing.step_counter(), 100) << row.name;
        if (row.skip_mode && !row.on_follower) {
            EXPECT_GT(r.chart->replay_quiet_step_count(), 90) << row.name;
        }
    }
}

// The pause after a breach is counted by the level's owner; the chart hands it each new master
// candle with the master's own timeframe, whatever the setting says.
TEST(ReplayStep, PauseWindowGetsEachNewMasterCandleWithTheMastersOwnTimeframe) {
    std::vector<test::Tick> ticks;
    for (int i = 0; i < 4; ++i) ticks.push_back({at(1 + i, 0), 100, 100.1});
    Replay r(test::make_ticks(ticks), test::make_bars(1), "H1");
    r.host.set("timeframe", "M1");  // the setting is not what the master shows
    ReplayChart& c = *r.chart;
    c.edit_cursor().last_processed_idx.reset();
    c.edit_cursor().tick_idx.reset();
    c.advance_backtest();
    EXPECT_EQ(r.host.pause_candles, std::vector<QString>{QStringLiteral("H1")});
    c.advance_backtest();
    EXPECT_EQ(r.host.pause_candles, (std::vector<QString>{QStringLiteral("H1"), QStringLiteral("H1")}));
    EXPECT_TRUE(r.host.popups.empty());
}

TEST(ReplayStep, ClosedBarStrategyRunsOncePerClosedBar) {
    Replay r(test::tick_series(40, at(0, 0), 30.0));
    ReplayChart& c = *r.chart;
    c.apply_auto_trading_state(true);
    c.edit_cursor().last_processed_idx.reset();
    c.edit_cursor().tick_idx.reset();
    for (int i = 0; i < 40; ++i) c.advance_backtest();
    // 20 minutes of candles: a closed bar from the 11th on, each handed over once.
    ASSERT_FALSE(c.strategy_bars.empty());
    EXPECT_EQ(std::set<DateTime>(c.strategy_bars.begin(), c.strategy_bars.end()).size(), c.strategy_bars.size());
    EXPECT_EQ(c.strategy_bars.back(), at(0, 18));
}

// What the strategy's step answers reaches the trader: an entry it could not place is announced on
// every chart, in skip mode too, as often as the step tells it (the step tells a repeat once), and
// so is an entry placed (an exit's close is none); an action is put on the status only by the
// master outside skip mode; a bar with nothing to tell announces nothing.
TEST(ReplayStep, AStrategysRefusedEntryIsAnnouncedInEveryModeAndAnActionAsBefore) {
    const QString refusal = QString::fromUtf8("Entry [default]: lệnh BUY không được đặt: Quá giới hạn vị thế");
    const struct {
        const char* name;
        bool skip, master;
        StrategyStepResult answer;
        bool refused, status;
    } rows[] = {
        {"refused", false, true, {std::nullopt, refusal, true}, true, false},
        {"refused in skip mode", true, true, {std::nullopt, refusal, true}, true, false},
        {"refused on a follower", false, false, {std::nullopt, refusal, true}, true, false},
        {"placed", false, true, {true, QStringLiteral("✅ BUY | Entry default"), false, true}, false, true},
        {"placed in skip mode", true, true, {true, QStringLiteral("✅ BUY | Entry default"), false, true}, false, false},
        {"placed on a follower", false, false, {true, QStringLiteral("✅ BUY | Entry default"), false, true}, false, false},
        {"closed by an exit", false, true, {true, QString::fromUtf8("🚫 Đóng tất cả lệnh theo Exit [x]")}, false, true},
        {"scanning", false, true, {std::nullopt, QStringLiteral("Đang quét...")}, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Replay r(test::tick_series(40, at(0, 0), 30.0));
        ReplayChart& c = *r.chart;
        c.set_master(row.master);
        c.set_skip_ui_update(row.skip);
        c.apply_auto_trading_state(true);
        c.strategy_answer = row.answer;
        c.edit_cursor().last_processed_idx.reset();
        c.edit_cursor().tick_idx.reset();
        QSignalSpy refused(&c, &ChartWidget::strategy_entry_refused);
        QSignalSpy status(&c, &ChartWidget::status_update);
        QSignalSpy placed(&c, &ChartWidget::strategy_entry_placed);
        for (int i = 0; i < 40; ++i) c.advance_backtest();
        ASSERT_FALSE(c.strategy_bars.empty());
        EXPECT_EQ(refused.count(), row.refused ? qsizetype(c.strategy_bars.size()) : 0);
        EXPECT_EQ(placed.count(), row.answer.placed_entry ? qsizetype(c.strategy_bars.size()) : 0);
        if (row.refused && !refused.isEmpty()) {
            EXPECT_EQ(refused.front().front().toString(), refusal);
        }
        EXPECT_EQ(status.count(), row.status ? qsizetype(c.strategy_bars.size()) : 0);
    }
}

// The panels keep their own pace (see the panels' tests): the master's step only announces that
// its checks are done, and whether it opened a candle; a follower and skip mode announce nothing.
TEST(ReplayRefresh, OnlyTheMastersStepOutsideSkipModeIsAnnounced) {
    Replay r(test::tick_series(3, at(0, 0)));
    ReplayChart& c = *r.chart;
    c._refresh_trade_ui_throttled(false);
    c._refresh_trade_ui_throttled(true);
    EXPECT_EQ(r.step_checks, (std::vector<bool>{false, true}));
    c.set_skip_ui_update(true);
    c._refresh_trade_ui_throttled(true);
    c.set_skip_ui_update(false);
    c.set_master(false);
    c._refresh_trade_ui_throttled(true);
    EXPECT_EQ(r.step_checks.size(), 2u);

    // A step announces once, after its checks; a new candle asks for the refresh at once.
    c.set_master(true);
    r.step_checks.clear();
    c.edit_cursor().last_processed_idx.reset();
    c.edit_cursor().tick_idx.reset();
    c.advance_backtest();
    c.advance_backtest();
    ASSERT_EQ(r.step_checks.size(), 2u);
    EXPECT_TRUE(r.step_checks[0]) << "the first step builds the candle";
}

TEST(ReplayRedraw, AnEmptyNavigationSliceNeverStopsTheRedraw) {
    Replay r(test::tick_series(20, at(0, 0), 5.0), test::make_bars(1));
    ReplayChart& c = *r.chart;
    c.advance_backtest();
    const long long before = c.replay_redraw_count();
    c.set_plot_data(detail::bar_schema_empty_frame());  // what an empty navigation slice leaves
    c.mark_redraw_due();
    c.advance_backtest();
    EXPECT_EQ(c.replay_redraw_count(), before + 1);
    EXPECT_GT(c.plot_data()->height(), 0);
}

// Ticks at uneven gaps (several at one time, a few seconds, more than a minute, more than five)
// drifting up from 100, so that the positions below close on the way.
frame::FramePtr uneven_ticks(int n) {
    std::mt19937 gen(11);
    const double gaps_s[] = {0.0, 0.4, 1.0, 1.0, 3.0, 20.0, 61.0, 290.0};
    std::uniform_int_distribution<size_t> gap(0, std::size(gaps_s) - 1);
    std::normal_distribution<double> move(0.004, 0.03);
    std::vector<test::Tick> ticks;
    DateTime t = at(0, 0, 30);
    double bid = 100.0;
    for (int i = 0; i < n; ++i) {
        ticks.push_back({t, bid, bid + 0.1, double(i % 4 + 1)});
        t = t.add_seconds(gaps_s[gap(gen)]);
        bid += move(gen);
    }
    return test::make_ticks(ticks);
}

// A chart that takes the whole step on every tick when `whole`.
template <class Base>
class WholeStep : public Base {
public:
    using Base::Base;
    bool whole = false;
    void advance_backtest(const std::optional<DateTime>& master_time, const std::optional<int>& master_speed) override {
        if (whole) this->_advance_backtest_in_full(master_time, master_speed);
        else Base::advance_backtest(master_time, master_speed);
    }
    // The skip-mode batch steps this chart through the override above, a call a step.
    typename Base::MasterStepRun _run_master_steps(long long most, const bool& alive) override {
        return this->_run_master_steps_one_by_one(most, alive);
    }
};
using WholeStepChart = WholeStep<ReplayChart>;

// A skip-mode replay with three followers (M1, M5, and M1 with a strategy); `full` keeps every
// one of their steps on the full way.
struct FollowingReplay {
    FollowingReplay(const frame::FramePtr& ticks, bool full) : r(ticks) {
        r.chart->set_skip_ui_update(true);
        for (const char* timeframe : {"M1", "M5", "M1"}) {
            followers.push_back(
                std::make_unique<WholeStepChart>(test::make_bars(1), test::bar_start(), timeframe, &r.desk, &r.host));
            WholeStepChart& f = *followers.back();
            f.set_skip_ui_update(true);
            f.whole = full;
            r.host.chart_list.push_back(&f);
        }
        followers.back()->apply_auto_trading_state(true);
        test::open_stopped_positions(r.engine, {std::tuple{"buy", 1.0, 101.5}, std::tuple{"sell", 100.9, 1.0}});
    }
    // Each follower's replay state after a step, with its bars when `read`.
    std::vector<std::string> state(bool read) const {
        std::vector<std::string> out;
        for (const auto& f : followers) {
            std::ostringstream s;
            s.precision(17);
            s << f->timeframe().toStdString() << " step " << f->step_counter() << " tick " << f->tick_idx().value_or(-1)
              << " time " << (f->current_time() ? f->current_time()->micros() : -1) << " bid "
              << f->last_close_price().value_or(-1) << " ask " << f->current_ask_price().value_or(-1) << " rows "
              << f->data_rows().size() << " candle";
            if (f->current_candle())
                for (const std::optional<double>& v :
                     {f->current_candle()->open, f->current_candle()->high, f->current_candle()->low, f->current_candle()->close,
                      f->current_candle()->ask_open, f->current_candle()->ask_high, f->current_candle()->ask_low,
                      f->current_candle()->ask_close, f->current_candle()->volume})
                    s << ' ' << v.value_or(-1);
            if (read && f->bars()) {
                const frame::FramePtr& bars = f->bars();
                for (int64_t row = 0; row < bars->height(); ++row)
                    for (const frame::Column& col : bars->columns()) s << ' ' << col.as_double(row);
            }
            out.push_back(s.str());
        }
        return out;
    }
    Replay r;
    std::vector<std::unique_ptr<WholeStepChart>> followers;
    // Each replay draws its fills' slippage from a source of its own, seeded alike.
    EngineRandom random{5};
};

TEST(ReplayFollowers, AFollowerWithinItsCandleEndsEachStepAsTheFullStepLeavesIt) {
    const frame::FramePtr ticks = uneven_ticks(3000);
    FollowingReplay quick(ticks, false), full(ticks, true);
    bool changed = false;
    for (int step = 0; step < 2999; ++step) {
        for (FollowingReplay* run : {&quick, &full}) {
            const ScopedRandom random(run->random);
            const std::optional<DateTime> before = run->r.chart->current_time();
            run->r.chart->advance_backtest();
            // The first follower moves to M5 at the step that opens an M5 candle, after a third of the run.
            if (step > 1000 && !changed && before &&
                replay_candle_start(*before, "M5") != replay_candle_start(*run->r.chart->current_time(), "M5")) {
                run->followers[0]->update_timeframe(QStringLiteral("M5"), &run->r.dp);
                if (run == &full) changed = true;
            }
        }
        // Bars read now and then in the middle of a candle, and read again some ticks later.
        const bool read = step % 97 == 0 || step % 97 == 13;
        ASSERT_EQ(quick.state(read), full.state(read)) << "step " << step;
    }
    EXPECT_TRUE(changed);
    EXPECT_EQ(quick.followers[0]->timeframe(), QStringLiteral("M5"));
    EXPECT_EQ(quick.state(true), full.state(true));
    EXPECT_EQ(quick.followers.back()->strategy_bars, full.followers.back()->strategy_bars);
    EXPECT_GT(quick.followers.back()->strategy_bars.size(), 10u);
    // Both positions closed, at the same ticks.
    EXPECT_TRUE(quick.r.engine.positions().empty());
    EXPECT_EQ(quick.r.engine.account_balance, full.r.engine.account_balance);
    EXPECT_NE(quick.r.engine.account_balance, full.r.engine.initial_balance);
    EXPECT_EQ(quick.r.engine.trade_history().size(), full.r.engine.trade_history().size());
}

TEST(ReplayFollowers, AShiftedFollowerNeverClosesAtAnotherMomentsPrice) {
    for (int offset : {0, 10, -1}) {
        Replay r(test::tick_series(30, at(0, 0), 30.0));
        ReplayChart follower(test::make_bars(1), test::bar_start(), "M1", &r.desk, &r.host);
        r.host.chart_list.push_back(&follower);
        r.host.minute_offset = offset;
        PositionRecord pos;
        pos.status = QStringLiteral("open");
        pos.type = QStringLiteral("buy");
        pos.lot_size = 0.01;
        pos.open_price = 100.0;
        pos.asset = QStringLiteral("XAUUSD");
        pos.take_profit = 100.2;  // reached by the tick 10 minutes on, not by the master's
        r.engine.restore_position(pos);
        if (offset < 0) {  // control: the master's own tick reaches it
            r.host.minute_offset = 0;
            r.chart->edit_cursor().tick_idx = 19;
        }
        // Placed from the follower's menu, the order is the master's and waits at the master's time.
        follower.add_pending_order("buy_limit", 1.0, 0.01, {}, {}, false, 0.0, nullptr);
        ASSERT_EQ(r.chart->pending_orders().size(), 1u);
        ASSERT_TRUE(follower.pending_orders().empty());
        EXPECT_EQ(r.chart->pending_orders().front().time.value(), r.chart->current_time()) << "placed at the master's time";
        r.chart->advance_backtest();
        EXPECT_EQ(follower.step_counter(), 1);
        EXPECT_EQ(r.engine.positions().size(), offset < 0 ? 0u : 1u) << offset;
        EXPECT_EQ(r.chart->pending_calls, 1) << "pending orders still run";
    }
}

// Every field a reader sees of the run's master, its quote and account, its bars too when `read`.
std::string replay_state(Replay& run, bool read) {
    const ReplayChart& c = *run.chart;
    std::ostringstream s;
    s.precision(17);
    s << "step " << c.step_counter() << " tick " << c.tick_idx().value_or(-1) << " processed "
      << c.last_processed_idx().value_or(-1) << " time " << (c.current_time() ? c.current_time()->micros() : -1)
      << " reference " << (c.last_reference_time() ? c.last_reference_time()->micros() : -1) << " bid "
      << c.last_close_price().value_or(-1) << " ask " << c.current_ask_price().value_or(-1) << " rows "
      << c.data_rows().size() << " builds " << c.replay_build_count() << " pending " << c.pending_calls
      << " strategy " << c.strategy_bars.size() << " quote " << run.desk.bid().value_or(-1) << ' '
      << run.desk.ask().value_or(-1) << ' ' << (run.desk.quote_time() ? run.desk.quote_time()->micros() : -1)
      << " master " << (run.host.master ? run.host.master->micros() : -1) << " speed " << run.host.speed
      << " syncs " << run.host.syncs << " balance " << run.engine.account_balance << " trades "
      << run.engine.trade_history().size() << " candle";
    if (c.current_candle())
        for (const std::optional<double>& v :
             {c.current_candle()->open, c.current_candle()->high, c.current_candle()->low, c.current_candle()->close,
              c.current_candle()->ask_open, c.current_candle()->ask_high, c.current_candle()->ask_low,
              c.current_candle()->ask_close, c.current_candle()->volume})
            s << ' ' << v.value_or(-1);
    for (const PositionRecord& p : run.engine.positions())
        s << " | " << p.type.value_or(QString()).toStdString() << ' ' << p.stop_loss.value_or(-1) << ' '
          << p.take_profit.value_or(-1) << ' ' << p.highest_since_open.value_or(-1) << ' '
          << p.lowest_since_open.value_or(-1);
    if (read && c.bars()) {
        const frame::FramePtr& bars = c.bars();
        for (int64_t row = 0; row < bars->height(); ++row)
            for (const frame::Column& col : bars->columns()) s << ' ' << col.as_double(row);
    }
    return s.str();
}

// The master's step in skip mode takes a short way on a quiet tick (inside the forming candle,
// before the last second of the data, one chart). A processor that does not know the data's last
// time sends every step the whole way, which finds the same end in the data itself: both runs
// must stand alike after every step, with stops and trailing stops reached inside candles,
// positions opened and stops edited on the way, a rewind, and the closed-bar strategy.
TEST(ReplayStep, TheMastersQuietStepInSkipModeLeavesWhatTheWholeStepLeaves) {
    const frame::FramePtr ticks = uneven_ticks(4000);
    const frame::Column& times = ticks->column("datetime");
    Replay quick(ticks), full(ticks);
    // Each run draws its closes' slippage from a source of its own, seeded alike.
    EngineRandom quick_random{5}, full_random{5};
    quick.dp.set_source_range(quick.dp.global_min_date(), DateTime::from_micros(times.i64().back() / 1000));
    for (Replay* run : {&quick, &full}) {
        run->chart->set_skip_ui_update(true);
        run->chart->apply_auto_trading_state(true);
        test::open_stopped_positions(run->engine, {std::tuple{"buy", 99.0, 101.0}, std::tuple{"buy", 99.5, 1e6},
                                                   std::tuple{"sell", 102.0, 90.0}, std::tuple{"sell", 1e6, 1.0},
                                                   std::tuple{"buy", 1.0, 1e6}});
        run->engine.enable_trailing_sl(1, 0.6);
        run->engine.enable_trailing_sl(4, 2.0);
    }
    for (int step = 0; step < 4100; ++step) {  // on past the end of the data
        for (Replay* run : {&quick, &full}) {
            const ScopedRandom random(run == &quick ? quick_random : full_random);
            if (step == 1200) test::open_stopped_positions(run->engine, {std::tuple{"sell", 1e6, 1.0}});
            if (step == 1800) run->engine.set_stop_loss(0, run->chart->last_close_price().value_or(0) - 0.05);
            if (step == 2200) run->engine.enable_trailing_sl(static_cast<long long>(run->engine.positions().size()) - 1, 0.4);
            if (step == 2600) run->chart->edit_cursor().tick_idx = *run->chart->tick_idx() - 40;
            run->chart->advance_backtest();
        }
        const bool read = step % 89 == 0 || step % 89 == 7;
        ASSERT_EQ(replay_state(quick, read), replay_state(full, read)) << "step " << step;
    }
    QApplication::processEvents();
    EXPECT_EQ(quick.host.ends, full.host.ends);
    EXPECT_EQ(quick.host.ends, 1);
    EXPECT_EQ(full.chart->replay_quiet_step_count(), 0);
    EXPECT_GT(quick.chart->replay_quiet_step_count(), 2000);
    EXPECT_LT(quick.engine.positions().size(), 5u) << "stops were reached on the way";
    EXPECT_GT(quick.chart->strategy_bars.size(), 10u);
}

// Listed orders wait through many quiet steps inside their band; each must still fill on the very
// tick whose quote first reaches it, whether the master takes the quiet way or the whole step on
// every tick. The tick is worked out afresh from the ticks and the trigger rules (a buy stop and a
// sell limit on the ask reaching up, a buy limit and a sell stop on the bid reaching down).
TEST(ReplayStep, ListedOrdersFillOnTheFirstTickThatReachesThemAfterQuietStepsInsideTheirBand) {
    // The chart's own pending stage, not the fixture's counting one.
    using OrderChart = WholeStep<ChartWidget>;
    struct Order {
        const char* type;
        double price;
        bool on_ask_up;  // reached when the ask rises to it; else when the bid falls to it
    };
    const Order orders[] = {{"buy_stop", 100.9, true}, {"sell_limit", 101.6, true}, {"buy_stop", 103.2, true},
                            {"buy_limit", 100.08, false}, {"sell_stop", 100.06, false}};
    const frame::FramePtr ticks = uneven_ticks(4000);
    const std::span<const double> bids = ticks->column("bid").f64(), asks = ticks->column("ask").f64();
    const auto first_reaching = [&](const Order& o, long long after) {
        for (long long i = after + 1; i < (long long)bids.size(); ++i)
            if (o.on_ask_up ? asks[size_t(i)] >= o.price : bids[size_t(i)] <= o.price) return i;
        return -1LL;
    };
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "the whole step" : "the quiet step");
        ReplayOf<OrderChart> r(ticks, test::make_bars(1), "M1", Loaded::WithSourceRange);
        OrderChart& chart = *r.chart;
        TradingDesk& desk = r.desk;
        chart.whole = whole;
        chart.set_skip_ui_update(true);
        test::engine_of(desk).account_balance = 1e7;
        ChartWidget& stepped = chart;  // the step with its defaults, through the override
        for (int s = 0; s < 40; ++s) stepped.advance_backtest();  // the orders are listed on a running replay
        const long long listed_at = chart.tick_idx().value_or(-1);
        for (const Order& o : orders) chart.add_pending_order(o.type, o.price, 0.01, {}, {}, false, 0.0, nullptr);
        std::map<uint64_t, long long> left_at;
        while (chart.tick_idx().value_or(0) < 3990) {
            std::set<uint64_t> before;
            for (const PendingOrder& p : chart.pending_orders()) before.insert(p.identity);
            stepped.advance_backtest();
            for (const PendingOrder& p : chart.pending_orders()) before.erase(p.identity);
            for (uint64_t id : before) left_at[id] = *chart.tick_idx();
        }
        std::vector<long long> filled, expected;
        for (const Order& o : orders) expected.push_back(first_reaching(o, listed_at));
        std::map<long long, long long> by_list_order;  // identities rise in the order of listing
        long long k = 0;
        for (const auto& [id, tick] : left_at) by_list_order[k++] = tick;
        ASSERT_EQ(left_at.size(), std::size(orders)) << "every order was reached on the way";
        for (const auto& [index, tick] : by_list_order) filled.push_back(tick);
        EXPECT_EQ(filled, expected);
        EXPECT_EQ(test::engine_of(desk).positions().size(), std::size(orders));
        if (whole) EXPECT_EQ(chart.replay_quiet_step_count(), 0);
        else EXPECT_GT(chart.replay_quiet_step_count(), 2000);
    }
}

// What the master's quiet step keeps of its forming candle (its tests of the candle, made once a
// candle) against the same step making all its tests on every tick: over seeded random runs of
// steps with, between them, a switch to another file over the same times, a move of the tick
// window, a new timeframe, a follower added and taken away (at times with a step in low-memory
// mode), a jump back or on, a step outside skip mode, a new last time of the data and a new host,
// and on to the end of the data, both runs make the same steps the quiet way and stand alike after
// every one.
TEST(ReplayStep, WhatTheQuietStepKeepsOfItsCandleLeavesWhatItsTestsOnEveryTickLeave) {
    constexpr int TICKS = 3000;
    const frame::FramePtr ticks = uneven_ticks(TICKS);
    const std::span<const int64_t> times = ticks->column("datetime").i64();
    // The same times with other prices (another file), and the first ticks once more as a frame of
    // their own (the tick window moved and read them again).
    std::vector<test::Tick> shifted;
    for (int64_t i = 0; i < TICKS; ++i)
        shifted.push_back({DateTime::from_micros(times[size_t(i)] / 1000),
                           ticks->column("bid").f64()[size_t(i)] + 0.35, ticks->column("ask").f64()[size_t(i)] + 0.4,
                           1.0 + double(i % 3)});
    const frame::FramePtr files[] = {ticks, test::make_ticks(shifted)};
    const frame::FramePtr rereads[] = {uneven_ticks(TICKS), test::make_ticks(shifted)};
    const DateTime last_time = DateTime::from_micros(times.back() / 1000);
    const char* timeframes[] = {"M1", "M5", "M15", "H1"};
    enum Event { NEW_FILE, WINDOW_MOVE, TIMEFRAME, FOLLOWER, JUMP, NOT_SKIPPING, LAST_TIME, NEW_HOST, EVENTS };
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        FixedClock clock(DateTime::from_fields(2024, 1, 1), 0.0);
        ScopedClock pin(clock);
        Replay kept(ticks), fresh(ticks);
        ReplayChart kept_follower(test::make_bars(1), test::bar_start(), "M5", &kept.desk, &kept.host);
        ReplayChart fresh_follower(test::make_bars(1), test::bar_start(), "M5", &fresh.desk, &fresh.host);
        ReplayHost kept_other_host, fresh_other_host;
        EngineRandom kept_random{seed}, fresh_random{seed};
        for (Replay* run : {&kept, &fresh}) {
            run->dp.set_source_range(run->dp.global_min_date(), last_time);
            (run == &kept ? kept_follower : fresh_follower).set_skip_ui_update(true);
            ReplayHost& other = run == &kept ? kept_other_host : fresh_other_host;
            other.processor = &run->dp;
            other.chart_list = {run->chart.get()};
            run->chart->set_skip_ui_update(true);
            run->chart->apply_auto_trading_state(true);
            test::open_stopped_positions(run->engine, {std::tuple{"buy", 99.0, 101.0}, std::tuple{"sell", 102.0, 90.0},
                                                       std::tuple{"buy", 1.0, 1e6}});
            run->engine.enable_trailing_sl(2, 0.5);
        }
        std::mt19937 gen(seed);
        std::uniform_int_distribution<int> any_event(0, EVENTS - 1), any_tick(0, TICKS - 1), jump(-60, 60);
        std::uniform_int_distribution<size_t> any_timeframe(0, std::size(timeframes) - 1);
        int file = 0;
        for (int step = 0; step < TICKS + 600; ++step) {
            // Events in the first part only: the run goes on to the end of the data.
            const int event = step < TICKS - 800 && gen() % 40 == 0 ? any_event(gen) : -1;
            const int tick = any_tick(gen), moved = jump(gen);
            const size_t timeframe = any_timeframe(gen);
            if (event == NEW_FILE) file = 1 - file;
            for (Replay* run : {&kept, &fresh}) {
                const ScopedRandom random(run == &kept ? kept_random : fresh_random);
                ReplayChart& master = *run->chart;
                ReplayChart& follower = run == &kept ? kept_follower : fresh_follower;
                ReplayHost& other = run == &kept ? kept_other_host : fresh_other_host;
                ReplayHost& host = master.backtest_app() == &other ? other : run->host;
                master.set_skip_ui_update(true);
                // Low-memory mode lasts one step.
                if (run->dp.windowed()) run->dp.mark_windowed(false);
                switch (event) {
                case NEW_FILE:
                    run->dp.install_ticks(files[file]);
                    master.mark_tick_arrays_stale();
                    break;
                case WINDOW_MOVE:
                    run->dp.set_filtered_data(run->dp.filtered_data() == rereads[file] ? files[file] : rereads[file]);
                    break;
                case TIMEFRAME:
                    master.update_timeframe(QString::fromLatin1(timeframes[timeframe]), &run->dp);
                    break;
                case FOLLOWER:
                    if (host.chart_list.size() > 1) host.chart_list.pop_back();
                    else host.chart_list.push_back(&follower);
                    if (tick % 2) run->dp.mark_windowed(true);
                    break;
                case JUMP:
                    if (master.tick_idx())
                        master.edit_cursor().tick_idx = std::clamp<long long>(*master.tick_idx() + moved, 0, TICKS - 1);
                    break;
                case NOT_SKIPPING:
                    master.set_skip_ui_update(false);
                    break;
                case LAST_TIME:
                    run->dp.set_source_range(run->dp.global_min_date(),
                                             tick % 3 ? DateTime::from_micros(times[size_t(tick)] / 1000) : last_time);
                    break;
                case NEW_HOST:
                    other.chart_list = host.chart_list;
                    run->host.chart_list = host.chart_list;
                    other.master = host.master;
                    run->host.master = host.master;
                    master.set_backtest_app(&host == &other ? &run->host : &other);
                    break;
                default:
                    break;
                }
                if (run == &fresh) master._forget_quiet_candle();
                master.advance_backtest();
                clock.advance_seconds(0.001);
            }
            const bool read = step % 89 == 0 || step % 89 == 7;
            const auto both = [&](Replay& run, const ReplayChart& follower) {
                return replay_state(run, read) + " quiet " + std::to_string(run.chart->replay_quiet_step_count()) +
                       " follower " + std::to_string(follower.step_counter()) + ' ' +
                       std::to_string(follower.tick_idx().value_or(-1));
            };
            ASSERT_EQ(both(kept, kept_follower), both(fresh, fresh_follower)) << "seed " << seed << " step " << step;
        }
        EXPECT_GT(kept.chart->replay_quiet_step_count(), TICKS / 3) << seed;
        EXPECT_EQ(kept.chart->tick_idx(), TICKS - 1) << "the run got to the end of the data, seed " << seed;
    }
}

// Stops reached inside candles, where the master's skip-mode step takes its quiet way: what a
// listener of the desk queues on hearing of a close (as the panels and the chart redraws do) is
// delivered inside the batch before the next step.
// The real chart's batch, which takes its quiet steps in place: a close on a quiet step queues
// its listeners' work, and the next step comes only after it was delivered.
TEST(ReplayClock, AStopReachedOnAQuietStepHasWhatItsListenersQueuedDeliveredBeforeTheNextStep) {
    const frame::FramePtr ticks = uneven_ticks(4000);
    Replay r(ticks, test::make_bars(1), "M1", Loaded::WithSourceRange);
    ReplayChart& chart = *r.chart;
    TradingDesk& desk = r.desk;
    chart.set_skip_ui_update(true);
    chart.set_replay_batch_budget_ms(1e9);
    // Sells whose stops the rising walk reaches one after another.
    test::open_stopped_positions(test::engine_of(desk), {std::tuple{"sell", 100.3, 1.0}, std::tuple{"sell", 100.8, 1.0},
                                                         std::tuple{"sell", 101.5, 1.0}, std::tuple{"sell", 102.5, 1.0},
                                                         std::tuple{"sell", 104.0, 1.0}});
    int undelivered = 0, steps = 0;
    std::vector<int> undelivered_at_step;
    long long quiet_seen = 0;
    bool quiet_step = false;
    // Each master step publishes its time before its stages (the pause's own publication left out);
    // the first whole step after 3000 steps pauses the replay, as the end of a strategy's run would.
    r.host.on_master_time = [&] {
        if (!chart.is_backtest_running()) return;
        ++steps;
        undelivered_at_step.push_back(undelivered);
        quiet_step = chart.replay_quiet_step_count() != quiet_seen;
        quiet_seen = chart.replay_quiet_step_count();
        if (steps > 3000 && !quiet_step) chart.pause_backtest();
    };
    int closes = 0, quiet_closes = 0;
    QObject::connect(&desk, &TradingDesk::positions_changed, [&](const PositionChange&) {
        ++closes;
        if (quiet_step) ++quiet_closes;
        ++undelivered;
        QTimer::singleShot(0, &chart, [&] { --undelivered; });
    });
    chart.set_backtest_ready(true);
    chart.start_backtest(10);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !chart.is_backtest_running(); }, 10000));
    ASSERT_GT(steps, 3000);
    EXPECT_LT(steps, 3200);
    EXPECT_GT(chart.replay_quiet_step_count(), 2000);
    EXPECT_TRUE(test::engine_of(desk).positions().empty());
    EXPECT_GE(closes, 5);
    EXPECT_GT(quiet_closes, 0);
    for (int i = 0; i < steps; ++i) ASSERT_EQ(undelivered_at_step[size_t(i)], 0) << "step " << i;
}

TEST(SkipModePopup, TextsSpansAndCounters) {
    EXPECT_EQ(skip_mode_span_text(at(1, 0), at(1, 0)), QStringLiteral("0h 00'"));
    EXPECT_EQ(skip_mode_span_text(at(3, 5, 0, 5), at(1, 0)), QStringLiteral("1 ngày 2h 05'"));
    EXPECT_EQ(skip_mode_span_text(at(4, 7), at(1, 0)), QStringLiteral("3h 07'"));
    EXPECT_EQ(skip_mode_span_text(std::nullopt, at(1, 0)), QStringLiteral("đang tính..."));
    EXPECT_EQ(skip_mode_time_line(at(4, 7), at(1, 0), 3725), QStringLiteral("Thời gian backtest: 3h 07'   (thực tế: 1h 2m)"));

    Replay r(test::tick_series(3, at(0, 0)));
    ReplayChart& c = *r.chart;
    c._open_skip_progress_popup();
    ASSERT_TRUE(c.skip_progress_dialog());
    EXPECT_EQ(c.skip_progress_dialog()->windowTitle(), QStringLiteral("Backtest Nhanh - Skip UI"));
    EXPECT_EQ(c.skip_progress_dialog()->size(), QSize(400, 180));
    EXPECT_EQ(c.lbl_time()->text(), QStringLiteral("Thời gian backtest: đang khởi tạo..."));
    EXPECT_EQ(c.lbl_orders()->text(), QStringLiteral("Tổng lệnh đã mở: 0 | đã đóng: 0"));
    EXPECT_TRUE(c.lbl_equity()->text().startsWith(QStringLiteral("Equity: ")));
    EXPECT_EQ(c.progress_timer()->interval(), 3500);
    c.count_skip_mode_order_opened();
    c.count_skip_mode_order_closed();
    c._open_skip_progress_popup();  // visible: counters run on
    EXPECT_EQ(c.skip_mode_orders_opened(), 1);
    c._update_skip_progress_ui();
    EXPECT_EQ(c.lbl_orders()->text(), QStringLiteral("Tổng lệnh đã mở: 1 | đã đóng: 1"));
    // A right-button drag moves nothing.
    const QPoint where = c.skip_progress_dialog()->pos();
    QTest::mousePress(c.lbl_time(), Qt::RightButton);
    QTest::mouseMove(c.lbl_time(), QPoint(50, 50));
    EXPECT_EQ(c.skip_progress_dialog()->pos(), where);
    auto* popup = static_cast<detail::SkipModePopup*>(c.skip_progress_dialog().data());
    QTest::mouseClick(popup->close_button, Qt::LeftButton);
    EXPECT_FALSE(c.progress_timer());
    EXPECT_FALSE(c.skip_start_real_time());
    // The popup is the chart's: it goes with it.
    c._open_skip_progress_popup();
    QPointer<QDialog> open = c.skip_progress_dialog();
    r.chart.reset();
    EXPECT_FALSE(open);
}

}  // namespace
}  // namespace tessaro
