// The right-edge handle: click to the latest bars, drag to set the right margin.

#include "chart/right_edge_handle.h"

#include "chart/chart_widget.h"
#include "chart/constants.h"
#include "support/ui_text.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>

#include <cmath>

namespace tessaro {

namespace cc = chart_constants;

namespace {
// Horizontal travel below which a press and release is a click.
constexpr double CLICK_THRESHOLD_PX = 2.0;
// Hovering brightens the triangle and makes it more opaque, alpha 235 against 185.
const QColor HOVER_COLOR(0x4F, 0xB3, 0xFF, 235);
const QColor IDLE_COLOR(0x8F, 0xA7, 0xBA, 185);
}  // namespace

TVRightEdgeHandle::TVRightEdgeHandle(ChartWidget* chart, QWidget* parent) : QWidget(parent), chart(chart) {
    setFixedSize(cc::RIGHT_HANDLE_WIDTH_PX, cc::RIGHT_HANDLE_HEIGHT_PX);
    setCursor(Qt::SizeHorCursor);
    setToolTip(ui_text(QStringLiteral("Về mốc cuối · Kéo ngang để chỉnh khoảng trống bên phải")));
    setAttribute(Qt::WA_TranslucentBackground, true);
}

void TVRightEdgeHandle::enterEvent(QEnterEvent* event) {
    _hover = true;
    update();
    QWidget::enterEvent(event);
}

void TVRightEdgeHandle::leaveEvent(QEvent* event) {
    _hover = false;
    update();
    QWidget::leaveEvent(event);
}

void TVRightEdgeHandle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(_hover ? HOVER_COLOR : IDLE_COLOR);
    const double w = width(), h = height();
    // Points downwards. The half-pixel inset keeps the smoothed edges inside the widget.
    p.drawPolygon(QPolygonF({QPointF(0.5, 0.5), QPointF(w - 0.5, 0.5), QPointF(w / 2, h - 0.5)}));
}

void TVRightEdgeHandle::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Global x is independent of the widget's own position, so the distance stays right even if
    // the handle moves during the drag.
    _press_x = event->globalPosition().x();
    _start_margin = chart->tv_right_margin_px();
    _moved = false;
    event->accept();
}

void TVRightEdgeHandle::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const double dx = event->globalPosition().x() - _press_x;
    // Stays set until the next press: dragging out and back to the start is still a drag, and the
    // release won't jump the chart.
    if (std::abs(dx) >= CLICK_THRESHOLD_PX) _moved = true;
    // Counts from the margin at the press, not from the last event. Moving left widens it: a start
    // of 80 with dx = -30 gives 110. Travel under the click threshold is applied too.
    chart->_set_tv_right_margin_px(_start_margin - dx, true);
    event->accept();
}

void TVRightEdgeHandle::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // A press that never reached the threshold counts as a click.
    if (!_moved) chart->jump_to_latest_view(true);
    event->accept();
}

}  // namespace tessaro
