/*
 * Converts positions, closed trades and funding entries between JSON and their structs, and checks
 * stored values before they are accepted. One field table per record type drives reading, writing
 * and checking, so the three share the same keys. The checks work on raw JSON, because reading
 * turns an unusable value into null and the evidence is then gone. finite_records and
 * stood_in_records use such a check to filter a list, the second filling gaps from another copy.
 * The list readers are strict about shape and throw on anything but an array of objects.
 */
#include "trading/records.h"

#include "trading/record_fields.h"
#include "trading/constants.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/base/number_format.h"
#include "support/time_utils.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string_view>
#include <variant>

namespace tessaro {

namespace {

using json::Allocator;
using json::Value;

using record_fields::Field;

// The member's name becomes the JSON key, so renaming a struct member also renames the key that is
// read and written; old data would then land in `extra`.
#define TESSARO_FIELD(R, name) Field<R>{#name, &R::name}

// The order of entries is the order in which keys are written. A key missing from the table is
// still carried through a load and save, but as text in `extra`, without type conversion or
// checks.
const Field<PositionRecord> POSITION_FIELDS[] = {
    TESSARO_FIELD(PositionRecord, idx),
    TESSARO_FIELD(PositionRecord, trade_id),
    TESSARO_FIELD(PositionRecord, session_id),
    TESSARO_FIELD(PositionRecord, practice_mode),
    TESSARO_FIELD(PositionRecord, level_active_at_entry),
    TESSARO_FIELD(PositionRecord, level_at_entry),
    TESSARO_FIELD(PositionRecord, challenge_id),
    TESSARO_FIELD(PositionRecord, challenge_capital),
    TESSARO_FIELD(PositionRecord, real_open_time),
    TESSARO_FIELD(PositionRecord, asset),
    TESSARO_FIELD(PositionRecord, type),
    TESSARO_FIELD(PositionRecord, open_price),
    TESSARO_FIELD(PositionRecord, open_time),
    TESSARO_FIELD(PositionRecord, lot_size),
    TESSARO_FIELD(PositionRecord, stop_loss),
    TESSARO_FIELD(PositionRecord, take_profit),
    TESSARO_FIELD(PositionRecord, status),
    TESSARO_FIELD(PositionRecord, spread_cost),
    TESSARO_FIELD(PositionRecord, open_slippage_value),
    TESSARO_FIELD(PositionRecord, open_slippage_pct),
    TESSARO_FIELD(PositionRecord, session),
    TESSARO_FIELD(PositionRecord, phase),
    TESSARO_FIELD(PositionRecord, note),
    TESSARO_FIELD(PositionRecord, trailing_sl_enabled),
    TESSARO_FIELD(PositionRecord, trailing_distance),
    TESSARO_FIELD(PositionRecord, initial_risk_usd),
    TESSARO_FIELD(PositionRecord, planned_risk_usd),
    TESSARO_FIELD(PositionRecord, trail_anchor),
    TESSARO_FIELD(PositionRecord, highest_since_open),
    TESSARO_FIELD(PositionRecord, lowest_since_open),
};

const Field<ClosedTradeRecord> TRADE_FIELDS[] = {
    TESSARO_FIELD(ClosedTradeRecord, type),
    TESSARO_FIELD(ClosedTradeRecord, open_price),
    TESSARO_FIELD(ClosedTradeRecord, lot_size),
    TESSARO_FIELD(ClosedTradeRecord, trade_id),
    TESSARO_FIELD(ClosedTradeRecord, session_id),
    TESSARO_FIELD(ClosedTradeRecord, practice_mode),
    TESSARO_FIELD(ClosedTradeRecord, level_active_at_entry),
    TESSARO_FIELD(ClosedTradeRecord, level_at_entry),
    TESSARO_FIELD(ClosedTradeRecord, challenge_id),
    TESSARO_FIELD(ClosedTradeRecord, challenge_capital),
    TESSARO_FIELD(ClosedTradeRecord, real_open_time),
    TESSARO_FIELD(ClosedTradeRecord, planned_risk_usd),
    TESSARO_FIELD(ClosedTradeRecord, initial_risk_usd),
    TESSARO_FIELD(ClosedTradeRecord, open_time),
    TESSARO_FIELD(ClosedTradeRecord, close_time),
    TESSARO_FIELD(ClosedTradeRecord, real_close_time),
    TESSARO_FIELD(ClosedTradeRecord, close_price),
    TESSARO_FIELD(ClosedTradeRecord, open_slippage_value),
    TESSARO_FIELD(ClosedTradeRecord, open_slippage_pct),
    TESSARO_FIELD(ClosedTradeRecord, close_slippage_value),
    TESSARO_FIELD(ClosedTradeRecord, close_slippage_pct),
    TESSARO_FIELD(ClosedTradeRecord, profit),
    TESSARO_FIELD(ClosedTradeRecord, asset),
    TESSARO_FIELD(ClosedTradeRecord, session),
    TESSARO_FIELD(ClosedTradeRecord, phase),
    TESSARO_FIELD(ClosedTradeRecord, amount),
    TESSARO_FIELD(ClosedTradeRecord, balance_after),
    TESSARO_FIELD(ClosedTradeRecord, spread_cost),
    TESSARO_FIELD(ClosedTradeRecord, total_profit),
    TESSARO_FIELD(ClosedTradeRecord, stop_loss),
    TESSARO_FIELD(ClosedTradeRecord, take_profit),
    TESSARO_FIELD(ClosedTradeRecord, open_note),
    TESSARO_FIELD(ClosedTradeRecord, close_note),
    TESSARO_FIELD(ClosedTradeRecord, stopout_batch_id),
    TESSARO_FIELD(ClosedTradeRecord, close_session_id),
    TESSARO_FIELD(ClosedTradeRecord, close_practice_mode),
};

// The table knows only that `amount` is a number; the rule tying its sign to `type` is in
// FundingRecord::refused_number.
const Field<FundingRecord> FUNDING_FIELDS[] = {
    TESSARO_FIELD(FundingRecord, type),
    TESSARO_FIELD(FundingRecord, amount),
    TESSARO_FIELD(FundingRecord, time),
    TESSARO_FIELD(FundingRecord, real_time),
    TESSARO_FIELD(FundingRecord, balance_after),
    TESSARO_FIELD(FundingRecord, trade_id),
    TESSARO_FIELD(FundingRecord, reason),
};

#undef TESSARO_FIELD

// The prices and lots of what the account holds open: a restore refuses one of 0 or below.
constexpr std::string_view POSITION_POSITIVE_KEYS[] = {"open_price", "lot_size"};
// The replay times every record of a kind is written with (a booking, a close, a funding entry
// always has its time); the wall-clock times may be null in a record read without them.
constexpr std::string_view POSITION_TIMES[] = {"open_time"};
// A trade is refused when either time is null, unreadable or absent. The other time keys of the
// table, such as `real_close_time`, may be null or absent, but a text there must still read as a
// time.
constexpr std::string_view TRADE_TIMES[] = {"open_time", "close_time"};
constexpr std::string_view FUNDING_TIMES[] = {"time"};

}  // namespace

namespace record_fields {

namespace {

// The view borrows the JSON value's own memory, so it must not outlive it, and `v` must be a
// string. Passing the length keeps a text with an embedded null character whole.
std::string_view text_of(const Value& v) { return {v.GetString(), v.GetStringLength()}; }

}  // namespace

// ---- Reading one value ---------------------------------------------------------------------

void read_value(const Value& v, std::optional<double>& out) {
    // Clearing first means that a failed read leaves null and not the value from before; every
    // overload does the same.
    out.reset();
    double number = 0.0;
    if (v.IsNumber())
        out = v.GetDouble();
    else if (v.IsString() && parse_float_strict(text_of(v), number))
        out = number;
}

// Accepts an integer, a double without a fraction, or an integer text: 3 and 3.0 both give 3,
// while 3.5 stays null.
void read_value(const Value& v, std::optional<long long>& out) {
    out.reset();
    // This is 2^63, the first double above the long long range. The strict comparison below keeps
    // the cast defined, since converting a double outside the range is undefined behaviour.
    constexpr double INT64_LIMIT = 9223372036854775808.0;
    long long whole = 0;
    if (v.IsInt64()) {
        out = v.GetInt64();
    } else if (v.IsDouble()) {
        const double d = v.GetDouble();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < INT64_LIMIT) out = static_cast<long long>(d);
    } else if (v.IsString() && parse_int_strict(text_of(v), whole)) {
        out = whole;
    }
}

// Only JSON true and false count; a 1 or the text "true" reads as null.
void read_value(const Value& v, std::optional<bool>& out) {
    out.reset();
    if (v.IsBool()) out = v.GetBool();
}

void read_value(const Value& v, std::optional<QString>& out) {
    out.reset();
    if (v.IsString()) out = json::to_qstring(v);
}

// An exception from normalize_time is caught here so that one bad time costs only that field and
// not the whole record. The loss is silent to the caller, which is why refused_time_value tests
// the raw value separately.
void read_value(const Value& v, std::optional<DateTime>& out) {
    out.reset();
    if (!v.IsString()) return;
    try {
        out = TimeUtils::normalize_time(json::to_qstring(v));
    } catch (const std::exception&) {
        // A time text that cannot be read stays null.
        log_caught_failure("reading a record's time");
    }
}

// The order of tests matters: null is settled first, by `required`, and other non-strings are
// refused before the text is taken. A time that normalises to nothing and one that throws both
// fall through to the refusal at the end.
std::optional<RefusedValue::Why> refused_time_value(const Value& v, bool required) {
    if (v.IsNull() && !required) return std::nullopt;
    if (!v.IsString()) return RefusedValue::Why::unreadable_time;
    const QString text = json::to_qstring(v);
    if (text.trimmed().isEmpty()) return RefusedValue::Why::unreadable_time;
    try {
        if (TimeUtils::normalize_time(text)) return std::nullopt;
    } catch (const std::exception&) {
        // The record is refused for it, and the notice names the record and the key.
        log_caught_failure("checking a stored record's time");
    }
    return RefusedValue::Why::unreadable_time;
}

// A number text is judged by its value, so "1.5" stands just as 1.5 does. Null stands even for a
// `positive` key.
std::optional<RefusedValue::Why> refused_number_value(const Value& v, bool positive) {
    if (v.IsNull()) return std::nullopt;
    double number = 0.0;
    if (v.IsNumber())
        number = v.GetDouble();
    else if (!v.IsString() || !parse_float_strict(text_of(v), number))
        return RefusedValue::Why::not_finite;
    // This test comes before the range test because every comparison with NaN is false, so a NaN
    // would pass the limits below.
    if (!std::isfinite(number)) return RefusedValue::Why::not_finite;
    // The limit itself is still accepted, with either sign; with `positive` set, 0 is refused
    // along with the negatives.
    if (std::fabs(number) > MAX_KEPT_MAGNITUDE || (positive && number <= 0.0)) return RefusedValue::Why::out_of_range;
    return std::nullopt;
}

// ---- Writing one value ---------------------------------------------------------------------

Value write_value(const std::optional<double>& v, Allocator&) { return v ? Value(*v) : Value(); }
// The cast picks one RapidJSON constructor: where int64_t is a plain long, a long long matches
// none of them exactly and the call would be ambiguous.
Value write_value(const std::optional<long long>& v, Allocator&) {
    return v ? Value(static_cast<int64_t>(*v)) : Value();
}
Value write_value(const std::optional<bool>& v, Allocator&) { return v ? Value(*v) : Value(); }
Value write_value(const std::optional<QString>& v, Allocator& a) { return v ? json::make_string(*v, a) : Value(); }
Value write_value(const std::optional<DateTime>& v, Allocator& a) {
    return v ? json::make_string(v->isoformat('T'), a) : Value();
}
// ---- Unknown keys --------------------------------------------------------------------------

std::string extra_text(const Value& value) {
    // NaN and the infinities are not standard JSON, but an unknown key may hold one and has to
    // survive the round trip. parse_extra allows them for the same reason, so the two options must
    // change together.
    json::WriteOptions options;
    options.allow_nan_inf = true;
    return json::write(value, options);
}

json::Document parse_extra(const std::string& text) {
    return json::parse(text, {.allow_bom = false, .allow_nan_inf = true});
}

}  // namespace record_fields

