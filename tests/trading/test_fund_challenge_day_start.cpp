// The fund-challenge day start: how a check rolls it, how it is saved, and how a restart keeps or
// replaces it.

#include "challenge_fixtures.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

namespace tessaro {
namespace {

using test::at;
using test::ChallengeDesk;

constexpr double CAPITAL = 5000.0;
constexpr double EQUITY = 4800.0;
const QDate DAY(2021, 6, 1);

enum class State { Absent, Empty, Value };

struct RollCase {
    const char* name;
    bool new_session;
    State balance;
    State date;
    int date_offset_days;  // the stored date against the replay day
    double expected_balance;
    bool moved;
};

// The day start a case begins with, put in place the ways the engine comes to hold it: a fresh
// engine holds none, its first status gives it the capital with no date yet, a settings load
// gives both (each may be null), and a new session empties them or starts them at the capital.
void put_day_start(ChallengeDesk& desk, const RollCase& c) {
    auto& engine = desk.engine;
    const double balance = 4700.0;
    const QDate date = DAY.addDays(c.date_offset_days);
    if (c.balance == State::Absent) {
        ASSERT_EQ(c.date, State::Absent) << "no path holds a date without a balance";
        ASSERT_FALSE(c.new_session) << "a new session empties the day start";
        return;
    }
    if (c.date == State::Absent) {
        ASSERT_FALSE(c.new_session) << "a new session empties the day start";
        engine.get_current_fund_challenge_status();
        ASSERT_EQ(engine.daily_start_balance(), AddedKey<double>(CAPITAL));
        return;
    }
    if (c.new_session && c.balance == State::Value && c.date == State::Value) {
        engine.start_fund_session_at(balance, date);
        return;
    }
    test::set_day_start(engine, c.balance == State::Value ? std::optional<double>(balance) : std::nullopt,
                        c.date == State::Value ? std::optional<QDate>(date) : std::nullopt);
    if (c.new_session) {
        ASSERT_TRUE(c.balance == State::Empty && c.date == State::Empty);
        engine.start_fund_session();
    }
}

const RollCase ROLL_CASES[] = {
    {"new session over a saved day", true, State::Value, State::Value, 0, CAPITAL, true},
    {"new session without day start", true, State::Empty, State::Empty, 0, CAPITAL, true},
    {"fresh engine", false, State::Absent, State::Absent, 0, CAPITAL, true},
    {"balance empty", false, State::Empty, State::Value, -1, CAPITAL, true},
    {"date absent", false, State::Value, State::Absent, 0, EQUITY, true},
    {"date empty", false, State::Value, State::Empty, 0, EQUITY, true},
    {"next replay day", false, State::Value, State::Value, -1, EQUITY, true},
    {"replay jumped back", false, State::Value, State::Value, 3, EQUITY, true},
    {"same replay day", false, State::Value, State::Value, 0, 4700.0, false},
};

TEST(FundDayStartRoll, MovesByFlagBalanceAndDate) {
    for (const auto& c : ROLL_CASES) {
        SCOPED_TRACE(c.name);
        ChallengeDesk desk;
        put_day_start(desk, c);
        const int saves_before = desk.host.saves;

        EXPECT_EQ(desk.engine._roll_fund_day_start(CAPITAL, EQUITY, DAY), c.moved);
        EXPECT_EQ(desk.engine.daily_start_balance(), AddedKey<double>(c.expected_balance));
        EXPECT_EQ(desk.engine.daily_start_date(), AddedKey<QDate>(DAY));
        EXPECT_FALSE(desk.engine.is_new_fund_session());
        EXPECT_EQ(desk.host.saves - saves_before, c.moved ? 1 : 0);
    }
}

TEST(FundDayStartRoll, ThroughTheCheckOnlyTheFirstStepOfADaySaves) {
    ChallengeDesk desk;
    desk.engine.start_fund_session();
    desk.engine.set_floating(-150.0);
    desk.replay_at(at(2021, 6, 1, 23, 58));
    EXPECT_FALSE(desk.engine.check_fund_challenge_realtime_violation());
    EXPECT_EQ(desk.host.saved_day_starts, QStringList{QStringLiteral("5000.0|2021-06-01")});

    desk.replay_at(at(2021, 6, 1, 23, 59));
    desk.engine.check_fund_challenge_realtime_violation();
    EXPECT_EQ(desk.host.saves, 1);

    // Past replay midnight the equity, floating profit included, starts the new day once.
    desk.replay_at(at(2021, 6, 2, 0, 0, 1));
    desk.engine.check_fund_challenge_realtime_violation();
    desk.replay_at(at(2021, 6, 2, 0, 5));
    desk.engine.check_fund_challenge_realtime_violation();
    EXPECT_EQ(desk.host.saved_day_starts,
              (QStringList{QStringLiteral("5000.0|2021-06-01"), QStringLiteral("4850.0|2021-06-02")}));
}

TEST(FundDayStartSave, WritesTheKeysInTheirTextForms) {
    struct Case {
        std::optional<double> balance;  // absent: emptied
        const char* written;
    };
    const Case cases[] = {{5000.0, "5000.0"}, {4875.25, "4875.25"}, {4875.256, "4875.26"}, {std::nullopt, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        ChallengeDesk desk;
        test::set_day_start(desk.engine, c.balance, QDate(2024, 3, 9));
        desk.engine._save_daily_fund_state_internal();
        EXPECT_EQ(desk.host.saved_day_starts, QStringList{QString::fromUtf8(c.written) + QStringLiteral("|2024-03-09")});
    }

    // The first status gives the day start the capital, with no date yet.
    ChallengeDesk desk;
    desk.engine.get_current_fund_challenge_status();
    ASSERT_FALSE(desk.engine.daily_start_date().present());
    desk.engine._save_daily_fund_state_internal();
    EXPECT_EQ(desk.host.saved_day_starts, QStringList{QStringLiteral("5000.0|")});
}

TEST(FundDayStartSave, AddsTheSectionWhenMissing) {
    ChallengeDesk desk;
    desk.host.file.remove_section(QStringLiteral("FundChallenge"));
    test::set_day_start(desk.engine, 5000.0, QDate(2024, 3, 9));
    desk.engine._save_daily_fund_state_internal();
    EXPECT_EQ(desk.host.saves, 1);
    EXPECT_EQ(desk.host.file.items(QStringLiteral("FundChallenge")),
              (std::vector<std::pair<QString, QString>>{{QStringLiteral("daily_start_balance"), QStringLiteral("5000.0")},
                                                        {QStringLiteral("daily_start_date"), QStringLiteral("2024-03-09")}}));
}

TEST(FundDayStartSave, NothingWithTheChallengeFlagOffOrWithoutAMainWindow) {
    ChallengeDesk desk;
    desk.engine.set_fund_challenge_enabled(false);
    test::set_day_start(desk.engine, 5000.0, std::nullopt);
    desk.engine._save_daily_fund_state_internal();
    EXPECT_EQ(desk.host.saves, 0);
    EXPECT_FALSE(desk.host.file.has_option(QStringLiteral("FundChallenge"), QStringLiteral("daily_start_balance")));

    // The roll still moves the engine's day start.
    desk.engine.start_fund_session();
    EXPECT_TRUE(desk.engine._roll_fund_day_start(CAPITAL, EQUITY, DAY));
    EXPECT_EQ(desk.host.saves, 0);

    test::ChallengeEngine alone(QStringLiteral("XAUUSD"));
    alone.set_fund_challenge_enabled(true);
    alone.start_fund_session();
    EXPECT_TRUE(alone._roll_fund_day_start(CAPITAL, EQUITY, DAY));
    EXPECT_EQ(alone.daily_start_balance(), AddedKey<double>(CAPITAL));
}

// A restarted program: the engine has no day start, the settings hold the one saved last time.
TEST(FundDayStartRestart, KeepsTheSavedDayStartOfTheSameReplayDay) {
    ChallengeDesk desk;
    desk.host.set_fund("daily_start_balance", "4900.0");
    desk.host.set_fund("daily_start_date", "2021-06-01");
    desk.engine.set_floating(-200.0);  // equity 4800

    // The status bar's first call gives the engine the capital for now.
    EXPECT_EQ(desk.engine.get_current_fund_challenge_status().daily_start_balance, 5000.0);

    desk.replay_at(at(2021, 6, 1, 14, 0));
    EXPECT_FALSE(desk.engine.check_fund_challenge_realtime_violation());
    EXPECT_EQ(desk.engine.daily_start_balance(), AddedKey<double>(4900.0));
    EXPECT_EQ(desk.engine.daily_start_date(), AddedKey<QDate>(QDate(2021, 6, 1)));
    EXPECT_EQ(desk.host.saves, 0);

    // 4640 is 5.31 % below the day's start, though only 3.33 % below the equity at the restart.
    desk.engine.set_floating(-360.0);
    EXPECT_TRUE(desk.engine.check_fund_challenge_realtime_violation());
    EXPECT_EQ(desk.host.failures, std::vector<QString>{QStringLiteral("Daily Loss (5.31% > 5.0%)")});
}

TEST(FundDayStartRestart, ASavedDayStartOfAnotherDayGivesWayToTheEquity) {
    const char* other_days[][2] = {{"4700.0", "2021-05-31"}, {"4700.0", ""}, {"", "2021-06-01"}, {"x", "2021-06-01"},
                                   {"4700.0", "01/06/2021"}};
    for (const auto& saved : other_days) {
        SCOPED_TRACE(std::string(saved[0]) + " " + saved[1]);
        ChallengeDesk desk;
        desk.host.set_fund("daily_start_balance", saved[0]);
        desk.host.set_fund("daily_start_date", saved[1]);
        desk.engine.set_floating(-250.0);
        desk.engine.get_current_fund_challenge_status();
        desk.replay_at(at(2021, 6, 1, 14, 0));
        desk.engine.check_fund_challenge_realtime_violation();
        EXPECT_EQ(desk.engine.daily_start_balance(), AddedKey<double>(4750.0));
        EXPECT_EQ(desk.host.saved_day_starts, QStringList{QStringLiteral("4750.0|2021-06-01")});
    }
}

// What the main window does when the trader restarts a failed challenge: the day start is
// cleared, then seeded with the capital and today's date in Prague, and saved.
void restart_challenge_session(ChallengeDesk& desk) {
    auto& engine = desk.engine;
    engine.clear_fund_day_start();
    desk.host.set_fund("daily_start_balance", "");
    desk.host.set_fund("daily_start_date", "");
    desk.host.save_config();
    desk.host.set_fund("created_time", "2024-03-10T23:30:00");
    desk.host.set_fund("enabled", "true");
    desk.host.save_config();

    const QDateTime utc = TimeUtils::to_qdatetime(program_clock().utc_now());
    const QDateTime utc_now(utc.date(), utc.time(), QTimeZone::utc());
    engine.start_fund_session_at(CAPITAL, utc_now.toTimeZone(QTimeZone("Europe/Prague")).date());
}

TEST(FundDayStartRestart, ThePragueSeedOfARestartGivesWayToTheReplayDay) {
    ChallengeDesk desk;
    desk.clock.set_now(at(2024, 3, 11, 0, 30));
    desk.clock.set_utc_now(at(2024, 3, 10, 23, 30));
    test::set_day_start(desk.engine, 4100.0, QDate(2021, 6, 1));

    restart_challenge_session(desk);
    EXPECT_EQ(desk.host.saved_day_starts.back(), QStringLiteral("5000.0|2024-03-11"));

    desk.engine.set_floating(-100.0);
    desk.replay_at(at(2021, 6, 1, 10, 0));
    EXPECT_FALSE(desk.engine.check_fund_challenge_realtime_violation());
    EXPECT_FALSE(desk.engine.is_new_fund_session());
    EXPECT_EQ(desk.engine.daily_start_balance(), AddedKey<double>(CAPITAL));
    EXPECT_EQ(desk.engine.daily_start_date(), AddedKey<QDate>(QDate(2021, 6, 1)));
    EXPECT_EQ(desk.host.saved_day_starts.back(), QStringLiteral("5000.0|2021-06-01"));
}

}  // namespace
}  // namespace tessaro
