/*
 * Implements draggable regions whose points are child handles, with positions stored in the
 * region's own coordinates. A handle drag goes through movePoint to the virtual handleMoved, while
 * a body drag moves the item and leaves the handles' local positions alone. Both are bracketed by
 * _begin_interaction and _end_interaction, so a drag sends one started signal, a changed signal
 * per real move and one finished signal. Bounds are cached in data units but padded in pixels, so
 * geometryChanged has to run after changes to points, outline pens or view scale.
 */
#include "platform/plot/roi.h"

#include "platform/plot/constants.h"

#include <QPainter>
#include <QPainterPathStroker>

namespace tessaro::plot {

namespace {

constexpr double BODY_MARGIN_PX = 2;

// Half the drawn pen width, counting thin pens as one pixel: width 0 gives 0.5, width 3 gives 1.5,
// and an invisible pen gives 0.
double pen_reach(const QPen& pen) { return pen.style() == Qt::NoPen ? 0 : std::max(1.0, pen.widthF()) / 2; }

}  // namespace

RoiHandle::RoiHandle(Roi* roi) : GraphicsObject(roi), _roi(roi), _radius(ROI_HANDLE_RADIUS_PX) {
    setAcceptHoverEvents(true);
    // Lifts the handle above polyline edges, which are siblings at the default height of 0, so it
    // is hit first where they overlap.
    setZValue(1);
    viewTransformChanged();
}

void RoiHandle::pensChanged() {
    prepareGeometryChange();
    update();
}

void RoiHandle::setRadius(double px) {
    if (px == _radius) return;
    prepareGeometryChange();
    _radius = px;
}

QRectF RoiHandle::boundingRect() const {
    // Covers both the hit circle and the wider of the two pens, so hovering needs no change of
    // bounds. With radius 5 and pens of width 1 it is max(7, 5.5) + 1 = 8 on each side.
    const double reach = std::max(std::max(_radius, 3.0) + 2,
                                  _radius + std::max(pen_reach(_roi->handlePen()), pen_reach(_roi->handleHoverPen()))) + 1;
    return QRectF(-reach, -reach, 2 * reach, 2 * reach);
}

QPainterPath RoiHandle::shape() const {
    // The hit circle is larger than the drawn one and has a floor, so tiny handles can still be
    // grabbed: radius 5 gives 7 and radius 1 gives 5.
    const double r = std::max(_radius, 3.0) + 2;
    QPainterPath path;
    path.addEllipse(QPointF(0, 0), r, r);
    return path;
}

void RoiHandle::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const QPen pen = _hovered ? _roi->handleHoverPen() : _roi->handlePen();
    if (pen.style() == Qt::NoPen) return;
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(QPointF(0, 0), _radius, _radius);
}

void RoiHandle::hoverEvent(HoverEvent* ev) {
    const bool hovered = detail::claimLeftDrag(ev, this, _roi->movable());
    if (hovered == _hovered) return;
    _hovered = hovered;
    update();
}

void RoiHandle::mouseDragEvent(MouseDragEvent* ev) {
    if (ev->button() != Qt::LeftButton || !_roi->movable()) {
        ev->ignore();
        return;
    }
    ev->accept();
    if (ev->isStart()) {
        // Keeps the gap between the grab point and the handle's centre so the handle does not
        // jump. A handle at x = 10 grabbed at 10.5 stores -0.5, and a pointer at 12.5 then puts it
        // at 12.
        _drag_offset = pos() - mapToParent(ev->buttonDownPos());
        _roi->_begin_interaction();
    }
    if (!_roi->_interacting) return;
    // Passes false for finish because _end_interaction sends the one finished signal when the drag
    // ends.
    _roi->movePoint(this, _roi->mapToParent(mapToParent(ev->pos()) + _drag_offset), false);
    if (ev->isFinish()) _roi->_end_interaction();
}

void RoiHandle::viewTransformChanged() {
    const QTransform t = detail::pixelTransform(this);
    if (transform() != t) setTransform(t);
}

