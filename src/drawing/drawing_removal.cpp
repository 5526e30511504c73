// Taking drawings off a chart: one drawing with every item it put on the plot, or all of them
// together with the drawing tool state.

#include "drawing/chart_drawing_manager.h"

#include "chart/chart_widget.h"
#include "drawing/note_text_item.h"
#include "drawing/position_tool_handle.h"
#include "platform/plot/plot_item.h"

#include <QGraphicsScene>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>

namespace tessaro::drawing {

namespace {

// Every item a drawing put on the plot, each once, in record order.
std::vector<QGraphicsObject*> items_of(const DrawingObject& obj) {
    std::vector<QGraphicsObject*> items;
    const auto gather = [&](QGraphicsObject* item) {
        if (item && std::find(items.begin(), items.end(), item) == items.end()) items.push_back(item);
    };
    gather(obj.artist);
    gather(obj.fill_item);
    gather(obj.top_line);
    gather(obj.bottom_line);
    for (const auto& group : obj.sub_artists)
        for (const auto& item : group) gather(item);
    for (const auto& item : obj.fill_zone_items) gather(item);
    for (const auto& [role, handle] : obj.position_handles) gather(handle.data());
    return items;
}

}  // namespace

bool ChartWidgetDrawingChart::is_active_chart() const {
    if (!_chart) return false;
    // A chart outside any chart window is the only chart there is.
    for (QWidget* w = _chart->parentWidget(); w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) return sub->mdiArea() && sub->mdiArea()->activeSubWindow() == sub;
    return true;
}

void ChartWidgetDrawingChart::end_main_window_mode() {
    if (_chart && _chart->backtest_app()) _chart->backtest_app()->set_drawing_mode(QStringLiteral("None"));
}

void ChartDrawingManager::remove_object(const DrawingObjectPtr& obj) {
    if (!obj) return;
    if (const auto it = std::find(objects.begin(), objects.end(), obj); it != objects.end()) objects.erase(it);
    plot::PlotItem* plot = plot_item();
    for (QGraphicsObject* item : items_of(*obj)) {
        guarded([&] {
            item->setAcceptedMouseButtons(Qt::NoButton);
            item->setAcceptHoverEvents(false);
            if (plot) plot->removeItem(item);
            item->setParentItem(nullptr);
            // An item nested under another one is still in the scene once unparented.
            if (item->scene()) item->scene()->removeItem(item);
            // Off the plot nothing owns the item any more.
            item->deleteLater();
        });
    }
    if (selected_object && selected_object->obj == obj) selected_object.reset();
    edit_mode = false;
    if (editing_note && editing_note == obj) _close_note_editor(/*apply=*/false);
    guarded([&] {
        if (plot && plot->scene()) plot->scene()->update();
    });
    repaint_plot();
    mark_workspace_dirty();
}

void ChartDrawingManager::clear_all() {
    const std::vector<DrawingObjectPtr> drawings = objects;
    for (const DrawingObjectPtr& obj : drawings) remove_object(obj);
    // What a load could not rebuild belonged to the drawings just cleared.
    _kept_records.clear();
    _pending_load.reset();
    handle_artists.clear();
    temp_points.clear();
    if (temp_artist) {
        guarded([&] {
            if (plot_item()) plot_item()->removeItem(temp_artist);
            temp_artist->deleteLater();
        });
        temp_artist = nullptr;
    }
    start_point.reset();
    is_dragging = false;
    selected_object.reset();
    edit_mode = false;
    drawing_mode.reset();
    // Only the active chart's tool is the main window's mode: another chart leaves it alone.
    if (_host->is_active_chart()) _host->end_main_window_mode();
    repaint_plot();
}

}  // namespace tessaro::drawing
