#include "persistence/ini_json.h"

namespace tessaro {

QString ini_json_text(const json::Value& value, const ini::Dialect& dialect) {
    json::WriteOptions options = json::spaced_one_line(dialect.json == ini::JsonForm::SpacedAscii);
    options.allow_nan_inf = true;
    return QString::fromStdString(json::write(value, options));
}

}  // namespace tessaro
