#include "datasets/dataset_variant.h"

namespace tessaro {

QVariant json_to_variant(const json::Value& v) {
    if (v.IsNull()) return QVariant();
    if (v.IsBool()) return v.GetBool();
    if (v.IsInt64()) return QVariant::fromValue<qlonglong>(v.GetInt64());
    if (v.IsNumber()) return v.GetDouble();
    if (v.IsString()) return json::to_qstring(v);
    if (v.IsArray()) {
        QVariantList list;
        for (const json::Value& item : v.GetArray()) list.push_back(json_to_variant(item));
        return list;
    }
    QVariantMap map;
    for (const auto& member : v.GetObject()) map.insert(json::to_qstring(member.name), json_to_variant(member.value));
    return map;
}

namespace {

json::Value to_value(const QVariant& v, json::Allocator& a) {
    switch (v.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return json::Value(rapidjson::kNullType);
    case QMetaType::Bool:
        return json::Value(v.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return json::Value(int64_t(v.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return json::Value(v.toDouble());
    case QMetaType::QVariantList: {
        json::Value list(rapidjson::kArrayType);
        for (const QVariant& item : v.toList()) list.PushBack(to_value(item, a), a);
        return list;
    }
    case QMetaType::QVariantMap: {
        json::Value object(rapidjson::kObjectType);
        const QVariantMap map = v.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object.AddMember(json::make_string(it.key(), a), to_value(it.value(), a), a);
        return object;
    }
    default:
        return v.isNull() ? json::Value(rapidjson::kNullType) : json::make_string(v.toString(), a);
    }
}

}  // namespace

json::Document variant_to_json(const QVariant& value) {
    json::Document doc;
    json::Value converted = to_value(value, doc.GetAllocator());
    static_cast<json::Value&>(doc).Swap(converted);
    return doc;
}

}  // namespace tessaro
