#pragma once
// The rules of the data selector and the data file names that need no window: which entry a
// path selects, the symbol a file name carries, the sort order of the listed files, the texts of
// a server dataset row, and the check that keeps a dataset symbol from reaching outside its
// folder when it becomes part of a path.

#include "support/datetime.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace tessaro {

// The stem of a descriptor name before the first "__TESSARO" (the whole stem without it).
QString dataset_symbol_of_descriptor(const QString& path);

// The item data a path selects: "tessaro://" + the descriptor's symbol for a ".ksdt" path (any
// letter case), else the path made absolute with its links resolved.
QString selection_target(const QString& path);

// `path` absolute with links resolved (cleaned absolute when it does not exist).
QString resolved_path_text(const QString& path);

// The leading run of characters other than "." and "_" of a file name's stem, after the
// "__TESSARO" tail and a "VN-" prefix are dropped; absent when there is none.
std::optional<QString> raw_symbol_from_filename(const QString& filename);

// The stem starts with "VN-" (letter case counts).
bool is_vn_stock_name(const QString& filename);

// A dataset symbol that may become a folder and file name: [A-Za-z0-9._-]+ without "..".
bool is_safe_dataset_symbol(const QString& symbol);

// The listing order of data files: by file name in lower case, character code by character code.
bool file_name_before(const QString& a, const QString& b);

// The first ten characters of a catalogue date value (empty for null or empty).
QString coverage_day_text(const QVariant& value);

// The display text of a server dataset row: the symbol alone (compact), or the mark ("✓"
// installed, "☁" not), a blank, the symbol, and " · start → end" when either day is known.
QString server_row_text(const QString& symbol, const QString& start, const QString& end, bool installed,
                        bool compact);

}  // namespace tessaro