namespace {

using namespace record_fields;

// ---- Records -------------------------------------------------------------------------------

template <class R>
std::vector<R> list_from_json(const Value& list, std::span<const Field<R>> fields) {
    // Throwing keeps a damaged list from passing for an empty one.
    if (!list.IsArray()) throw Error(QStringLiteral("Danh sách bản ghi không phải một mảng JSON"));
    std::vector<R> out;
    out.reserve(list.Size());
    for (rapidjson::SizeType i = 0; i < list.Size(); ++i) {
        // record_from_json returns a default record for anything that is not an object, so without
        // this test a stray value would become an empty record in the list.
        if (!list[i].IsObject())
            throw Error(QStringLiteral("Bản ghi thứ %1 của danh sách không phải một đối tượng JSON").arg(i));
        out.push_back(record_from_json(list[i], fields));
    }
    return out;
}

// The result uses memory from `allocator`, which must stay alive as long as the returned value is
// used.
template <class R>
Value list_to_json(const std::vector<R>& records, std::span<const Field<R>> fields, Allocator& allocator) {
    Value list(rapidjson::kArrayType);
    list.Reserve(rapidjson::SizeType(records.size()), allocator);
    for (const auto& record : records) list.PushBack(record_to_json(record, fields, allocator), allocator);
    return list;
}

// Unknown keys holding whole and fractional numbers hold fractional numbers throughout.
void widen_whole_numbers(std::vector<ExtraKeys*>& extras, const std::string& key) {
    // The first pass only decides and the second rewrites, so a key is changed in all its records
    // or in none. With 1, 2.5 and null stored, the 1 is rewritten as a fractional number and the
    // other two stay; with 1, 2.5 and a text, nothing changes.
    bool all_numbers = true;
    bool any_fraction = false;
    for (const ExtraKeys* extra : extras) {
        const std::string* text = extra->find(key);
        if (!text) continue;
        const json::Document doc = parse_extra(*text);
        // Null is compatible with either kind of number, so it neither blocks the widening nor
        // asks for it.
        if (doc.IsNull()) continue;
        if (!doc.IsNumber()) {
            all_numbers = false;
            break;
        }
        if (doc.IsDouble()) any_fraction = true;
    }
    // A key that holds whole numbers alone keeps them whole.
    if (!all_numbers || !any_fraction) return;
    for (ExtraKeys* extra : extras) {
        std::string* text = extra->find(key);
        if (!text) continue;
        const json::Document doc = parse_extra(*text);
        if (doc.IsNumber() && !doc.IsDouble()) *text = format_float_repr(doc.GetDouble());
    }
}

// Makes the records of a list agree on their optional keys, first for the table's AddedKey members
// and then for the unknown keys in `extra`. It needs the complete list at once, because whether a
// record gains a key depends on the other records.
template <class R>
void normalise(std::vector<R>& records, std::span<const Field<R>> fields) {
    for (const auto& field : fields) {
        std::visit(
            [&](auto member) {
                using T = std::decay_t<decltype(std::declval<R&>().*member)>;
                // Just the number and text AddedKey members are filled in; flags, times and plain
                // optionals leave here untouched.
                if constexpr (!std::is_same_v<T, AddedKey<double>> && !std::is_same_v<T, AddedKey<QString>>) {
                    return;
                } else {
                    // If no record has the key, none gets it, so a list written without it stays
                    // without it. If one has it, the others receive it as null.
                    bool any = false;
                    for (const auto& record : records) any = any || (record.*member).present();
                    if (!any) return;
                    for (auto& record : records)
                        if (!(record.*member).present()) record.*member = std::nullopt;
                }
            },
            field.member);
    }

    // Collects the unknown keys in the order they are first met. The pointers in `extras` point
    // into the records, so `records` must not grow or shrink while they are in use.
    std::vector<std::string> order;
    std::vector<ExtraKeys*> extras;
    for (auto& record : records) {
        extras.push_back(&record.extra);
        for (const auto& entry : record.extra)
            if (std::find(order.begin(), order.end(), entry.first) == order.end()) order.push_back(entry.first);
    }
    if (order.empty()) return;
    for (const auto& key : order) widen_whole_numbers(extras, key);
    for (auto& record : records) {
        // Rebuilding gives every record the same keys, inserted in the same order. If one record
        // has a and the next has b and a, both end with a then b, and the first holds b as null.
        ExtraKeys uniform;
        for (const auto& key : order) {
            const std::string* text = record.extra.find(key);
            // `extra` stores JSON text, so the missing value is the word null, which parse_extra
            // turns back into a JSON null on writing.
            uniform.insert_or_assign(key, text ? *text : std::string("null"));
        }
        record.extra = std::move(uniform);
    }
}

}  // namespace

