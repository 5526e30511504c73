// The level-progress owner without a window: its resets, the pause count, the active windows, its
// kept counters against a fresh count over random sequences, and a new profile over a real desk
// and a settings file.

#include "training/level_progress.h"

#include "level_desk_fixture.h"

#include "platform/ini/ini_file.h"
#include "platform/ini/ini_text.h"
#include "support/clock.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

namespace tessaro {
namespace {

// Fixed start time for the tests in this file. The window texts they expect are offsets from it:
// T0 itself is written as 2024-03-01T09:00:00 and T0 plus 3600 seconds as 2024-03-01T10:00:00, so
// moving it means rewriting those literals.
const DateTime T0 = DateTime::from_fields(2024, 3, 1, 9, 0, 0);

// A level in mid-course, with a non-default value in each group a reset may clear: one win of 40
// and one loss of 10, a streak, a running pause, windows, an origin and a penalty. A field left at
// its default here could not show whether a reset or a restore had touched it.
LevelProgressSnapshot busy_level() {
    LevelProgressSnapshot s;
    s.stats.count(true, false, 40.0);
    s.stats.count(false, true, 10.0);
    s.current_streak = 1;
    s.in_pause_window = true;
    s.pause_candle_counter = 30;
    s.pause_required_candles = 120;
    // One closed window and one still open, since the two are stored differently: the missing end
    // is null in the stored text and has to come back as no value.
    s.active_windows = {{QStringLiteral("2024-02-01T08:00:00"), QStringLiteral("2024-02-01T09:00:00")},
                        {QStringLiteral("2024-02-02T08:00:00"), std::nullopt}};
    s.balance_origin = 750.0;
    // Positional, in this order: drawdown violation count 2, added penalty 1.5, current limit
    // 12.0, streak lock count 3, drawdown lock count 1, hard cap 30.0. The same order holds for
    // the LevelPenalty literals in the tests below.
    s.penalty = LevelPenalty{2, 1.5, 12.0, 3, 1, 30.0};
    return s;
}

// A closed trade that was on the level at entry, so whether it counts is left to its open and
// close times against the active windows.
ClosedTradeRecord level_trade(DateTime opened, DateTime closed) {
    ClosedTradeRecord t;
    t.level_active_at_entry = true;
    t.real_open_time = opened;
    t.real_close_time = closed;
    return t;
}

// What each reset clears; the rest stays as it was.
TEST(LevelProgressReset, EachKindClearsItsOwnSet) {
    // Only the pause and the penalty differ between the kinds. Statistics, streak, windows and
    // origin are checked without a flag below because each kind resets them alike.
    struct Row {
        const char* name;
        LevelReset kind;
        bool clears_pause;
        bool clears_penalty;  // the lock and breach counts and the penalty; the limits stay
    };
    // A violation clears both groups. A level up and a new profile let a running pause go on,
    // while a reset of the counters ends the pause but leaves the penalty and its counts in place.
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
            // Attached after the restore, which announces a change of its own; attached earlier it
            // would count two signals instead of the one the reset owes.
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
            // The flag handed to the reset decides the windows: the two old ones go in either
            // case, and with training on a single open window starts at the reset time. With
            // training off the list stays empty until the training switch opens one.
            if (training_on)
                EXPECT_EQ(after.active_windows,
                          (std::vector<LevelActiveWindow>{{QStringLiteral("2024-03-01T09:00:00"), std::nullopt}}));
            else
                EXPECT_TRUE(after.active_windows.empty());
            EXPECT_EQ(after.balance_origin, 1234.5);
            // The cleared penalty is built from the old limits: {2, 1.5, 12.0, 3, 1, 30.0} becomes
            // {0, 0.0, 12.0, 0, 0, 30.0}. Losing the limits here would leave the level without its
            // drawdown bounds.
            const LevelPenalty cleared{0, 0.0, before.penalty.current_dd_limit, 0, 0, before.penalty.hard_dd_cap};
            EXPECT_EQ(after.penalty, row.clears_penalty ? cleared : before.penalty);
            // One signal for the whole reset, however many fields it changes, so a listener never
            // sees a half-reset level announced.
            EXPECT_EQ(changed.count(), 1);
        }
    }
}

TEST(LevelProgressReset, OriginIsAtLeastOneCentWhateverTheBalance) {
    // Each value tests a different way to miss a usable origin: zero, negative, positive but under
    // a cent, not a number and infinite. Infinity would pass a plain lower bound and NaN compares
    // false with everything, so a simple minimum does not cover the list.
    for (const double balance : {0.0, -50.0, 0.004, std::numeric_limits<double>::quiet_NaN(),
                                 std::numeric_limits<double>::infinity()}) {
        LevelProgress level;
        level.reset(LevelReset::Counters, T0, balance, true);
        EXPECT_EQ(level.balance_origin(), 0.01) << balance;
    }
}

// Starts from the penalty {2, 1.5, 12.0, 3, 1, 30.0} and follows it through each operation,
// comparing the whole struct each time so that a neighbouring field changed by mistake also fails.
TEST(LevelProgressPenalty, LimitsLocksAndBreachesChangeOnlyThroughTheirOperations) {
    LevelProgress level;
    level.restore(busy_level());
    // The call returns the count after adding, so the 3 restored above gives 4 and then 5.
    EXPECT_EQ(level.count_streak_lock(), 4);
    EXPECT_EQ(level.count_streak_lock(), 5);
    level.apply_dd_limits(18.0, 45.0);  // a new limit takes no penalty along
    EXPECT_EQ(level.penalty(), (LevelPenalty{2, 0.0, 18.0, 5, 1, 45.0}));
    // Only the violation count drops from 2 to 0; the 5 streak locks, the drawdown lock and both
    // limits stay.
    level.clear_dd_violations();
    EXPECT_EQ(level.penalty(), (LevelPenalty{0, 0.0, 18.0, 5, 1, 45.0}));
    // The restore replaces the penalty whole, and a limit without a value is a valid state that
    // must overwrite the 18.0 and 45.0 set before.
    level.restore_penalty(LevelPenalty{1, 2.0, std::nullopt, 0, 4, std::nullopt});
    EXPECT_EQ(level.snapshot().penalty, (LevelPenalty{1, 2.0, std::nullopt, 0, 4, std::nullopt}));
    EXPECT_EQ(level.snapshot().stats, busy_level().stats);  // nothing else moved
}

