#pragma once
// One square drag handle of a long or short position drawing: 9 x 9 px at any zoom, centred on
// its data point. Each user move is first offered to a constraint callback and then reported to
// a moved callback; moves from code (set_data_pos) run neither.

#include "drawing/drawing_object.h"
#include "platform/plot/graphics_object.h"

#include <QBrush>
#include <QPen>

#include <functional>
#include <optional>

namespace tessaro::drawing {

class PositionToolHandle : public plot::GraphicsObject {
    Q_OBJECT
public:
    // A replacement for the proposed position, or none to let it stand.
    using ConstrainCallback = std::function<std::optional<QPointF>(PositionToolHandle*, QPointF)>;
    using MovedCallback = std::function<void(PositionToolHandle*)>;

    PositionToolHandle(double x, double y, const QString& role, ConstrainCallback constrain_cb = {},
                       MovedCallback moved_cb = {}, QGraphicsItem* parent = nullptr);

    // Moves the handle without either callback; the flag is cleared also when the move throws.
    void set_data_pos(double x, double y);

    QRectF rect() const { return _rect; }
    QBrush brush() const { return _brush; }
    QPen pen() const { return _pen; }
    bool syncing() const { return _syncing; }

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    QString role;
    DrawingObjectPtr obj_dict;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    void _set_brush(const QBrush& brush);

    ConstrainCallback _constrain_cb;
    MovedCallback _moved_cb;
    bool _syncing = false;
    QRectF _rect;
    QBrush _brush;
    QPen _pen;
};

}  // namespace tessaro::drawing
