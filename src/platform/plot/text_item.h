#pragma once
// A text drawn at screen size at a position of its parent (data in a data group, pixels under
// an axis or a box), placed by an anchor: box point (ax * w, ay * h) sits on the position.
// An optional fill and border are painted behind the text.

#include "platform/plot/graphics_object.h"

#include <QBrush>
#include <QFont>
#include <QPen>

class QGraphicsTextItem;

namespace tessaro::plot {

class TextItem : public GraphicsObject {
    Q_OBJECT
public:
    explicit TextItem(const QString& text = {}, const ColorSpec& color = "k", QPointF anchor = {0, 0},
                      const QPen& border = Qt::NoPen, const QBrush& fill = Qt::NoBrush, QGraphicsItem* parent = nullptr);

    void setText(const QString& text);
    void setHtml(const QString& html);
    QString toPlainText() const;
    void setColor(const ColorSpec& color);
    QColor color() const;
    void setFont(const QFont& font);
    QFont font() const;
    void setAnchor(QPointF anchor);
    QPointF anchor() const { return _anchor; }

    // Painted behind the text when not NoBrush / NoPen; assign, then update().
    QBrush fill;
    QPen border;

    // The inner item that draws the text (takes no mouse buttons).
    QGraphicsTextItem* textItem() const { return _text; }

    // The box in the item's own pixels.
    QRectF boundingRect() const override;
    // Paints the fill and border; the inner item draws the text over it.
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    void viewTransformChanged() override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    void _relayout();

    QGraphicsTextItem* _text;
    QString _plain;
    // The document's own reading of _plain: a difference means it was edited from outside.
    QString _shown;
    bool _is_html = false;
    QPointF _anchor;
    QRectF _box;
};

}  // namespace tessaro::plot
