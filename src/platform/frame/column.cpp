/*
 * Builds typed columns and reads, slices, gathers and converts them. The factories end in make or
 * from_text_data, which move the values into a shared buffer, point _base at it and hand the null
 * flags to set_validity_from_flags; an all-null column of the Null type is the exception and has
 * no buffer. Renaming, slicing and reinterpreting copy just the column header and share the
 * buffer, so row i of a column lies at _offset + i, in the values and in the validity bitmap
 * alike. take, and filter through it, copy the chosen rows into new columns.
 */
#include "platform/frame/column.h"

#include "platform/base/error.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace tessaro::frame {

namespace detail {

void throw_type_mismatch(const std::string& column, const DataType& type, const char*) {
    throw Error("Cột " + column + " có kiểu " + type.to_string() + ", không đọc được theo kiểu này");
}

// Counts set bits, which mark valid rows, and subtracts them from the length. With offset 5 and
// length 80, bits 5 to 7 are read singly, then one 64-bit word, then one byte, then the last 5
// bits singly.
int64_t count_nulls(const Bitmap& bits, int64_t offset, int64_t length) {
    int64_t valid = 0;
    int64_t i = 0;
    // Whole words, then whole bytes when aligned, bit by bit at the edges.
    while (i < length && ((offset + i) & 7) != 0) {
        valid += bitmap_get(bits, offset + i);
        ++i;
    }
    while (i + 64 <= length) {
        uint64_t word = 0;
        // memcpy, because the address is aligned to a byte but not necessarily to eight. The byte
        // order does not matter to a bit count.
        std::memcpy(&word, bits.data() + ((offset + i) >> 3), sizeof word);
        valid += std::popcount(word);
        i += 64;
    }
    while (i + 8 <= length) {
        valid += std::popcount(unsigned(bits[size_t((offset + i) >> 3)]));
        i += 8;
    }
    // A whole byte here would also count bits that belong to rows past the range.
    while (i < length) {
        valid += bitmap_get(bits, offset + i);
        ++i;
    }
    return length - valid;
}

}  // namespace detail

// Null and text give NaN. An int64 beyond 2^53 in magnitude may be rounded.
double Scalar::as_double() const {
    if (auto b = std::get_if<bool>(&value)) return *b ? 1.0 : 0.0;
    if (auto i = std::get_if<int64_t>(&value)) return double(*i);
    if (auto d = std::get_if<double>(&value)) return *d;
    return std::numeric_limits<double>::quiet_NaN();
}

// Doubles are not truncated: they throw, as null and text do.
int64_t Scalar::as_int64() const {
    if (auto b = std::get_if<bool>(&value)) return *b ? 1 : 0;
    if (auto i = std::get_if<int64_t>(&value)) return *i;
    throw Error("Giá trị không phải số nguyên (" + type.to_string() + ")");
}

// `which` numbers the element type of the buffer: 0 for uint8_t, 1 for int32_t, 2 for int64_t, 3
// for float, 4 for double. Date shares 1 with Int32 and Datetime shares 2 with Int64. Text and
// Null match no number, as neither is a flat array of values.
bool Column::physical_matches(TypeId id, int which) {
    switch (id) {
        case TypeId::Bool: return which == 0;
        case TypeId::Int32:
        case TypeId::Date: return which == 1;
        case TypeId::Int64:
        case TypeId::Datetime: return which == 2;
        case TypeId::Float32: return which == 3;
        case TypeId::Float64: return which == 4;
        case TypeId::Null:
        case TypeId::Text: return false;
    }
    return false;
}

// An empty vector means that no row is null. Bit i is written for row i with no shift, so this
// suits a freshly built column that starts at the beginning of its buffer, with _length already
// set.
void Column::set_validity_from_flags(const std::vector<bool>& valid) {
    if (valid.empty()) return;
    if (int64_t(valid.size()) != _length) throw Error("Cột " + _name + ": số cờ hợp lệ khác số giá trị");
    auto bits = std::make_shared<Bitmap>(bitmap_all(_length, false));
    int64_t nulls = 0;
    for (int64_t i = 0; i < _length; ++i) {
        if (valid[size_t(i)])
            bitmap_set(*bits, i, true);
        else
            ++nulls;
    }
    _null_count = nulls;
    // The bitmap is dropped when every flag was true, so a full vector of true flags gives the
    // same column as an empty one.
    if (nulls > 0) _validity = std::move(bits);
}

