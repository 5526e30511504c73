/*
 * Fills a table with one row per drawing of a chart and turns what the user does there into calls
 * on the chart's drawing manager. refresh_table copies the manager's list and rebuilds the rows;
 * the cells carry a drawing's id, which the handlers turn back into a drawing through
 * _object_by_id when they run. Deleting, editing and the batch buttons end in another
 * refresh_table, while a rename or a ticked box leaves the rows in place. The manager sits in a
 * QPointer, so it is tested, directly or through _object_by_id, before a handler uses it.
 */
#include "drawing/object_manager_dialog.h"

#include "chart/chart_widget.h"
#include "drawing/drawing_tools_manager.h"
#include "platform/icons/icon_font.h"
#include "support/ui_text.h"
#include "widgets/readable_colour.h"
#include "widgets/dialog_buttons.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tessaro::drawing {

namespace {

inline constexpr int WINDOW_WIDTH_PX = 760;
inline constexpr int WINDOW_HEIGHT_PX = 470;
inline constexpr int ROW_BUTTON_WIDTH_PX = 36;
inline constexpr int CHECK_MARGIN_PX = 8;
inline constexpr const char* BIN_ICON = "mdi.trash-can";
// The colour emoji wastebasket is a grey picture that stood out from some themes' buttons by
// 1.3:1; the bin is drawn instead in the button's words colour, which the theme makes read on
// the button, shaded where it would not read there as an icon. The emoji stays where the icon
// font cannot be read.
void show_bin(QPushButton& button) {
    // A style sheet or theme reaches the palette only once the widget is polished; without this
    // the colours read next could be the defaults.
    button.ensurePolished();
    const QPalette& palette = button.palette();
    const QColor ink = readable_icon_on(palette.color(QPalette::Button), palette.color(QPalette::ButtonText));
    const QIcon bin = icons::icon(QString::fromLatin1(BIN_ICON), ink);
    if (bin.isNull()) {
        button.setText(ui_text("🗑"));
        return;
    }
    button.setIcon(bin);
}
// The values are the table's column numbers and follow the order of the header labels. NAME and
// TYPE hold table items; VISIBLE up to REMOVE hold cell widgets, and the loops that release cells
// rely on these standing together at the end. COLUMNS is the count, not a column.
enum Column { NAME = 0, TYPE = 1, VISIBLE = 2, LOCKED = 3, EDIT = 4, REMOVE = 5, COLUMNS = 6 };

// A cell widget fills its whole cell, so the box is centred by a holder around it. The layout
// makes the holder the box's parent, and setCellWidget then gives the holder to the table.
QWidget* centred(QCheckBox* box) {
    auto* holder = new QWidget();
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(CHECK_MARGIN_PX, 0, CHECK_MARGIN_PX, 0);
    row->setAlignment(Qt::AlignCenter);
    row->addWidget(box);
    return holder;
}

// Old cell widgets go by deferred deletion: a row button's own click may be running the refresh.
void release_cell(QTableWidget* table, int row, int column) {
    if (QWidget* old = table->cellWidget(row, column)) {
        // Deletion waits for the event loop, so the old widget is hidden now to keep it from
        // showing beside its replacement.
        old->hide();
        old->deleteLater();
        table->removeCellWidget(row, column);
    }
}

}  // namespace

ObjectManagerDialog::ObjectManagerDialog(QWidget* owner, ChartWidget* listed_chart)
    : QDialog(owner), app(owner), chart(listed_chart) {
    if (listed_chart) {
        // Stays null when the chart has no manager or one of another class; the list is then empty
        // and the buttons do nothing.
        manager = dynamic_cast<DrawingToolsManager*>(listed_chart->drawing_manager());
        // A list of a chart that is gone would act on nothing: the window goes with it.
        connect(listed_chart, &QObject::destroyed, this, [this] { close(); });
    }
    setWindowTitle(ui_text("Quản lý đối tượng"));
    resize(WINDOW_WIDTH_PX, WINDOW_HEIGHT_PX);
    setModal(false);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout();
    auto* title = new QLabel(ui_text("Đối tượng trên biểu đồ hiện tại"), this);
    title->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 700;"));
    top->addWidget(title);
    top->addStretch();
    show_all_btn = new QPushButton(ui_text("Hiện tất cả"), this);
    hide_all_btn = new QPushButton(ui_text("Ẩn tất cả"), this);
    unlock_all_btn = new QPushButton(ui_text("Mở khóa tất cả"), this);
    refresh_btn = new QPushButton(ui_text("Làm mới"), this);
    for (QPushButton* button : {show_all_btn, hide_all_btn, unlock_all_btn, refresh_btn}) {
        mark_dialog_button(button, DialogButtonRole::Other);
        top->addWidget(button);
    }
    layout->addLayout(top);

    table = new QTableWidget(0, COLUMNS, this);
    table->setHorizontalHeaderLabels(ui_text_list(QStringList{QStringLiteral("Tên"), QStringLiteral("Loại"), QStringLiteral("Hiện"), QStringLiteral("Khóa"),
         QStringLiteral("Sửa"), QStringLiteral("Xóa")}));
    // _focus_selected asks for selectedRows(), which reports only rows selected across all their
    // columns.
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->setVisible(false);
    // With sorting on, a row could move as soon as its name is set, and the cells set after it
    // would land on another drawing's row.
    table->setSortingEnabled(false);
    QHeaderView* header = table->horizontalHeader();
    header->setSectionResizeMode(NAME, QHeaderView::Stretch);
    for (int column = TYPE; column < COLUMNS; ++column) header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    layout->addWidget(table);

    auto* bottom = new QHBoxLayout();
    count_label = new QLabel(this);
    bottom->addWidget(count_label);
    bottom->addStretch();
    auto* close_btn = new QPushButton(ui_text("Đóng"), this);
    mark_dialog_button(close_btn, DialogButtonRole::Other);
    bottom->addWidget(close_btn);
    layout->addLayout(bottom);

    connect(show_all_btn, &QPushButton::clicked, this, [this] { _set_all_visible(true); });
    connect(hide_all_btn, &QPushButton::clicked, this, [this] { _set_all_visible(false); });
    connect(unlock_all_btn, &QPushButton::clicked, this, [this] { _unlock_all(); });
    connect(refresh_btn, &QPushButton::clicked, this, [this] { refresh_table(); });
    connect(close_btn, &QPushButton::clicked, this, &QDialog::close);
    connect(table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { _on_item_changed(item); });
    connect(table, &QTableWidget::itemSelectionChanged, this, [this] { _focus_selected(); });
    // Comes last because it writes to both the table and the count label.
    refresh_table();
}

