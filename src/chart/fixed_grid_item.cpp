/*
 * Paints a dashed grid into a transparent pixmap and hands it to the base pixmap item to show.
 * Changes of size and of parameters both end in update_pixmap, which compares the fields with a
 * record of the last painting and returns early when they agree. Code that sets the public fields
 * directly has to call update_pixmap itself for the change to appear.
 */
#include "chart/fixed_grid_item.h"

#include "chart/chart_counters.h"
#include "chart/constants.h"

#include <QPainter>
#include <QPen>
#include <QPixmap>

#include <algorithm>

namespace tessaro {

namespace cc = chart_constants;

FixedGridItem::FixedGridItem(int grid_spacing, const QColor& grid_color, int alpha, QGraphicsItem* parent)
    : QGraphicsPixmapItem(parent),
      grid_spacing(grid_spacing),
      grid_color(grid_color),
      alpha(alpha),
      _scene_size(cc::GRID_SCENE_WIDTH, cc::GRID_SCENE_HEIGHT),
      margin_right(cc::GRID_MARGIN_RIGHT),
      margin_bottom(cc::GRID_MARGIN_BOTTOM) {
    // The view's zoom would otherwise scale the pixmap and with it the pitch of the lines.
    setFlag(QGraphicsItem::ItemIgnoresTransformations, true);
    setZValue(cc::GRID_Z);
    setOffset(0, 0);
}

void FixedGridItem::set_grid_params(std::optional<int> spacing, std::optional<QColor> color, std::optional<int> alpha) {
    if (spacing) grid_spacing = *spacing;
    if (color) grid_color = *color;
    if (alpha) this->alpha = *alpha;
    update_pixmap();
}

void FixedGridItem::update_size(int width, int height) {
    _scene_size = QSize(width, height);
    prepareGeometryChange();
    update_pixmap();
    setPos(0, 0);
    setScale(1.0);
}

void FixedGridItem::update_pixmap() {
    const int w = _scene_size.width(), h = _scene_size.height();
    if (w <= 0 || h <= 0) return;
    // A step below one pixel would never end the loops; the chart never passes one.
    const int step = std::max(1, grid_spacing);
    QColor color = grid_color;
    color.setAlpha(alpha);
    // The record holds the values after clamping and mixing: a spacing of 0 and one of 1 count as
    // the same grid, and a change of alpha shows up through the colour.
    const Painted wanted{_scene_size, margin_right, margin_bottom, step, color.rgba()};
    if (_painted == wanted) return;
    ++detail::chart_counters().grid_paints;
    // The lines stop short of the margins. A width of 800 with a right margin of 60 and a step of
    // 50 gives vertical lines from 0 to 700; a margin wider than the pixmap gives none.
    const int grid_w = w - margin_right, grid_h = h - margin_bottom;
    QPixmap pixmap(w, h);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(color, 1, Qt::DashLine);
    pen.setDashPattern({cc::GRID_DASH_PX, cc::GRID_GAP_PX});
    painter.setPen(pen);
    // The 64-bit counter cannot overflow when a very large step is added to it.
    for (long long x = 0; x <= grid_w; x += step) painter.drawLine(int(x), 0, int(x), grid_h);
    for (long long y = 0; y <= grid_h; y += step) painter.drawLine(0, int(y), grid_w, int(y));
    painter.end();
    setPixmap(pixmap);
    _painted = wanted;
}

}  // namespace tessaro