template <class T>
Column Column::make(std::string name, DataType type, std::vector<T> values, const std::vector<bool>& valid) {
    // Checked before the loop below, which indexes the values by the position of each flag.
    if (!valid.empty() && valid.size() != values.size())
        throw Error("Cột " + name + ": số cờ hợp lệ khác số giá trị");
    // Null slots hold NaN (floats) or zero, whatever the caller put there.
    for (size_t i = 0; i < valid.size(); ++i) {
        if (!valid[i]) {
            if constexpr (std::is_floating_point_v<T>)
                values[i] = std::numeric_limits<T>::quiet_NaN();
            else
                values[i] = T{};
        }
    }
    auto buffer = std::make_shared<const std::vector<T>>(std::move(values));
    Column c;
    c._name = std::move(name);
    c._type = std::move(type);
    c._length = int64_t(buffer->size());
    // Both the length and the raw pointer must be taken before the next line moves the shared
    // pointer away. The vector itself stays where it is, so _base remains good for as long as
    // _buffer holds it.
    c._base = buffer->data();
    c._buffer = std::move(buffer);
    c.set_validity_from_flags(valid);
    return c;
}

Column Column::from_bool(std::string name, std::vector<uint8_t> values, const std::vector<bool>& valid) {
    // Any nonzero byte becomes 1, so 7 is stored as 1.
    for (auto& v : values) v = v ? 1 : 0;
    return make(std::move(name), DataType::boolean(), std::move(values), valid);
}
Column Column::from_int32(std::string name, std::vector<int32_t> values, const std::vector<bool>& valid) {
    return make(std::move(name), DataType::int32(), std::move(values), valid);
}
Column Column::from_int64(std::string name, std::vector<int64_t> values, const std::vector<bool>& valid) {
    return make(std::move(name), DataType::int64(), std::move(values), valid);
}
Column Column::from_float32(std::string name, std::vector<float> values, const std::vector<bool>& valid) {
    return make(std::move(name), DataType::float32(), std::move(values), valid);
}
Column Column::from_float64(std::string name, std::vector<double> values, const std::vector<bool>& valid) {
    return make(std::move(name), DataType::float64(), std::move(values), valid);
}
// The values are taken as counts of `unit` already; nothing is rescaled.
Column Column::from_datetime(std::string name, std::vector<int64_t> values, TimeUnit unit, std::string zone,
                             const std::vector<bool>& valid) {
    return make(std::move(name), DataType::datetime(unit, std::move(zone)), std::move(values), valid);
}
Column Column::from_date(std::string name, std::vector<int32_t> days, const std::vector<bool>& valid) {
    return make(std::move(name), DataType::date(), std::move(days), valid);
}

Column Column::from_text_data(std::string name, TextData data, const std::vector<bool>& valid) {
    // Offsets need one entry more than there are rows, so even an empty column gets its leading 0.
    // Offsets 0, 3, 3, 7 describe three rows.
    if (data.offsets.empty()) data.offsets.push_back(0);
    const int64_t n = int64_t(data.offsets.size()) - 1;
    if (!valid.empty() && int64_t(valid.size()) != n) throw Error("Cột " + name + ": số cờ hợp lệ khác số giá trị");
    auto buffer = std::make_shared<const TextData>(std::move(data));
    Column c;
    c._name = std::move(name);
    c._type = DataType::text();
    c._length = n;
    // For text, _base points at the TextData object and not at the characters, so text accessors
    // must cast it differently from the numeric ones.
    c._base = buffer.get();
    c._buffer = std::move(buffer);
    c.set_validity_from_flags(valid);
    return c;
}