TEST(LevelProgressOrigin, TheFirstOrderSetsAnUnsetOriginOnly) {
    LevelProgress level;
    // A balance of 0.0 leaves the origin at its floor of 0.01, which is what counts as unset for
    // the calls that follow.
    level.reset(LevelReset::Counters, T0, 0.0, true);
    level.adopt_balance_origin(0.005, 0.01);  // a balance that is no origin either
    EXPECT_EQ(level.balance_origin(), 0.01);
    // The first usable balance replaces the floor; from then on the origin is fixed, so the later
    // 900.0 is ignored and profit on the level keeps being measured from 500.0.
    level.adopt_balance_origin(500.0, 0.01);
    EXPECT_EQ(level.balance_origin(), 500.0);
    level.adopt_balance_origin(900.0, 0.01);
    EXPECT_EQ(level.balance_origin(), 500.0);
}

TEST(LevelProgressWindows, TrainingSwitchOpensAndClosesTheLastWindow) {
    LevelProgress level;
    // Reset with training off, so the list is empty and the windows found at the end come from the
    // switch calls alone.
    level.reset(LevelReset::Counters, T0, 100.0, false);
    level.set_training_active(true, T0);
    level.set_training_active(true, T0.add_seconds(60));  // no switch: nothing changes
    level.set_training_active(false, T0.add_seconds(3600));
    // Already off, so the end stays at 10:00:00, set by the call at 3600 seconds. Moving it to
    // 3700 would count trades made after training had stopped.
    level.set_training_active(false, T0.add_seconds(3700));
    // Half a second is included to fix the text form: a time with a fraction is written with six
    // digits, 11:00:00.500000, and a whole second without any.
    level.set_training_active(true, T0.add_seconds(7200.5));
    EXPECT_EQ(level.active_windows(),
              (std::vector<LevelActiveWindow>{{QStringLiteral("2024-03-01T09:00:00"), QStringLiteral("2024-03-01T10:00:00")},
                                              {QStringLiteral("2024-03-01T11:00:00.500000"), std::nullopt}}));
    // The stored form has a space after each colon and comma and null for an open end. It is
    // compared as exact text because it goes into the settings file as one line.
    EXPECT_EQ(level.windows_text(), QStringLiteral("[{\"start\": \"2024-03-01T09:00:00\", \"end\": \"2024-03-01T10:00:00\"}, "
                                                   "{\"start\": \"2024-03-01T11:00:00.500000\", \"end\": null}]"));
}

// The start-up read and the onboarding take the flag, the profile and the check quietly: no
// announcement and no window opened; the switch itself announces and opens one. Resets and the
// session restore leave all three as they were.
TEST(LevelProgressTraining, UnannouncedSettersChangeOnlyWhatTheyName) {
    LevelProgress level;
    EXPECT_FALSE(level.training_on());
    EXPECT_EQ(level.profile(), QStringLiteral("FOUNDATION"));  // none chosen yet
    EXPECT_FALSE(level.level_checked());
    QSignalSpy changed(&level, &LevelProgress::progress_changed);
    level.restore_training_on(true);
    level.set_profile(QStringLiteral("DISCIPLINED"));
    level.mark_level_checked(true);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(level.training_on());
    EXPECT_EQ(level.profile(), QStringLiteral("DISCIPLINED"));
    EXPECT_TRUE(level.level_checked());
    EXPECT_TRUE(level.active_windows().empty());

    // The quiet restore set the flag without opening a window, and asking for the same state again
    // does not open one either. A caller that wants a window after such a restore has to get it
    // from a reset or from reading the windows.
    level.set_training_active(true, T0);  // already on: nothing to switch
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(level.active_windows().empty());
    // Switching off with no window open still counts as a change and is announced, but adds no
    // window: after the next switch on the list holds exactly one.
    level.set_training_active(false, T0);
    EXPECT_FALSE(level.training_on());
    EXPECT_EQ(changed.count(), 1);
    level.set_training_active(true, T0.add_seconds(60));
    EXPECT_TRUE(level.training_on());
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(level.active_windows().size(), 1u);

    // The reset gets the training flag as an argument, so the owner's own value is handed back to
    // it; the flag it keeps is not changed by that.
    level.reset(LevelReset::Profile, T0, 100.0, level.training_on());
    level.restore(busy_level());
    EXPECT_TRUE(level.training_on());
    EXPECT_EQ(level.profile(), QStringLiteral("DISCIPLINED"));
    EXPECT_TRUE(level.level_checked());
}

TEST(LevelProgressWindows, StoredWindowsAndOriginComeBackAsWritten) {
    LevelProgress written;
    written.restore(busy_level());
    LevelProgress read;
    // Zero means that nothing in the window text was unreadable. The fallback balance of 10.0 is
    // deliberately unlike the stored 750.0, so an origin taken from the wrong source would show.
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
    // Sets the total alone: it goes from 2 to 9 while the one win and the one loss stay, so the
    // total need not equal wins plus losses after this call.
    level.restore_trade_count(9);
    LevelProgressSnapshot expected = busy_level();
    expected.stats.level_trades = 9;
    EXPECT_EQ(level.snapshot(), expected);
}

// The program's clock pinned for the owner's resets and its practice time.
class LevelProgressClockTest : public ::testing::Test {
protected:
    // Must be declared before the scoped clock, which takes it as its argument: members are built
    // in declaration order and destroyed in reverse, so the pinned clock exists for as long as it
    // is in force.
    FixedClock clock{T0};
    ScopedClock scoped{clock};
};

using LevelProgressLevels = LevelProgressClockTest;

