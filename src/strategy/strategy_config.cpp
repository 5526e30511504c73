/*
 * Turns a stored JSON record into a StrategyConfig and back. Reading goes from from_json through a
 * typed reader per key down to member, where a null key starts to look missing; a value of the
 * wrong kind throws at once, so a caller gets either a whole configuration or an exception. The
 * path handed down the readers serves only the error text. Writing goes the other way through the
 * put helpers, which skip absent values and allocate from the document being built. group_side
 * stands apart and works on action texts alone.
 */
#include "strategy/strategy_config.h"

#include "platform/base/error.h"
#include "platform/base/number_format.h"

#include "strategy/rule_params.h"

#include <cmath>
#include <string>

namespace tessaro {

namespace {

// The wording is UTF-8 with one %1, which takes the path of the key. Because this never returns, a
// reader such as read_amount can end with a call to it instead of a return value.
[[noreturn]] void wrong_kind(const QString& path, const char* wording) {
    throw Error(QString::fromUtf8(wording).arg(path));
}

// The member, or null when it is missing or null.
const json::Value* member(const json::Value& object, const char* key) {
    const json::Value* value = json::find(object, key);
    // The readers all look keys up here, so "sl_usd": null and a record without sl_usd both end as
    // an absent value and neither is an error.
    return value && !value->IsNull() ? value : nullptr;
}

// The member as T when it is of the kind `is` accepts; absent when missing or null.
template <class T, class Is, class Get>
std::optional<T> read_as(const json::Value& object, const char* key, const QString& path, Is is, Get get,
                         const char* wording) {
    const json::Value* value = member(object, key);
    if (!value) return std::nullopt;
    // The full path is put together only on failure: prefix "rules[1]." and key "logic" give
    // "rules[1].logic".
    if (!is(*value)) wrong_kind(path + QLatin1String(key), wording);
    // The getter runs only after the kind test has passed, since RapidJSON getters require a value
    // of the matching kind.
    return get(*value);
}

// Whole JSON numbers are accepted too: 20 is read as 20.0.
std::optional<double> read_number(const json::Value& object, const char* key, const QString& path) {
    return read_as<double>(
        object, key, path, [](const json::Value& v) { return v.IsNumber(); },
        [](const json::Value& v) { return v.GetDouble(); }, "%1 phải là một số");
}

// 5.0 is as whole as 5.
bool is_whole(const json::Value& v) {
    if (v.IsInt()) return true;
    // A whole number beyond the range of int, such as 3000000000, is not stored as a double and is
    // refused here.
    if (!v.IsDouble()) return false;
    const double d = v.GetDouble();
    // The bound keeps the later cast to int defined: 5.0 passes, 5.5 fails the trunc test, and 3e9
    // is whole but too large.
    return std::isfinite(d) && d == std::trunc(d) && std::abs(d) <= 2147483647.0;
}

// The getter relies on is_whole having run: whatever is not stored as an int is then a whole
// double within range, so the cast loses nothing.
std::optional<int> read_int(const json::Value& object, const char* key, const QString& path) {
    return read_as<int>(
        object, key, path, is_whole,
        [](const json::Value& v) { return v.IsInt() ? v.GetInt() : int(v.GetDouble()); }, "%1 phải là một số nguyên");
}

std::optional<bool> read_bool(const json::Value& object, const char* key, const QString& path) {
    return read_as<bool>(
        object, key, path, [](const json::Value& v) { return v.IsBool(); },
        [](const json::Value& v) { return v.GetBool(); }, "%1 phải là true hoặc false");
}

std::optional<QString> read_text(const json::Value& object, const char* key, const QString& path) {
    return read_as<QString>(
        object, key, path, [](const json::Value& v) { return v.IsString(); },
        [](const json::Value& v) { return json::to_qstring(v); }, "%1 phải là một chuỗi");
}

// The parameter list, each element kept as its compact JSON text.
std::optional<RuleParams> read_params(const json::Value& object, const char* key, const QString& path) {
    const json::Value* value = member(object, key);
    if (!value) return std::nullopt;
    // An empty list stays a present, empty RuleParams, distinct from an absent one. Elements of
    // any kind are taken here; whether they are usable numbers is decided when the rule is
    // validated.
    if (!value->IsArray()) wrong_kind(path + QLatin1String(key), "%1 phải là một danh sách");
    RuleParams out;
    for (rapidjson::SizeType i = 0; i < value->Size(); ++i) out.push_back(json::write((*value)[i]));
    return out;
}

// An amount of money: a number, or a text holding a finite decimal number ("" is none).
std::optional<double> read_amount(const json::Value& object, const char* key, const QString& path) {
    const json::Value* value = member(object, key);
    if (!value) return std::nullopt;
    if (value->IsNumber()) return value->GetDouble();
    if (value->IsString()) {
        const std::string text = value->GetString();
        // Trimming only decides whether the text is blank. A text that is not blank goes to the
        // parser as it stands.
        if (QString::fromStdString(text).trimmed().isEmpty()) return std::nullopt;
        if (const std::optional<double> number = parse_finite_number(text)) return number;
    }
    // Reached by a text that does not parse as a finite number and by the remaining kinds, such as
    // true or a list.
    wrong_kind(path + QLatin1String(key), "%1 phải là một số");
}

StrategyRule read_rule(const json::Value& object, const QString& path) {
    // Checked before the first lookup, because only an object has members. The path carries no
    // trailing dot yet, so the message names the element itself, for example "rules[1]".
    if (!object.IsObject()) wrong_kind(path, "%1 phải là một đối tượng JSON");
    const QString p = path + QLatin1Char('.');
    StrategyRule rule;
    rule.type = read_text(object, "type", p);
    rule.group = read_text(object, "group", p);
    rule.logic = read_text(object, "logic", p);
    rule.tf = read_text(object, "tf", p);
    rule.indicator = read_text(object, "indicator", p);
    rule.params = read_params(object, "params", p);
    rule.condition = read_text(object, "condition", p);
    rule.indicator2 = read_text(object, "indicator2", p);
    rule.params2 = read_params(object, "params2", p);
    rule.pattern = read_text(object, "pattern", p);
    rule.value = read_number(object, "value", p);
    rule.action = read_text(object, "action", p);
    rule.note = read_text(object, "note", p);
    return rule;
}

// The key is copied into the document's allocator, so the caller's pointer need not outlive the
// call. AddMember moves the value in and does not look for an existing key, so each key must be
// put once per object.
void put(json::Document& doc, json::Value& object, const char* key, json::Value value) {
    object.AddMember(json::Value(key, doc.GetAllocator()), value, doc.GetAllocator());
}

void put_text(json::Document& doc, json::Value& object, const char* key, const std::optional<QString>& text) {
    if (text) put(doc, object, key, json::make_string(*text, doc.GetAllocator()));
}

void put_params(json::Document& doc, json::Value& object, const char* key, const std::optional<RuleParams>& params) {
    if (!params) return;
    json::Value list(rapidjson::kArrayType);
    for (const std::string& p : *params) {
        // The parsed element owns its memory and dies at the end of this pass, hence the deep copy
        // into the allocator of doc before it joins the list.
        const json::Document element = json::parse(p);
        list.PushBack(json::Value(element, doc.GetAllocator()), doc.GetAllocator());
    }
    put(doc, object, key, std::move(list));
}

// For the types a JSON value is built from directly: double, int and bool.
template <class T>
void put_plain(json::Document& doc, json::Value& object, const char* key, const std::optional<T>& value) {
    if (value) put(doc, object, key, json::Value(*value));
}

}  // namespace

StrategyConfig StrategyConfig::from_json(const json::Value& record) {
    // There is no key to name at this level, so the message is a fixed one.
    if (!record.IsObject()) throw Error(QString::fromUtf8("Cấu hình chiến lược phải là một đối tượng JSON"));
    // The empty prefix makes top-level keys appear bare in messages, as "lot_size".
    const QString top;
    StrategyConfig config;
    config.lot_size = read_number(record, "lot_size", top);
    config.max_positions = read_int(record, "max_positions", top);
    config.sl_usd = read_amount(record, "sl_usd", top);
    config.tp_usd = read_amount(record, "tp_usd", top);
    config.trailing_enabled = read_bool(record, "trailing_enabled", top);
    config.trailing_distance = read_amount(record, "trailing_distance", top);
    config.time_limit_enabled = read_bool(record, "time_limit_enabled", top);
    config.min_minutes = read_number(record, "min_minutes", top);
    config.max_minutes = read_number(record, "max_minutes", top);
    if (const json::Value* rules = member(record, "rules")) {
        // Keys are checked in the order of these statements, not the record's. A record with both
        // a bad lot_size and a bad rule is therefore refused for lot_size.
        if (!rules->IsArray()) wrong_kind(QStringLiteral("rules"), "%1 phải là một danh sách");
        std::vector<StrategyRule> read;
        for (rapidjson::SizeType i = 0; i < rules->Size(); ++i)
            read.push_back(read_rule((*rules)[i], QStringLiteral("rules[%1]").arg(i)));
        // Assigned only when the key is present, so an empty list remains distinct from no rules
        // key. A null element inside the list does not count as missing: read_rule refuses it.
        config.rules = std::move(read);
    }
    return config;
}

json::Document StrategyConfig::to_json() const {
    // The document is at once the root object and the owner of the allocator, which is why the
    // calls below pass doc twice.
    json::Document doc(rapidjson::kObjectType);
    put_plain(doc, doc, "lot_size", lot_size);
    put_plain(doc, doc, "max_positions", max_positions);
    put_plain(doc, doc, "sl_usd", sl_usd);
    put_plain(doc, doc, "tp_usd", tp_usd);
    put_plain(doc, doc, "trailing_enabled", trailing_enabled);
    // The builder's own records carry the key with no value while the option is off.
    if (trailing_distance || trailing_enabled)
        put(doc, doc, "trailing_distance", trailing_distance ? json::Value(*trailing_distance) : json::Value());
    put_plain(doc, doc, "time_limit_enabled", time_limit_enabled);
    put_plain(doc, doc, "min_minutes", min_minutes);
    put_plain(doc, doc, "max_minutes", max_minutes);
    if (rules) {
        json::Value list(rapidjson::kArrayType);
        for (const StrategyRule& rule : *rules) {
            json::Value object(rapidjson::kObjectType);
            put_text(doc, object, "type", rule.type);
            put_text(doc, object, "group", rule.group);
            put_text(doc, object, "logic", rule.logic);
            put_text(doc, object, "tf", rule.tf);
            put_text(doc, object, "indicator", rule.indicator);
            put_params(doc, object, "params", rule.params);
            put_text(doc, object, "condition", rule.condition);
            // A rule without a type gets no key when indicator2 is absent; a typed one gets null.
            // Both read back as absent, so the difference does not survive from_json.
            if (rule.indicator2 || !rule.type) put_text(doc, object, "indicator2", rule.indicator2);
            else put(doc, object, "indicator2", json::Value());
            put_params(doc, object, "params2", rule.params2);
            put_plain(doc, object, "value", rule.value);
            put_text(doc, object, "action", rule.action);
            put_text(doc, object, "note", rule.note);
            put_text(doc, object, "pattern", rule.pattern);
            // PushBack moves the object out and leaves it null, so every rule starts with a new
            // one.
            list.PushBack(object, doc.GetAllocator());
        }
        put(doc, doc, "rules", std::move(list));
    }
    return doc;
}

std::optional<QString> group_side(const QStringList& actions) {
    for (const QString& action : actions) {
        // Takes the first match, not a majority: "random", "SELL", "buy" gives "sell".
        const QString side = action.toLower();
        if (side == QLatin1String("buy") || side == QLatin1String("sell")) return side;
    }
    return std::nullopt;
}

}  // namespace tessaro
