#pragma once
// JSON values of dataset files as the main window's catalogue holds them (QVariant maps and
// lists), and back.

#include "support/json.h"

#include <QVariant>

namespace tessaro {

QVariant json_to_variant(const json::Value& value);
json::Document variant_to_json(const QVariant& value);

}  // namespace tessaro
