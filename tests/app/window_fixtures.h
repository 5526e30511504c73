#pragma once
// A main window on a temporary working folder, with recording stand-ins of the later areas and
// sound players that count what they are asked to play.

#include "app/account_bar/account_bar.h"
#include "app/main_window.h"
#include "app/positions/positions_panel.h"
#include "common/test_support.h"
#include "common/whole_settings.h"
#include "common/window_system_input.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/ini/ini_file.h"
#include "support/themes.h"
#include "trading/trading_host.h"
#include "support/ui_language.h"
#include "widgets/custom_popup.h"
#include "widgets/desktop_sound_manager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QStyle>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace tessaro::test {

struct SoundLog {
    std::vector<QString> started;  // source paths
    std::vector<double> volumes;   // the volume of each start
};

class CountingPlayer final : public SoundPlayer {
public:
    explicit CountingPlayer(std::shared_ptr<SoundLog> log) : _log(std::move(log)) {}
    void set_source(const QString& path) override { _path = path; }
    void set_volume(double volume) override { _volume = volume; }
    bool is_playing() const override { return false; }
    void stop() override {}
    void start() override {
        _log->started.push_back(_path);
        _log->volumes.push_back(_volume);
    }

private:
    std::shared_ptr<SoundLog> _log;
    QString _path;
    double _volume = 0.0;
};

class CountingPlayers final : public SoundPlayerFactory {
public:
    explicit CountingPlayers(std::shared_ptr<SoundLog> log) : _log(std::move(log)) {}
    std::unique_ptr<SoundPlayer> create(QObject*) override { return std::make_unique<CountingPlayer>(_log); }

private:
    std::shared_ptr<SoundLog> _log;
};

// Runs the event loop as the program does (sleeping while nothing is due) until `done` holds,
// looked at every 10 ms, or `bound_ms` have passed; whether it holds.
template <class Pred>
bool run_loop_until(Pred done, int bound_ms) {
    const UnaskedBoxWatch watch("the event loop ran until a condition held");
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    look.start(10);
    QTimer::singleShot(bound_ms, &loop, &QEventLoop::quit);
    if (!done()) loop.exec();
    return done();
}

// Whether a test's window is handed over once the start's one-off steps have run (start-up
// reported, the level restrictions at 200 ms, the post-start sequence at 450 ms, the fund
// challenge's steps at 1 000 and 1 200 ms), or as the constructor leaves it, for a test of the
// start itself. A window handed over earlier meets those steps after the state its test set and
// the clicks it made: on a busy machine the restrictions put the position limit a test had set
// back to the level's.
enum class Started { AfterItsSteps, AsBuilt };

// Runs the events until `w` says its start's one-off steps have all run; fails, naming them, when
// they never do. A modal box that opens meanwhile and that the test did not ask for fails it.
inline void wait_for_start_steps(const VavororeZiz& w) {
    if (!run_loop_until([&] { return w.startup_steps_done(); }, WINDOW_SYSTEM_WAIT_MS))
        ADD_FAILURE() << "the window's one-off start-up steps never all ran (start-up reported: "
                      << w.startup_ready_announced() << ", post-start sequence begun: " << w.post_startup_started() << ")";
}

// A window made for a test, handed over as `started` says.
template <class Window>
Window& handed_over(Window& w, Started started) {
    if (started == Started::AfterItsSteps) wait_for_start_steps(w);
    return w;
}

// The end of the program asks the application to quit, after which every event loop of the
// process (a modal box's too) returns at once. A test that ended the program so runs the
// application's own loop once, which clears that for the tests after it.
inline void clear_application_quit() {
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

// The message boxes shown while `act` runs, as "title|text", each answered OK as it shows; with
// `until_input_ended`, also those that open once the click or key it ends has ended (a refusal's
// box at OK), the event loop turning once after `act`.
inline QStringList message_boxes_while(const std::function<void()>& act, bool until_input_ended = false) {
    const BoxesAskedFor message_boxes([](const QWidget* box) { return qobject_cast<const QMessageBox*>(box); });
    QStringList boxes;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&boxes] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) {
                boxes << box->windowTitle() + "|" + box->text();
                box->done(QMessageBox::Ok);
            }
    });
    poll.start();
    act();
    if (until_input_ended) QCoreApplication::processEvents();
    return boxes;
}

