/*
 * Keeps the drawing records of one chart in order: it completes their metadata, names and finds
 * them, and carries changes of visibility, lock and properties over to their graphics items.
 * Operations on a drawing ignore a null record, and those that edit one complete its metadata
 * first. After a change they mark the workspace as changed and then ask the plot to repaint. A
 * drawing that is hidden or removed also loses the selection, so the selection does not point at
 * something the user cannot see.
 */
#include "drawing/drawing_tools_manager.h"

#include "chart/chart_widget.h"
#include "drawing/note_draft_dialog.h"
#include "drawing/note_text_item.h"
#include "drawing/object_properties_dialog.h"
#include "drawing/position_tool_handle.h"
#include "platform/plot/plot_item.h"

#include <QUuid>

#include <algorithm>

namespace tessaro::drawing {

namespace {
inline constexpr int NOTE_NAME_CHARS = 28;
}

// A factory that was set earlier stays in place, and a null chart is accepted.
DrawingToolsManager::DrawingToolsManager(plot::PlotItem* plot, ChartWidget* chart) : DrawingManager(plot, chart) {
    if (chart && !chart->object_properties_dialog_factory())
        chart->set_object_properties_dialog_factory(make_note_draft_dialog);
}

QString drawing_type_label(const QString& type) {
    static const std::vector<std::pair<QString, QString>> labels = {
        {QStringLiteral("rectangle"), QStringLiteral("Rectangle")},
        {QStringLiteral("line"), QStringLiteral("Line")},
        {QStringLiteral("hray"), QStringLiteral("Horizontal Ray")},
        {QStringLiteral("fibonacci"), QStringLiteral("Fibonacci")},
        {QStringLiteral("zigzag"), QStringLiteral("ZigZag")},
        {QStringLiteral("vline"), QStringLiteral("Vertical Line")},
        {QStringLiteral("note"), QStringLiteral("Note")},
        {QStringLiteral("arrow_up"), QStringLiteral("Arrow Up")},
        {QStringLiteral("arrow_down"), QStringLiteral("Arrow Down")},
        {QStringLiteral("circle_marker"), QStringLiteral("Marker")},
        {QStringLiteral("triangle"), QStringLiteral("Triangle")},
        {QStringLiteral("long_position"), QStringLiteral("Long Position")},
        {QStringLiteral("short_position"), QStringLiteral("Short Position")},
    };
    for (const auto& [key, label] : labels)
        if (key == type) return label;
    // A key outside the table is built from its words: "trend_channel" gives "Trend Channel". The
    // copy is needed because replace works in place.
    QStringList words = QString(type).replace(QLatin1Char('_'), QLatin1Char(' ')).split(QLatin1Char(' '));
    for (QString& word : words)
        if (!word.isEmpty()) word = word.left(1).toUpper() + word.mid(1).toLower();
    return words.join(QLatin1Char(' '));
}

DrawingObjectPtr DrawingToolsManager::ensure_object_metadata(const DrawingObjectPtr& obj) {
    if (!obj) return obj;
    // An existing id is kept, so repeated calls leave a drawing's identity unchanged.
    if (!obj->id || obj->id->isEmpty()) obj->id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // A name of blanks counts as missing. The default is numbered from the list as it stands now
    // and then stored, so later additions or removals do not renumber it.
    if (!obj->name || obj->name->trimmed().isEmpty()) obj->name = default_object_name(obj);
    obj->visible = obj->visible.value_or(true);
    obj->locked = obj->locked.value_or(false);
    return obj;
}

DrawingObjectPtr DrawingToolsManager::find_object_by_id(const std::optional<QString>& object_id) {
    if (!object_id) return nullptr;
    // The loop runs over a copy because ensure_object_metadata is virtual: an override that
    // changes the list cannot invalidate the iteration.
    const std::vector<DrawingObjectPtr> snapshot = objects;
    for (const DrawingObjectPtr& obj : snapshot) {
        ensure_object_metadata(obj);
        if (obj && obj->id == object_id) return obj;
    }
    return nullptr;
}

QString DrawingToolsManager::default_object_name(const DrawingObjectPtr& obj) const {
    const QString type = obj ? obj->type.value_or(QStringLiteral("object")) : QStringLiteral("object");
    // Only a non-null record can have this type, since null falls back to "object"; that is why
    // obj is dereferenced without another check.
    if (type == QLatin1String("note")) {
        const QString content = obj->properties.value(QStringLiteral("content")).toString().trimmed();
        if (!content.isEmpty() && content != QLatin1String("Text") && content != QLatin1String("Note"))
            return QStringLiteral("Note: ") + content.left(NOTE_NAME_CHARS);
    }
    int position = 0;
    int same_type = 0;
    for (const DrawingObjectPtr& other : objects) {
        if (!other || other->type.value_or(QStringLiteral("object")) != type) continue;
        ++same_type;
        if (other == obj) position = same_type;
    }
    if (position == 0) position = same_type + 1;
    return drawing_type_label(type) + QLatin1Char(' ') + QString::number(position);
}

void DrawingToolsManager::set_drawing_mode(const std::optional<QString>& mode) {
    if (!mode || mode->isEmpty() || *mode == QLatin1String("None"))
        drawing_mode.reset();
    else
        drawing_mode = mode->toLower().replace(QLatin1Char(' '), QLatin1Char('_'));
    selected_object.reset();
    is_dragging = false;
}

void DrawingToolsManager::set_object_visible(const DrawingObjectPtr& obj, bool visible, bool refresh) {
    if (!obj) return;
    ensure_object_metadata(obj);
    obj->visible = visible;
    // Hiding acts on the items at once. Showing relies on update_all_objects, which runs only with
    // `refresh`; a caller passing false has to update the drawings itself afterwards.
    if (!visible) {
        if (obj->artist) obj->artist->hide();
        _set_position_handles_visible(obj, false);
        if (selected_object && selected_object->obj == obj) selected_object.reset();
    } else if (refresh) {
        update_all_objects();
    }
    mark_workspace_dirty();
    if (refresh) repaint_plot();
}

void DrawingToolsManager::set_object_locked(const DrawingObjectPtr& obj, bool locked, bool refresh) {
    if (!obj) return;
    ensure_object_metadata(obj);
    obj->locked = locked;
    // A note's movability follows the lock alone, and its cursor shows the state. Any other item
    // must also be marked movable in its record, where an unset flag counts as false.
    if (auto* note = qobject_cast<NoteTextItem*>(obj->artist.data())) {
        note->setFlag(QGraphicsItem::ItemIsMovable, !locked);
        note->setCursor(locked ? Qt::ArrowCursor : Qt::OpenHandCursor);
    } else if (obj->artist) {
        obj->artist->setFlag(QGraphicsItem::ItemIsMovable, !locked && obj->movable.value_or(false));
    }
    // Unlocking does not show the handles again here.
    if (locked) _set_position_handles_visible(obj, false);
    mark_workspace_dirty();
    if (refresh) repaint_plot();
}

void DrawingToolsManager::remove_object(const DrawingObjectPtr& obj) {
    if (!obj) return;
    std::erase(objects, obj);
    if (selected_object && selected_object->obj == obj) selected_object.reset();
    // Deferred deletion lets the item finish an event handler that may have led to this call.
    if (obj->artist) obj->artist->deleteLater();
    for (const auto& [role, handle] : obj->position_handles)
        if (handle) handle->deleteLater();
    mark_workspace_dirty();
    repaint_plot();
}

void DrawingToolsManager::edit_object_properties(const DrawingObjectPtr& obj) {
    if (!obj) return;
    ensure_object_metadata(obj);
    ObjectPropertiesDialog dialog(obj, chart(), false);
    // The request can arrive while exec is still running. The lambda holds a shared pointer, so
    // the record outlives its removal from the list.
    connect(&dialog, &ObjectPropertiesDialog::delete_requested, this, [this, obj] { remove_object(obj); });
    if (dialog.exec() != QDialog::Accepted) return;
    mark_workspace_dirty();
    update_all_objects();
    repaint_plot();
}

void DrawingToolsManager::_set_position_handles_visible(const DrawingObjectPtr& obj, bool visible) {
    if (!obj) return;
    for (const auto& [role, handle] : obj->position_handles)
        if (handle) handle->setVisible(visible);
}

void DrawingToolsManager::repaint_plot() {
    if (plot_item()) plot_item()->update();
}

}  // namespace tessaro::drawing
