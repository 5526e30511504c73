// The chart's mouse input for its drawings: presses and completed clicks place or select, moves
// show the rubber band of the drawing being placed, releases finish drags, and the hit test
// picks the drawing nearest a click within its tolerance (in scene pixels).

#include "drawing/chart_drawing_manager.h"

#include "chart/chart_host.h"
#include "chart/chart_widget.h"
#include "drawing/arrow_roi.h"
#include "drawing/note_text_item.h"
#include "platform/base/core_log.h"
#include "platform/plot/curve_item.h"
#include "platform/plot/events.h"
#include "platform/plot/graphics_scene.h"
#include "platform/plot/infinite_line.h"
#include "platform/plot/plot_item.h"
#include "platform/plot/roi.h"
#include "platform/plot/scatter_item.h"
#include "platform/plot/view_box.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainterPathStroker>

#include <cmath>
#include <limits>

namespace tessaro::drawing {

namespace {

const QColor PREVIEW_COLOR(QStringLiteral("#006400"));
inline constexpr double MARKER_SIZE = 5.0;
// The hit test accepts a distance strictly below its tolerance, so exactly 15 pixels from an arrow
// is a miss.
inline constexpr double ARROW_TOLERANCE_PX = 15.0;
inline constexpr double LINE_TOLERANCE_PX = 10.0;
inline constexpr double MARKER_TOLERANCE_PX = 40.0;
inline constexpr double NOTE_MARGIN_X_PX = 6.0;
inline constexpr double NOTE_MARGIN_Y_PX = 5.0;
inline constexpr double TRIANGLE_MARGIN_PX = 10.0;
// This is the full width of the stroke, so a click may lie up to 5 pixels to either side of the
// entry line.
inline constexpr double ENTRY_STROKE_PX = 10.0;

QPen dashed_pen() { return plot::makePen(PREVIEW_COLOR, 1, Qt::DashLine); }

plot::ScatterItem* first_point_marker(QPointF p) {
    plot::ScatterStyle style;
    style.size = MARKER_SIZE;
    style.pen = QPen(PREVIEW_COLOR);
    style.brush = QBrush(PREVIEW_COLOR);
    return new plot::ScatterItem(plot::Vec{p.x()}, plot::Vec{p.y()}, style);
}

plot::CurveItem* polyline(const std::vector<QPointF>& points) {
    plot::Vec xs, ys;
    for (const QPointF& p : points) {
        xs.push_back(p.x());
        ys.push_back(p.y());
    }
    return new plot::CurveItem(xs, ys, dashed_pen());
}

// The tools drawn in one gesture: the press gives the first point and the release the second.
// Arrows need two points as well but take them from two separate clicks, so they are not listed.
bool is_two_point_tool(const QString& tool) {
    return tool == QLatin1String("rectangle") || tool == QLatin1String("line") || tool == QLatin1String("fibonacci") ||
           is_position_type(tool);
}

bool is_known_tool(const QString& tool) {
    for (const auto& [name, count] : points_required())
        if (name == tool) return true;
    return false;
}

// Adds the horizontal and vertical offsets, so an offset of 3 and 4 counts as 7 rather than 5. A
// tolerance measured this way covers a diamond around the point, not a circle.
double manhattan(QPointF a, QPointF b) { return std::abs(a.x() - b.x()) + std::abs(a.y() - b.y()); }

}  // namespace

bool ChartWidgetDrawingChart::replay_point_picking_here() const {
    if (!_chart || !_chart->backtest_app()) return false;
    // Picking on another chart doesn't count: the point mode must be on and this chart must be the
    // one chosen for the cut.
    return _chart->backtest_app()->replay_point_mode() && _chart->backtest_app()->replay_cut_chart() == _chart;
}

// ---- routing ----

void ChartDrawingManager::connect_mouse_events(plot::GraphicsScene* scene) {
    if (!scene) return;
    // Passing `this` as the context ends the connection together with the manager, and each
    // handler runs inside guarded.
    connect(scene, &plot::GraphicsScene::sigMouseClicked, this,
            [this](plot::MouseClickEvent* ev) { guarded([&] { _handle_mouse_click(ev); }); });
    connect(scene, &plot::GraphicsScene::sigMouseMoved, this,
            [this](QPointF pos) { guarded([&] { _handle_mouse_move(pos); }); });
}

// Turns a scene position into plot coordinates, or gives none when there is no view or the result
// is not finite. Presses and clicks ask for a point inside the view. Moves and releases do not, so
// a drag may run past the plot's edge and still end properly.
std::optional<QPointF> ChartDrawingManager::_view_point(QPointF scene_pos, bool inside_only) const {
    plot::PlotItem* plot = plot_item();
    plot::ViewBox* view = plot ? plot->getViewBox() : nullptr;
    if (!view) return std::nullopt;
    if (inside_only && !view->sceneBoundingRect().contains(scene_pos)) return std::nullopt;
    const QPointF p = view->mapSceneToView(scene_pos);
    if (!std::isfinite(p.x()) || !std::isfinite(p.y())) return std::nullopt;
    return p;
}

void ChartDrawingManager::_drop_temp_artist() {
    if (!temp_artist) return;
    if (plot_item()) plot_item()->removeItem(temp_artist);
    // Deletion is left to the event loop because this runs in the middle of mouse handling. The
    // item is taken off the plot first, so it disappears at once.
    temp_artist->deleteLater();
    temp_artist = nullptr;
}

// Ends the mode here and in the main window. The drag flag, start point and collected points are
// not touched, so a caller that used them clears them itself.
void ChartDrawingManager::_end_tool() {
    drawing_mode.reset();
    if (_host->has_main_window()) _host->end_main_window_mode();
    repaint_plot();
}

// ---- press ----

void ChartDrawingManager::on_button_press(QGraphicsSceneMouseEvent* event) {
    if (event) _press_at(event->scenePos());
}

bool ChartDrawingManager::begin_drag_drawing(QPointF press_scene_pos) {
    // Refuses while a drag is under way, so a second press cannot replace the start point of the
    // first.
    if (is_dragging || !drawing_mode || !is_two_point_tool(*drawing_mode)) return false;
    bool picking = false;
    try {
        picking = _host->replay_point_picking_here();
    } catch (const std::exception&) {
        log_caught_failure("ChartDrawingManager::begin_drag_drawing (replay point picking)");
    }
    if (picking) return false;
    _press_at(press_scene_pos);
    // The flag tells whether the press took effect: a press outside the view leaves it false, and
    // the caller learns that no drawing began.
    return is_dragging;
}

void ChartDrawingManager::_press_at(QPointF scene_pos) {
    const std::optional<QPointF> view = _view_point(scene_pos, /*inside_only=*/true);
    if (!view) return;
    // An empty tool name is treated like no tool, and the press then selects instead of drawing.
    if (!drawing_mode || drawing_mode->isEmpty()) {
        // Runs before the selection so that the handles of the drawing edited last are hidden;
        // those of a newly hit position tool are then shown again.
        disable_all_movable();
        select_object(view->x(), view->y(), scene_pos);
        if (selected_object) {
            if (selected_object->obj && is_position_type(selected_object->obj->type_or(QString())))
                _set_position_handles_visible(selected_object->obj, true);
            repaint_plot();
        }
        return;
    }
    const QString tool = *drawing_mode;
    if (!is_known_tool(tool)) return;
    // One point completes these tools, so they are created on the press and no drag is started.
    if (tool == QLatin1String("hray") || tool == QLatin1String("vline")) {
        add_object(tool, {DrawingInputPoint(*view)});
        _end_tool();
        return;
    }
    // The flag and the start point go together: the previews and the release both require the two
    // of them.
    is_dragging = true;
    start_point = *view;
    if (tool != QLatin1String("zigzag")) {
        // A marker left over from an abandoned gesture goes first: one marker at a time.
        _drop_temp_artist();
        auto* marker = first_point_marker(*view);
        temp_artist = marker;
        plot_item()->addItem(marker);
    }
    repaint_plot();
}

void ChartDrawingManager::disable_all_movable() {
    for (const DrawingObjectPtr& obj : objects) {
        if (!obj) continue;
        // Called before the record's type and lock are read further down.
        ensure_object_metadata(obj);
        QGraphicsObject* artist = obj->artist;
        if (auto* roi = qobject_cast<plot::Roi*>(artist))
            roi->setMovable(false);
        else if (auto* line = qobject_cast<plot::InfiniteLine*>(artist))
            line->setMovable(false);
        // Only a locked note loses its movable flag. An unlocked one can still be dragged without
        // entering edit mode, unlike ROIs and lines.
        if (auto* note = qobject_cast<NoteTextItem*>(artist); note && obj->locked.value_or(false))
            guarded([&] { note->setFlag(QGraphicsItem::ItemIsMovable, false); });
        if (is_position_type(obj->type_or(QString()))) _set_position_handles_visible(obj, false);
        obj->movable = false;
    }
}

// ---- clicks ----

void ChartDrawingManager::_handle_mouse_click(plot::MouseClickEvent* event) {
    if (!event) return;
    bool picking = false;
    try {
        picking = _host->replay_point_picking_here();
    } catch (const std::exception&) {
        log_caught_failure("ChartDrawingManager::_handle_mouse_click (replay point picking)");
        // A failed query counts as not picking, so the drawings keep responding to clicks.
        picking = false;
    }
    // While the replay start is being picked on this chart, the click belongs to that choice and
    // must neither place nor select a drawing.
    if (picking) return;

    const QString tool = drawing_mode.value_or(QString());
    if (event->isDouble()) {
        // A double click finishes a zigzag from the vertices the single clicks gathered; its own
        // position is not added. Without any vertex it is treated as an ordinary double click.
        if (tool == QLatin1String("zigzag") && !temp_points.empty()) {
            std::vector<DrawingInputPoint> vertices;
            for (const QPointF& p : temp_points) vertices.emplace_back(p);
            std::vector<QPointF> collected;
            // The points were copied just before, so emptying the list ahead of the creation means
            // none are left over even if add_object throws.
            collected.swap(temp_points);
            add_object(QStringLiteral("zigzag"), vertices);
            drawing_mode.reset();
            if (_host->has_main_window()) _host->end_main_window_mode();
            _drop_temp_artist();
            repaint_plot();
        } else {
            on_double_click(event->scenePos());
        }
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    const std::optional<QPointF> view = _view_point(event->scenePos(), /*inside_only=*/true);
    if (!view) return;

    if (tool == QLatin1String("zigzag")) {
        temp_points.push_back(*view);
        _drop_temp_artist();
        // One vertex cannot form a line, so the first click shows a dot and later clicks show the
        // path so far.
        QGraphicsObject* item = temp_points.size() >= 2 ? static_cast<QGraphicsObject*>(polyline(temp_points))
                                                        : static_cast<QGraphicsObject*>(first_point_marker(*view));
        temp_artist = item;
        plot_item()->addItem(item);
        repaint_plot();
    } else if (tool == QLatin1String("note")) {
        const DrawingObjectPtr note =
            add_object(tool, {DrawingInputPoint(*view)}, std::nullopt, std::nullopt, {{QStringLiteral("content"), QStringLiteral("Text")}});
        // The tool is ended before the inline editor opens, so the editor starts with no drawing
        // mode armed.
        _end_tool();
        if (note) _start_note_inline_edit(note, /*select_all=*/true);
    } else if (tool == QLatin1String("arrow_up") || tool == QLatin1String("arrow_down")) {
        // The first click stores the start and waits, and the second creates the arrow from there
        // to its own position. The stored point is cleared after add_object, so it is still held
        // if the creation throws.
        if (temp_points.empty()) {
            temp_points.push_back(*view);
            return;
        }
        add_object(tool, {DrawingInputPoint(temp_points.front()), DrawingInputPoint(*view)});
        _drop_temp_artist();
        temp_points.clear();
        _end_tool();
    } else if (tool == QLatin1String("circle_marker") || tool == QLatin1String("hray") ||
               tool == QLatin1String("vline")) {
        add_object(tool, {DrawingInputPoint(*view)});
        _end_tool();
    } else {
        // Reached by the drag tools, where it starts the gesture, and by a click without a tool,
        // which ends in a selection.
        _press_at(event->scenePos());
    }
}

// ---- previews ----

void ChartDrawingManager::_handle_mouse_move(QPointF pos) {
    if (!drawing_mode) return;
    const std::optional<QPointF> view = _view_point(pos, /*inside_only=*/false);
    if (!view) return;
    // The preview is rebuilt on each move. It is dropped after the position has been checked, so a
    // move that cannot be mapped leaves the last preview in place.
    _drop_temp_artist();
    const QString tool = *drawing_mode;
    const bool dragging = is_dragging && start_point;
    QGraphicsObject* preview = nullptr;
    if (tool == QLatin1String("arrow_up") || tool == QLatin1String("arrow_down")) {
        if (!temp_points.empty()) {
            auto* arrow = new ArrowROI(temp_points.front(), *view,
                                       QPen(QColor(tool.contains(QLatin1String("up")) ? "#00FF00" : "#FF0000")));
            for (plot::RoiHandle* handle : arrow->getHandles()) handle->hide();
            // The preview ends right under the cursor. Taking no mouse buttons lets the second
            // click pass through it to the chart.
            arrow->setAcceptedMouseButtons(Qt::NoButton);
            preview = arrow;
        }
    } else if (tool == QLatin1String("zigzag")) {
        if (!temp_points.empty()) {
            // A copy is extended with the cursor position, so moving the mouse adds no vertex to
            // the drawing itself.
            std::vector<QPointF> points = temp_points;
            points.push_back(*view);
            preview = polyline(points);
        }
    } else if (tool == QLatin1String("rectangle")) {
        if (dragging) {
            const QPointF s = *start_point;
            plot::Roi::Pens pens;
            pens.pen = dashed_pen();
            // The ROI takes a corner and a size, so the drag is put in order first. From (10, 5)
            // to (4, 8) gives the corner (4, 5) and the size 6 by 3, whichever way the mouse went.
            preview = new plot::RectRoi(QPointF(std::min(s.x(), view->x()), std::min(s.y(), view->y())),
                                        QPointF(std::abs(view->x() - s.x()), std::abs(view->y() - s.y())), pens);
        }
    } else if (tool == QLatin1String("triangle")) {
        // Corners are stored on release, so there is no outline to show during the first drag of a
        // triangle.
        if (dragging && !temp_points.empty()) {
            std::vector<QPointF> points = temp_points;
            points.push_back(*view);
            preview = polyline(points);
        }
    } else if (dragging) {
        preview = polyline({*start_point, *view});
    }
    // May be null when the tool has nothing to show yet; _drop_temp_artist accepts that on the
    // next move.
    temp_artist = preview;
    if (preview) plot_item()->addItem(preview);
    repaint_plot();
}

// ---- releases ----

void ChartDrawingManager::_handle_mouse_release(QPointF pos) {
    if (!drawing_mode) return;
    const std::optional<QPointF> view = _view_point(pos, /*inside_only=*/false);
    if (!view) return;
    _drop_temp_artist();
    const QString tool = *drawing_mode;
    if (tool == QLatin1String("triangle")) {
        // Each release adds one corner and the third creates the triangle. After the first and
        // second, the tool and the drag flag stay on, so the outline can follow the mouse to the
        // next corner.
        temp_points.push_back(*view);
        if (temp_points.size() == 3) {
            const std::vector<DrawingInputPoint> corners(temp_points.begin(), temp_points.end());
            add_object(tool, corners);
            temp_points.clear();
            // A finished triangle ends its own drag on any chart, so no tool stays stuck.
            is_dragging = false;
            start_point.reset();
            drawing_mode.reset();
            if (_host->has_main_window()) _host->end_main_window_mode();
        }
        repaint_plot();
        return;
    }
    // A release without a recorded start has no first point to draw from, so nothing is created
    // and the tool stays armed.
    if (!is_dragging || !start_point) {
        is_dragging = false;
        return;
    }
    // A failing creation keeps the tool and its drag, so the next release tries again.
    if (is_two_point_tool(tool)) add_object(tool, {DrawingInputPoint(*start_point), DrawingInputPoint(*view)});
    is_dragging = false;
    start_point.reset();
    drawing_mode.reset();
    if (_host->has_main_window()) _host->end_main_window_mode();
    repaint_plot();
}

// ---- double click ----

void ChartDrawingManager::on_double_click(QPointF scene_pos) {
    const std::optional<QPointF> view = _view_point(scene_pos, /*inside_only=*/true);
    if (!view) return;
    // Everything is made fixed before the one drawing that was hit is freed below, so at most one
    // ROI or line is open for editing.
    disable_all_movable();
    select_object(view->x(), view->y(), scene_pos);
    if (!selected_object || !selected_object->obj) {
        edit_mode = false;
        return;
    }
    const DrawingObjectPtr obj = selected_object->obj;
    if (auto* note = qobject_cast<NoteTextItem*>(obj->artist.data()); note && obj->type == QStringLiteral("note")) {
        // A note goes straight to its dialog: it has no handles to show, and edit_mode is not
        // changed.
        open_note_dialog(note);
        return;
    }
    if (auto* roi = qobject_cast<plot::Roi*>(obj->artist.data())) {
        roi->setMovable(true);
        for (plot::RoiHandle* handle : roi->getHandles()) handle->show();
    } else if (auto* line = qobject_cast<plot::InfiniteLine*>(obj->artist.data())) {
        line->setMovable(true);
    }
    // A position tool's handles stay hidden while its dialog is open; the dialog's end shows them.
    obj->movable = true;
    // Must be set before the dialog runs, since a cancelled dialog reads it to decide whether
    // position handles are shown again.
    edit_mode = true;
    _edit_from_double_click(obj);
}

// ---- hit test ----

std::optional<SelectedObject> ChartDrawingManager::select_object(double x, double y, std::optional<QPointF> scene_pos) {
    plot::PlotItem* plot = plot_item();
    plot::ViewBox* view = plot ? plot->getViewBox() : nullptr;
    // Without a view nothing can be measured and the earlier selection stands, whereas a click
    // that hits nothing clears it at the end.
    if (!view) return selected_object;
    // Distances are measured in scene pixels, so the tolerances feel the same at any zoom. The
    // plot coordinates serve when no scene position was given.
    const QPointF click = scene_pos ? *scene_pos : view->mapViewToScene(QPointF(x, y));
    double min_distance = std::numeric_limits<double>::infinity();
    std::optional<SelectedObject> closest;
    // Handles stand in their item's parent (the view) where the drawing is now.
    const auto handle_scene = [&](plot::Roi* roi, int i) {
        return view->mapViewToScene(roi->mapToParent(roi->getHandles()[i]->pos()));
    };
    for (const DrawingObjectPtr& obj : objects) {
        if (!obj) continue;
        ensure_object_metadata(obj);
        // Hidden and locked drawings cannot be picked by a click. An unset visibility counts as
        // visible and an unset lock as unlocked.
        if (!obj->visible.value_or(true) || obj->locked.value_or(false)) continue;
        QGraphicsObject* artist = obj->artist;
        if (!artist) continue;
        const QString type = obj->type_or(QString());
        std::optional<double> dist;
        auto* roi = qobject_cast<plot::Roi*>(artist);
        // Zero for an item that is not an ROI. The branches below test this count before they
        // index the handles.
        const int handles = roi ? int(roi->getHandles().size()) : 0;
        if (type == QLatin1String("rectangle") && qobject_cast<plot::RectRoi*>(artist)) {
            const QRectF r = artist->sceneBoundingRect();
            if (r.contains(click)) dist = manhattan(r.center(), click);
        } else if (is_position_type(type)) {
            try {
                // A click in either zone hits; else within the entry line's stroke.
                bool hit = false;
                for (QGraphicsObject* zone : {obj->tp_fill.data(), obj->sl_fill.data()}) {
                    if (hit || !zone) continue;
                    try {
                        hit = zone->sceneBoundingRect().contains(click);
                    } catch (const std::exception&) {
                        log_caught_failure("ChartDrawingManager::select_object (position zone)");
                    }
                }
                if (auto* curve = hit ? nullptr : qobject_cast<plot::CurveItem*>(artist)) {
                    const auto [xs, ys] = curve->getData();
                    if (xs.size() >= 2) {
                        QPainterPath path(view->mapViewToScene(QPointF(xs[0], ys[0])));
                        // Each point is mapped to the scene before stroking, so the stroke's width
                        // is in pixels and not in bars or prices.
                        for (qsizetype i = 1; i < xs.size(); ++i) path.lineTo(view->mapViewToScene(QPointF(xs[i], ys[i])));
                        QPainterPathStroker stroker;
                        stroker.setWidth(ENTRY_STROKE_PX);
                        hit = stroker.createStroke(path).contains(click);
                    }
                }
                if (hit) dist = 0.0;
            } catch (const std::exception&) {
                // A failure while one position tool is measured is logged and the loop goes on, so
                // the other drawings can still be hit.
                log_caught_failure("ChartDrawingManager::select_object (position entry line)");
            }
        } else if (type == QLatin1String("note") && qobject_cast<NoteTextItem*>(artist)) {
            try {
                // The margins widen the text's box by 6 pixels at each side and 5 above and below,
                // which makes a short note easier to hit.
                const QRectF r = artist->sceneBoundingRect().adjusted(-NOTE_MARGIN_X_PX, -NOTE_MARGIN_Y_PX,
                                                                      NOTE_MARGIN_X_PX, NOTE_MARGIN_Y_PX);
                if (r.contains(click)) dist = 0.0;
            } catch (const std::exception&) {
                log_caught_failure("ChartDrawingManager::select_object (note)");
            }
        } else if (type == QLatin1String("triangle") && qobject_cast<plot::PolylineRoi*>(artist) && handles == 3) {
            // The box is a first filter. It is widened by as much as the edge tolerance, so a
            // click just outside an edge still reaches the exact test.
            const QRectF r = artist->sceneBoundingRect().adjusted(-TRIANGLE_MARGIN_PX, -TRIANGLE_MARGIN_PX,
                                                                  TRIANGLE_MARGIN_PX, TRIANGLE_MARGIN_PX);
            if (r.contains(click)) {
                const auto handle_list = roi->getHandles();
                const QPointF p1 = handle_list[0]->scenePos(), p2 = handle_list[1]->scenePos(),
                              p3 = handle_list[2]->scenePos();
                if (_point_in_triangle(click, p1, p2, p3)) {
                    dist = 0.0;
                } else {
                    const double edge = std::min({_point_line_distance(click, p1, p2), _point_line_distance(click, p2, p3),
                                                  _point_line_distance(click, p3, p1)});
                    // Outside the triangle the nearest of the three edges counts, if it is less
                    // than 10 pixels away.
                    if (edge < LINE_TOLERANCE_PX) dist = edge;
                }
            }
        } else if ((type == QLatin1String("arrow_up") || type == QLatin1String("arrow_down")) &&
                   qobject_cast<plot::SegmentRoi*>(artist) && handles >= 2) {
            const auto handle_list = roi->getHandles();
            const double d = _point_line_distance(click, roi->mapToScene(handle_list[0]->pos()),
                                                  roi->mapToScene(handle_list[1]->pos()));
            if (d < ARROW_TOLERANCE_PX) dist = d;
        } else if (type == QLatin1String("circle_marker")) {
            if (auto* marker = qobject_cast<plot::ScatterItem*>(artist); marker && !marker->points().isEmpty()) {
                // Just the first point of the scatter item is measured, as a circle marker is
                // placed with a single point.
                const double d = manhattan(view->mapViewToScene(marker->points().front().pos), click);
                if (d < MARKER_TOLERANCE_PX) dist = d;
            }
        } else if ((type == QLatin1String("line") || type == QLatin1String("fibonacci")) &&
                   qobject_cast<plot::SegmentRoi*>(artist) && handles >= 2) {
            // A fibonacci is measured like a line, along the segment between its first two
            // handles; its level lines are not tested.
            const double d = _point_line_distance(click, handle_scene(roi, 0), handle_scene(roi, 1));
            if (d < LINE_TOLERANCE_PX) dist = d;
        } else if (type == QLatin1String("zigzag") && qobject_cast<plot::PolylineRoi*>(artist) && handles >= 2) {
            double best = std::numeric_limits<double>::infinity();
            // Measured to the nearest vertex, by the sum of both offsets: 4 right and 5 below
            // gives 9 and hits, while 6 and 5 gives 11 and misses.
            for (int i = 0; i < handles; ++i) best = std::min(best, manhattan(click, handle_scene(roi, i)));
            if (best < LINE_TOLERANCE_PX) dist = best;
        } else if ((type == QLatin1String("hray") || type == QLatin1String("vline")) &&
                   qobject_cast<plot::InfiniteLine*>(artist)) {
            const QPointF centre = artist->mapToScene(artist->boundingRect().center());
            // One axis matters for each: height for the horizontal ray, horizontal offset for the
            // vertical line. The position along the line plays no part.
            const double d = type == QLatin1String("hray") ? std::abs(click.y() - centre.y())
                                                           : std::abs(click.x() - centre.x());
            if (d < LINE_TOLERANCE_PX) dist = d;
        }
        // The strict comparison lets the earlier drawing in the list win a tie, for instance where
        // two position tools overlap and both score 0.
        if (dist && *dist < min_distance) {
            min_distance = *dist;
            closest = SelectedObject{QStringLiteral("graphic"), obj};
        }
    }
    selected_object = closest;
    return closest;
}

// The point is inside when it lies on the same side of all three edges, so the corners may run
// either way round. For (0, 0), (4, 0), (0, 4), the point (1, 1) gives 4, 8 and 4 and is inside;
// (5, 5) gives 20, -24 and 20 and is outside.
bool ChartDrawingManager::_point_in_triangle(QPointF p, QPointF a, QPointF b, QPointF c) {
    const auto sign = [](QPointF p1, QPointF p2, QPointF p3) {
        return (p1.x() - p3.x()) * (p2.y() - p3.y()) - (p2.x() - p3.x()) * (p1.y() - p3.y());
    };
    const bool b1 = sign(p, a, b) < 0.0;
    const bool b2 = sign(p, b, c) < 0.0;
    const bool b3 = sign(p, c, a) < 0.0;
    return b1 == b2 && b2 == b3;
}

double ChartDrawingManager::_point_line_distance(QPointF p, QPointF a, QPointF b) {
    const double abx = b.x() - a.x(), aby = b.y() - a.y();
    const double apx = p.x() - a.x(), apy = p.y() - a.y();
    const double ab_len2 = abx * abx + aby * aby;
    // Both ends coincide, so the distance to that one point is returned and the division by zero
    // below is avoided.
    if (ab_len2 == 0.0) return std::sqrt(apx * apx + apy * apy);
    // Clamping keeps the nearest point on the segment and off its extension. From (0, 0) to (10,
    // 0) with the point (13, 4), 1.3 becomes 1, the nearest point is (10, 0) and the distance is
    // 5.
    const double t = std::max(0.0, std::min(1.0, (apx * abx + apy * aby) / ab_len2));
    const double cx = a.x() + t * abx, cy = a.y() + t * aby;
    return std::sqrt((p.x() - cx) * (p.x() - cx) + (p.y() - cy) * (p.y() - cy));
}

// The straight-line distance, unlike manhattan above: offsets of 3 and 4 give 5.
double ChartDrawingManager::_point_distance(std::pair<double, double> p1, std::pair<double, double> p2) {
    return std::hypot(p1.first - p2.first, p1.second - p2.second);
}

}  // namespace tessaro::drawing
