/*
 * Limits a window's size to the free area of the screen it opens on, less its frame. The resize
 * asks for a bounded size, which asks for the room, which needs the screen and the frame margins.
 * Nothing is stored, so each call measures the window as it stands, shown or not.
 */
#include "widgets/screen_room.h"

#include "widgets/constants.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace tessaro {

namespace {

QMargins margins_of(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect inside = window.geometry();
    // QRect's right and bottom lie one pixel inside the true edge in both rectangles, so the
    // differences come out exact.
    return QMargins(inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
                    frame.bottom() - inside.bottom());
}

QMargins edge_by_edge_max(const QMargins& a, const QMargins& b) {
    return QMargins(std::max(a.left(), b.left()), std::max(a.top(), b.top()), std::max(a.right(), b.right()),
                    std::max(a.bottom(), b.bottom()));
}

}  // namespace

QScreen* opening_screen(const QWidget& window) {
    const QWidget* top = window.window();
    if (!top->isVisible() && top->parentWidget()) return top->parentWidget()->window()->screen();
    return top->screen();
}

QMargins window_frame_margins(const QWidget& window) {
    const QWidget* top = window.window();
    // A window drawn without a frame gets none.
    if (top->windowFlags() & Qt::FramelessWindowHint) return {};
    using namespace widget_constants;
    QMargins frame(WINDOW_FRAME_SIDE_PX, WINDOW_FRAME_TITLE_PX, WINDOW_FRAME_SIDE_PX, WINDOW_FRAME_BOTTOM_PX);
    if (top->isVisible()) return edge_by_edge_max(frame, margins_of(*top));
    // Only a visible parent is measured, as a hidden one may have no frame yet.
    if (const QWidget* parent = top->parentWidget(); parent && parent->window()->isVisible())
        frame = edge_by_edge_max(frame, margins_of(*parent->window()));
    return frame;
}

QSize room_on_screen(const QWidget& window) {
    const QScreen* screen = opening_screen(window);
    if (!screen) return {};
    // An area of 1366 x 728 with margins of 8, 30, 8 and 8 leaves 1350 x 690.
    return screen->availableGeometry().marginsRemoved(window_frame_margins(window)).size();
}

QSize size_within_screen(const QWidget& window, const QSize& wanted, const QSize& least) {
    const QSize room = room_on_screen(window);
    // Without a screen, or when the margins use up a whole dimension, there is no limit to apply.
    if (room.isEmpty()) return wanted.expandedTo(least);
    // The least size is applied last and so wins: wanted 900 x 700, room 800 x 600 and least 850 x
    // 400 give 850 x 600.
    return wanted.boundedTo(room).expandedTo(least);
}

void resize_within_screen(QWidget& window, const QSize& wanted) {
    window.resize(size_within_screen(window, wanted, window.minimumSize()));
}

}  // namespace tessaro
