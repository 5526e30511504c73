#pragma once
// A stored record's fields as a table (key and member, in the stored order) and the one reader
// and writer that walk it: the account's records and the chart's pending orders are read and
// written through it, so that a value's reading rules (numbers from number texts, times
// normalised, unknown keys kept in `extra`) are the same everywhere.

#include "support/json.h"
#include "trading/records.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace tessaro::record_fields {

// Where a key lives in its record, by the kind of value it holds.
template <class R>
using Member = std::variant<std::optional<double> R::*, std::optional<long long> R::*, std::optional<bool> R::*,
                            std::optional<QString> R::*, std::optional<DateTime> R::*, AddedKey<double> R::*,
                            AddedKey<QString> R::*, AddedKey<bool> R::*, AddedKey<DateTime> R::*>;

template <class R>
struct Field {
    const char* key;
    Member<R> member;
};

// One value: null (or absent from the record) when the stored value is not of the kind; a
// number may also be stored as its text, a whole number as a whole double; a time text is
// normalised (one that cannot be read is null).
void read_value(const json::Value& v, std::optional<double>& out);
void read_value(const json::Value& v, std::optional<long long>& out);
void read_value(const json::Value& v, std::optional<bool>& out);
void read_value(const json::Value& v, std::optional<QString>& out);
void read_value(const json::Value& v, std::optional<DateTime>& out);
template <class T>
void read_value(const json::Value& v, AddedKey<T>& out) {
    std::optional<T> value;
    read_value(v, value);
    if (value)
        out = *value;
    else
        out = std::nullopt;
}

json::Value write_value(const std::optional<double>& v, json::Allocator& a);
json::Value write_value(const std::optional<long long>& v, json::Allocator& a);
json::Value write_value(const std::optional<bool>& v, json::Allocator& a);
json::Value write_value(const std::optional<QString>& v, json::Allocator& a);
json::Value write_value(const std::optional<DateTime>& v, json::Allocator& a);
template <class T>
json::Value write_value(const AddedKey<T>& v, json::Allocator& a) {
    return write_value(v.value(), a);
}

template <class T>
bool is_written(const T&) {
    return true;
}
template <class T>
bool is_written(const AddedKey<T>& v) {
    return v.present();
}

// An unknown key's value as kept in `extra` (NaN and the infinities allowed), and back.
std::string extra_text(const json::Value& value);
json::Document parse_extra(const std::string& text);

// Why a stored value may not stand where a number is kept: NaN, an infinity, any text that reads
// as no number and values of other kinds are no finite number; a finite number whose magnitude is
// beyond MAX_KEPT_MAGNITUDE, or one of 0 or below where `positive` (a price, a lot), is out of
// range. Null and a text that reads as an acceptable number may stand. None when it may.
std::optional<RefusedValue::Why> refused_number_value(const json::Value& v, bool positive);

// Why a stored value may not stand where a time is kept: one that reads as no time, of any kind
// (a number, a flag, a list, an object, a blank text, a text no time reads from), which the
// reader would drop, so that the next save wrote the record without it. A time text stands, and
// so does null where the record may be without the time (not `required`): a record read without
// such a time is written back with null. None when it may stand.
std::optional<RefusedValue::Why> refused_time_value(const json::Value& v, bool required);

template <class M>
inline constexpr bool KEEPS_NUMBER = false;
template <class R>
inline constexpr bool KEEPS_NUMBER<std::optional<double> R::*> = true;
template <class R>
inline constexpr bool KEEPS_NUMBER<std::optional<long long> R::*> = true;
template <class R>
inline constexpr bool KEEPS_NUMBER<AddedKey<double> R::*> = true;
template <class M>
inline constexpr bool KEEPS_TIME = false;
template <class R>
inline constexpr bool KEEPS_TIME<std::optional<DateTime> R::*> = true;
template <class R>
inline constexpr bool KEEPS_TIME<AddedKey<DateTime> R::*> = true;

// The first key of a stored record that `fields` keep as a number or a time and whose value may
// not stand there (refused_number_value, `positive_keys` holding the record's prices and lots;
// refused_time_value, `required_times` holding the times every record of its kind is written
// with), with why; then the first of `required_times` the record lacks. None when every number
// and time may stand.
template <class R>
std::optional<RefusedField> refused_number(const json::Value& object, std::span<const Field<R>> fields,
                                           std::span<const std::string_view> positive_keys,
                                           std::span<const std::string_view> required_times = {}) {
    if (!object.IsObject()) return std::nullopt;
    const auto listed = [](std::span<const std::string_view> keys, std::string_view key) {
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    };
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
        const std::string_view key(it->name.GetString(), it->name.GetStringLength());
        for (const auto& field : fields) {
            if (key != field.key) continue;
            const bool time = std::visit([](auto member) { return KEEPS_TIME<decltype(member)>; }, field.member);
            if (time) {
                if (const std::optional<RefusedValue::Why> why = refused_time_value(it->value, listed(required_times, key)))
                    return RefusedField{std::string(key), *why};
                break;
            }
            const bool number = std::visit([](auto member) { return KEEPS_NUMBER<decltype(member)>; }, field.member);
            if (!number) break;
            if (const std::optional<RefusedValue::Why> why = refused_number_value(it->value, listed(positive_keys, key)))
                return RefusedField{std::string(key), *why};
            break;
        }
    }
    for (std::string_view key : required_times)
        if (!json::find(object, key)) return RefusedField{std::string(key), RefusedValue::Why::unreadable_time};
    return std::nullopt;
}

// As refused_number, of the times alone.
template <class R>
std::optional<RefusedField> refused_time(const json::Value& object, std::span<const Field<R>> fields,
                                         std::span<const std::string_view> required_times) {
    if (!object.IsObject()) return std::nullopt;
    for (const auto& field : fields) {
        const bool time = std::visit([](auto member) { return KEEPS_TIME<decltype(member)>; }, field.member);
        const json::Value* value = time ? json::find(object, field.key) : nullptr;
        if (!value) continue;
        const bool required = std::find(required_times.begin(), required_times.end(), field.key) != required_times.end();
        if (const std::optional<RefusedValue::Why> why = refused_time_value(*value, required))
            return RefusedField{field.key, *why};
    }
    for (std::string_view key : required_times)
        if (!json::find(object, key)) return RefusedField{std::string(key), RefusedValue::Why::unreadable_time};
    return std::nullopt;
}

template <class R>
R record_from_json(const json::Value& object, std::span<const Field<R>> fields) {
    R record;
    if (!object.IsObject()) return record;
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
        const std::string_view key(it->name.GetString(), it->name.GetStringLength());
        bool known = false;
        for (const auto& field : fields) {
            if (key != field.key) continue;
            std::visit([&](auto member) { read_value(it->value, record.*member); }, field.member);
            known = true;
            break;
        }
        if (!known) record.extra.insert_or_assign(std::string(key), extra_text(it->value));
    }
    return record;
}

template <class R>
json::Value record_to_json(const R& record, std::span<const Field<R>> fields, json::Allocator& allocator) {
    json::Value object(rapidjson::kObjectType);
    for (const auto& field : fields) {
        std::visit(
            [&](auto member) {
                const auto& value = record.*member;
                if (is_written(value))
                    object.AddMember(rapidjson::StringRef(field.key), write_value(value, allocator), allocator);
            },
            field.member);
    }
    for (const auto& [key, text] : record.extra) {
        const json::Document doc = parse_extra(text);
        object.AddMember(json::make_string(key, allocator), json::Value(doc, allocator), allocator);
    }
    return object;
}

}  // namespace tessaro::record_fields
