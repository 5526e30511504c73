/*
 * Draws a horizontal or vertical line at one data value and lets the user drag it, with an
 * optional label that follows. The value doubles as the item's position on one axis, so drawing,
 * hit testing and bounds use local coordinates in which the line lies at 0. Program calls, new
 * bounds and drags all go through setValue, which moves the item and its label before it emits
 * sigPositionChanged. A view change recomputes the cached segment and bounding rectangle, then
 * places the label again.
 */
#include "platform/plot/infinite_line.h"

#include "platform/plot/constants.h"
#include "platform/plot/graphics_scene.h"
#include "platform/plot/view_box.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>

#include <cmath>

namespace tessaro::plot {

LineLabel::LineLabel(InfiniteLine* line, const QString& text, const QColor& color, double position,
                     std::vector<QPointF> anchors)
    : TextItem(text, color.isValid() ? ColorSpec(color) : ColorSpec(foregroundColor()), {0, 0}, Qt::NoPen,
               Qt::NoBrush, line),
      orthoPos(position),
      _line(line) {
    setAnchors(std::move(anchors));
}

void LineLabel::setPosition(double fraction) {
    orthoPos = fraction;
    updatePosition();
}

void LineLabel::setAnchors(std::vector<QPointF> anchors) {
    if (anchors.empty())
        anchors = _line->isHorizontal() ? std::vector<QPointF>{{0.5, 0}, {0.5, 1}}
                                        : std::vector<QPointF>{{1, 0.5}, {0, 0.5}};
    // updatePosition indexes both entries, so a single anchor is doubled and serves on either side
    // of the view centre.
    if (anchors.size() == 1) anchors.push_back(anchors.front());
    _anchors = std::move(anchors);
    updatePosition();
}

// Interpolates along the visible span, then maps from data to the line's coordinates, as the label
// is its child. With x 0..200, y 0..10, orthoPos 0.5 and a horizontal line at 8, the point is
// (100, 8); the centre 5 is below 8, so the first anchor applies.
void LineLabel::updatePosition() {
    ViewBox* box = _line->getViewBox();
    if (!box) return;
    const ViewRange& r = box->currentRange();
    QPointF data;
    bool first;
    if (_line->isHorizontal()) {
        data = QPointF(r.x.min + orthoPos * r.x.span(), _line->value());
        first = (r.y.min + r.y.max) / 2 < _line->value();
    } else {
        data = QPointF(_line->value(), r.y.min + orthoPos * r.y.span());
        first = (r.x.min + r.x.max) / 2 < _line->value();
    }
    setAnchor(first ? _anchors[0] : _anchors[1]);
    setPos(_line->mapFromItem(box->childGroup(), data));
}

// The angle is reduced to the nearest multiple of 180 and only picks an orientation: 170 gives -10
// and is horizontal, while 45 and 90 are vertical.
InfiniteLine::InfiniteLine(double pos, double angle, std::optional<QPen> pen, std::optional<QPen> hoverPen,
                           bool movable, const QString& label, const LabelOpts& labelOpts, QGraphicsItem* parent)
    : GraphicsObject(parent),
      _value(pos),
      _horizontal(std::abs(std::remainder(angle, 180.0)) < 45),
      _pen(pen ? cosmeticPen(*pen) : makePen(foregroundColor(), 1)),
      _hover_pen(hoverPen ? cosmeticPen(*hoverPen) : makePen(QColor(255, 0, 0), 1)),
      _movable(movable) {
    setAcceptHoverEvents(true);
    QGraphicsObject::setPos(_horizontal ? QPointF(0, _value) : QPointF(_value, 0));
    if (!label.isEmpty())
        _label = new LineLabel(this, label, labelOpts.color, labelOpts.position, labelOpts.anchors);
    _update_geometry();
}

void InfiniteLine::setValue(double value) {
    // Clamping comes before the comparison, so pushing a line further against its bound emits
    // nothing. NaN passes through the clamp and is rejected on the next line.
    if (_bounds) value = std::clamp(value, _bounds->min, _bounds->max);
    if (value == _value || !std::isfinite(value)) return;
    _value = value;
    QGraphicsObject::setPos(_horizontal ? QPointF(0, _value) : QPointF(_value, 0));
    // A drag in progress moves the line through here too and must keep its claims.
    if (!_dragging)
        if (auto* s = qobject_cast<GraphicsScene*>(scene())) s->dropHoverClaims(this);
    if (_label) _label->updatePosition();
    notifyBoundsChanged();
    emit sigPositionChanged(this);
}

void InfiniteLine::setPen(const QPen& pen) {
    _pen = cosmeticPen(pen);
    _update_geometry();
    update();
}

void InfiniteLine::setHoverPen(const QPen& pen) {
    _hover_pen = cosmeticPen(pen);
    _update_geometry();
    update();
}

void InfiniteLine::setMovable(bool movable) {
    if (movable == _movable) return;
    _movable = movable;
    if (!movable && _hovered) {
        _hovered = false;
        update();
    }
}

void InfiniteLine::setBounds(std::optional<Range> bounds) {
    if (bounds && bounds->min > bounds->max) std::swap(bounds->min, bounds->max);
    _bounds = bounds;
    // Pulls the current value inside at once: 12 with bounds 0..10 becomes 10 and emits
    // sigPositionChanged. Removing the bounds leaves the value alone.
    if (_bounds) setValue(_value);
}

void InfiniteLine::setDoubleClickHandler(std::function<bool(QGraphicsSceneMouseEvent*)> handler) {
    _double_click = std::move(handler);
}

// Without a view box both results stay empty, and paint then draws nothing.
void InfiniteLine::_update_geometry() {
    QLineF segment;
    QRectF bounding;
    if (ViewBox* box = getViewBox()) {
        const QRectF view = mapRectFromItem(box->childGroup(), box->viewRect());
        const QPointF px = box->pixelSize();
        // The wider of the two pens counts, so switching to the hover pen needs no new geometry.
        // Pens of 1 and 3 px add 1.5 + 1 px to the hit half width.
        const double reach =
            LINE_HIT_HALF_WIDTH_PX + std::max(_pen.widthF(), _hover_pen.widthF()) / 2 + 1;
        if (_horizontal) {
            segment = QLineF(view.left(), 0, view.right(), 0);
            bounding = QRectF(view.left(), -reach * px.y(), view.width(), 2 * reach * px.y());
        } else {
            segment = QLineF(0, view.top(), 0, view.bottom());
            bounding = QRectF(-reach * px.x(), view.top(), 2 * reach * px.x(), view.height());
        }
    }
    // Qt must hear of the change while boundingRect still returns the old rectangle.
    if (bounding != _bounding) prepareGeometryChange();
    _bounding = bounding;
    _segment = segment;
}

void InfiniteLine::viewTransformChanged() {
    _update_geometry();
    if (_label) _label->updatePosition();
}

QRectF InfiniteLine::boundingRect() const { return _bounding; }

// The hit strip has a fixed half width in pixels, whatever the pen width, and stays inside the
// bounding rectangle.
QPainterPath InfiniteLine::shape() const {
    ViewBox* box = getViewBox();
    if (!box) return {};
    const QPointF px = box->pixelSize();
    if (_horizontal)
        return detail::rectShape(
            QRectF(_segment.x1(), -LINE_HIT_HALF_WIDTH_PX * px.y(), _segment.dx(), 2 * LINE_HIT_HALF_WIDTH_PX * px.y()));
    return detail::rectShape(
        QRectF(-LINE_HIT_HALF_WIDTH_PX * px.x(), _segment.y1(), 2 * LINE_HIT_HALF_WIDTH_PX * px.x(), _segment.dy()));
}

void InfiniteLine::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (_segment.isNull()) return;
    painter->setPen(currentPen());
    painter->drawLine(_segment);
}

