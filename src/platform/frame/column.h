#pragma once
// One named, typed, immutable column of a frame. Values live in a shared buffer (slices and
// renamed copies share it); nulls are marked in a validity bitmap. Float columns hold NaN in
// their null slots, integer and date-time columns hold 0, so a float buffer can be handed out
// as an array with nulls as NaN without copying.

#include "platform/frame/data_type.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tessaro::frame {

// Text values of a column: offsets (one more than values) into one byte string of UTF-8.
struct TextData {
    std::vector<int64_t> offsets{0};
    std::string bytes;
    void append(std::string_view value) {
        bytes.append(value);
        offsets.push_back(int64_t(bytes.size()));
    }
};

// Bit i (least significant first) set: value i is valid.
using Bitmap = std::vector<uint8_t>;

// A read-only view of a column's values that keeps their buffer alive.
template <class T>
struct SharedArray {
    std::shared_ptr<const void> owner;
    const T* data = nullptr;
    int64_t size = 0;
    std::span<const T> span() const { return {data, size_t(size)}; }
    const T& operator[](int64_t i) const { return data[i]; }
    bool empty() const { return size == 0; }
};

// One value of a column, for aggregates and single-cell reads.
struct Scalar {
    DataType type;
    std::variant<std::monostate, bool, int64_t, double, std::string> value;

    bool is_null() const { return std::holds_alternative<std::monostate>(value); }
    // Numbers, booleans and time counts as double; null and text as NaN.
    double as_double() const;
    // Whole numbers, booleans and time counts; fails with tessaro::Error otherwise.
    int64_t as_int64() const;
    bool operator==(const Scalar& other) const { return type == other.type && value == other.value; }
};

class Column {
public:
    Column() = default;

    // The validity argument is one flag per value (true: valid); empty means all valid.
    static Column from_bool(std::string name, std::vector<uint8_t> values, const std::vector<bool>& valid = {});
    static Column from_int32(std::string name, std::vector<int32_t> values, const std::vector<bool>& valid = {});
    static Column from_int64(std::string name, std::vector<int64_t> values, const std::vector<bool>& valid = {});
    static Column from_float32(std::string name, std::vector<float> values, const std::vector<bool>& valid = {});
    static Column from_float64(std::string name, std::vector<double> values, const std::vector<bool>& valid = {});
    static Column from_datetime(std::string name, std::vector<int64_t> values, TimeUnit unit, std::string zone = {},
                                const std::vector<bool>& valid = {});
    static Column from_date(std::string name, std::vector<int32_t> days, const std::vector<bool>& valid = {});
    static Column from_text(std::string name, const std::vector<std::string>& values,
                            const std::vector<bool>& valid = {});
    static Column from_text_data(std::string name, TextData data, const std::vector<bool>& valid = {});
    static Column from_optional_text(std::string name, const std::vector<std::optional<std::string>>& values);
    static Column from_optional_float64(std::string name, const std::vector<std::optional<double>>& values);
    // A column of `length` nulls of the given type.
    static Column nulls(std::string name, const DataType& type, int64_t length);

    // Lower-level: values already laid out, with a bitmap (bit offset 0) or none. Float null
    // slots must already hold NaN.
    template <class T>
    static Column from_buffer(std::string name, DataType type, std::shared_ptr<const std::vector<T>> values,
                              std::shared_ptr<const Bitmap> validity = nullptr);
    // The same over values in any memory their owner keeps alive (a decoder's own buffers).
    template <class T>
    static Column from_shared_array(std::string name, DataType type, SharedArray<T> values,
                                    std::shared_ptr<const Bitmap> validity = nullptr);

    const std::string& name() const { return _name; }
    const DataType& type() const { return _type; }
    int64_t size() const { return _length; }
    int64_t null_count() const { return _null_count; }
    // A bitmap is kept only while the column holds a null.
    bool has_validity() const { return _validity != nullptr; }

    bool is_valid(int64_t i) const {
        if (!_validity) return true;
        const int64_t bit = _offset + i;
        return ((*_validity)[size_t(bit >> 3)] >> (bit & 7)) & 1;
    }
    bool is_null(int64_t i) const { return !is_valid(i); }

    // Typed values (the column's physical type must match: bool is uint8_t, Int32 and Date
    // int32_t, Int64 and Datetime int64_t). Fails with tessaro::Error on a mismatch.
    template <class T>
    std::span<const T> values() const;
    std::span<const double> f64() const { return values<double>(); }
    std::span<const float> f32() const { return values<float>(); }
    std::span<const int64_t> i64() const { return values<int64_t>(); }
    std::span<const int32_t> i32() const { return values<int32_t>(); }
    std::span<const uint8_t> u8() const { return values<uint8_t>(); }

