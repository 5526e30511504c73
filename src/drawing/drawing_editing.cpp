// Editing a drawing through its properties dialog, from a double click or from the object list:
// after "OK" the colour and fill the dialog wrote into the record are given to its items.

#include "drawing/chart_drawing_manager.h"

#include "chart/chart_widget.h"
#include "drawing/arrow_roi.h"
#include "drawing/note_text_item.h"
#include "drawing/object_properties_dialog.h"
#include "drawing/path_fill_item.h"
#include "platform/plot/curve_item.h"
#include "platform/plot/fill_between_item.h"
#include "platform/plot/infinite_line.h"
#include "platform/plot/plot_item.h"
#include "platform/plot/roi.h"
#include "platform/plot/scatter_item.h"
#include "support/variant_number.h"
#include "widgets/colour_alpha.h"

#include <algorithm>

namespace tessaro::drawing {

namespace {

// The two alpha constants go to with_alpha as they stand, while the rectangle's default is a
// percentage and is converted by fill_alpha_from_percent first. The two kinds of number must not
// be swapped.
inline constexpr int DIALOG_FILL_ALPHA = 50;
inline constexpr int MARKER_FILL_ALPHA = 100;
inline constexpr double RECT_FILL_PERCENT_DEFAULT = 50.0;

}  // namespace

// Chooses the items to recolour by the record's type. A qobject_cast gives null when the item is
// gone or of another class, so that step is skipped rather than failing. A type without a branch
// here, such as a note, is left as it is.
void ChartDrawingManager::_restyle_after_dialog(const DrawingObjectPtr& obj, const QString& color, bool handle_hover) {
    const QString type = obj->type_or(QString());
    const QColor c = QColor::fromString(color);
    const QColor yellow(Qt::yellow);
    QGraphicsObject* artist = obj->artist;
    if (type == QLatin1String("arrow_up") || type == QLatin1String("arrow_down")) {
        if (auto* arrow = qobject_cast<ArrowROI*>(artist)) {
            // The arrow holds its colour in its brush and pen_color as well as in the ROI's pen,
            // so the three are set together.
            arrow->brush = QBrush(c);
            arrow->pen_color = c;
            arrow->setPen(plot::makePen(c, 2));
        }
    } else if (type == QLatin1String("triangle")) {
        if (auto* roi = qobject_cast<plot::Roi*>(artist)) {
            roi->setPen(plot::makePen(c, 1));
            roi->setHoverPen(plot::makePen(yellow, 2));
        }
        if (auto* fill = qobject_cast<PathFillItem*>(obj->fill_item.data())) fill->setBrush(with_alpha(c, DIALOG_FILL_ALPHA));
    } else if (type == QLatin1String("circle_marker")) {
        if (auto* marker = qobject_cast<plot::ScatterItem*>(artist)) marker->setBrush(QBrush(with_alpha(c, MARKER_FILL_ALPHA)));
    } else if (type == QLatin1String("rectangle")) {
        if (auto* roi = qobject_cast<plot::Roi*>(artist)) {
            // A rectangle shows its colour through its fill alone: the ROI and both edge curves
            // get no pen, and an outline appears only with the hover pen.
            roi->setPen(QPen(Qt::NoPen));
            roi->setHoverPen(plot::makePen(yellow, 3));
        }
        for (QGraphicsObject* edge : {obj->top_line.data(), obj->bottom_line.data()})
            if (auto* curve = qobject_cast<plot::CurveItem*>(edge)) curve->setPen(QPen(Qt::NoPen));
        if (auto* fill = qobject_cast<plot::FillBetweenItem*>(obj->fill_item.data())) {
            const QVariant stored = obj->properties.value(QStringLiteral("fill_alpha"));
            // The opacity is stored as a percentage in the record's properties. When the value is
            // absent or is not a number, 50 percent is used.
            const double percent = variant_is_number(stored) ? stored.toDouble() : RECT_FILL_PERCENT_DEFAULT;
            fill->setBrush(QBrush(with_alpha(c, fill_alpha_from_percent(percent))));
        }
    } else if (type == QLatin1String("line") || type == QLatin1String("zigzag")) {
        if (auto* roi = qobject_cast<plot::Roi*>(artist)) {
            roi->setPen(plot::makePen(c, 1));
            roi->setHoverPen(plot::makePen(yellow, 2));
            // The double click passes true here and the object list passes false, so an edit from
            // the list leaves the handles' hover pen untouched.
            if (handle_hover) roi->setHandleHoverPen(plot::makePen(yellow, 4));
        }
    } else if (type == QLatin1String("hray") || type == QLatin1String("vline")) {
        if (auto* line = qobject_cast<plot::InfiniteLine*>(artist)) line->setPen(plot::makePen(c, 1));
    } else if (type == QLatin1String("fibonacci") && obj->relative_coords.size() >= 2) {
        // The one layout of creation and drags: level 0 at the first point, levels never flip;
        // a changed level set gets exactly its own lines.
        _rebuild_fibonacci_levels(obj);
    }
}

// Returns true when the dialog was accepted. A run_properties_dialog callback, when set, takes the
// place of the real modal dialog and receives the same delete action, so both routes remove a
// drawing alike.
bool ChartDrawingManager::_run_dialog(const DrawingObjectPtr& obj) {
    // The record pointer is captured by value, so the action doesn't depend on the caller's
    // reference.
    const auto on_delete = [this, obj] { remove_object(obj); };
    if (run_properties_dialog) return run_properties_dialog(obj, on_delete);
    ObjectPropertiesDialog dialog(obj, chart(), /*is_new_object=*/false);
    connect(&dialog, &ObjectPropertiesDialog::delete_requested, this, on_delete);
    return dialog.exec() == QDialog::Accepted;
}

void ChartDrawingManager::edit_object_properties(const DrawingObjectPtr& obj) {
    if (!obj) return;
    // Runs before the type is read, so the choice of dialog below works on a record whose metadata
    // has been seen to.
    ensure_object_metadata(obj);
    const QString type = obj->type_or(QString());
    if (type == QLatin1String("note")) {
        // A note has a dialog of its own and takes no part in the restyling below. No result is
        // read from it, so the workspace is marked after it closes in either case.
        open_note_dialog(qobject_cast<NoteTextItem*>(obj->artist.data()));
        mark_workspace_dirty();
        return;
    }
    if (!_run_dialog(obj)) return;
    _apply_accepted_dialog(obj, /*handle_hover=*/false);
}

// Differs from edit_object_properties in two ways: an accepted dialog also restyles the handles'
// hover pen, and a cancelled one has to bring back the position handles that on_double_click hid
// through disable_all_movable.
void ChartDrawingManager::_edit_from_double_click(const DrawingObjectPtr& obj) {
    if (!obj) return;
    if (_run_dialog(obj)) {
        _apply_accepted_dialog(obj, /*handle_hover=*/true);
        return;
    }
    // "Hủy" applies nothing and keeps the edit state: a position tool still open for editing
    // shows its handles again, so it can be dragged on. A drawing "Xóa" removed has none left.
    const bool still_there = std::find(objects.begin(), objects.end(), obj) != objects.end();
    // All four conditions are needed: handles come back for a position tool that is still listed,
    // unlocked and in edit mode. An unset lock counts as unlocked.
    if (still_there && edit_mode && is_position_type(obj->type_or(QString())) && !obj->locked.value_or(false))
        _set_position_handles_visible(obj, true);
    repaint_plot();
}

void ChartDrawingManager::_apply_accepted_dialog(const DrawingObjectPtr& obj, bool handle_hover) {
    // Position tools draw themselves from the record through _update_position_visuals, so they
    // leave before the generic restyling. Their handles follow the lock: shown when unlocked,
    // hidden when locked.
    if (is_position_type(obj->type_or(QString()))) {
        _update_position_visuals(obj);
        _set_position_handles_visible(obj, !obj->locked.value_or(false));
        mark_workspace_dirty();
        repaint_plot();
        return;
    }
    const QVariant color = obj->properties.value(QStringLiteral("color"));
    // A record without a usable colour value is drawn in blue.
    _restyle_after_dialog(obj, color.isValid() && !color.isNull() ? color.toString() : QStringLiteral("blue"),
                          handle_hover);
    // Lock and visibility are applied again after the restyling, because a rebuilt fibonacci may
    // have new level lines that must match the record. Both calls pass refresh as false, and the
    // single update and repaint at the end serve for the two.
    set_object_locked(obj, obj->locked.value_or(false), /*refresh=*/false);
    set_object_visible(obj, obj->visible.value_or(true), /*refresh=*/false);
    mark_workspace_dirty();
    update_objects({});
    repaint_plot();
}

}  // namespace tessaro::drawing