// Each named start of a level: where the level goes, what of the stop-loss count and the
// candle-count lock stays, and that the practice time and the start begin again at the clock.
TEST_F(LevelProgressLevels, EachStartPutsTheLevelAndKeepsItsOwnSet) {
    struct Row {
        const char* name;
        // Returns the level the start ends on. For the stop-outs that is the method's own result;
        // the other rows return a constant, and their level is checked through level() instead.
        std::function<long long(LevelProgress&)> start;
        long long level;
        bool keeps_sl_count;
        bool keeps_counting_lock;
        bool clears_pause;
    };
    // An hour after both the stored start and the pinned clock's time, so the start time expected
    // below can only come from the argument handed to the method.
    const DateTime at = T0.add_seconds(3600);
    // From level 3: a stop-out goes down one level when its flag is true and stays at 3 when
    // false. The stop-loss count survives a level up and a stop-out but not a demotion or a
    // profile change, and the candle-count lock goes with a demotion and a cleared profile only.
    const Row rows[] = {
        {"level up", [at](LevelProgress& l) { l.level_up(at, 900.0, true); return 4LL; }, 4, true, true, false},
        {"demotion", [at](LevelProgress& l) { l.demote(2, at, 900.0, true); return 2LL; }, 2, false, false, true},
        {"stop-out above 1", [at](LevelProgress& l) { return l.stop_out(true, at, 900.0, true); }, 2, true, true, true},
        {"stop-out in free mode", [at](LevelProgress& l) { return l.stop_out(false, at, 900.0, true); }, 3, true, true, true},
        {"new profile", [at](LevelProgress& l) { l.start_profile(6, at, 900.0, true); return 6LL; }, 6, false, true, false},
        {"profile cleared", [at](LevelProgress& l) { l.clear_profile(at, 900.0, true); return 1LL; }, 1, false, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LevelProgressSnapshot before = busy_level();
        // Level 3 leaves room to move both ways, and the other values are non-zero so that keeping
        // and clearing give different results. They are added here because busy_level() does not
        // set them.
        before.level = 3;
        before.sl_count = 5;
        before.real_seconds = 1234.0;
        before.practice_minutes = 20;
        before.start_time = T0;
        before.candle_counting_locked = true;
        LevelProgress level;
        level.restore(before);
        // Set before the start runs, because each start takes the beginning of its practice time
        // from the monotonic clock. The tick at 503.0 below then credits exactly 3 seconds.
        clock.set_monotonic(500.0);
        EXPECT_EQ(row.start(level), row.level);
        EXPECT_EQ(level.level(), row.level);
        EXPECT_EQ(level.sl_count(), row.keeps_sl_count ? 5 : 0);
        EXPECT_EQ(level.candle_counting_locked(), row.keeps_counting_lock);
        EXPECT_EQ(level.in_pause_window(), !row.clears_pause);
        EXPECT_EQ(level.practice_seconds(), 0.0);
        EXPECT_EQ(level.practice_minutes(), 0);
        EXPECT_EQ(level.start_time(), at);
        EXPECT_EQ(level.stats(), LevelTradeStats{});
        // The practice clock reads from the reset on: the seconds before it are not credited.
        level.add_practice_time(503.0, true, std::nullopt);
        EXPECT_EQ(level.practice_seconds(), 3.0);
    }
}

// Practice time is credited by the gap between ticks, with at most 5 seconds for one tick, and the
// minute count is the whole minutes of the credited sum.
TEST_F(LevelProgressLevels, PracticeTimeCountsWholeMinutesOfCreditedSeconds) {
    LevelProgress level;
    level.start_practice_clock(100.0);
    LevelPracticeTick tick;
    // Fourteen ticks of 4 seconds, from 104 to 156, credit 56 seconds: still under a minute, so
    // the count stays at 0.
    for (double t = 104.0; t < 160.0; t += 4.0) tick = level.add_practice_time(t, true, 1);
    EXPECT_EQ(level.practice_minutes(), 0);
    // The gap since 156 is 8 seconds, of which 5 are credited: 56 + 5 = 61, which completes the
    // first minute. The tick reports the change and asks for the level-up check at the same time.
    tick = level.add_practice_time(164.0, true, 1);  // 56 seconds and 5 of the 8 (one tick's most)
    EXPECT_TRUE(tick.minute_changed);
    EXPECT_TRUE(tick.evaluate_level_up);
    EXPECT_EQ(level.practice_minutes(), 1);
    level.add_practice_time(400.0, false, 1);  // blocked time is never credited later
    // The blocked tick credited nothing but moved the reference time to 400, so only 2 seconds are
    // added here: 61 + 2 = 63. Had the reference stayed at 164, this tick would have credited 5.
    level.add_practice_time(402.0, true, 1);
    EXPECT_EQ(level.practice_seconds(), 63.0);
}

// What the settings file holds comes back through the owner as the old writers wrote it: the
// keys in the file's order, numbers in their stored forms, the windows as one spaced line.
TEST_F(LevelProgressLevels, ProgressAndPenaltyTextRoundTripOverAFileWithEveryKey) {
    // Written to differ from the stored forms on purpose: the minute and candle counts do not
    // match the seconds, the windows lack spaces, some amounts have too many decimals and the cap
    // has none.
    const QByteArray file_text =
        "[Progress]\ncurrent_level = 4\nlevel_real_seconds = 3725.25\npractice_minutes_counted = 1\n"
        "candles_counted = 1\ntrades_completed = 9\nsl_consistent_count = 6\n"
        "level_start_time = 2025-03-01T08:00:00\n"
        "level_active_windows = [{\"start\":\"2025-03-01T08:00:00\",\"end\":null}]\n"
        "level_balance_origin = 1234.5\nlevel_winning_trades = 5\nlevel_losing_trades = 4\n"
        "level_gross_profit = 321.987\nlevel_gross_loss = -120.004\nlevel_win_rate = 55.5556\nlevel_avg_rr = 1.5\n"
        "is_candle_counting_locked = False\ncurrent_streak = 2\nin_pause_window = True\n"
        "pause_candle_counter = 30\npause_required_candles = 120\n\n"
        "[Penalty]\nmargin_call_count = 1\nlast_margin_call_time = \nlock_until = \nlock_reason = \n"
        "streak_lock_count = 1\ndd_lock_count = 2\ndd_violation_count = 3\ncurrent_dd_limit = None\n"
        "dd_penalty_added = 2.5\nhard_dd_cap = 30\n";
    // The old writers' text of the same state.
    const QByteArray golden =
        "[Progress]\ncurrent_level = 4\nlevel_real_seconds = 3725.250\npractice_minutes_counted = 62\n"
        "candles_counted = 62\ntrades_completed = 9\nsl_consistent_count = 6\n"
        "level_start_time = 2025-03-01T08:00:00\n"
        "level_active_windows = [{\"start\": \"2025-03-01T08:00:00\", \"end\": null}]\n"
        "level_balance_origin = 1234.5\nlevel_winning_trades = 5\nlevel_losing_trades = 4\n"
        "level_gross_profit = 321.99\nlevel_gross_loss = -120.0\nlevel_win_rate = 55.56\nlevel_avg_rr = 1.5\n"
        "is_candle_counting_locked = False\ncurrent_streak = 2\nin_pause_window = True\n"
        "pause_candle_counter = 30\npause_required_candles = 120\n\n"
        "[Penalty]\nmargin_call_count = 1\nlast_margin_call_time = \nlock_until = \nlock_reason = \n"
        "streak_lock_count = 1\ndd_lock_count = 2\ndd_violation_count = 3\ncurrent_dd_limit = None\n"
        "dd_penalty_added = 2.5\nhard_dd_cap = 30.0\n\n";
    // Goes through a real file so that the reading of the file and its dialect take part as well
    // as the parsing of text.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(file_text);
    file.close();
    ini::ReadResult read = ini::read_ini_file(path, ini::Dialect::settings_ini());
    ASSERT_TRUE(read.ok()) << read.error->toStdString();

    LevelProgress level;
    // The time and the balance given to the two reads are fallbacks only. The file has a readable
    // start and origin, so neither T0 nor 10.0 may appear in the result.
    level.read_progress(read.document, T0);
    level.read_windows(read.document, true, T0, 10.0);
    level.read_penalty(read.document);
    EXPECT_EQ(level.level(), 4);
    // The stored count of 1 is not believed: minutes come from the seconds, 3725.25 / 60 = 62
    // whole ones, and both minute keys are written back as 62.
    EXPECT_EQ(level.practice_minutes(), 62);
    EXPECT_EQ(level.pause_required_candles(), 120);
    EXPECT_EQ(level.balance_origin(), 1234.5);
    // The text None reads as a limit without a value and is written as None again, and the whole
    // number 30 comes back as 30.0.
    EXPECT_EQ(level.penalty(), (LevelPenalty{3, 2.5, std::nullopt, 1, 2, 30.0}));

    // Writing into the document that was read keeps the order of its keys and leaves the margin
    // call and lock entries as they stand. The values change form: 321.987 becomes 321.99,
    // -120.004 becomes -120.0 and 3725.25 becomes 3725.250.
    ini::IniFile& written = read.document;
    level.write_progress(written);
    level.write_penalty(written);
    EXPECT_EQ(ini::write_ini(written).toStdString(), golden.toStdString());

    // A snapshot handed to another owner writes the same text.
    LevelProgress again;
    again.restore(level.snapshot());
    // Starts from the expected text, so the writes must change nothing; a field the snapshot
    // failed to carry would overwrite its key with another value.
    ini::IniFile fresh = ini::parse_ini(golden, ini::Dialect::settings_ini()).document;
    again.write_progress(fresh);
    again.write_penalty(fresh);
    EXPECT_EQ(ini::write_ini(fresh).toStdString(), golden.toStdString());
}

// Unreadable stored values fall back one by one at start-up; the start falls back on now.
TEST_F(LevelProgressLevels, StartUpReadTakesEachReadableValueAndFallsBackOnTheRest) {
    // Near misses as well as plain nonsense: 2.5 is a number but not a whole level, and inf can be
    // read as a floating-point value but is no length of time. The readable 3 and 15 between them
    // must survive.
    const ini::IniFile c =
        ini::parse_ini("[Progress]\ncurrent_level = 2.5\nlevel_real_seconds = inf\ntrades_completed = 3\n"
                       "in_pause_window = maybe\npause_candle_counter = 15\nlevel_start_time = soon\n",
                       ini::Dialect::settings_ini())
            .document;
    LevelProgress level;
    level.read_progress(c, T0);
    EXPECT_EQ(level.level(), 1);
    EXPECT_EQ(level.practice_seconds(), 0.0);
    EXPECT_EQ(level.stats().level_trades, 3);
    EXPECT_FALSE(level.in_pause_window());
    EXPECT_EQ(level.pause_candle_counter(), 15);
    EXPECT_EQ(level.start_time(), T0);
}

// The section the start-up makes or completes: the first run's keys in their order, then the
// level and the whole minutes of the stored seconds written back.
TEST(LevelProgressStore, StartUpPreparesTheSectionAndTakesTheLevelAndMinutes) {
    // Each row gives the file before the start-up and the [Progress] section after it. The missing
    // section gets the full set of first-run keys, whereas an existing one keeps its keys and
    // order and gains only the minute keys it lacks, at its end. In the stored row 3659.5 seconds
    // are 60 whole minutes, so candles_counted goes from 90 to 60. In the unreadable row the level
    // x becomes 1 and the minutes 0, but the texts -20 and 1.5 stay in the file.
    const struct {
        const char* name;
        const char* file;
        const char* section;
        long long level;
        long long minutes;
    } rows[] = {
        {"missing", "[User]\nprofile = PRO\n",
         "[Progress]\ncurrent_level = 1\ncandles_counted = 0\npractice_minutes_counted = 0\nlevel_real_seconds = 0\n"
         "trades_completed = 0\nsl_consistent_count = 0\n",
         1, 0},
        {"stored", "[Progress]\ncurrent_level = 4\nlevel_real_seconds = 3659.5\ncandles_counted = 90\ntrades_completed = 2\n",
         "[Progress]\ncurrent_level = 4\nlevel_real_seconds = 3659.5\ncandles_counted = 60\ntrades_completed = 2\n"
         "practice_minutes_counted = 60\n",
         4, 60},
        {"unreadable", "[Progress]\ncurrent_level = x\nlevel_real_seconds = -20\ntrades_completed = 1.5\n",
         "[Progress]\ncurrent_level = 1\nlevel_real_seconds = -20\ntrades_completed = 1.5\npractice_minutes_counted = 0\n"
         "candles_counted = 0\n",
         1, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ini::IniFile c = ini::parse_ini(row.file, ini::Dialect::settings_ini()).document;
        LevelProgress level;
        level.prepare_progress_section(c);
        // Copied into a document of its own so that other sections, such as [User] in the first
        // row, stay out of the comparison while the order of the keys is kept.
        ini::IniFile progress_only;
        progress_only.ensure_section(QStringLiteral("Progress"));
        for (const auto& [key, value] : c.items(QStringLiteral("Progress"))) progress_only.set(QStringLiteral("Progress"), key, value);
        EXPECT_EQ(ini::write_ini(progress_only).toStdString(), std::string(row.section) + "\n");
        EXPECT_EQ(level.level(), row.level);
        EXPECT_EQ(level.practice_minutes(), row.minutes);
    }
}

TEST(LevelProgressStore, EraseRemovesOnlyTheLevelsSections) {
    ini::IniFile c = ini::parse_ini("[User]\nprofile = PRO\n[Progress]\ncurrent_level = 3\n[Penalty]\ndd_lock_count = 1\n",
                                    ini::Dialect::settings_ini())
                         .document;
    // A fresh owner is enough: what is erased depends on the document, not on any progress held.
    // Both [Progress] and [Penalty] must go, and the user's profile must remain.
    LevelProgress().erase_sections(c);
    EXPECT_EQ(c.sections(), QStringList({"User"}));
}

// The pause against its rule: while it runs each master candle adds its minutes; reaching the
// required count ends it once, clears the counter and the streak, and nothing counts after.
TEST(LevelProgressPause, CountsAgainstASimpleModelOverRandomCandles) {
    // A fixed seed makes a failure repeatable from the run and step it prints. Plain remainders
    // are used because the generator's sequence is set by the standard, while the results of the
    // library's distributions may differ between implementations.
    std::mt19937 rng(20240301);
    const long long minutes_of[] = {1, 5, 15, 60, 240, 1440};
    for (int run = 0; run < 200; ++run) {
        LevelProgressSnapshot start;
        // About three runs in four start inside a pause; the rest check that candles outside one
        // change nothing.
        start.in_pause_window = rng() % 4 != 0;
        // Can be 0 or lie below the starting counter of up to 59. Such a pause ends on its first
        // candle, because the requirement is tested only after the candle's minutes are added.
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
                // Reaching the count is enough, and what goes beyond it is dropped: with 100
                // required and 50 counted, a 60-minute candle gives 110, ends the pause and leaves
                // the counter at 0, not 10.
                if (counter >= start.pause_required_candles) {
                    in_pause = false;
                    counter = 0;
                    streak = 0;
                    model_ended = true;
                    ++ends;
                }
            }
            // The return value is true only on the candle that ends the pause, so a caller can act
            // on the end without listening for the signal.
            ASSERT_EQ(level.count_pause_candle(minutes), model_ended) << run << ":" << step;
            ASSERT_EQ(level.in_pause_window(), in_pause);
            ASSERT_EQ(level.pause_candle_counter(), counter);
            ASSERT_EQ(level.current_streak(), streak);
        }
        // Checks that the signal agrees with the return values over the run. With no new pause
        // started in between, there can be one end at most.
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
        // The flag is restored quietly first and the reset then opens the window if training is
        // on, so the owner's flag and its window list agree before the first step.
        level.restore_training_on(training);
        level.reset(LevelReset::Counters, now, 1000.0, training);
        struct Close {
            bool win, loss;
            double profit;
        };
        std::vector<Close> since_reset;
        // Not cleared by a reset, unlike the closes: trades from before it must still be tested
        // against the windows that hold now.
        std::vector<ClosedTradeRecord> trades;
        long long streak = 0;
        for (int step = 0; step < 150; ++step) {
            // Time only moves forward, by 0 to 899 seconds, so windows and closes come in order,
            // and two events may share the same moment.
            now = now.add_seconds(double(rng() % 900));
            switch (rng() % 10) {
            case 0:
            case 1: {
                // The negated state makes each of these steps a real switch; a repeated state
                // would be ignored and leave the windows untested.
                const bool switched = !training;
                level.set_training_active(switched, now);
                training = switched;
                break;
            }
            case 2: {
                // The training flag goes along, so the reset replaces the windows with one open at
                // this time, or with none. The model's closes and streak are dropped for any of
                // the four kinds.
                level.reset(kinds[rng() % 4], now, 1000.0 + double(rng() % 500), training);
                since_reset.clear();
                streak = 0;
                break;
            }
            default: {
                // Up to 4999 seconds back, far longer than one step, so a trade may have been
                // opened before the current window began. This is what yields trades that do not
                // count.
                const DateTime opened = now.add_seconds(-double(rng() % 5000));
                ClosedTradeRecord trade = level_trade(opened, now);
                trades.push_back(trade);
                // Only a trade that counts on the level reaches the counters.
                if (!level.trade_counts(trade, now)) {
                    ++left_out;
                    // Leaves the switch, not the loop over the steps: the comparisons below run
                    // after a trade that was left out too, and so show that it changed nothing.
                    break;
                }
                ++counted;
                const int outcome = int(rng() % 3);  // win, loss, even
                const Close close{outcome == 0, outcome == 1, double(rng() % 10000) / 100.0};
                // Updates the statistics only; the streak is moved by the separate count_streak
                // call below. A caller has to make both calls for a close, and each of them once.
                level.record_close(close.win, close.loss, close.profit);
                since_reset.push_back(close);
                // Only a loss lengthens the streak. An even trade ends it just as a win does,
                // since neither sets the loss flag.
                streak = close.loss ? streak + 1 : 0;
                ASSERT_EQ(level.count_streak(close.loss), streak);
            }
            }
            // Rebuilt from the whole list at each step, so an error that creeps into the kept sums
            // shows at the step that caused it rather than at the end of the run.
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
            // Parsed anew from the window texts, without the owner's cache. A cache not refreshed
            // after a switch or a reset would give a different answer for some trade below.
            const ParsedLevelWindows parsed(level.active_windows());
            // The last five trades at most. The size is tested first because it is unsigned: with
            // 3 trades, 3 - 5 would wrap round to a huge index and the loop would check nothing.
            for (std::size_t i = trades.size() > 5 ? trades.size() - 5 : 0; i < trades.size(); ++i)
                ASSERT_EQ(level.trade_counts(trades[i], now), level_trade_in_active_window(trades[i], parsed, now))
                    << run << ":" << step << " trade " << i;
        }
    }
    // Guards the test itself. If a change to the odds or time spans made nearly all trades count,
    // or nearly none, the comparisons would still pass while testing one path only.
    EXPECT_GT(counted, 500);
    EXPECT_GT(left_out, 500);
}

