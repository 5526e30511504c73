// The main window's start-up mission (the post-start notices, the scheduling, the popup) and its
// usage session (the trade hooks, the baselines, the exit review and the journal it writes).

#include "chart_window_fixtures.h"

#include "app/usage_journal/usage_journal.h"
#include "trading/currency_converter.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace tessaro::test {
namespace {

// Replaces the dialogs of the start-up path with recorders, so a test can check which steps ran
// and in what order without a dialog opening. The scheduler is the exception: it is recorded and
// then really runs, because its retries and timer are part of what is tested.
class MissionWindow : public ChartsWindow {
public:
    using ChartsWindow::ChartsWindow;
    // One entry for each recorded step, in call order. mission_window() empties it before handing
    // the window over, so steps taken during construction or while the chart is made do not count.
    std::vector<QString> calls;
    bool survey = true;
    // The answer offer_updated_guide() gives. With true the post-start sequence stops at the guide
    // and does not go on to the scheduler.
    bool accept_guide = false;
    // No value stands for a window that has no level figures; _level_mission_rows() then returns
    // no rows.
    std::optional<LevelSnapshot> snapshot;

    bool _is_survey_completed() override { return survey; }
    void show_initial_welcome() override { calls.push_back("welcome"); }
    bool offer_updated_guide() override {
        calls.push_back("guide");
        return accept_guide;
    }
    // The entry is added before the base class runs, so a retry that the base sets up shows as a
    // further "schedule". The qualified call is needed: an unqualified one would come back to this
    // override without end.
    void _schedule_startup_mission_if_ready() override {
        calls.push_back("schedule");
        VavororeZiz::_schedule_startup_mission_if_ready();
    }
    // Keeps the profile and level as they are passed, after any conversion the caller made, so the
    // test can check that conversion in one string.
    void _show_level_story_dialog(const QString& profile, long long level) override {
        calls.push_back(QStringLiteral("story:%1:%2").arg(profile).arg(level));
    }
    std::optional<LevelSnapshot> _current_level_snapshot() override { return snapshot; }
};

// What a shown dialog held: its title and the texts of its labels and buttons.
struct Shown {
    QString title;
    int min_width = 0;
    int max_width = 0;
    QStringList labels;
    QStringList buttons;
    bool mnemonic_free = true;  // no button text turns a lone "&" into a shortcut
};
// Copies everything out while the dialog exists, since the caller's dialog may be gone when the
// test looks. A button text "A && B" is stored as "A & B", as a user sees it. For the shortcut
// check the pairs are removed entirely, so an "&" that is still there is a lone one: "A && B"
// keeps mnemonic_free true, "A & B" makes it false.
Shown read_dialog(QDialog& d) {
    Shown s{d.windowTitle(), d.minimumWidth(), d.maximumWidth(), {}, {}};
    for (QLabel* l : d.findChildren<QLabel*>()) s.labels << l->text();
    for (QPushButton* b : d.findChildren<QPushButton*>()) {
        s.buttons << QString(b->text()).replace("&&", "&");
        s.mnemonic_free = s.mnemonic_free && !QString(b->text()).replace("&&", "").contains('&');
    }
    return s;
}

class MissionTest : public ChartWindowTest {
protected:
    // Each call builds a new window and then destroys the one held before, so a reference from an
    // earlier call must not be used afterwards. The window reads settings.ini while it is made, so
    // a test writes its settings before calling this.
    MissionWindow& mission_window(bool with_chart = false) {
        charts_window = std::make_unique<MissionWindow>(options());
        auto& w = static_cast<MissionWindow&>(*charts_window);
        // Answers for the popup at once instead of running it modally; a real exec() would block
        // the test until somebody closed the dialog.
        w.set_dialog(&WindowDialogs::exec_startup_mission, [this](QDialog& d) {
            popups.push_back(read_dialog(d));
            return int(QDialog::Accepted);
        });
        // The constructor's own post-start run stays out of the way, even when a slow machine
        // reaches its timer while the chart below is made.
        w.set_post_startup_started(true);
        // Without a chart the scheduler does not arm its timer, so only the tests that expect the
        // popup to be scheduled or checked against the screen pay for loading data.
        if (with_chart) {
            load(w, two_days());
            set_start(w, at(2024, 3, 5, 12));
            w.add_new_chart();
            flush();
        }
        w.calls.clear();
        return w;
    }
    // Writes the text as it is, with no check that it is a proper journal, so tests can also put
    // in entries with missing or unreadable fields. The folder is made first because a fresh
    // working folder may not have it.
    void write_journal(const std::string& text) {
        QDir().mkpath(working() + "/user");
        write_file(working() + "/user/usage_sessions.v1.json", text);
    }
    std::vector<Shown> popups;
};

TEST_F(MissionTest, PostStartSequenceOffersTheGuideOnlyWhenDue) {
    struct Case {
        const char* name;
        bool survey;
        const char* settings;
        bool accept;
        std::vector<QString> calls;
    };
    // The rows behave as for a guide of version 3. Finished at 3, or already offered at 3, means
    // no new offer; 2 in both keys means one. A version that is not a number skips the offer but
    // must not stop the scheduling.
    const Case cases[] = {
        {"survey not completed", false, "", false, {"welcome"}},
        {"no guide keys", true, "", false, {"guide", "schedule"}},
        {"guide done", true, "has_shown_guide = True\nguide_version = 3\nguide_prompt_version = 0\n", false, {"schedule"}},
        {"already offered", true, "has_shown_guide = False\nguide_prompt_version = 3\n", false, {"schedule"}},
        {"older guide", true, "has_shown_guide = True\nguide_version = 2\nguide_prompt_version = 2\n", false,
         {"guide", "schedule"}},
        {"accepted tour arms nothing", true, "", true, {"guide"}},
        {"unreadable keys still schedule", true, "guide_version = x\n", false, {"schedule"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_settings(QString("[Settings]\n") + c.settings);
        MissionWindow& w = mission_window();
        w.survey = c.survey;
        w.accept_guide = c.accept;
        // mission_window() has set this flag to hold back the constructor's own run. It has to be
        // lowered here or the direct call below would count as a second run and do nothing.
        w.set_post_startup_started(false);
        w._run_post_startup_sequence();
        w._run_post_startup_sequence();  // once per run
        EXPECT_EQ(w.calls, c.calls);
        // The notices count as done on every path, also when the welcome was shown or the guide
        // accepted. Those two paths just leave the scheduling out.
        EXPECT_TRUE(w.startup_notices_done());
        EXPECT_FALSE(w.startup_mission_armed());  // no chart
    }
}

TEST_F(MissionTest, SchedulerWaitsForTheRevealArmsOneTimerAndShowsOnce) {
    MissionWindow& w = mission_window(true);
    w.set_startup_notices_done(true);
    // While the intro is not revealed the scheduler may only try again later. The property sits on
    // the application object, not on the window, so the test sets it explicitly in both
    // directions.
    qApp->setProperty(APP_INTRO_REVEALED_PROPERTY, false);
    w._schedule_startup_mission_if_ready();
    w._schedule_startup_mission_if_ready();
    EXPECT_FALSE(w.startup_mission_armed());
    qApp->setProperty(APP_INTRO_REVEALED_PROPERTY, true);
    run_events_for(300);  // both retries ran: only the first armed the show timer
    EXPECT_TRUE(w.startup_mission_armed());
    // Two direct calls and one retry from each make 4. A larger count would mean that the retries
    // go on after the timer was armed.
    EXPECT_EQ(std::count(w.calls.begin(), w.calls.end(), "schedule"), 4);
    // The armed flag falls when the timer fires, so it is checked again after the popup. The ten
    // seconds are only an upper bound for slow machines; the wait ends with the first popup.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !popups.empty(); }, 10000));
    EXPECT_FALSE(w.startup_mission_armed());
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].title, QString::fromUtf8("Bắt đầu phiên luyện tập"));
    EXPECT_TRUE(w.startup_mission_shown());
    // Once the popup has been shown, a further call arms nothing: the mission appears once for
    // each window.
    w._schedule_startup_mission_if_ready();
    EXPECT_FALSE(w.startup_mission_armed());
}

TEST_F(MissionTest, VisibleMessageBoxOrModalBlocksTheScreenCheck) {
    MissionWindow& w = mission_window(true);
    w.set_startup_notices_done(true);
    // Shown with show() rather than exec(), so the test keeps control while the box is visible.
    // The box has no tie to the window, which means the check has to look beyond the window's own
    // children.
    QMessageBox box(QMessageBox::Information, "t", "m");
    box.show();
    // Calls the check directly, without the timer. A blocked check must leave the shown flag down,
    // or the later call on a clear screen would have nothing left to show.
    w._show_startup_mission_when_clear();
    EXPECT_FALSE(w.startup_mission_shown());
    box.hide();
    // This dialog is never shown; only its address matters, as the answer of the modal widget
    // query below.
    QDialog modal;
    w.set_dialog(&WindowDialogs::active_modal_widget, [&] { return static_cast<QWidget*>(&modal); });
    w._show_startup_mission_when_clear();
    EXPECT_FALSE(w.startup_mission_shown());
    // The window itself does not block.
    w.set_dialog(&WindowDialogs::active_modal_widget, [&] { return static_cast<QWidget*>(&w); });
    w._show_startup_mission_when_clear();
    EXPECT_TRUE(w.startup_mission_shown());
    EXPECT_EQ(popups.size(), 1u);
}

TEST_F(MissionTest, LevelModeHandsOverToTheStoryAfterTheBaseline) {
    MissionWindow& w = mission_window();
    w.level_progress().restore_training_on(true);
    put_level(w, 0);
    // An empty profile is the case under test: the story is expected under the name FOUNDATION.
    w.level_progress().set_profile(QString());
    LevelSnapshot snap;
    snap.percent = 57;
    snap.level = 0;
    w.snapshot = snap;
    w.show_startup_mission_popup();
    w.show_startup_mission_popup();
    // The snapshot's level 0 is passed on as 1, both to the story and to the session baseline. The
    // second call adds no entry, so the handover is also made once only.
    EXPECT_EQ(w.calls, std::vector<QString>{"story:FOUNDATION:1"});
    EXPECT_TRUE(popups.empty());
    EXPECT_EQ(w.session_level_start_percent(), 57.0);
    EXPECT_EQ(w.session_level_start_level(), 1);
    EXPECT_FALSE(w.session_used_level());  // the popup takes a baseline without marking use
}

TEST_F(MissionTest, ChallengeCardShowsTheFiguresAgainstTheLimits) {
    // The package name holds markup on purpose. It must appear letter for letter in the label,
    // which the last part of the test checks through the label's text format.
    write_settings("[FundChallenge]\nenabled = True\npackage = 5000 <b>USD</b>\nprofit_target = 10\ndaily_loss = 5\n"
                   "max_drawdown = 10\nconsistency = 40\ncreated_time = 2024-03-01T08:00:00\n");
    for (const char* language : {"vi", "en"}) {
        popups.clear();
        MissionWindow& w = mission_window();
        set_ui_language(language);  // after the window, which takes the language of settings.ini
        w.show_startup_mission_popup();
        ASSERT_EQ(popups.size(), 1u);
        const Shown& s = popups[0];
        const bool en = QString(language) == "en";
        EXPECT_EQ(s.title, en ? "Start Practice Session" : QString::fromUtf8("Bắt đầu phiên luyện tập"));
        EXPECT_EQ(s.min_width, 650);
        EXPECT_EQ(s.max_width, 760);
        EXPECT_TRUE(s.labels.contains(en ? "CHALLENGE IN PROGRESS" : QString::fromUtf8("CHALLENGE ĐANG TIẾP TỤC")));
        EXPECT_TRUE(s.labels.contains(QString::fromUtf8("5000 <b>USD</b>") +
                                      (en ? QString::fromUtf8(" · Continue under the current Challenge rules.")
                                          : QString::fromUtf8(" · Hãy tiếp tục đúng các giới hạn của Challenge hiện tại."))));
        // With no trades the profit stands at +0.00% against the target of 10, and the other three
        // values are the limits from the settings, marked with ≤. The last one is the trade count
        // with its win rate.
        for (const char* value : {"+0.00% / 10.00%", "≤ 5.00%", "≤ 10.00%", "≤ 40.00%", "0 · WR 0.0%"})
            EXPECT_TRUE(s.labels.contains(QString::fromUtf8(value))) << value;
        EXPECT_EQ(s.buttons, QStringList{en ? "CONTINUE CHALLENGE" : QString::fromUtf8("TIẾP TỤC CHALLENGE")});
        // Showing the card also takes the challenge baseline: the profit at this moment, and
        // created_time as the identity of the challenge.
        EXPECT_EQ(w.session_challenge_start_profit_pct(), 0.0);
        EXPECT_EQ(w.session_challenge_start_id(), "2024-03-01T08:00:00");
    }
    set_ui_language("vi");
    // The package from settings.ini is shown as plain text, never as markup.
    int package_labels = 0;
    bool all_plain = true;
    MissionWindow& w = mission_window();
    // Replaces the recorder from mission_window(), because read_dialog() keeps only texts and this
    // check needs the format of the label itself.
    w.set_dialog(&WindowDialogs::exec_startup_mission, [&](QDialog& d) {
        for (QLabel* l : d.findChildren<QLabel*>()) {
            if (!l->text().startsWith("5000")) continue;
            ++package_labels;
            all_plain = all_plain && l->textFormat() == Qt::PlainText;
        }
        return int(QDialog::Accepted);
    });
    w.show_startup_mission_popup();
    // Guards the check after it: all_plain starts as true and would stay so if no label began with
    // "5000".
    EXPECT_EQ(package_labels, 1);
    EXPECT_TRUE(all_plain);
}

TEST_F(MissionTest, FreeCardShowsThePreviousSessionOnlyWhenThereIsOne) {
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds, shown as "1h 02m": the seconds are dropped
    // and the minutes padded to two digits. With a single entry the total time is the same.
    write_journal(R"({"sessions":[{"duration_seconds":3725,"trades":0}]})");
    MissionWindow& w = mission_window();
    w.set_practice_mode(QString::fromUtf8("Dễ"));  // reaction training takes the same card
    w.show_startup_mission_popup();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_TRUE(popups[0].labels.contains(QString::fromUtf8("Phiên trước: 1h 02m · 0 lệnh · WR 0.0%")));
    EXPECT_TRUE(popups[0].labels.contains(QString::fromUtf8("Tổng thời gian đã ghi nhận: 1h 02m · Toàn lịch sử: 0 lệnh")));
    EXPECT_TRUE(popups[0].labels.contains(QString::fromUtf8("Bạn đang ở chế độ luyện tập tự do.")));
    EXPECT_EQ(popups[0].buttons, QStringList{QString::fromUtf8("BẮT ĐẦU PHIÊN TỰ DO")});
    // The free card has no progress to compare with at the end, so neither the level nor the
    // challenge baseline is taken.
    EXPECT_FALSE(w.session_level_start_percent());
    EXPECT_FALSE(w.session_challenge_start_profit_pct());

    // The previous run counts the trades it closed, as the win rate beside it does (a run that
    // opened one order and closed three trades shows 3); the journey counts orders, the journal's
    // runs in the total.
    const struct {
        const char* language;
        const char* journal;
        const char* previous;
        const char* totals;
    } rows[] = {
        {"vi", R"({"sessions":[{"duration_seconds":60,"trades":1,"orders_opened":1,"win_rate":0.0}]})",
         "Phiên trước: 1m · 1 lệnh · WR 0.0%", "Tổng thời gian đã ghi nhận: 1m · Toàn lịch sử: 1 lệnh"},
        {"vi", R"({"sessions":[{"duration_seconds":60,"trades":2},{"duration_seconds":60,"trades":1,"orders_opened":3}]})",
         "Phiên trước: 1m · 1 lệnh · WR 0.0%", "Tổng thời gian đã ghi nhận: 2m · Toàn lịch sử: 5 lệnh"},
        {"vi", R"({"sessions":[{"duration_seconds":240,"trades":3,"orders_opened":1,"win_rate":66.66666666666667}]})",
         "Phiên trước: 4m · 3 lệnh · WR 66.7%", "Tổng thời gian đã ghi nhận: 4m · Toàn lịch sử: 1 lệnh"},
        {"en", R"({"sessions":[{"duration_seconds":240,"trades":3,"orders_opened":1,"win_rate":66.66666666666667}]})",
         "Previous session: 4m · 3 trades · WR 66.7%", "Recorded time: 4m · All-time orders: 1"},
    };
    // In the second row the last entry has trades 1 and orders_opened 3, so the previous run shows
    // 1. The first entry has no orders_opened and counts with its trades, 2, which makes the total
    // 2 + 3 = 5.
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.language) + " " + row.journal);
        write_journal(row.journal);
        popups.clear();
        MissionWindow& again = mission_window();
        set_ui_language(row.language);  // after the window, which takes the language of settings.ini
        again.show_startup_mission_popup();
        ASSERT_EQ(popups.size(), 1u);
        EXPECT_TRUE(popups[0].labels.contains(QString::fromUtf8(row.previous))) << popups[0].labels.join('|').toStdString();
        EXPECT_TRUE(popups[0].labels.contains(QString::fromUtf8(row.totals))) << popups[0].labels.join('|').toStdString();
    }
    set_ui_language("vi");

    // With no journal the whole line about the previous session has to be left out, rather than
    // shown with zeros.
    QFile::remove(working() + "/user/usage_sessions.v1.json");
    popups.clear();
    MissionWindow& first = mission_window();
    first.show_startup_mission_popup();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_FALSE(popups[0].labels.join('|').contains(QString::fromUtf8("Phiên trước")));
}

