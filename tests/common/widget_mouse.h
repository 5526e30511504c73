#pragma once
// Mouse gestures sent to a widget the way Qt delivers them, for widget tests.

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

namespace tessaro::test {

// Press, release, double click, release at `p`: what Qt delivers for a left double click.
inline void send_double_click(QWidget* widget, QPoint p) {
    QTest::mousePress(widget, Qt::LeftButton, {}, p);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, p);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(p), widget->mapToGlobal(QPointF(p)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &dbl);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, p);
}

}  // namespace tessaro::test
