/*
 * Gives the unit factors, byte widths and printed names of the column types through switches over
 * the enumerators. The returns after the switches are reached only by a value that is no
 * enumerator.
 */
#include "platform/frame/data_type.h"

namespace tessaro::frame {

int64_t units_per_second(TimeUnit unit) {
    switch (unit) {
        case TimeUnit::Nanoseconds: return 1'000'000'000;
        case TimeUnit::Microseconds: return 1'000'000;
        case TimeUnit::Milliseconds: return 1'000;
    }
    return 1;
}

const char* unit_name(TimeUnit unit) {
    switch (unit) {
        case TimeUnit::Nanoseconds: return "ns";
        case TimeUnit::Microseconds: return "us";
        case TimeUnit::Milliseconds: return "ms";
    }
    return "?";
}

int DataType::value_width() const {
    switch (id) {
        // Null takes no bytes per value. Text also gives 0, so a size computed from this width
        // must add the text bytes itself.
        case TypeId::Null: return 0;
        case TypeId::Bool: return 1;
        case TypeId::Int32:
        case TypeId::Float32:
        case TypeId::Date: return 4;
        case TypeId::Int64:
        case TypeId::Float64:
        case TypeId::Datetime: return 8;
        case TypeId::Text: return 0;
    }
    return 0;
}

std::string DataType::to_string() const {
    switch (id) {
        case TypeId::Null: return "Null";
        // The printed names are not always the enumerators: Bool gives "Boolean" and Text gives
        // "String".
        case TypeId::Bool: return "Boolean";
        case TypeId::Int32: return "Int32";
        case TypeId::Int64: return "Int64";
        case TypeId::Float32: return "Float32";
        case TypeId::Float64: return "Float64";
        case TypeId::Date: return "Date";
        case TypeId::Text: return "String";
        case TypeId::Datetime:
            // The zone is added only when set: "Datetime(us)" for a naive type, "Datetime(ns,
            // UTC)" with a zone.
            return time_zone.empty() ? std::string("Datetime(") + unit_name(unit) + ")"
                                     : std::string("Datetime(") + unit_name(unit) + ", " + time_zone + ")";
    }
    return "?";
}

}  // namespace tessaro::frame
