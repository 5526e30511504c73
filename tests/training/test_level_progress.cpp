// The level-progress owner without a window: its resets, the pause count, the active windows and
// its kept counters against a fresh count over random sequences.

#include "training/level_progress.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace tessaro {
namespace {

const DateTime T0 = DateTime::from_fields(2024, 3, 1, 9, 0, 0);

LevelProgressSnapshot busy_level() {
    LevelProgressSnapshot s;
    s.stats.count(true, false, 40.0);
    s.stats.count(false, true, 10.0);
    s.current_streak = 1;
    s.in_pause_window = true;
    s.pause_candle_counter = 30;
    s.pause_required_candles = 120;
    s.active_windows = {{QStringLiteral("2024-02-01T08:00:00"), QStringLiteral("2024-02-01T09:00:00")},
                        {QStringLiteral("2024-02-02T08:00:00"), std::nullopt}};
    s.balance_origin = 750.0;
    s.penalty = LevelPenalty{2, 1.5, 12.0, 3, 1, 30.0};
    return s;
}

ClosedTradeRecord level_trade(DateTime opened, DateTime closed) {
    ClosedTradeRecord t;
    t.level_active_at_entry = true;
    t.real_open_time = opened;
    t.real_close_time = closed;
    return t;
}

// What each reset clears; the rest stays as it was.
TEST(LevelProgressReset, EachKindClearsItsOwnSet) {
    struct Row {
        const char* name;
        LevelReset kind;
        bool clears_pause;
        bool clears_penalty;  // the lock and breach counts and the penalty; the limits stay
    };
    const Row rows[] = {
        {"violation", LevelReset::Violation, true, true},
        {"level up", LevelReset::LevelUp, false, true},
        {"counters", LevelReset::Counters, true, false},
        {"profile", LevelReset::Profile, false, true},
    };
    const LevelProgressSnapshot before = busy_level();
    for (const Row& row : rows) {
        for (const bool training_on : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (training_on ? " on" : " off"));
            LevelProgress level;
            level.restore(before);
            QSignalSpy changed(&level, &LevelProgress::progress_changed);
            level.reset(row.kind, T0, 1234.5, training_on);
            const LevelProgressSnapshot after = level.snapshot();
            EXPECT_EQ(after.stats.level_trades, 0);
            EXPECT_EQ(after.stats.level_winning_trades, 0);
            EXPECT_EQ(after.stats.level_losing_trades, 0);
            EXPECT_EQ(after.stats.level_gross_profit, 0.0);
            EXPECT_EQ(after.stats.level_gross_loss, 0.0);
            EXPECT_EQ(after.stats.level_win_rate, 0.0);
            EXPECT_EQ(after.stats.level_avg_rr, 0.0);
            EXPECT_EQ(after.current_streak, 0);
            EXPECT_EQ(after.in_pause_window, row.clears_pause ? false : before.in_pause_window);
            EXPECT_EQ(after.pause_candle_counter, row.clears_pause ? 0 : before.pause_candle_counter);
            EXPECT_EQ(after.pause_required_candles, row.clears_pause ? 0 : before.pause_required_candles);
            if (training_on)
                EXPECT_EQ(after.active_windows,
                          (std::vector<LevelActiveWindow>{{QStringLiteral("2024-03-01T09:00:00"), std::nullopt}}));
            else
                EXPECT_TRUE(after.active_windows.empty());
            EXPECT_EQ(after.balance_origin, 1234.5);
            const LevelPenalty cleared{0, 0.0, before.penalty.current_dd_limit, 0, 0, before.penalty.hard_dd_cap};
            EXPECT_EQ(after.penalty, row.clears_penalty ? cleared : before.penalty);
            EXPECT_EQ(changed.count(), 1);
        }
    }
}

TEST(LevelProgressReset, OriginIsAtLeastOneCentWhateverTheBalance) {
    for (const double balance : {0.0, -50.0, 0.004, std::numeric_limits<double>::quiet_NaN(),
                                 std::numeric_limits<double>::infinity()}) {
        LevelProgress level;
        level.reset(LevelReset::Counters, T0, balance, true);
        EXPECT_EQ(level.balance_origin(), 0.01) << balance;
    }
}

