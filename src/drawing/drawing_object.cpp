/*
 * Keeps a drawing's properties as a list of key and value pairs and turns that list into JSON text
 * and back. Lookups scan the list from the front, and new entries go through set(), which keeps
 * each key unique and in the order it was first written. Saving and loading pass every value
 * through to_json_value and from_json_value, whose option constants decide how each kind is
 * stored. A fixed table of colour names with a lookup by exact name stands beside the record.
 */
#include "drawing/drawing_object.h"

#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "support/json.h"
#include "support/variant_json.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace tessaro::drawing {

namespace {

// A property is a flag, a number, a text, a time or a list of them; a null property stays null (a
// key with no value, which the record tells from an absent key), and a nested object, which no
// property holds, is kept as its text.
const VariantReadOptions PROPERTY_READ = {.null_as_nullptr = true, .objects_as_text = true};
// Reading turns a nested object into text, so a loaded record writes such a value back as a JSON
// string, not as an object.
const VariantWriteOptions PROPERTY_WRITE = {.maps = false,
                                            .string_lists = true,
                                            .times = true,
                                            .refused_kind = QStringLiteral("A drawing property of type %1 cannot be stored")};

}  // namespace

json::Value to_json_value(const QVariant& value, json::Allocator& allocator) {
    return variant_to_json_value(value, allocator, PROPERTY_WRITE);
}

QVariant from_json_value(const json::Value& value) { return variant_from_json(value, PROPERTY_READ); }

// Goes through set() so a repeated key cannot make two entries: a=1, b=2, a=3 gives a=3, b=2, with
// a still first.
PropertyRecord::PropertyRecord(std::initializer_list<Entry> entries) {
    for (const Entry& entry : entries) set(entry.first, entry.second);
}

bool PropertyRecord::contains(const QString& key) const {
    return std::any_of(_entries.begin(), _entries.end(), [&](const Entry& e) { return e.first == key; });
}

QVariant PropertyRecord::value(const QString& key) const { return value(key, QVariant()); }

// The fallback stands in for an absent key only; a key stored with a null value returns that null.
QVariant PropertyRecord::value(const QString& key, const QVariant& fallback) const {
    for (const Entry& entry : _entries)
        if (entry.first == key) return entry.second;
    return fallback;
}

void PropertyRecord::set(const QString& key, const QVariant& value) {
    for (Entry& entry : _entries) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    _entries.emplace_back(key, value);
}

void PropertyRecord::remove(const QString& key) {
    std::erase_if(_entries, [&](const Entry& e) { return e.first == key; });
}

QStringList PropertyRecord::keys() const {
    QStringList keys;
    for (const Entry& entry : _entries) keys.append(entry.first);
    return keys;
}

// Order counts: two records with the same keys and values written in a different order are not
// equal.
bool PropertyRecord::operator==(const PropertyRecord& other) const { return _entries == other._entries; }

std::string PropertyRecord::to_json() const {
    json::Document document;
    document.SetObject();
    auto& allocator = document.GetAllocator();
    for (const Entry& entry : _entries)
        document.AddMember(json::make_string(entry.first, allocator), to_json_value(entry.second, allocator),
                           allocator);
    return json::write(document);
}

// An empty object gives an empty record, which callers can tell from the nullopt of unusable text.
// Unparsable text is logged, while valid JSON of another kind, such as a list, is turned down
// without a log entry.
std::optional<PropertyRecord> PropertyRecord::from_json(std::string_view text) {
    json::Document document;
    try {
        document = json::parse(text);
    } catch (const Error&) {
        log_caught_failure("PropertyRecord::from_json");
        return std::nullopt;
    }
    if (!document.IsObject()) return std::nullopt;
    PropertyRecord record;
    for (const auto& member : document.GetObject()) record.set(json::to_qstring(member.name), from_json_value(member.value));
    return record;
}

const std::vector<std::pair<QString, QString>>& color_map() {
    static const std::vector<std::pair<QString, QString>> map = {
        {QStringLiteral("black"), QStringLiteral("#2d2d2d")},  {QStringLiteral("white"), QStringLiteral("#A5A2A2DF")},
        {QStringLiteral("blue"), QStringLiteral("#007AFF")},   {QStringLiteral("red"), QStringLiteral("#FF3B30")},
        {QStringLiteral("green"), QStringLiteral("#34C759")},  {QStringLiteral("orange"), QStringLiteral("#FFA500")},
        {QStringLiteral("purple"), QStringLiteral("#800080")}, {QStringLiteral("brown"), QStringLiteral("#A52A2A")},
        {QStringLiteral("pink"), QStringLiteral("#FFC0CB")},
    };
    return map;
}

// The match is exact and case-sensitive: "blue" gives #007AFF, "Blue" gives none.
std::optional<QString> color_map_value(const QString& name) {
    for (const auto& [key, value] : color_map())
        if (key == name) return value;
    return std::nullopt;
}

}  // namespace tessaro::drawing