Column Column::from_text(std::string name, const std::vector<std::string>& values, const std::vector<bool>& valid) {
    TextData data;
    data.offsets.reserve(values.size() + 1);
    for (size_t i = 0; i < values.size(); ++i) data.append(valid.empty() || valid[i] ? values[i] : std::string());
    return from_text_data(std::move(name), std::move(data), valid);
}

Column Column::from_optional_text(std::string name, const std::vector<std::optional<std::string>>& values) {
    TextData data;
    std::vector<bool> valid(values.size(), true);
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i])
            data.append(*values[i]);
        else {
            // A null still takes an entry, since the row count is derived from the offsets.
            data.append({});
            valid[i] = false;
        }
    }
    return from_text_data(std::move(name), std::move(data), valid);
}

Column Column::from_optional_float64(std::string name, const std::vector<std::optional<double>>& values) {
    // Absent rows stay 0.0 here; make turns them into NaN through the flags.
    std::vector<double> data(values.size());
    std::vector<bool> valid(values.size(), true);
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i])
            data[i] = *values[i];
        else
            valid[i] = false;
    }
    return from_float64(std::move(name), std::move(data), valid);
}

Column Column::nulls(std::string name, const DataType& type, int64_t length) {
    std::vector<bool> valid(size_t(length), false);
    switch (type.id) {
        case TypeId::Bool: return make(std::move(name), type, std::vector<uint8_t>(size_t(length)), valid);
        case TypeId::Int32:
        case TypeId::Date: return make(std::move(name), type, std::vector<int32_t>(size_t(length)), valid);
        case TypeId::Int64:
        case TypeId::Datetime: return make(std::move(name), type, std::vector<int64_t>(size_t(length)), valid);
        case TypeId::Float32: return make(std::move(name), type, std::vector<float>(size_t(length)), valid);
        case TypeId::Float64: return make(std::move(name), type, std::vector<double>(size_t(length)), valid);
        case TypeId::Text: {
            TextData data;
            // Equal offsets make each row an empty range: three rows give 0, 0, 0, 0.
            data.offsets.assign(size_t(length) + 1, 0);
            return from_text_data(std::move(name), std::move(data), valid);
        }
        // No values are stored, so _base must not be read for this type. Its rows are known by the
        // length and the bitmap alone.
        case TypeId::Null: {
            Column c;
            c._name = std::move(name);
            c._type = type;
            c._length = length;
            c._null_count = length;
            c._validity = std::make_shared<const Bitmap>(bitmap_all(length, false));
            return c;
        }
    }
    return {};
}

// The view points into the column's buffer and must not outlive it. With offsets 0, 3, 3, 7, row 1
// is empty and row 2 covers bytes 3 to 6. The index is not range-checked here, unlike in get.
std::string_view Column::text(int64_t i) const {
    if (_type.id != TypeId::Text) detail::throw_type_mismatch(_name, _type, "text");
    const auto* data = static_cast<const TextData*>(_base);
    const int64_t begin = data->offsets[size_t(_offset + i)];
    const int64_t end = data->offsets[size_t(_offset + i + 1)];
    return std::string_view(data->bytes).substr(size_t(begin), size_t(end - begin));
}

// The difference of two offsets counts just the bytes of this slice, not of the whole shared
// buffer.
int64_t Column::text_bytes() const {
    if (_type.id != TypeId::Text || _length == 0) return 0;
    const auto* data = static_cast<const TextData*>(_base);
    return data->offsets[size_t(_offset + _length)] - data->offsets[size_t(_offset)];
}

double Column::as_double(int64_t i) const {
    // Must come first: null integer slots hold zero and would otherwise read as a real 0.0.
    if (is_null(i)) return std::numeric_limits<double>::quiet_NaN();
    switch (_type.id) {
        case TypeId::Bool: return static_cast<const uint8_t*>(_base)[_offset + i] ? 1.0 : 0.0;
        case TypeId::Int32:
        case TypeId::Date: return double(static_cast<const int32_t*>(_base)[_offset + i]);
        case TypeId::Int64:
        case TypeId::Datetime: return double(static_cast<const int64_t*>(_base)[_offset + i]);
        case TypeId::Float32: return double(static_cast<const float*>(_base)[_offset + i]);
        case TypeId::Float64: return static_cast<const double*>(_base)[_offset + i];
        case TypeId::Null:
        case TypeId::Text: return std::numeric_limits<double>::quiet_NaN();
    }
    return std::numeric_limits<double>::quiet_NaN();
}

