#pragma once
// Bases of every layer item. A layer item receives the synthesised gesture events (hover
// rounds, drags, clicks), follows its view box's data-to-pixel mapping and may report data
// bounds for the box's automatic range. GraphicsObject is the base of drawn items;
// GraphicsWidget the base of widget-like items (axes, view boxes) and the empty container.

#include "platform/plot/events.h"
#include "platform/plot/types.h"

#include <QGraphicsObject>
#include <QGraphicsWidget>

#include <optional>

namespace tessaro::plot {

class ViewBox;

// Extent of an item in its own coordinates; an axis left empty is not counted.
struct DataBounds {
    std::optional<Range> x, y;
};

class LayerItem {
public:
    virtual ~LayerItem() = default;

    // Base handlers take nothing: an event left unaccepted goes on to the next item.
    virtual void hoverEvent(HoverEvent* ev);
    virtual void mouseDragEvent(MouseDragEvent* ev);
    virtual void mouseClickEvent(MouseClickEvent* ev);

    // Called by the view box whose data group holds the item after the box's range or size
    // changed: pixel-dependent geometry is rebuilt here.
    virtual void viewTransformChanged();
    // Extent for the automatic range; the default counts nothing.
    virtual DataBounds dataBounds() const;

    // Nearest ancestor view box, or none.
    ViewBox* getViewBox() const;

    virtual QGraphicsItem* graphicsItem() = 0;
    const QGraphicsItem* graphicsItem() const { return const_cast<LayerItem*>(this)->graphicsItem(); }

protected:
    // The extent changed: the view box refits at its next flush.
    void notifyBoundsChanged();
    // Shared reaction of both bases to Qt's item changes.
    void layerItemChanged(QGraphicsItem::GraphicsItemChange change);
};

// Hit tests of layer items use their shape, limited to the clipping view box. (Qt would test
// a clipped item's bounding rectangle instead, so a diagonal segment would take every click in
// the box around it.)
class GraphicsObject : public QGraphicsObject, public LayerItem {
    Q_OBJECT
public:
    explicit GraphicsObject(QGraphicsItem* parent = nullptr);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    QGraphicsItem* graphicsItem() override { return this; }
    bool contains(const QPointF& point) const override;
    bool collidesWithPath(const QPainterPath& path, Qt::ItemSelectionMode mode = Qt::IntersectsItemShape) const override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
};

class GraphicsWidget : public QGraphicsWidget, public LayerItem {
    Q_OBJECT
public:
    explicit GraphicsWidget(QGraphicsItem* parent = nullptr);

    QGraphicsItem* graphicsItem() override { return this; }
    bool contains(const QPointF& point) const override;
    bool collidesWithPath(const QPainterPath& path, Qt::ItemSelectionMode mode = Qt::IntersectsItemShape) const override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
};

namespace detail {

// The layer interface of an item, or none for plain Qt items.
LayerItem* layerItem(QGraphicsItem* item);

// A transform that makes the item's own units screen pixels (y down) under any scaling of its
// ancestors, so that pixel-sized items keep a true sceneBoundingRect() and mapToScene().
QTransform pixelTransform(const QGraphicsItem* item);

// Shape hit tests of a clipped item: the shape, within the nearest clipping ancestor. None
// when the item is not clipped (the caller then uses Qt's own test).
std::optional<bool> shapeCollides(const QGraphicsItem* item, const QPainterPath& path, Qt::ItemSelectionMode mode);
std::optional<bool> shapeContains(const QGraphicsItem* item, const QPointF& point);

// The hit shape of an item that is hit anywhere in its rectangle.
QPainterPath rectShape(const QRectF& rect);

// Whether `item` (able to follow a left drag) takes the left-drag claim of this hover round.
bool claimLeftDrag(HoverEvent* ev, const QGraphicsItem* item, bool able);

// Calls viewTransformChanged() on every layer item below `root`, parents before children.
void notifyViewTransformChanged(QGraphicsItem* root);

}  // namespace detail

}  // namespace tessaro::plot
