// Long and short position tools: a planned trade laid over the chart. Creation turns a drag (or
// a saved tool's four points) into the entry, target, stop and right edge, makes every item the
// tool will ever show and draws it once; the drawing puts the zones, lines and labels where the
// record's bar positions say.

#include "drawing/chart_drawing_manager.h"

#include "drawing/object_defaults.h"
#include "drawing/path_fill_item.h"
#include "drawing/position_tool_handle.h"
#include "drawing/position_tool_keys.h"
#include "drawing/position_zone_item.h"
#include "platform/base/error.h"
#include "platform/base/number_format.h"
#include "platform/plot/curve_item.h"
#include "platform/plot/plot_item.h"
#include "platform/plot/scatter_item.h"
#include "platform/plot/text_item.h"
#include "platform/plot/view_box.h"
#include "support/ui_text.h"
#include "support/variant_number.h"
#include "widgets/readable_colour.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace tessaro::drawing {

namespace {

const QString TP_COLOR_DEFAULT = QStringLiteral("#089981");
const QString SL_COLOR_DEFAULT = QStringLiteral("#F23645");
const QString ENTRY_COLOR = QStringLiteral("#2962FF");
inline constexpr int FILL_ALPHA_DEFAULT = 24;
inline constexpr double ENTRY_PEN_WIDTH = 1.2;
// A tool made from a drag is at least this many bars wide; any tool at least one bar.
inline constexpr double DRAG_MIN_WIDTH_BARS = 8.0;
// A flat drag takes its reward from the visible price range.
inline constexpr double FLAT_DRAG = 1e-12;
inline constexpr double FLAT_RANGE_SHARE = 0.08;
inline constexpr double FLAT_ENTRY_SHARE = 0.001;
inline constexpr double FLAT_MIN = 1e-06;
inline constexpr double ZONE_Z = -0.15;
inline constexpr double PROGRESS_Z = -0.1;
inline constexpr double PROGRESS_EDGE_Z = 165;
inline constexpr double TERMINAL_MARKER_Z = 175;
inline constexpr double LINE_Z = 150;
inline constexpr double LABEL_Z = 500;
inline constexpr int LABEL_DECIMALS = 2;

QString text_or(const PropertyRecord& p, const QString& key, const QString& fallback) {
    const QVariant v = p.value(key);
    return !v.isValid() || v.isNull() ? fallback : v.toString();
}

PathFillItem* new_fill(PathFillItem* fill, double z) {
    fill->setPen(QPen(Qt::NoPen));
    fill->setZValue(z);
    return fill;
}

// A progress fill takes no mouse button; a zone takes the left one, for the body drag.
PathFillItem* new_progress_fill(double z) {
    auto* fill = new_fill(new PathFillItem, z);
    fill->setAcceptedMouseButtons(Qt::NoButton);
    return fill;
}

// A tag's fill: its side's colour, or the nearest darker shade of it that its white words read
// on (the target's teal and the stop's red are too light for white words at this size).
QColor tag_fill(const QColor& side) { return readable_on(QColor(Qt::white), side, READABLE_TEXT); }

plot::TextItem* new_label(const QString& color, QPointF anchor) {
    const QColor fill = tag_fill(QColor::fromString(color));
    auto* label = new plot::TextItem(QString(), QColor(Qt::white), anchor, QPen(fill), QBrush(fill));
    return label;
}

// Room a tag keeps from a handle's centre, in pixels: half the 9 px square, its outline and a gap.
inline constexpr double HANDLE_CLEARANCE_PX = 8.0;

// Where a position tool's corners and levels stand, in bar positions and prices.
struct ToolGeometry {
    double x_left, x_right, entry, target, stop;
};

// The gap a tag keeps from what it is moved off.
inline constexpr double COVER_GAP_PX = 2.0;

// Where `tag` stands in the scene: its box about its point (the tag is drawn at screen size).
QRectF tag_scene_rect(const plot::TextItem* tag) {
    const QGraphicsItem* parent = tag->parentItem();
    const QPointF point = parent ? parent->mapToScene(tag->pos()) : tag->pos();
    return tag->boundingRect().translated(point);
}

// `tag` moved by the least distance that puts it whole inside the plot and off every cover: the
// fixed ones (the OHLC line, the floating controls, this tool's tags placed before it) and the
// others' tags. Where no place clears them all, the fixed ones are cleared alone; where none
// clears those either, the tag stays inside the plot.
void keep_clear(plot::ViewBox* box, plot::TextItem* tag, const std::vector<QRectF>& fixed,
                const std::vector<QRectF>& others) {
    QGraphicsItem* parent = tag ? tag->parentItem() : nullptr;
    if (!box || !parent || !tag->isVisible()) return;
    const QRectF plot = box->sceneBoundingRect();
    const QRectF start = tag_scene_rect(tag);
    if (plot.isEmpty() || start.isEmpty()) return;
    const auto into_plot = [&](QRectF r) {
        if (r.right() > plot.right()) r.moveRight(plot.right());
        if (r.left() < plot.left()) r.moveLeft(plot.left());
        if (r.bottom() > plot.bottom()) r.moveBottom(plot.bottom());
        if (r.top() < plot.top()) r.moveTop(plot.top());
        return r;
    };
    const QRectF inside = into_plot(start);
    const auto nearest_clear = [&](const std::vector<QRectF>& covers) -> std::optional<QRectF> {
        const auto fits = [&](const QRectF& r) {
            if (!plot.adjusted(-0.01, -0.01, 0.01, 0.01).contains(r)) return false;
            return std::none_of(covers.begin(), covers.end(), [&](const QRectF& c) { return c.intersects(r); });
        };
        if (fits(inside)) return inside;
        // Off each cover in turn by each of its sides, twice over (off the OHLC line can land on
        // the controls in a short plot); the nearest place that fits wins.
        std::vector<QRectF> tries{inside};
        for (int round = 0; round < 2; ++round) {
            const std::vector<QRectF> from = tries;
            for (const QRectF& r : from)
                for (const QRectF& c : covers) {
                    if (!c.intersects(r)) continue;
                    tries.push_back(r.translated(0, c.top() - COVER_GAP_PX - r.bottom()));
                    tries.push_back(r.translated(0, c.bottom() + COVER_GAP_PX - r.top()));
                    tries.push_back(r.translated(c.left() - COVER_GAP_PX - r.right(), 0));
                    tries.push_back(r.translated(c.right() + COVER_GAP_PX - r.left(), 0));
                }
        }
        std::optional<QRectF> best;
        double nearest = std::numeric_limits<double>::infinity();
        for (const QRectF& r : tries) {
            const QPointF d = r.topLeft() - start.topLeft();
            const double distance = std::hypot(d.x(), d.y());
            if (fits(r) && distance < nearest) {
                nearest = distance;
                best = r;
            }
        }
        return best;
    };
    std::vector<QRectF> all = fixed;
    all.insert(all.end(), others.begin(), others.end());
    std::optional<QRectF> place = nearest_clear(all);
    if (!place && !others.empty()) place = nearest_clear(fixed);
    const QPointF shift = place.value_or(inside).topLeft() - start.topLeft();
    if (shift.isNull()) return;
    tag->setPos(parent->mapFromScene(parent->mapToScene(tag->pos()) + shift));
}

// The three tags of a tool, placed in the chart's pixels so that they read beside its handles and
// leave its zones in view: the target's and the stop's beyond their own lines, away from the
// entry and at least clear of the handles on the entry line, centred over the tool where that
// keeps clear of the handle at its left end and else starting past it; the entry's on its line
// between the two handles there where it fits and its zones are as high as it is, else beside the
// tool past its right handle (before its left one where the view ends first).
// Then each is moved, where it must, whole into the plot and off the `covers` and, where there is
// room, off the `others` (scene rectangles: the other tools' tags).
void place_tags(plot::ViewBox* box, const ToolGeometry& g, plot::TextItem* tp, plot::TextItem* entry_tag,
                plot::TextItem* sl, std::vector<QRectF> covers, const std::vector<QRectF>& others) {
    const double x_mid = (g.x_left + g.x_right) / 2;
    const QPointF px = box ? box->pixelSize() : QPointF();
    if (!box || !(px.x() > 0) || !(px.y() > 0) || !std::isfinite(px.x()) || !std::isfinite(px.y())) {
        // No view to measure by: the middle of the tool.
        const std::pair<plot::TextItem*, std::pair<double, double>> places[] = {
            {tp, {g.target, 1.0}}, {entry_tag, {g.entry, 0.5}}, {sl, {g.stop, 0.0}}};
        for (const auto& [tag, place] : places)
            if (tag) {
                tag->setAnchor({0.5, place.second});
                tag->setPos(x_mid, place.first);
            }
        return;
    }
    const plot::Range shown = box->viewRange().x;
    const double clear_x = HANDLE_CLEARANCE_PX * px.x(), clear_y = HANDLE_CLEARANCE_PX * px.y();
    const double tool_px = (g.x_right - g.x_left) / px.x();
    // Starting past `x`, or ending before `before` where the view ends first.
    const auto beside = [&](plot::TextItem* tag, double after, double before, double level, double anchor_y) {
        const double w = tag->boundingRect().width() * px.x();
        const bool right = after + w <= shown.max || before - w < shown.min;
        tag->setAnchor({right ? 0.0 : 1.0, anchor_y});
        tag->setPos(right ? after : before, level);
    };
    for (const auto& [tag, level] : {std::pair{tp, g.target}, std::pair{sl, g.stop}}) {
        if (!tag) continue;
        const bool above = level > g.entry;
        const double near = above ? std::max(level, g.entry + clear_y) : std::min(level, g.entry - clear_y);
        const double anchor_y = above ? 1.0 : 0.0;
        if ((tool_px - tag->boundingRect().width()) / 2 >= HANDLE_CLEARANCE_PX) {
            tag->setAnchor({0.5, anchor_y});
            tag->setPos(x_mid, near);
        } else {
            beside(tag, g.x_left + clear_x, g.x_left - clear_x, near, anchor_y);
        }
    }
    if (entry_tag) {
        const QRectF box_px = entry_tag->boundingRect();
        const double zone_px = std::min(std::abs(g.target - g.entry), std::abs(g.stop - g.entry)) / px.y();
        if (tool_px - box_px.width() >= 2 * HANDLE_CLEARANCE_PX && zone_px >= box_px.height()) {
            entry_tag->setAnchor({0.5, 0.5});
            entry_tag->setPos(x_mid, g.entry);
        } else {
            beside(entry_tag, g.x_right + clear_x, g.x_left - clear_x, g.entry, 0.5);
        }
    }
    // Each tag whole in the plot and clear of what stands over it, the entry's first; each one
    // placed is then a cover for the next.
    for (plot::TextItem* tag : {entry_tag, tp, sl}) {
        if (!tag) continue;
        keep_clear(box, tag, covers, others);
        covers.push_back(tag_scene_rect(tag));
    }
}

}  // namespace

