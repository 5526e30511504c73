/*
 * Draws a line through x/y arrays by means of a child path item. setData keeps the arrays, drops
 * the cached bounds, rebuilds the path and then notifies; the curve item itself paints nothing and
 * only holds data and settings, while the child holds pen and path. Points with a non-finite
 * coordinate are skipped both in the path and in the bounds.
 */
#include "platform/plot/curve_item.h"

#include <QPainter>

#include <cmath>
#include <stdexcept>

namespace tessaro::plot {

namespace detail {

// The drawn path. Its hit shape is its bounding box (curves take no mouse input), so that
// pointer hit tests never stroke thousands of segments.
class CurvePath : public QGraphicsPathItem {
public:
    CurvePath(CurveItem* owner) : QGraphicsPathItem(owner), _owner(owner) {
        setAcceptedMouseButtons(Qt::NoButton);
        setAcceptHoverEvents(false);
    }
    void setCurvePath(const QPainterPath& path) {
        prepareGeometryChange();
        setPath(path);
        // Kept so that boundingRect and shape need not walk the path on each call.
        _rect = path.controlPointRect();
    }
    QRectF boundingRect() const override { return _rect; }
    QPainterPath shape() const override { return rectShape(_rect); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        if (path().isEmpty() || pen().style() == Qt::NoPen) return;
        painter->setRenderHint(QPainter::Antialiasing, _owner->antialias());
        painter->setPen(pen());
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(path());
    }

private:
    CurveItem* _owner;
    QRectF _rect;
};

}  // namespace detail

CurveItem::CurveItem(const Vec& x, const Vec& y, std::optional<QPen> pen, bool antialias, QGraphicsItem* parent)
    : GraphicsObject(parent), _antialias(antialias), _path(new detail::CurvePath(this)) {
    // The child does all the drawing, so the scene need not paint this item.
    setFlag(ItemHasNoContents);
    _path->setPen(pen ? cosmeticPen(*pen) : makePen(foregroundColor(), 1));
    setData(x, y);
}

void CurveItem::setData(const Vec& x, const Vec& y) {
    if (x.size() != y.size())
        throw std::invalid_argument("curve data: x has " + std::to_string(x.size()) + " values, y has " +
                                    std::to_string(y.size()));
    // Redraws hand over whole arrays several times a second; unchanged ones cost a compare only.
    if (_built && sameValues(x, _x) && sameValues(y, _y)) return;
    // Lets a first call with empty arrays through, which would otherwise equal the initial state
    // and send no notification.
    _built = true;
    _x = x;
    _y = y;
    // Must come before the notifications, since a listener asking for dataBounds would get the old
    // ones.
    _bounds.reset();
    _rebuild();
    notifyBoundsChanged();
    emit sigDataChanged(this);
}

void CurveItem::_rebuild() {
    ++counters().curvePathBuilds;
    QPainterPath path;
    const qsizetype n = _x.size();
    path.reserve(int(n));
    const double* xs = _x.constData();
    const double* ys = _y.constData();
    bool pen_down = false;
    for (qsizetype i = 0; i < n; ++i) {
        if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) {
            // Lifting the pen leaves a gap. For y = 1, NaN, 3, 4, Finite draws only the segment
            // from 3 to 4, as the lone first point gets no line; otherwise 1 is joined straight to
            // 3.
            if (_connect == Connect::Finite) pen_down = false;
            continue;
        }
        if (pen_down)
            path.lineTo(xs[i], ys[i]);
        else
            path.moveTo(xs[i], ys[i]);
        pen_down = true;
    }
    _path->setCurvePath(path);
}

void CurveItem::setPen(const QPen& pen) {
    _path->setPen(cosmeticPen(pen));
}

QPen CurveItem::pen() const { return _path->pen(); }

bool CurveItem::hasPen() const { return _path->pen().style() != Qt::NoPen; }

void CurveItem::setConnect(Connect connect) {
    if (connect == _connect) return;
    _connect = connect;
    // The bounds do not depend on how points are joined, so they stay cached and no change is
    // announced.
    _rebuild();
}

void CurveItem::setAntialias(bool antialias) {
    _antialias = antialias;
    // The child reads the setting when it paints, so a repaint is enough and the path is kept.
    _path->update();
}

QGraphicsPathItem* CurveItem::curve() const { return _path; }

// Computed on the first request after a data change and then kept.
DataBounds CurveItem::dataBounds() const {
    if (_bounds) return *_bounds;
    DataBounds b;
    double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
    for (qsizetype i = 0; i < _x.size(); ++i) {
        const double x = _x[i], y = _y[i];
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    }
    // Without a finite point x0 is still +inf and x1 -inf, so the test fails and the default
    // bounds are returned and cached.
    if (x0 <= x1) {
        b.x = Range{x0, x1};
        b.y = Range{y0, y1};
    }
    _bounds = b;
    return b;
}

}  // namespace tessaro::plot