PositionRecord PositionRecord::from_json(const Value& object) {
    return record_from_json<PositionRecord>(object, POSITION_FIELDS);
}
// Covers the times as well as the numbers. An `open_price` of 0 is refused as out of range, and a
// position without `open_time` as an unreadable time.
std::optional<RefusedField> PositionRecord::refused_number(const Value& object) {
    return record_fields::refused_number<PositionRecord>(object, POSITION_FIELDS, POSITION_POSITIVE_KEYS, POSITION_TIMES);
}
std::optional<RefusedField> PositionRecord::refused_time(const Value& object) {
    return record_fields::refused_time<PositionRecord>(object, POSITION_FIELDS, POSITION_TIMES);
}
Value PositionRecord::to_json(Allocator& allocator) const {
    return record_to_json<PositionRecord>(*this, POSITION_FIELDS, allocator);
}

ClosedTradeRecord ClosedTradeRecord::from_json(const Value& object) {
    return record_from_json<ClosedTradeRecord>(object, TRADE_FIELDS);
}
// No key is required to be positive here, so a closed trade with a price or lot of 0 passes; its
// numbers need only be finite and within the magnitude limit.
std::optional<RefusedField> ClosedTradeRecord::refused_number(const Value& object) {
    return record_fields::refused_number<ClosedTradeRecord>(object, TRADE_FIELDS, {}, TRADE_TIMES);
}
std::optional<RefusedField> ClosedTradeRecord::refused_time(const Value& object) {
    return record_fields::refused_time<ClosedTradeRecord>(object, TRADE_FIELDS, TRADE_TIMES);
}
Value ClosedTradeRecord::to_json(Allocator& allocator) const {
    return record_to_json<ClosedTradeRecord>(*this, TRADE_FIELDS, allocator);
}

