// The tags both entry lines (of an open position and of the order dialog) put on the chart.

#include "chart/chart_lines_p.h"
#include "chart/chart_widget.h"
#include "chart/constants.h"
#include "chart/rounded_price_label.h"

namespace tessaro::detail {

namespace cc = chart_constants;

// With a price axis the tag becomes its child, so whoever places it works in the axis' pixels;
// without one it is added to the candle plot.
RoundedPriceLabel* make_axis_tag(ChartWidget* chart, const QString& text, const plot::ColorSpec& bg, double z) {
    auto* tag = new RoundedPriceLabel(text, cc::TAG_TEXT_COLOR, bg, cc::TAG_RADIUS, {0, 0.5});
    tag->setFont(tag_font(cc::TAG_POINT_SIZE));
    if (chart->price_axis())
        tag->setParentItem(chart->price_axis());
    else
        chart->candle_plot()->addItem(tag);
    tag->setZValue(z);
    return tag;
}

// The group starts hidden and its two tags are its children, so moving, hiding or deleting the
// group does the same to both.
HintTags make_hint_tags(plot::ViewBox* box, bool buy) {
    HintTags tags;
    tags.group = new plot::GraphicsWidget();
    box->addItem(tags.group, true);
    tags.group->setFlag(QGraphicsItem::ItemHasNoContents);
    tags.group->setZValue(cc::ENTRY_HINT_TAGS_Z);
    tags.group->hide();
    const auto make_tag = [&tags](const char* text, const std::array<int, 4>& rgba) {
        auto* tag = new RoundedPriceLabel(QString::fromUtf8(text), cc::TAG_TEXT_COLOR, rgba, cc::TAG_RADIUS,
                                          {0.5, 0.5}, tags.group);
        tag->setFont(tag_font(cc::TAG_POINT_SIZE));
        return tag;
    };
    // The arrows show where the level lies from the entry: for a buy the stop-loss is below and
    // the take-profit above, for a sell the reverse.
    tags.sl_tag = make_tag(buy ? "SL ▼" : "SL ▲", cc::SL_HINT_TAG_RGBA);
    tags.tp_tag = make_tag(buy ? "TP ▲" : "TP ▼", cc::TP_HINT_TAG_RGBA);
    return tags;
}

// The tags sit in data units, so the pixel spacing is converted by the current zoom and must be
// worked out again when that changes. With a box 800 px wide showing 100 units, 8 px make a unit
// and a spacing of 40 px becomes 5 units.
void place_hint_tags(plot::ViewBox* box, const HintTags& tags, int spacing_px) {
    if (!tags.group || !tags.group->isVisible()) return;
    const double width_px = box->size().width();
    if (width_px <= 1) return;
    const double data_width = box->viewRange().x.span();
    const double px_per_unit = data_width > 0 ? width_px / data_width : 1;
    const double offset = spacing_px / px_per_unit;
    tags.sl_tag->setPos(-offset, 0);
    tags.tp_tag->setPos(offset, 0);
}

// The pointer gives only the horizontal place; the height is the price passed in. The group is
// shown before the tags are placed, because place_hint_tags returns at once for a hidden group.
void show_hint_tags(plot::ViewBox* box, const HintTags& tags, QPointF scene_pos, double price, bool show_sl,
                    bool show_tp, int spacing_px) {
    if (!tags.group) return;
    const QPointF at = box->mapSceneToView(scene_pos);
    tags.group->setPos(at.x(), price);
    tags.group->show();
    tags.sl_tag->setVisible(show_sl);
    tags.tp_tag->setVisible(show_tp);
    place_hint_tags(box, tags, spacing_px);
}

}  // namespace tessaro::detail
