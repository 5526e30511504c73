#pragma once
// A chart's drawing manager: the tool state, the mapping between anchor times and bar
// positions, the creation of every drawing tool's chart items and the write-back of moved
// items into their records. It reaches its chart through a DrawingChart.

#include "drawing/drawing_chart.h"
#include "drawing/drawing_tools_manager.h"
#include "support/json.h"

#include <QColor>
#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QGraphicsObject;

namespace tessaro::plot {
class GraphicsScene;
class MouseClickEvent;
class MouseDragEvent;
class Roi;
}

namespace tessaro::drawing {

class ArrowROI;
class NoteTextItem;
class PositionToolHandle;

// One point handed to add_object: a QPointF, or a list (QVariantList) of exactly two numbers.
// Anything else fails with tessaro::Error when the tool reads it.
using DrawingInputPoint = QVariant;
// The (bar position, price) of an input point; fails with tessaro::Error on anything else.
QPointF unpack_point(const DrawingInputPoint& point);

inline constexpr int POSITION_FINALIZE_INTERVAL_MS = 70;
inline constexpr int POSITION_VIEW_SYNC_INTERVAL_MS = 45;

// The 17 Fibonacci ratios a level can have, ascending, and the set a new drawing starts with.
const std::vector<double>& fibonacci_ratios();
const std::vector<double>& fibonacci_default_levels();
// The colours of the Fibonacci levels by position in the level set (cycled).
const std::vector<QString>& fibonacci_level_colors();

// The tool names and how many clicked points each is built from (none: any number).
const std::vector<std::pair<QString, std::optional<int>>>& points_required();

class ChartDrawingManager : public DrawingToolsManager {
    Q_OBJECT
public:
    // `chart` null: the chart's own view of `chart` and `plot`.
    ChartDrawingManager(plot::PlotItem* plot, ChartWidget* chart, std::unique_ptr<DrawingChart> host = nullptr);
    ~ChartDrawingManager() override;

    DrawingChart& host() const { return *_host; }

    // ---- time and bar positions ----
    // The fractional bar position of a time on the plotted bars; none for no time or no bars.
    // Fails with tessaro::Error when the chart has never had bars.
    std::optional<double> _time_to_x(std::optional<DateTime> dt) const;
    // The time at a fractional bar position, to the microsecond; none for none or no bars.
    std::optional<DateTime> _x_to_time(std::optional<double> x) const;

    // ---- creation ----
    // Creates a drawing of `obj_type` through `points`; `color` none takes the type's defaults,
    // merged into `options` where the caller gave none. The record for the line tools, the
    // rectangle, the zigzag and the note; none otherwise (the new record is then the last one of
    // `objects`) and when nothing was created. A malformed point or option fails with
    // tessaro::Error before any item is added.
    DrawingObjectPtr add_object(const QString& obj_type, const std::vector<DrawingInputPoint>& points,
                                std::optional<QString> color = std::nullopt,
                                std::optional<QVariantList> selected_levels = std::nullopt,
                                PropertyRecord options = {});
    void add_object(const QString& type, const std::vector<QPointF>& points, const QString& color,
                    const QString& content) override;

    // ---- write-back of moved items ----
    void update_coords_from_roi(QGraphicsObject* roi);
    void _on_rect_resized(plot::Roi* roi);
    void _on_fib_resized(plot::Roi* roi);
    // Lays the levels and zone fills out again between two anchors; an anchor of none leaves
    // them where they are.
    void _recalculate_fibonacci_visuals(const DrawingObjectPtr& obj, std::optional<double> x1,
                                        std::optional<double> x2, std::optional<double> y1,
                                        std::optional<double> y2);
    void _on_triangle_resized(plot::Roi* roi);
    void update_coords_from_arrow(ArrowROI* roi);
    void update_coords_from_note(NoteTextItem* artist);
    // The text colour, box and border of a note from its record.
    void _update_note_background(const DrawingObjectPtr& obj);
    // The note's properties dialog (a double click on a note): an open inline editor is
    // committed first; "OK" applies text, font, look and position.
    virtual void open_note_dialog(NoteTextItem* item);

