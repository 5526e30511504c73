/*
 * Keeps a path with its brush and pen, repaints after each setter, and takes its bounds from the
 * path alone.
 */
#include "drawing/path_fill_item.h"

#include <QPainter>

namespace tessaro::drawing {

void PathFillItem::setPath(const QPainterPath& path) {
    // Must come before the assignment: the scene still has the item under its old bounds.
    prepareGeometryChange();
    _path = path;
    update();
}

void PathFillItem::setBrush(const QBrush& brush) {
    _brush = brush;
    update();
}

void PathFillItem::setPen(const QPen& pen) {
    _pen = pen;
    update();
}

QRectF PathFillItem::boundingRect() const { return _path.boundingRect(); }

void PathFillItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    // With no path set, the painter's state stays untouched.
    if (_path.isEmpty()) return;
    painter->setPen(_pen);
    painter->setBrush(_brush);
    painter->drawPath(_path);
}

}  // namespace tessaro::drawing
