// The live progress of a position tool during the replay: from the entry touch to the replay
// time, a translucent fill in the zone the price moves towards and a thick edge at the price
// now, until the target or the stop is hit. An unchanged drawing costs no item operation.

#include "drawing/chart_drawing_manager.h"
#include "drawing/position_tool_keys.h"

#include "drawing/object_defaults.h"
#include "drawing/path_fill_item.h"
#include "platform/base/core_log.h"
#include "platform/plot/curve_item.h"
#include "platform/plot/plot_item.h"
#include "widgets/colour_alpha.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tessaro::drawing {

using namespace position;

namespace {

// Widths and heights up to this size count as nothing to show, and it is also the floor that keeps
// a zone's rectangle from being empty or negative.
inline constexpr double MIN_EXTENT = 1e-12;
inline constexpr int PROGRESS_ALPHA_RAISE = 18;
inline constexpr double PROGRESS_ALPHA_FACTOR = 1.75;
inline constexpr int PROGRESS_ALPHA_MAX = 92;
inline constexpr int EDGE_DARKER = 165;
// On QColor's scale of 0 to 255, unlike the progress alphas above, which are percentages.
inline constexpr int EDGE_ALPHA = 240;
inline constexpr double EDGE_WIDTH = 2.2;

void set_visible(QGraphicsObject* item, bool visible) {
    if (item) item->setVisible(visible);
}

}  // namespace

// Here y is the lower price and height reaches up from it. Items that are not a PathFillItem are
// ignored.
void ChartDrawingManager::_set_position_fill_geometry(QGraphicsObject* item, double x, double y, double width,
                                                      double height) {
    auto* zone = qobject_cast<PathFillItem*>(item);
    if (!zone) return;
    // Transform and position are cleared because the path below is given directly in the parent's
    // coordinates; any leftover offset would shift the zone.
    zone->resetTransform();
    if (zone->pos() != QPointF(0.0, 0.0)) zone->setPos(0.0, 0.0);
    QPainterPath path;
    path.addRect(QRectF(x, y, std::max(width, MIN_EXTENT), std::max(height, MIN_EXTENT)));
    zone->setPath(path);
}