    // ---- state and metadata ----
    void set_drawing_mode(const std::optional<QString>& mode) override;
    void mark_workspace_dirty() override;
    void set_object_visible(const DrawingObjectPtr& obj, bool visible, bool refresh = true) override;
    void set_object_locked(const DrawingObjectPtr& obj, bool locked, bool refresh = true) override;
    // Shows or hides every item of a drawing, each once; a failing item is skipped.
    virtual void _set_generic_object_visible(const DrawingObjectPtr& obj, bool visible);
    // The position tool's own walk; the position tool gives it its full form.
    virtual void _set_position_visible(const DrawingObjectPtr& obj, bool visible);
    // The slots of the position tools' two timers; the position tool gives them their form.
    virtual void _finalize_position_interaction();
    virtual void _resync_position_geometry_after_view_change();

    // ---- placement by replay time, removal and the saved drawing list ----
    // Places every drawing again on the plotted bars, hides what lies outside the visible range
    // and what begins after the chart's replay clock. A saved list that waited for bars is added
    // first. A malformed record ends the pass with its error.
    void update_objects(const frame::FramePtr& plot_data) override;
    // The last tick's time, else the last bar's time; none without either.
    std::optional<DateTime> _current_replay_time_for_objects(const frame::FramePtr& bars) const;
    // The earliest anchor time; none when no anchor has a time.
    static std::optional<DateTime> _object_left_time(const DrawingObjectPtr& obj);
    void remove_object(const DrawingObjectPtr& obj) override;
    void clear_all() override;
    // The chart's drawings as saved records (times as ISO texts), followed by the saved records a
    // load could not rebuild, as they were read. A record that cannot be encoded is reported on
    // standard error and left out; the others are written.
    json::Value get_serializable_objects(json::Allocator& allocator);
    // Replaces every drawing by those of a saved list, times moved by `time_offset_hours`. A
    // record that cannot be rebuilt is kept as read (and reported once on standard error); without
    // bars the whole list waits for the chart's first bars.
    void load_and_add_objects(const json::Value& obj_configs, double time_offset_hours = 0.0);
    // Adds the drawings of saved records to those the chart has, times already moved (a staged
    // restore, a few records at a time); placing them is the caller's next step.
    void add_saved_objects(const json::Value& obj_configs) { _add_saved_records(obj_configs, 0.0); }
    // Redraws a position tool from its record; the position tool gives it its form.
    virtual void _update_position_visuals(const DrawingObjectPtr& obj, bool update_progress = true,
                                          bool lightweight = false);
    // Closes the inline note editor; `apply` writes its text into the note first.
    virtual void _close_note_editor(bool apply);
    // The saved records kept for the next save (JSON texts), and the list waiting for bars.
    std::vector<std::string> kept_saved_records() const { return _kept_records; }
    bool has_pending_load() const { return _pending_load.has_value(); }
    // ---- end of placement, removal and the saved drawing list ----

    // ---- mouse input: routing, clicks, previews, releases and the hit test ----
    void connect_mouse_events(plot::GraphicsScene* scene) override;
    void on_button_press(QGraphicsSceneMouseEvent* event) override;
    bool begin_drag_drawing(QPointF press_scene_pos) override;
    // The press at a scene point (a view box press or a completed click).
    void _press_at(QPointF scene_pos);
    void disable_all_movable();
    void _handle_mouse_click(plot::MouseClickEvent* event);
    void _handle_mouse_move(QPointF pos);
    void _handle_mouse_release(QPointF pos) override;
    // A double click at a scene point: a note's dialog, or edit mode on the drawing hit.
    virtual void on_double_click(QPointF scene_pos);
    // The nearest unlocked, visible drawing within its tolerance of the click (scene pixels);
    // `scene_pos` none: the view point (x, y).
    std::optional<SelectedObject> select_object(double x, double y, std::optional<QPointF> scene_pos = std::nullopt);
    static bool _point_in_triangle(QPointF p, QPointF a, QPointF b, QPointF c);
    static double _point_line_distance(QPointF p, QPointF a, QPointF b);
    static double _point_distance(std::pair<double, double> p1, std::pair<double, double> p2);
    // Opens the one-line editor over a note (committing an open one first); nothing for a
    // drawing that is not a note, or without a note item or a graphics view.
    virtual void _start_note_inline_edit(const DrawingObjectPtr& obj, bool select_all = true);
    // Runs a drawing's properties dialog modally: whether it was accepted. The default shows the
    // real dialog; tests replace it. `on_delete` runs inside the dialog's loop.
    std::function<bool(const DrawingObjectPtr&, const std::function<void()>& on_delete)> run_properties_dialog;
    // Applies the dialog's choices of a drawing to its items; the object list's "⚙" path.
    void edit_object_properties(const DrawingObjectPtr& obj) override;
    // Gives a drawing's items the look of its record's colour after the properties dialog;
    // `handle_hover` also sets the handle hover pen of lines and zigzags.
    void _restyle_after_dialog(const DrawingObjectPtr& obj, const QString& color, bool handle_hover);
    // ---- end of mouse input ----

