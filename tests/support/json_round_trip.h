#pragma once
// The property the JSON fuzz target checks, shared with the tests that replay its findings: any
// bytes read with any options either fail with tessaro::Error or give a value that every output
// form writes and that reads back to the same value (kinds, member order, exact integers and
// bit-exact doubles).

#include "platform/base/error.h"
#include "support/json.h"

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessaro::json {

// Whether two values are the same: one kind (integer and double apart), the same integer, the
// same bits of a double (any NaN equals any NaN: the text form has one), the same bytes of a
// string and the same members in the same order.
inline bool same_value(const Value& a, const Value& b) {
    if (a.GetType() != b.GetType()) return false;
    switch (a.GetType()) {
        case rapidjson::kNumberType:
            if (a.IsDouble() != b.IsDouble()) return false;
            if (a.IsDouble()) {
                const double x = a.GetDouble();
                const double y = b.GetDouble();
                return (std::isnan(x) && std::isnan(y)) || std::memcmp(&x, &y, sizeof x) == 0;
            }
            if (a.IsInt64() != b.IsInt64() || a.IsUint64() != b.IsUint64()) return false;
            return a.IsInt64() ? a.GetInt64() == b.GetInt64() : a.GetUint64() == b.GetUint64();
        case rapidjson::kStringType:
            return a.GetStringLength() == b.GetStringLength() &&
                   std::memcmp(a.GetString(), b.GetString(), a.GetStringLength()) == 0;
        case rapidjson::kArrayType:
            if (a.Size() != b.Size()) return false;
            for (rapidjson::SizeType i = 0; i < a.Size(); ++i)
                if (!same_value(a[i], b[i])) return false;
            return true;
        case rapidjson::kObjectType: {
            if (a.MemberCount() != b.MemberCount()) return false;
            for (auto x = a.MemberBegin(), y = b.MemberBegin(); x != a.MemberEnd(); ++x, ++y)
                if (!same_value(x->name, y->name) || !same_value(x->value, y->value)) return false;
            return true;
        }
        default: return true;
    }
}

// Every output form the program's files use, with the NaN/Infinity tokens as the reading allowed.
inline std::vector<std::pair<std::string, WriteOptions>> output_forms(bool allow_nan_inf) {
    std::vector<std::pair<std::string, WriteOptions>> forms = {
        {"compact", WriteOptions{}},
        {"spaced", spaced_one_line(false)},
        {"spaced ascii", spaced_one_line(true)},
        {"indented", indented(4, false)},
        {"indented ascii", indented(4, true)},
        {"indented 0 ascii", indented(0, true)},
    };
    for (auto& form : forms) form.second.allow_nan_inf = allow_nan_inf;
    return forms;
}

// Empty when the property holds for `bytes`, else what broke it. Errors other than
// tessaro::Error are left to escape: they are faults of their own.
inline std::string json_round_trip_fault(std::string_view bytes) {
    for (const bool allow_bom : {false, true}) {
        for (const bool allow_nan_inf : {false, true}) {
            const std::string options = std::string(allow_bom ? "bom" : "no bom") + (allow_nan_inf ? ", nan" : "");
            Document doc;
            try {
                doc = parse(bytes, {.allow_bom = allow_bom, .allow_nan_inf = allow_nan_inf});
            } catch (const Error&) {
                continue;
            }
            for (const auto& [name, form] : output_forms(allow_nan_inf)) {
                std::string text;
                try {
                    text = write(doc, form);
                } catch (const Error& e) {
                    return options + ", " + name + ": the value read cannot be written: " + e.what();
                }
                try {
                    const Document back = parse(text, {.allow_bom = false, .allow_nan_inf = allow_nan_inf});
                    if (!same_value(doc, back)) return options + ", " + name + ": reads back differently: " + text;
                    if (write(back, form) != text) return options + ", " + name + ": second write differs";
                } catch (const Error& e) {
                    return options + ", " + name + ": written text refused: " + e.what();
                }
            }
        }
    }
    return {};
}

}  // namespace tessaro::json
