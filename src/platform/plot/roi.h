#pragma once
// Regions of interest in data coordinates: a rectangle with a scale handle, a line segment and
// an open or closed polyline with a free handle per point. A region is translated by a left
// drag on its body (when translatable and movable); a handle drag moves only its point.
// Handles are pixel-sized; a handle with a NoPen pen shows only while hovered.

#include "platform/plot/graphics_object.h"

namespace tessaro::plot {

class Roi;

class RoiHandle : public GraphicsObject {
    Q_OBJECT
public:
    explicit RoiHandle(Roi* roi);

    void setRadius(double px);
    double radius() const { return _radius; }
    Roi* roi() const { return _roi; }
    bool isHovered() const { return _hovered; }
    // The region's handle pens changed.
    void pensChanged();

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    void hoverEvent(HoverEvent* ev) override;
    void mouseDragEvent(MouseDragEvent* ev) override;
    void viewTransformChanged() override;

private:
    Roi* _roi;
    double _radius;
    bool _hovered = false;
    QPointF _drag_offset;
};

class Roi : public GraphicsObject {
    Q_OBJECT
public:
    struct Pens {
        QPen pen{}, hoverPen{}, handlePen{}, handleHoverPen{};
    };

    QPointF pos() const { return QGraphicsObject::pos(); }
    // The rectangle's size; for segments and polylines the extent of their points.
    virtual QPointF size() const;
    void setPos(QPointF pos, bool finish = true);
    void setPos(double x, double y) { setPos(QPointF(x, y)); }
    // Resizes a rectangle (its scale handle follows); other regions keep their points.
    void setSize(QPointF size, bool finish = true);
    QList<RoiHandle*> getHandles() const { return _handles; }
    // Moves one handle to a point given in the parent's (data) coordinates.
    void movePoint(RoiHandle* handle, QPointF parentPos, bool finish = true);

    void setTranslatable(bool translatable) { _translatable = translatable; }
    bool translatable() const { return _translatable; }
    // Off: neither the body nor the handles follow drags (a locked drawing).
    void setMovable(bool movable);
    bool movable() const { return _movable; }
    void setPen(const QPen& pen);
    QPen pen() const { return _pens.pen; }
    void setHoverPen(const QPen& pen);
    QPen hoverPen() const { return _pens.hoverPen; }
    void setHandlePen(const QPen& pen);
    QPen handlePen() const { return _pens.handlePen; }
    void setHandleHoverPen(const QPen& pen);
    QPen handleHoverPen() const { return _pens.handleHoverPen; }
    // The outline pen being drawn: the hover pen while the body is hovered.
    QPen currentPen() const { return _hovered ? _pens.hoverPen : _pens.pen; }
    // True during a user drag of the body or a handle.
    bool isInteracting() const { return _interacting; }

    QRectF boundingRect() const override;
    void hoverEvent(HoverEvent* ev) override;
    void mouseDragEvent(MouseDragEvent* ev) override;
    void viewTransformChanged() override;

signals:
    void sigRegionChanged(tessaro::plot::Roi* roi);
    void sigRegionChangeStarted(tessaro::plot::Roi* roi);
    void sigRegionChangeFinished(tessaro::plot::Roi* roi);

protected:
    Roi(QPointF pos, const Pens& pens, bool translatable, QGraphicsItem* parent);

    RoiHandle* addHandle(QPointF localPos);
    // A handle was dragged to `localPos`; the default moves it there.
    virtual void handleMoved(RoiHandle* handle, QPointF localPos);
    // Applies a new size; false when the region has none of its own.
    virtual bool applySize(QPointF size);
    // Outline and hit shapes changed (points moved, view changed): bounds are recomputed.
    void geometryChanged();
    // A band of the given pixel half width around `path` (in this item's coordinates).
    QPainterPath pixelBand(const QPainterPath& path, double halfWidthPx) const;
    void setHovered(bool hovered);
    bool bodyTakesDrags() const;
    // Body drag (also reached through polyline edges).
    void translateDrag(MouseDragEvent* ev);

    QList<RoiHandle*> _handles;

private:
    friend class RoiHandle;
    friend class RoiSegment;
    void _begin_interaction();
    void _end_interaction();

    Pens _pens;
    bool _translatable;
    bool _movable = true;
    bool _hovered = false;
    bool _interacting = false;
    QPointF _drag_start_pos;
    QRectF _bounding;
};

class RectRoi : public Roi {
    Q_OBJECT
public:
    RectRoi(QPointF pos, QPointF size, const Pens& pens = {}, bool translatable = true, QGraphicsItem* parent = nullptr);

    QPointF size() const override { return _size; }
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void handleMoved(RoiHandle* handle, QPointF localPos) override;
    bool applySize(QPointF size) override;

private:
    QPointF _size;
};

class SegmentRoi : public Roi {
    Q_OBJECT
public:
    SegmentRoi(QPointF p1, QPointF p2, const Pens& pens = {}, bool translatable = true, QGraphicsItem* parent = nullptr);

    // A band of 4 px on each side of the segment.
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};

class PolylineRoi : public Roi {
    Q_OBJECT
public:
    PolylineRoi(const QVector<QPointF>& points, bool closed, const Pens& pens = {}, bool translatable = true,
                QGraphicsItem* parent = nullptr);

    // The edge items, in point order (and last to first when closed).
    QList<QGraphicsObject*> segments() const;
    bool isClosed() const { return _closed; }

    // The body is made of the edges, which take hover and drags themselves.
    QPainterPath shape() const override;
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void handleMoved(RoiHandle* handle, QPointF localPos) override;

private:
    friend class RoiSegment;
    bool _closed;
    QList<QGraphicsObject*> _segments;
};

// One edge of a polyline region between two of its handles.
class RoiSegment : public GraphicsObject {
    Q_OBJECT
public:
    RoiSegment(PolylineRoi* roi, RoiHandle* a, RoiHandle* b);

    void pointsMoved();
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    void hoverEvent(HoverEvent* ev) override;
    void mouseDragEvent(MouseDragEvent* ev) override;
    void viewTransformChanged() override { pointsMoved(); }

private:
    PolylineRoi* _roi;
    RoiHandle *_a, *_b;
    bool _hovered = false;
    QPainterPath _shape;
    QRectF _bounding;
};

}  // namespace tessaro::plot