    // ---- long and short position tools ----
    // Builds a position tool from two points (entry and drag end) or four (entry, right edge,
    // target, stop), appends it to `objects` and draws it; none for fewer than two points.
    DrawingObjectPtr _add_position_tool(const QString& obj_type, const std::vector<DrawingInputPoint>& points,
                                        const PropertyRecord& options);
    // The callbacks every position handle is given: the position a proposed move should take
    // (none lets it stand) and the report after a move. The tool's drag gives them their form.
    virtual std::optional<QPointF> _position_constrain_handle(PositionToolHandle* handle, QPointF new_pos);
    virtual void _position_handle_moved(PositionToolHandle* handle);
    // A left drag begun inside a tool's zone: the tool moves as its entry handle does, and it is
    // the selected drawing with its handles shown. Refused (the chart pans) while a tool is armed
    // or a drawing is under way, with a key held, while the replay point is picked on this chart,
    // and for a locked or hidden tool.
    bool _drag_position_body(const DrawingObjectPtr& obj, plot::MouseDragEvent* event);
    // ---- end of long and short position tools ----
    // ---- position tools: drawing, replay lookups, progress scan, drag and view resync ----
    // Puts a zone or progress rectangle at (x, y) with no transform and no offset left; a zero
    // or negative extent becomes 1e-12. Nothing for no item.
    void _set_position_fill_geometry(QGraphicsObject* item, double x, double y, double width, double height);
    // The replay time (the latest tick's time, else the chart's clock); none before the replay.
    std::optional<DateTime> _position_current_time() const;
    // The latest replayed bid, else the last plotted close; none without either.
    std::optional<double> _position_current_price() const;
    // The replay's tick arrays from the chart's shared cache; null without ticks.
    TickArraysPtr _position_tick_arrays() const;
    // The bid of the last tick at or before `when`; none before the first tick or without ticks.
    // A value TimeUtils refuses fails with its error.
    std::optional<double> _position_price_at_or_before(const TimeValue& when) const;
    // The last instant of the candle that starts at `right_time` (or, for a timeframe outside
    // the table, of the bar holding it); none for no time.
    std::optional<DateTime> _position_right_candle_end_time(const TimeValue& right_time);
    // The first TP or SL hit after the entry touch up to the replay clock (capped at the
    // right-edge candle's end), scanning only the ticks added since the previous call; the
    // findings are kept in the tool's record. (side "tp"/"sl" or none, current price or none).
    std::pair<std::optional<QString>, std::optional<double>> _position_scan_progress_state(
        const DrawingObjectPtr& obj, const TimeValue& left_time, const TimeValue& right_time,
        const TimeValue& now_time, double entry, double target, double stop);
    // Removes the ten runtime progress keys of a tool.
    void _reset_position_scan_cache(const DrawingObjectPtr& obj);
    // The bar x of a time on the plotted bars (whole bars when `fractional` is false).
    std::optional<double> _position_time_to_x(const TimeValue& when, bool fractional = true) const;
    std::optional<double> _position_bar_x_at_or_before(const TimeValue& when) const;
    // The first plotted bar between the edges (and not after the replay time) whose range holds
    // the entry; records the touch on the tool.
    std::optional<double> _position_find_entry_touch_from_bars(const DrawingObjectPtr& obj, double x_left,
                                                               double x_right,
                                                               std::optional<DateTime> now_time = std::nullopt);
    // Where the progress fill starts, kept on the tool under a signature of its inputs.
    std::optional<double> _position_entry_progress_x(const DrawingObjectPtr& obj, double x_left, double x_right,
                                                     std::optional<DateTime> now_time = std::nullopt);
    // Draws one tool's live progress; arguments left out are derived from the record.
    void _update_position_progress_for_object(const DrawingObjectPtr& obj, std::optional<double> x_left = {},
                                              std::optional<double> x_right = {}, std::optional<double> tp_low = {},
                                              std::optional<double> tp_high = {}, std::optional<double> sl_low = {},
                                              std::optional<double> sl_high = {},
                                              std::optional<QColor> tp_color = {},
                                              std::optional<QColor> sl_color = {},
                                              std::optional<long long> alpha = {});
    // Refreshes every position tool's progress, with one repaint when any drawing changed.
    bool update_position_progress() override;
    void _schedule_position_finalize(const DrawingObjectPtr& obj);
    void schedule_position_view_sync() override;
    // Counts for the benchmarks: finalizes and resync passes run, plot repaints asked.
    struct PositionCounters {
        long long finalizes = 0;
        long long resyncs = 0;
        long long progress_repaints = 0;
        long long ticks_examined = 0;
    };
    PositionCounters position_counters;
    // ---- end of position tools: drawing, replay lookups, progress scan, drag and view resync ----
    // Replaces a Fibonacci drawing's level lines, labels and zones by those of its record's
    // level set, laid out between its two anchors as creation lays them out.
    void _rebuild_fibonacci_levels(const DrawingObjectPtr& obj);
    // The double click's dialog: "OK" restyles with the handle hover pen; "Hủy" keeps the edit
    // state and repaints.
    virtual void _edit_from_double_click(const DrawingObjectPtr& obj);
    void _apply_accepted_dialog(const DrawingObjectPtr& obj, bool handle_hover);

