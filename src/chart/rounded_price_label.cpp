#include "chart/rounded_price_label.h"

#include "widgets/readable_colour.h"

#include <QPainter>

namespace tessaro {

namespace {
// The box reaches this far beyond the text on the left and on the right (pixels).
constexpr double BOX_MARGIN_PX = 2;
// Prices a tag shows again without laying their text out anew: the bid and ask tags move
// back and forth between a few prices from one replay step to the next.
constexpr int KEPT_PRICE_TEXTS = 16;
}  // namespace

RoundedPriceLabel::RoundedPriceLabel(const QString& text, const plot::ColorSpec& text_color,
                                     const plot::ColorSpec& bg_color, double radius, QPointF anchor,
                                     QGraphicsItem* parent)
    : TextItem(text, text_color, anchor, Qt::NoPen, Qt::NoBrush, parent),
      _bg_color(plot::makeColor(bg_color)),
      _text_color(plot::makeColor(text_color)),
      _radius(radius) {
    keepLaidOutTexts(KEPT_PRICE_TEXTS);
}

// The box is painted outside the text's rectangle, so the item claims that strip too: Qt only
// repaints what an item's bounding rectangle covers.
QRectF RoundedPriceLabel::boundingRect() const {
    return TextItem::boundingRect().adjusted(-BOX_MARGIN_PX, 0, BOX_MARGIN_PX, 0);
}

void RoundedPriceLabel::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(QBrush(_bg_color));
    painter->setPen(Qt::NoPen);
    painter->drawRoundedRect(boundingRect(), _radius, _radius, Qt::AbsoluteSize);
    // The fills are strong colours (the bid's light blue, the ask's red) on which white does not
    // always read: the text takes the nearest shade of its colour that does. The inner item
    // paints after this one, so a new colour shows in this same paint.
    if (_bg_color != _shown_on || _text_color != _shown_wanted) {
        _shown_on = _bg_color;
        _shown_wanted = _text_color;
        const QColor readable = readable_on(_bg_color, _text_color, READABLE_TEXT);
        if (color() != readable) setColor(readable);
    }
    TextItem::paint(painter, option, widget);
}

}  // namespace tessaro
