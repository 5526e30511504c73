/*
 * Fills the area between two curves, kept up to date through their signals. A data change or the
 * deletion of a curve runs _rebuild(), which recomputes the polygon and its cached bounds
 * together. Painting, hit shape and data bounds read that cache. Brush and pen changes need only a
 * repaint.
 */
#include "platform/plot/fill_between_item.h"

#include "platform/plot/curve_item.h"

#include <QPainter>

#include <cmath>

namespace tessaro::plot {

namespace {

void append_finite(QPolygonF& polygon, const Vec& x, const Vec& y, bool reversed) {
    const qsizetype n = std::min(x.size(), y.size());
    for (qsizetype k = 0; k < n; ++k) {
        // With n = 3 the reversed order is 2, 1, 0, so the outline returns along the second curve
        // instead of crossing over to its start.
        const qsizetype i = reversed ? n - 1 - k : k;
        if (std::isfinite(x[i]) && std::isfinite(y[i])) polygon.append(QPointF(x[i], y[i]));
    }
}

}  // namespace

FillBetweenItem::FillBetweenItem(CurveItem* c1, CurveItem* c2, const QBrush& brush, const QPen& pen,
                                 QGraphicsItem* parent)
    : GraphicsObject(parent), _brush(brush), _pen(cosmeticPen(pen)) {
    setCurves(c1, c2);
}

void FillBetweenItem::setCurves(CurveItem* c1, CurveItem* c2) {
    // Without this a replaced curve would go on triggering rebuilds.
    for (const auto& c : std::as_const(_connections)) disconnect(c);
    _connections.clear();
    _c1 = c1;
    _c2 = c2;
    for (CurveItem* c : {c1, c2}) {
        if (!c) continue;
        _connections.append(connect(c, &CurveItem::sigDataChanged, this, [this] { _rebuild(); }));
        _connections.append(connect(c, &QObject::destroyed, this, [this] { _rebuild(); }));
    }
    _rebuild();
}

void FillBetweenItem::setBrush(const QBrush& brush) {
    _brush = brush;
    update();
}

void FillBetweenItem::setPen(const QPen& pen) {
    _pen = cosmeticPen(pen);
    update();
}

void FillBetweenItem::_rebuild() {
    QPolygonF polygon;
    // A deleted curve reads as null here already when its destroyed() signal arrives.
    if (_c1 && _c2) {
        const auto [x1, y1] = _c1->getData();
        const auto [x2, y2] = _c2->getData();
        append_finite(polygon, x1, y1, false);
        const qsizetype first = polygon.size();
        append_finite(polygon, x2, y2, true);
        // Both curves must give at least one finite point: 3 from the first and none from the
        // second would otherwise leave a polygon made of one curve.
        if (first == 0 || polygon.size() == first) polygon.clear();
    }
    const QRectF bounds = polygon.boundingRect();
    // Qt must be told before boundingRect() starts to return the new value, or its record of the
    // item's area goes stale.
    if (bounds != _bounds) prepareGeometryChange();
    _bounds = bounds;
    _polygon = std::move(polygon);
    notifyBoundsChanged();
    update();
}

QRectF FillBetweenItem::boundingRect() const { return _bounds; }

QPainterPath FillBetweenItem::shape() const { return detail::rectShape(_bounds); }

void FillBetweenItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    // One point from each curve makes 2 points, which enclose no area; dataBounds() still reports
    // them.
    if (_polygon.size() < 3) return;
    painter->setPen(_pen);
    painter->setBrush(_brush);
    painter->drawPolygon(_polygon);
}

DataBounds FillBetweenItem::dataBounds() const {
    if (_polygon.isEmpty()) return {};
    return {Range{_bounds.left(), _bounds.right()}, Range{_bounds.top(), _bounds.bottom()}};
}

}  // namespace tessaro::plot