TEST(LevelProgressPenalty, LimitsLocksAndBreachesChangeOnlyThroughTheirOperations) {
    LevelProgress level;
    level.restore(busy_level());
    EXPECT_EQ(level.count_streak_lock(), 4);
    EXPECT_EQ(level.count_streak_lock(), 5);
    level.apply_dd_limits(18.0, 45.0);  // a new limit takes no penalty along
    EXPECT_EQ(level.penalty(), (LevelPenalty{2, 0.0, 18.0, 5, 1, 45.0}));
    level.clear_dd_violations();
    EXPECT_EQ(level.penalty(), (LevelPenalty{0, 0.0, 18.0, 5, 1, 45.0}));
    level.restore_penalty(LevelPenalty{1, 2.0, std::nullopt, 0, 4, std::nullopt});
    EXPECT_EQ(level.snapshot().penalty, (LevelPenalty{1, 2.0, std::nullopt, 0, 4, std::nullopt}));
    EXPECT_EQ(level.snapshot().stats, busy_level().stats);  // nothing else moved
}

TEST(LevelProgressOrigin, TheFirstOrderSetsAnUnsetOriginOnly) {
    LevelProgress level;
    level.reset(LevelReset::Counters, T0, 0.0, true);
    level.adopt_balance_origin(0.005, 0.01);  // a balance that is no origin either
    EXPECT_EQ(level.balance_origin(), 0.01);
    level.adopt_balance_origin(500.0, 0.01);
    EXPECT_EQ(level.balance_origin(), 500.0);
    level.adopt_balance_origin(900.0, 0.01);
    EXPECT_EQ(level.balance_origin(), 500.0);
}

TEST(LevelProgressWindows, TrainingSwitchOpensAndClosesTheLastWindow) {
    LevelProgress level;
    level.reset(LevelReset::Counters, T0, 100.0, false);
    level.set_training_active(false, true, T0);
    level.set_training_active(true, true, T0.add_seconds(60));  // no switch: nothing changes
    level.set_training_active(true, false, T0.add_seconds(3600));
    level.set_training_active(false, false, T0.add_seconds(3700));
    level.set_training_active(false, true, T0.add_seconds(7200.5));
    EXPECT_EQ(level.active_windows(),
              (std::vector<LevelActiveWindow>{{QStringLiteral("2024-03-01T09:00:00"), QStringLiteral("2024-03-01T10:00:00")},
                                              {QStringLiteral("2024-03-01T11:00:00.500000"), std::nullopt}}));
    EXPECT_EQ(level.windows_text(), QStringLiteral("[{\"start\": \"2024-03-01T09:00:00\", \"end\": \"2024-03-01T10:00:00\"}, "
                                                   "{\"start\": \"2024-03-01T11:00:00.500000\", \"end\": null}]"));
}

TEST(LevelProgressWindows, StoredWindowsAndOriginComeBackAsWritten) {
    LevelProgress written;
    written.restore(busy_level());
    LevelProgress read;
    EXPECT_EQ(read.load_windows(written.windows_text(), written.balance_origin_text(), true, T0, 10.0), 0);
    EXPECT_EQ(read.active_windows(), written.active_windows());
    EXPECT_EQ(read.balance_origin(), 750.0);
    // Unreadable text keeps nothing of it: the origin falls back on the balance.
    EXPECT_EQ(read.load_windows(QStringLiteral("[{\"start\": \"soon\"}]"), QStringLiteral("x"), false, T0, 42.0), 1);
    EXPECT_TRUE(read.active_windows().empty());
    EXPECT_EQ(read.balance_origin(), 42.0);
}

TEST(LevelProgressSnapshot, RestoreGivesBackEveryField) {
    LevelProgress level;
    QSignalSpy changed(&level, &LevelProgress::progress_changed);
    level.restore(busy_level());
    EXPECT_EQ(level.snapshot(), busy_level());
    EXPECT_EQ(changed.count(), 1);
    level.restore_trade_count(9);
    LevelProgressSnapshot expected = busy_level();
    expected.stats.level_trades = 9;
    EXPECT_EQ(level.snapshot(), expected);
}

