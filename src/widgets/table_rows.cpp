/*
 * Applies row heights and the read-only form through the table's headers.
 */
#include "widgets/table_rows.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QTableWidget>

#include <algorithm>

namespace tessaro {

void set_row_height(QTableWidget* table, int row_px) {
    // The minimum goes down first, since a default below it would be raised to it; a minimum
    // already smaller stays.
    table->verticalHeader()->setMinimumSectionSize(std::min(row_px, table->verticalHeader()->minimumSectionSize()));
    table->verticalHeader()->setDefaultSectionSize(row_px);
}

void read_only_stretched(QTableWidget* table, int row_px) {
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    set_row_height(table, row_px);
}

}  // namespace tessaro
