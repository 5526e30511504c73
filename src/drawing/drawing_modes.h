#pragma once
// The application's one drawing mode and its effect on the chart of the active chart window:
// "Objects" opens the chart's object manager, "Crosshair" forces the chart's crosshair, any
// other name arms a tool of the chart's drawing manager. The main window is reached through
// DrawingModesHost, whose chart-part members read a ChartWidget.

#include "drawing/object_manager_dialog.h"

#include <QPointer>

#include <optional>

namespace tessaro::drawing {

class DraggablePopup;
class DrawingToolsManager;

class DrawingModesHost {
public:
    virtual ~DrawingModesHost() = default;

    // Whether a chart window is active, and the widget it holds (may be null).
    virtual bool has_active_window() = 0;
    virtual QWidget* active_window_widget() = 0;
    // The chart activated last; none when there is none.
    virtual QWidget* active_chart() = 0;
    virtual DraggablePopup* drawing_popup() = 0;
    // The object manager's parent window.
    virtual QWidget* dialog_parent() = 0;
    virtual std::optional<QString> current_mode() = 0;
    virtual void set_current_mode(std::optional<QString> mode) = 0;
    // The chart the crosshair mode was switched on for.
    virtual QPointer<QWidget>& crosshair_chart() = 0;
    virtual QPointer<ObjectManagerDialog>& object_manager_dialog() = 0;

    // The parts of a chart window's widget the modes use; a widget lacking one skips that step.
    // The window keeps these: they read the chart widget itself, whoever hosts it.
    virtual DrawingToolsManager* drawing_manager_of(QWidget* chart);
    virtual bool has_crosshair_force(QWidget* chart);
    virtual bool crosshair_forced(QWidget* chart);
    virtual void toggle_crosshair_force(QWidget* chart);
};

// Switches to `mode` on the active chart window's chart; the current mode again switches off.
void set_drawing_mode(DrawingModesHost& host, const std::optional<QString>& mode);
// Ends the current mode (the crosshair on the chart it was switched on for, the tool on
// `chart`) and leaves no mode.
void clear_all_modes(DrawingModesHost& host, QWidget* chart);
// The trader turned from chart window `former` to `now`: an armed tool goes with the trader, and
// `former` drops what it had collected of a drawing under way (its points, its rubber band), so
// that no chart finishes a drawing begun there with a later click. The forced crosshair stays
// with the chart it was switched on for.
void follow_active_chart(DrawingModesHost& host, QWidget* former, QWidget* now);
// Opens a new object manager for `chart` (else the active chart), closing the previous one.
void show_object_manager(DrawingModesHost& host, QWidget* chart = nullptr);

}  // namespace tessaro::drawing