// The pause against its rule: while it runs each master candle adds its minutes; reaching the
// required count ends it once, clears the counter and the streak, and nothing counts after.
TEST(LevelProgressPause, CountsAgainstASimpleModelOverRandomCandles) {
    std::mt19937 rng(20240301);
    const long long minutes_of[] = {1, 5, 15, 60, 240, 1440};
    for (int run = 0; run < 200; ++run) {
        LevelProgressSnapshot start;
        start.in_pause_window = rng() % 4 != 0;
        start.pause_required_candles = static_cast<long long>(rng() % 600);
        start.pause_candle_counter = static_cast<long long>(rng() % 60);
        start.current_streak = 3;
        LevelProgress level;
        level.restore(start);
        QSignalSpy ended(&level, &LevelProgress::pause_window_ended);
        bool in_pause = start.in_pause_window;
        long long counter = start.pause_candle_counter, streak = 3, ends = 0;
        for (int step = 0; step < 40; ++step) {
            const long long minutes = minutes_of[rng() % 6];
            bool model_ended = false;
            if (in_pause) {
                counter += minutes;
                if (counter >= start.pause_required_candles) {
                    in_pause = false;
                    counter = 0;
                    streak = 0;
                    model_ended = true;
                    ++ends;
                }
            }
            ASSERT_EQ(level.count_pause_candle(minutes), model_ended) << run << ":" << step;
            ASSERT_EQ(level.in_pause_window(), in_pause);
            ASSERT_EQ(level.pause_candle_counter(), counter);
            ASSERT_EQ(level.current_streak(), streak);
        }
        EXPECT_EQ(ended.count(), ends);
        EXPECT_LE(ends, 1);
    }
}

// The kept counters and the cached window test against a fresh computation: random closes
// (inside and outside the windows), training switches, streaks and resets of every kind; after
// every step the counters equal a fresh count over the closes recorded since the last reset, and
// the window test equals one over freshly parsed windows.
TEST(LevelProgressDifferential, CountersAndWindowTestEqualAFreshComputation) {
    std::mt19937 rng(106);
    const LevelReset kinds[] = {LevelReset::Violation, LevelReset::LevelUp, LevelReset::Counters, LevelReset::Profile};
    long long counted = 0, left_out = 0;  // both paths must be taken for the comparison to mean anything
    for (int run = 0; run < 60; ++run) {
        LevelProgress level;
        DateTime now = T0;
        bool training = rng() % 2 == 0;
        level.reset(LevelReset::Counters, now, 1000.0, training);
        struct Close {
            bool win, loss;
            double profit;
        };
        std::vector<Close> since_reset;
        std::vector<ClosedTradeRecord> trades;
        long long streak = 0;
        for (int step = 0; step < 150; ++step) {
            now = now.add_seconds(double(rng() % 900));
            switch (rng() % 10) {
            case 0:
            case 1: {
                const bool switched = !training;
                level.set_training_active(training, switched, now);
                training = switched;
                break;
            }
            case 2: {
                level.reset(kinds[rng() % 4], now, 1000.0 + double(rng() % 500), training);
                since_reset.clear();
                streak = 0;
                break;
            }
            default: {
                const DateTime opened = now.add_seconds(-double(rng() % 5000));
                ClosedTradeRecord trade = level_trade(opened, now);
                trades.push_back(trade);
                // Only a trade that counts on the level reaches the counters.
                if (!level.trade_counts(trade, now)) {
                    ++left_out;
                    break;
                }
                ++counted;
                const int outcome = int(rng() % 3);  // win, loss, even
                const Close close{outcome == 0, outcome == 1, double(rng() % 10000) / 100.0};
                level.record_close(close.win, close.loss, close.profit);
                since_reset.push_back(close);
                streak = close.loss ? streak + 1 : 0;
                ASSERT_EQ(level.count_streak(close.loss), streak);
            }
            }
            LevelTradeStats fresh;
            for (const Close& c : since_reset) fresh.count(c.win, c.loss, c.profit);
            const LevelTradeStats& kept = level.stats();
            ASSERT_EQ(kept.level_trades, fresh.level_trades) << run << ":" << step;
            ASSERT_EQ(kept.level_winning_trades, fresh.level_winning_trades);
            ASSERT_EQ(kept.level_losing_trades, fresh.level_losing_trades);
            ASSERT_NEAR(kept.level_gross_profit, fresh.level_gross_profit, 1e-9);
            ASSERT_NEAR(kept.level_gross_loss, fresh.level_gross_loss, 1e-9);
            ASSERT_NEAR(kept.level_win_rate, fresh.level_win_rate, 1e-9);
            ASSERT_NEAR(kept.level_avg_rr, fresh.level_avg_rr, 1e-9);
            ASSERT_EQ(level.current_streak(), streak);
            const ParsedLevelWindows parsed(level.active_windows());
            for (std::size_t i = trades.size() > 5 ? trades.size() - 5 : 0; i < trades.size(); ++i)
                ASSERT_EQ(level.trade_counts(trades[i], now), level_trade_in_active_window(trades[i], parsed, now))
                    << run << ":" << step << " trade " << i;
        }
    }
    EXPECT_GT(counted, 500);
    EXPECT_GT(left_out, 500);
}

}  // namespace
}  // namespace tessaro
