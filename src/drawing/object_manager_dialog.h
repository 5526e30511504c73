#pragma once
// The non-modal list of one chart's drawings: rename in place, show or hide, lock, edit and
// delete each drawing, and show, hide or unlock all of them. It acts only through the chart's
// drawing manager and keeps nothing but the ids of the rows it shows.

#include "drawing/drawing_object.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

namespace tessaro {
class ChartWidget;
}

namespace tessaro::drawing {

class DrawingToolsManager;

class ObjectManagerDialog : public QDialog {
    Q_OBJECT
public:
    // Closes itself when the chart goes; a chart without a drawing manager lists nothing.
    ObjectManagerDialog(QWidget* app, ChartWidget* chart);

    // Rebuilds every row from the manager's current list; triggers no action.
    void refresh_table();

    DrawingObjectPtr _object_by_id(const QVariant& oid) const;
    void _on_item_changed(QTableWidgetItem* item);
    void _toggle_visible(const QString& oid, bool visible);
    void _toggle_locked(const QString& oid, bool locked);
    void _edit_object(const QString& oid);
    void _delete_object(const QString& oid);
    void _set_all_visible(bool visible);
    void _unlock_all();
    void _focus_selected();

    QPointer<QWidget> app;
    QPointer<ChartWidget> chart;
    QPointer<DrawingToolsManager> manager;
    QPushButton* show_all_btn = nullptr;
    QPushButton* hide_all_btn = nullptr;
    QPushButton* unlock_all_btn = nullptr;
    QPushButton* refresh_btn = nullptr;
    QTableWidget* table = nullptr;
    QLabel* count_label = nullptr;

private:
    void _after_batch();
};

}  // namespace tessaro::drawing