FundingRecord FundingRecord::from_json(const Value& object) {
    return record_from_json<FundingRecord>(object, FUNDING_FIELDS);
}
// Runs the table's checks first and returns their finding; the sign of `amount` is looked at only
// for an entry that passed them.
std::optional<RefusedField> FundingRecord::refused_number(const Value& object) {
    if (std::optional<RefusedField> field =
            record_fields::refused_number<FundingRecord>(object, FUNDING_FIELDS, {}, FUNDING_TIMES))
        return field;
    // No session books a deposit of nothing or a withdrawal that adds to the balance.
    const Value* type = json::find(object, "type");
    const Value* amount = json::find(object, "amount");
    // Without a text type or with no amount there is no sign rule to apply, so the entry stands.
    if (!type || !type->IsString() || !amount || amount->IsNull()) return std::nullopt;
    double number = 0.0;
    if (amount->IsNumber())
        number = amount->GetDouble();
    else if (!amount->IsString() || !parse_float_strict(text_of(*amount), number))
        return std::nullopt;
    // Upper-casing makes the comparison ignore case. The balance protection type is compared as it
    // is, so it matches only if that constant is itself in upper case.
    const QString kind = json::to_qstring(*type).toUpper();
    const bool adds = kind == QString::fromUtf8(DEPOSIT_RECORD_TYPE).toUpper() ||
                      kind == QLatin1StringView(BALANCE_PROTECTION_TYPE);
    const bool takes = kind == QString::fromUtf8(WITHDRAWAL_RECORD_TYPE).toUpper();
    // A deposit of 0 and a withdrawal of 50 are both refused, while a withdrawal of -50 passes. An
    // entry of some other type passes with either sign.
    if ((adds && number <= 0.0) || (takes && number >= 0.0))
        return RefusedField{"amount", RefusedValue::Why::out_of_range};
    return std::nullopt;
}
std::optional<RefusedField> FundingRecord::refused_time(const Value& object) {
    return record_fields::refused_time<FundingRecord>(object, FUNDING_FIELDS, FUNDING_TIMES);
}
Value FundingRecord::to_json(Allocator& allocator) const {
    return record_to_json<FundingRecord>(*this, FUNDING_FIELDS, allocator);
}

