/*
 * Draws an arrow between the two handles of a segment region. The handle positions are taken from
 * data coordinates to scene pixels, and the outline is computed there and painted without the
 * item's transform. `shape` and `boundingRect` work in item coordinates instead, so they build a
 * pixel-wide band around the same segment. The outline, the hit area and the bounds therefore all
 * depend on both handles being present.
 */
#include "drawing/arrow_roi.h"

#include "platform/plot/view_box.h"

#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>

namespace tessaro::drawing {

namespace {

inline constexpr double ARROW_Z = 1000;
inline constexpr double HANDLE_RADIUS_PX = 1;
inline constexpr double HIT_BAND_WIDTH_PX = 5;
inline constexpr double HEAD_MIN_PX = 5;
inline constexpr double HEAD_MAX_PX = 80;
inline constexpr double HEAD_SHARE = 0.4;
inline constexpr double HEAD_BASE_SHARE = 0.8;
inline constexpr double TAIL_START_SHARE = 0.05;
inline constexpr double TAIL_END_SHARE = 0.45;
// Half the widest head base (64 px) and a pixel of antialiasing.
inline constexpr double HEAD_REACH_PX = 33;

}  // namespace

// Only the colour of `pen` is used; without a fill, the brush takes that colour too. The handles
// start hidden and appear on hover.
ArrowROI::ArrowROI(QPointF p1, QPointF p2, std::optional<QPen> pen, std::optional<QBrush> fill, QGraphicsItem* parent)
    : plot::SegmentRoi(p1, p2, {}, true, parent), pen_color(QStringLiteral("#2196F3")) {
    setMovable(true);
    if (pen) pen_color = pen->color();
    brush = fill ? *fill : QBrush(pen_color);
    setZValue(ARROW_Z);
    for (plot::RoiHandle* handle : getHandles()) {
        handle->setRadius(HANDLE_RADIUS_PX);
        handle->hide();
    }
    // The base measured its bounds with its own shape.
    geometryChanged();
}

// A length of 100 px gives a head 40 high and 32 wide, and a shaft widening from 1.6 to 14.4. At 8
// px the head is held at 5, at 300 px at 80.
ArrowGeometry ArrowROI::arrow_geometry(double length_px) {
    ArrowGeometry g;
    g.head_height = std::max(HEAD_MIN_PX, std::min(HEAD_SHARE * length_px, HEAD_MAX_PX));
    g.head_base = HEAD_BASE_SHARE * g.head_height;
    g.tail_start_width = TAIL_START_SHARE * g.head_base;
    g.tail_end_width = TAIL_END_SHARE * g.head_base;
    return g;
}

QPainterPath ArrowROI::arrow_path(QPointF p1_pix, QPointF p2_pix) {
    const QPointF d = p2_pix - p1_pix;
    const double length = std::hypot(d.x(), d.y());
    QPainterPath path;
    // Written as a negation so that a NaN length is refused too; it also keeps the division below
    // away from zero.
    if (!(length >= 1)) return path;
    const QPointF u = d / length;
    const QPointF n(-u.y(), u.x());
    const ArrowGeometry g = arrow_geometry(length);
    // The shaft ends at the head's base, not at the tip, so the two closed figures meet without
    // overlapping.
    const QPointF base = p2_pix - g.head_height * u;
    path.moveTo(p2_pix);
    path.lineTo(base + (g.head_base / 2) * n);
    path.lineTo(base - (g.head_base / 2) * n);
    path.closeSubpath();
    path.moveTo(p1_pix + (g.tail_start_width / 2) * n);
    path.lineTo(p1_pix - (g.tail_start_width / 2) * n);
    path.lineTo(base - (g.tail_end_width / 2) * n);
    path.lineTo(base + (g.tail_end_width / 2) * n);
    path.closeSubpath();
    return path;
}

void ArrowROI::hoverEvent(plot::HoverEvent* ev) {
    const bool show = !ev->isExit();
    for (plot::RoiHandle* handle : getHandles()) handle->setVisible(show);
    plot::SegmentRoi::hoverEvent(ev);
}

std::optional<std::pair<QPointF, QPointF>> ArrowROI::_scene_points() const {
    const QList<plot::RoiHandle*> handles = getHandles();
    if (handles.size() < 2) return std::nullopt;
    plot::ViewBox* vb = getViewBox();
    if (!vb) return std::nullopt;
    // The first handle is the tail and the second the tip.
    const QPointF p1 = vb->mapViewToScene(mapToParent(handles[0]->pos()));
    const QPointF p2 = vb->mapViewToScene(mapToParent(handles[1]->pos()));
    return std::make_pair(p1, p2);
}

void ArrowROI::paint(QPainter* painter, const QStyleOptionGraphicsItem* /*option*/, QWidget* /*widget*/) {
    const auto points = _scene_points();
    if (!points) return;
    const QPainterPath path = arrow_path(points->first, points->second);
    if (path.isEmpty()) return;
    painter->save();
    // The path is already in scene pixels; with the item's transform left on it would be scaled a
    // second time.
    painter->setWorldMatrixEnabled(false);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(brush);
    painter->drawPath(path);
    painter->restore();
}

QPainterPath ArrowROI::shape() const {
    const QList<plot::RoiHandle*> handles = getHandles();
    if (handles.size() < 2) return plot::SegmentRoi::shape();
    QPainterPath segment(handles[0]->pos());
    segment.lineTo(handles[1]->pos());
    // Made in scene pixels and brought back: 5 px on screen along both axes.
    const QPainterPath band = pixelBand(segment, HIT_BAND_WIDTH_PX / 2);
    // An empty band would make the arrow impossible to hit, so the base's shape stands in.
    return band.isEmpty() ? plot::SegmentRoi::shape() : band;
}

QRectF ArrowROI::boundingRect() const {
    QRectF bounds = plot::SegmentRoi::boundingRect();
    const QList<plot::RoiHandle*> handles = getHandles();
    if (handles.size() < 2) return bounds;
    QPainterPath segment(handles[0]->pos());
    segment.lineTo(handles[1]->pos());
    // HEAD_REACH_PX must grow with HEAD_MAX_PX or HEAD_BASE_SHARE: 80 * 0.8 / 2 + 1 = 33.
    return bounds.united(pixelBand(segment, HEAD_REACH_PX).boundingRect());
}

}  // namespace tessaro::drawing
