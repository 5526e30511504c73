// The main window's drawing modes: the palette's buttons reach the drawing tools' mode switch
// through this host, which knows the chart area, the palette and the window's current mode.

#include "app/main_window.h"
#include "app/main_window/main_window_p.h"
#include "app/main_window/window_drawing_modes_host.h"
#include "chart/chart_widget.h"
#include "drawing/draggable_popup.h"
#include "drawing/drawing_modes.h"
#include "drawing/chart_drawing_manager.h"
#include "drawing/drawing_tools_manager.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace tessaro {

namespace {

WindowDrawingModesHost& modes_host(VavororeZiz& window) {
    auto* found = window.findChild<QObject*>(QString::fromLatin1(WindowDrawingModesHost::OBJECT_NAME),
                                             Qt::FindDirectChildrenOnly);
    if (auto* host = dynamic_cast<WindowDrawingModesHost*>(found)) return *host;
    return *new WindowDrawingModesHost(window);
}

}  // namespace

void VavororeZiz::set_drawing_mode(const QString& mode) {
    // The drawing manager's "None" is a mode name of its own; an empty text is no mode.
    drawing::set_drawing_mode(modes_host(*this), mode.isNull() ? std::nullopt : std::optional<QString>(mode));
}

void VavororeZiz::_drawing_tool_follows(ChartWidget* former, ChartWidget* now) {
    drawing::follow_active_chart(modes_host(*this), former, now);
}

// The charts' managers carry the drawing tools' surface, so the modes reach their tools.
DrawingManager* detail::WindowChartHost::make_drawing_manager(plot::PlotItem* plot, ChartWidget* chart) {
    return new drawing::ChartDrawingManager(plot, chart);
}

void detail::WindowChartHost::set_drawing_mode(std::optional<QString> mode) { w.set_drawing_mode(mode.value_or(QString())); }

std::vector<QRect> detail::WindowChartHost::controls_over_charts() {
    QWidget* bar = w.replay_controls_overlay();
    if (!bar || !bar->isVisible()) return {};
    return {QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size())};
}

}  // namespace tessaro
