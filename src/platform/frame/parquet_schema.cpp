/*
 * Turns one column's entry in a Parquet footer into the description used for reading it, then uses
 * that description to decode the column chunk's min/max statistics. describe_column settles the
 * physical type, target data type and conversion, and throws through corrupt when the entry makes
 * no sense. decode_statistics needs that finished ColumnDesc, because it relies on the checked
 * lengths and scales. It never throws over an odd bound but leaves it out. The numeric helpers
 * turn stored integers, big-endian bytes and half floats into doubles or floats.
 */
#include "platform/frame/parquet_column_p.h"

#include "platform/frame/parquet_encoding_p.h"
#include "platform/frame/parquet_thrift_p.h"

#include <cmath>
#include <cstring>

namespace tessaro::frame::parquet::detail {

namespace {

// Decimal scales beyond this cannot be meant: 10^-76 is far below any stored precision.
constexpr int32_t MAX_DECIMAL_SCALE = 76;
// Longer fixed-length values are not a column type anyone stores in a table.
constexpr int32_t MAX_FIXED_LENGTH = 1 << 20;

// Only 0 and 2 are told apart; 1 and any other number give microseconds, so this has no failing
// case.
TimeUnit unit_from(int parquet_unit) {
    switch (parquet_unit) {
        case 0: return TimeUnit::Milliseconds;
        case 2: return TimeUnit::Nanoseconds;
        default: return TimeUnit::Microseconds;
    }
}

}  // namespace

// For example, an unscaled 12345 with scale 2 gives 123.45. The scale must already be
// range-checked, which describe_column does.
double decimal_from_integer(int64_t unscaled, int32_t scale) {
    // Exact for the usual scales: both operands are exact doubles and the quotient is rounded once.
    return double(unscaled) / std::pow(10.0, double(scale));
}

// Reads a two's complement integer, most significant byte first, and divides it by 10^scale. The
// bytes FF 38 with scale 2 are -200 unscaled and give -2.0.
double decimal_from_big_endian(const uint8_t* bytes, size_t size, int32_t scale) {
    // Must come first, since both paths below look at bytes[0] for the sign.
    if (size == 0) return 0.0;
    if (size <= 16) {
        // Two's complement, sign-extended from the first byte.
        unsigned __int128 u = (bytes[0] & 0x80) ? ~static_cast<unsigned __int128>(0) : 0;
        // Starting from all ones for a negative value keeps the upper bits set when fewer than 16
        // bytes are shifted in.
        for (size_t i = 0; i < size; ++i) u = (u << 8) | bytes[i];
        const auto v = static_cast<__int128>(u);
        return double(v) / std::pow(10.0, double(scale));
    }
    // Values wider than 128 bits are accumulated in a double, so they are approximate. A negative
    // one is summed from its inverted bytes, and since -x equals ~x + 1, the missing 1 is added
    // before the sign is applied. All bytes FF sum to 0 and end as -1.
    const bool negative = (bytes[0] & 0x80) != 0;
    double v = 0;
    for (size_t i = 0; i < size; ++i) v = v * 256.0 + double(negative ? uint8_t(~bytes[i]) : bytes[i]);
    if (negative) v = -(v + 1.0);
    return v / std::pow(10.0, double(scale));
}

// Widens an IEEE half float to a float by rebuilding its bits. Every half value fits a float
// exactly, so nothing is rounded.
float float_from_half(uint16_t h) {
    const uint32_t sign = uint32_t(h & 0x8000) << 16;
    const uint32_t exp = (h >> 10) & 0x1F;
    const uint32_t mant = h & 0x3FF;
    uint32_t bits;
    if (exp == 0) {
        if (mant == 0) {
            // Keeps the sign, so negative zero stays negative.
            bits = sign;
        } else {
            // Subnormal: normalise into a float exponent.
            int e = -1;
            // Shifts until the implicit leading bit reaches position 10, with e counting the extra
            // shifts. The smallest mantissa, 1, needs ten shifts, so e is 9 and the exponent field
            // is 103, which is 2^-24.
            uint32_t m = mant;
            do {
                ++e;
                m <<= 1;
            } while ((m & 0x400) == 0);
            bits = sign | uint32_t(127 - 15 - e) << 23 | (m & 0x3FF) << 13;
        }
    } else if (exp == 0x1F) {
        // Infinity has a zero mantissa; a NaN keeps its nonzero one and so stays a NaN.
        bits = sign | 0x7F800000u | mant << 13;
    } else {
        // Rebiases the exponent from 15 to 127: 0x3C00 has exponent 15, which becomes 127, so the
        // result is 1.0.
        bits = sign | (exp + 127 - 15) << 23 | mant << 13;
    }
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Checks the schema element and picks the data type and conversion. The logical type wins; the
// older converted type counts only when the logical kind is Other.
ColumnDesc describe_column(const SchemaElement& e) {
    ColumnDesc c;
    c.name = e.name;
    if (!e.type) corrupt("cột " + e.name + " không có kiểu");
    const int32_t phys = *e.type;
    // The range check has to precede the cast to PhysicalType, because the switches on it handle
    // only the named values.
    if (phys < 0 || phys > int32_t(PhysicalType::FixedLenByteArray))
        corrupt("cột " + e.name + " có kiểu vật lý không hợp lệ (" + std::to_string(phys) + ")");
    c.physical = PhysicalType(phys);
    // A missing repetition is taken as required, so the column is then not optional.
    const int32_t rep = e.repetition.value_or(int32_t(Repetition::Required));
    if (rep == int32_t(Repetition::Repeated)) corrupt("cột " + e.name + " là cột lặp (lồng nhau), không đọc được");
    if (rep != int32_t(Repetition::Required) && rep != int32_t(Repetition::Optional))
        corrupt("cột " + e.name + " có kiểu lặp không hợp lệ (" + std::to_string(rep) + ")");
    c.optional = rep == int32_t(Repetition::Optional);

    using K = LogicalType::Kind;
    const LogicalType lt = e.logical_type.value_or(LogicalType{});
    const K kind = lt.kind;
    const int32_t ct = e.converted_type.value_or(-1);
    const bool decimal = kind == K::Decimal || (kind == K::Other && ct == int32_t(ConvertedType::Decimal));
    if (decimal) {
        // The scale comes from the same annotation that marked the column as decimal; a converted
        // decimal without a scale gets 0.
        c.decimal_scale = kind == K::Decimal ? lt.scale : e.scale.value_or(0);
        if (c.decimal_scale < 0 || c.decimal_scale > MAX_DECIMAL_SCALE)
            corrupt("cột " + e.name + " có thang thập phân không hợp lệ (" + std::to_string(c.decimal_scale) + ")");
    }

    if (c.physical == PhysicalType::FixedLenByteArray) {
        // A missing length becomes -1 and fails the check below. decode_statistics later compares
        // raw bounds with this length.
        c.type_length = e.type_length.value_or(-1);
        if (c.type_length <= 0 || c.type_length > MAX_FIXED_LENGTH)
            corrupt("cột " + e.name + " có độ dài cố định không hợp lệ (" + std::to_string(c.type_length) + ")");
    }

    // Comes before the type switch because a column of unknown kind is all null whatever its
    // physical type.
    if (kind == K::Unknown) {
        c.type = DataType::null_type();
        c.conversion = Conversion::AllNull;
        return c;
    }
    // Decimals of every physical type that can hold them read as floats.
    if (decimal && c.physical != PhysicalType::Boolean && c.physical != PhysicalType::Int96 &&
        c.physical != PhysicalType::Float && c.physical != PhysicalType::Double) {
        c.type = DataType::float64();
        c.conversion = Conversion::Decimal;
        return c;
    }
    switch (c.physical) {
        case PhysicalType::Boolean: c.type = DataType::boolean(); break;
        case PhysicalType::Int32:
            if (kind == K::Date || (kind == K::Other && ct == int32_t(ConvertedType::Date))) {
                c.type = DataType::date();
            } else if ((kind == K::Integer && !lt.is_signed && lt.bit_width == 32) ||
                       (kind == K::Other && ct == int32_t(ConvertedType::Uint32))) {
                // Unsigned 32-bit values reach 4294967295, beyond int32, so they are widened.
                // Narrower unsigned integers fit int32 and take the plain branch.
                c.type = DataType::int64();
                c.conversion = Conversion::Uint32ToInt64;
            } else {
                c.type = DataType::int32();
            }
            break;
        case PhysicalType::Int64:
            if (kind == K::Timestamp) {
                c.type = DataType::datetime(unit_from(lt.unit), lt.adjusted_to_utc ? "UTC" : "");
            } else if (kind == K::Other && ct == int32_t(ConvertedType::TimestampMillis)) {
                // The legacy annotations stand for UTC-adjusted times.
                c.type = DataType::datetime(TimeUnit::Milliseconds, "UTC");
            } else if (kind == K::Other && ct == int32_t(ConvertedType::TimestampMicros)) {
                c.type = DataType::datetime(TimeUnit::Microseconds, "UTC");
            } else if ((kind == K::Integer && !lt.is_signed) ||
                       (kind == K::Other && ct == int32_t(ConvertedType::Uint64))) {
                c.type = DataType::int64();
                // Separate from plain int64 because values of 2^63 and above have no int64
                // equivalent; the conversion marks the column so that they can be recognised.
                c.conversion = Conversion::Uint64ToInt64;
            } else {
                c.type = DataType::int64();
            }
            break;
        case PhysicalType::Int96: c.type = DataType::datetime(TimeUnit::Nanoseconds); break;
        case PhysicalType::Float: c.type = DataType::float32(); break;
        case PhysicalType::Double: c.type = DataType::float64(); break;
        case PhysicalType::ByteArray: c.type = DataType::text(); break;
        case PhysicalType::FixedLenByteArray:
            if (kind == K::Float16) {
                // float_from_half takes exactly two bytes, and decode_statistics loads them
                // relying on this check.
                if (c.type_length != 2) corrupt("cột " + e.name + " kiểu FLOAT16 phải dài 2 byte");
                c.type = DataType::float32();
                c.conversion = Conversion::Float16;
            } else {
                c.type = DataType::text();
            }
            break;
    }
    return c;
}

// Decodes the null count and, where the sort order can be relied on, the bounds. A missing result
// means nothing is known, not that the chunk is empty.
ColumnChunkStats decode_statistics(const ColumnDesc& c, const Statistics& s) {
    ColumnChunkStats out;
    if (s.null_count && *s.null_count >= 0) out.null_count = s.null_count;
    // The null count is already stored at this point, so these early returns drop only the bounds.
    if (c.physical == PhysicalType::Int96 || c.conversion == Conversion::AllNull) return out;
    // A stated order must be the type's own, or the IEEE 754 total order on a float or double
    // column. Without a stated order the bounds are still decoded.
    if (c.has_order && c.order != ColumnOrder::TypeDefined &&
        !(c.order == ColumnOrder::Ieee754Total &&
          (c.physical == PhysicalType::Float || c.physical == PhysicalType::Double)))
        return out;

    // Turns one raw bound into a scalar in the column's converted form, so that it compares with
    // the values as read. Returns nullopt when the size is wrong or the value cannot be used.
    auto decode = [&](const std::string& raw) -> std::optional<Scalar> {
        const auto* p = reinterpret_cast<const uint8_t*>(raw.data());
        Scalar v{c.type, std::monostate{}};
        switch (c.physical) {
            case PhysicalType::Boolean:
                if (raw.size() != 1) return std::nullopt;
                v.value = p[0] != 0;
                return v;
            case PhysicalType::Int32: {
                if (raw.size() != 4) return std::nullopt;
                // The raw bits are read as signed first. An unsigned column then reinterprets
                // them: FF FF FF FF is -1 here and becomes 4294967295.
                const int32_t x = load_le<int32_t>(p);
                if (c.conversion == Conversion::Decimal)
                    v.value = decimal_from_integer(x, c.decimal_scale);
                else if (c.conversion == Conversion::Uint32ToInt64)
                    v.value = int64_t(uint32_t(x));
                else
                    v.value = int64_t(x);
                return v;
            }
            case PhysicalType::Int64: {
                if (raw.size() != 8) return std::nullopt;
                const int64_t x = load_le<int64_t>(p);
                // A negative pattern in an unsigned column stands for 2^63 or more, which int64
                // cannot hold, so that bound is given up.
                if (c.conversion == Conversion::Decimal)
                    v.value = decimal_from_integer(x, c.decimal_scale);
                else if (c.conversion == Conversion::Uint64ToInt64 && x < 0)
                    return std::nullopt;
                else
                    v.value = x;
                return v;
            }
            case PhysicalType::Float: {
                if (raw.size() != 4) return std::nullopt;
                const float x = load_le<float>(p);
                // NaN compares false with everything, so as a bound it would make range tests
                // meaningless.
                if (std::isnan(x)) return std::nullopt;
                v.value = double(x);
                return v;
            }
            case PhysicalType::Double: {
                if (raw.size() != 8) return std::nullopt;
                const double x = load_le<double>(p);
                if (std::isnan(x)) return std::nullopt;
                v.value = x;
                return v;
            }
            case PhysicalType::ByteArray:
            case PhysicalType::FixedLenByteArray:
                if (c.physical == PhysicalType::FixedLenByteArray && raw.size() != size_t(c.type_length))
                    return std::nullopt;
                if (c.conversion == Conversion::Decimal) {
                    // Variable-length decimals have no size check; empty bytes decode to 0.
                    v.value = decimal_from_big_endian(p, raw.size(), c.decimal_scale);
                } else if (c.conversion == Conversion::Float16) {
                    const float x = float_from_half(load_le<uint16_t>(p));
                    if (std::isnan(x)) return std::nullopt;
                    v.value = double(x);
                } else {
                    // Text bounds keep their bytes unchanged.
                    v.value = raw;
                }
                return v;
            case PhysicalType::Int96: return std::nullopt;
        }
        return std::nullopt;
    };
    if (s.min_value && s.max_value) {
        // Bounds are used only as a pair, so that a range test never sees half of one.
        auto lo = decode(*s.min_value);
        auto hi = decode(*s.max_value);
        if (lo && hi) {
            out.min_value = std::move(lo);
            out.max_value = std::move(hi);
        }
    }
    return out;
}

}  // namespace tessaro::frame::parquet::detail
