/*
 * Converts between JSON trees and QVariant values by walking them recursively, with the same
 * options at each level. Reading picks the variant type from the JSON type, and writing picks the
 * JSON type from the variant's type id. The kinds that are written the same way for all callers
 * are handled first, then those an option must switch on, and what remains is refused or written
 * as text. A round trip need not restore the original types, since a time, for instance, is
 * written as a string.
 */
#include "support/variant_json.h"

#include "platform/base/error.h"
#include "support/datetime.h"
#include "support/time_utils.h"

#include <algorithm>

namespace tessaro {

namespace {

// `key` is the name of the object member that holds the value. It is empty for the outermost value
// and for array items, so time_keys does not reach them.
QVariant read_value(const json::Value& v, const VariantReadOptions& options, std::string_view key) {
    if (v.IsNull()) return options.null_as_nullptr ? QVariant::fromValue(nullptr) : QVariant();
    if (v.IsBool()) return v.GetBool();
    // Whole numbers must be tested before IsNumber, which accepts them too. 3 becomes a qlonglong
    // and 3.0 a double; a whole number above the signed 64-bit range also becomes a double.
    if (v.IsInt64()) return QVariant::fromValue(static_cast<qlonglong>(v.GetInt64()));
    if (v.IsNumber()) return v.GetDouble();
    if (v.IsString()) {
        // A text under a time key that does not read as a time stays a string.
        if (!key.empty() && std::find(options.time_keys.begin(), options.time_keys.end(), key) != options.time_keys.end())
            if (const std::optional<DateTime> t = TimeUtils::normalize_time(json::to_qstring(v)); t)
                return QVariant::fromValue(*t);
        return json::to_qstring(v);
    }
    if (v.IsArray()) {
        QVariantList list;
        for (const json::Value& item : v.GetArray()) list.push_back(read_value(item, options, {}));
        return list;
    }
    // This holds for the outermost value as well: an object passed in directly comes back as text.
    if (options.objects_as_text) return QString::fromStdString(json::write(v));
    // The map sorts by key, so the order of the members is not kept, and of two members with the
    // same name the later one stays.
    QVariantMap map;
    for (const auto& m : v.GetObject())
        map.insert(json::to_qstring(m.name),
                   read_value(m.value, options, std::string_view(m.name.GetString(), m.name.GetStringLength())));
    return map;
}

}  // namespace

QVariant variant_from_json(const json::Value& value, const VariantReadOptions& options) {
    return read_value(value, options, {});
}

// The returned tree uses memory of the allocator, so it must not outlive it.
json::Value variant_to_json_value(const QVariant& v, json::Allocator& a, const VariantWriteOptions& options) {
    // Covers both forms that a JSON null can be read into, the invalid variant and the null
    // pointer one.
    if (!v.isValid() || v.isNull()) return json::Value(rapidjson::kNullType);
    const int type = v.typeId();
    switch (type) {
    case QMetaType::Bool:
        return json::Value(v.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        // The detour over 64 bits keeps a large uint positive: 4294967295 stays that number.
        return json::Value(static_cast<int64_t>(v.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return json::Value(v.toDouble());
    case QMetaType::QString:
        return json::make_string(v.toString(), a);
    case QMetaType::QVariantList: {
        json::Value list(rapidjson::kArrayType);
        for (const QVariant& item : v.toList()) list.PushBack(variant_to_json_value(item, a, options), a);
        return list;
    }
    default:
        break;
    }
    // The kinds from here on depend on options. One that is switched off falls through to the
    // refusal at the end.
    if (type == QMetaType::QVariantMap && options.maps) {
        json::Value object(rapidjson::kObjectType);
        const QVariantMap map = v.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object.AddMember(json::make_string(it.key(), a), variant_to_json_value(it.value(), a, options), a);
        return object;
    }
    if (type == QMetaType::QStringList && options.string_lists) {
        json::Value list(rapidjson::kArrayType);
        for (const QString& item : v.toStringList()) list.PushBack(json::make_string(item, a), a);
        return list;
    }
    if (type == QMetaType::ULongLong && options.unsigned_64) return json::Value(static_cast<int64_t>(v.toLongLong()));
    // DateTime is the program's own type without a constant id, so it is compared by meta type and
    // cannot be a case of the switch.
    if (options.times && v.metaType() == QMetaType::fromType<DateTime>())
        return json::make_string(v.value<DateTime>().isoformat(), a);
    if (options.times && type == QMetaType::QDateTime) {
        // Normalising first gives a QDateTime the same text form as a DateTime.
        const std::optional<DateTime> t = TimeUtils::normalize_time(v.toDateTime());
        return t ? json::make_string(t->isoformat(), a) : json::Value(rapidjson::kNullType);
    }
    // An unwritable item deep inside a list or map throws through all levels, so the caller gets
    // no partial value.
    if (!options.refused_kind.isEmpty()) throw Error(options.refused_kind.arg(QString::fromLatin1(v.typeName())));
    return json::make_string(v.toString(), a);
}

}  // namespace tessaro