void InfiniteLine::hoverEvent(HoverEvent* ev) {
    const bool hovered = detail::claimLeftDrag(ev, this, _movable);
    if (hovered == _hovered) return;
    _hovered = hovered;
    update();
}

void InfiniteLine::mouseDragEvent(MouseDragEvent* ev) {
    if (!_movable || ev->button() != Qt::LeftButton) {
        ev->ignore();
        return;
    }
    ev->accept();
    if (ev->isStart()) {
        // The offset keeps the line from jumping to the pointer: value 5 pressed at 5.2 stores
        // -0.2, so a pointer at 7.2 gives 7.
        const QPointF down = mapToParent(ev->buttonDownPos());
        _drag_offset = _value - (_horizontal ? down.y() : down.x());
        _dragging = true;
    }
    if (!_dragging) return;
    const QPointF p = mapToParent(ev->pos());
    const double before = _value;
    setValue((_horizontal ? p.y() : p.x()) + _drag_offset);
    // Intermediate steps emit even when the bounds hold the value still; the final step emits only
    // if it moved the line.
    if (!ev->isFinish() || _value != before) emit sigDragged(this);
    if (ev->isFinish()) {
        // Cleared before the signal, so a slot that calls setValue counts as a program move.
        _dragging = false;
        emit sigPositionChangeFinished(this);
    }
}

void InfiniteLine::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* ev) {
    if (_double_click)
        ev->setAccepted(_double_click(ev));
    else
        ev->ignore();
}

// Across its direction the line sits at 0 in its own coordinates; along it no range is reported,
// because the line merely spans what is visible.
DataBounds InfiniteLine::dataBounds() const {
    if (_horizontal) return {std::nullopt, Range{0, 0}};
    return {Range{0, 0}, std::nullopt};
}

}  // namespace tessaro::plot