namespace position {

namespace {
// The smallest distance of target and stop from the entry, as a share of the entry price.
inline constexpr double SIDE_GAP_RATIO = 2e-05;
inline constexpr double SIDE_GAP_MIN = 1e-08;
}  // namespace

double side_gap(double entry) { return std::max(std::abs(entry) * SIDE_GAP_RATIO, SIDE_GAP_MIN); }

double point_number(const std::optional<double>& value) {
    if (!value) throw Error("Điểm của công cụ vị thế phải là số");
    return *value;
}

QColor tp_color(const PropertyRecord& p) {
    return QColor::fromString(text_or(p, QStringLiteral("tp_color"), TP_COLOR_DEFAULT));
}

QColor sl_color(const PropertyRecord& p) {
    return QColor::fromString(text_or(p, QStringLiteral("sl_color"), SL_COLOR_DEFAULT));
}

long long zone_fill_alpha(const PropertyRecord& p) {
    const QVariant stored = p.value(QStringLiteral("fill_alpha"));
    return std::clamp<long long>(!stored.isValid() || stored.isNull()
                                     ? FILL_ALPHA_DEFAULT
                                     : property_to_int(stored, QStringLiteral("fill_alpha")),
                                 0, 100);
}

}  // namespace position

DrawingObjectPtr ChartDrawingManager::_add_position_tool(const QString& obj_type,
                                                         const std::vector<DrawingInputPoint>& points,
                                                         const PropertyRecord& options) {
    if (points.size() < 2) return nullptr;
    plot::PlotItem* plot = _host->plot_item();
    if (!plot) return nullptr;
    const bool is_long = obj_type == QLatin1String("long_position");

    // Every value is read and checked before the first item is made.
    const QPointF entry_point = unpack_point(points[0]);
    const double entry_x = entry_point.x(), entry = entry_point.y();
    double right_x = 0.0, target = 0.0, stop = 0.0;
    if (points.size() >= 4) {
        right_x = unpack_point(points[1]).x();
        target = unpack_point(points[2]).y();
        stop = unpack_point(points[3]).y();
    } else {
        const QPointF end = unpack_point(points[1]);
        right_x = std::max(end.x(), entry_x + DRAG_MIN_WIDTH_BARS);
        double reward = std::abs(end.y() - entry);
        if (reward <= FLAT_DRAG) {
            const plot::Range prices = plot->getViewBox() ? plot->getViewBox()->viewRange().y : plot::Range{};
            reward = std::max({std::abs(prices.max - prices.min) * FLAT_RANGE_SHARE, std::abs(entry) * FLAT_ENTRY_SHARE,
                               FLAT_MIN});
        }
        target = is_long ? entry + reward : entry - reward;
        stop = is_long ? entry - reward : entry + reward;
    }
    right_x = std::max(right_x, entry_x + position::MIN_WIDTH_BARS);
    const double gap = position::side_gap(entry);
    if (is_long) {
        target = std::max(target, entry + gap);
        stop = std::min(stop, entry - gap);
    } else {
        target = std::min(target, entry - gap);
        stop = std::max(stop, entry + gap);
    }
    const QString tp_color = text_or(options, QStringLiteral("tp_color"), TP_COLOR_DEFAULT);
    const QString sl_color = text_or(options, QStringLiteral("sl_color"), SL_COLOR_DEFAULT);
    const QVariant given_alpha = options.value(QStringLiteral("fill_alpha"));
    const long long fill_alpha = !given_alpha.isValid() || given_alpha.isNull()
                                     ? FILL_ALPHA_DEFAULT
                                     : property_to_int(given_alpha, QStringLiteral("fill_alpha"));
    const QVariant given_labels = options.value(QStringLiteral("show_labels"));
    const bool show_labels = !given_labels.isValid() || property_truth(given_labels);
    const std::optional<DateTime> entry_time = _x_to_time(entry_x), right_time = _x_to_time(right_x);

    auto obj = std::make_shared<DrawingObject>();
    obj->type = obj_type;

    const std::weak_ptr<DrawingObject> held = obj;
    const auto body_drag = [this, held](plot::MouseDragEvent* event) {
        bool taken = false;
        guarded([&] { taken = _drag_position_body(held.lock(), event); });
        return taken;
    };
    auto* tp_fill = new_fill(new PositionZoneItem(body_drag), ZONE_Z);
    auto* sl_fill = new_fill(new PositionZoneItem(body_drag), ZONE_Z);
    auto* tp_progress = new_progress_fill(PROGRESS_Z);
    auto* sl_progress = new_progress_fill(PROGRESS_Z);
    auto* price_edge = new plot::CurveItem({}, {}, QPen(Qt::NoPen));
    auto* terminal = new plot::ScatterItem();
    for (QGraphicsObject* zone : {tp_fill, sl_fill, tp_progress, sl_progress}) plot->addItem(zone);
    price_edge->setZValue(PROGRESS_EDGE_Z);
    price_edge->hide();
    terminal->setZValue(TERMINAL_MARKER_Z);
    terminal->hide();
    terminal->setAcceptedMouseButtons(Qt::NoButton);
    plot->addItem(price_edge);
    plot->addItem(terminal);

    auto* entry_line = new plot::CurveItem({}, {}, plot::makePen(QColor::fromString(ENTRY_COLOR), ENTRY_PEN_WIDTH));
    auto* tp_line = new plot::CurveItem({}, {}, plot::makePen(QColor::fromString(tp_color), 1));
    auto* sl_line = new plot::CurveItem({}, {}, plot::makePen(QColor::fromString(sl_color), 1));
    for (QGraphicsObject* line : {static_cast<QGraphicsObject*>(entry_line), static_cast<QGraphicsObject*>(tp_line),
                                  static_cast<QGraphicsObject*>(sl_line)}) {
        line->setZValue(LINE_Z);
        plot->addItem(line);
    }
    auto* tp_label = new_label(tp_color, {0.5, 1.0});
    auto* entry_label = new_label(ENTRY_COLOR, {0.5, 0.5});
    auto* sl_label = new_label(sl_color, {0.5, 0.0});
    for (QGraphicsObject* label : {tp_label, entry_label, sl_label}) {
        label->setZValue(LABEL_Z);
        plot->addItem(label);
    }

    const auto constrain = [this](PositionToolHandle* handle, QPointF pos) {
        return _position_constrain_handle(handle, pos);
    };
    const auto moved = [this](PositionToolHandle* handle) { guarded([&] { _position_handle_moved(handle); }); };
    const std::pair<const char*, QPointF> handle_places[] = {
        {"target", {entry_x, target}}, {"entry", {entry_x, entry}}, {"stop", {entry_x, stop}}, {"width", {right_x, entry}}};
    std::vector<PositionToolHandle*> handles;
    for (const auto& [role, place] : handle_places)
        handles.push_back(new PositionToolHandle(place.x(), place.y(), QString::fromLatin1(role), constrain, moved));
    for (PositionToolHandle* handle : handles) plot->addItem(handle);

    obj->relative_coords = {{entry_x, entry}, {right_x, entry}, {entry_x, target}, {entry_x, stop}};
    obj->coords = {{entry_time, entry}, {right_time, entry}, {entry_time, target}, {entry_time, stop}};
    obj->artist = entry_line;
    obj->tp_fill = tp_fill;
    obj->sl_fill = sl_fill;
    obj->tp_progress_fill = tp_progress;
    obj->sl_progress_fill = sl_progress;
    obj->progress_price_edge = price_edge;
    obj->progress_terminal_marker = terminal;
    obj->tp_line = tp_line;
    obj->sl_line = sl_line;
    obj->tp_label = tp_label;
    obj->entry_label = entry_label;
    obj->sl_label = sl_label;
    for (PositionToolHandle* handle : handles) obj->position_handles.emplace_back(handle->role, handle);
    for (QGraphicsObject* item : std::initializer_list<QGraphicsObject*>{
             tp_fill, sl_fill, tp_progress, sl_progress, price_edge, terminal, tp_line, sl_line, tp_label, entry_label,
             sl_label})
        obj->sub_artists.push_back({item});
    for (PositionToolHandle* handle : handles) obj->sub_artists.push_back({handle});
    obj->properties = PropertyRecord{{QStringLiteral("tp_color"), tp_color},
                                     {QStringLiteral("sl_color"), sl_color},
                                     {QStringLiteral("fill_alpha"), fill_alpha},
                                     {QStringLiteral("show_labels"), show_labels},
                                     {QStringLiteral("color"), QStringLiteral("blue")}};
    for (PositionToolHandle* handle : handles) handle->obj_dict = obj;
    objects.push_back(obj);
    _update_position_visuals(obj);
    _set_position_handles_visible(obj, false);
    return obj;
}

