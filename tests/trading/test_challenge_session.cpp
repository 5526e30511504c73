// The fund challenge's owner over a real desk and clock: the switch and its three copies, the end
// of a run as the engine hands it the closes and the step's breaches, the answer to the end,
// the results history, the lock after three failures and its countdown, and the exit that leaves
// nothing behind for a later day change.

#include "challenge_fixtures.h"
#include "common/engine_desk.h"
#include "common/no_slippage.h"
#include "support/random.h"
#include "trading/challenge_session.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using test::at;

const QString FC = QStringLiteral("FundChallenge");
const QString HIST = QStringLiteral("FundChallengeHistory");

// A running 5 000 USD challenge that started on 2024-03-01 and passes at 10 % after one day,
// its owner, and every announcement it made as text in order.
struct ChallengeRun {
    test::NoSlippage no_slippage;
    ScopedRandom pin_random{no_slippage};
    test::ChallengeDesk desk;
    ChallengeSession session{desk.trading.desk, &desk.host.file, [this] { desk.host.save_config(); },
                             [this] { return desk.host.suppress; }};
    std::vector<std::string> told;
    // The end's handler: what the trader answers (run after the announcement is noted).
    std::function<void()> answer;

    ChallengeRun() {
        desk.host.set_fund("created_time", "2024-03-01T09:00:00");
        desk.host.set_fund("min_trading_days", "1");
        desk.host.set_fund("consistency", "100");
        QObject::connect(&session, &ChallengeSession::running_changed, [this](bool on) {
            told.push_back(on ? "on" : "off");
        });
        QObject::connect(&session, &ChallengeSession::ended,
                         [this](FundEndVerdict verdict, const QString& reason, long long streak, bool locking) {
                             told.push_back((verdict == FundEndVerdict::Passed ? "passed" : "failed:" + reason.toStdString()) +
                                            " streak " + std::to_string(streak) + (locking ? " locking" : "") +
                                            (session.resolving() ? " resolving" : "") +
                                            (session.lock_counting_down() ? " counting" : ""));
                             if (answer) answer();
                         });
        QObject::connect(&session, &ChallengeSession::lock_ticked, [this](std::optional<int64_t> left) {
            told.push_back(left ? "lock " + std::to_string(*left) : "lock released");
        });
        session.load();
    }
    // A challenge position of 0.1 lot bought at 2000 and closed through the engine at `bid`.
    void close_at(double bid) {
        test::restore_open_position(desk.engine, QStringLiteral("c1"), 2000.0, [](PositionRecord& p) {
            p.lot_size = 0.1;
            p.note = QStringLiteral("([Fund]) breakout");
            p.spread_cost = 0.0;
        });
        const ActionResult closed =
            desk.engine.close_position(static_cast<long long>(desk.engine.positions().size()) - 1, bid, bid + 0.3,
                                       TimeValue(at(2024, 3, 4, 12)));
        EXPECT_TRUE(closed.ok) << closed.message.toStdString();
    }
    // A practice position of the account (no challenge tag), left open.
    void hold_practice_position() {
        test::restore_open_position(desk.engine, QStringLiteral("p1"), 2000.0, [](PositionRecord& p) { p.lot_size = 0.1; });
    }
    QString key(const char* name) const { return desk.host.file.get(FC, QString::fromUtf8(name)); }
    // The section as "key=value" lines in its order.
    QStringList section() const {
        QStringList lines;
        for (const auto& [k, value] : desk.host.file.items(FC)) lines << k + "=" + value;
        return lines;
    }
    long long history_entries() const {
        long long n = 0;
        for (const auto& [k, value] : desk.host.file.items(HIST)) n += value.contains('|');
        return n;
    }
};