// Places the item through QGraphicsObject, so no signal is sent. Bounds are left to the derived
// constructors, which call geometryChanged after adding handles, because a virtual shape() call
// made here would not reach their overrides.
Roi::Roi(QPointF pos, const Pens& pens, bool translatable, QGraphicsItem* parent)
    : GraphicsObject(parent), _pens(pens), _translatable(translatable) {
    _pens.pen = cosmeticPen(_pens.pen);
    _pens.hoverPen = cosmeticPen(_pens.hoverPen);
    _pens.handlePen = cosmeticPen(_pens.handlePen);
    _pens.handleHoverPen = cosmeticPen(_pens.handleHoverPen);
    setAcceptHoverEvents(true);
    QGraphicsObject::setPos(pos);
}

// The handle becomes a child item, so Qt deletes it with the region. Bounds are not refreshed
// here; the caller runs geometryChanged once its handles are in place.
RoiHandle* Roi::addHandle(QPointF localPos) {
    auto* handle = new RoiHandle(this);
    handle->setPos(localPos);
    _handles.append(handle);
    return handle;
}

void Roi::setPos(QPointF pos, bool finish) {
    if (pos == QGraphicsObject::pos()) return;
    QGraphicsObject::setPos(pos);
    emit sigRegionChanged(this);
    if (finish) emit sigRegionChangeFinished(this);
}

// Extent of the handle positions, in local units: handles at (1, 4) and (3, 1) give (2, 3). A
// region without handles gives (0, 0).
QPointF Roi::size() const {
    if (_handles.isEmpty()) return {};
    QPointF lo = _handles.first()->pos(), hi = lo;
    for (const RoiHandle* h : _handles) {
        lo = QPointF(std::min(lo.x(), h->pos().x()), std::min(lo.y(), h->pos().y()));
        hi = QPointF(std::max(hi.x(), h->pos().x()), std::max(hi.y(), h->pos().y()));
    }
    return hi - lo;
}

// Returning false makes setSize stop before it refreshes bounds or emits signals.
bool Roi::applySize(QPointF) { return false; }

void Roi::setSize(QPointF size, bool finish) {
    if (size == this->size()) return;
    prepareGeometryChange();
    if (!applySize(size)) return;
    geometryChanged();
    emit sigRegionChanged(this);
    if (finish) emit sigRegionChangeFinished(this);
}

void Roi::movePoint(RoiHandle* handle, QPointF parentPos, bool finish) {
    // A null handle or one that belongs to another region is ignored without a signal.
    if (!handle || !_handles.contains(handle)) return;
    const QPointF local = mapFromParent(parentPos);
    if (local == handle->pos()) return;
    prepareGeometryChange();
    handleMoved(handle, local);
    geometryChanged();
    emit sigRegionChanged(this);
    if (finish) emit sigRegionChangeFinished(this);
}

void Roi::handleMoved(RoiHandle* handle, QPointF localPos) { handle->setPos(localPos); }

void Roi::setMovable(bool movable) {
    _movable = movable;
    // Locking drops the highlight at once instead of waiting for the next hover event.
    if (!movable) setHovered(false);
}

void Roi::setPen(const QPen& pen) {
    _pens.pen = cosmeticPen(pen);
    geometryChanged();
}

void Roi::setHoverPen(const QPen& pen) {
    _pens.hoverPen = cosmeticPen(pen);
    geometryChanged();
}

void Roi::setHandlePen(const QPen& pen) {
    _pens.handlePen = cosmeticPen(pen);
    for (RoiHandle* h : std::as_const(_handles)) h->pensChanged();
}

void Roi::setHandleHoverPen(const QPen& pen) {
    _pens.handleHoverPen = cosmeticPen(pen);
    for (RoiHandle* h : std::as_const(_handles)) h->pensChanged();
}