// The message boxes shown while `act` runs, as "title|text", each answered as it shows by a click
// on its accepting button (Yes, else OK), as the trader answers a question with "Có".
inline QStringList boxes_accepted_while(const std::function<void()>& act) {
    const BoxesAskedFor message_boxes([](const QWidget* box) { return qobject_cast<const QMessageBox*>(box); });
    QStringList boxes;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&boxes] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        QAbstractButton* accept = nullptr;
        for (QAbstractButton* button : box->buttons()) {
            const QMessageBox::ButtonRole role = box->buttonRole(button);
            if (!accept && (role == QMessageBox::YesRole || role == QMessageBox::AcceptRole)) accept = button;
        }
        if (!accept) return;
        boxes << box->windowTitle() + "|" + box->text();
        QTest::mouseClick(accept, Qt::LeftButton);
    });
    poll.start();
    act();
    return boxes;
}

// The popup windows shown now, as the trader counts them on the screen.
// Changes the window's level progress through its owner's snapshot, as a session restore does.
template <typename Edit>
void edit_level(VavororeZiz& w, Edit edit) {
    LevelProgressSnapshot state = w.level_progress().snapshot();
    edit(state);
    w.level_progress().restore(state);
}

// Puts the window at `level`, with `practice_seconds` of practice when given.
inline void put_level(VavororeZiz& w, long long level, std::optional<double> practice_seconds = std::nullopt) {
    edit_level(w, [&](LevelProgressSnapshot& s) {
        s.level = level;
        if (practice_seconds) s.real_seconds = *practice_seconds;
    });
}

inline std::vector<CustomPopup*> shown_popups() {
    std::vector<CustomPopup*> out;
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* popup = qobject_cast<CustomPopup*>(widget); popup && popup->isVisible()) out.push_back(popup);
    return out;
}

// The words a popup's message label shows: its text without the places where a path too wide
// for a line may break, which draw as nothing.
inline QString popup_words(const CustomPopup& popup) {
    const auto* label = popup.findChild<QLabel*>(QStringLiteral("msg"));
    return label ? label->text().remove(QChar(0x200B)) : QString();
}

