/*
 * Draws a small square that can be dragged on a chart and turns Qt's position notices into two
 * callbacks. Before a move, itemChange offers the proposed point to the constraint, whose answer
 * replaces it; after the move it runs the follow-up, which can read the final place from pos().
 * set_data_pos raises _syncing around setPos, so both notices go straight to the base class. That
 * lets an owner place handles from inside a follow-up without setting off another one.
 */
#include "drawing/position_tool_handle.h"
#include "platform/base/core_log.h"

#include <QPainter>

#include <exception>

namespace tessaro::drawing {

namespace {

inline constexpr double HANDLE_HALF_PX = 4.5;
inline constexpr double HANDLE_Z = 3000;
const QColor HANDLE_FILL(QStringLiteral("#2962FF"));
const QColor HANDLE_HOVER_FILL(QStringLiteral("#5B84FF"));
const QColor HANDLE_OUTLINE(QStringLiteral("#FFFFFF"));

}  // namespace

PositionToolHandle::PositionToolHandle(double x, double y, const QString& role_name, ConstrainCallback constrain_cb,
                                       MovedCallback moved_cb, QGraphicsItem* parent)
    : plot::GraphicsObject(parent),
      role(role_name),
      _constrain_cb(std::move(constrain_cb)),
      _moved_cb(std::move(moved_cb)),
      _rect(-HANDLE_HALF_PX, -HANDLE_HALF_PX, 2 * HANDLE_HALF_PX, 2 * HANDLE_HALF_PX),
      _brush(HANDLE_FILL),
      _pen(HANDLE_OUTLINE, 1) {
    setFlag(ItemIsMovable);
    setFlag(ItemIsSelectable);
    // Without this flag Qt sends no position notices to itemChange, and neither callback would
    // run.
    setFlag(ItemSendsGeometryChanges);
    // The square is measured in screen pixels while its position stays in the parent's
    // coordinates.
    setFlag(ItemIgnoresTransformations);
    setAcceptHoverEvents(true);
    setZValue(HANDLE_Z);
    // Placed here, not in a base, so that this class's itemChange (and both callbacks) sees it.
    setPos(x, y);
}

void PositionToolHandle::set_data_pos(double x, double y) {
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{_syncing};
    _syncing = true;
    setPos(x, y);
}

QRectF PositionToolHandle::boundingRect() const {
    // Half the outline lies outside the square, so 4.5 grows to 5 on each side. Too small a
    // rectangle would leave traces of the outline behind when the handle moves.
    const double half = _pen.widthF() / 2;
    return _rect.adjusted(-half, -half, half, half);
}

QPainterPath PositionToolHandle::shape() const { return plot::detail::rectShape(boundingRect()); }

void PositionToolHandle::paint(QPainter* painter, const QStyleOptionGraphicsItem* /*option*/, QWidget* /*widget*/) {
    painter->setPen(_pen);
    painter->setBrush(_brush);
    painter->drawRect(_rect);
}

void PositionToolHandle::_set_brush(const QBrush& brush) {
    _brush = brush;
    update();
}

void PositionToolHandle::hoverEnterEvent(QGraphicsSceneHoverEvent* event) {
    _set_brush(HANDLE_HOVER_FILL);
    plot::GraphicsObject::hoverEnterEvent(event);
}

void PositionToolHandle::hoverLeaveEvent(QGraphicsSceneHoverEvent* event) {
    _set_brush(HANDLE_FILL);
    plot::GraphicsObject::hoverLeaveEvent(event);
}

QVariant PositionToolHandle::itemChange(GraphicsItemChange change, const QVariant& value) {
    if (_syncing) return plot::GraphicsObject::itemChange(change, value);
    if (change == ItemPositionChange && _constrain_cb) {
        try {
            // Qt moves the item to the value returned for ItemPositionChange, so returning here
            // replaces the proposal. An empty answer falls through to the base class with the
            // proposal intact.
            if (const std::optional<QPointF> place = _constrain_cb(this, value.toPointF())) return *place;
        } catch (const std::exception&) {
            log_caught_failure("PositionToolHandle::itemChange (constraint)");
            // The manager's constraint is advisory: a failing one lets the proposal stand.
        }
    }
    QVariant result = plot::GraphicsObject::itemChange(change, value);
    if (change == ItemPositionHasChanged && _moved_cb) {
        try {
            _moved_cb(this);
        } catch (const std::exception&) {
            log_caught_failure("PositionToolHandle::itemChange (follow-up)");
            // A failing follow-up must not break Qt's move of the item.
        }
    }
    return result;
}

}  // namespace tessaro::drawing
