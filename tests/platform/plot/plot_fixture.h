#pragma once
// Fixture of the plotting tests: an 800 x 600 layout widget, shown offscreen, with one plot
// whose right (50 px) and bottom (30 px) axes are shown and left axis hidden, at the range
// x 0..100, y 10..20, so that the view box covers the scene rectangle (0, 0, 750, 570).
// Mouse gestures go to the viewport through QTest; pixels come from grab().

#include "common/widget_mouse.h"
#include "platform/plot/layout_widget.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace tessaro::plot::test {

class PlotFixture : public ::testing::Test {
public:
    void SetUp() override {
        widget = std::make_unique<GraphicsLayoutWidget>();
        widget->resize(800, 600);
        plot = widget->addPlot(0, 0);
        plot->showAxis("right");
        plot->hideAxis("left");
        widget->show();
        QApplication::processEvents();
        box = plot->getViewBox();
        box->setRange(Range{0, 100}, Range{10, 20}, 0);
        QApplication::processEvents();
    }
    void TearDown() override {
        widget.reset();
        QApplication::processEvents();
    }

    QWidget* viewport() const { return widget->viewport(); }
    QImage grab() const { return widget->grab().toImage(); }
    // Scene (= viewport) pixel of a data point.
    QPoint at(double x, double y) const { return box->mapViewToScene(QPointF(x, y)).toPoint(); }

    void press(QPoint p, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = {}) {
        QTest::mousePress(viewport(), b, m, p);
    }
    void move(QPoint p) { QTest::mouseMove(viewport(), p); }
    void release(QPoint p, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = {}) {
        QTest::mouseRelease(viewport(), b, m, p);
    }
    // A move to `from`, a press, moves in `steps` even steps to `to`, and a release there.
    void drag(QPoint from, QPoint to, Qt::MouseButton b = Qt::LeftButton, int steps = 5) {
        move(from);
        press(from, b);
        for (int i = 1; i <= steps; ++i) move(from + (to - from) * i / steps);
        release(to, b);
    }
    // Press, release, double click, release: what Qt delivers for a double click.
    void doubleClick(QPoint p) { tessaro::test::send_double_click(viewport(), p); }
    void wheel(QPoint p, int delta) {
        QWheelEvent ev(QPointF(p), viewport()->mapToGlobal(QPointF(p)), QPoint(), QPoint(0, delta), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport(), &ev);
    }

    std::unique_ptr<GraphicsLayoutWidget> widget;
    PlotItem* plot = nullptr;
    ViewBox* box = nullptr;
};

// Whether a pixel is (nearly) the given colour.
inline bool near_color(QColor a, QColor b, int tolerance = 40) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

inline bool is_white(const QImage& img, QPoint p) { return near_color(img.pixelColor(p), Qt::white, 8); }

}  // namespace tessaro::plot::test