// A longer text is cut to 40 UTF-16 units plus an ellipsis, so the result never exceeds 41.
QString refused_value_text(const QString& stored) {
    constexpr qsizetype SHOWN_CHARS = 40;
    return stored.size() <= SHOWN_CHARS ? stored : stored.left(SHOWN_CHARS) + QChar(0x2026);
}

// Works on the value's JSON form, so a stored string shows its quotes and they count towards the
// limit.
QString refused_value_text(const Value& value) { return refused_value_text(QString::fromStdString(extra_text(value))); }

namespace {

// The refused key of the record at `index` of the list, as a restore names it; the stored text is
// empty where the record lacks the key.
RefusedValue refused_record(const Value& record, const QString& list_name, rapidjson::SizeType index,
                            const RefusedField& field) {
    // The position is shown counting from 1: index 2 of a list named "trades" with a bad `profit`
    // gives "trades[3].profit". A null pointer here means a required time that the record lacks.
    const Value* stored = json::find(record, field.key);
    return {QStringLiteral("%1[%2].%3").arg(list_name).arg(index + 1).arg(QString::fromStdString(field.key)), field.why,
            stored ? refused_value_text(*stored) : QString()};
}

}  // namespace

// Stops at the first refusal, so it suits a yes-or-no decision about the whole list. A value that
// is no array yields no refusal here; list_from_json is what rejects it.
std::optional<RefusedValue> first_refused_record(const Value& list, const QString& list_name,
                                                 RefusedNumberCheck refused_number) {
    if (!list.IsArray()) return std::nullopt;
    for (rapidjson::SizeType i = 0; i < list.Size(); ++i)
        if (const std::optional<RefusedField> field = refused_number(list[i]))
            return refused_record(list[i], list_name, i, *field);
    return std::nullopt;
}

