#include "indicators/ui/saved_indicator_json.h"

#include "platform/base/error.h"
#include "support/json.h"

namespace tessaro::indicators {

namespace {

json::Value to_json(const QVariant& value, json::Allocator& a) {
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return json::Value(rapidjson::kNullType);
    case QMetaType::Bool:
        return json::Value(value.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return json::Value(int64_t(value.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return json::Value(value.toDouble());
    case QMetaType::QString:
        return json::make_string(value.toString(), a);
    case QMetaType::QVariantMap: {
        json::Value object(rapidjson::kObjectType);
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            object.AddMember(json::make_string(it.key(), a), to_json(it.value(), a), a);
        return object;
    }
    case QMetaType::QVariantList: {
        json::Value array(rapidjson::kArrayType);
        for (const QVariant& v : value.toList()) array.PushBack(to_json(v, a), a);
        return array;
    }
    default:
        throw Error(std::string("Tham số không hợp lệ: ") + value.typeName());
    }
}

QVariant from_json(const json::Value& v) {
    if (v.IsNull()) return {};
    if (v.IsBool()) return v.GetBool();
    if (v.IsInt64()) return qlonglong(v.GetInt64());
    if (v.IsNumber()) return v.GetDouble();
    if (v.IsString()) return json::to_qstring(v);
    if (v.IsArray()) {
        QVariantList list;
        for (const json::Value& item : v.GetArray()) list.push_back(from_json(item));
        return list;
    }
    QVariantMap map;
    for (const auto& member : v.GetObject()) map.insert(json::to_qstring(member.name), from_json(member.value));
    return map;
}

}  // namespace

std::string saved_indicators_to_json(const std::vector<OrderedConfig>& list) {
    json::Document doc;
    doc.SetArray();
    json::Allocator& a = doc.GetAllocator();
    for (const OrderedConfig& entry : list) {
        json::Value object(rapidjson::kObjectType);
        for (const auto& [key, value] : entry.entries()) object.AddMember(json::make_string(key, a), to_json(value, a), a);
        doc.PushBack(object, a);
    }
    return json::write(doc);
}

std::vector<OrderedConfig> saved_indicators_from_json(std::string_view text) {
    const json::Document doc = json::parse(text);
    if (!doc.IsArray()) throw Error("Danh sách chỉ báo không hợp lệ");
    std::vector<OrderedConfig> list;
    for (const json::Value& item : doc.GetArray()) {
        if (!item.IsObject()) throw Error("Danh sách chỉ báo không hợp lệ");
        OrderedConfig entry;
        for (const auto& member : item.GetObject()) entry.insert(json::to_qstring(member.name), from_json(member.value));
        list.push_back(std::move(entry));
    }
    return list;
}

}  // namespace tessaro::indicators
