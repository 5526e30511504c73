#pragma once
// The size a window opens at on the test's screen, by the rule every window of the program
// follows: the size its design gives it as far as the screen's available area holds it with the
// frame a window manager puts round it (openbox's: 1 px sides, a 20 px title bar, a 5 px lower
// edge; the window it opens over shows a larger one where it has one), never under its least
// size. The offscreen platform's screen (800 x 800) is narrower than several designs.

#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QSize>
#include <QWidget>

#include <algorithm>

namespace tessaro::test {

inline QSize opened_size(const QSize& designed, const QSize& least = {}, const QWidget* owner = nullptr) {
    QMargins frame(1, 20, 1, 5);
    if (owner) {
        const QRect outer = owner->frameGeometry();
        const QRect inner = owner->geometry();
        frame = QMargins(std::max(frame.left(), inner.left() - outer.left()), std::max(frame.top(), inner.top() - outer.top()),
                         std::max(frame.right(), outer.right() - inner.right()),
                         std::max(frame.bottom(), outer.bottom() - inner.bottom()));
    }
    const QSize room = QGuiApplication::primaryScreen()->availableGeometry().marginsRemoved(frame).size();
    return designed.boundedTo(room).expandedTo(least);
}

}  // namespace tessaro::test
