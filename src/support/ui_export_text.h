#pragma once
// The English layer of the CSV export: its own table of headers and statistics labels first,
// then the general translator of each kind, so the export's wording never follows a row that
// another table changes.

#include <QString>

namespace tessaro {

// A column header: the export's row, else `ui_text`.
QString ui_export_header(const QString& text);
// A statistics label: the export's row (leading and trailing spaces kept), else `ui_report_text`.
QString ui_export_label(const QString& text);

}  // namespace tessaro