// Copies the accepted records in their order and reports the rest. Refusals are appended to
// `refused`, so one vector can collect them over several lists. If the second of three records is
// refused, two are kept and the report names position 2 of the original list.
Value finite_records(const Value& list, const QString& list_name, RefusedNumberCheck refused_number,
                     Allocator& allocator, std::vector<RefusedValue>& refused) {
    // A value that is no array is handed back as a copy, leaving its rejection to the strict
    // reader.
    if (!list.IsArray()) return Value(list, allocator);
    Value kept(rapidjson::kArrayType);
    for (rapidjson::SizeType i = 0; i < list.Size(); ++i) {
        if (const std::optional<RefusedField> field = refused_number(list[i])) {
            refused.push_back(refused_record(list[i], list_name, i, *field));
            continue;
        }
        kept.PushBack(Value(list[i], allocator), allocator);
    }
    return kept;
}

namespace {

// A key absent from both records counts as equal, one absent from a single record does not.
// Numbers are compared as doubles, so 100 and 100.0 agree, while a NaN equals nothing, not even
// another NaN.
bool same_value(const Value* a, const Value* b) {
    if (!a || !b) return !a && !b;
    if (a->IsNumber() && b->IsNumber()) return a->GetDouble() == b->GetDouble();
    return *a == *b;
}

// Whether `sound` is the record `stored` stands for, its key `refused_key` left out.
bool same_record(const Value& stored, const Value& sound, RecordMatch match, std::string_view refused_key) {
    if (!stored.IsObject() || !sound.IsObject()) return false;
    switch (match) {
        case RecordMatch::trade_id: {
            const Value* a = json::find(stored, "trade_id");
            const Value* b = json::find(sound, "trade_id");
            // An empty id identifies nothing, so two records with empty ids never match.
            return a && b && a->IsString() && a->GetStringLength() > 0 && *a == *b;
        }
        // A refused key cannot be compared, since its stored value is the bad one. With `amount`
        // refused, `type` and `real_time` alone decide; differences in other keys, such as
        // `balance_after`, are ignored.
        case RecordMatch::funding_entry:
            for (std::string_view key : {std::string_view("type"), std::string_view("amount"), std::string_view("real_time")})
                if (key != refused_key && !same_value(json::find(stored, key), json::find(sound, key))) return false;
            return true;
        case RecordMatch::all_keys:
            // Equal counts plus every stored key being found means that neither record has a key
            // the other lacks. The refused key must still exist in `sound`, only its value may
            // differ.
            if (stored.MemberCount() != sound.MemberCount()) return false;
            for (auto it = stored.MemberBegin(); it != stored.MemberEnd(); ++it) {
                const std::string_view key(it->name.GetString(), it->name.GetStringLength());
                const Value* other = json::find(sound, key);
                if (!other || (key != refused_key && !same_value(&it->value, other))) return false;
            }
            return true;
    }
    return false;
}

}  // namespace

