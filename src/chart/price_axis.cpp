/*
 * Labels prices at fixed pixel steps down the axis and turns a vertical left drag into a new price
 * scale. Ticks come from the view box's current range, ignoring the range the axis base passes in,
 * and their text goes through _format_price. A drag remembers the range it started with, and each
 * later event rescales from that range, so steps don't add up on one another. Without a view box
 * there are no ticks and drags go to the base class.
 */
#include "chart/price_axis.h"

#include "chart/chart_widget.h"
#include "chart/constants.h"
#include "chart/axis_parts.h"
#include "platform/base/number_format.h"
#include "platform/plot/view_box.h"

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace cc = chart_constants;

namespace {
inline constexpr int MAX_SHORT_DIGITS = 6;
inline constexpr int LONG_PRICE_DECIMALS = 2;
}  // namespace

PriceAxis::PriceAxis(const QString& orientation, int grid_spacing, ChartWidget* owner, QGraphicsItem* parent)
    : plot::AxisItem(orientation, parent), owner(owner), grid_spacing(grid_spacing) {
    setAcceptHoverEvents(true);
    detail::make_readout(&cross_price_bg, &cross_price_label);
}

PriceAxis::~PriceAxis() { detail::delete_readout(&cross_price_bg, &cross_price_label); }

QString PriceAxis::_format_price(double value) {
    if (!std::isfinite(value)) return {};
    // Digits of the integer part, truncated towards zero ("0" counts one).
    const int digits = int(fixed_point_text(std::trunc(std::abs(value)), 0).size());
    // Integer digits and decimals together come to five: 12.3456 has two digits and gets 6 - 2 - 1
    // = 3 decimals. Six digits would give -1, hence the floor at 0.
    const int decimals = digits <= MAX_SHORT_DIGITS ? std::max(0, MAX_SHORT_DIGITS - digits - 1) : LONG_PRICE_DECIMALS;
    return fixed_point_text(value, decimals);
}

QList<plot::TickLevel> PriceAxis::tickValues(double, double, double size) {
    if (!vb) return {};
    const plot::Range y = vb->viewRange().y;
    const double height = size;
    if (!(height > 0)) return {};
    const double price_per_px = (y.max - y.min) / height;
    plot::Vec prices;
    // The first tick sits half a step down, so a spacing of 50 gives 25, 75, 125. The spacing must
    // be positive, as it alone ends the loop.
    for (double py = grid_spacing / 2.0; py <= height; py += grid_spacing)
        prices.append(y.max - (py - cc::PRICE_LABEL_OFFSET_PX) * price_per_px);
    return {plot::TickLevel{0, prices}};
}

QStringList PriceAxis::tickStrings(const plot::Vec& values, double, double) {
    QStringList out;
    out.reserve(values.size());
    for (double v : values) out.append(_format_price(v));
    return out;
}

void PriceAxis::hoverEvent(plot::HoverEvent* ev) { detail::axis_drag_hover(this, ev, Qt::SizeVerCursor); }

void PriceAxis::mouseDragEvent(plot::MouseDragEvent* ev) {
    if (ev->button() != Qt::LeftButton || !vb) {
        plot::AxisItem::mouseDragEvent(ev);
        return;
    }
    if (ev->isStart()) {
        const plot::Range y = vb->viewRange().y;
        _drag_y_range = std::make_pair(y.min, y.max);
        if (owner) owner->_set_manual_y_mode();
    }
    const double dy = ev->pos().y() - ev->buttonDownPos().y();
    double y0 = 0, y1 = 0;
    if (_drag_y_range) {
        std::tie(y0, y1) = *_drag_y_range;
    } else {
        const plot::Range y = vb->viewRange().y;
        y0 = y.min;
        y1 = y.max;
    }
    const double center = (y0 + y1) / 2;
    const double base_span = std::max(cc::MIN_PRICE_SPAN, y1 - y0);
    // Dragging down shrinks the span and dragging up widens it, by a factor of e per
    // PRICE_DRAG_PX_PER_E pixels. The exponential keeps the span positive, and the floor stops it
    // from collapsing.
    const double span = std::max(cc::MIN_PRICE_SPAN, base_span * std::exp(-dy / cc::PRICE_DRAG_PX_PER_E));
    vb->setYRange(center - span / 2, center + span / 2, 0.0);
    ev->accept();
}

}  // namespace tessaro
