#pragma once
// Every JSON file of the program goes through this wrapper over RapidJSON: member order is
// kept, 64-bit integers stay exact, and the NaN/Infinity tokens are read and written only where
// a file format has them. Text is written in the forms the program's files use (one line or
// indented, with chosen separators, with or without \u escapes for non-ASCII).

#include <rapidjson/document.h>

#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro::json {

using Value = rapidjson::Value;
using Document = rapidjson::Document;
using Allocator = rapidjson::Document::AllocatorType;

struct ParseOptions {
    bool allow_bom = false;      // a leading UTF-8 byte-order mark is skipped instead of failing
    bool allow_nan_inf = false;  // NaN, Infinity, -Infinity tokens
    // With allow_nan_inf: a number beyond the range of double reads as an infinity instead of
    // failing, for a reader that refuses the one value that holds it rather than the whole text
    // (an offset in a later message then counts in the text with that number rewritten).
    bool out_of_range_as_infinity = false;
};

// Keys that an object of a text held more than once, each once, in the order their repeats were
// met (an inner object's before the one around it).
using RepeatedKeys = std::vector<std::string>;

// Parses one JSON text; fails with tessaro::Error ("JSON không hợp lệ: <reason> (vị trí N)", N
// counted from the text's first byte), or "JSON có BOM" for a byte-order mark that is not
// allowed. Refused besides what is not JSON: a number out of the range of double (unless asked
// for as an infinity), bytes that are not UTF-8 or a lone surrogate escape in a string, a NUL byte, a second or partial mark and
// nesting deeper than JSON_MAX_DEPTH.
// A key an object holds more than once is read once, in the place of its first member with the
// value of its last (as the readers of other languages take it), so what is read writes and reads
// back the same; such keys are added to `repeated` when given.
Document parse(std::string_view text, ParseOptions options = {}, RepeatedKeys* repeated = nullptr);

struct WriteOptions {
    int indent = -1;                   // < 0: one line; otherwise spaces per level
    std::string item_separator = ",";  // between items on one line (", " for the spaced form)
    std::string key_separator = ":";   // between key and value (": " for the spaced form)
    bool ensure_ascii = false;         // non-ASCII as \uXXXX (surrogate pairs above U+FFFF)
    bool allow_nan_inf = false;        // otherwise a non-finite number fails with tessaro::Error
};

// The spaced one-line form (", " and ": ").
WriteOptions spaced_one_line(bool ensure_ascii);
// The indented form (items on their own lines, ": " after keys).
WriteOptions indented(int spaces, bool ensure_ascii);

// Fails with tessaro::Error for a string that is not UTF-8, nesting deeper than JSON_MAX_DEPTH
// and, unless allowed, a number that is not finite.
std::string write(const Value& value, const WriteOptions& options = {});

// Small accessors that tolerate absent members and wrong kinds.
const Value* find(const Value& object, std::string_view key);
std::optional<std::string> get_string(const Value& object, std::string_view key);
std::optional<double> get_number(const Value& object, std::string_view key);
QString to_qstring(const Value& string_value);
Value make_string(std::string_view text, Allocator& allocator);
Value make_string(const QString& text, Allocator& allocator);

}  // namespace tessaro::json