// ---- a new trader profile over the desk and the settings file ----

using LevelProgressOnDesk = test::LevelDeskTest;

// The onboarding's new profile over a stored level in the middle of its trades, with locks and
// breaches counted: the profile's level starts at the clock with no trade, lock or breach counted
// and the origin at the desk's balance; the file it is saved to keeps exactly that, and a fresh
// read of the file gives the same level back.
TEST_F(LevelProgressOnDesk, ANewProfileStartsItsLevelWithNothingCountedAndTheFileKeepsIt) {
    // The level is the one the caller hands to start_profile, which need not be 1: PRO begins at 6
    // here.
    const struct {
        const char* profile;
        long long level;
    } rows[] = {{"FOUNDATION", 1}, {"DISCIPLINED", 1}, {"PRO", 6}};
    // Ninety seconds after the desk's start, which gives the 12:01:30 expected in the stored start
    // and window. The gap tells the moment of choosing apart from the time used as the fallback
    // when reading.
    const DateTime chosen = test::LEVEL_DESK_START.add_seconds(90);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.profile);
        // Laid down again for each row, because the row before has written its new level into the
        // same settings object.
        settings = ini::parse_ini("[Progress]\ncurrent_level = 4\ntrades_completed = 9\nlevel_winning_trades = 5\n"
                                  "level_losing_trades = 4\ncurrent_streak = 2\nlevel_start_time = 2024-01-02T08:00:00\n"
                                  "[Penalty]\nstreak_lock_count = 1\ndd_lock_count = 2\ndd_violation_count = 1\n"
                                  "dd_penalty_added = 3.0\n",
                                  ini::Dialect::settings_ini())
                       .document;
        LevelProgress level;
        // The previous row left the clock at the later time, so it is put back before the old
        // level is read.
        clock.set_now(test::LEVEL_DESK_START);
        level.read_progress(settings, clock.now());
        level.read_penalty(settings);
        // Replaces the 9 trades read from the file, so the level has counts from both sources when
        // the new profile has to clear them.
        level.restore_trade_count(7);
        ASSERT_EQ(level.level(), 4);
        ASSERT_EQ(level.penalty().dd_lock_count, 2);

        clock.set_now(chosen);
        // Moved away from the fixture's 10,000 so that the new origin can be recognised as the
        // desk's balance at the moment of choosing.
        engine().account_balance = 1234.5;
        // start_profile takes a level but no profile, so the name is set in a separate step before
        // the level begins.
        level.set_profile(QString::fromLatin1(row.profile));
        level.start_profile(row.level, clock.now(), desk.engine().account_balance, true);
        EXPECT_EQ(level.level(), row.level);
        EXPECT_EQ(level.stats(), LevelTradeStats{});
        EXPECT_EQ(level.current_streak(), 0);
        EXPECT_EQ(level.penalty().dd_penalty_added, 0.0);
        EXPECT_EQ(level.penalty().dd_lock_count, 0);
        EXPECT_EQ(level.penalty().streak_lock_count, 0);
        EXPECT_EQ(level.penalty().dd_violation_count, 0);
        EXPECT_EQ(level.start_time(), chosen);
        EXPECT_EQ(level.balance_origin(), 1234.5);

        // Written over the old settings, not into an empty document: a key the writers left out
        // would keep its old value, such as current_streak = 2, and fail the checks on the file.
        level.write_progress(settings);
        level.write_penalty(settings);
        save_settings();
        EXPECT_EQ(saved("current_level"), QString::number(row.level));
        EXPECT_EQ(saved("trades_completed"), QStringLiteral("0"));
        EXPECT_EQ(saved("level_winning_trades"), QStringLiteral("0"));
        EXPECT_EQ(saved("current_streak"), QStringLiteral("0"));
        EXPECT_EQ(saved("level_start_time"), QStringLiteral("2024-03-04T12:01:30"));
        EXPECT_EQ(saved("level_active_windows"), QStringLiteral("[{\"start\": \"2024-03-04T12:01:30\", \"end\": null}]"));
        EXPECT_EQ(saved("level_balance_origin"), QStringLiteral("1234.5"));
        EXPECT_EQ(saved("dd_penalty_added", "Penalty"), QStringLiteral("0.0"));
        EXPECT_EQ(saved("dd_lock_count", "Penalty"), QStringLiteral("0"));
        EXPECT_EQ(saved("streak_lock_count", "Penalty"), QStringLiteral("0"));

        const ini::ReadResult stored = ini::read_ini_file(settings_path(), ini::Dialect::settings_ini());
        ASSERT_TRUE(stored.ok());
        LevelProgress reread;
        // The fallbacks here, the desk's start time and a balance of 0.0, differ from what was
        // saved. The snapshots can therefore be equal only if the start, the windows and the
        // origin were all really read from the file.
        reread.read_progress(stored.document, test::LEVEL_DESK_START);
        reread.read_windows(stored.document, true, test::LEVEL_DESK_START, 0.0);
        reread.read_penalty(stored.document);
        EXPECT_EQ(reread.snapshot(), level.snapshot());
    }
}

