// Editing a position tool with its handles: the rule each handle keeps while dragged, the other
// handles following the entry, the light redraw per move and the settling 70 ms after the last
// move; and the placement of idle tools from their times 45 ms after the visible range changed.

#include "drawing/chart_drawing_manager.h"
#include "drawing/position_tool_keys.h"

#include "drawing/object_defaults.h"
#include "drawing/position_tool_handle.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/plot/events.h"
#include "platform/plot/plot_item.h"

#include <algorithm>
#include <cmath>

namespace tessaro::drawing {

using namespace position;

namespace {

// Looks a handle up by its role name and returns nullptr when the tool has none, which callers
// test before they use it.
PositionToolHandle* handle_of(const DrawingObjectPtr& obj, const char* role) {
    for (const auto& [name, handle] : obj->position_handles)
        if (name == QLatin1String(role)) return handle;
    return nullptr;
}

// The flag is kept in the tool's own record: _schedule_position_finalize sets it on each handle
// move and _finalize_position_interaction clears it. While it is true, the view resync and the
// progress pass skip the tool.
bool interacting(const DrawingObjectPtr& obj) { return property_truth(obj->properties.value(INTERACTING)); }

}  // namespace

// Only works out the allowed place and moves nothing. The entry handle matches no branch below, so
// it may go anywhere. A handle without a record, or a tool without an entry handle, gets the
// proposal back unchanged.
std::optional<QPointF> ChartDrawingManager::_position_constrain_handle(PositionToolHandle* handle, QPointF new_pos) {
    if (!handle || !handle->obj_dict) return new_pos;
    const DrawingObjectPtr& obj = handle->obj_dict;
    PositionToolHandle* entry_handle = handle_of(obj, "entry");
    if (!entry_handle) return new_pos;
    const QPointF entry = entry_handle->pos();
    double x = new_pos.x(), y = new_pos.y();
    // The gap keeps target and stop on their own sides of the entry. With an entry at 100 and a
    // gap of 0.5, a long tool's target dragged to 99 lands on 100.5 and its stop dragged to 101
    // lands on 99.5; a short tool mirrors this.
    const double min_gap = side_gap(entry.y());
    const bool long_side = is_long(obj);
    if (handle->role == QLatin1String("target")) {
        x = entry.x();
        y = long_side ? std::max(y, entry.y() + min_gap) : std::min(y, entry.y() - min_gap);
    } else if (handle->role == QLatin1String("stop")) {
        x = entry.x();
        y = long_side ? std::min(y, entry.y() - min_gap) : std::max(y, entry.y() + min_gap);
    } else if (handle->role == QLatin1String("width")) {
        y = entry.y();
        // The right edge stays at least one bar after the entry: with the entry at x 20, a drag to
        // 18 gives 21.
        x = std::max(x, entry.x() + MIN_WIDTH_BARS);
    }
    return QPointF(x, y);
}

// Brings the other handles and relative_coords in line with the handle that just moved. The record
// still holds the points from before the move, and the entry branch depends on that to find how
// far the tool was shifted. All four handles must exist, otherwise nothing is changed.
void ChartDrawingManager::_position_handle_moved(PositionToolHandle* handle) {
    if (!handle || !handle->obj_dict || _position_syncing) return;
    const DrawingObjectPtr obj = handle->obj_dict;
    PositionToolHandle* entry_h = handle_of(obj, "entry");
    PositionToolHandle* target_h = handle_of(obj, "target");
    PositionToolHandle* stop_h = handle_of(obj, "stop");
    PositionToolHandle* width_h = handle_of(obj, "width");
    if (!entry_h || !target_h || !stop_h || !width_h) return;

    _position_syncing = true;
    try {
        const auto& old = obj->relative_coords;
        if (handle->role == QLatin1String("entry") && old.size() >= 4) {
            // These values must be read before relative_coords is overwritten below, since old
            // refers to that same list. If the entry goes from (10, 100) to (12, 103), a target at
            // 110 becomes 113, a stop at 95 becomes 98 and a right edge at 30 becomes 32.
            const double old_x = point_number(old[0].x), old_entry = point_number(old[0].price);
            const double old_rx = point_number(old[1].x), old_target = point_number(old[2].price);
            const double old_stop = point_number(old[3].price);
            const QPointF p = entry_h->pos();
            const double dx = p.x() - old_x, dy = p.y() - old_entry;
            target_h->set_data_pos(p.x(), old_target + dy);
            stop_h->set_data_pos(p.x(), old_stop + dy);
            width_h->set_data_pos(std::max(p.x() + MIN_WIDTH_BARS, old_rx + dx), p.y());
        } else if (handle->role == QLatin1String("target") || handle->role == QLatin1String("stop")) {
            handle->set_data_pos(entry_h->pos().x(), handle->pos().y());
        } else if (handle->role == QLatin1String("width")) {
            const QPointF entry = entry_h->pos();
            width_h->set_data_pos(std::max(entry.x() + MIN_WIDTH_BARS, width_h->pos().x()), entry.y());
        }
        const QPointF e = entry_h->pos();
        // The order is fixed: entry, right edge, target, stop. The readers of relative_coords and
        // coords index the points by it.
        obj->relative_coords = {{e.x(), e.y()},
                                {width_h->pos().x(), e.y()},
                                {e.x(), target_h->pos().y()},
                                {e.x(), stop_h->pos().y()}};
        // Progress is left out during the drag; the settling brings it back with a full redraw.
        _update_position_visuals(obj, /*update_progress=*/false, /*lightweight=*/true);
        _schedule_position_finalize(obj);
    } catch (...) {
        // If the flag stayed set after a failure, every later handle move would return at the top
        // of this method.
        _position_syncing = false;
        throw;
    }
    _position_syncing = false;
}

// Drags the whole tool by moving its entry handle alone. True means the event was used. A refused
// start leaves _body_drag empty, so the remaining events of that drag are refused too.
bool ChartDrawingManager::_drag_position_body(const DrawingObjectPtr& obj, plot::MouseDragEvent* event) {
    if (!obj || !event) return false;
    if (event->isStart()) {
        // A leftover drag is dropped before the checks, so a refused start cannot carry on with
        // it.
        _body_drag.reset();
        bool picking = false;
        try {
            // A failing query is logged and counts as not picking, so the drag may still begin.
            picking = _host->replay_point_picking_here();
        } catch (const std::exception&) {
            log_caught_failure("ChartDrawingManager::_drag_position_body (replay point picking)");
        }
        if (picking || drawing_mode || is_dragging || event->modifiers() != Qt::NoModifier) return false;
        ensure_object_metadata(obj);
        if (obj->locked.value_or(false) || !obj->visible.value_or(true)) return false;
        PositionToolHandle* entry = handle_of(obj, "entry");
        const std::optional<QPointF> press = _view_point(event->buttonDownScenePos(), /*inside_only=*/false);
        if (!entry || !press) return false;
        // Both starting points are kept, and each move adds the total pointer offset to them, so
        // no error builds up from step to step. With the entry at (10, 100) and the press at (12,
        // 103), a pointer at (15, 104) puts the entry at (13, 101).
        _body_drag = BodyDrag{obj, entry->pos(), *press};
        disable_all_movable();
        selected_object = SelectedObject{QStringLiteral("graphic"), obj};
        _set_position_handles_visible(obj, true);
    }
    if (!_body_drag || _body_drag->obj != obj) return false;
    // The entry handle's own move: its rule, the other handles following and the settling.
    if (PositionToolHandle* entry = handle_of(obj, "entry"))
        if (const std::optional<QPointF> at = _view_point(event->scenePos(), /*inside_only=*/false))
            entry->setPos(_body_drag->entry_start + (*at - _body_drag->press));
    if (event->isFinish()) _body_drag.reset();
    return true;
}

// Marks the tool as being dragged and puts off its settling. Only one tool can be pending at a
// time.
void ChartDrawingManager::_schedule_position_finalize(const DrawingObjectPtr& obj) {
    // A tool replaced as the pending one is settled first, so no tool keeps its drag flag.
    if (_position_pending_obj && _position_pending_obj != obj) _finalize_position_interaction();
    _position_pending_obj = obj;
    obj->properties.set(INTERACTING, true);
    // Starting a running QTimer again restarts its countdown, so a stream of moves is settled
    // once, after the last one.
    if (_position_finalize_timer) {
        _position_finalize_timer->start();
        return;
    }
    // Without the member timer each call queues its own shot. One that fires with nothing pending
    // returns at once, and Qt drops those whose manager has been destroyed.
    QTimer::singleShot(POSITION_FINALIZE_INTERVAL_MS, this,
                       [this] { guarded([this] { _finalize_position_interaction(); }); });
}

// Turns the dragged x positions back into times, the form from which the tool is placed again
// after a view change.
void ChartDrawingManager::_finalize_position_interaction() {
    // The pending tool is taken out first, so a further call during the work below finds nothing
    // to settle.
    const DrawingObjectPtr obj = std::move(_position_pending_obj);
    _position_pending_obj.reset();
    // A tool removed from the drawings since its last move is dropped without being stored.
    if (!obj || std::find(objects.begin(), objects.end(), obj) == objects.end()) return;
    ++position_counters.finalizes;
    const auto& rel = obj->relative_coords;
    if (rel.size() < 4) {
        obj->properties.set(INTERACTING, false);
        return;
    }
    try {
        const double ex = point_number(rel[0].x), ey = point_number(rel[0].price), rx = point_number(rel[1].x);
        const double ty = point_number(rel[2].price), sy = point_number(rel[3].price);
        const std::optional<DateTime> left_time = _x_to_time(ex), right_time = _x_to_time(rx);
        // Without bars there is no time to store: the tool keeps the times it had rather than
        // being saved without any.
        if (left_time && right_time)
            obj->coords = {{left_time, ey}, {right_time, ey}, {left_time, ty}, {left_time, sy}};
        // Findings scanned for the old prices and times no longer apply once the points have
        // moved.
        _reset_position_scan_cache(obj);
        obj->properties.set(INTERACTING, false);
        _update_position_visuals(obj, /*update_progress=*/true, /*lightweight=*/false);
    } catch (const std::exception&) {
        log_caught_failure("position tool drag end");
        // The flag is cleared on failure as well; otherwise the tool would be left out of progress
        // and resyncs, and would hold back the view sync of all tools.
        obj->properties.set(INTERACTING, false);
    }
}

// One tool under drag holds back the sync for all of them. Otherwise the timer is restarted, so a
// burst of range changes leads to one resync.
void ChartDrawingManager::schedule_position_view_sync() {
    try {
        for (const DrawingObjectPtr& obj : objects)
            if (obj && is_position_type(obj->type_or(QString())) && interacting(obj)) return;
        if (_position_view_sync_timer) _position_view_sync_timer->start();
    } catch (const std::exception&) {
        log_caught_failure("ChartDrawingManager::schedule_position_view_sync");
        // The trigger never disturbs the redraw or the view box that fired it.
    }
}

// Works in the opposite direction to the drag's settling: the stored times are the source, and the
// x positions, handles and visuals are rebuilt from them.
void ChartDrawingManager::_resync_position_geometry_after_view_change() {
    ++position_counters.resyncs;
    bool changed = false;
    // Iterating over a copy keeps the loop valid if the drawing list changes during the updates.
    const std::vector<DrawingObjectPtr> drawings = objects;
    for (const DrawingObjectPtr& obj : drawings) {
        if (!obj || !is_position_type(obj->type_or(QString())) || interacting(obj)) continue;
        const auto& coords = obj->coords;
        if (coords.size() < 4) continue;
        try {
            const std::optional<double> left = _time_to_x(coords[0].time), right = _time_to_x(coords[1].time);
            // A tool whose times cannot be mapped keeps its previous place.
            if (!left || !right) continue;
            // Two times that fall on the same x still give one bar of width: 40 and 40 become 40
            // and 41.
            const double x_left = *left, x_right = std::max(*right, x_left + MIN_WIDTH_BARS);
            const auto price = [](const std::optional<double>& v) {
                // The catch below takes this, so a missing price stops only this tool, before any
                // of its points are changed.
                if (!v) throw Error("Giá của công cụ vị thế phải là số");
                return *v;
            };
            const double entry = price(coords[0].price), target = price(coords[2].price), stop = price(coords[3].price);
            obj->relative_coords = {{x_left, entry}, {x_right, entry}, {x_left, target}, {x_left, stop}};
            // The earlier value is put back rather than false, so a resync inside another
            // synchronised step does not end that step's protection.
            const bool was_syncing = _position_syncing;
            _position_syncing = true;
            try {
                const std::pair<const char*, QPointF> places[] = {{"entry", {x_left, entry}},
                                                                  {"width", {x_right, entry}},
                                                                  {"target", {x_left, target}},
                                                                  {"stop", {x_left, stop}}};
                for (const auto& [role, place] : places)
                    if (PositionToolHandle* handle = handle_of(obj, role)) handle->set_data_pos(place.x(), place.y());
            } catch (...) {
                _position_syncing = was_syncing;
                throw;
            }
            _position_syncing = was_syncing;
            // Progress is skipped here because one pass after the loop covers every tool.
            _update_position_visuals(obj, /*update_progress=*/false, /*lightweight=*/false);
            changed = true;
        } catch (const std::exception&) {
            log_caught_failure("placing a position tool after a view change");
            // This record is abandoned as it stands; the others are still placed.
        }
    }
    if (!changed) return;
    // Guarded apart from the repaint, so a failure in the progress does not keep the moved tools
    // from being redrawn.
    guarded([this] { update_position_progress(); });
    guarded([this] {
        if (plot::PlotItem* plot = _host->plot_item()) plot->update();
    });
}

}  // namespace tessaro::drawing
