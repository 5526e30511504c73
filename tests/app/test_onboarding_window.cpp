// Onboarding on the main window: the completion rule, the welcome box and what applying a
// finished survey does to the settings, the level path and the trading engine.

#include "chart_window_fixtures.h"

#include "app/onboarding/user_survey_dialog.h"
#include "platform/ini/ini_text.h"
#include "trading/trading_system.h"
#include "training/level_requirements.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <cmath>

namespace tessaro::test {
namespace {

// Checks how the main window decides that the survey is done, what applying a finished survey
// changes, and what a start on a rejected settings file keeps. This class overrides four steps of
// applying a result so that they only log themselves in `calls`, which lets a test compare what
// ran and in what order. finished_survey clicks through a real dialog, and
// show_profile_result_popup applies its result to the window, whose level progress, engine and
// stored settings are then compared. Tests that need particular settings write them before
// building the window, and functions given to set_dialog answer the boxes.
class OnboardingWindow : public ChartsWindow {
public:
    using ChartsWindow::ChartsWindow;
    std::vector<QString> calls;
    // None of the four overrides calls the base, so the icon, speed limits and restrictions stay
    // untouched in these tests; only the request for them can be checked.
    void update_level_icon() override { calls.push_back("update_level_icon"); }
    void apply_speed_restrictions(bool) override { calls.push_back("apply_speed_restrictions"); }
    void apply_user_restrictions() override { calls.push_back("apply_user_restrictions"); }
    void _show_survey_roadmap_story(const QString& profile, long long level) override {
        // Profile and level go into the entry, for example "story:PRO:6", so one comparison covers
        // the arguments as well as the call.
        calls.push_back(QStringLiteral("story:%1:%2").arg(profile).arg(level));
    }
};

// Each letter picks a button by its position on the page shown: 'A' is index 0, so "BDABC" clicks
// 1, 3, 0, 1, 2. The current page is looked up again for every letter because a click may have
// changed it. With `with_recommendations` false the result carries empty recommendations, which
// FundingFiguresReachTheEngine needs.
UserSurveyResult finished_survey(const QString& letters, bool with_recommendations = true) {
    UserSurveyDialog dialog;
    for (const QChar letter : letters) {
        const auto buttons = dialog.stack->currentWidget()->findChildren<QPushButton*>();
        buttons.at(letter.unicode() - 'A')->click();
    }
    ProfileResponses responses = dialog.get_risk_responses();
    ProfileResponses rec = dialog.calculate_recommendations(responses);
    return {dialog.answers, responses, with_recommendations ? rec : ProfileResponses{}};
}

class OnboardingTest : public ChartWindowTest {
protected:
    OnboardingWindow& onboarding_window() {
        // The new window is built before the assignment destroys the one held until then, so a
        // reference from an earlier round of a loop dangles after this call.
        charts_window = std::make_unique<OnboardingWindow>(options());
        auto& w = static_cast<OnboardingWindow&>(*charts_window);
        w.calls.clear();
        return w;
    }
    // Reads the file on disk, not the window's settings in memory, so a check through it proves
    // that the value was saved.
    static ini::IniFile stored(const QString& path) { return ini::read_ini_file(path, ini::Dialect{}).document; }
};

TEST_F(OnboardingTest, CompletionRule) {
    // An explicit False wins over stored answers, while "maybe" beside the same answers does not
    // block completion. Where the data is the word null, padded with spaces, has_shown_guide
    // decides: False gives not completed, True gives completed. The last two rows have no
    // survey_data at all and still count as completed.
    const std::pair<const char*, bool> cases[] = {
        {"[User]\nsurvey_completed = False\nsurvey_data = {\"Q1\": \"A\"}\n", false},
        {"[User]\nsurvey_completed = maybe\nsurvey_data = {\"Q1\": \"A\"}\n", true},
        {"[User]\nsurvey_data =  null \n[Settings]\nhas_shown_guide = False\n", false},
        {"[User]\nsurvey_data =  null \n[Settings]\nhas_shown_guide = True\n", true},
        {"[Settings]\nhas_shown_guide = True\n", true},
        {"[User]\nsurvey_completed = yes\n", true},
    };
    for (const auto& [settings, completed] : cases) {
        write_settings(QString::fromUtf8(settings));
        OnboardingWindow& w = onboarding_window();
        EXPECT_EQ(w._is_survey_completed(), completed) << settings;
    }
}

TEST_F(OnboardingTest, WelcomeBoxHasOneButtonAndAlwaysOpensTheSurvey) {
    // The box is left once by its button and once by Escape; both ways must lead to exactly one
    // survey.
    for (const bool escape : {false, true}) {
        OnboardingWindow& w = onboarding_window();
        QString title, text;
        QStringList buttons;
        w.set_dialog(&WindowDialogs::exec_welcome_box, [&](QMessageBox& box) {
            title = box.windowTitle();
            text = box.text();
            for (QAbstractButton* b : box.buttons()) buttons << b->text();
            EXPECT_EQ(box.defaultButton(), box.buttons().value(0));
            // The function runs in place of the box's own modal loop, so the box has to be shown
            // here before a key is sent to it.
            box.show();
            if (escape) QTest::keyClick(&box, Qt::Key_Escape);
            else box.buttons().value(0)->click();
        });
        int surveys = 0;
        // The comma expression counts the call and then returns Rejected, so the survey ends
        // without a result to apply.
        w.set_dialog(&WindowDialogs::exec_survey, [&](UserSurveyDialog&) { return ++surveys, int(QDialog::Rejected); });
        w.show_initial_welcome();
        EXPECT_EQ(title, QStringLiteral("Chào mừng"));
        EXPECT_TRUE(text.contains(QStringLiteral("<i>(Câu hỏi đơn giản; các số tiền bạn nhập chỉ được lưu trên máy này)</i>")));
        EXPECT_EQ(buttons, QStringList{QStringLiteral("Bắt đầu khảo sát")});
        EXPECT_EQ(surveys, 1) << escape;
    }
}

TEST_F(OnboardingTest, AppliedSurveyResetsTheLevelPathAndStoresTheRecord) {
    // `profile` is the name handed in and `stored_profile` the one expected back: "pro" in lower
    // case with the AAA answers ends as FOUNDATION at level 1, while "PRO" with BDABC stays PRO
    // and starts at level 6.
    const struct {
        const char* profile;
        const char* letters;
        const char* stored_profile;
        long long level;
    } cases[] = {{"FOUNDATION", "AAA", "FOUNDATION", 1}, {"pro", "AAA", "FOUNDATION", 1}, {"PRO", "BDABC", "PRO", 6},
                 {"DISCIPLINED", "CAAAA", "DISCIPLINED", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        // The old state is planted both in the file and in memory, with different trade counts (9
        // here, 7 below), so the 0 expected at the end can come from neither of them.
        write_settings("[Settings]\ntraining_replay_lock_active = True\ntraining_replay_lock_symbol = EURUSD\n"
                       "[Progress]\ncurrent_level = 4\ntrades_completed = 9\n");
        OnboardingWindow& w = onboarding_window();
        put_level(w, 4);
        w.level_progress().restore_trade_count(7);
        w.level_progress().restore_replay_lock({true, "EURUSD", {}});
        w.show_profile_result_popup(QString::fromLatin1(c.profile), finished_survey(QString::fromLatin1(c.letters)));
        EXPECT_EQ(w.level_progress().profile(), QLatin1String(c.stored_profile));
        EXPECT_EQ(w.level_progress().level(), c.level);
        EXPECT_FALSE(w.level_progress().replay_lock().active);
        EXPECT_TRUE(w.level_progress().training_on());
        EXPECT_TRUE(w.startup_mission_shown());
        // Comparing the whole list fixes the order and the count: each step runs once, and the
        // story comes last, already with the new profile and level.
        EXPECT_EQ(w.calls, (std::vector<QString>{"update_level_icon", "apply_speed_restrictions", "apply_user_restrictions",
                                                 QStringLiteral("story:%1:%2").arg(c.stored_profile).arg(c.level)}));
        const ini::IniFile file = stored(settings_path());
        EXPECT_EQ(file.get("User", "profile"), QLatin1String(c.stored_profile));
        EXPECT_EQ(file.get("User", "survey_completed"), QStringLiteral("True"));
        EXPECT_TRUE(file.get("User", "survey_data").startsWith(QStringLiteral("{\"Q1\": ")));
        EXPECT_EQ(file.get("Settings", "level_based_training"), QStringLiteral("True"));
        EXPECT_EQ(file.get("Settings", "training_replay_lock_active"), QStringLiteral("False"));
        EXPECT_EQ(file.get("Settings", "training_replay_lock_symbol"), QString());
        // The new profile's level is stored after its start cleared the counters (what that start
        // clears and stores is the owner's: LevelProgressOnDesk).
        EXPECT_EQ(file.get("Progress", "current_level"), QString::number(c.level));
        EXPECT_EQ(file.get("Progress", "trades_completed"), QStringLiteral("0"));
        EXPECT_TRUE(w._is_survey_completed());
        // The level's own drawdown limit, or none at all.
        const std::optional<double> max_dd = get_level_requirements(w.level_progress().profile(), c.level).max_dd;
        EXPECT_EQ(w.level_progress().penalty().current_dd_limit, max_dd ? *max_dd : INFINITY);
        // The hard cap is 2.5 times the level's limit, so a limit of 10 would give a cap of 25. A
        // level without a limit gets infinity for both, which no drawdown can reach.
        EXPECT_EQ(w.level_progress().penalty().hard_dd_cap, max_dd ? *max_dd * 2.5 : INFINITY);
    }
}

TEST_F(OnboardingTest, FundingFiguresReachTheEngine) {
    // The second round applies the same answers without recommendations: the risk profile must
    // still reach the engine, while the funding figures stay unset.
    for (const bool with_rec : {true, false}) {
        OnboardingWindow& w = onboarding_window();
        ASSERT_TRUE(w.trading_desk());
        w.show_profile_result_popup(QStringLiteral("DISCIPLINED"), finished_survey(QStringLiteral("CAAAA"), with_rec));
        const TradingSystem& ts = w.trading_desk()->engine();
        ASSERT_TRUE(ts.user_risk_profile);
        EXPECT_EQ(ts.user_risk_profile->profile, QStringLiteral("DISCIPLINED"));
        EXPECT_EQ(ts.user_risk_profile->risk_level, QStringLiteral("Thấp"));
        if (with_rec) {
            EXPECT_EQ(ts.funding_reference, 2000.0);
            EXPECT_EQ(ts.funding_reference_source, QStringLiteral("default"));
            EXPECT_EQ(ts.deposit_limit_per_transaction, 1200.0);
            EXPECT_EQ(ts.recommended_max_fund, 2000.0);
            EXPECT_EQ(ts.recommended_loss_per_order, 0.5);
            EXPECT_EQ(ts.max_fund_after_call_base, 120.0);
        } else {
            // One chain covers all six figures, so a single one left set fails the round, though
            // the failure does not say which.
            EXPECT_FALSE(ts.funding_reference || ts.funding_reference_source || ts.deposit_limit_per_transaction ||
                         ts.recommended_max_fund || ts.recommended_loss_per_order || ts.max_fund_after_call_base);
        }
    }
}

TEST_F(OnboardingTest, UnsavedResultIsToldAndKeptInMemory) {
    // The window is built before the path is blocked, so its start still finds an ordinary
    // settings path and only the later save fails.
    OnboardingWindow& w = onboarding_window();
    // A folder where the file should be: the save's rename over it fails.
    QFile::remove(settings_path());
    // The file had to be removed first, because mkpath cannot create a folder where a file of that
    // name exists.
    ASSERT_TRUE(QDir().mkpath(settings_path()));
    w.show_profile_result_popup(QStringLiteral("FOUNDATION"), finished_survey(QStringLiteral("AAA")));
    // Counts windows, not labels: two matching labels in one window add 1. Hidden windows and the
    // main window are left out, so a message still waiting its turn counts as 0.
    const auto windows_telling = [&] {
        int count = 0;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            bool tells = false;
            for (QLabel* label : top->findChildren<QLabel*>(Qt::FindChildrenRecursively))
                tells = tells || label->text() == QStringLiteral("Không lưu được kết quả khảo sát; khảo sát sẽ được hỏi lại ở lần mở sau.");
            count += top != &w && top->isVisible() && tells;
        }
        return count;
    };
    // The message is told once, in one window, which waits its turn behind the result's popup.
    EXPECT_EQ(windows_telling(), 0);
    // The visible windows are collected before any is closed. Closing the result's popup lets the
    // waiting message appear, and a loop that closed while checking visibility could close that
    // message too.
    QList<QWidget*> shown;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != &w && top->isVisible()) shown << top;
    for (QWidget* top : shown) top->close();
    EXPECT_EQ(windows_telling(), 1);
    // The failed save does not undo the result in memory, so for this session the survey counts as
    // done and the story is still the last step.
    EXPECT_EQ(w.settings()->get("User", "survey_completed"), QStringLiteral("True"));
    EXPECT_EQ(w.level_progress().profile(), QStringLiteral("FOUNDATION"));
    EXPECT_EQ(w.calls.back(), QStringLiteral("story:FOUNDATION:1"));
    // Closes what the test left open, the message included, so that no window stays visible for
    // the next test.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != &w && top->isVisible()) top->close();
}

TEST_F(OnboardingTest, ClosedSurveyOffersTheStartNoticeAgainOnlyWhileTheLevelWaits) {
    const std::pair<const char*, bool> cases[] = {
        {"[Settings]\nlevel_based_training = True\n[User]\nprofile = FOUNDATION\nsurvey_completed = True\n[Progress]\ncurrent_level = 3\n", true},
        {"[Settings]\nlevel_based_training = False\n[User]\nprofile = FOUNDATION\nsurvey_completed = True\n", false},
    };
    for (const auto& [settings, waiting] : cases) {
        write_settings(QString::fromUtf8(settings));
        OnboardingWindow& w = onboarding_window();
        ASSERT_EQ(w._level_training_waiting_for_start(), waiting);
        // A symbol is set beforehand so that its clearing can be seen. With training on at level 3
        // the level waits for its start and the closed survey clears the symbol; with training off
        // the symbol stays.
        w.set_training_notice_symbol(QStringLiteral("EURUSD"));
        w.set_dialog(&WindowDialogs::exec_survey, [](UserSurveyDialog&) { return int(QDialog::Rejected); });
        w.init_onboarding_survey();
        EXPECT_EQ(w.training_notice_symbol().has_value(), !waiting);
        EXPECT_TRUE(w.calls.empty());  // nothing applied
    }
}

// A settings file the reader rejects is no first run: the start after it and the start after
// that show neither the survey nor the guide again and keep the level, the lock and the funding
// cycle; the first of them tells once what was wrong and where the old file is kept.
TEST_F(OnboardingTest, ARejectedSettingsFileKeepsTheTradersStateOverARestart) {
    const std::string kept_lines =
        "[Settings]\nhas_shown_guide = True\nguide_version = 3\nguide_prompt_version = 3\ntheme = Midnight\n"
        "[User]\nprofile = FOUNDATION\nsurvey_completed = True\n[Progress]\ncurrent_level = 3\n"
        "[Penalty]\nlock_until = 2024-06-02T09:00:00\nlock_reason = loss_streak\n"
        "[Funding]\nfunding_cycle_date = 2024-06-01\nfunding_cycles_completed = 1\nfunding_cycle_used = 500.0\n"
        "funding_cycle_limit = 2000.0\n";
    struct Row {
        const char* fault;
        std::string file;
        const char* reason_start;
        double cycle_used;
    };
    const Row rows[] = {
        {"a key given twice", kept_lines + "[GlobalMetrics]\nx = 1\nX = 2\n", "line 21: key given twice", 500.0},
        {"a second [Funding]", kept_lines + "[Funding]\nfunding_cycle_used = 600.0\n", "line 19: section given twice", 600.0},
        {"cut in half", kept_lines + "[GlobalMetrics]\ntotal_trad", "line 20: ", 500.0},
        {"random bytes", "\x93\xFF\xFE\x01 \x7F\n" + kept_lines, "not valid UTF-8", 500.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fault);
        PinnedRun pinned;
        // Clears the folder so that a ".rejected" copy from the previous row cannot satisfy this
        // row's check.
        QDir(working()).removeRecursively();
        write_settings(QString());
        // Written as raw bytes, since the last row's invalid UTF-8 would not survive a trip
        // through QString.
        write_file(settings_path(), row.file);
        // Start 0 meets the rejected file; start 1 meets whatever the first start and its close
        // left on disk.
        for (int start = 0; start < 2; ++start) {
            SCOPED_TRACE(start);
            OnboardingWindow& w = onboarding_window();
            int welcomes = 0;
            int guide_offers = 0;
            // Both functions only count, and they are set before the event loop runs, so an offer
            // made during the start is caught.
            w.set_dialog(&WindowDialogs::exec_welcome_box, [&](QMessageBox&) { ++welcomes; });
            w.set_dialog(&WindowDialogs::exec_guide_offer, [&](QMessageBox&) { ++guide_offers; });
            ASSERT_TRUE(run_loop_until([&] { return w.post_startup_started(); }, 5000));
            const std::vector<QString> texts = popup_texts(w);
            take_shown_popups();
            EXPECT_EQ(welcomes, 0);
            EXPECT_EQ(guide_offers, 0);
            EXPECT_EQ(w.level_progress().level(), 3);
            const TradingSystem& engine = w.trading_desk()->engine();
            EXPECT_EQ(engine.lock_until, at(2024, 6, 2, 9));
            EXPECT_EQ(engine.funding_cycle_limit, 2000.0);
            EXPECT_EQ(engine.funding_cycles_completed, 1);
            EXPECT_EQ(engine.funding_cycle_used, row.cycle_used);
            if (start == 0) {
                ASSERT_EQ(texts.size(), 1u);
                const QString told = texts[0];
                EXPECT_TRUE(told.startsWith(QString::fromUtf8("settings.ini không đọc được (") + row.reason_start))
                    << told.toStdString();
                EXPECT_TRUE(told.contains(QString::fromUtf8("Bản cũ được giữ ở ") + settings_path() + ".rejected;"))
                    << told.toStdString();
                // The kept copy must equal the rejected file byte for byte, invalid bytes
                // included.
                EXPECT_EQ(read_file(settings_path() + ".rejected"), row.file);
            } else {
                // The text after << is evaluated only when the check fails, so front() is not
                // called on an empty list.
                EXPECT_TRUE(texts.empty()) << texts.front().toStdString();
            }
            // The window is closed and destroyed before the next round builds its own, so the
            // second start cannot draw on the first window's members.
            ASSERT_TRUE(w.close());
            charts_window.reset();
            flush();
        }
        // After both starts the settings file itself must parse again, not just yield the right
        // values in the window.
        EXPECT_TRUE(ini::read_ini_file(settings_path(), ini::Dialect{}).ok());
    }
}

}  // namespace
}  // namespace tessaro::test
