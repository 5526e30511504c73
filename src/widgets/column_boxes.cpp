/*
 * Lets a table's columns be shown or hidden through check boxes in a menu. add_column_box fills
 * the menu and the shared list of column and box pairs, popup_column_menu brings the boxes up to
 * date before showing it, and store_column_boxes applies them to the table and records the result.
 */
#include "widgets/column_boxes.h"

#include "platform/ini/ini_file.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QMenu>
#include <QSignalBlocker>
#include <QStringList>
#include <QTableWidget>
#include <QWidgetAction>

namespace tessaro {

void add_column_box(QMenu* menu, QTableWidget* table, int column, const QString& label, ColumnBoxes& boxes) {
    auto* box = new QCheckBox(label, menu);
    box->setChecked(!table->isColumnHidden(column));
    auto* action = new QWidgetAction(menu);
    action->setDefaultWidget(box);
    menu->addAction(action);
    boxes.emplace_back(column, box);
}

void popup_column_menu(QMenu* menu, QTableWidget* table, const ColumnBoxes& boxes, const QPoint& pos) {
    // Columns may have been hidden elsewhere since the boxes were made.
    for (const auto& [column, box] : boxes) box->setChecked(!table->isColumnHidden(column));
    menu->popup(table->horizontalHeader()->mapToGlobal(pos));
}

void store_column_boxes(QTableWidget* table, const ColumnBoxes& boxes, ini::IniFile* config, const char* key) {
    {
        const QSignalBlocker blocker(table);
        for (const auto& [column, box] : boxes) table->setColumnHidden(column, !box->isChecked());
    }
    QStringList visible;
    // Covers columns without a box too, so position equals column number: "True,False,True" means
    // column 1 is hidden.
    for (int column = 0; column < table->columnCount(); ++column)
        visible.push_back(table->isColumnHidden(column) ? QStringLiteral("False") : QStringLiteral("True"));
    if (!config) return;
    config->ensure_section(QStringLiteral("UI"));
    config->set(QStringLiteral("UI"), QString::fromLatin1(key), visible.join(QChar(',')));
}

}  // namespace tessaro
