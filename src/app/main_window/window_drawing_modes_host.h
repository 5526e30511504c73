#pragma once
// The main window as the drawing modes' host: the chart area, the palette and the window's
// current mode.

#include "app/main_window.h"
#include "chart/chart_widget.h"
#include "drawing/drawing_modes.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace tessaro {

// Lives as a child of the window, so the mode's crosshair chart and the open object manager
// are kept with it.
class WindowDrawingModesHost final : public QObject, public drawing::DrawingModesHost {
public:
    // The object name the window finds its one host by.
    static constexpr auto OBJECT_NAME = "tessaro_drawing_modes_host";

    explicit WindowDrawingModesHost(VavororeZiz& window) : QObject(&window), w(window) {
        setObjectName(QString::fromLatin1(OBJECT_NAME));
    }

    bool has_active_window() override { return w.chart_area() && w.chart_area()->activeSubWindow(); }
    QWidget* active_window_widget() override {
        QMdiSubWindow* window = w.chart_area() ? w.chart_area()->activeSubWindow() : nullptr;
        return window ? window->widget() : nullptr;
    }
    QWidget* active_chart() override { return w.focused_chart(); }
    drawing::DraggablePopup* drawing_popup() override { return w.drawing_palette(); }
    QWidget* dialog_parent() override { return &w; }
    std::optional<QString> current_mode() override { return w.chart_tool_mode(); }
    void set_current_mode(std::optional<QString> mode) override { w.set_chart_tool_mode(std::move(mode)); }
    QPointer<QWidget>& crosshair_chart() override { return _crosshair_chart; }
    QPointer<drawing::ObjectManagerDialog>& object_manager_dialog() override { return _object_manager_dialog; }

private:
    VavororeZiz& w;
    QPointer<QWidget> _crosshair_chart;
    QPointer<drawing::ObjectManagerDialog> _object_manager_dialog;
};

}  // namespace tessaro
