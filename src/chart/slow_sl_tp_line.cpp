/*
 * Wraps the base line's press, drag and release handling in the chart's begin and end slow-down
 * calls. A left press or the first left drag event begins the slow-down; the drag's finish or the
 * release ends it, so one gesture can call either function twice. The chart pointer is used
 * unchecked, so it must be non-null and outlive the line.
 */
#include "chart/slow_sl_tp_line.h"

#include "chart/chart_widget.h"

#include <QGraphicsSceneMouseEvent>

namespace tessaro::detail {

SlowSLTPLine::SlowSLTPLine(ChartWidget* chart_widget, double pos, double angle, std::optional<QPen> pen,
                           std::optional<QPen> hoverPen, bool movable, const QString& label,
                           const LabelOpts& labelOpts, QGraphicsItem* parent)
    : InfiniteLine(pos, angle, std::move(pen), std::move(hoverPen), movable, label, labelOpts, parent),
      _slow_chart(chart_widget) {}

void SlowSLTPLine::mousePressEvent(QGraphicsSceneMouseEvent* ev) {
    if (ev->button() == Qt::LeftButton && !_slow_chart->drawing_tool_armed()) _slow_chart->_begin_sl_tp_drag_slowdown();
    InfiniteLine::mousePressEvent(ev);
}

void SlowSLTPLine::mouseDragEvent(plot::MouseDragEvent* ev) {
    if (ev->isStart() && _slow_chart->drawing_tool_armed()) {
        ev->ignore();  // the drag is the armed tool's
        return;
    }
    if (ev->button() == Qt::LeftButton && ev->isStart()) _slow_chart->_begin_sl_tp_drag_slowdown();
    // The speed comes back at the finish even when the drag handling fails.
    try {
        InfiniteLine::mouseDragEvent(ev);
    } catch (...) {
        // Ends the slow-down on the finishing event only; after a throw in mid-drag it lasts until
        // a later finish or release.
        if (ev->isFinish()) _slow_chart->_end_sl_tp_drag_slowdown();
        throw;
    }
    if (ev->isFinish()) _slow_chart->_end_sl_tp_drag_slowdown();
}

void SlowSLTPLine::mouseReleaseEvent(QGraphicsSceneMouseEvent* ev) {
    try {
        InfiniteLine::mouseReleaseEvent(ev);
    } catch (...) {
        _slow_chart->_end_sl_tp_drag_slowdown();
        throw;
    }
    // Runs for whichever button was released, even when no slow-down was begun.
    _slow_chart->_end_sl_tp_drag_slowdown();
}

}  // namespace tessaro::detail
