#pragma once
// A chart's drawing manager: the tool state, the mapping between anchor times and bar
// positions, the creation of every drawing tool's chart items and the write-back of moved
// items into their records. It reaches its chart through a DrawingChart.

#include "drawing/drawing_chart.h"
#include "drawing/drawing_tools_manager.h"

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
class Roi;
}

namespace tessaro::drawing {

class ArrowROI;
class NoteTextItem;

// One point handed to add_object: a QPointF, or a list (QVariantList) of exactly two numbers.
// Anything else fails with tessaro::Error when the tool reads it.
using DrawingInputPoint = QVariant;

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
    // The note's properties dialog (a double click on a note); the editing layer gives it its form.
    virtual void open_note_dialog(NoteTextItem* item) { (void)item; }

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
    virtual void _finalize_position_interaction() {}
    virtual void _resync_position_geometry_after_view_change() {}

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
    void _layout_fibonacci(const DrawingObjectPtr& obj, double x1, double x2, double y1, double y2,
                           bool refill_colours);

    std::unique_ptr<DrawingChart> _host;
};

}  // namespace tessaro::drawing