// Draws one tool's progress. A caller that already has the edges, zones, colours or alpha can pass
// them in; whatever is absent is derived from the record. The early returns before the signature
// leave the items as they are.
void ChartDrawingManager::_update_position_progress_for_object(
    const DrawingObjectPtr& obj, std::optional<double> x_left_arg, std::optional<double> x_right_arg,
    std::optional<double> tp_low, std::optional<double> tp_high, std::optional<double> sl_low,
    std::optional<double> sl_high, std::optional<QColor> tp_color_arg, std::optional<QColor> sl_color_arg,
    std::optional<long long> alpha_arg) {
    if (!obj) return;
    const auto& rel = obj->relative_coords;
    const auto& coords = obj->coords;
    if (rel.size() < 4 || coords.size() < 2) return;
    const double entry = point_number(rel[0].price), target = point_number(rel[2].price);
    const double stop = point_number(rel[3].price);
    const double x_left = x_left_arg ? *x_left_arg : point_number(rel[0].x);
    const double x_right = x_right_arg ? *x_right_arg : std::max(point_number(rel[1].x), x_left + MIN_WIDTH_BARS);
    // A zone with either bound absent is worked out afresh. With entry 100, target 110 and stop
    // 95, the target zone is 100 to 110 and the stop zone 95 to 100; min and max make this work
    // for short tools too.
    if (!tp_low || !tp_high) tp_low = std::min(entry, target), tp_high = std::max(entry, target);
    if (!sl_low || !sl_high) sl_low = std::min(entry, stop), sl_high = std::max(entry, stop);
    const PropertyRecord& p = obj->properties;
    const QColor tp_color = tp_color_arg ? *tp_color_arg : position::tp_color(p);
    const QColor sl_color = sl_color_arg ? *sl_color_arg : position::sl_color(p);
    const long long alpha = alpha_arg ? *alpha_arg : zone_fill_alpha(p);

    QGraphicsObject* tp_progress = obj->tp_progress_fill;
    QGraphicsObject* sl_progress = obj->sl_progress_fill;
    QGraphicsObject* price_edge = obj->progress_price_edge;
    QGraphicsObject* terminal_marker = obj->progress_terminal_marker;

    std::optional<DateTime> left_time = coords[0].time, right_time = coords[1].time;
    const std::optional<DateTime> now_time = _position_current_time();
    if (!left_time || !right_time || !now_time) return;
    // The right edge may have been stored before the left one, and the scan is given the times in
    // ascending order.
    if (*right_time < *left_time) std::swap(left_time, right_time);
    if (*now_time < *left_time) return;
    // The right edge counts up to the end of its candle, or to its own time when no end is known.
    const DateTime right_limit = _position_right_candle_end_time(*right_time).value_or(*right_time);
    const bool passed_right_edge = *now_time > right_limit;

    auto [hit_side, current_price] =
        _position_scan_progress_state(obj, *left_time, *right_time, *now_time, entry, target, stop);
    if (!current_price) current_price = _position_current_price();

    const std::optional<double> entry_hit_x = _position_entry_progress_x(obj, x_left, x_right, now_time);
    if (!entry_hit_x) return;
    const double progress_x_left = *entry_hit_x;

    // A hit freezes the progress at the time of the hit, even if the replay has gone on. Without
    // one, the progress follows the replay time up to the right limit.
    const bool hit = hit_side == QLatin1String("tp") || hit_side == QLatin1String("sl");
    DateTime display_time = *now_time;
    if (hit)
        display_time = read_time(p.value(HIT_TIME)).value_or(*now_time);
    else if (passed_right_edge)
        display_time = right_limit;

    // Used when the time has no x: past the right edge the progress fills the whole width,
    // otherwise it has none.
    const double fallback_x = passed_right_edge ? x_right : progress_x_left;
    double current_x = fallback_x;
    try {
        current_x = _position_time_to_x(display_time).value_or(fallback_x);
        // Keeps the progress inside the tool. With a left of 12 and a right of 30, a current x of
        // 34 becomes 30 and the width 18.
        current_x = std::max(progress_x_left, std::min(x_right, current_x));
    } catch (const std::exception&) {
        log_caught_failure("position tool progress (time to x)");
        current_x = fallback_x;
    }
    const double progress_width = std::max(current_x - progress_x_left, 0.0);

    // Rounding keeps tiny numeric differences from causing a redraw. A new value that the drawing
    // below comes to depend on must be added here, or a change in it would go unnoticed.
    const QVariantList signature{hit_side ? QVariant(*hit_side) : QVariant(),
                                 current_price ? QVariant(round_to(*current_price, 10)) : QVariant(),
                                 passed_right_edge,
                                 round_to(progress_x_left, 6),
                                 round_to(current_x, 6),
                                 round_to(x_right, 6),
                                 round_to(entry, 10),
                                 round_to(target, 10),
                                 round_to(stop, 10),
                                 qint64(alpha),
                                 tp_color.name(),
                                 sl_color.name()};
    if (signatures_equal(p.value(VISUAL_SIGNATURE), signature)) return;
    // Stored before the items are touched; update_position_progress compares it before and after
    // the call to learn whether a repaint is due.
    obj->properties.set(VISUAL_SIGNATURE, signature);

    // Everything is hidden first and only the parts that apply are shown again, so a price
    // crossing the entry leaves no fill behind in the other zone.
    for (QGraphicsObject* item : {tp_progress, sl_progress, price_edge, terminal_marker}) set_visible(item, false);

    // The larger of the two raises wins, up to the cap: an alpha of 20 gives 38 (20 + 18 over 35),
    // 40 gives 70 (40 x 1.75 over 58), and 60 would give 105 but stops at 92.
    const int progress_alpha = int(std::min<long long>(
        PROGRESS_ALPHA_MAX, std::max<long long>(alpha + PROGRESS_ALPHA_RAISE,
                                                std::llrint(double(alpha) * PROGRESS_ALPHA_FACTOR))));
    const QColor tp_progress_color = with_alpha_percent(tp_color, progress_alpha);
    const QColor sl_progress_color = with_alpha_percent(sl_color, progress_alpha);

    std::optional<double> boundary_price;
    std::optional<QColor> boundary_color;
    QGraphicsObject* active_fill = nullptr;
    // After a hit the fill reaches exactly to the target or stop, whatever the price is now.
    if (hit_side == QLatin1String("tp")) {
        boundary_price = target, boundary_color = tp_color, active_fill = tp_progress;
    } else if (hit_side == QLatin1String("sl")) {
        boundary_price = stop, boundary_color = sl_color, active_fill = sl_progress;
    } else if (current_price) {
        // A price equal to the entry counts as moving to the target, but the fill then has no
        // height and stays hidden.
        const bool moving_to_target = is_long(obj) ? *current_price >= entry : *current_price <= entry;
        if (moving_to_target) {
            // The fill never leaves its zone: in a target zone of 100 to 110, a price of 112 is
            // drawn at 110.
            boundary_price = std::min(std::max(*current_price, *tp_low), *tp_high);
            boundary_color = tp_color, active_fill = tp_progress;
        } else {
            boundary_price = std::min(std::max(*current_price, *sl_low), *sl_high);
            boundary_color = sl_color, active_fill = sl_progress;
        }
    }
    // With neither a hit nor a known price, all the progress items remain hidden.
    if (!boundary_price || !boundary_color) return;

    const double y_low = std::min(entry, *boundary_price), y_high = std::max(entry, *boundary_price);
    const double progress_height = std::max(y_high - y_low, 0.0);
    QColor edge_color = boundary_color->darker(EDGE_DARKER);
    edge_color.setAlpha(EDGE_ALPHA);

    // The fill needs both width and height. A price still at the entry, or a current x still at
    // the entry touch, leaves it hidden.
    if (active_fill && progress_width > MIN_EXTENT && progress_height > MIN_EXTENT) {
        _set_position_fill_geometry(active_fill, progress_x_left, y_low, progress_width, progress_height);
        if (auto* fill = qobject_cast<PathFillItem*>(active_fill)) {
            fill->setBrush(QBrush(active_fill == tp_progress ? tp_progress_color : sl_progress_color));
            fill->setPen(QPen(Qt::NoPen));
        }
        active_fill->setVisible(true);
    }
    if (auto* edge = qobject_cast<plot::CurveItem*>(price_edge)) {
        edge->setPen(plot::makePen(edge_color, EDGE_WIDTH));
        // Both points share current_x, so this is a vertical line from the entry to the boundary
        // price. It does not depend on the fill's width and can show before the fill does.
        edge->setData({current_x, current_x}, {entry, *boundary_price});
        edge->setVisible(std::abs(*boundary_price - entry) > MIN_EXTENT);
    }
    set_visible(terminal_marker, false);
}