TEST(ChallengeSession, LoadGivesTheEngineTheSwitchThePackageAndTheDayStart) {
    ChallengeRun run;
    EXPECT_TRUE(run.session.running());
    EXPECT_EQ(run.told, (std::vector<std::string>{"on"}));
    EXPECT_TRUE(run.desk.engine.fund_challenge_enabled());
    EXPECT_EQ(run.desk.engine.fund_challenge_package().value(), QStringLiteral("5000 USD"));
    EXPECT_EQ(run.desk.engine.challenge_referee(), &run.session);

    run.desk.host.set_fund("enabled", "maybe");  // unreadable: off for this load, the file kept
    run.session.load();
    EXPECT_FALSE(run.session.running());
    EXPECT_FALSE(run.desk.engine.fund_challenge_enabled());
    EXPECT_EQ(run.key("enabled"), "maybe");

    run.desk.host.file.remove_section(FC);
    EXPECT_TRUE(run.session.start(QStringLiteral("10,000 USD"), true, {}).ok);
    EXPECT_TRUE(run.session.running());
    EXPECT_EQ(run.key("enabled"), "True");
    EXPECT_EQ(run.desk.engine.fund_challenge_package().value(), QStringLiteral("10,000 USD"));
    EXPECT_TRUE(run.desk.engine.is_new_fund_session());
}

