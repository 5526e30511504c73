#pragma once
// Clicks and keys delivered as a window system delivers them: to the window, which finds the
// widget under the pointer or with the keyboard, and dropped by the toolkit when a modal box
// blocks that window. A box that opens while a button is still held gets nothing of it: the
// release goes to the window the press went to, as the pointer's grab sends it, and is dropped
// there; the trader then reads the box and answers it with Enter.

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace tessaro::test {

// A modal box standing over `form`'s window now (a window of its own, not the form's).
inline QWidget* box_over(const QWidget* form) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || modal == form->window()) return nullptr;
    return modal;
}

// Runs `act`, answering with Enter every box that comes over `form` meanwhile; `when_box` runs
// first at each (the release of a click still held). How many boxes came.
inline int answering_boxes(const QWidget* form, const std::function<void()>& act,
                           const std::function<void()>& when_box = {}) {
    int boxes = 0;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* box = box_over(form);
        if (!box) return;
        ++boxes;
        if (when_box) when_box();
        QTest::keyClick(box, Qt::Key_Return);
    });
    poll.start();
    act();
    return boxes;
}

// The input under way has ended and what it set going has run: the turns after it.
inline void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// A left click at `at` (the middle when none) of `target`; boxes that come over its window while
// it is held or after it are answered with Enter. How many came.
inline int window_click(QWidget* target, std::optional<QPoint> at = std::nullopt) {
    QPointer<QWidget> form = target->window();
    QWindow* window = form->windowHandle();
    // A click on a window that has not the keyboard gives it the keyboard first, as a window
    // manager does.
    if (QGuiApplication::focusWindow() != window && !box_over(form)) {
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window)) << "the window never had the keyboard";
    }
    const QPoint point = target->mapTo(form, at.value_or(target->rect().center()));
    bool released = false;
    const auto release = [&] {
        if (released) return;
        released = true;
        QTest::mouseRelease(window, Qt::LeftButton, {}, point);
    };
    const int boxes = answering_boxes(form, [&] {
        QTest::mousePress(window, Qt::LeftButton, {}, point);
        release();
        settle();
    }, release);
    return boxes;
}

// A key to the window that has the keyboard, as the keyboard sends it; boxes that come over
// `form` meanwhile or after it are answered with Enter. How many came.
inline int window_key(QWidget* form, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    return answering_boxes(form, [&] {
        QWindow* window = QGuiApplication::focusWindow();
        if (!window) window = form->window()->windowHandle();
        QTest::keyClick(window, key, modifiers);
        settle();
    });
}

// Keys `text` one by one to the window that has the keyboard.
inline void window_keys(const QString& text) {
    for (const QChar c : text) {
        QWindow* window = QGuiApplication::focusWindow();
        if (!window) return;
        QTest::keyClick(window, c.toLatin1());
    }
}

}  // namespace tessaro::test
