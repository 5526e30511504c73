// Dragging the palette places a top-level window, which only a real window system does: these
// tests run on xcb under a virtual X display (their own CTest entry) and skip elsewhere.

#include "drawing/draggable_popup.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace tessaro::test {
namespace {

struct PaletteOnX11 : ::testing::Test {
    QMainWindow window;
    drawing::DraggablePopup* palette = nullptr;

    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
        window.setGeometry(100, 50, 1400, 900);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        palette = new drawing::DraggablePopup(&window, drawing::drawing_modes(), {});
        palette->move(300, 300);
        palette->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(palette));
        // X11 handles moves asynchronously; the wait lets the palette's final position arrive
        // before a test reads its geometry.
        QTest::qWait(50);
    }

    // Sent straight to the palette, so local is in the palette's coordinates even when the point
    // lies over the header label.
    void press(Qt::MouseButton button, QPoint local) {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(local), QPointF(palette->mapToGlobal(local)), button,
                          button, Qt::NoModifier);
        QCoreApplication::sendEvent(palette, &event);
    }
    // Takes the cursor's global position. A move event names no changed button; the held ones go
    // in the separate buttons argument.
    void drag_to(QPoint global, Qt::MouseButtons buttons = Qt::LeftButton) {
        QMouseEvent event(QEvent::MouseMove, QPointF(palette->mapFromGlobal(global)), QPointF(global), Qt::NoButton,
                          buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(palette, &event);
    }
};

TEST_F(PaletteOnX11, DragByTheHeaderStaysInsideTheWindowFrame) {
    const QRect frame = window.frameGeometry();
    ASSERT_EQ(frame, QRect(100, 50, 1400, 900)) << "no window manager frame expected under the virtual display";
    const QPoint grab(10, 10);  // inside the header label
    ASSERT_TRUE(palette->header_label->geometry().contains(grab));
    press(Qt::LeftButton, grab);
    // The offset runs from the frame's corner to the cursor, so any frame border is added to the
    // grab point.
    EXPECT_EQ(palette->drag_position, grab + (palette->geometry().topLeft() - palette->frameGeometry().topLeft()));
    const QPoint offset = palette->drag_position;
    struct Case {
        QPoint target;  // where the palette's top-left would go
        QPoint expected;
    };
    // The palette is 555 by 35, so its corner may go as far as x 100 + 1400 - 555 = 945 and y 50 +
    // 900 - 35 = 915. The target (1200, 20) is thus held at (945, 50).
    const Case cases[] = {{{1200, 20}, {945, 50}}, {{300, 400}, {300, 400}}, {{-50, 2000}, {100, 915}}};
    for (const Case& c : cases) {
        // The drag subtracts the stored offset from the cursor, so adding it here makes target the
        // wished top-left corner.
        drag_to(c.target + offset);
        EXPECT_EQ(palette->pos(), c.expected) << c.target.x() << "," << c.target.y();
    }
    // Two buttons held: no move.
    drag_to(QPoint(500, 500) + offset, Qt::LeftButton | Qt::RightButton);
    EXPECT_EQ(palette->pos(), QPoint(100, 915));
    // A right press on the header keeps the stored offset.
    press(Qt::RightButton, QPoint(20, 12));
    EXPECT_EQ(palette->drag_position, offset);
}

TEST_F(PaletteOnX11, ANarrowWindowPutsThePaletteOnItsLeftEdge) {
    window.setGeometry(100, 50, 500, 300);
    QTest::qWait(50);
    press(Qt::LeftButton, QPoint(10, 10));
    drag_to(QPoint(700, 100) + palette->drag_position);
    // The right limit would be 100 + 500 - 555 = 45, left of the window's own edge at 100. The
    // left edge has to win.
    EXPECT_EQ(palette->x(), window.frameGeometry().x());
}

TEST_F(PaletteOnX11, ShowingThePaletteKeepsTheActiveWindow) {
    window.activateWindow();
    QTest::qWait(50);
    palette->hide();
    palette->show();
    QTest::qWait(50);
    // Checks just that the palette did not take the focus; it does not require the main window to
    // have it.
    EXPECT_NE(QGuiApplication::focusWindow(), palette->windowHandle());
}

}  // namespace
}  // namespace tessaro::test