// Values are widened to bool, int64_t, double or string, while the scalar keeps the column's exact
// type. A null row returns with the monostate set here, but an index out of range throws.
Scalar Column::get(int64_t i) const {
    Scalar s{_type, std::monostate{}};
    if (i < 0 || i >= _length) throw Error("Chỉ số " + std::to_string(i) + " ngoài cột " + _name);
    if (is_null(i)) return s;
    switch (_type.id) {
        case TypeId::Bool: s.value = static_cast<const uint8_t*>(_base)[_offset + i] != 0; break;
        case TypeId::Int32:
        case TypeId::Date: s.value = int64_t(static_cast<const int32_t*>(_base)[_offset + i]); break;
        case TypeId::Int64:
        case TypeId::Datetime: s.value = static_cast<const int64_t*>(_base)[_offset + i]; break;
        case TypeId::Float32: s.value = double(static_cast<const float*>(_base)[_offset + i]); break;
        case TypeId::Float64: s.value = static_cast<const double*>(_base)[_offset + i]; break;
        case TypeId::Text: s.value = std::string(text(i)); break;
        case TypeId::Null: break;
    }
    return s;
}

Column Column::renamed(std::string name) const {
    Column c = *this;
    c._name = std::move(name);
    return c;
}

// Relabels the type without touching a value, so changing the unit of a date-time column this way
// changes what its counts mean. For a real conversion the values must be cast.
Column Column::reinterpreted(DataType type) const {
    auto physical = [](TypeId id) {
        switch (id) {
            case TypeId::Int32:
            case TypeId::Date: return 1;
            case TypeId::Int64:
            case TypeId::Datetime: return 2;
            // Types outside the two pairs above get a number of their own, so they match only
            // themselves.
            default: return int(id) + 10;
        }
    };
    if (physical(type.id) != physical(_type.id))
        throw Error("Cột " + _name + " có kiểu " + _type.to_string() + ", không đọc được như " + type.to_string());
    Column c = *this;
    c._type = std::move(type);
    return c;
}

// Out-of-range bounds are clamped rather than refused, and a negative length means up to the end.
// On 10 rows, slice(8, 5) gives rows 8 and 9.
Column Column::slice(int64_t offset, int64_t length) const {
    if (offset < 0) offset = 0;
    if (offset > _length) offset = _length;
    if (length < 0 || offset + length > _length) length = _length - offset;
    Column c = *this;
    // Adds to the present offset, so a slice of a slice still addresses the original buffer.
    c._offset = _offset + offset;
    c._length = length;
    if (_validity) {
        // The nulls must be counted again, because the source's count covers rows that the slice
        // may have left out.
        c._null_count = detail::count_nulls(*_validity, c._offset, length);
        if (c._null_count == 0) c._validity.reset();
    }
    return c;
}

namespace {

// `contiguous`: the indices are one run of consecutive rows (what a time filter of ordered rows
// keeps), copied as a block.
template <class T>
Column gather(const Column& src, std::span<const int64_t> indices, std::string name, const DataType& type,
              bool contiguous) {
    auto values = src.values<T>();
    std::shared_ptr<std::vector<T>> out;
    // The check for emptiness is needed because take reports an empty list as contiguous, and
    // front() needs an element.
    if (contiguous && !indices.empty()) {
        // Indices 5, 6, 7 become the block of 3 values that starts at 5.
        const auto run = values.subspan(size_t(indices.front()), indices.size());
        out = std::make_shared<std::vector<T>>(run.begin(), run.end());
    } else {
        out = std::make_shared<std::vector<T>>(indices.size());
        for (size_t k = 0; k < indices.size(); ++k) (*out)[k] = values[size_t(indices[k])];
    }
    std::shared_ptr<Bitmap> bits;
    if (src.null_count() > 0) {
        bits = std::make_shared<Bitmap>(bitmap_all(int64_t(indices.size()), false));
        for (size_t k = 0; k < indices.size(); ++k)
            if (src.is_valid(indices[k])) bitmap_set(*bits, int64_t(k), true);
    }
    return Column::from_buffer<T>(std::move(name), type, std::move(out), std::move(bits));
}

}  // namespace

