#pragma once
// The column menus of the tables: one check box per column in a menu, ticked from the table each
// time the menu opens, and a save step that applies the ticks and stores them as one
// "True"/"False" list under [UI] of the settings.

#include <QString>

#include <utility>
#include <vector>

class QCheckBox;
class QMenu;
class QPoint;
class QTableWidget;

namespace tessaro {

namespace ini {
class IniFile;
}  // namespace ini

// (column, its check box) in column order.
using ColumnBoxes = std::vector<std::pair<int, QCheckBox*>>;

// Adds to `menu` a box for `column` of `table` under `label`, ticked while the column shows.
void add_column_box(QMenu* menu, QTableWidget* table, int column, const QString& label, ColumnBoxes& boxes);
// Ticks each box by what its column shows (boxes changed but never saved go back), then opens
// `menu` under the header point `pos`.
void popup_column_menu(QMenu* menu, QTableWidget* table, const ColumnBoxes& boxes, const QPoint& pos);
// Shows or hides each box's column and stores the table's columns as "True"/"False" words,
// comma-joined, under `key` of [UI] (made when missing); the caller saves the settings.
void store_column_boxes(QTableWidget* table, const ColumnBoxes& boxes, ini::IniFile* config, const char* key);

}  // namespace tessaro