TEST_F(MissionTest, TradeHooksStampCountAndTakeBaselinesOnce) {
    MissionWindow& w = mission_window();
    EXPECT_EQ(w.app_session_id().size(), 32);
    EXPECT_EQ(w.app_session_id(), w.app_session_id().toLower());
    PositionRecord pos;
    // An empty string is a tag that is present, unlike the untouched record used further down,
    // which has none and takes the window's current mode.
    pos.practice_mode = QString();
    w._register_session_trade_open(pos);  // "" counts as free
    EXPECT_EQ(w.session_trade_open_count(), 1);
    EXPECT_FALSE(w.session_used_level());

    w._register_session_trade_open(PositionRecord{});  // no tag: the current mode, here free
    w.level_progress().restore_training_on(true);
    LevelSnapshot snap;
    snap.percent = 40;
    snap.level = 3;
    w.snapshot = snap;
    pos.practice_mode = QStringLiteral("level");
    w._register_session_trade_open(pos);
    EXPECT_TRUE(w.session_used_level());
    EXPECT_EQ(w.session_level_start_percent(), 40.0);
    // The snapshot moves on from 40 to 90 before the second level trade. The baseline must stay
    // where the session began, or progress would be measured from the latest trade.
    w.snapshot->percent = 90;
    w._register_session_trade_open(pos);
    EXPECT_EQ(w.session_level_start_percent(), 40.0);  // never replaced

    // Training is switched off between open and close, so the mode at the open ("level") and the
    // mode at the close ("free") differ and the stamp can be told from a copy.
    w.level_progress().restore_training_on(false);
    ClosedTradeRecord trade;
    trade.practice_mode = QStringLiteral("level");
    trade.session_id = QStringLiteral("an earlier run");
    trade.profit = 4.0;
    w._register_session_trade_close(trade);
    // The hook writes into the record it is given. The session of the close is this run's id,
    // although the trade was opened in an earlier one.
    EXPECT_EQ(trade.close_session_id.value_or(""), w.app_session_id());
    EXPECT_EQ(trade.close_practice_mode.value_or(""), "free");
    trade.profit = 100.0;  // the copy does not follow the history record
    ASSERT_EQ(w.session_closed_trades().size(), 1u);
    EXPECT_EQ(w.session_closed_trades()[0].profit, 4.0);
    // Four opens were registered. The close does not add to this count.
    EXPECT_EQ(w.session_trade_open_count(), 4);
}