void Roi::geometryChanged() {
    prepareGeometryChange();
    QRectF r = shape().boundingRect();
    QPointF px(1, 1);
    const QTransform t = sceneTransform();
    // Turns one screen pixel into data units per axis; abs allows for a flipped axis. At 50 px per
    // x unit and 10 px per y unit, a reach of 2.5 px pads x by 0.05 and y by 0.25. A zero scale
    // falls back to one unit per pixel.
    if (t.m11() != 0 && t.m22() != 0) px = QPointF(1 / std::abs(t.m11()), 1 / std::abs(t.m22()));
    const double reach = std::max(pen_reach(_pens.pen), pen_reach(_pens.hoverPen)) + BODY_MARGIN_PX;
    _bounding = r.adjusted(-reach * px.x(), -reach * px.y(), reach * px.x(), reach * px.y());
    update();
}

QRectF Roi::boundingRect() const { return _bounding; }

// Strokes the path in scene coordinates and maps the outline back, so the band has the same pixel
// width on both axes even when they are scaled differently. A transform that can't be inverted
// gives an empty path, which takes no hits.
QPainterPath Roi::pixelBand(const QPainterPath& path, double halfWidthPx) const {
    const QTransform to_scene = sceneTransform();
    bool invertible = false;
    const QTransform from_scene = to_scene.inverted(&invertible);
    if (!invertible || path.isEmpty()) return {};
    QPainterPathStroker stroker;
    stroker.setWidth(2 * halfWidthPx);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return from_scene.map(stroker.createStroke(to_scene.map(path)));
}

void Roi::setHovered(bool hovered) {
    if (hovered == _hovered) return;
    _hovered = hovered;
    update();
    // Polyline edges are child items that draw with currentPen, so they need a repaint as well.
    for (QGraphicsItem* child : childItems()) child->update();
}

bool Roi::bodyTakesDrags() const { return _translatable && _movable; }

void Roi::hoverEvent(HoverEvent* ev) { setHovered(detail::claimLeftDrag(ev, this, bodyTakesDrags())); }

void Roi::mouseDragEvent(MouseDragEvent* ev) {
    if (ev->button() != Qt::LeftButton || !bodyTakesDrags()) {
        ev->ignore();
        return;
    }
    translateDrag(ev);
}

// Shared by the region's own drags and those of RoiSegment. The drag is measured from the position
// saved at its start: from (2, 3), offsets of (1, 0) and then (4, 0) give (3, 3) and then (6, 3).
// Moves that arrive without a start are accepted but change nothing.
void Roi::translateDrag(MouseDragEvent* ev) {
    ev->accept();
    if (ev->isStart()) {
        _drag_start_pos = pos();
        _begin_interaction();
    }
    if (!_interacting) return;
    setPos(_drag_start_pos + mapToParent(ev->pos()) - mapToParent(ev->buttonDownPos()), false);
    if (ev->isFinish()) _end_interaction();
}

// The flag changes before the signal here and in _end_interaction, so slots see isInteracting as
// true on start and false on finish.
void Roi::_begin_interaction() {
    _interacting = true;
    emit sigRegionChangeStarted(this);
}

void Roi::_end_interaction() {
    _interacting = false;
    emit sigRegionChangeFinished(this);
}

void Roi::viewTransformChanged() { geometryChanged(); }

RectRoi::RectRoi(QPointF pos, QPointF size, const Pens& pens, bool translatable, QGraphicsItem* parent)
    : Roi(pos, pens, translatable, parent), _size(size) {
    addHandle(size);
    geometryChanged();
}

void RectRoi::handleMoved(RoiHandle* handle, QPointF localPos) {
    handle->setPos(localPos);
    // One corner is fixed at the local origin, so the handle's position is also the size. It may
    // turn negative when dragged across that corner; shape and paint normalize it, so (-3, 2)
    // covers x from -3 to 0.
    _size = localPos;
}

bool RectRoi::applySize(QPointF size) {
    handleMoved(_handles.first(), size);
    return true;
}

QPainterPath RectRoi::shape() const {
    QPainterPath path;
    path.addRect(QRectF(QPointF(0, 0), QSizeF(_size.x(), _size.y())).normalized());
    return path;
}

void RectRoi::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    painter->setPen(currentPen());
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(QRectF(QPointF(0, 0), QSizeF(_size.x(), _size.y())).normalized());
}

