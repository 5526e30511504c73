#pragma once
// The area between two curves: a closed polygon through the first curve's finite points in
// order and the second curve's in reverse. It follows both curves' data changes by itself;
// the curves need not be in a plot or a scene.

#include "platform/plot/graphics_object.h"

#include <QPointer>
#include <QPolygonF>

#include <utility>

namespace tessaro::plot {

class CurveItem;

class FillBetweenItem : public GraphicsObject {
    Q_OBJECT
public:
    FillBetweenItem(CurveItem* c1, CurveItem* c2, const QBrush& brush = {}, const QPen& pen = Qt::NoPen,
                    QGraphicsItem* parent = nullptr);

    void setCurves(CurveItem* c1, CurveItem* c2);
    std::pair<CurveItem*, CurveItem*> curves() const { return {_c1, _c2}; }
    void setBrush(const QBrush& brush);
    QBrush brush() const { return _brush; }
    void setPen(const QPen& pen);
    QPen pen() const { return _pen; }
    // The polygon in data coordinates (empty when a curve is missing or empty).
    const QPolygonF& polygon() const { return _polygon; }

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    DataBounds dataBounds() const override;

private:
    void _rebuild();

    QPointer<CurveItem> _c1, _c2;
    QList<QMetaObject::Connection> _connections;
    QBrush _brush;
    QPen _pen;
    QPolygonF _polygon;
    QRectF _bounds;
};

}  // namespace tessaro::plot
