/*
 * Keeps one drawing mode in step between the host's stored mode, the chart's tool manager and the
 * palette's active button. A switch goes through set_drawing_mode, which first ends the old mode
 * with clear_all_modes and then turns on the new one, so two modes don't overlap. The crosshair is
 * tied to the chart remembered in the host, whereas an armed tool is moved between charts by
 * follow_active_chart. No state is held here: it is read and written through DrawingModesHost.
 */
#include "drawing/drawing_modes.h"

#include "chart/chart_widget.h"
#include "drawing/draggable_popup.h"
#include "drawing/drawing_tools_manager.h"
#include "platform/base/core_log.h"

#include <exception>

namespace tessaro::drawing {

namespace {
const QString OBJECTS = QStringLiteral("Objects");
const QString CROSSHAIR = QStringLiteral("Crosshair");
}  // namespace

// Null for a null widget, for one that is not a ChartWidget and for a chart with another kind of
// manager. Callers take null as a reason to skip the step.
DrawingToolsManager* DrawingModesHost::drawing_manager_of(QWidget* chart) {
    auto* chart_widget = dynamic_cast<ChartWidget*>(chart);
    return chart_widget ? dynamic_cast<DrawingToolsManager*>(chart_widget->drawing_manager()) : nullptr;
}

bool DrawingModesHost::has_crosshair_force(QWidget* chart) { return dynamic_cast<ChartWidget*>(chart) != nullptr; }

bool DrawingModesHost::crosshair_forced(QWidget* chart) {
    auto* chart_widget = dynamic_cast<ChartWidget*>(chart);
    return chart_widget && chart_widget->crosshair_forced();
}

// This flips the state, so callers test crosshair_forced first to be sure of the direction.
void DrawingModesHost::toggle_crosshair_force(QWidget* chart) {
    if (auto* chart_widget = dynamic_cast<ChartWidget*>(chart)) chart_widget->toggle_crosshair_force();
}

void clear_all_modes(DrawingModesHost& host, QWidget* chart) {
    if (host.current_mode() == CROSSHAIR) {
        // The forced crosshair belongs to the chart the mode was switched on for; it is only
        // ever turned off here, never on.
        QWidget* owner = host.crosshair_chart() ? host.crosshair_chart().data() : chart;
        // With the crosshair switched on for chart A and `chart` being B, A is the one released.
        // If A has since been destroyed, its QPointer is null and B is checked instead.
        if (owner && host.has_crosshair_force(owner) && host.crosshair_forced(owner)) host.toggle_crosshair_force(owner);
    }
    host.crosshair_chart() = nullptr;
    if (DrawingToolsManager* manager = host.drawing_manager_of(chart)) manager->set_drawing_mode(std::nullopt);
    if (DraggablePopup* palette = host.drawing_popup()) palette->set_active_button(std::nullopt);
    host.set_current_mode(std::nullopt);
}

void set_drawing_mode(DrawingModesHost& host, const std::optional<QString>& mode) {
    if (!host.has_active_window()) return;
    QWidget* chart = host.active_window_widget();
    // Handled first because it is an action and not a lasting mode: the current mode is cleared
    // and stays none while the window is open.
    if (mode == OBJECTS) {
        clear_all_modes(host, chart);
        show_object_manager(host, chart);
        return;
    }
    // Asking for "Crosshair" twice turns it on and then off. An empty request while no mode is set
    // compares equal too and merely clears again.
    if (host.current_mode() == mode) {
        clear_all_modes(host, chart);
        return;
    }
    // From here on an early return leaves no mode at all, never the old one.
    clear_all_modes(host, chart);
    if (mode == CROSSHAIR) {
        if (!chart || !host.has_crosshair_force(chart)) return;
        if (!host.crosshair_forced(chart)) host.toggle_crosshair_force(chart);
        host.crosshair_chart() = chart;
        host.set_current_mode(QString(CROSSHAIR));
        if (DraggablePopup* palette = host.drawing_popup()) palette->set_active_button(CROSSHAIR);
        return;
    }
    DrawingToolsManager* manager = host.drawing_manager_of(chart);
    if (!manager) return;
    manager->set_drawing_mode(mode);
    host.set_current_mode(mode);
    if (DraggablePopup* palette = host.drawing_popup()) palette->set_active_button(mode);
}

void follow_active_chart(DrawingModesHost& host, QWidget* former, QWidget* now) {
    // Without this test a window activated again would lose the points of its own unfinished
    // drawing.
    if (former == now) return;
    const std::optional<QString> mode = host.current_mode();
    if (!mode || *mode == CROSSHAIR || *mode == OBJECTS) return;
    // The former chart is disarmed before the new one is armed. The host's mode and the palette
    // stay as they are, since the same tool remains chosen.
    if (DrawingToolsManager* left = host.drawing_manager_of(former)) left->set_drawing_mode(std::nullopt);
    if (DrawingToolsManager* manager = host.drawing_manager_of(now)) manager->set_drawing_mode(mode);
}

void show_object_manager(DrawingModesHost& host, QWidget* chart) {
    if (!chart) chart = host.active_chart();
    if (!chart && host.has_active_window()) chart = host.active_window_widget();
    auto* chart_widget = dynamic_cast<ChartWidget*>(chart);
    // Tested before the previous window is closed, so a call without a usable chart leaves that
    // window open.
    if (!chart_widget || !host.drawing_manager_of(chart)) return;
    QPointer<ObjectManagerDialog>& held = host.object_manager_dialog();
    if (held) {
        try {
            held->close();
            held->deleteLater();
        } catch (const std::exception&) {
            log_caught_failure("closing the previous object manager window");
            // A previous window that cannot be closed must not stop the new one.
        }
    }
    auto* dialog = new ObjectManagerDialog(host.dialog_parent(), chart_widget);
    held = dialog;
    // The QPointer clears itself when its dialog is destroyed and never names a later one.
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

}  // namespace tessaro::drawing
