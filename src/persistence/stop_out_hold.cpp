/*
 * Turns the list of missing parts into a JSON array of texts and back, in the same order.
 */
#include "persistence/stop_out_hold.h"

namespace tessaro {

json::Value stop_out_hold_json(const std::vector<QString>& missing_parts, json::Allocator& allocator) {
    json::Value list(rapidjson::kArrayType);
    for (const QString& part : missing_parts) list.PushBack(json::make_string(part, allocator), allocator);
    return list;
}

std::optional<std::vector<QString>> stop_out_hold_parts(const json::Value& value) {
    if (!value.IsArray()) return std::nullopt;
    std::vector<QString> parts;
    for (const json::Value& item : value.GetArray()) {
        // One empty or non-text item refuses the whole list, never returning part of it; an empty
        // array is a valid list.
        if (!item.IsString() || item.GetStringLength() == 0) return std::nullopt;
        parts.push_back(json::to_qstring(item));
    }
    return parts;
}

}  // namespace tessaro
