#pragma once
// The draggable stop-loss or take-profit line of an open position. It is the layer's line with
// one addition: while the left button holds it, the chart's replay is slowed, and the speed
// comes back when the drag finishes or the button is released, whatever the drag did.

#include "platform/plot/infinite_line.h"

namespace tessaro {

class ChartWidget;

namespace detail {

class SlowSLTPLine : public plot::InfiniteLine {
    Q_OBJECT
public:
    // `chart_widget` is the chart whose slow-down pair the line calls (not owned); the other
    // arguments are the layer line's.
    explicit SlowSLTPLine(ChartWidget* chart_widget, double pos = 0, double angle = 90, std::optional<QPen> pen = {},
                          std::optional<QPen> hoverPen = {}, bool movable = false, const QString& label = {},
                          const LabelOpts& labelOpts = {}, QGraphicsItem* parent = nullptr);

    void mouseDragEvent(plot::MouseDragEvent* ev) override;

    ChartWidget* _slow_chart;
    // Set by the line's creator: the position's index and which level the line shows.
    int idx = -1;
    QString line_type;  // "sl" or "tp"

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* ev) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* ev) override;
};

}  // namespace detail
}  // namespace tessaro