// The texts of the popups shown now; closes them.
inline QStringList take_shown_popups() {
    QStringList texts;
    for (CustomPopup* popup : shown_popups()) {
        if (popup->findChild<QLabel*>(QStringLiteral("msg"))) texts << popup_words(*popup);
        popup->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return texts;
}

// Whether the button shows the style's icon `which` (the play button's play or pause glyph): its
// shape, whatever tint the button's look gives it.
inline bool shows_icon(QAbstractButton* button, QStyle::StandardPixmap which) {
    const auto shape = [](const QIcon& icon) { return icon.pixmap(16).toImage().convertToFormat(QImage::Format_Alpha8); };
    return shape(button->icon()) == shape(button->style()->standardIcon(which));
}

// ---- onboarding ----
// Closes the first start's welcome box and the tour offer unanswered: the post-start sequence
// runs 450 ms after construction, and a real modal box would wait for a click nobody makes.
inline void answer_onboarding_boxes(WindowDialogs& dialogs) {
    dialogs.exec_welcome_box = [](QMessageBox&) {};
    dialogs.exec_guide_offer = [](QMessageBox&) {};
}
// The same as a member of a test window.
struct AnsweredOnboardingBoxes {
    explicit AnsweredOnboardingBoxes(VavororeZiz& w) {
        WindowDialogs answered;
        answer_onboarding_boxes(answered);
        w.set_dialog(&WindowDialogs::exec_welcome_box, std::move(answered.exec_welcome_box));
        w.set_dialog(&WindowDialogs::exec_guide_offer, std::move(answered.exec_guide_offer));
    }
};
// ---- end onboarding ----

// A test window leaves through its exit review and starts past its start-up mission: nobody is
// there to answer either modal window (nor the onboarding boxes).
inline void answer_usage_windows(WindowDialogs& dialogs) {
    dialogs.exec_exit_review = [](QDialog&) { return int(QDialog::Accepted); };
    dialogs.exec_startup_mission = [](QDialog&) { return int(QDialog::Accepted); };
    answer_onboarding_boxes(dialogs);
}
inline WindowOptions with_usage_windows_answered(WindowOptions options) {
    answer_usage_windows(options.dialogs);
    return options;
}

// The later areas' members record that they ran, in order.
class RecordingWindow : public VavororeZiz {
public:
    explicit RecordingWindow(WindowOptions options) : VavororeZiz(with_usage_windows_answered(std::move(options))) {
        // The panels' refreshes, as they announce them.
        QObject::connect(account_bar_view(), &AccountBar::account_bar_updated, this, [this] { calls.push_back("update_equity_label"); });
        QObject::connect(positions_view(), &PositionsPanel::positions_table_updated, this,
                         [this] { calls.push_back("update_positions_table"); });
    }
    std::vector<QString> calls;

    void _show_restore_overlay(const QString& text, const QString&) override {
        calls.push_back("_show_restore_overlay:" + text);
    }
    void restore_backtest_state() override { calls.push_back("restore_backtest_state"); }
    void apply_user_restrictions() override { calls.push_back("apply_user_restrictions"); }
    void _run_post_startup_sequence() override { calls.push_back("_run_post_startup_sequence"); }
    void load_fund_challenge_lock_status() override { calls.push_back("load_fund_challenge_lock_status"); }
    void _sync_fund_challenge_strict_ui() override { calls.push_back("_sync_fund_challenge_strict_ui"); }
    void refresh_tessaro_data_catalog(bool force) override {
        calls.push_back(force ? "refresh_tessaro_data_catalog:force" : "refresh_tessaro_data_catalog");
    }
    void on_file_selected(const QString& text) override { calls.push_back("on_file_selected:" + text); }
    void toggle_backtest() override { calls.push_back("toggle_backtest"); }
    void handle_buy_click() override { calls.push_back("buy"); }
    void handle_sell_click() override { calls.push_back("sell"); }
    void add_new_chart() override { calls.push_back("add_new_chart"); }
    void update_timeframe(const QString& code) override { calls.push_back("update_timeframe:" + code); }

    int count(const QString& name) const { return int(std::count(calls.begin(), calls.end(), name)); }
};

// A working folder with an optional settings.ini and a sounds folder holding welcome.wav.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(sounds_dir());
        QFile wav(sounds_dir() + "/welcome.wav");
        ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
        wav.write("RIFF");
        set_ui_language(QStringLiteral("vi"));
        qApp->setProperty("_tsr_has_intro", false);
        qApp->setProperty("_tsr_intro_revealed", true);
        // Failures written once per run: each test that reads standard error starts afresh.
        forget_logged_failures();
    }
    void TearDown() override {
        window.reset();
        qApp->setStyleSheet(QString());
        set_ui_language(QStringLiteral("vi"));
    }

    QString working() const { return dir.path() + "/work"; }
    QString sounds_dir() const { return dir.path() + "/sounds"; }
    QString settings_path() const { return working() + "/user/settings.ini"; }

    // A settings file as this program writes one (with_every_section).
    void write_settings(const QString& text) { write_settings_as_is(with_every_section(text)); }
    void write_settings_as_is(const QString& text) {
        QDir().mkpath(working() + "/user");
        write_file(settings_path(), text.toStdString());
    }

    WindowOptions options() {
        WindowOptions o;
        o.working_dir = [this] { return working(); };
        o.sound_players = std::make_unique<CountingPlayers>(sounds);
        o.sounds_dir = sounds_dir();
        o.startup_watchdog_ms = watchdog_ms;
        o.unsaved_close_timeout_ms = unsaved_close_timeout_ms;
        o.settings_dialog_factory = dialog_factory;
        return o;
    }

    RecordingWindow& make_window(Started started = Started::AfterItsSteps) {
        window = std::make_unique<RecordingWindow>(options());
        return handed_over(*window, started);
    }

    QTemporaryDir dir;
    std::shared_ptr<SoundLog> sounds = std::make_shared<SoundLog>();
    int watchdog_ms = STARTUP_WATCHDOG_MS;
    int unsaved_close_timeout_ms = UNSAVED_CLOSE_TERMINATION_TIMEOUT_MS;
    std::function<std::unique_ptr<SettingsDialogHandle>(VavororeZiz&)> dialog_factory;
    std::unique_ptr<RecordingWindow> window;
};

}  // namespace tessaro::test
