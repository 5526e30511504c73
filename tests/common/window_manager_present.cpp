// A run under tests/scripts/under_window_manager.sh (TESSARO_WINDOW_MANAGER names the manager) is
// one as on a trader's desktop only when a window manager really manages the display: a window
// shown the plain way, never asked for the keyboard, is given it by the window manager, which a
// bare X server never does. Checked once before the tests of every widget test program: without
// it every test of the run fails. Here too the tests' asking for the keyboard as a click does.

#include "common/window_system_input.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace tessaro::test {

void ask_for_keyboard(QWidget* window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (qEnvironmentVariableIsEmpty("TESSARO_WINDOW_MANAGER") || !x11 || !window->windowHandle()) {
        window->activateWindow();
        return;
    }
    xcb_connection_t* connection = x11->connection();
    static const xcb_atom_t active_window = [connection] {
        static constexpr char name[] = "_NET_ACTIVE_WINDOW";
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }();
    if (active_window == XCB_ATOM_NONE) {
        window->activateWindow();
        return;
    }
    // The request a pager or the trader's click makes (source 2: the user), sent to the root
    // window, where the window manager listens.
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = xcb_window_t(window->windowHandle()->winId());
    request.type = active_window;
    request.data.data32[0] = 2;
    request.data.data32[1] = XCB_CURRENT_TIME;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&request));
    xcb_flush(connection);
}

std::optional<QPoint> origin_on_screen(const QWidget* window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !window->windowHandle()) return std::nullopt;
    xcb_connection_t* connection = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> reply(
        xcb_translate_coordinates_reply(
            connection,
            xcb_translate_coordinates(connection, xcb_window_t(window->windowHandle()->winId()), root, 0, 0), nullptr),
        &std::free);
    if (!reply) return std::nullopt;
    return QPoint(reply->dst_x, reply->dst_y);
}

bool tell_place(const QWidget* window, QPoint client_origin) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !window->windowHandle()) return false;
    xcb_connection_t* connection = x11->connection();
    const auto id = xcb_window_t(window->windowHandle()->winId());
    // The notice a window manager sends a client it moved without resizing it: the area's place
    // on the root window, the size it has.
    xcb_configure_notify_event_t notice{};
    notice.response_type = XCB_CONFIGURE_NOTIFY;
    notice.event = id;
    notice.window = id;
    notice.above_sibling = XCB_NONE;
    notice.x = int16_t(client_origin.x());
    notice.y = int16_t(client_origin.y());
    notice.width = uint16_t(window->width());
    notice.height = uint16_t(window->height());
    xcb_send_event(connection, 0, id, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&notice));
    xcb_flush(connection);
    return true;
}

}  // namespace tessaro::test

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