// Refreshes every tool that is not being dragged and returns whether any visual signature changed,
// even when there is no plot to repaint.
bool ChartDrawingManager::update_position_progress() {
    bool changed = false;
    const std::vector<DrawingObjectPtr> drawings = objects;
    for (const DrawingObjectPtr& obj : drawings) {
        if (!obj || !is_position_type(obj->type_or(QString()))) continue;
        // A dragged tool shows no progress until its drag is settled.
        if (property_truth(obj->properties.value(INTERACTING))) continue;
        const QVariant before = obj->properties.value(VISUAL_SIGNATURE);
        // One corrupt tool leaves the others' progress to be drawn.
        guarded([&] { _update_position_progress_for_object(obj); });
        const QVariant after = obj->properties.value(VISUAL_SIGNATURE);
        // Validity is compared first, so a signature that appears or disappears counts as a
        // change. Contents are compared only when there is a fresh one.
        if (before.isValid() != after.isValid() ||
            (after.isValid() && !signatures_equal(before, after.toList())))
            changed = true;
    }
    // One repaint serves all the tools, and a pass that changed nothing asks for none.
    if (changed) {
        if (plot::PlotItem* plot = _host->plot_item()) {
            plot->update();
            ++position_counters.progress_repaints;
        }
    }
    return changed;
}

}  // namespace tessaro::drawing
