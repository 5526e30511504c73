#pragma once
// Column types of the in-memory frames: what a value is, and for date-times their unit and zone.

#include <cstdint>
#include <string>

namespace tessaro::frame {

enum class TypeId : uint8_t { Null, Bool, Int32, Int64, Float32, Float64, Datetime, Date, Text };
enum class TimeUnit : uint8_t { Nanoseconds, Microseconds, Milliseconds };

// Count of a unit in one second.
int64_t units_per_second(TimeUnit unit);
const char* unit_name(TimeUnit unit);  // "ns", "us", "ms"

struct DataType {
    TypeId id = TypeId::Null;
    TimeUnit unit = TimeUnit::Microseconds;  // Datetime only
    std::string time_zone;                   // Datetime only; empty: naive

    static DataType null_type() { return {TypeId::Null, TimeUnit::Microseconds, {}}; }
    static DataType boolean() { return {TypeId::Bool, TimeUnit::Microseconds, {}}; }
    static DataType int32() { return {TypeId::Int32, TimeUnit::Microseconds, {}}; }
    static DataType int64() { return {TypeId::Int64, TimeUnit::Microseconds, {}}; }
    static DataType float32() { return {TypeId::Float32, TimeUnit::Microseconds, {}}; }
    static DataType float64() { return {TypeId::Float64, TimeUnit::Microseconds, {}}; }
    static DataType datetime(TimeUnit unit, std::string zone = {}) { return {TypeId::Datetime, unit, std::move(zone)}; }
    static DataType date() { return {TypeId::Date, TimeUnit::Microseconds, {}}; }  // int32 days since epoch
    static DataType text() { return {TypeId::Text, TimeUnit::Microseconds, {}}; }

    bool is_datetime() const { return id == TypeId::Datetime; }
    bool is_naive_datetime(TimeUnit u) const { return id == TypeId::Datetime && unit == u && time_zone.empty(); }
    bool is_float() const { return id == TypeId::Float32 || id == TypeId::Float64; }
    bool is_integer() const { return id == TypeId::Int32 || id == TypeId::Int64; }
    bool is_numeric() const { return is_float() || is_integer(); }
    // Width in bytes of one value in memory (text: 0, its bytes are counted apart).
    int value_width() const;

    // "Float64", "Datetime(us)", "Datetime(ns, UTC)", "Text", ...
    std::string to_string() const;

    bool operator==(const DataType& other) const {
        if (id != other.id) return false;
        if (id != TypeId::Datetime) return true;
        return unit == other.unit && time_zone == other.time_zone;
    }
};

}  // namespace tessaro::frame