    // The first record whose main item is `item` (identity).
    DrawingObjectPtr record_of(const QGraphicsObject* item) const;

    bool edit_mode = false;
    std::vector<QPointer<QGraphicsObject>> handle_artists;
    bool updating_fib = false;
    std::optional<QPointF> start_point;
    QPointer<QGraphicsObject> temp_artist;
    std::vector<QPointF> temp_points;
    DrawingObjectPtr _position_pending_obj;
    QTimer* _position_finalize_timer = nullptr;
    QTimer* _position_view_sync_timer = nullptr;

private:
    // Runs an item callback; a fault in one drawing never leaves the callback.
    void guarded(const std::function<void()>& step);
    DrawingObjectPtr _assemble(const QString& obj_type, QGraphicsObject* artist, std::vector<DrawingPoint> coords,
                               std::vector<RelativePoint> relative, PropertyRecord properties);
    void _build_fibonacci_levels(const DrawingObjectPtr& obj, double x1, double x2, double y1, double y2);
    void _layout_fibonacci(const DrawingObjectPtr& obj, double x1, double x2, double y1, double y2,
                           bool refill_colours);

    // ---- placement, removal and the saved drawing list ----
    void _place_object(const DrawingObjectPtr& obj, double x_min, double x_max);
    void _place_position(const DrawingObjectPtr& obj, double x_min, double x_max);
    // Adds the drawings of saved records; records that cannot be rebuilt are kept.
    void _add_saved_records(const json::Value& obj_configs, double time_offset_hours);
    struct PendingLoad {
        std::string list_json;
        double time_offset_hours = 0.0;
    };
    std::optional<PendingLoad> _pending_load;
    // ---- bar-time cache of the position tools' candle ends: the frame itself and its rows ----
    frame::FramePtr _position_bar_time_cache_frame;
    int64_t _position_bar_time_cache_rows = -1;
    std::vector<int64_t> _position_bar_times_np;  // microseconds
    std::vector<std::string> _kept_records;
    // ---- end of placement, removal and the saved drawing list ----
    // ---- mouse input ----
    // Ends the armed tool: no mode here, "None" in the main window, a repaint.
    void _end_tool();
    void _drop_temp_artist();
    std::optional<QPointF> _view_point(QPointF scene_pos, bool inside_only) const;
    // Runs the properties dialog of `obj` (the seam when set); "Xóa" removes it inside the loop.
    bool _run_dialog(const DrawingObjectPtr& obj);
    // The text the open editor was opened with: an unchanged text is no edit.
    QString _note_editor_initial_text;
    // ---- end of mouse input ----
    // The body drag under way: its tool, where its entry handle stood and the press point.
    struct BodyDrag {
        DrawingObjectPtr obj;
        QPointF entry_start, press;
    };
    std::optional<BodyDrag> _body_drag;
    std::unique_ptr<DrawingChart> _host;
};

}  // namespace tessaro::drawing
