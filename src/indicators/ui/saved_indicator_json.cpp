/*
 * Turns the indicator list into JSON text and back through a rapidjson document; a failure in
 * either direction throws, so the caller never receives part of a list.
 */
#include "indicators/ui/saved_indicator_json.h"

#include "platform/base/error.h"
#include "support/json.h"
#include "support/variant_json.h"

namespace tessaro::indicators {

namespace {

// Settings are numbers, texts, flags, lists and maps; any other kind is refused by name.
const VariantWriteOptions SETTING_WRITE = {.refused_kind = QStringLiteral("Tham số không hợp lệ: %1")};

}  // namespace

std::string saved_indicators_to_json(const std::vector<OrderedConfig>& list) {
    json::Document doc;
    doc.SetArray();
    // Member names, values and the array share this allocator, so the tree lives only as long as
    // doc.
    json::Allocator& a = doc.GetAllocator();
    for (const OrderedConfig& entry : list) {
        json::Value object(rapidjson::kObjectType);
        for (const auto& [key, value] : entry.entries()) object.AddMember(json::make_string(key, a), variant_to_json_value(value, a, SETTING_WRITE), a);
        // PushBack moves the object out and leaves it null, so each entry needs a fresh one.
        doc.PushBack(object, a);
    }
    return json::write(doc);
}

std::vector<OrderedConfig> saved_indicators_from_json(std::string_view text) {
    const json::Document doc = json::parse(text);
    if (!doc.IsArray()) throw Error("Danh sách chỉ báo không hợp lệ");
    std::vector<OrderedConfig> list;
    for (const json::Value& item : doc.GetArray()) {
        // One bad entry fails the whole list: [{}, 5] throws, while [] gives an empty list.
        if (!item.IsObject()) throw Error("Danh sách chỉ báo không hợp lệ");
        OrderedConfig entry;
        for (const auto& member : item.GetObject()) entry.insert(json::to_qstring(member.name), variant_from_json(member.value));
        list.push_back(std::move(entry));
    }
    return list;
}

}  // namespace tessaro::indicators