// The life of a run: what each way of ending it leaves in the owner, the engine and the
// settings, and what the owner announced on the way.
TEST(ChallengeSession, EachEndOfARunLeavesItsStateAndAnnouncements) {
    struct Row {
        const char* name;
        std::function<void(ChallengeRun&)> setup;
        std::function<void(ChallengeRun&)> act;
        std::function<void(ChallengeRun&)> answer;
        std::vector<std::string> told;
        bool running;
        std::optional<QString> terminal;
        long long history;
        const char* lock_until;  // the stored key; "" none
        std::optional<QStringList> section = std::nullopt;  // the whole section in order, when given
    };
    const auto finish = [](ChallengeRun& r) {
        r.session.clear_day_start();
        r.session.stop();
    };
    const auto restart = [](ChallengeRun& r) { r.session.restart(); };
    const auto two_failures = [](ChallengeRun& r) {
        r.desk.host.file.ensure_section(HIST);
        r.desk.host.file.set(HIST, "session_1", "|2024-03-08T10:00:00|FAILED|1|-1.00|0.0|a");
        r.desk.host.file.set(HIST, "session_2", "|2024-03-09T10:00:00|FAILED|1|-1.00|0.0|b");
    };
    const ChallengeTerms terms{{"package", "10,000 USD"}, {"max_drawdown", "8"}, {"created_time", "2024-03-10T09:00:00"}};
    const auto winning_close_after = [](std::function<void(ChallengeRun&)> change) {
        return [change](ChallengeRun& r) {
            change(r);
            r.close_at(2060.0);
        };
    };
    const Row rows[] = {
        {"switched on: enabled first, then the terms in their order",
         [](ChallengeRun& r) {
             r.desk.host.file.remove_section(FC);
             r.session.load();
             r.told.clear();
         },
         [&](ChallengeRun& r) { EXPECT_TRUE(r.session.start(std::nullopt, true, terms).ok); }, {}, {"on"}, true,
         std::nullopt, 0, "",
         QStringList{"enabled=True", "package=10,000 USD", "max_drawdown=8", "created_time=2024-03-10T09:00:00"}},
        {"switched on with a practice position open: refused before any write",
         [](ChallengeRun& r) {
             r.session.stop();
             r.told.clear();
             r.hold_practice_position();
         },
         [&](ChallengeRun& r) {
             const ActionResult started = r.session.start(QStringLiteral("10,000 USD"), true, terms);
             EXPECT_FALSE(started.ok);
             EXPECT_EQ(started.message, QString::fromUtf8("Challenge chưa bắt đầu: tài khoản còn 1 vị thế đang mở."));
         },
         {}, {}, false, std::nullopt, 0, "",
         QStringList{"enabled=False", "package=5000 USD", "created_time=2024-03-01T09:00:00", "min_trading_days=1",
          "consistency=100"}},
        {"a running challenge takes new terms with its positions open",
         [](ChallengeRun& r) { r.hold_practice_position(); },
         [](ChallengeRun& r) { EXPECT_TRUE(r.session.start(std::nullopt, false, {{"max_drawdown", "12.5"}}).ok); },
         {}, {}, true, std::nullopt, 0, "",
         QStringList{"enabled=True", "package=5000 USD", "created_time=2024-03-01T09:00:00", "min_trading_days=1",
          "consistency=100", "max_drawdown=12.5"}},
        {"switched off from the settings: the run's keys go, the lock's stay",
         [](ChallengeRun& r) { r.desk.host.set_fund("fail_count", "1"); },
         [](ChallengeRun& r) { r.session.stop({"package", "created_time", "min_trading_days", "consistency"}); }, {},
         {"off"}, false, std::nullopt, 0, "", QStringList{"enabled=False", "fail_count=1"}},
        {"the section off holds the end", {},
         winning_close_after([](ChallengeRun& r) { r.desk.host.set_fund("enabled", "False"); }), {}, {}, true,
         std::nullopt, 0, "", QStringList{"enabled=False", "package=5000 USD", "created_time=2024-03-01T09:00:00",
                               "min_trading_days=1", "consistency=100"}},
        {"no section holds the end", {},
         winning_close_after([](ChallengeRun& r) { r.desk.host.file.remove_section(FC); }), {}, {}, true,
         std::nullopt, 0, "", QStringList{}},
        {"an unreadable rule holds the end", {},
         winning_close_after([](ChallengeRun& r) { r.desk.host.set_fund("profit_target", "abc"); }), {}, {}, true,
         std::nullopt, 0, ""},
        {"failing metrics hold the end", {},
         winning_close_after([](ChallengeRun& r) { r.desk.host.set_fund("behavior_tracking", "maybe"); }), {}, {},
         true, std::nullopt, 0, ""},
        {"a winning close passes, finish", {}, [](ChallengeRun& r) { r.close_at(2060.0); }, finish,
         {"passed streak 0 resolving", "off"}, false, QStringLiteral("PASSED"), 1, ""},
        {"a winning close passes, practice on", {}, [](ChallengeRun& r) { r.close_at(2060.0); }, {},
         {"passed streak 0 resolving"}, true, QStringLiteral("PASSED"), 1, ""},
        {"a small win goes on", {}, [](ChallengeRun& r) { r.close_at(2010.0); }, finish, {}, true, std::nullopt, 0, ""},
        {"held off by the window", [](ChallengeRun& r) { r.desk.host.suppress = true; },
         [](ChallengeRun& r) { r.close_at(2060.0); }, finish, {}, true, std::nullopt, 0, ""},
        {"the step's breach fails, another run",
         [](ChallengeRun& r) { r.desk.engine.set_floating(-600.0); },
         [](ChallengeRun& r) { r.desk.engine.check_fund_challenge_realtime_violation(); }, restart,
         {"failed:Max Loss (12.00% > 10.0%) streak 1 resolving", "lock released"}, true, std::nullopt, 1, ""},
        {"the step's breach fails, stop",
         [](ChallengeRun& r) { r.desk.engine.set_floating(-600.0); },
         [](ChallengeRun& r) { r.desk.engine.check_fund_challenge_realtime_violation(); }, finish,
         {"failed:Max Loss (12.00% > 10.0%) streak 1 resolving", "off"}, false, QStringLiteral("FAILED"), 1, ""},
        {"the third failure in a row locks before it is announced", two_failures,
         [](ChallengeRun& r) { r.session.fail(QStringLiteral("Daily Loss (6.00% > 5.0%)")); }, finish,
         {"lock 900", "failed:Daily Loss (6.00% > 5.0%) streak 3 locking resolving counting", "off"}, false,
         QStringLiteral("FAILED"), 3, "2024-03-10T09:15:00"},
        {"a second report of a failed run", {},
         [](ChallengeRun& r) {
             r.session.fail(QStringLiteral("x"));
             r.session.fail(QStringLiteral("y"));
         },
         {}, {"failed:x streak 1 resolving"}, true, QStringLiteral("FAILED"), 1, ""},
        {"an end while the end is handled", {}, [](ChallengeRun& r) { r.close_at(2060.0); },
         [](ChallengeRun& r) { r.session.fail(QStringLiteral("inside")); }, {"passed streak 0 resolving"}, true,
         QStringLiteral("PASSED"), 1, ""},
        {"stopped: nothing ends", {}, [](ChallengeRun& r) {
             r.session.stop();
             r.session.fail(QStringLiteral("x"));
             r.close_at(2060.0);
         },
         {}, {"off"}, false, std::nullopt, 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ChallengeRun run;
        if (row.setup) row.setup(run);
        run.told.clear();
        run.answer = row.answer ? std::function<void()>([&] { row.answer(run); }) : std::function<void()>();
        row.act(run);
        EXPECT_EQ(run.told, row.told);
        EXPECT_EQ(run.session.running(), row.running);
        EXPECT_EQ(run.desk.engine.fund_challenge_enabled(), row.running);
        if (row.section)
            EXPECT_EQ(run.section(), *row.section);
        else
            EXPECT_EQ(run.desk.host.file.getboolean(FC, "enabled", false), row.running);
        EXPECT_EQ(run.session.terminal_result(), row.terminal);
        EXPECT_EQ(run.history_entries(), row.history);
        EXPECT_EQ(run.key("lock_until"), QString::fromUtf8(row.lock_until));
        EXPECT_FALSE(run.session.resolving());
        if (!row.running) {
            EXPECT_FALSE(run.desk.engine.fund_challenge_package().has_value());
        }
    }
}

TEST(ChallengeSession, ARestartIsANewRunOnThePackagesCapitalAndThePragueDay) {
    ChallengeRun run;
    run.desk.host.set_fund("package", "10,000 USD");
    run.desk.host.set_fund("lock_until", "2024-03-10T09:10:00");
    run.desk.clock.set_utc_now(at(2024, 3, 9, 23, 30));  // already 10 March in Prague
    run.session.fail(QStringLiteral("x"));
    ASSERT_TRUE(run.session.restart());
    EXPECT_EQ(run.key("created_time"), "2024-03-10T09:00:00");
    EXPECT_EQ(run.key("enabled"), "True");
    EXPECT_FALSE(run.desk.host.file.has_option(FC, "lock_until"));
    EXPECT_EQ(run.key("fail_count"), "0");
    EXPECT_EQ(run.desk.engine.daily_start_balance().value(), 10000.0);
    EXPECT_EQ(run.desk.engine.daily_start_date().value(), QDate(2024, 3, 10));
    EXPECT_EQ(run.key("daily_start_date"), "2024-03-10");
    EXPECT_FALSE(run.session.terminal_result());

    run.desk.host.file.remove_section(FC);
    EXPECT_FALSE(run.session.restart());

    // The capital is the package's first word; one that does not read takes 5 000.
    const struct {
        std::optional<const char*> package;
        double capital;
    } packages[] = {{"10,000 USD", 10000.0}, {"2500.5 EUR", 2500.5}, {"1.000 USD", 1.0},
                    {"abc USD", 5000.0},     {"", 5000.0},           {std::nullopt, 5000.0}};
    for (const auto& p : packages) {
        SCOPED_TRACE(p.package.value_or("missing"));
        ChallengeRun fresh;
        if (p.package) fresh.desk.host.set_fund("package", *p.package);
        else fresh.desk.host.file.remove_option(FC, "package");
        fresh.session.stop();
        ASSERT_TRUE(fresh.session.restart());
        EXPECT_TRUE(fresh.session.running());
        EXPECT_EQ(fresh.desk.engine.daily_start_balance().value(), p.capital);
    }
}

// On an account that takes no booking (its file taken by another program), neither the switch's
// start nor a restart after a failure writes anything: each is refused with the desk's reason, the
// section and the engine as they were, the challenge off. The gate the desk asks refuses alike.
TEST(ChallengeSession, AStartOrARestartOnAnAccountThatTakesNoBookingIsRefusedBeforeAnyWrite) {
    const QString reason = QStringLiteral("Dữ liệu này đang được một bản Tessaro khác đang chạy mở");
    for (const bool by_gate : {false, true}) {
        for (const bool restart : {false, true}) {
            SCOPED_TRACE(std::string(restart ? "a restart" : "the switch's start") + (by_gate ? ", the gate" : ""));
            ChallengeRun run;
            run.session.stop();
            const QStringList section = run.section();
            if (by_gate)
                run.desk.trading.desk.set_booking_gate([&reason] { return std::optional<QString>(reason); });
            else
                run.desk.trading.desk.refuse_bookings(reason);
            if (restart) {
                try {
                    (void)run.session.restart();
                    ADD_FAILURE() << "the restart went through";
                } catch (const std::exception& e) {
                    EXPECT_EQ(QString::fromUtf8(e.what()), reason);
                }
            } else {
                EXPECT_EQ(run.session.start(std::nullopt, true, {{"package", "10,000 USD"}}),
                          ActionResult::failure(reason));
            }
            EXPECT_EQ(run.section(), section);
            EXPECT_FALSE(run.session.running());
            EXPECT_FALSE(run.desk.engine.fund_challenge_enabled());
        }
    }
}

// The practice centre's switch: off clears the engine's day start and package; on keeps the day
// start unless a new session begins, which the engine's next check then bases on the capital.
TEST(ChallengeSession, TheSwitchGivesTheEngineItsSession) {
    const struct {
        const char* name;
        bool enabled, new_session;
        bool day_start_kept, new_session_waits;
    } rows[] = {
        {"off", false, false, false, false},
        {"on, the same session", true, false, true, false},
        {"on, a new session", true, true, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ChallengeRun run;
        TradingSystem& engine = run.desk.engine;
        engine.load_fund_challenge(!row.enabled, QStringLiteral("5,000 USD"), 4900.0, QDate(2024, 3, 9));
        if (row.enabled)
            EXPECT_TRUE(run.session.start(std::nullopt, row.new_session, {}).ok);
        else
            run.session.stop();
        EXPECT_EQ(engine.fund_challenge_enabled(), row.enabled);
        EXPECT_EQ(engine.fund_challenge_package().value(),
                  row.enabled ? std::optional<QString>(QStringLiteral("5,000 USD")) : std::nullopt);
        EXPECT_EQ(engine.daily_start_balance().value(), row.day_start_kept ? std::optional<double>(4900.0) : std::nullopt);
        EXPECT_EQ(engine.daily_start_date().value(),
                  row.day_start_kept ? std::optional<QDate>(QDate(2024, 3, 9)) : std::nullopt);
        EXPECT_EQ(engine.is_new_fund_session(), row.new_session_waits);
    }
}

// The challenge's own positions closed to switch it off, running or already off (an older
// program's stop left them open): the practice account's stay open and keep its balance, and a
// close that reaches the target passes no run (it would have, closed by the trader).
TEST(ChallengeSession, ItsOwnPositionsCloseAloneIntoItsHistoryAndEndNoRun) {
    for (const bool running : {true, false}) {
        SCOPED_TRACE(running ? "running" : "off");
        ChallengeRun run;
        TradingSystem& engine = run.desk.engine;
        if (!running) run.session.stop();
        run.told.clear();
        run.hold_practice_position();
        test::restore_open_position(engine, QStringLiteral("c1"), 2000.0, [](PositionRecord& p) {
            p.lot_size = 0.1;
            p.note = QStringLiteral("([Fund]) breakout");
        });
        engine.account_balance = 1000.0;
        EXPECT_EQ(run.session.own_positions(), 1);
        const ActionResult closed = run.session.close_own_positions(2060.0, 2060.3, TimeValue(at(2024, 3, 4, 12)),
                                                                    QString::fromUtf8("Đóng khi tắt Challenge"));
        ASSERT_TRUE(closed.ok) << closed.message.toStdString();
        EXPECT_EQ(run.session.own_positions(), 0);
        ASSERT_EQ(engine.positions().size(), 1u);
        EXPECT_EQ(engine.positions()[0].trade_id, QStringLiteral("p1"));
        ASSERT_EQ(engine.trade_history().size(), 1u);
        EXPECT_EQ(engine.trade_history()[0].close_note, QString::fromUtf8("Đóng khi tắt Challenge"));
        EXPECT_GT(engine.trade_history()[0].profit.value_or(0.0), 500.0) << "beyond the 10 % target";
        EXPECT_DOUBLE_EQ(engine.account_balance, 1000.0);
        EXPECT_EQ(run.told, std::vector<std::string>{});
        EXPECT_FALSE(run.session.resolving());
        EXPECT_EQ(run.session.running(), running);
    }
}

// The exit empties the day start and leaves the engine neither the switch nor the package, so
// the next replay day writes no day start back into the section.
TEST(ChallengeSession, ADayChangeAfterTheExitWritesNothingBack) {
    ChallengeRun run;
    run.desk.engine._roll_fund_day_start(5000.0, 5000.0, QDate(2024, 3, 4));
    ASSERT_EQ(run.key("daily_start_date"), "2024-03-04");
    run.session.clear_day_start();
    run.session.stop();
    EXPECT_EQ(run.key("daily_start_balance"), "");
    run.desk.engine._roll_fund_day_start(5000.0, 4950.0, QDate(2024, 3, 5));
    EXPECT_EQ(run.key("daily_start_balance"), "");
    EXPECT_EQ(run.key("daily_start_date"), "");
    EXPECT_EQ(run.key("created_time"), "2024-03-01T09:00:00");
    EXPECT_EQ(run.key("package"), "5000 USD");
}

// The lock on the local wall clock: counted down each second, released at its end, resumed at a
// start while it holds, and released for an end that cannot be compared with the local clock.
TEST(ChallengeSession, TheLockCountsDownOnTheLocalClockAndIsReleasedAtItsEnd) {
    ChallengeRun run;
    run.session.lock();
    EXPECT_EQ(run.session.findChild<QTimer*>()->interval(), 1000);
    EXPECT_TRUE(run.session.lock_counting_down());
    EXPECT_EQ(run.session.lock_until(), at(2024, 3, 10, 9, 15));
    EXPECT_EQ(run.key("fail_count"), "3");
    EXPECT_EQ(run.session.lock_state(), std::make_pair(true, QString::fromUtf8("Đang khóa (16 phút còn lại)")));
    run.desk.clock.set_now(at(2024, 3, 10, 9, 13, 59));
    run.session.count_down();
    EXPECT_EQ(run.session.lock_state(), std::make_pair(true, QString::fromUtf8("Đang khóa (2 phút còn lại)")));
    run.desk.clock.set_now(at(2024, 3, 10, 9, 15));
    run.session.count_down();
    EXPECT_EQ(run.told, (std::vector<std::string>{"on", "lock 900", "lock 61", "lock released"}));
    EXPECT_FALSE(run.session.lock_counting_down());
    EXPECT_FALSE(run.desk.host.file.has_option(FC, "lock_until"));
    EXPECT_EQ(run.key("fail_count"), "0");

    // What a stored end answers: the minutes left rounded up past a whole minute, and an end that
    // passed, does not read or carries an offset released with the failure count.
    const struct {
        const char* name;
        const char* lock_until;
        bool locked;
        const char* text;
    } states[] = {
        {"14 min 59.9 s", "2024-03-10T09:29:59.900000", true, "Đang khóa (15 phút còn lại)"},
        {"30 s", "2024-03-10T09:15:30", true, "Đang khóa (1 phút còn lại)"},
        {"exactly 600 s", "2024-03-10T09:25:00", true, "Đang khóa (11 phút còn lại)"},
        {"ended", "2024-03-10T09:15:00", false, ""},
        {"no date-time", "soon", false, ""},
        {"with an offset", "2024-03-10T10:00:00+01:00", false, ""},
    };
    for (const auto& s : states) {
        SCOPED_TRACE(s.name);
        run.desk.host.set_fund("lock_until", s.lock_until);
        run.desk.host.set_fund("fail_count", "3");
        EXPECT_EQ(run.session.lock_state(), std::make_pair(s.locked, QString::fromUtf8(s.text)));
        if (!s.locked) {
            EXPECT_FALSE(run.desk.host.file.has_option(FC, "lock_until"));
            EXPECT_EQ(run.key("fail_count"), "0");
            EXPECT_FALSE(run.session.lock_until().has_value());
        }
    }
    // An empty end is no lock and is left as it stands.
    run.desk.host.set_fund("lock_until", "");
    EXPECT_FALSE(run.session.lock_state().first);
    EXPECT_TRUE(run.desk.host.file.has_option(FC, "lock_until"));

    const struct {
        const char* stored;
        bool resumed;
    } starts[] = {{"2024-03-10T09:20:00", true}, {"2024-03-10T09:20:00+01:00", false}, {"soon", false},
                  {"2024-03-10T09:14:00", false}};
    for (const auto& s : starts) {
        SCOPED_TRACE(s.stored);
        run.desk.host.set_fund("lock_until", s.stored);
        run.session.resume_lock();
        EXPECT_EQ(run.session.lock_counting_down(), s.resumed);
        EXPECT_EQ(run.desk.host.file.has_option(FC, "lock_until"), s.resumed);
        run.session.release_lock();
    }
}

}  // namespace
}  // namespace tessaro
