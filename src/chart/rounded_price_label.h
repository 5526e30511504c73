#pragma once
// The one tag shape of the chart overlays: a text on a filled box with rounded corners and no
// outline. Price tags on the price axis (bid, ask, entries, stops, targets, drags) and the hover
// tags of the entry lines are all of this kind.

#include "platform/plot/text_item.h"

#include <optional>

namespace tessaro {

class RoundedPriceLabel : public plot::TextItem {
    Q_OBJECT
public:
    RoundedPriceLabel(const QString& text = {}, const plot::ColorSpec& text_color = "#FFFFFF",
                      const plot::ColorSpec& bg_color = "#808080", double radius = 5, QPointF anchor = {0, 0},
                      QGraphicsItem* parent = nullptr);

    // The text's box widened by the box margin on both sides: the painted box.
    QRectF boundingRect() const override;
    // The rounded box in `_bg_color`, then the text item's own painting.
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Read at every paint: a new colour shows at the next repaint.
    QColor _bg_color;
    QColor _text_color;
    double _radius;
    // The price the tag stands for, set by the owners that re-price their tags; none unless set.
    std::optional<double> target_price;

private:
    // The fill and wanted text colour the shown text colour was chosen for.
    QColor _shown_on;
    QColor _shown_wanted;
};

}  // namespace tessaro
