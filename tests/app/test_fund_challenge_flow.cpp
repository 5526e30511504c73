// The end of a fund challenge: the results history and its failure streak, the end rules and
// their decision, the Prague day start, the outcome boxes, the lock after three failures, the
// restart and exit of a run, and the wallet button.

#include "trading/challenge_end_rules.h"
#include "common/desk_seam.h"
#include "trading/challenge_history.h"
#include "trading/prague_date.h"
#include "app/main_window/settings_dialog_adapter.h"
#include "app/training_hub/training_hub_host.h"
#include "platform/ini/ini_text.h"
#include "settings/settings_dialog.h"
#include "support/clock.h"
#include "support/ui_text.h"
#include "trading/trading_system.h"
#include "common/engine_desk.h"
#include "window_fixtures.h"

#include <QTimer>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimeZone>
#include <QToolButton>

namespace tessaro {
namespace {

using test::WindowTest;

// The window tests and the plain ini tests address these two sections by name. A test that puts
// entries into the history section first makes it, with add_section or ensure_section.
const QString FC = QStringLiteral("FundChallenge");
const QString HIST = QStringLiteral("FundChallengeHistory");

// The value carries no zone. The Prague cases hand it over as UTC, while the window tests use it
// as the pinned wall clock.
DateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int us = 0) {
    return DateTime::from_fields(y, mo, d, h, mi, s, us);
}

// A wall clock that moves on by a millisecond at every reading, as a real one does between two.
class CreepingClock final : public Clock {
public:
    explicit CreepingClock(DateTime start) : _now(start) {}
    // Moves before it answers, so the first reading is already one millisecond past the start. The
    // method is const for the Clock interface, which is why _now is mutable.
    DateTime now() const override { return _now = _now.add_micros(1000); }
    // Goes through now(), so a UTC reading moves the same clock on too, and both kinds of reading
    // stay in one rising sequence.
    DateTime utc_now() const override { return now(); }
    double monotonic_seconds() const override { return 0.0; }
    mutable DateTime _now;
};

// ---- results history ----

TEST(FundHistory, EntryFieldsFromTheSummaryAndTheStart) {
    // An optional start keeps two cases apart that would otherwise look alike: a key that is
    // missing and a key that is there but empty. Profit and winrate must be given together or not
    // at all, because the loop looks only at profit before it reads both.
    struct Case {
        const char* name;
        std::optional<const char*> created_time;  // absent: no key
        std::optional<double> profit, winrate;   // absent: no summary
        long long days;
        const char* reason;
        const char* line;
    };
    // The line is start, end, result, days, profit, winrate and reason, joined by bars. Profit is
    // rounded to two decimals and winrate to one: -3.456 gives -3.46 and 66.66 gives 66.7. The
    // reason is made to fit one field: a percent sign becomes "pct", a bar "_" and a newline a
    // space, and the ends are trimmed, so " a|b\nc " is stored as "a_b c".
    const Case cases[] = {
        {"figures", "2024-03-01T09:00:00", -3.456, 66.66, 7, "Max Loss (12.00% > 10.0%)",
         "2024-03-01T09:00:00|2024-03-05T10:00:00|FAILED|7|-3.46|66.7|Max Loss (12.00pct > 10.0pct)"},
        {"no summary", "2024-03-01T09:00:00", std::nullopt, std::nullopt, 0, "x",
         "2024-03-01T09:00:00|2024-03-05T10:00:00|FAILED|0|0.00|0.0|x"},
        {"empty start", "", 1.0, 50.0, 2, " a|b\nc ", "|2024-03-05T10:00:00|FAILED|2|1.00|50.0|a_b c"},
        {"no start key", std::nullopt, 1.0, 50.0, 2, "x",
         "2024-03-05T10:00:00.250000|2024-03-05T10:00:00|FAILED|2|1.00|50.0|x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ini::IniFile config;
        config.add_section(FC);
        // Left unset when the case has no start. Only then does the entry take the current time as
        // its start; an empty start stays empty.
        if (c.created_time) config.set(FC, "created_time", QString::fromUtf8(*c.created_time));
        std::optional<FundChallengeSummary> summary;
        if (c.profit) {
            summary.emplace();
            summary->profit_pct = *c.profit;
            summary->winrate = *c.winrate;
            summary->trading_days = c.days;
        }
        // The end is given as text in whole seconds, while the current time passed last has a
        // quarter of a second more. The ".250000" in the last case therefore shows that its start
        // came from the current time and not from the end. The result goes in as "failed" and is
        // stored in capitals.
        const FundChallengeHistoryEntry entry =
            make_fund_history_entry(config, "failed", QString::fromUtf8(c.reason), std::nullopt,
                                    QStringLiteral("2024-03-05T10:00:00"), summary, at(2024, 3, 5, 10, 0, 0, 250000));
        EXPECT_EQ(entry.summary_line(), QString::fromUtf8(c.line));
    }
}

// Two entries are written under the same Unix second, 1709632800, which is 2024-03-05 10:00:00
// UTC. The key is built from that second, so the second entry needs a key of its own or it would
// overwrite the first.
TEST(FundHistory, EightKeysInOrderAndASecondEntryOfTheSameSecondKeepsBoth) {
    ini::IniFile config;
    FundChallengeHistoryEntry first{"s", "2024-03-05T10:00:00", "PASSED", "4", "11.00", "60.0", "ok"};
    FundChallengeHistoryEntry second = first;
    // Half a second later than the first, so that the failure is the newest entry by end time even
    // though both share the second in their key.
    second.end = "2024-03-05T10:00:00.5";
    second.result = "FAILED";
    EXPECT_EQ(write_fund_history_entry(config, first, 1709632800), "session_1709632800");
    EXPECT_EQ(write_fund_history_entry(config, second, 1709632800), "session_1709632800_2");
    const auto items = config.items(HIST);
    // Two entries of eight keys each.
    ASSERT_EQ(items.size(), 16u);
    // The key without a suffix holds the whole summary line, and the seven others hold one field
    // each. The order matters here, because items() is compared by position.
    const char* suffixes[] = {"", "_start", "_end", "_result", "_reason", "_days", "_profit", "_winrate"};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(items[i].first, QString("session_1709632800") + suffixes[i]);
    EXPECT_EQ(items[0].second, "s|2024-03-05T10:00:00|PASSED|4|11.00|60.0|ok");
    EXPECT_EQ(items[8].second, "s|2024-03-05T10:00:00.5|FAILED|4|11.00|60.0|ok");
    // The newest entry by end is the failure and the one before it is a pass, so the run is one
    // long. The field keys beside each summary line add nothing to the count.
    EXPECT_EQ(count_consecutive_fund_fails(config), 1);
}

// The count goes from the latest end time backwards and stops at the first readable entry that is
// not a failure.
TEST(FundHistory, FailuresInARowByEndTime) {
    struct Case {
        const char* name;
        // A vector of pairs and not a map, so that a case can place its entries in the section in
        // an order that differs from both their keys and their end times.
        std::vector<std::pair<const char*, const char*>> values;  // key, value in section order
        long long count;
    };
    // In the second case the failures of 4 and 3 January count, the pass of 2 January stops the
    // run, and the failure of 1 January is never reached: 2. In the unreadable case a value with
    // too few fields, an empty end, an end that is no date and the keys with a field suffix are
    // all passed over. Had session_6_end been taken for an entry, its pass on 9 January would have
    // been the newest and the count 0 instead of 1.
    const Case cases[] = {
        {"no entries", {}, 0},
        {"F F P F newest first",
         {{"session_4", "|2024-01-04T00:00:00|FAILED"}, {"session_3", "|2024-01-03T00:00:00|FAILED"},
          {"session_2", "|2024-01-02T00:00:00|PASSED"}, {"session_1", "|2024-01-01T00:00:00|FAILED"}},
         2},
        {"newest passed",
         {{"session_1", "|2024-01-01T00:00:00|FAILED"}, {"session_2", "|2024-01-02T00:00:00|PASSED"}}, 0},
        {"four failures",
         {{"session_1", "|2024-01-01T00:00:00|FAILED"}, {"session_2", "|2024-01-02T00:00:00|FAILED"},
          {"session_3", "|2024-01-03T00:00:00|FAILED"}, {"session_4", "|2024-01-04T00:00:00|FAILED"}},
         4},
        {"ordered by end, not by key",
         {{"session_9", "|2024-01-01T00:00:00|PASSED"}, {"session_1", "|2024-01-02T00:00:00|failed"}}, 1},
        {"unreadable values neither count nor end the run",
         {{"session_1", "|2024-01-01T00:00:00|PASSED"}, {"session_2", "|2024-01-02T00:00:00|FAILED"},
          {"session_3", "a|b"}, {"session_4", "||PASSED"}, {"session_5", "|later|PASSED"},
          {"session_6_end", "|2024-01-09T00:00:00|PASSED"}, {"session_7_days", "7"}},
         1},
        {"an empty result ends the run",
         {{"session_1", "|2024-01-01T00:00:00|FAILED"}, {"session_2", "|2024-01-02T00:00:00|"}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ini::IniFile config;
        // The case without entries has no section at all, so it also shows that a missing history
        // counts as no failures.
        if (!c.values.empty()) config.add_section(HIST);
        for (const auto& [key, value] : c.values) config.set(HIST, key, value);
        EXPECT_EQ(count_consecutive_fund_fails(config), c.count);
    }
}

// ---- end rules ----

TEST(FundEndRules, ReadingTruncatesRaisesAndRefuses) {
    // The two day limits are compared only when the case is readable; for the others the zeros
    // just fill the row.
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> values;
        bool readable;
        long long min_days, max_days;
    };
    // Fractions are cut and not rounded, so 4.9 days is 4 and 12.7 is 12. A minimum below one
    // becomes 1, and a deadline before the minimum is raised to it, so 4 and 2 give 4 and 4.
    // Infinite or NaN days fall back to the defaults of 4 and 30, whereas text that is no number
    // makes the whole reading fail.
    const Case cases[] = {
        {"defaults", {}, true, 4, 30},
        {"zero minimum", {{"min_trading_days", "0"}}, true, 1, 30},
        {"negative minimum", {{"min_trading_days", "-3"}}, true, 1, 30},
        {"fraction cut", {{"min_trading_days", "4.9"}, {"max_challenge_days", "12.7"}}, true, 4, 12},
        {"deadline raised to the minimum", {{"min_trading_days", "4"}, {"max_challenge_days", "2"}}, true, 4, 4},
        {"non-finite days take the fallbacks", {{"min_trading_days", "inf"}, {"max_challenge_days", "nan"}}, true, 4, 30},
        {"percent sign", {{"profit_target", "10%"}}, false, 0, 0},
        {"word", {{"consistency", "abc"}}, false, 0, 0},
        {"unreadable days", {{"max_challenge_days", "ten"}}, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ini::IniFile config;
        config.add_section(FC);
        for (const auto& [key, value] : c.values) {
            // In this ini dialect a percent sign starts an interpolation, so a literal one is
            // stored doubled and comes back single when read.
            if (QString(value).contains('%'))
                config.set(FC, key, QString(value).replace("%", "%%"));  // stored as typed: "10%"
            else
                config.set(FC, key, value);
        }
        // The caller keeps this set between readings. It remembers which bad values were already
        // told, so a setting that is read again and again is reported once.
        std::set<QString> told;
        const auto rules = read_fund_end_rules(config, told);
        ASSERT_EQ(rules.has_value(), c.readable);
        if (!rules) {
            // Each unreadable case holds exactly one bad value, hence one mark. The second reading
            // below uses the same set and must not add to it.
            EXPECT_EQ(told.size(), 1u);
            (void)read_fund_end_rules(config, told);
            EXPECT_EQ(told.size(), 1u);  // named once per value
            continue;
        }
        EXPECT_EQ(rules->min_trading_days, c.min_days);
        EXPECT_EQ(rules->max_challenge_days, c.max_days);
    }
}

TEST(FundEndRules, PassComesFirstThenTheDeadlineReasons) {
    // The reasons are texts in the interface language, which is a global setting, so it is fixed
    // before the table is compared.
    set_ui_language("vi");
    FundEndRules rules;  // 10 %, 40 %, 4 to 30 days
    struct Case {
        const char* name;
        long long days;
        double profit, consistency;
        FundEndVerdict verdict;
        const char* reason;
    };
    // The limits themselves count as met: 4 days, 10.0 profit and 40.0 consistency pass. A pass is
    // looked for before the deadline, so day 30 with good figures still passes, and the deadline
    // begins on day 30 itself, as day 29 goes on. When both profit and consistency fall short,
    // only the profit is named. NaN compares false with everything, so it neither passes nor
    // matches a specific reason and ends in the general one.
    const Case cases[] = {
        {"all at their limits", 4, 10.0, 40.0, FundEndVerdict::Passed, ""},
        {"pass on the deadline", 30, 12.0, 20.0, FundEndVerdict::Passed, ""},
        {"too few days", 3, 12.0, 20.0, FundEndVerdict::GoingOn, ""},
        {"before the deadline", 29, 5.0, 20.0, FundEndVerdict::GoingOn, ""},
        {"profit short, consistency too", 30, 5.0, 45.0, FundEndVerdict::Failed,
         "Đã giao dịch 30 ngày nhưng chưa đạt Profit Target"},
        {"consistency", 31, 12.0, 45.27, FundEndVerdict::Failed,
         "Hết thời hạn Challenge nhưng Consistency chưa đạt (45.3% > 40.0%)"},
        {"neither", 30, std::nan(""), std::nan(""), FundEndVerdict::Failed,
         "Hết thời hạn Challenge nhưng chưa hoàn thành đủ điều kiện"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FundEndDecision d = decide_fund_end(rules, c.days, c.profit, c.consistency);
        EXPECT_EQ(d.verdict, c.verdict);
        EXPECT_EQ(d.reason, QString::fromUtf8(c.reason));
    }
    set_ui_language("en");
    EXPECT_EQ(decide_fund_end(rules, 30, 1.0, 1.0).reason, "30 trading days completed without reaching the Profit Target");
    // Puts the language back for the tests that run after this one. The checks above are EXPECTs,
    // which do not leave the test, so a failed one cannot skip this line.
    set_ui_language("vi");
}

// ---- the Prague day ----

TEST(PragueDate, EuRuleAroundBothSwitchesAndAgainstTheZoneDatabase) {
    // Prague is one hour ahead of UTC in winter and two in summer, so the local date changes at
    // 23:00 UTC in winter and at 22:00 UTC in summer. 22:30 UTC is therefore the same day on 30
    // March 2024 (23:30) but the next day on 31 March (00:30).
    struct Case {
        DateTime utc;
        QDate date;
    };
    const Case cases[] = {
        {at(2025, 3, 9, 22), QDate(2025, 3, 9)},    // 23:00 in winter
        {at(2024, 3, 30, 22, 30), QDate(2024, 3, 30)},  // the evening before the spring switch
        {at(2024, 3, 31, 0, 59, 59), QDate(2024, 3, 31)},
        {at(2024, 3, 31, 22, 30), QDate(2024, 4, 1)},   // summer: 00:30 the next day
        {at(2024, 10, 26, 22, 30), QDate(2024, 10, 27)},
        {at(2024, 10, 27, 22, 30), QDate(2024, 10, 27)},  // winter again
    };
    // Both functions must agree here: the one that works out the rule itself and the one the
    // program calls for the date.
    for (const Case& c : cases) {
        EXPECT_EQ(prague_date_by_eu_rule(c.utc), c.date) << c.utc.isoformat();
        EXPECT_EQ(prague_date(c.utc), c.date) << c.utc.isoformat();
    }
    // Both switch instants, to the second, as the zone database has them.
    const QTimeZone zone("Europe/Prague");
    // Leaves the test at this point. The table above has been checked by then, so a machine
    // without zone data still tests the rule on fixed dates.
    if (!zone.isValid()) GTEST_SKIP() << "no zone database here";
    // The last Sundays of March and October at 01:00 UTC, the moment at which EU clocks change.
    // The dates in 2031 check that the Sunday is worked out and not listed for one year.
    for (const DateTime instant : {at(2024, 3, 31, 1), at(2024, 10, 27, 1), at(2031, 3, 30, 1), at(2031, 10, 26, 1)}) {
        // Offsets in seconds from the switch at 01:00 UTC. -1, 0 and 1 stand around the switch
        // itself. 75600 is 21 hours, which reaches 22:00 UTC, midnight in summer time; 79200 is 22
        // hours, which reaches 23:00 UTC, midnight in winter time. The values one less are the
        // last second of the day before.
        for (int64_t delta : {-3601, -1, 0, 1, 75599, 75600, 79199, 79200}) {
            const DateTime utc = instant.add_micros(delta * MICROS_PER_SECOND);
            const QDateTime q = QDateTime::fromMSecsSinceEpoch(utc.micros() / 1000, QTimeZone::utc()).toTimeZone(zone);
            EXPECT_EQ(prague_date_by_eu_rule(utc), q.date()) << utc.isoformat();
        }
    }
}

// ---- the window ----

struct Box {
    // What an outcome box showed, copied while it was open, so that the checks can read it after
    // the window is done with the box itself. An empty default_button means that the box had none.
    QString title, text, informative;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QString default_button;
};

class FlowWindow : public test::RecordingWindow {
public:
    using RecordingWindow::RecordingWindow;
    // Leaves a mark in the call list and answers no, so a test can tell whether and when the
    // window asked for the strict mode.
    bool _fund_challenge_strict_active() override {
        calls.push_back("strict_active");
        return false;
    }
};

class FundFlowTest : public WindowTest {
protected:
    // A new window on a settings file of its own (the one before it saved into the same folder).
    FlowWindow& make() {
        // The old window goes before the file is removed. The other way round, it could still save
        // its settings and the new window would start from them.
        window.reset();
        QFile::remove(settings_path());
        window = std::make_unique<FlowWindow>(options());
        auto& w = static_cast<FlowWindow&>(*window);
        w.settings()->ensure_section(FC);
        w.settings()->set(FC, "enabled", "True");
        w.settings()->set(FC, "package", "5,000 USD");
        w.settings()->set(FC, "created_time", "2024-03-01T09:00:00");
        // With one day as the minimum and the consistency limit at 100, a single winning trade is
        // enough to pass. The package is 5,000 USD, so a profit of 600 is 12 percent, above the
        // default target of 10.
        w.settings()->set(FC, "min_trading_days", "1");
        w.settings()->set(FC, "consistency", "100");
        w.challenge_session()->start(std::nullopt, false, {});
        // Stands in for running the box, which would wait for a click. It notes what the box shows
        // and the state of the challenge at that moment, then answers with the button whose text
        // is in `answer`.
        w.set_dialog(&WindowDialogs::exec_fund_outcome_box, [this](QMessageBox& box) -> QAbstractButton* {
            Box seen{box.windowTitle(), box.text(), box.informativeText(), box.icon(), {}, {}};
            for (QAbstractButton* b : box.buttons()) seen.buttons << b->text();
            if (box.defaultButton()) seen.default_button = box.defaultButton()->text();
            boxes.push_back(seen);
            // Read while the box is up, because the order is what matters: whether the lock was
            // already running, and whether the outcome was still being settled, before anyone
            // answered.
            locked_while_shown.push_back(window->challenge_session()->lock_counting_down());
            in_progress_while_shown.push_back(window->challenge_session()->resolving());
            if (answer.isEmpty()) return nullptr;  // Escape or the close box
            // Buttons are matched by their shown text, so `answer` must be in the current
            // interface language. A text that no button has ends in the same null answer as
            // Escape.
            for (QAbstractButton* b : box.buttons())
                if (b->text() == answer) return b;
            return nullptr;
        });
        return w;
    }
    // A challenge trade of `profit` USD closed on replay day `day` of March 2024.
    void trade(double profit, int day) {
        ClosedTradeRecord t;
        t.profit = profit;
        // The replay time of the close, which follows the given day. The real close time below is
        // the same for every trade and lies one day after the created_time set in make().
        t.close_time = at(2024, 3, day, 12);
        t.real_close_time = at(2024, 3, 2, 12);
        t.open_note = QStringLiteral("([Fund]) setup");
        // Puts the trade straight into the engine's records. No end check runs from here, so a
        // test calls check_fund_challenge_violation itself when it wants the verdict.
        test::engine_of(*window->trading_desk()).restore_trade(t);
    }
    long long history_entries() const {
        long long n = 0;
        // Of an entry's eight keys only the summary line contains bars, since a bar in the reason
        // is replaced when the entry is made. Counting values with a bar therefore counts entries
        // and not keys.
        for (const auto& [key, value] : window->settings()->items(HIST)) n += value.contains('|');
        return n;
    }

    // 05:00 on 10 March 2024, nine days after the start of the run that make() sets up. Time
    // stands still unless a test moves it.
    FixedClock clock{at(2024, 3, 10, 5)};
    ScopedClock pin{clock};
    std::vector<Box> boxes;
    std::vector<bool> locked_while_shown, in_progress_while_shown;
    // The text of the button to press in the next box. Set it before the call that opens the box,
    // as the box is answered inside that call.
    QString answer;
};

// The owner decides the end; the window's batch close holds it off through the level's switch.
TEST_F(FundFlowTest, TheWindowsBatchCloseHoldsTheEndCheckOff) {
    VavororeZiz& w = make();
    trade(600.0, 4);
    // While this is on, a trade that already meets every rule ends nothing. The same call after it
    // is switched off shows the box, so the check is only put off and the pass is not lost.
    w.level_progress().suppress_violation_check(true);
    w.check_fund_challenge_violation(600.0);
    EXPECT_TRUE(boxes.empty());
    w.level_progress().suppress_violation_check(false);
    answer = ui_text("Tiếp tục luyện tập");
    w.check_fund_challenge_violation(600.0);
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(FundFlowTest, PassIsShownOnceAndFinishSwitchesTheChallengeOff) {
    struct Case {
        const char* answer;  // "": Escape or the close box
        bool stays_on;
    };
    // Closing the box without a choice counts as finishing, not as going on.
    const Case cases[] = {{"Tiếp tục luyện tập", true}, {"Kết thúc", false}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // The window is new for each case but the fixture is not, so the boxes of the case before
        // have to go or the count below would be wrong.
        boxes.clear();
        VavororeZiz& w = make();
        trade(600.0, 4);
        answer = QString::fromUtf8(c.answer);
        w.check_fund_challenge_violation(600.0);
        ASSERT_EQ(boxes.size(), 1u);
        const Box& b = boxes[0];
        EXPECT_EQ(b.title, QString::fromUtf8("CHÚC MỪNG - HOÀN THÀNH"));
        EXPECT_EQ(b.icon, QMessageBox::Information);
        EXPECT_EQ(b.text, QString::fromUtf8("<h3>Bạn đã hoàn thành mục tiêu luyện thi quỹ!</h3>"));
        EXPECT_EQ(b.informative, QString::fromUtf8("Tất cả quy tắc đều đạt.\nBạn có muốn tiếp tục luyện tập thêm không?"));
        EXPECT_EQ(b.buttons, QStringList({QString::fromUtf8("Tiếp tục luyện tập"), QString::fromUtf8("Kết thúc")}));
        EXPECT_TRUE(in_progress_while_shown[0]);
        EXPECT_FALSE(w.challenge_session()->resolving());
        EXPECT_EQ(w.fund_challenge_on(), c.stays_on);
        EXPECT_EQ(w.settings()->get(FC, "enabled"), c.stays_on ? "True" : "False");
        EXPECT_EQ(history_entries(), 1);
        const QString line = w.settings()->items(HIST)[0].second;
        // The run's start, the pinned time as its end, one trading day, 600 on 5,000 as 12.00
        // percent, and one winner out of one trade as 100.0.
        EXPECT_TRUE(line.startsWith("2024-03-01T09:00:00|2024-03-10T05:00:00|PASSED|1|12.00|100.0|")) << line.toStdString();
        EXPECT_TRUE(line.endsWith(QString::fromUtf8("|Hoàn thành tất cả quy tắc")));
        // A later close of the same run shows and records nothing.
        w.check_fund_challenge_violation(600.0);
        // This holds for the case that goes on practising as well: the challenge is still on
        // there, but its outcome is already settled and is not told twice.
        EXPECT_EQ(boxes.size(), 1u);
        EXPECT_EQ(history_entries(), 1);
    }
}

TEST_F(FundFlowTest, FirstFailureOffersARestartOrAStop) {
    struct Case {
        const char* answer;
        bool restarted;
    };
    // As with the pass, leaving the box without a choice takes the answer that switches the
    // challenge off, although the restart is the default button.
    const Case cases[] = {{"Thi lại từ đầu", true}, {"Dừng Challenge", false}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        boxes.clear();
        VavororeZiz& w = make();
        answer = QString::fromUtf8(c.answer);
        w._handle_fund_failure("Max Loss (12.00% > 10.0%)");
        ASSERT_EQ(boxes.size(), 1u);
        const Box& b = boxes[0];
        EXPECT_EQ(b.title, "Kết quả Challenge");
        EXPECT_EQ(b.icon, QMessageBox::Warning);
        EXPECT_EQ(b.text, "<h3>Challenge thất bại</h3>");
        // make() starts from an empty history, so this failure is the first of the three that lead
        // to a lock.
        EXPECT_EQ(b.informative, QString::fromUtf8("Lý do: Max Loss (12.00% > 10.0%)\n\nChuỗi thất bại: 1/3"));
        EXPECT_EQ(b.buttons, QStringList({QString::fromUtf8("Thi lại từ đầu"), "Dừng Challenge"}));
        EXPECT_EQ(b.default_button, QString::fromUtf8("Thi lại từ đầu"));
        EXPECT_FALSE(locked_while_shown[0]);
        EXPECT_EQ(w.fund_challenge_on(), c.restarted);
        EXPECT_FALSE(w.settings()->has_option(FC, "lock_until"));
        // The box shows the reason with its percent signs, but the history line stores them as
        // "pct".
        EXPECT_TRUE(w.settings()->items(HIST)[0].second.endsWith("|Max Loss (12.00pct > 10.0pct)"));
        if (c.restarted) {
            // A restart is a new run: it starts at the current time and drops the outcome of the
            // old one. After a stop the outcome stays, as the other branch checks.
            EXPECT_EQ(w.settings()->get(FC, "created_time"), "2024-03-10T05:00:00");
            EXPECT_FALSE(w.challenge_session()->terminal_result().has_value());
        } else {
            EXPECT_EQ(w.challenge_session()->terminal_result(), QString("FAILED"));
            // The same run reported again (the next replay step) shows and records nothing.
            w.challenge_session()->start(std::nullopt, false, {});
            // Switched on again by hand, so that it is the remembered outcome that keeps the
            // second report silent and not the challenge being off.
            w.settings()->set(FC, "enabled", "True");
            w._handle_fund_failure("Daily Loss (6.00% > 5.0%)");
            EXPECT_EQ(boxes.size(), 1u);
            EXPECT_EQ(history_entries(), 1);
        }
    }
}

TEST_F(FundFlowTest, ThirdFailureInARowLocksBeforeTheBoxAndSwitchesOff) {
    VavororeZiz& w = make();
    w.settings()->ensure_section(HIST);
    // Two failures that ended on 8 and 9 March. The one reported below ends on 10 March, so it is
    // the newest and makes the run three long.
    w.settings()->set(HIST, "session_1", "|2024-03-08T10:00:00|FAILED|1|-1.00|0.0|a");
    w.settings()->set(HIST, "session_2", "|2024-03-09T10:00:00|FAILED|1|-1.00|0.0|b");
    answer = "Thi lại từ đầu";  // not offered: the only answer is "Đã hiểu"
    w._handle_fund_failure("Daily Loss (6.00% > 5.0%)");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes[0].informative,
              QString::fromUtf8("Lý do: Daily Loss (6.00% > 5.0%)\n\nChuỗi thất bại: 3 phiên.\nChallenge sẽ dừng và khóa 15 "
                                "phút trước khi có thể bắt đầu lại."));
    EXPECT_EQ(boxes[0].buttons, QStringList({QString::fromUtf8("Đã hiểu")}));
    EXPECT_EQ(boxes[0].default_button, QString::fromUtf8("Đã hiểu"));
    // The lock is already counting when the box opens, so no answer, nor closing the box, can
    // avoid it.
    EXPECT_TRUE(locked_while_shown[0]);
    EXPECT_FALSE(w.fund_challenge_on());
    // Fifteen minutes after the pinned 05:00.
    EXPECT_EQ(w.settings()->get(FC, "lock_until"), "2024-03-10T05:15:00");
    EXPECT_EQ(w.settings()->get(FC, "fail_count"), "3");
    EXPECT_EQ(w.get_consecutive_fund_fail_count(), 3);
}

TEST_F(FundFlowTest, AnErrorInAnOutcomeNeverReachesTheCloseAndKeepsTheMarks) {
    VavororeZiz& w = make();
    trade(600.0, 4);
    // Replaces the recording answer from make() with one that throws, as if showing the box had
    // failed.
    w.set_dialog(&WindowDialogs::exec_fund_outcome_box,
                 [](QMessageBox&) -> QAbstractButton* { throw Error("box broke"); });
    EXPECT_NO_THROW(w.check_fund_challenge_violation(600.0));
    EXPECT_FALSE(w.challenge_session()->resolving());
    // The outcome was marked before the box was shown, so it outlives the error. The resolving
    // flag is cleared all the same; were it left set, the challenge would look as if a box were
    // still open.
    EXPECT_EQ(w.challenge_session()->terminal_result(), QString("PASSED"));
    EXPECT_TRUE(w.fund_challenge_on());
    // The engine's own road to a failure, through its referee. It too swallows the box's error,
    // and its failure replaces the earlier pass.
    EXPECT_NO_THROW(w.engine()->challenge_referee()->breach("Max Loss (11.00% > 10.0%)"));
    EXPECT_EQ(w.challenge_session()->terminal_result(), QString("FAILED"));
    EXPECT_TRUE(w.fund_challenge_on());  // still on: the box never answered
}

TEST_F(FundFlowTest, OutcomeBoxesSpeakEnglish) {
    VavororeZiz& w = make();
    set_ui_language("en");
    trade(600.0, 4);
    // Goes on after the pass, which leaves the challenge on for the failure that follows.
    answer = "Continue Practice";
    w.check_fund_challenge_violation(600.0);
    answer = "Stop Challenge";
    // The failure has to end later than the pass just recorded. The streak is read from the newest
    // end time, so only with the failure on top does the box say 1/3.
    clock.advance_seconds(1);
    w._handle_fund_failure("Max Loss (12.00% > 10.0%)");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].title, QString::fromUtf8("CONGRATULATIONS — COMPLETED"));
    EXPECT_EQ(boxes[0].informative, "All requirements have been met.\nWould you like to continue practicing?");
    EXPECT_EQ(boxes[0].buttons, QStringList({"Continue Practice", "Finish"}));
    EXPECT_EQ(boxes[1].title, "Challenge Result");
    EXPECT_EQ(boxes[1].informative, "Reason: Max Loss (12.00% > 10.0%)\n\nFailure streak: 1/3");
    EXPECT_EQ(boxes[1].buttons, QStringList({"Restart Challenge", "Stop Challenge"}));
    EXPECT_FALSE(w.fund_challenge_on());
}

TEST_F(FundFlowTest, RealPassBoxAnswersEscapeWithFinish) {
    VavororeZiz& w = make();
    // Takes the recording answer away, so that the real message box runs its own event loop.
    w.set_dialog(&WindowDialogs::exec_fund_outcome_box, nullptr);
    trade(600.0, 4);
    // Has to be set before the check, which does not return until the box is closed. The timer
    // fires inside the box's event loop and sends it the key.
    QTimer::singleShot(50, &w, [] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(modal, &escape);
    });
    w.check_fund_challenge_violation(600.0);
    EXPECT_FALSE(w.fund_challenge_on());
}

// ---- lock ----

// The lock's answers are the owner's; the window resumes it at start-up and saves its release.
TEST_F(FundFlowTest, AStoredLockResumesAtStartUpAndItsReleaseIsSaved) {
    VavororeZiz& w = make();
    w.settings()->set(FC, "lock_until", "2024-03-10T05:05:00");
    w.settings()->set(FC, "fail_count", "3");
    // Five minutes are left from 05:00 to 05:05, yet the text says 6: the whole minutes are
    // counted and one is added, so a running lock never reads as 0 minutes.
    EXPECT_EQ(w.is_fund_challenge_locked(), std::make_pair(true, QString::fromUtf8("Đang khóa (6 phút còn lại)")));
    // The class name in the call turns virtual dispatch off, so the window's own code runs and not
    // an override in a test window.
    w.VavororeZiz::load_fund_challenge_lock_status();
    EXPECT_TRUE(w.challenge_session()->lock_counting_down());
    EXPECT_EQ(w.challenge_session()->lock_until(), at(2024, 3, 10, 5, 5));
    // Exactly the end of the lock, which already counts as over.
    clock.set_now(at(2024, 3, 10, 5, 5));
    w.update_fund_lock_countdown();
    EXPECT_FALSE(w.challenge_session()->lock_counting_down());
    // Read back from the disk and not from the window's settings, so the check fails if the
    // release was changed in memory but not saved.
    const ini::IniFile saved = ini::read_ini_file(settings_path(), ini::Dialect::settings_ini()).document;
    EXPECT_FALSE(saved.has_option(FC, "lock_until"));
    EXPECT_EQ(saved.get(FC, "fail_count"), "0");
}

TEST_F(FundFlowTest, OpenSettingsCheckBoxCountsDownAndIsGivenBack) {
    // With the fixture's still clock the countdown would show the full 15:00. Here each reading
    // comes a little later, so slightly less than fifteen minutes is left and the text is cut to
    // 14:59.
    CreepingClock creeping(at(2024, 3, 10, 5));
    ScopedClock pin_creeping(creeping);
    VavororeZiz& w = make();
    w.set_settings_dialog(make_settings_dialog(w, true));
    SettingsDialog* dialog = w.settings_dialog_handle()->dialog();
    ASSERT_NE(dialog, nullptr);
    dialog->show();
    QCheckBox* box = dialog->fund_mode_checkbox;
    ASSERT_NE(box, nullptr);
    w.start_fund_lock_countdown();
    EXPECT_EQ(box->text(), QString::fromUtf8("Bật chế độ luyện thi quỹ (ĐANG KHÓA - 14:59)"));
    EXPECT_FALSE(box->isEnabled());
    EXPECT_TRUE(w.challenge_session()->lock_counting_down());
    // Starting the countdown stores the full count of three by itself; no failure was recorded in
    // this test.
    EXPECT_EQ(w.settings()->get(FC, "fail_count"), "3");
    set_ui_language("en");
    // The update writes the whole caption anew, so it also picks up the changed language. Only
    // milliseconds have passed, hence still 14:59.
    w.update_fund_lock_countdown();
    EXPECT_EQ(box->text(), "Enable fund challenge mode (LOCKED - 14:59)");
    set_ui_language("vi");
    w.clear_fund_lock();
    EXPECT_EQ(box->text(), QString::fromUtf8("Bật chế độ luyện thi quỹ"));
    EXPECT_TRUE(box->isEnabled());
    EXPECT_FALSE(w.challenge_session()->lock_counting_down());
    dialog->hide();
}

// ---- restart and exit ----

// The capital of each package is the owner's; the window's restart locks the wallet and restarts
// the strict mode once the event loop runs.
TEST_F(FundFlowTest, RestartLocksTheWalletAndRestartsTheStrictModeLater) {
    // 22:00 UTC is 23:00 in Prague, still 9 March, while the wall clock already says 10 March. The
    // day start checked below must therefore come from the UTC clock through the Prague date.
    clock.set_utc_now(at(2024, 3, 9, 22));
    VavororeZiz& w = make();
    w.settings()->set(FC, "package", "10,000 USD");
    w.settings()->set(FC, "lock_until", "2024-03-10T05:10:00");
    // The challenge is off before the restart, so the check that it is on afterwards shows the
    // restart's own work.
    w.challenge_session()->stop();
    w.reset_fund_challenge_session();
    EXPECT_EQ(w.settings()->get(FC, "created_time"), "2024-03-10T05:00:00");
    EXPECT_TRUE(w.fund_challenge_on());
    EXPECT_EQ(w.engine()->daily_start_balance().value(), 10000.0);
    EXPECT_EQ(w.engine()->daily_start_date().value(), QDate(2024, 3, 9));
    EXPECT_FALSE(w.settings()->has_option(FC, "lock_until"));
    EXPECT_FALSE(w.wallet_button()->isEnabled());
    // Valid because make() builds a FlowWindow in every case; the cast only gives access to its
    // call list.
    auto& fw = static_cast<FlowWindow&>(w);
    // Still zero right after the restart: the strict mode waits in the event queue and is asked
    // for once events are processed.
    EXPECT_EQ(fw.count("strict_active"), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(fw.count("strict_active"), 1);
}

TEST_F(FundFlowTest, ExitSwitchesOffAndKeepsTheRunsRecords) {
    VavororeZiz& w = make();
    w.settings()->set(FC, "daily_start_balance", "5000.0");
    w.settings()->set(FC, "daily_start_date", "2024-03-09");
    w.settings()->set(FC, "locked_source", "x.parquet");
    w.settings()->set(FC, "lock_until", "2024-03-10T05:10:00");
    w.settings()->ensure_section(HIST);
    w.settings()->set(HIST, "session_1", "|2024-03-08T10:00:00|FAILED|1|-1.00|0.0|a");
    // Opens a new session in the engine, so that the exit has one to end.
    test::engine_of(*w.trading_desk()).start_fund_session();
    w.disable_fund_challenge_mode();
    EXPECT_EQ(w.settings()->get(FC, "enabled"), "False");
    EXPECT_FALSE(w.fund_challenge_on());
    // The marks that belong to the running day and its data are emptied. The start, the package,
    // the history and a lock that is still running are kept, as the checks further down show, so
    // leaving the challenge does not shorten a lock.
    EXPECT_EQ(w.settings()->get(FC, "daily_start_balance"), "");
    EXPECT_EQ(w.settings()->get(FC, "daily_start_date"), "");
    EXPECT_EQ(w.settings()->get(FC, "locked_source"), "");
    EXPECT_FALSE(w.engine()->is_new_fund_session());
    EXPECT_EQ(w.settings()->get(FC, "created_time"), "2024-03-01T09:00:00");
    EXPECT_EQ(w.settings()->get(FC, "package"), "5,000 USD");
    EXPECT_EQ(w.settings()->get(FC, "lock_until"), "2024-03-10T05:10:00");
    EXPECT_EQ(w.settings()->items(HIST).size(), 1u);
    EXPECT_TRUE(w.wallet_button()->isEnabled());
}

// The exit leaves nothing of the run in the engine: no package, the switch off, and so the day
// change of a later step writes no day start back into the section the exit emptied.
TEST_F(FundFlowTest, ExitClearsTheEnginesSwitchAndPackageSoADayChangeWritesNothingBack) {
    VavororeZiz& w = make();
    w.settings()->set(FC, "package", "10,000 USD");
    // Carries the package from the settings into the engine. The two ASSERTs make sure it arrived,
    // since otherwise the checks after the exit would hold without the exit doing anything.
    w.load_fund_challenge_config();
    TradingSystem& engine = test::engine_of(*w.trading_desk());
    ASSERT_TRUE(engine.fund_challenge_enabled());
    ASSERT_EQ(engine.fund_challenge_package().value(), QStringLiteral("10,000 USD"));
    w.disable_fund_challenge_mode();
    EXPECT_FALSE(engine.fund_challenge_enabled());
    EXPECT_FALSE(engine.fund_challenge_package().has_value());
    // The next replay day, as the step's referee rolls it.
    engine._roll_fund_day_start(10000.0, 9950.0, QDate(2024, 3, 11));
    EXPECT_EQ(w.settings()->get(FC, "daily_start_balance"), "");
    EXPECT_EQ(w.settings()->get(FC, "daily_start_date"), "");
}

// The practice centre's switch reaches the owner through the window's host: refused while a
// practice position is open, which leaves the challenge off.
TEST_F(FundFlowTest, ThePracticeCentresSwitchReachesTheOwner) {
    VavororeZiz& w = make();
    const std::unique_ptr<TrainingHubHost> host = make_window_training_hub_host(w);
    // make() starts with the challenge on, so this first puts it off. The refusal below can then
    // be told from a switch that was on all along.
    EXPECT_TRUE(host->set_fund_challenge_state(false, false, {}).ok);
    EXPECT_FALSE(w.fund_challenge_on());
    EXPECT_EQ(w.settings()->get(FC, "enabled"), "False");
    test::restore_open_position(test::engine_of(*w.trading_desk()), QStringLiteral("p1"));
    const ActionResult refused = host->set_fund_challenge_state(true, true, {{"package", "10,000 USD"}});
    EXPECT_FALSE(refused.ok);
    EXPECT_FALSE(w.fund_challenge_on());
    // A refused switch leaves the settings alone too: the package from the request is not stored.
    EXPECT_EQ(w.settings()->get(FC, "package"), "5,000 USD");
    // Closes the way that was blocked: with no open position left, the very same request is
    // accepted and starts a new session.
    w.trading_desk()->replace_positions({});
    EXPECT_TRUE(host->set_fund_challenge_state(true, true, {{"package", "10,000 USD"}}).ok);
    EXPECT_TRUE(w.fund_challenge_on());
    EXPECT_EQ(w.settings()->get(FC, "package"), "10,000 USD");
    EXPECT_TRUE(w.engine()->is_new_fund_session());
}

// ---- wallet ----

TEST_F(FundFlowTest, WalletLockedInTheChallengeAndByTheDepositLockOutside) {
    VavororeZiz& w = make();
    struct Case {
        const char* name;
        bool challenge;
        std::optional<DateTime> deposit_lock_until;
        bool enabled;
        const char* tooltip;
    };
    // The clock stands at 05:00. A deposit lock until 06:00 keeps the wallet shut, and one that
    // ends at 05:00 is already over. The special tooltip belongs to the challenge alone; a deposit
    // lock disables the button but leaves the usual text.
    const Case cases[] = {
        {"challenge on", true, std::nullopt, false,
         "Ví bị khóa trong thời gian luyện thi quỹ. Bấm thanh Challenge phía trên để xem tiến độ."},
        {"off, no lock", false, std::nullopt, true, "Quản lý vốn"},
        {"off, margin call ahead", false, at(2024, 3, 10, 6), false, "Quản lý vốn"},
        {"off, lock ending now", false, at(2024, 3, 10, 5), true, "Quản lý vốn"},
    };
    // One window serves all the rows, so each row sets both the challenge and the deposit lock and
    // takes nothing over from the row before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.challenge)
            w.challenge_session()->start(std::nullopt, false, {});
        else
            w.challenge_session()->stop();
        test::engine_of(*w.trading_desk()).deposit_lock_until = c.deposit_lock_until;
        // Set in every row, also where there is no lock, which shows that a reason without an end
        // time does not shut the wallet.
        test::engine_of(*w.trading_desk()).deposit_lock_reason = QStringLiteral("margin_call");
        // The lock was written straight into the engine, so the button has to be told to read the
        // state again.
        w.update_fund_challenge_icon();
        EXPECT_EQ(w.wallet_button()->isEnabled(), c.enabled);
        EXPECT_EQ(w.wallet_button()->toolTip(), QString::fromUtf8(c.tooltip));
        EXPECT_EQ(w.wallet_button()->menu(), w.wallet_actions());
        EXPECT_EQ(w.wallet_button()->popupMode(), QToolButton::InstantPopup);
        EXPECT_FALSE(w.wallet_button()->icon().isNull());
        EXPECT_EQ(w.wallet_button()->iconSize(), QSize(20, 20));
        EXPECT_EQ(w.wallet_button()->text(), "");
    }
}

}  // namespace
}  // namespace tessaro
