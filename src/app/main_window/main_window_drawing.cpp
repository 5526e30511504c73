// The main window's drawing modes: the palette's buttons reach the drawing tools' mode switch
// through this host, which knows the chart area, the palette and the window's current mode.

#include "app/main_window.h"
#include "app/main_window/main_window_p.h"
#include "chart/chart_widget.h"
#include "drawing/draggable_popup.h"
#include "drawing/drawing_modes.h"
#include "drawing/chart_drawing_manager.h"
#include "drawing/drawing_tools_manager.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace tessaro {

namespace {

inline constexpr auto DRAWING_MODES_HOST_NAME = "tessaro_drawing_modes_host";

// Lives as a child of the window, so the mode's crosshair chart and the open object manager
// are kept with it.
class WindowDrawingModesHost final : public QObject, public drawing::DrawingModesHost {
public:
    explicit WindowDrawingModesHost(VavororeZiz& window) : QObject(&window), w(window) {
        setObjectName(QString::fromLatin1(DRAWING_MODES_HOST_NAME));
    }

    bool has_active_window() override { return w.mdi_area && w.mdi_area->activeSubWindow(); }
    QWidget* active_window_widget() override {
        QMdiSubWindow* window = w.mdi_area ? w.mdi_area->activeSubWindow() : nullptr;
        return window ? window->widget() : nullptr;
    }
    QWidget* active_chart() override { return w.active_chart; }
    drawing::DraggablePopup* drawing_popup() override { return w.drawing_popup; }
    QWidget* dialog_parent() override { return &w; }
    std::optional<QString>& current_mode() override { return w.current_mode; }
    QPointer<QWidget>& crosshair_chart() override { return _crosshair_chart; }
    QPointer<drawing::ObjectManagerDialog>& object_manager_dialog() override { return _object_manager_dialog; }

private:
    VavororeZiz& w;
    QPointer<QWidget> _crosshair_chart;
    QPointer<drawing::ObjectManagerDialog> _object_manager_dialog;
};

WindowDrawingModesHost& modes_host(VavororeZiz& window) {
    auto* found = window.findChild<QObject*>(QString::fromLatin1(DRAWING_MODES_HOST_NAME), Qt::FindDirectChildrenOnly);
    if (auto* host = dynamic_cast<WindowDrawingModesHost*>(found)) return *host;
    return *new WindowDrawingModesHost(window);
}

}  // namespace

void VavororeZiz::set_drawing_mode(const QString& mode) {
    // The drawing manager's "None" is a mode name of its own; an empty text is no mode.
    drawing::set_drawing_mode(modes_host(*this), mode.isNull() ? std::nullopt : std::optional<QString>(mode));
}

// The charts' managers carry the drawing tools' surface, so the modes reach their tools.
DrawingManager* detail::WindowChartHost::make_drawing_manager(plot::PlotItem* plot, ChartWidget* chart) {
    return new drawing::ChartDrawingManager(plot, chart);
}

void detail::WindowChartHost::set_drawing_mode(std::optional<QString> mode) { w.set_drawing_mode(mode.value_or(QString())); }

}  // namespace tessaro