SegmentRoi::SegmentRoi(QPointF p1, QPointF p2, const Pens& pens, bool translatable, QGraphicsItem* parent)
    : Roi({0, 0}, pens, translatable, parent) {
    addHandle(p1);
    addHandle(p2);
    geometryChanged();
}

QPainterPath SegmentRoi::shape() const {
    // The second handle is added after the first, so a call in between gets an empty shape.
    if (_handles.size() < 2) return {};
    QPainterPath line(_handles[0]->pos());
    line.lineTo(_handles[1]->pos());
    return pixelBand(line, LINE_HIT_HALF_WIDTH_PX);
}

void SegmentRoi::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (_handles.size() < 2) return;
    painter->setPen(currentPen());
    painter->drawLine(_handles[0]->pos(), _handles[1]->pos());
}

PolylineRoi::PolylineRoi(const QVector<QPointF>& points, bool closed, const Pens& pens, bool translatable,
                         QGraphicsItem* parent)
    : Roi({0, 0}, pens, translatable, parent), _closed(closed) {
    for (const QPointF& p : points) addHandle(p);
    const qsizetype n = _handles.size();
    for (qsizetype i = 0; i + 1 < n; ++i) _segments.append(new RoiSegment(this, _handles[i], _handles[i + 1]));
    // The closing edge needs at least three points, since with two it would repeat the only edge.
    // Four closed points give four edges, two give one.
    if (closed && n > 2) _segments.append(new RoiSegment(this, _handles[n - 1], _handles[0]));
    geometryChanged();
}

QList<QGraphicsObject*> PolylineRoi::segments() const { return _segments; }

QPainterPath PolylineRoi::shape() const {
    // No body of its own: hits go to the edges, the bounds follow them.
    return {};
}

// Edges have no offset or transform of their own, so their bounds are already in this item's
// coordinates and can be united directly.
QRectF PolylineRoi::boundingRect() const {
    QRectF r;
    for (QGraphicsObject* s : _segments) r |= s->boundingRect();
    return r;
}

void PolylineRoi::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) {}

void PolylineRoi::handleMoved(RoiHandle* handle, QPointF localPos) {
    handle->setPos(localPos);
    // Every edge is rebuilt, including those that don't touch the moved handle. The cast relies on
    // the constructor appending nothing but RoiSegment items.
    for (QGraphicsObject* s : std::as_const(_segments)) static_cast<RoiSegment*>(s)->pointsMoved();
}

RoiSegment::RoiSegment(PolylineRoi* roi, RoiHandle* a, RoiHandle* b) : GraphicsObject(roi), _roi(roi), _a(a), _b(b) {
    setAcceptHoverEvents(true);
    pointsMoved();
}

void RoiSegment::pointsMoved() {
    prepareGeometryChange();
    QPainterPath line(_a->pos());
    line.lineTo(_b->pos());
    _shape = _roi->pixelBand(line, LINE_HIT_HALF_WIDTH_PX);
    _bounding = _shape.boundingRect();
    update();
}

QRectF RoiSegment::boundingRect() const { return _bounding; }

QPainterPath RoiSegment::shape() const { return _shape; }

void RoiSegment::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    painter->setPen(_roi->currentPen());
    painter->drawLine(_a->pos(), _b->pos());
}

void RoiSegment::hoverEvent(HoverEvent* ev) {
    _hovered = detail::claimLeftDrag(ev, this, _roi->bodyTakesDrags());
    bool any = false;
    // The region stays highlighted while at least one edge is hovered, so one edge losing the
    // pointer does not clear the highlight that another still holds.
    for (QGraphicsObject* s : _roi->segments()) any = any || static_cast<RoiSegment*>(s)->_hovered;
    _roi->setHovered(any);
}

void RoiSegment::mouseDragEvent(MouseDragEvent* ev) {
    if (ev->button() != Qt::LeftButton || !_roi->bodyTakesDrags()) {
        ev->ignore();
        return;
    }
    _roi->translateDrag(ev);
}

}  // namespace tessaro::plot
