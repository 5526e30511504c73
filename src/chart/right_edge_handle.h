#pragma once
// The small triangle at the top of the plot where the right margin begins: a click returns the
// chart to its latest bars, a horizontal drag sets the right margin.

#include <QWidget>

namespace tessaro {

class ChartWidget;

class TVRightEdgeHandle : public QWidget {
    Q_OBJECT
public:
    TVRightEdgeHandle(ChartWidget* chart, QWidget* parent);

    ChartWidget* chart;
    double _press_x = 0.0;  // screen pixels
    double _start_margin = 0.0;
    bool _moved = false;
    bool _hover = false;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace tessaro
