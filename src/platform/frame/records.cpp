/*
 * Converts between row-wise records and column-wise frames. Without a schema, a first pass over
 * the records infers one, widening a column's type with each value met, and the result goes to the
 * overload that takes a schema. That overload gathers pointers to each column's values and hands
 * them to build_column, which takes matching kinds over directly and sends the others through a
 * one-row column and cast. The way back copies a frame out cell by cell.
 */
#include "platform/frame/records.h"

#include "platform/base/error.h"
#include "platform/frame/cast.h"
#include "platform/frame/combine.h"

#include <unordered_map>

namespace tessaro::frame {

namespace {

// The type a value carries by itself (integers as Int64, floats as Float64).
DataType natural_type(const Scalar& s) {
    if (s.is_null()) return DataType::null_type();
    if (std::holds_alternative<bool>(s.value)) return DataType::boolean();
    if (std::holds_alternative<std::string>(s.value)) return DataType::text();
    // A double tagged with a float type keeps that type; under another tag it counts as Float64.
    if (std::holds_alternative<double>(s.value)) return s.type.is_float() ? s.type : DataType::float64();
    // int64 payload: a time count keeps its type, every other whole number is Int64.
    if (s.type.id == TypeId::Datetime || s.type.id == TypeId::Date || s.type.is_integer()) return s.type;
    return DataType::int64();
}

// A one-row column holding the value in its own type.
Column single_value_column(const std::string& name, const Scalar& s) {
    // Expects a non-null value; build_column skips nulls before calling. A Float32 or Int32 value
    // lands in the wider Float64 or Int64 column, so the column's type can differ from nat.
    const DataType nat = natural_type(s);
    if (const auto* t = std::get_if<std::string>(&s.value)) return Column::from_text(name, {*t});
    if (const auto* b = std::get_if<bool>(&s.value)) return Column::from_bool(name, {uint8_t(*b)});
    if (const auto* d = std::get_if<double>(&s.value)) return Column::from_float64(name, {*d});
    const int64_t v = std::get<int64_t>(s.value);
    if (nat.id == TypeId::Datetime) return Column::from_datetime(name, {v}, nat.unit, nat.time_zone);
    if (nat.id == TypeId::Date) return Column::from_date(name, {int32_t(v)});
    return Column::from_int64(name, {v});
}

// One column of `type` from one value per row (absent pointers are nulls), each value converted
// non-strictly.
Column build_column(const std::string& name, const DataType& type, const std::vector<const Scalar*>& values) {
    const auto n = values.size();
    std::vector<bool> valid(n, false);
    switch (type.id) {
        case TypeId::Null: return Column::nulls(name, type, int64_t(n));
        case TypeId::Text: {
            std::vector<std::optional<std::string>> out(n);
            for (size_t i = 0; i < n; ++i) {
                const Scalar* s = values[i];
                if (!s || s->is_null()) continue;
                if (const auto* t = std::get_if<std::string>(&s->value)) {
                    out[i] = *t;
                    continue;
                }
                const Column t = cast(single_value_column(name, *s), DataType::text());
                if (t.is_valid(0)) out[i] = std::string(t.text(0));
            }
            return Column::from_optional_text(name, out);
        }
        default: break;
    }
    // Numbers, booleans and times: collect as double or int64, then cast to the column type.
    const bool want_float = type.is_float();
    // Only the vector of the chosen kind gets n slots. Rows skipped below stay 0 there, with valid
    // left false.
    std::vector<double> f(want_float ? n : 0);
    std::vector<int64_t> iv(want_float ? 0 : n);
    for (size_t i = 0; i < n; ++i) {
        const Scalar* s = values[i];
        if (!s || s->is_null()) continue;
        const DataType nat = natural_type(*s);
        // Kinds that fit the target are copied without a cast. An Int64 value for an Int32 column
        // does not match and goes through cast below rather than being narrowed here.
        if (nat == type || (want_float && (nat.is_numeric() || nat.id == TypeId::Bool)) ||
            (type.id == TypeId::Int64 && (nat.is_integer() || nat.id == TypeId::Bool))) {
            if (want_float) f[i] = s->as_double();
            else if (const auto* b = std::get_if<bool>(&s->value)) iv[i] = *b;
            else if (const auto* d = std::get_if<double>(&s->value)) iv[i] = int64_t(*d);
            else iv[i] = std::get<int64_t>(s->value);
            valid[i] = true;
            continue;
        }
        // A value of another kind: cast its one-value column, null where that fails.
        const Column single = single_value_column(name, *s);
        // A pair of types with no conversion leaves the row null, without cast being called.
        if (!can_cast(single.type(), type)) continue;
        const Column converted = cast(single, type);
        if (converted.is_null(0)) continue;
        if (want_float) f[i] = converted.as_double(0);
        else iv[i] = converted.get(0).as_int64();
        valid[i] = true;
    }
    if (want_float) {
        const Column c = Column::from_float64(name, std::move(f), valid);
        // Float32 columns are gathered as doubles too and narrowed by a single cast of the whole
        // column.
        return type.id == TypeId::Float64 ? c : cast(c, type);
    }
    switch (type.id) {
        case TypeId::Bool: {
            std::vector<uint8_t> b(iv.begin(), iv.end());
            return Column::from_bool(name, std::move(b), valid);
        }
        case TypeId::Int32: {
            // This copy narrows without a range check; it relies on the values being Int32 already
            // or having passed the cast to Int32 above.
            std::vector<int32_t> v(iv.begin(), iv.end());
            return Column::from_int32(name, std::move(v), valid);
        }
        case TypeId::Date: {
            std::vector<int32_t> v(iv.begin(), iv.end());
            return Column::from_date(name, std::move(v), valid);
        }
        case TypeId::Datetime: return Column::from_datetime(name, std::move(iv), type.unit, type.time_zone, valid);
        default: return Column::from_int64(name, std::move(iv), valid);
    }
}

}  // namespace

FramePtr from_records(const std::vector<Record>& records, const Schema& schema) {
    std::vector<Column> cols;
    cols.reserve(schema.size());
    for (const auto& field : schema) {
        // Pointers into records, so gathering copies no value. A row whose record lacks the key
        // keeps nullptr, which build_column reads as null.
        std::vector<const Scalar*> values(records.size(), nullptr);
        for (size_t r = 0; r < records.size(); ++r)
            for (const auto& [key, value] : records[r])
                if (key == field.name) values[r] = &value;  // a repeated key: the last one counts
        cols.push_back(build_column(field.name, field.type, values));
    }
    return Frame::make(std::move(cols));
}

FramePtr from_records(const std::vector<Record>& records) {
    Schema schema;
    std::unordered_map<std::string, size_t> index;
    for (const auto& record : records) {
        for (const auto& [key, value] : record) {
            // emplace leaves an existing entry alone, so it->second is the position given at the
            // key's first appearance.
            auto [it, inserted] = index.emplace(key, schema.size());
            if (inserted) schema.push_back({key, DataType::null_type()});
            // Taken after push_back, which may move the elements. A key repeated within a record
            // widens the type with both values, although only the last one is stored.
            DataType& type = schema[it->second].type;
            const auto widened = supertype(type, natural_type(value));
            // Values that mix no other way are kept as text.
            type = widened ? *widened : DataType::text();
        }
    }
    return from_records(records, schema);
}

std::vector<Record> to_records(const Frame& frame) {
    std::vector<Record> out(size_t(frame.height()));
    for (auto& r : out) r.reserve(frame.width());
    // Goes column by column; each pass appends one pair to every record, which puts the keys in
    // column order.
    for (const auto& c : frame.columns())
        for (int64_t i = 0; i < frame.height(); ++i) out[size_t(i)].emplace_back(c.name(), c.get(i));
    return out;
}

}  // namespace tessaro::frame