void ObjectManagerDialog::refresh_table() {
    // Setting items would otherwise emit itemChanged for each one and run the rename handler, and
    // a changed selection would run _focus_selected.
    const QSignalBlocker blocker(table);
    // A copy, so the loop keeps its own list and holds each drawing alive whatever the manager
    // does to its list meanwhile.
    const std::vector<DrawingObjectPtr> drawings = manager ? manager->objects : std::vector<DrawingObjectPtr>{};
    // Rows about to vanish give up their widgets while they can still be addressed: going from 5
    // drawings to 3 releases rows 3 and 4 before the row count shrinks.
    for (int row = static_cast<int>(drawings.size()); row < table->rowCount(); ++row)
        for (int column = VISIBLE; column < COLUMNS; ++column) release_cell(table, row, column);
    table->setRowCount(static_cast<int>(drawings.size()));
    for (int row = 0; row < static_cast<int>(drawings.size()); ++row) {
        const DrawingObjectPtr& obj = drawings[static_cast<std::size_t>(row)];
        // Must precede the reads below, which take the id and name as this call leaves them.
        if (manager) manager->ensure_object_metadata(obj);
        const QString oid = obj ? obj->id.value_or(QString()) : QString();
        QString name = obj && obj->name ? *obj->name : QString();
        if (name.isEmpty()) name = obj && obj->type ? *obj->type : QStringLiteral("Object");

        auto* name_item = new QTableWidgetItem(name);
        name_item->setFlags(name_item->flags() | Qt::ItemIsEditable);
        // _on_item_changed and _focus_selected find the drawing again through this id, never
        // through the row number.
        name_item->setData(Qt::UserRole, oid);
        table->setItem(row, NAME, name_item);
        auto* type_item = new QTableWidgetItem(obj ? obj->type.value_or(QString()) : QString());
        type_item->setFlags(type_item->flags() & ~Qt::ItemIsEditable);
        type_item->setData(Qt::UserRole, oid);
        table->setItem(row, TYPE, type_item);

        for (int column = VISIBLE; column < COLUMNS; ++column) release_cell(table, row, column);
        // The blocker covers the table, not the boxes, so each box gets its state before its
        // signal is connected; otherwise filling the list would call the manager. The lambda keeps
        // the id, so a drawing that is gone is simply not found.
        auto* visible_box = new QCheckBox();
        // An unset flag counts as visible here and as unlocked below.
        visible_box->setChecked(!obj || obj->visible.value_or(true));
        visible_box->setToolTip(ui_text("Ẩn / hiện đối tượng"));
        connect(visible_box, &QCheckBox::stateChanged, this,
                [this, oid, visible_box] { _toggle_visible(oid, visible_box->isChecked()); });
        table->setCellWidget(row, VISIBLE, centred(visible_box));

        auto* locked_box = new QCheckBox();
        locked_box->setChecked(obj && obj->locked.value_or(false));
        locked_box->setToolTip(ui_text("Khóa để tránh kéo/sửa nhầm trên chart"));
        connect(locked_box, &QCheckBox::stateChanged, this,
                [this, oid, locked_box] { _toggle_locked(oid, locked_box->isChecked()); });
        table->setCellWidget(row, LOCKED, centred(locked_box));

        auto* edit_btn = new QPushButton(ui_text("⚙"));
        edit_btn->setToolTip(ui_text("Mở Properties"));
        edit_btn->setFixedWidth(ROW_BUTTON_WIDTH_PX);
        connect(edit_btn, &QPushButton::clicked, this, [this, oid] { _edit_object(oid); });
        table->setCellWidget(row, EDIT, edit_btn);

        auto* delete_btn = new QPushButton();
        delete_btn->setToolTip(ui_text("Xóa đối tượng"));
        delete_btn->setAccessibleName(delete_btn->toolTip());
        delete_btn->setFixedWidth(ROW_BUTTON_WIDTH_PX);
        connect(delete_btn, &QPushButton::clicked, this, [this, oid] { _delete_object(oid); });
        table->setCellWidget(row, REMOVE, delete_btn);
        // Called once the button is in the table, since the palette it reads depends on the parent
        // it inherits from.
        show_bin(*delete_btn);
    }
    count_label->setText(ui_text(QStringLiteral("Tổng: ") + QString::number(drawings.size()) + QStringLiteral(" đối tượng")));
}

