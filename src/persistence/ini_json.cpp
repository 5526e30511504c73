/*
 * Turns a JSON value into one line of text, deriving the writer's options from the INI dialect and
 * `finite_only`.
 */
#include "persistence/ini_json.h"

namespace tessaro {

QString ini_json_text(const json::Value& value, const ini::Dialect& dialect, bool finite_only) {
    json::WriteOptions options = json::spaced_one_line(dialect.json == ini::JsonForm::SpacedAscii);
    options.allow_nan_inf = !finite_only;
    return QString::fromStdString(json::write(value, options));
}

}  // namespace tessaro
