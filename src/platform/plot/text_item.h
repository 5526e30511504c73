#pragma once
// A text drawn at screen size at a position of its parent (data in a data group, pixels under
// an axis or a box), placed by an anchor: box point (ax * w, ay * h) sits on the position.
// An optional fill and border are painted behind the text.

#include "platform/plot/graphics_object.h"

#include <QBrush>
#include <QFont>
#include <QPen>

#include <utility>
#include <vector>

class QGraphicsTextItem;
class QTextDocument;

namespace tessaro::plot {

class TextItem : public GraphicsObject {
    Q_OBJECT
public:
    explicit TextItem(const QString& text = {}, const ColorSpec& color = "k", QPointF anchor = {0, 0},
                      const QPen& border = Qt::NoPen, const QBrush& fill = Qt::NoBrush, QGraphicsItem* parent = nullptr);

    void setText(const QString& text);
    // Keeps up to `count` laid-out plain texts, so that a text shown before is shown again
    // without being shaped and laid out anew: a price tag goes back and forth between a few
    // prices on every replay step. 0 (the default) keeps none.
    void keepLaidOutTexts(int count);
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
    // Shows `text` from a kept document when one holds it; false when the text is not kept.
    bool _showKept(const QString& text);

    // Laid-out documents of earlier texts, the most recently shown last (the shown one included).
    std::vector<std::pair<QString, QTextDocument*>> _kept;
    int _keep = 0;

    QGraphicsTextItem* _text;
    QString _plain;
    // The document's own reading of _plain: a difference means it was edited from outside.
    QString _shown;
    bool _is_html = false;
    QPointF _anchor;
    QRectF _box;
};

}  // namespace tessaro::plot
