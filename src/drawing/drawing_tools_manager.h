#pragma once
// What the drawing tools' items, dialogs and the main window's drawing modes use of a chart's
// drawing manager: the drawings, the selection and the operations on one drawing. The record
// logic (identity keys, names, look-up) is here; the operations on the chart's items are
// virtual, and the manager core gives them their full form.

#include "chart/chart_host.h"
#include "drawing/drawing_object.h"
#include "drawing/object_defaults.h"

#include <QPointer>

#include <optional>
#include <vector>

namespace tessaro::drawing {

class InlineNoteEditor;

// The chart's selection of a drawing: type "graphic" and the drawing.
struct SelectedObject {
    QString type = QStringLiteral("graphic");
    DrawingObjectPtr obj;
};

class DrawingToolsManager : public DrawingManager {
    Q_OBJECT
public:
    // Gives the chart the new-note dialog when it has none.
    DrawingToolsManager(plot::PlotItem* plot, ChartWidget* chart);

    // Completes a record's id (a new UUID), name (its default name) and boolean visible and
    // locked flags; an empty record comes back as it is.
    virtual DrawingObjectPtr ensure_object_metadata(const DrawingObjectPtr& obj);
    // The first drawing whose id equals `object_id` (each completed first); none otherwise.
    DrawingObjectPtr find_object_by_id(const std::optional<QString>& object_id);
    // "Note: " and the start of a note's text, else the type's label and the drawing's number
    // among the drawings of its type.
    QString default_object_name(const DrawingObjectPtr& obj) const;

    // The tool key of a mode name ("Long Position" gives "long_position"); none, "" and "None"
    // arm no tool. Also ends editing and forgets the selection.
    virtual void set_drawing_mode(const std::optional<QString>& mode);
    // Marks the workspace as changed; nothing without one.
    virtual void mark_workspace_dirty() {}
    virtual void set_object_visible(const DrawingObjectPtr& obj, bool visible, bool refresh = true);
    virtual void set_object_locked(const DrawingObjectPtr& obj, bool locked, bool refresh = true);
    virtual void remove_object(const DrawingObjectPtr& obj);
    // Runs the drawing's properties dialog modally and returns once it has closed.
    virtual void edit_object_properties(const DrawingObjectPtr& obj);
    virtual void _set_position_handles_visible(const DrawingObjectPtr& obj, bool visible);
    // Re-places every drawing for the current bars.
    virtual void update_all_objects() { update_objects({}); }
    // Repaints the items of the drawings.
    void repaint_plot();

    std::vector<DrawingObjectPtr> objects;
    std::optional<SelectedObject> selected_object;
    ObjectDefaults defaults;
    QPointer<InlineNoteEditor> note_editor;
    DrawingObjectPtr editing_note;
    bool _position_syncing = false;
};

// The label of a tool key ("hray" gives "Horizontal Ray"); other keys capitalised word by word.
QString drawing_type_label(const QString& type);

}  // namespace tessaro::drawing
