// Windows opened by a click on a trader's desktop, where a window manager frames each window with
// a title bar above it: the whole frame stands inside the screen's available area, where the X
// server has it, so the trader can take the window by its title bar and reach its close button.
// A window that grows as it opens, before the window manager has framed it, was put with its
// client area where its frame should have been: System Settings opened 20 px above the screen.

#include "window_fixtures.h"

#include "settings/settings_dialog.h"
#include "widgets/constants.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>

#include <string>

namespace tessaro::test {
namespace {

std::string rect_text(const QRect& r) {
    return std::to_string(r.width()) + "x" + std::to_string(r.height()) + " at " + std::to_string(r.x()) + "," +
           std::to_string(r.y());
}

// `window`'s frame where the X server has it: its client area there and the frame the window
// manager told round it. Empty off X.
QRect frame_on_screen(const QWidget* window) {
    const QRect inner = window->geometry(), outer = window->frameGeometry();
    const QRect client = on_screen(window);
    if (client.isEmpty()) return {};
    return client.marginsAdded(QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                                        outer.right() - inner.right(), outer.bottom() - inner.bottom()));
}

class WindowFramesOnX11 : public WindowTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
        WindowTest::SetUp();
    }

    static bool managed() { return !qEnvironmentVariableIsEmpty("TESSARO_WINDOW_MANAGER"); }

    // The window in the test's language, shown as the program shows it, framed where a window
    // manager frames it.
    RecordingWindow& framed_window() {
        write_settings(QStringLiteral("[Settings]\nui_language = %1\nhas_shown_guide = True\nlevel_based_training = False\n"
                                      "[User]\nprofile = PRO\nsurvey_completed = True\n")
                           .arg(QLatin1String(GetParam())));
        RecordingWindow& w = make_window();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w, WINDOW_SYSTEM_WAIT_MS));
        if (managed()) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return w.frameGeometry() != w.geometry(); }, WINDOW_SYSTEM_WAIT_MS))
                << "the window manager never framed the window";
        }
        EXPECT_TRUE(window_manager_caught_up());
        settle();
        return w;
    }
};

// The gear clicked where the X server has it opens "System Settings & Tools" with its frame inside
// the screen's available area once the window manager has framed it, and its Cancel, clicked
// there too, closes it. At 1366 x 768 and 1280 x 720 (their own entries) its content is taller
// than the screen holds: it grows to the screen's height less its frame.
TEST_P(WindowFramesOnX11, SettingsOpenedFromTheGearHasItsFrameOnTheScreen) {
    RecordingWindow& w = framed_window();
    QPushButton* gear = w.settings_button();
    ASSERT_TRUE(gear && gear->isVisible());
    const QString title = GetParam() == std::string("en") ? QStringLiteral("System Settings & Tools")
                                                          : QString::fromUtf8("Cài đặt & Công cụ hệ thống");
    const BoxesAskedFor the_settings([](const QWidget* box) { return qobject_cast<const SettingsDialog*>(box); });
    bool measured = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* d = qobject_cast<SettingsDialog*>(QApplication::activeModalWidget());
        if (measured || !d || !d->isVisible()) return;
        measured = true;
        poll.stop();
        EXPECT_EQ(d->windowTitle(), title);
        if (managed()) {
            EXPECT_TRUE(QTest::qWaitFor([d] { return d->frameGeometry() != d->geometry(); }, WINDOW_SYSTEM_WAIT_MS))
                << "the window manager never framed the dialog";
        }
        // The dialog is fitted again to the frame drawn once it is told: measured once the window
        // manager's last answer has come.
        EXPECT_TRUE(window_manager_settled(d));
        settle();
        const QRect area = d->screen()->availableGeometry();
        const QRect frame = frame_on_screen(d);
        EXPECT_TRUE(area.contains(frame)) << "the dialog's frame " << rect_text(frame) << ", the screen's area "
                                          << rect_text(area) << ", its client " << rect_text(on_screen(d));
        if (managed()) {
            EXPECT_GT(frame.height(), d->height()) << "no title bar measured";
        }
        // A run whose window manager draws a taller title bar than the program takes it to draw
        // before it has framed a window: the dialog, fitted to the frame taken, is fitted again to
        // the one drawn.
        if (!qEnvironmentVariableIsEmpty("TESSARO_WINDOW_MANAGER_TITLE_POINTS")) {
            EXPECT_GT(d->geometry().top() - d->frameGeometry().top(), widget_constants::WINDOW_FRAME_TITLE_PX)
                << "the window manager drew the title bar taken";
        }
        QPushButton* cancel = nullptr;
        for (QAbstractButton* button : d->findChild<QDialogButtonBox*>()->buttons())
            if (d->findChild<QDialogButtonBox*>()->buttonRole(button) == QDialogButtonBox::RejectRole)
                cancel = qobject_cast<QPushButton*>(button);
        ASSERT_TRUE(cancel);
        EXPECT_TRUE(area.contains(on_screen(cancel))) << "Cancel " << rect_text(on_screen(cancel));
        EXPECT_EQ(click_on_screen(on_screen(cancel).center()), d) << "the click on Cancel went elsewhere";
    });
    poll.start();
    EXPECT_EQ(click_on_screen(on_screen(gear).center()), &w) << "the click on the gear went elsewhere";
    ASSERT_TRUE(QTest::qWaitFor([&] { return measured; }, WINDOW_SYSTEM_WAIT_MS)) << "the settings never opened";
    EXPECT_TRUE(QTest::qWaitFor([] { return !qobject_cast<SettingsDialog*>(QApplication::activeModalWidget()); },
                                WINDOW_SYSTEM_WAIT_MS))
        << "Cancel did not close the settings";
}

INSTANTIATE_TEST_SUITE_P(Languages, WindowFramesOnX11, ::testing::Values("vi", "en"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace tessaro::test
