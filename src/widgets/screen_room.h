#pragma once
// The room a window has on the screen it opens on, with the frame a window manager puts round it:
// a window takes the size its design gives it (its first size, its least size) as far as that
// room holds it, so that its title bar and its buttons are on the screen.

#include <QMargins>
#include <QSize>

class QScreen;
class QWidget;

namespace tessaro {

// The screen `window` opens on: its own once shown, else the one of the window it belongs to.
QScreen* opening_screen(const QWidget& window);

// The frame round `window`, edge by edge: its own once a window manager has framed it, else that
// of the window it belongs to, and never less than the frame a window manager is taken to draw
// (none is known before a window is first shown, and the offscreen platform draws a stand-in).
QMargins window_frame_margins(const QWidget& window);

// The available area of the screen `window` opens on, less the frame round it. Empty without a
// screen.
QSize room_on_screen(const QWidget& window);

// `wanted` as far as the room on the screen holds it, edge by edge; `least` stands (a window's
// minimum size), so a window whose least size cannot fit keeps that.
QSize size_within_screen(const QWidget& window, const QSize& wanted, const QSize& least);

// Resizes `window` to `wanted` as far as the room on its screen holds it, never below its minimum
// size: the first size of a window whose design may be larger than a laptop's screen.
void resize_within_screen(QWidget& window, const QSize& wanted);

}  // namespace tessaro