TEST_F(MissionTest, ChallengeBaselineWithoutSectionKeepsAnEmptyId) {
    MissionWindow& w = mission_window();
    // The settings hold no challenge section here. The baseline still has to exist, with profit 0
    // and an empty id; that is different from no baseline, which would be an optional without a
    // value.
    w._mark_session_mode_activity("challenge");
    EXPECT_TRUE(w.session_used_challenge());
    EXPECT_EQ(w.session_challenge_start_profit_pct(), 0.0);
    EXPECT_EQ(w.session_challenge_start_id(), "");
    // Neither name may mark the level mode as used.
    w._mark_session_mode_activity("reaction");
    w._mark_session_mode_activity("");
    EXPECT_FALSE(w.session_used_level());
}

TEST_F(MissionTest, ExitReviewCancelKeepsTheWindowAndSavesNothing) {
    MissionWindow& w = mission_window();
    Shown shown;
    w.set_dialog(&WindowDialogs::exec_exit_review, [&](QDialog& d) {
        shown = read_dialog(d);
        return int(QDialog::Rejected);
    });
    // A QEvent starts out accepted, so the refusal checked below has to come from closeEvent()
    // itself.
    QCloseEvent event;
    w.closeEvent(&event);
    EXPECT_FALSE(event.isAccepted());
    EXPECT_FALSE(w.closing());
    EXPECT_FALSE(QFile::exists(working() + "/user/usage_sessions.v1.json"));
    EXPECT_EQ(shown.title, QString::fromUtf8("Tổng kết phiên"));
    EXPECT_TRUE(shown.labels.contains(QString::fromUtf8("TỔNG KẾT NHANH")));
    EXPECT_TRUE(shown.labels.contains(QString::fromUtf8("—")));  // no trades: no win rate
    EXPECT_EQ(shown.buttons, (QStringList{QString::fromUtf8("QUAY LẠI LUYỆN"), QString::fromUtf8("LƯU & THOÁT")}));
    EXPECT_TRUE(shown.mnemonic_free);
    EXPECT_FALSE(shown.labels.join('|').contains("Replay"));
    // There is no journal in this test, so there is nothing to average. The next test has one and
    // expects the line.
    EXPECT_FALSE(shown.labels.join('|').contains(QString::fromUtf8("Trung bình")));
}

