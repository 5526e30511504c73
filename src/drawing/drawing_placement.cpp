// The placement pass of a chart's drawings: every full rebuild of the chart maps the anchor times
// onto the plotted bars again, hides what lies outside the visible range and hides the drawings
// that begin after the chart's replay clock until the replay reaches them.

#include "drawing/chart_drawing_manager.h"

#include "data/bars.h"
#include "drawing/arrow_roi.h"
#include "drawing/note_text_item.h"
#include "drawing/path_fill_item.h"
#include "drawing/position_tool_handle.h"
#include "platform/base/error.h"
#include "platform/frame/column.h"
#include "platform/plot/curve_item.h"
#include "platform/plot/fill_between_item.h"
#include "platform/plot/infinite_line.h"
#include "platform/plot/plot_item.h"
#include "platform/plot/roi.h"
#include "platform/plot/scatter_item.h"
#include "platform/plot/view_box.h"

#include <QPainterPath>
#include <QSignalBlocker>

#include <algorithm>

namespace tessaro::drawing {

namespace {

// Stored in the drawing's own properties, so a later pass can tell a drawing hidden by the replay
// clock from one that was already on show.
const QString HIDDEN_UNTIL_LEFT_EDGE = QStringLiteral("_hidden_until_left_edge");
// While this property is true, _place_position leaves the coordinates and handles of the position
// tool alone.
const QString POSITION_INTERACTING = QStringLiteral("_position_interacting");

// These types share one placement: a list of anchors that each map to a bar position. A type that
// neither this list nor another branch of _place_object names is left where it is, without an
// error.
bool is_line_like(const QString& type) {
    return type == QLatin1String("line") || type == QLatin1String("fibonacci") || type == QLatin1String("zigzag") ||
           type == QLatin1String("triangle") || type == QLatin1String("arrow_up") ||
           type == QLatin1String("arrow_down");
}

// The last bar time of a frame; none without a readable time column.
std::optional<DateTime> last_bar_time(const frame::FramePtr& bars) {
    if (!bars || bars->is_empty()) return std::nullopt;
    const frame::Column* column = bars->find("datetime");
    if (!column || !column->type().is_datetime()) return std::nullopt;
    const auto values = column->i64();
    if (values.empty()) return std::nullopt;
    // The last row is taken as the latest, so the bars must be in ascending time order. The raw
    // value is in the column's own unit: 5 in a millisecond column becomes 5000 microseconds.
    return DateTime::from_micros(unit_to_micros(values.back(), column->type().unit));
}

// Accepts null because the records hold their items through QPointer, which turns null when an
// item is destroyed.
void set_visible(QGraphicsObject* item, bool visible) {
    if (item) item->setVisible(visible);
}

}  // namespace

// The replay clock wins; without one the last bar's time serves as the clock, so a drawing that
// begins beyond the last bar is held back in the same way.
std::optional<DateTime> ChartDrawingManager::_current_replay_time_for_objects(const frame::FramePtr& bars) const {
    if (const std::optional<DateTime> clock = _host->replay_time()) return clock;
    return last_bar_time(bars);
}

// Anchors may be stored in any order, so all are compared: 10:00 and 09:30 give 09:30. Points
// without a time are skipped, and none is returned when no point has one.
std::optional<DateTime> ChartDrawingManager::_object_left_time(const DrawingObjectPtr& obj) {
    std::optional<DateTime> earliest;
    if (!obj) return earliest;
    for (const DrawingPoint& point : obj->coords)
        if (point.time && (!earliest || *point.time < *earliest)) earliest = point.time;
    return earliest;
}

// Returns without effect until there are bars with a readable time and a view box, so a pending
// saved list keeps waiting for a later call. Each drawing then passes the user's visibility, the
// replay clock and the visible range, in that order, before its items are moved.
void ChartDrawingManager::update_objects(const frame::FramePtr& plot_data) {
    const frame::FramePtr bars = plot_data ? plot_data : _host->plot_data();
    if (!bars || bars->is_empty() || !last_bar_time(bars)) return;
    plot::PlotItem* plot = _host->plot_item();
    plot::ViewBox* view = plot ? plot->getViewBox() : nullptr;
    if (!view) return;

    // A saved list that arrived before the chart had bars is added now, once.
    if (_pending_load) {
        // Taken out and cleared before parsing, so a list that fails to parse is not tried again
        // at every rebuild, and a nested pass would find nothing pending.
        const PendingLoad pending = std::move(*_pending_load);
        _pending_load.reset();
        const json::Document list = json::parse(pending.list_json);
        _add_saved_records(list, pending.time_offset_hours);
    }

    const plot::Range visible = view->viewRange().x;
    const std::optional<DateTime> clock = _current_replay_time_for_objects(bars);

    // The list may shrink under a write-back callback: walk a copy.
    const std::vector<DrawingObjectPtr> drawings = objects;
    for (const DrawingObjectPtr& obj : drawings) {
        if (!obj) continue;
        ensure_object_metadata(obj);
        // An unset flag counts as visible. A drawing the user has hidden stops here, so its replay
        // flag stays as it was.
        if (!obj->visible.value_or(true)) {
            _set_generic_object_visible(obj, false);
            continue;
        }
        QGraphicsObject* artist = obj->artist;
        if (!artist) continue;
        // An arrow in the user's hands keeps its place; moving its points now would work against
        // the drag.
        if (auto* arrow = qobject_cast<ArrowROI*>(artist); arrow && arrow->isInteracting()) continue;
        if (obj->coords.empty()) continue;
        if (!obj->type) throw Error("Hình vẽ không có loại");
        const QString type = *obj->type;

        // A horizontal ray is exempt because its place depends on price alone. For the others the
        // comparison is strict: with anchors at 10:05 and 10:30, a clock of 10:04 hides the
        // drawing and a clock of 10:05 shows it.
        if (type != QLatin1String("hray") && clock) {
            const std::optional<DateTime> left = _object_left_time(obj);
            if (left && *left > *clock) {
                obj->properties.set(HIDDEN_UNTIL_LEFT_EDGE, true);
                _set_generic_object_visible(obj, false);
                continue;
            }
            // Read before the flag is removed, so only a drawing the clock had hidden is shown
            // again. This comes before _place_object, which may still hide it for lying outside
            // the visible range.
            const bool was_hidden = property_truth(obj->properties.value(HIDDEN_UNTIL_LEFT_EDGE));
            obj->properties.remove(HIDDEN_UNTIL_LEFT_EDGE);
            if (was_hidden) _set_generic_object_visible(obj, true);
        }
        _place_object(obj, visible.min, visible.max);
    }
    plot->update();
}

// Relies on the checks in update_objects: the type is set, the main item exists and there is at
// least one anchor. The range limits are bar positions, the same scale _time_to_x returns.
void ChartDrawingManager::_place_object(const DrawingObjectPtr& obj, double x_min, double x_max) {
    const QString type = *obj->type;
    QGraphicsObject* artist = obj->artist;
    const auto& coords = obj->coords;

    if (is_position_type(type)) {
        // Each position tool is placed under its own guard: a corrupt one leaves the rest placed.
        guarded([&] { _place_position(obj, x_min, x_max); });
        return;
    }

    if (type == QLatin1String("rectangle")) {
        if (coords.size() < 2) throw Error("Hình chữ nhật cần hai điểm neo");
        const std::optional<double> x1 = _time_to_x(coords[0].time), x2 = _time_to_x(coords[1].time);
        // The border curves are shown, hidden and moved only for a rectangle that has a fill item.
        const bool with_fill = obj->fill_item != nullptr;
        const auto show_all = [&](bool shown) {
            set_visible(artist, shown);
            if (with_fill) {
                set_visible(obj->top_line, shown);
                set_visible(obj->bottom_line, shown);
                set_visible(obj->fill_item, shown);
            }
        };
        // Partial overlap is enough to show it: with 100 to 200 visible, anchors at 90 and 110 are
        // shown, while 40 and 90 are hidden. An anchor time that cannot be mapped hides the whole
        // rectangle.
        if (!x1 || !x2 || std::max(*x1, *x2) < x_min || std::min(*x1, *x2) > x_max) {
            show_all(false);
            return;
        }
        show_all(true);
        // Copied into locals before the setters below run, so a write-back they trigger cannot
        // change the values used for the curves and relative_coords.
        const double y1 = coords[0].price.value_or(0.0), y2 = coords[1].price.value_or(0.0);
        if (auto* rect = qobject_cast<plot::RectRoi*>(artist)) {
            // Both setters report the change, so the write-back runs as after a user move.
            rect->setPos(QPointF(std::min(*x1, *x2), std::min(y1, y2)));
            // The lower corner and absolute size make the anchor order irrelevant: (12, 50) and
            // (8, 40) give position (8, 40) and size (4, 10).
            rect->setSize(QPointF(std::abs(*x2 - *x1), std::abs(y2 - y1)));
        }
        obj->relative_coords = {{*x1, y1}, {*x2, y2}};
        if (with_fill) {
            auto* top = qobject_cast<plot::CurveItem*>(obj->top_line.data());
            auto* bottom = qobject_cast<plot::CurveItem*>(obj->bottom_line.data());
            auto* fill = qobject_cast<plot::FillBetweenItem*>(obj->fill_item.data());
            if (top) top->setData({*x1, *x2}, {y2, y2});
            if (bottom) bottom->setData({*x1, *x2}, {y1, y1});
            if (fill && top && bottom) fill->setCurves(bottom, top);
        }
        return;
    }

    if (is_line_like(type)) {
        // Runs parallel to coords: an unmapped time stays as an empty entry, so index i still
        // means the same anchor, handle and price.
        std::vector<std::optional<double>> xs;
        xs.reserve(coords.size());
        for (const DrawingPoint& point : coords) xs.push_back(_time_to_x(point.time));
        // Taken over the mapped anchors only: 5, none, 9 gives 5 and 9. Both are set together, so
        // testing lo below also covers reading hi.
        std::optional<double> lo, hi;
        for (const auto& x : xs) {
            if (!x) continue;
            lo = lo ? std::min(*lo, *x) : *x;
            hi = hi ? std::max(*hi, *x) : *x;
        }
        // The zone fills are hidden along with the rest, but the call that shows the items leaves
        // them as they are.
        const auto sub_items = [&](bool shown, bool zones) {
            for (const auto& group : obj->sub_artists)
                for (const auto& item : group) set_visible(item, shown);
            if (zones)
                for (const auto& item : obj->fill_zone_items) set_visible(item, shown);
        };
        if (!lo || *hi < x_min || *lo > x_max) {
            set_visible(artist, false);
            sub_items(false, true);
            return;
        }
        set_visible(artist, true);
        sub_items(true, false);
        if (auto* roi = qobject_cast<plot::Roi*>(artist)) {
            // Moved silently: a pass over n anchors is no user edit and writes nothing back.
            const QSignalBlocker blocker(roi);
            // Any offset of the ROI itself is cleared before the handles are set to the anchors'
            // bar positions and prices. Handles are matched to anchors by index, and an unmapped
            // anchor leaves its handle unmoved.
            roi->setPos(QPointF(0, 0));
            const QList<plot::RoiHandle*> handles = roi->getHandles();
            for (std::size_t i = 0; i < xs.size(); ++i)
                if (xs[i] && i < std::size_t(handles.size()))
                    roi->movePoint(handles[int(i)], QPointF(*xs[i], coords[i].price.value_or(0.0)), true);
        }
        std::vector<RelativePoint> relative;
        relative.reserve(coords.size());
        for (std::size_t i = 0; i < coords.size(); ++i) relative.push_back({xs[i].value_or(0.0), coords[i].price});
        obj->relative_coords = std::move(relative);

        if (type == QLatin1String("triangle") && obj->fill_item && coords.size() == 3) {
            auto* fill = qobject_cast<PathFillItem*>(obj->fill_item.data());
            // An unmapped vertex leaves the fill with its former path.
            if (fill && xs[0] && xs[1] && xs[2] && coords[0].price && coords[1].price && coords[2].price) {
                QPainterPath path;
                path.moveTo(*xs[0], *coords[0].price);
                path.lineTo(*xs[1], *coords[1].price);
                path.lineTo(*xs[2], *coords[2].price);
                path.closeSubpath();
                fill->setPath(path);
                fill->show();
            }
        }
        // The first two anchors define the levels; their positions and prices are passed as
        // optionals and may be empty.
        if (type == QLatin1String("fibonacci") && coords.size() >= 2)
            _recalculate_fibonacci_visuals(obj, xs[0], xs[1], coords[0].price, coords[1].price);
        return;
    }

    // No range test applies, since a price level has no bar position to fall outside the view.
    // Without a price the line keeps its former value.
    if (type == QLatin1String("hray")) {
        set_visible(artist, true);
        if (auto* line = qobject_cast<plot::InfiniteLine*>(artist); line && coords[0].price)
            line->setValue(*coords[0].price);
        return;
    }

    if (type == QLatin1String("vline") || type == QLatin1String("note") || type == QLatin1String("circle_marker")) {
        // One anchor decides, and both limits are inclusive: with 100 to 200 visible, 200 is shown
        // and 200.5 is hidden.
        const std::optional<double> x = _time_to_x(coords[0].time);
        if (!x || *x < x_min || *x > x_max) {
            set_visible(artist, false);
            return;
        }
        set_visible(artist, true);
        const double price = coords[0].price.value_or(0.0);
        if (type == QLatin1String("vline")) {
            if (auto* line = qobject_cast<plot::InfiniteLine*>(artist)) line->setValue(*x);
        } else if (type == QLatin1String("note")) {
            artist->setPos(*x, price);
        } else if (auto* marker = qobject_cast<plot::ScatterItem*>(artist)) {
            marker->setData(plot::Vec{*x}, plot::Vec{price});
        }
    }
}

// The four anchors have fixed roles: 0 holds the left time and entry price, 1 the right time, 2
// the target price and 3 the stop price. The price of anchor 1 is not read.
void ChartDrawingManager::_place_position(const DrawingObjectPtr& obj, double x_min, double x_max) {
    if (property_truth(obj->properties.value(POSITION_INTERACTING))) {
        // While a handle is dragged, its drag owns the geometry.
        _update_position_visuals(obj, /*update_progress=*/false, /*lightweight=*/true);
        return;
    }
    const auto& coords = obj->coords;
    if (coords.size() < 4) {
        _set_position_visible(obj, false);
        return;
    }
    const std::optional<double> left = _time_to_x(coords[0].time);
    std::optional<double> right = _time_to_x(coords[1].time);
    if (!left || !right) {
        _set_position_visible(obj, false);
        return;
    }
    // Throws before any visibility change; the guard in _place_object keeps the failure to this
    // one tool.
    if (!coords[0].price || !coords[2].price || !coords[3].price) throw Error("Giá của công cụ vị thế phải là số");
    const double entry = *coords[0].price, target = *coords[2].price, stop = *coords[3].price;
    if (std::max(*left, *right) < x_min || std::min(*left, *right) > x_max) {
        _set_position_visible(obj, false);
        return;
    }
    _set_position_visible(obj, true);
    const double x_left = *left;
    // Keeps the tool at least one bar wide: left 40 with right 40 or 38 gives 41, while right 45
    // stays 45.
    const double x_right = std::max(*right, x_left + 1.0);
    obj->relative_coords = {{x_left, entry}, {x_right, entry}, {x_left, target}, {x_left, stop}};
    if (!obj->position_handles.empty()) {
        // The earlier value is put back, rather than false, also when a handle throws, so an outer
        // sync already under way stays marked.
        const bool was_syncing = _position_syncing;
        _position_syncing = true;
        try {
            for (const auto& [role, handle] : obj->position_handles) {
                if (!handle) continue;
                if (role == QLatin1String("entry"))
                    handle->set_data_pos(x_left, entry);
                else if (role == QLatin1String("width"))
                    handle->set_data_pos(x_right, entry);
                else if (role == QLatin1String("target"))
                    handle->set_data_pos(x_left, target);
                else if (role == QLatin1String("stop"))
                    handle->set_data_pos(x_left, stop);
            }
        } catch (...) {
            _position_syncing = was_syncing;
            throw;
        }
        _position_syncing = was_syncing;
    }
    // Comes last, once relative_coords and the handles hold the new geometry and the syncing flag
    // is restored.
    _update_position_visuals(obj);
}

}  // namespace tessaro::drawing
