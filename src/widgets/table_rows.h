#pragma once
// The row heights and the read-only stretched form the tables of the bottom tabs share.

class QTableWidget;

namespace tessaro {

// The rows of the bottom tabs' tables, and the tighter rows of the positions and trade tables.
inline constexpr int TABLE_ROW_PX = 20;
inline constexpr int COMPACT_TABLE_ROW_PX = 18;

// The rows keep `row_px` whatever the font: Qt raises a default row height to the header's
// minimum, which follows the font.
void set_row_height(QTableWidget* table, int row_px);
// No editing, columns stretched over the width, rows of `row_px`.
void read_only_stretched(QTableWidget* table, int row_px);

}  // namespace tessaro