TEST_F(MissionTest, ExitReviewConfirmRecordsTheRunAsItStandsAtTheConfirmation) {
    // Entries the review cannot read as numbers count as 0 and are written back unchanged.
    write_journal(R"({"sessions":["x",{"trades":"abc","win_rate":50.0}]})");
    MissionWindow& w = mission_window();
    w.set_practice_mode(QString::fromUtf8("Dễ"));
    Shown shown;
    // The trade is closed after the dialog's texts were built and before the answer is given. The
    // saved entry must include it, so the figures have to be gathered again after the
    // confirmation.
    w.set_dialog(&WindowDialogs::exec_exit_review, [&](QDialog& d) {
        shown = read_dialog(d);
        ClosedTradeRecord late;  // closed while the review was open
        late.profit = 2.5;
        w._register_session_trade_close(late);
        return int(QDialog::Accepted);
    });
    QCloseEvent event;
    w.closeEvent(&event);
    EXPECT_TRUE(event.isAccepted());
    // Leaving cancels the running reaction training, which shows in the practice mode going back
    // to the normal one.
    EXPECT_EQ(w.practice_mode(), QString::fromUtf8("Bình thường"));
    EXPECT_TRUE(shown.buttons.contains(QString::fromUtf8("THOÁT · HỦY PHIÊN")));
    EXPECT_TRUE(shown.labels.join('|').contains(QString::fromUtf8("⚠  Thoát ứng dụng sẽ hủy phiên luyện phản xạ đang dở.")));
    EXPECT_TRUE(shown.labels.join('|').contains(QString::fromUtf8("Trung bình: 0.0 lệnh · WR 0.0% · ") +
                                                w.currency_converter()->format(0.0, {}, true)));

    const auto entries = load_usage_journal(working() + "/user/usage_sessions.v1.json", at(2024, 3, 5));
    ASSERT_EQ(entries.size(), 3u);
    // Entries come back as raw JSON text, so this compares the spelling and key order of the old
    // entries too, not just their values.
    EXPECT_EQ(entries[0], "\"x\"");
    EXPECT_EQ(entries[1], R"({"trades":"abc","win_rate":50.0})");
    const UsageEntryFigures stored = read_usage_entry(entries[2]);
    EXPECT_EQ(stored.session_id, w.app_session_id());
    EXPECT_EQ(stored.trades, 1.0);
    EXPECT_EQ(stored.profit, 2.5);
}

TEST_F(MissionTest, LevelMissionRowsFromTheSnapshot) {
    MissionWindow& w = mission_window();
    EXPECT_TRUE(w._level_mission_rows().rows.empty());
    LevelSnapshot snap;
    snap.percent = 57;
    // Seven conditions, with the met flag true for even i, the current value i and the target 5.
    // Only the first six may become rows.
    for (int i = 0; i < 7; ++i) snap.conditions.push_back({"min_trades", i % 2 == 0, double(i), 5.0});
    w.snapshot = snap;
    const auto rows = w._level_mission_rows();
    ASSERT_EQ(rows.rows.size(), 6u);
    EXPECT_EQ(rows.rows[5].value, "5 / 5");
    // Row 5 reads "5 / 5" and is still not met: the flag is taken from the snapshot (5 is odd, so
    // false) and is not worked out again from the two numbers.
    EXPECT_FALSE(rows.rows[5].ok);
    EXPECT_EQ(rows.percent, 57);
}

}  // namespace
}  // namespace tessaro::test
