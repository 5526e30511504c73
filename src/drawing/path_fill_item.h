#pragma once
// A filled path on the plot with no mouse handling of its own: the fill of a triangle, kept as
// a graphics object so that its drawing's record can hold it by a guarded pointer.

#include <QBrush>
#include <QGraphicsObject>
#include <QPainterPath>
#include <QPen>

namespace tessaro::drawing {

class PathFillItem : public QGraphicsObject {
    Q_OBJECT
public:
    explicit PathFillItem(QGraphicsItem* parent = nullptr) : QGraphicsObject(parent) {}

    void setPath(const QPainterPath& path);
    QPainterPath path() const { return _path; }
    void setBrush(const QBrush& brush);
    QBrush brush() const { return _brush; }
    void setPen(const QPen& pen);
    QPen pen() const { return _pen; }

    QRectF boundingRect() const override;
    QPainterPath shape() const override { return _path; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QPainterPath _path;
    QBrush _brush;
    QPen _pen{Qt::NoPen};
};

}  // namespace tessaro::drawing
