#pragma once
// A horizontal (angle 0) or vertical (angle 90) line across the visible range at a data value,
// with an optional label. A movable line claims left drags while hovered and follows them.

#include "platform/plot/text_item.h"

#include <functional>
#include <optional>
#include <vector>

class QGraphicsSceneMouseEvent;

namespace tessaro::plot {

class InfiniteLine;

// Label options of an infinite line: place along the visible span, colour, the two anchors.
struct InfiniteLineLabelOpts {
    double position = 0.5;
    QColor color;
    std::vector<QPointF> anchors;
};

// The label of a line: literal text at a fraction of the visible span along the line.
class LineLabel : public TextItem {
    Q_OBJECT
public:
    LineLabel(InfiniteLine* line, const QString& text, const QColor& color, double position,
              std::vector<QPointF> anchors);

    void setPosition(double fraction);
    // Fraction of the visible span (from the left edge, or the bottom for a vertical line).
    double orthoPos = 0.5;
    // Places the label for the current view: the first anchor while the view centre lies
    // below (left of) the line, else the second.
    void updatePosition();
    void setAnchors(std::vector<QPointF> anchors);

private:
    InfiniteLine* _line;
    std::vector<QPointF> _anchors;
};

class InfiniteLine : public GraphicsObject {
    Q_OBJECT
public:
    using LabelOpts = InfiniteLineLabelOpts;

    // Pen omitted: the foreground colour, 1 px; hover pen omitted: solid red, 1 px.
    explicit InfiniteLine(double pos = 0, double angle = 90, std::optional<QPen> pen = {},
                          std::optional<QPen> hoverPen = {}, bool movable = false, const QString& label = {},
                          const LabelOpts& labelOpts = {}, QGraphicsItem* parent = nullptr);

    double value() const { return _value; }
    // A change to the current value emits nothing.
    void setValue(double value);
    void setPos(double value) { setValue(value); }
    using QGraphicsObject::setPos;
    double angle() const { return _horizontal ? 0 : 90; }
    bool isHorizontal() const { return _horizontal; }

    void setPen(const QPen& pen);
    QPen pen() const { return _pen; }
    void setHoverPen(const QPen& pen);
    QPen hoverPen() const { return _hover_pen; }
    // The pen being drawn: the hover pen while a movable line is hovered.
    QPen currentPen() const { return _hovered && _movable ? _hover_pen : _pen; }
    void setMovable(bool movable);
    bool movable() const { return _movable; }
    // The value stays within these bounds; none: unbounded.
    void setBounds(std::optional<Range> bounds);
    LineLabel* label() const { return _label; }
    // Runs on a double click in place of the default; returns whether it took the event.
    void setDoubleClickHandler(std::function<bool(QGraphicsSceneMouseEvent*)> handler);
    bool isDragging() const { return _dragging; }

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    void hoverEvent(HoverEvent* ev) override;
    void mouseDragEvent(MouseDragEvent* ev) override;
    void viewTransformChanged() override;
    DataBounds dataBounds() const override;

signals:
    void sigPositionChanged(tessaro::plot::InfiniteLine* line);
    void sigDragged(tessaro::plot::InfiniteLine* line);
    void sigPositionChangeFinished(tessaro::plot::InfiniteLine* line);

protected:
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* ev) override;

private:
    void _update_geometry();

    double _value;
    bool _horizontal;
    QPen _pen, _hover_pen;
    bool _movable;
    bool _hovered = false;
    bool _dragging = false;
    double _drag_offset = 0;
    std::optional<Range> _bounds;
    LineLabel* _label = nullptr;
    std::function<bool(QGraphicsSceneMouseEvent*)> _double_click;
    QLineF _segment;
    QRectF _bounding;
};

}  // namespace tessaro::plot