void ChartDrawingManager::_update_position_visuals(const DrawingObjectPtr& obj, bool update_progress,
                                                   bool lightweight) {
    if (!obj || obj->relative_coords.size() < 4) return;
    const auto& rel = obj->relative_coords;
    using position::point_number;
    const double x_left = point_number(rel[0].x), entry = point_number(rel[0].price);
    const double x_right = std::max(point_number(rel[1].x), x_left + position::MIN_WIDTH_BARS);
    const double target = point_number(rel[2].price), stop = point_number(rel[3].price);
    const double width = x_right - x_left;
    const double tp_low = std::min(entry, target), tp_high = std::max(entry, target);
    const double sl_low = std::min(entry, stop), sl_high = std::max(entry, stop);

    const PropertyRecord& p = obj->properties;
    const long long alpha = position::zone_fill_alpha(p);
    const QColor tp_color = position::tp_color(p);
    const QColor sl_color = position::sl_color(p);
    QColor tp_fill_color = tp_color, sl_fill_color = sl_color;
    tp_fill_color.setAlpha(int(255 * alpha / 100));
    sl_fill_color.setAlpha(int(255 * alpha / 100));

    _set_position_fill_geometry(obj->tp_fill, x_left, tp_low, width, tp_high - tp_low);
    if (auto* zone = qobject_cast<PathFillItem*>(obj->tp_fill.data())) zone->setBrush(QBrush(tp_fill_color));
    _set_position_fill_geometry(obj->sl_fill, x_left, sl_low, width, sl_high - sl_low);
    if (auto* zone = qobject_cast<PathFillItem*>(obj->sl_fill.data())) zone->setBrush(QBrush(sl_fill_color));

    // A drag hides the live progress until the drag is settled.
    if (update_progress)
        _update_position_progress_for_object(obj, x_left, x_right, tp_low, tp_high, sl_low, sl_high, tp_color, sl_color,
                                             alpha);
    else if (lightweight)
        for (QGraphicsObject* item : {obj->tp_progress_fill.data(), obj->sl_progress_fill.data(),
                                      obj->progress_price_edge.data(), obj->progress_terminal_marker.data()})
            if (item) item->setVisible(false);

    if (auto* line = qobject_cast<plot::CurveItem*>(obj->artist.data())) line->setData({x_left, x_right}, {entry, entry});
    if (auto* line = qobject_cast<plot::CurveItem*>(obj->tp_line.data())) {
        line->setData({x_left, x_right}, {target, target});
        line->setPen(plot::makePen(tp_color, 1));
    }
    if (auto* line = qobject_cast<plot::CurveItem*>(obj->sl_line.data())) {
        line->setData({x_left, x_right}, {stop, stop});
        line->setPen(plot::makePen(sl_color, 1));
    }

    const double reward = std::abs(target - entry), risk = std::abs(entry - stop);
    const double rr = risk > 1e-12 ? reward / risk : 0.0;
    const double base = std::max(std::abs(entry), 1e-12);
    auto* tp_label = qobject_cast<plot::TextItem*>(obj->tp_label.data());
    auto* entry_label = qobject_cast<plot::TextItem*>(obj->entry_label.data());
    auto* sl_label = qobject_cast<plot::TextItem*>(obj->sl_label.data());
    if (tp_label && !lightweight) {
        tp_label->setText(ui_text(QStringLiteral("TP  +") + grouped_fixed_point_text(reward, LABEL_DECIMALS) +
                                  QStringLiteral("  (") + fixed_point_text(reward / base * 100.0, LABEL_DECIMALS) +
                                  QStringLiteral("%)  R:R ") + fixed_point_text(rr, LABEL_DECIMALS)));
        tp_label->fill = QBrush(tag_fill(tp_color));
        tp_label->border = QPen(tag_fill(tp_color));
    }
    if (entry_label && !lightweight) {
        const QString side =
            obj->type == QStringLiteral("long_position") ? QStringLiteral("LONG") : QStringLiteral("SHORT");
        entry_label->setText(
            ui_text(side + QStringLiteral("  Entry ") + grouped_fixed_point_text(entry, LABEL_DECIMALS)));
    }
    if (sl_label && !lightweight) {
        sl_label->setText(ui_text(QStringLiteral("SL  -") + grouped_fixed_point_text(risk, LABEL_DECIMALS) +
                                  QStringLiteral("  (") + fixed_point_text(risk / base * 100.0, LABEL_DECIMALS) +
                                  QStringLiteral("%)")));
        sl_label->fill = QBrush(tag_fill(sl_color));
        sl_label->border = QPen(tag_fill(sl_color));
    }
    plot::PlotItem* plot = _host->plot_item();
    std::vector<QRectF> other_tags;
    for (const DrawingObjectPtr& other : objects) {
        if (!other || other == obj || !is_position_type(other->type_or(QString()))) continue;
        for (QGraphicsObject* item : {other->tp_label.data(), other->entry_label.data(), other->sl_label.data()})
            if (auto* tag = qobject_cast<plot::TextItem*>(item); tag && tag->isVisible()) other_tags.push_back(tag_scene_rect(tag));
    }
    place_tags(plot ? plot->getViewBox() : nullptr, {x_left, x_right, entry, target, stop}, tp_label, entry_label,
               sl_label, _host->plot_covers(), other_tags);
    const QVariant labels_setting = p.value(QStringLiteral("show_labels"));
    const bool show_labels = !labels_setting.isValid() || property_truth(labels_setting);
    for (plot::TextItem* label : {tp_label, entry_label, sl_label}) {
        if (!label) continue;
        label->setVisible(show_labels);
        if (!lightweight) label->update();
    }
    if (!lightweight && plot) plot->update();
}

}  // namespace tessaro::drawing
