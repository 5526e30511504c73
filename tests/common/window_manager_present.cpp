// A run under tests/scripts/under_window_manager.sh (TESSARO_WINDOW_MANAGER names the manager) is
// one as on a trader's desktop only when a window manager really manages the display: a window
// shown the plain way, never asked for the keyboard, is given it by the window manager, which a
// bare X server never does. Checked once before the tests of every widget test program: without
// it every test of the run fails.

#include "common/window_system_input.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class WindowManagerPresent : public ::testing::Environment {
public:
    void SetUp() override {
        const QByteArray manager = qgetenv("TESSARO_WINDOW_MANAGER");
        if (manager.isEmpty()) return;
        ASSERT_EQ(QGuiApplication::platformName().toStdString(), "xcb")
            << "a run under the window manager " << manager.toStdString() << " must be on an X display";
        QWidget window;
        window.setWindowTitle(QStringLiteral("window manager check"));
        window.resize(200, 100);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, tessaro::test::WINDOW_SYSTEM_WAIT_MS))
            << "a window shown never came on screen";
        ASSERT_TRUE(tessaro::test::window_manager_caught_up());
        ASSERT_EQ(QApplication::activeWindow(), &window)
            << "TESSARO_WINDOW_MANAGER says " << manager.toStdString()
            << " manages the display, but no window manager gave a window shown the keyboard ("
            << tessaro::test::keyboard_holder() << " has it)";
    }
};

// Registered as the program starts; it runs inside RUN_ALL_TESTS, once the application exists.
[[maybe_unused]] ::testing::Environment* const window_manager_present =
    ::testing::AddGlobalTestEnvironment(new WindowManagerPresent);

}  // namespace