// Rows come out in the order of the indices, and repeats are allowed. All indices are checked
// before any row is copied, since gather reads without checks.
Column Column::take(std::span<const int64_t> indices) const {
    bool contiguous = true;
    for (size_t k = 0; k < indices.size(); ++k) {
        const int64_t idx = indices[k];
        if (idx < 0 || idx >= _length) throw Error("Chỉ số " + std::to_string(idx) + " ngoài cột " + _name);
        // For 5, 6, 8 the third index is compared with 5 + 2 = 7, which ends the run.
        contiguous = contiguous && idx == indices[0] + int64_t(k);
    }
    switch (_type.id) {
        case TypeId::Bool: return gather<uint8_t>(*this, indices, _name, _type, contiguous);
        case TypeId::Int32:
        case TypeId::Date: return gather<int32_t>(*this, indices, _name, _type, contiguous);
        case TypeId::Int64:
        case TypeId::Datetime: return gather<int64_t>(*this, indices, _name, _type, contiguous);
        case TypeId::Float32: return gather<float>(*this, indices, _name, _type, contiguous);
        case TypeId::Float64: return gather<double>(*this, indices, _name, _type, contiguous);
        case TypeId::Text: {
            TextData data;
            data.offsets.reserve(indices.size() + 1);
            std::vector<bool> valid;
            // Left empty when the source has no nulls, which from_text_data reads as all valid.
            if (_null_count > 0) valid.assign(indices.size(), true);
            for (size_t k = 0; k < indices.size(); ++k) {
                data.append(text(indices[k]));
                if (_null_count > 0 && is_null(indices[k])) valid[k] = false;
            }
            return from_text_data(_name, std::move(data), valid);
        }
        case TypeId::Null: return nulls(_name, _type, int64_t(indices.size()));
    }
    return {};
}

// Any nonzero mask byte keeps its row. Indices are collected in ascending order, so one solid
// block of kept rows takes the block copy in gather.
Column Column::filter(std::span<const uint8_t> mask) const {
    if (int64_t(mask.size()) != _length) throw Error("Cột " + _name + ": mặt nạ lọc khác độ dài");
    std::vector<int64_t> indices;
    indices.reserve(size_t(_length));
    for (int64_t i = 0; i < _length; ++i)
        if (mask[size_t(i)]) indices.push_back(i);
    // When every row is kept, the result shares the buffer instead of copying it.
    if (int64_t(indices.size()) == _length) return *this;
    return take(indices);
}

Column Column::to_float64() const {
    if (_type.id == TypeId::Float64) return *this;
    std::vector<double> out(static_cast<size_t>(_length));
    // Null rows become NaN, the same filler that make uses. Text is not parsed: its non-null
    // values also become NaN, yet stay marked valid.
    for (int64_t i = 0; i < _length; ++i) out[size_t(i)] = as_double(i);
    auto buffer = std::make_shared<const std::vector<double>>(std::move(out));
    std::shared_ptr<Bitmap> bits;
    // The bitmap is rebuilt rather than shared, because the new buffer starts at row 0 while the
    // source's bits may be shifted by _offset.
    if (_null_count > 0) {
        bits = std::make_shared<Bitmap>(bitmap_all(_length, false));
        for (int64_t i = 0; i < _length; ++i)
            if (is_valid(i)) bitmap_set(*bits, i, true);
    }
    return from_buffer<double>(_name, DataType::float64(), buffer, bits);
}

}  // namespace tessaro::frame
