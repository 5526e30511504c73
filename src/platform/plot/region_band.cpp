/*
 * Draws a filled band between two InfiniteLine children and keeps its rectangle matched to their
 * values and to the visible view. The lines hold the region, so dragging an edge, dragging the
 * body and calling setRegion all end in _lines_moved, which refreshes the rectangle and emits
 * sigRegionChanged. A view change refreshes the rectangle without a signal.
 */
#include "platform/plot/region_band.h"

#include "platform/plot/view_box.h"

#include <QPainter>

namespace tessaro::plot {

RegionBand::RegionBand(Range region, Qt::Orientation orientation, const QBrush& brush, bool movable,
                       QGraphicsItem* parent)
    : GraphicsObject(parent),
      _orientation(orientation),
      _brush(brush.style() == Qt::NoBrush ? QBrush(QColor(0, 0, 255, 50)) : brush),
      _movable(movable) {
    if (region.min > region.max) std::swap(region.min, region.max);
    const double angle = orientation == Qt::Vertical ? 90 : 0;
    for (int i = 0; i < 2; ++i) {
        _lines[i] = new InfiniteLine(i == 0 ? region.min : region.max, angle, std::nullopt, std::nullopt, movable, {},
                                     {}, this);
        // Connected only after the line has its start value, so building the band emits no
        // sigRegionChanged.
        connect(_lines[i], &InfiniteLine::sigPositionChanged, this, [this] { _lines_moved(); });
    }
    setAcceptHoverEvents(true);
    _update_geometry();
}

void RegionBand::setRegion(Range region) {
    if (region.min > region.max) std::swap(region.min, region.max);
    if (region == getRegion()) return;
    // Holds back _lines_moved until both edges are set. Otherwise going from 2..5 to 7..9 would
    // first announce the mixed region 5..7.
    _setting = true;
    _lines[0]->setValue(region.min);
    _lines[1]->setValue(region.max);
    _setting = false;
    _lines_moved();
}

Range RegionBand::getRegion() const {
    const double a = _lines[0]->value(), b = _lines[1]->value();
    // The lines keep their places in the array when one edge is dragged past the other, so values
    // of 7 and 5 still read as 5..7.
    return {std::min(a, b), std::max(a, b)};
}

void RegionBand::setBrush(const QBrush& brush) {
    _brush = brush;
    update();
}

void RegionBand::setMovable(bool movable) {
    _movable = movable;
    for (InfiniteLine* line : _lines) line->setMovable(movable);
}

void RegionBand::_lines_moved() {
    if (_setting) return;
    _update_geometry();
    emit sigRegionChanged(this);
}

void RegionBand::_update_geometry() {
    QRectF rect;
    if (ViewBox* box = getViewBox()) {
        const QRectF view = mapRectFromItem(box->childGroup(), box->viewRect());
        const Range region = getRegion();
        if (_orientation == Qt::Vertical)
            rect = QRectF(QPointF(region.min, view.top()), QPointF(region.max, view.bottom()));
        else
            rect = QRectF(QPointF(view.left(), region.min), QPointF(view.right(), region.max));
    }
    // Qt needs this call before the value returned by boundingRect changes, so it comes ahead of
    // the assignment to _rect.
    if (rect != _rect) prepareGeometryChange();
    _rect = rect;
    update();
}

void RegionBand::viewTransformChanged() { _update_geometry(); }

QRectF RegionBand::boundingRect() const { return _rect; }

QPainterPath RegionBand::shape() const { return detail::rectShape(_rect); }

void RegionBand::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    painter->setPen(Qt::NoPen);
    painter->setBrush(_brush);
    painter->drawRect(_rect);
}

void RegionBand::mouseDragEvent(MouseDragEvent* ev) {
    if (!_movable || ev->button() != Qt::LeftButton) {
        ev->ignore();
        return;
    }
    ev->accept();
    if (ev->isStart()) {
        _drag_start = getRegion();
        _dragging = true;
    }
    if (!_dragging) return;
    const QPointF d = mapToParent(ev->pos()) - mapToParent(ev->buttonDownPos());
    const double shift = _orientation == Qt::Vertical ? d.x() : d.y();
    // The whole shift is added to the region saved at the start, so steps do not pile up: from
    // 2..5, shifts of 1 and then 3 give 3..6 and then 5..8.
    setRegion({_drag_start.min + shift, _drag_start.max + shift});
    if (ev->isFinish()) _dragging = false;
}

}  // namespace tessaro::plot
