#pragma once
// JSON texts stored inside INI values, in the form of the file they go into (ini_dialect.h).

#include "platform/ini/ini_dialect.h"
#include "support/json.h"

#include <QString>

namespace tessaro {

// One line, ", " and ": " separators, NaN/Infinity tokens allowed unless `finite_only` (then a
// number that is no finite number fails with tessaro::Error); non-ASCII characters as they are
// or as \u escapes, as the file's dialect says.
QString ini_json_text(const json::Value& value, const ini::Dialect& dialect, bool finite_only = false);

}  // namespace tessaro