// Like finite_records, but a refused record is replaced, at its own place, by its match from
// `other` if there is one. With a good A and a bad B in the list and both good in `other`, A pairs
// with its twin, B is taken from `other`, and the report has one entry carrying `other_file`.
Value stood_in_records(const Value& list, const QString& list_name, RefusedNumberCheck refused_number,
                       RecordMatch match, const Value* other, const QString& other_file, Allocator& allocator,
                       std::vector<RefusedValue>& refused) {
    if (!list.IsArray()) return Value(list, allocator);
    const bool has_other = other && other->IsArray();
    // A true entry means that record of `other` is not available. Without a usable `other` the
    // vector stays empty, so the search loop further down never runs and never touches the
    // pointer.
    std::vector<bool> used(has_other ? other->Size() : 0, false);
    if (has_other) {
        // What the list holds sound already is no stand-in.
        for (rapidjson::SizeType i = 0; i < other->Size(); ++i)
            used[i] = bool(refused_number((*other)[i]));
        // Each sound record claims at most one twin, so two identical entries claim two. Without
        // this step a refused record could match an entry already in the list, which would then
        // appear twice.
        for (const Value& record : list.GetArray()) {
            if (refused_number(record)) continue;
            for (rapidjson::SizeType i = 0; i < other->Size(); ++i) {
                if (used[i] || !same_record(record, (*other)[i], match, {})) continue;
                used[i] = true;
                break;
            }
        }
    }
    Value kept(rapidjson::kArrayType);
    for (rapidjson::SizeType i = 0; i < list.Size(); ++i) {
        const std::optional<RefusedField> field = refused_number(list[i]);
        if (!field) {
            kept.PushBack(Value(list[i], allocator), allocator);
            continue;
        }
        RefusedValue value = refused_record(list[i], list_name, i, *field);
        // Takes the first free match and marks it used, so that no record of `other` stands in for
        // two refused ones.
        for (rapidjson::SizeType j = 0; j < used.size(); ++j) {
            if (used[j] || !same_record(list[i], (*other)[j], match, field->key)) continue;
            used[j] = true;
            kept.PushBack(Value((*other)[j], allocator), allocator);
            value.stood_in_from = other_file;
            break;
        }
        // The refusal is reported whether or not a replacement was found; an unset `stood_in_from`
        // tells that the record was left out.
        refused.push_back(std::move(value));
    }
    return kept;
}

std::optional<size_t> account_figure_index(std::string_view key) {
    for (size_t i = 0; i < ACCOUNT_FIGURE_KEYS.size(); ++i)
        if (key == ACCOUNT_FIGURE_KEYS[i]) return i;
    return std::nullopt;
}

// Zero is accepted for every figure. Only the two totals refuse a negative value; -5 under another
// key passes.
std::optional<RefusedValue::Why> refused_account_figure(std::string_view key, double figure) {
    if (!std::isfinite(figure)) return RefusedValue::Why::not_finite;
    if (std::fabs(figure) > MAX_KEPT_MAGNITUDE) return RefusedValue::Why::out_of_range;
    if ((key == "total_deposited" || key == "total_withdrawn") && figure < 0.0) return RefusedValue::Why::out_of_range;
    return std::nullopt;
}

// Throws tessaro::Error on a list of the wrong shape, but an unusable value inside a record just
// becomes null, so run the refusal checks on the JSON before this.
std::vector<PositionRecord> positions_from_json(const Value& list) {
    return list_from_json<PositionRecord>(list, POSITION_FIELDS);
}
std::vector<ClosedTradeRecord> trades_from_json(const Value& list) {
    return list_from_json<ClosedTradeRecord>(list, TRADE_FIELDS);
}
std::vector<FundingRecord> funding_from_json(const Value& list) {
    return list_from_json<FundingRecord>(list, FUNDING_FIELDS);
}

Value to_json(const std::vector<PositionRecord>& records, Allocator& allocator) {
    return list_to_json<PositionRecord>(records, POSITION_FIELDS, allocator);
}
Value to_json(const std::vector<ClosedTradeRecord>& records, Allocator& allocator) {
    return list_to_json<ClosedTradeRecord>(records, TRADE_FIELDS, allocator);
}
Value to_json(const std::vector<FundingRecord>& records, Allocator& allocator) {
    return list_to_json<FundingRecord>(records, FUNDING_FIELDS, allocator);
}

// Changes the records in place; an empty list is left as it is.
void normalise_records(std::vector<ClosedTradeRecord>& records) {
    normalise<ClosedTradeRecord>(records, TRADE_FIELDS);
}
void normalise_records(std::vector<FundingRecord>& records) { normalise<FundingRecord>(records, FUNDING_FIELDS); }

}  // namespace tessaro