    // The values with their buffer kept alive.
    template <class T>
    SharedArray<T> shared_values() const;

    std::string_view text(int64_t i) const;
    // Numbers, booleans and time counts as double; null and text give NaN.
    double as_double(int64_t i) const;
    Scalar get(int64_t i) const;

    Column renamed(std::string name) const;
    // The same values under another type of the same physical layout (a zone dropped, Int64
    // counts read as date-times). Fails with tessaro::Error when the layouts differ.
    Column reinterpreted(DataType type) const;
    Column slice(int64_t offset, int64_t length) const;  // clamped to the column
    Column take(std::span<const int64_t> indices) const;
    Column filter(std::span<const uint8_t> mask) const;  // mask of 0/1 per value
    // Values as float64 with nulls as NaN (shares the buffer when the column already is Float64).
    Column to_float64() const;

    // Bytes of this column's text values (0 for other types).
    int64_t text_bytes() const;

private:
    friend class ColumnAccess;
    void set_validity_from_flags(const std::vector<bool>& valid);
    template <class T>
    static Column make(std::string name, DataType type, std::vector<T> values, const std::vector<bool>& valid);
    static bool physical_matches(TypeId id, int which);

    std::string _name;
    DataType _type;
    std::shared_ptr<const void> _buffer;  // std::vector<T> or TextData
    const void* _base = nullptr;          // first element of the whole buffer
    std::shared_ptr<const Bitmap> _validity;
    int64_t _offset = 0;
    int64_t _length = 0;
    int64_t _null_count = 0;
};

// Bit helpers for validity bitmaps.
inline bool bitmap_get(const Bitmap& bits, int64_t i) { return (bits[size_t(i >> 3)] >> (i & 7)) & 1; }
inline void bitmap_set(Bitmap& bits, int64_t i, bool value) {
    if (value)
        bits[size_t(i >> 3)] |= uint8_t(1u << (i & 7));
    else
        bits[size_t(i >> 3)] &= uint8_t(~(1u << (i & 7)));
}
inline Bitmap bitmap_all(int64_t n, bool value) {
    return Bitmap(size_t((n + 7) / 8), value ? uint8_t(0xFF) : uint8_t(0));
}

// ---- implementation of the templates ----

namespace detail {
template <class T>
constexpr int physical_code() {
    if constexpr (std::is_same_v<T, uint8_t>) return 0;
    else if constexpr (std::is_same_v<T, int32_t>) return 1;
    else if constexpr (std::is_same_v<T, int64_t>) return 2;
    else if constexpr (std::is_same_v<T, float>) return 3;
    else if constexpr (std::is_same_v<T, double>) return 4;
    else return -1;
}
[[noreturn]] void throw_type_mismatch(const std::string& column, const DataType& type, const char* wanted);
int64_t count_nulls(const Bitmap& bits, int64_t offset, int64_t length);
}  // namespace detail

template <class T>
std::span<const T> Column::values() const {
    if (!physical_matches(_type.id, detail::physical_code<T>()))
        detail::throw_type_mismatch(_name, _type, typeid(T).name());
    if (_length == 0) return {};
    return {static_cast<const T*>(_base) + _offset, size_t(_length)};
}

template <class T>
SharedArray<T> Column::shared_values() const {
    auto view = values<T>();
    return SharedArray<T>{_buffer, view.data(), int64_t(view.size())};
}

template <class T>
Column Column::from_buffer(std::string name, DataType type, std::shared_ptr<const std::vector<T>> values,
                           std::shared_ptr<const Bitmap> validity) {
    SharedArray<T> array{values, values->data(), int64_t(values->size())};
    return from_shared_array<T>(std::move(name), std::move(type), std::move(array), std::move(validity));
}

template <class T>
Column Column::from_shared_array(std::string name, DataType type, SharedArray<T> values,
                                 std::shared_ptr<const Bitmap> validity) {
    Column c;
    c._name = std::move(name);
    c._type = std::move(type);
    if (!physical_matches(c._type.id, detail::physical_code<T>()))
        detail::throw_type_mismatch(c._name, c._type, typeid(T).name());
    c._length = values.size;
    c._base = values.data;
    c._buffer = std::move(values.owner);
    if (validity) {
        c._null_count = detail::count_nulls(*validity, 0, c._length);
        if (c._null_count > 0) c._validity = std::move(validity);
    }
    return c;
}

}  // namespace tessaro::frame