// ---- the training replay's lock ----

ini::IniFile settings_text(const QByteArray& text) { return ini::parse_ini(text, ini::Dialect::settings_ini()).document; }

// Runs the call and returns what it wrote to the error stream. GoogleTest allows one such capture
// at a time, so these calls must not be nested, and the capture ends only when the text is fetched
// after the call.
std::string stderr_of(const std::function<void()>& run) {
    testing::internal::CaptureStderr();
    run();
    return testing::internal::GetCapturedStderr();
}

// A held violation belongs to the level and profile it was found on: what counts on the level and
// the same profile taken again keep it; every start of a level, a reset of its counters, another
// profile and the settings loader's read of another level drop it.
TEST_F(LevelProgressLevels, AHeldViolationGoesWithItsLevelAndProfile) {
    // Builds a row's action that reloads a settings text holding just the given level. The inner
    // lambda keeps the pointer by value, which is sound for the string literals passed here.
    const auto reload = [](const char* level) {
        return [level](LevelProgress& l) {
            l.reload_progress(ini::parse_ini(QByteArray("[Progress]\ncurrent_level = ") + level + "\n",
                                             ini::Dialect::settings_ini())
                                  .document,
                              T0);
        };
    };
    const struct {
        const char* name;
        std::function<void(LevelProgress&)> change;
        bool kept;
    } rows[] = {
        {"a close counted", [](LevelProgress& l) { l.record_close(false, true, 4.0); }, true},
        {"the streak and the pause", [](LevelProgress& l) { l.count_streak(true); l.count_pause_candle(5); }, true},
        {"the training switch", [](LevelProgress& l) { l.set_training_active(false, T0); }, true},
        {"the same profile taken again", [](LevelProgress& l) { l.set_profile(QStringLiteral("DISCIPLINED")); }, true},
        {"the settings loader's read of the same level", reload("3"), true},
        {"another profile", [](LevelProgress& l) { l.set_profile(QStringLiteral("PRO")); }, false},
        {"the settings loader's read of another level", reload("4"), false},
        {"level up", [](LevelProgress& l) { l.level_up(T0, 900.0, true); }, false},
        {"demotion", [](LevelProgress& l) { l.demote(2, T0, 900.0, true); }, false},
        {"the reset of its counters", [](LevelProgress& l) { l.reset(LevelReset::Counters, T0, 900.0, true); }, false},
        {"stop-out", [](LevelProgress& l) { l.stop_out(true, T0, 900.0, true); }, false},
        {"new profile", [](LevelProgress& l) { l.start_profile(1, T0, 900.0, true); }, false},
        {"profile cleared", [](LevelProgress& l) { l.clear_profile(T0, 900.0, true); }, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LevelProgress level;
        level.set_profile(QStringLiteral("DISCIPLINED"));
        LevelProgressSnapshot s = busy_level();
        s.level = 3;
        // The violation is held after the profile and the level are in place, because taking
        // another profile drops it. Level 3 is what the two reload rows are measured against: 3 is
        // the same level, 4 another.
        level.restore(s);
        // With the flag on, the training row makes a real switch instead of a call that is
        // ignored.
        level.restore_training_on(true);
        level.hold_violation(HeldLevelViolation::MissingStopLoss);
        row.change(level);
        EXPECT_EQ(level.held_violation().has_value(), row.kept);
    }
}

// The settings keep a held violation in [Progress] only while one is held, and give it back; a
// value that names none the program holds is named once and read as none.
TEST_F(LevelProgressLevels, AHeldViolationIsStoredWhileHeldAndReadBack) {
    ini::IniFile c = settings_text("[Progress]\ncurrent_level = 3\n");
    LevelProgress level;
    level.read_progress(c, T0);
    level.hold_violation(HeldLevelViolation::MissingStopLoss);
    // The key is added as the last one of the section, and nothing is written for it while no
    // violation is held.
    level.write_progress(c);
    EXPECT_EQ(c.get(QStringLiteral("Progress"), QStringLiteral("held_violation")), QStringLiteral("missing_stop_loss"));
    EXPECT_EQ(c.items(QStringLiteral("Progress")).back().first, QStringLiteral("held_violation"));

    LevelProgress reread;
    EXPECT_EQ(stderr_of([&] { reread.read_progress(settings_text(ini::write_ini(c)), T0); }), "");
    EXPECT_EQ(reread.held_violation(), HeldLevelViolation::MissingStopLoss);
    EXPECT_EQ(reread.snapshot(), level.snapshot());

    // Taking hands the violation over and clears it, so it can be acted on once only.
    EXPECT_EQ(reread.take_held_violation(), HeldLevelViolation::MissingStopLoss);
    EXPECT_FALSE(reread.held_violation());
    // With nothing held the write removes the key. Left in the file, it would bring the violation
    // already taken back at the next start.
    reread.write_progress(c);
    EXPECT_FALSE(c.has_option(QStringLiteral("Progress"), QStringLiteral("held_violation")));

    // An empty value is read as none without a word. An unknown name is quoted in the message, and
    // a reference to a key that does not exist makes the value unreadable, which has a message of
    // its own.
    const struct {
        const char* name;
        const char* value;
        const char* line;  // what the one core line names, or none
    } rows[] = {
        {"empty", "", nullptr},
        {"another name", "missing_take_profit", "(missing_take_profit); bỏ qua"},
        {"unreadable", "%(nope)s", "; bỏ qua"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LevelProgress stored;
        // Held beforehand so that the read has something to clear: a bad or empty value must
        // replace it with none, not leave the old one standing.
        stored.hold_violation(HeldLevelViolation::MissingStopLoss);
        const std::string log = stderr_of([&] {
            stored.read_progress(settings_text(QByteArray("[Progress]\ncurrent_level = 3\nheld_violation = ") + row.value + "\n"), T0);
        });
        EXPECT_FALSE(stored.held_violation());
        if (!row.line) {
            EXPECT_EQ(log, "");
        } else {
            EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
            EXPECT_NE(log.find(std::string("Giá trị [Progress] held_violation không hợp lệ ")), std::string::npos) << log;
            EXPECT_NE(log.find(row.line), std::string::npos) << log;
        }
    }
}

// The lock written and read back through a temporary file is the same lock, its keys at the end of
// [Settings] in their stored forms; a second write changes them in place.
TEST(LevelReplayLockStore, WrittenLockReadsBackTheSameThroughAFile) {
    // A lock that is not set is still written, as False with two empty values, rather than by
    // leaving its keys out. A lock without a start is active with an empty anchor.
    const struct {
        const char* name;
        LevelReplayLock lock;
        const char* keys;  // the lock's lines as written
    } rows[] = {
        {"locked", {true, "XAUUSD", "2024-03-04T12:07:00"},
         "training_replay_lock_active = True\ntraining_replay_lock_symbol = XAUUSD\n"
         "training_replay_lock_anchor = 2024-03-04T12:07:00\n"},
        {"none", {}, "training_replay_lock_active = False\ntraining_replay_lock_symbol = \ntraining_replay_lock_anchor = \n"},
        {"locked without a start", {true, "EURUSD", ""},
         "training_replay_lock_active = True\ntraining_replay_lock_symbol = EURUSD\ntraining_replay_lock_anchor = \n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // With and without a [Settings] section: the keys follow the ones already there, or go
        // into a new section after the last one.
        for (const char* before : {"[Settings]\ntheme = Midnight\n\n[User]\nprofile = PRO\n", "[User]\nprofile = PRO\n"}) {
            ini::IniFile config = settings_text(before);
            LevelProgress writer;
            // Writes another lock first, so that the row's own write meets existing keys. A writer
            // that appended them again, or skipped empty values, would leave traces of OLD in the
            // text.
            writer.restore_replay_lock({true, "OLD", "2020-01-01T00:00:00"});
            writer.write_replay_lock(config);
            writer.restore_replay_lock(row.lock);
            writer.write_replay_lock(config);
            const bool had_settings = QByteArray(before).startsWith("[Settings]");
            const std::string expected = had_settings
                                             ? std::string("[Settings]\ntheme = Midnight\n") + row.keys + "\n[User]\nprofile = PRO\n\n"
                                             : std::string("[User]\nprofile = PRO\n\n[Settings]\n") + row.keys + "\n";
            EXPECT_EQ(ini::write_ini(config).toStdString(), expected);

            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            const QString path = dir.filePath(QStringLiteral("settings.ini"));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(ini::write_ini(config));
            file.close();
            const ini::ReadResult read = ini::read_ini_file(path, ini::Dialect::settings_ini());
            ASSERT_TRUE(read.ok()) << read.error->toStdString();
            LevelProgress reader;
            reader.read_replay_lock(read.document);
            EXPECT_EQ(reader.replay_lock(), row.lock);
        }
    }
}

// What a stored lock reads as: a missing key is its fallback without a word, an unreadable one is
// its fallback with one core line naming it, and the texts are trimmed.
TEST(LevelReplayLockStore, AbsentOrUnreadableValuesReadAsNoLock) {
    // Each key falls back on its own: an unreadable flag still lets the symbol through, and an
    // unreadable symbol leaves the lock active with an empty one. The word yes counts as true, and
    // trimming leaves the symbol's case as stored.
    const struct {
        const char* name;
        const char* text;
        LevelReplayLock expected;
        const char* line;  // the one core line, or none
    } rows[] = {
        {"no section", "[User]\nprofile = PRO\n", {}, nullptr},
        {"no keys", "[Settings]\ntheme = Midnight\n", {}, nullptr},
        {"trimmed", "[Settings]\ntraining_replay_lock_symbol =   xauusd  \ntraining_replay_lock_active = yes\n"
                    "training_replay_lock_anchor =  2024-03-04T12:07:00 \n",
         {true, "xauusd", "2024-03-04T12:07:00"}, nullptr},
        {"unreadable flag", "[Settings]\ntraining_replay_lock_active = maybe\ntraining_replay_lock_symbol = XAUUSD\n",
         {false, "XAUUSD", ""},
         "[Tessaro core] Giá trị [Settings] training_replay_lock_active không hợp lệ (Not a boolean: maybe); dùng False\n"},
        {"unreadable symbol", "[Settings]\ntraining_replay_lock_active = True\ntraining_replay_lock_symbol = %(nope)s\n",
         {true, "", ""}, "training_replay_lock_symbol"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const ini::IniFile config = settings_text(row.text);
        LevelProgress level;
        // The old lock must give way in each row, including those without any key, so that the
        // result depends on the settings alone.
        level.restore_replay_lock({true, "OLD", "2020-01-01T00:00:00"});
        QSignalSpy changed(&level, &LevelProgress::replay_lock_changed);
        const std::string log = stderr_of([&] { level.read_replay_lock(config); });
        EXPECT_EQ(level.replay_lock(), row.expected);
        EXPECT_EQ(changed.count(), 0);  // the start-up shows the lock once it is built
        if (!row.line) {
            EXPECT_EQ(log, "");
        } else if (std::string(row.line).starts_with("[")) {
            EXPECT_EQ(log, row.line);
        } else {
            EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
            EXPECT_NE(log.find(std::string("Giá trị [Settings] ") + row.line + " không hợp lệ ("), std::string::npos) << log;
        }
    }
}

// Setting and dropping the lock announce a change only; the restore never does.
TEST(LevelReplayLockOperations, LockAndClearAnnounceOnlyAChange) {
    LevelProgress level;
    QSignalSpy changed(&level, &LevelProgress::replay_lock_changed);
    // The return value says whether anything was dropped, so clearing an empty lock gives false
    // and no signal.
    EXPECT_FALSE(level.clear_replay_lock());
    EXPECT_EQ(changed.count(), 0);

    level.lock_replay("XAUUSD", DateTime::from_fields(2024, 3, 4, 12, 7, 0));
    EXPECT_EQ(level.replay_lock(), (LevelReplayLock{true, "XAUUSD", "2024-03-04T12:07:00"}));
    EXPECT_EQ(changed.count(), 1);
    level.lock_replay("XAUUSD", DateTime::from_fields(2024, 3, 4, 12, 7, 0));
    EXPECT_EQ(changed.count(), 1);
    // The same symbol without a start is a different lock: the anchor becomes empty and the change
    // is announced.
    level.lock_replay("XAUUSD", std::nullopt);
    EXPECT_EQ(level.replay_lock(), (LevelReplayLock{true, "XAUUSD", ""}));
    EXPECT_EQ(changed.count(), 2);

    EXPECT_TRUE(level.clear_replay_lock());
    EXPECT_EQ(level.replay_lock(), LevelReplayLock{});
    EXPECT_EQ(changed.count(), 3);
    EXPECT_FALSE(level.clear_replay_lock());
    EXPECT_EQ(changed.count(), 3);

    // An inactive lock read from the file keeps its symbol and anchor until dropped.
    const LevelReplayLock stale{false, "EURUSD", "2024-01-02T00:00:00"};
    level.restore_replay_lock(stale);
    EXPECT_EQ(level.replay_lock(), stale);
    EXPECT_EQ(changed.count(), 3);
    EXPECT_TRUE(level.clear_replay_lock());
    EXPECT_EQ(level.replay_lock(), LevelReplayLock{});
    EXPECT_EQ(changed.count(), 4);
}

// The lock is not level progress: no reset, start of a level or restore of the progress touches it.
TEST_F(LevelProgressLevels, ResetsAndTheProgressRestoreLeaveTheLock) {
    LevelProgress level;
    level.lock_replay("XAUUSD", T0);
    const LevelReplayLock locked = level.replay_lock();
    // Attached after the lock is set, so the signal for setting it is not counted and any signal
    // seen comes from the calls below.
    QSignalSpy changed(&level, &LevelProgress::replay_lock_changed);
    for (const LevelReset kind : {LevelReset::Violation, LevelReset::LevelUp, LevelReset::Counters, LevelReset::Profile})
        level.reset(kind, T0, 100.0, true);
    level.level_up(T0, 100.0, true);
    level.demote(1, T0, 100.0, true);
    level.stop_out(true, T0, 100.0, true);
    level.start_profile(6, T0, 100.0, true);
    // Training is off for this one, so the lock is shown to outlast a cleared profile even when no
    // window is opened for the level.
    level.clear_profile(T0, 100.0, false);
    level.restore(busy_level());
    EXPECT_EQ(level.replay_lock(), locked);
    EXPECT_EQ(changed.count(), 0);
}

}  // namespace
}  // namespace tessaro
