#pragma once
// The candle plot's view box: a left drag pans the chart's right-anchored window by whole bars
// (loading older history at the end of a drag that ran past the first bar), a right press opens
// the pending-order menu, Shift with the forced crosshair measures, a held drawing key places a
// note or starts a drawing, and a drag with a tool drawn by dragging armed draws it. Everything
// else is the plotting layer's view box.

#include "platform/plot/view_box.h"

namespace tessaro {

class ChartWidget;

class CustomViewBox : public plot::ViewBox {
    Q_OBJECT
public:
    explicit CustomViewBox(ChartWidget* parent_widget);

    // A left drag that must be left alone: replay-point picking on this chart, a price line
    // being dragged, an armed drawing tool or a drawing being dragged.
    bool _tv_pan_is_blocked() const;

    using plot::ViewBox::mouseDragEvent;
    void mouseDragEvent(plot::MouseDragEvent* ev, std::optional<int> axis) override;

    ChartWidget* pw;
    // Bars of drag not yet applied (positive toward newer bars), the monotonic second of the
    // window's last move in this drag, and the largest single overshoot past the first bar.
    double _legacy_pan_residual = 0.0;
    double _legacy_pan_last_render = 0.0;
    long long _legacy_pan_pending_older = 0;
    // The left drag under way draws the armed tool: the rest of it leaves the window alone.
    bool _drag_draws = false;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* ev) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* ev) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* ev) override;

private:
    void _hide_measure_items();
    void _place_note(double x, double y);
    void _finish_pan();
};

}  // namespace tessaro