// Gives null when the manager is gone, so a handler that got a drawing may use the manager without
// a test of its own.
DrawingObjectPtr ObjectManagerDialog::_object_by_id(const QVariant& oid) const {
    if (!manager || !oid.isValid() || oid.isNull()) return nullptr;
    return manager->find_object_by_id(oid.toString());
}

void ObjectManagerDialog::_on_item_changed(QTableWidgetItem* item) {
    if (!item || item->column() != NAME || !manager) return;
    const DrawingObjectPtr obj = _object_by_id(item->data(Qt::UserRole));
    if (!obj) return;
    // Only the stored name is trimmed: typing "  Zone A " stores "Zone A" and leaves the cell as
    // typed until the next refresh. A blank text falls back to the manager's default name.
    QString name = item->text().trimmed();
    if (name.isEmpty()) {
        name = manager->default_object_name(obj);
        // Runs this handler once more, nested; this run's untranslated name is the one kept.
        item->setText(ui_text(name));
    }
    obj->name = name;
    manager->mark_workspace_dirty();
}

void ObjectManagerDialog::_toggle_visible(const QString& oid, bool visible) {
    if (const DrawingObjectPtr obj = _object_by_id(oid)) manager->set_object_visible(obj, visible);
}

void ObjectManagerDialog::_toggle_locked(const QString& oid, bool locked) {
    if (const DrawingObjectPtr obj = _object_by_id(oid)) manager->set_object_locked(obj, locked);
}

void ObjectManagerDialog::_edit_object(const QString& oid) {
    const DrawingObjectPtr obj = _object_by_id(oid);
    if (!obj) return;
    manager->edit_object_properties(obj);
    // Runs however the editing ended, so the row shows the drawing's present name and flags.
    refresh_table();
}

void ObjectManagerDialog::_delete_object(const QString& oid) {
    // This shared pointer keeps the drawing alive until the removal has returned.
    const DrawingObjectPtr obj = _object_by_id(oid);
    if (!obj) return;
    manager->remove_object(obj);
    // Tested again because the QPointer turns null if the manager was destroyed during the
    // removal.
    if (manager) manager->mark_workspace_dirty();
    refresh_table();
}

// The closing step of a batch, done once instead of per drawing. It uses the manager untested, so
// callers check it first.
void ObjectManagerDialog::_after_batch() {
    manager->update_all_objects();
    manager->mark_workspace_dirty();
    refresh_table();
}

void ObjectManagerDialog::_set_all_visible(bool visible) {
    if (!manager) return;
    // Loops over a copy, as refresh_table does, so a change to the manager's list cannot upset the
    // iteration.
    const std::vector<DrawingObjectPtr> drawings = manager->objects;
    for (const DrawingObjectPtr& obj : drawings) manager->set_object_visible(obj, visible, false);
    _after_batch();
}

void ObjectManagerDialog::_unlock_all() {
    if (!manager) return;
    const std::vector<DrawingObjectPtr> drawings = manager->objects;
    for (const DrawingObjectPtr& obj : drawings) manager->set_object_locked(obj, false, false);
    _after_batch();
}

void ObjectManagerDialog::_focus_selected() {
    if (!manager || !table->selectionModel()) return;
    const QModelIndexList rows = table->selectionModel()->selectedRows();
    // Losing the table selection leaves the manager's selected drawing as it was.
    if (rows.isEmpty()) return;
    const QTableWidgetItem* cell = table->item(rows.first().row(), NAME);
    if (!cell) return;
    const DrawingObjectPtr obj = _object_by_id(cell->data(Qt::UserRole));
    // A hidden drawing is not made the selected one; its row can still be picked in the table.
    if (!obj || !obj->visible.value_or(true)) return;
    manager->selected_object = SelectedObject{QStringLiteral("graphic"), obj};
    // Position drawings also show their handles, unless locked; an unset lock counts as unlocked.
    if (is_position_type(obj->type.value_or(QString())) && !obj->locked.value_or(false))
        manager->_set_position_handles_visible(obj, true);
    manager->repaint_plot();
}

}  // namespace tessaro::drawing
