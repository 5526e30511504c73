#include "support/json.h"

#include "platform/base/error.h"
#include "platform/base/number_format.h"
#include "support/constants.h"

#include <QStringDecoder>

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tessaro::json {

namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// The library reads numbers only as far as their text: this program converts them itself, and
// checks the UTF-8 of every string and key.
constexpr unsigned READ_FLAGS = rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseInsituFlag;

std::string invalid_text(std::string_view reason, size_t offset) {
    return "JSON không hợp lệ: " + std::string(reason) + " (vị trí " + std::to_string(offset) + ")";
}

std::string depth_reason() { return "lồng sâu quá " + std::to_string(JSON_MAX_DEPTH) + " cấp"; }

// ---- UTF-8 ----

// The length of the well-formed UTF-8 sequence at s[i] (no overlong form, no surrogate, nothing
// above U+10FFFF) and its code point; 0 when the bytes there are not one.
size_t utf8_sequence(const unsigned char* s, size_t n, size_t i, unsigned& code) {
    const unsigned lead = s[i];
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    size_t length = 0;
    unsigned low = 0x80;
    unsigned high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (n - i < length) return 0;
    for (size_t k = 1; k < length; ++k) {
        const unsigned byte = s[i + k];
        if (byte < low || byte > high) return 0;
        low = 0x80;
        high = 0xBF;
        code = (code << 6) | (byte & 0x3Fu);
    }
    return length;
}

// The offset of the first byte of `s` that does not begin a well-formed sequence, or n.
size_t first_non_utf8(const unsigned char* s, size_t n) {
    constexpr uint64_t HIGH_BITS = 0x8080808080808080ULL;
    size_t i = 0;
    while (i < n) {
        for (uint64_t word = 0; i + sizeof word <= n; i += sizeof word) {
            std::memcpy(&word, s + i, sizeof word);
            if (word & HIGH_BITS) break;
        }
        while (i < n && s[i] < 0x80) ++i;
        if (i == n) break;
        unsigned code = 0;
        const size_t length = utf8_sequence(s, n, i, code);
        if (length == 0) return i;
        i += length;
    }
    return n;
}

struct StringFault {
    size_t offset = 0;
    rapidjson::ParseErrorCode code = rapidjson::kParseErrorStringInvalidEncoding;
};

// Where the text of a string that read to bytes which are not UTF-8 first goes wrong: a byte
// sequence, or a lone low surrogate escape, which the library turns into the surrogate's own
// bytes (it pairs every high one itself). `start` is just after the opening quote.
StringFault locate_string_fault(std::string_view text, size_t start) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = start; i < n && s[i] != '"';) {
        if (s[i] == '\\') {
            unsigned code = 0;
            if (n - i < 6 || s[i + 1] != 'u') {
                i += 2;
                continue;
            }
            std::from_chars(text.data() + i + 2, text.data() + i + 6, code, 16);
            if (code >= 0xDC00 && code <= 0xDFFF) return {i, rapidjson::kParseErrorStringUnicodeSurrogateInvalid};
            i += code >= 0xD800 && code <= 0xDBFF ? 12 : 6;
            continue;
        }
        unsigned code = 0;
        const size_t length = utf8_sequence(s, n, i, code);
        if (length == 0) return {i};
        i += length;
    }
    return {start};
}

// ---- Numbers ----

bool is_digit(char c) { return c >= '0' && c <= '9'; }

struct NumberShape {
    bool valid = false;
    bool integer = true;  // neither a fraction nor an exponent
};

// The JSON number grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
NumberShape number_shape(std::string_view t) {
    NumberShape shape;
    size_t i = 0;
    const size_t n = t.size();
    if (i < n && t[i] == '-') ++i;
    if (i == n || !is_digit(t[i])) return shape;
    if (t[i] == '0') {
        ++i;
    } else {
        while (i < n && is_digit(t[i])) ++i;
    }
    if (i < n && t[i] == '.') {
        shape.integer = false;
        ++i;
        if (i == n || !is_digit(t[i])) return shape;
        while (i < n && is_digit(t[i])) ++i;
    }
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        shape.integer = false;
        ++i;
        if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
        if (i == n || !is_digit(t[i])) return shape;
        while (i < n && is_digit(t[i])) ++i;
    }
    shape.valid = i == n;
    return shape;
}

// Whether a number of the JSON grammar, not zero, lies below 1 in magnitude: the decimal
// exponent of its first non-zero digit plus its written exponent is negative. Decides whether a
// conversion that left the range of double underflowed or overflowed.
bool below_one(std::string_view t) {
    constexpr long long EXPONENT_CAP = 1'000'000'000'000LL;  // far beyond any text's digit count
    const size_t n = t.size();
    size_t i = t[0] == '-' ? 1 : 0;
    const size_t int_start = i;
    while (i < n && is_digit(t[i])) ++i;
    const size_t int_end = i;
    long long lead = 0;
    bool found = false;
    for (size_t k = int_start; k < int_end && !found; ++k) {
        if (t[k] == '0') continue;
        lead = static_cast<long long>(int_end - 1 - k);
        found = true;
    }
    if (i < n && t[i] == '.') {
        const size_t frac_start = ++i;
        for (; i < n && is_digit(t[i]); ++i) {
            if (found || t[i] == '0') continue;
            lead = -static_cast<long long>(i - frac_start + 1);
            found = true;
        }
    }
    long long exponent = 0;
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        const bool negative = i < n && t[i] == '-';
        if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
        for (; i < n; ++i) exponent = std::min(exponent * 10 + (t[i] - '0'), EXPONENT_CAP);
        if (negative) exponent = -exponent;
    }
    return lead + exponent < 0;
}

// The odd factors that spread a key's first and last bytes over its digest (the golden ratio's
// and a mixing step's, as hash functions use them).
constexpr uint64_t DIGEST_HEAD_FACTOR = 0x9E3779B97F4A7C15ULL;
constexpr uint64_t DIGEST_TAIL_FACTOR = 0xC2B2AE3D27D4EB4FULL;
// Key digests of objects found to hold each key once, kept per nesting level: a list's records
// hold one of a few sets of keys (some present in some records only).
constexpr size_t KNOWN_SHAPES_PER_LEVEL = 4;
constexpr size_t SHAPE_LEVELS = 8;

// Builds the value from the reader's events, with the checks the library leaves out: numbers
// (strict grammar, exact 64-bit integers, correctly rounded doubles), exactly the NaN/Infinity
// tokens, strict UTF-8 and the nesting bound. It keeps its own stack of values: the document's
// handler computes with a null pointer on its first event.
class DocumentBuilder {
public:
    // `buffer` is the reader's copy of `text`, in which it decodes strings where they lie.
    DocumentBuilder(Allocator& allocator, const ParseOptions& options, std::string_view text, const char* buffer,
                    RepeatedKeys* repeated)
        : _allocator(allocator),
          _allow_nan_inf(options.allow_nan_inf),
          _out_of_range_as_infinity(options.out_of_range_as_infinity),
          _text(text),
          _buffer(buffer),
          _repeated(repeated) {}

    // The value read, once the reader finished without an error.
    Value& root() { return _stack.back(); }

    // Why the builder stopped the reader, and where when that is not where the reader stopped;
    // empty when it did not.
    const std::string& failure() const { return _failure; }
    std::optional<size_t> failure_offset() const { return _failure_offset; }

    bool Null() { return push(Value()); }
    bool Bool(bool b) { return push(Value(b)); }
    bool Int(int i) { return push(Value(i)); }
    bool Uint(unsigned u) { return push(Value(u)); }
    bool Int64(int64_t i) { return push(Value(i)); }
    bool Uint64(uint64_t u) { return push(Value(u)); }
    bool Double(double d) { return push(Value(d)); }

    bool RawNumber(const char* s, rapidjson::SizeType length, bool) {
        const std::string_view t(s, length);
        if (_allow_nan_inf) {
            if (t == "NaN") return Double(std::numeric_limits<double>::quiet_NaN());
            if (t == "Infinity") return Double(std::numeric_limits<double>::infinity());
            if (t == "-Infinity") return Double(-std::numeric_limits<double>::infinity());
        }
        const NumberShape shape = number_shape(t);
        if (!shape.valid) return fail(rapidjson::kParseErrorValueInvalid);
        const char* const end = s + length;
        if (shape.integer) {
            // The kinds the library gives: 32-bit where the value fits, 64-bit otherwise.
            if (t[0] == '-') {
                int64_t value = 0;
                const auto [ptr, ec] = std::from_chars(s, end, value);
                if (ec == std::errc() && ptr == end)
                    return value >= std::numeric_limits<int32_t>::min() ? Int(int(value)) : Int64(value);
            } else {
                uint64_t value = 0;
                const auto [ptr, ec] = std::from_chars(s, end, value);
                if (ec == std::errc() && ptr == end)
                    return value <= std::numeric_limits<uint32_t>::max() ? Uint(unsigned(value))
                                                                         : Uint64(value);
            }
            // Beyond 64 bits: a double, as such integers have always been read.
        }
        double value = 0.0;
        const auto [ptr, ec] = std::from_chars(s, end, value);
        if (ec == std::errc::result_out_of_range) {
            if (!below_one(t)) {
                if (!_out_of_range_as_infinity) return fail(rapidjson::kParseErrorNumberTooBig);
                return Double(t[0] == '-' ? -std::numeric_limits<double>::infinity()
                                          : std::numeric_limits<double>::infinity());
            }
            value = t[0] == '-' ? -0.0 : 0.0;
        } else if (ec != std::errc() || ptr != end) {
            return fail(rapidjson::kParseErrorValueInvalid);
        }
        return Double(value);
    }

    // Strings lie in the reader's buffer, which the document does not outlive: it copies them.
    // One check of the decoded bytes covers both raw bytes that are not UTF-8 and lone surrogate
    // escapes; the library's own check, a call per character, costs more than the whole read.
    bool String(const char* s, rapidjson::SizeType length, bool) {
        if (first_non_utf8(reinterpret_cast<const unsigned char*>(s), length) != length) {
            const StringFault fault = locate_string_fault(_text, size_t(s - _buffer));
            _failure_offset = fault.offset;
            return fail(fault.code);
        }
        return push(Value(s, length, _allocator));
    }
    bool Key(const char* s, rapidjson::SizeType length, bool copy) { return String(s, length, copy); }

    bool StartObject() { return enter(); }
    bool EndObject(rapidjson::SizeType members) {
        --_depth;
        Value object(rapidjson::kObjectType);
        const size_t first = _stack.size() - 2 * size_t(members);
        if (has_repeated_key(first)) {
            merge_repeated_keys(first);
            for (size_t i = first; i < _stack.size(); i += 2)
                if (!_stack[i].IsNull()) object.AddMember(_stack[i], _stack[i + 1], _allocator);
        } else {
            for (size_t i = first; i < _stack.size(); i += 2) object.AddMember(_stack[i], _stack[i + 1], _allocator);
        }
        _stack.resize(first);
        return push(std::move(object));
    }
    bool StartArray() { return enter(); }
    bool EndArray(rapidjson::SizeType elements) {
        --_depth;
        Value array(rapidjson::kArrayType);
        array.Reserve(elements, _allocator);
        const size_t first = _stack.size() - size_t(elements);
        for (size_t i = first; i < _stack.size(); ++i) array.PushBack(_stack[i], _allocator);
        _stack.resize(first);
        return push(std::move(array));
    }

private:
    bool push(Value&& value) {
        _stack.push_back(std::move(value));
        return true;
    }
    bool fail(rapidjson::ParseErrorCode code) {
        _failure = rapidjson::GetParseError_En(code);
        return false;
    }
    bool enter() {
        if (++_depth <= JSON_MAX_DEPTH) return true;
        _failure = depth_reason();
        return false;
    }

    static std::string_view key_of(const Value& key) { return {key.GetString(), key.GetStringLength()}; }

    // Equal keys have equal digests; different ones almost always differ. Read in a few loads of
    // fixed size (the first and last bytes), as keys are short.
    static uint64_t key_digest(std::string_view key) {
        const char* s = key.data();
        const size_t n = key.size();
        uint64_t head = 0;
        uint64_t tail = 0;
        if (n >= 8) {
            std::memcpy(&head, s, 8);
            std::memcpy(&tail, s + n - 8, 8);
        } else if (n >= 4) {
            uint32_t first = 0;
            uint32_t last = 0;
            std::memcpy(&first, s, 4);
            std::memcpy(&last, s + n - 4, 4);
            head = first;
            tail = last;
        } else if (n > 0) {
            head = uint64_t(uint8_t(s[0])) | uint64_t(uint8_t(s[n / 2])) << 8 | uint64_t(uint8_t(s[n - 1])) << 16;
        }
        return head * DIGEST_HEAD_FACTOR ^ (tail + n) * DIGEST_TAIL_FACTOR;
    }

    // Whether the object whose members lie on the stack from `first` holds a key twice. The objects
    // of one nesting level mostly hold one of a few sets of keys in one order (the records of a
    // list, some keys present in some records): an object whose key digests are those of one of
    // the last objects of its level found all different holds no key twice, at one comparison a
    // key.
    bool has_repeated_key(size_t first) {
        const size_t members = (_stack.size() - first) / 2;
        if (members < 2) return false;
        KnownShapes& shapes = _known_shapes[std::min(size_t(_depth), _known_shapes.size() - 1)];
        _digests.resize(members);
        for (size_t k = 0; k < members; ++k) _digests[k] = key_digest(key_of(_stack[first + 2 * k]));
        for (size_t n = 0; n < shapes.digests.size(); ++n) {
            const std::vector<uint64_t>& shape = shapes.digests[n];
            if (shape.size() == members && std::memcmp(shape.data(), _digests.data(), members * sizeof(uint64_t)) == 0)
                return false;
        }
        _sorted_digests = _digests;
        std::sort(_sorted_digests.begin(), _sorted_digests.end());
        if (std::adjacent_find(_sorted_digests.begin(), _sorted_digests.end()) == _sorted_digests.end()) {
            shapes.digests[shapes.next] = _digests;
            shapes.next = (shapes.next + 1) % shapes.digests.size();
            return false;
        }
        // Equal digests: the keys themselves decide.
        std::unordered_set<std::string_view> keys;
        for (size_t i = first; i < _stack.size(); i += 2)
            if (!keys.insert(key_of(_stack[i])).second) return true;
        return false;
    }

    // Each repeated key keeps the place of its first member and takes the value of its last; the
    // later members' keys become null, which the object leaves out.
    void merge_repeated_keys(size_t first) {
        std::unordered_map<std::string_view, size_t> first_member;
        for (size_t i = first; i < _stack.size(); i += 2) {
            const auto [at, added] = first_member.try_emplace(key_of(_stack[i]), i);
            if (added) continue;
            if (_repeated && std::find(_repeated->begin(), _repeated->end(), at->first) == _repeated->end())
                _repeated->emplace_back(at->first);
            _stack[at->second + 1] = std::move(_stack[i + 1]);
            _stack[i].SetNull();
        }
    }

    Allocator& _allocator;
    bool _allow_nan_inf = false;
    bool _out_of_range_as_infinity = false;
    std::string_view _text;
    const char* _buffer = nullptr;
    RepeatedKeys* _repeated = nullptr;
    // The key digests of the object being closed, and per nesting level those of the last
    // objects whose digests were all different, the oldest replaced first (see has_repeated_key).
    struct KnownShapes {
        std::array<std::vector<uint64_t>, KNOWN_SHAPES_PER_LEVEL> digests;
        size_t next = 0;
    };
    std::vector<uint64_t> _digests;
    std::vector<uint64_t> _sorted_digests;
    std::array<KnownShapes, SHAPE_LEVELS> _known_shapes;  // the deepest shared by all below it
    int _depth = 0;
    std::string _failure;
    std::optional<size_t> _failure_offset;
    std::vector<Value> _stack;
};

}  // namespace

Document parse(std::string_view text, ParseOptions options, RepeatedKeys* repeated) {
    // Offsets in messages count from the first byte of the text, a skipped mark included.
    size_t base = 0;
    if (text.starts_with(BYTE_ORDER_MARK)) {
        if (!options.allow_bom) throw Error("JSON có BOM");
        text.remove_prefix(BYTE_ORDER_MARK.size());
        base = BYTE_ORDER_MARK.size();
    }
    // The library's input ends at a NUL byte: one inside the text would hide the rest of it.
    if (!text.empty()) {
        if (const void* nul = std::memchr(text.data(), 0, text.size()))
            throw Error(invalid_text("byte NUL", base + size_t(static_cast<const char*>(nul) - text.data())));
    }
    // The reader works in a copy of the text (its end marked by the NUL the copy adds): numbers
    // and strings are then handed over where they lie, without the reader's own copies.
    std::string buffer(text);
    Document doc;
    DocumentBuilder builder(doc.GetAllocator(), options, text, buffer.data(), repeated);
    // A plain stream: the library's encoded streams would skip (parts of) a further mark.
    rapidjson::InsituStringStream in(buffer.data());
    rapidjson::Reader reader;
    const rapidjson::ParseResult result = options.allow_nan_inf
                                              ? reader.Parse<READ_FLAGS | rapidjson::kParseNanAndInfFlag>(in, builder)
                                              : reader.Parse<READ_FLAGS>(in, builder);
    if (result.IsError()) {
        if (options.out_of_range_as_infinity && options.allow_nan_inf && builder.failure().empty() &&
            result.Code() == rapidjson::kParseErrorNumberTooBig) {
            // The library refuses an exponent beyond the range of double while it scans the
            // number, before the builder sees it: the number is read again as its infinity.
            const size_t start = result.Offset();
            size_t end = start;
            while (end < text.size() && std::strchr("+-0123456789.eE", text[end]) != nullptr) ++end;
            std::string again(text.substr(0, start));
            again += text[start] == '-' ? "-Infinity" : "Infinity";
            again += text.substr(end);
            ParseOptions inner = options;
            inner.allow_bom = false;
            return parse(again, inner, repeated);
        }
        const std::string reason =
            builder.failure().empty() ? rapidjson::GetParseError_En(result.Code()) : builder.failure();
        throw Error(invalid_text(reason, base + builder.failure_offset().value_or(result.Offset())));
    }
    static_cast<Value&>(doc) = builder.root();
    return doc;
}

WriteOptions spaced_one_line(bool ensure_ascii) {
    WriteOptions options;
    options.item_separator = ", ";
    options.key_separator = ": ";
    options.ensure_ascii = ensure_ascii;
    return options;
}

WriteOptions indented(int spaces, bool ensure_ascii) {
    WriteOptions options;
    options.indent = spaces;
    options.item_separator = ",";
    options.key_separator = ": ";
    options.ensure_ascii = ensure_ascii;
    return options;
}

namespace {

void append_u_escape(std::string& out, unsigned code) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "\\u%04x", code & 0xFFFFu);
    out += buf;
}

// The escape of an ASCII byte, or nullptr for one written as it is.
const char* ascii_escape(unsigned char c) {
    switch (c) {
        case '"': return "\\\"";
        case '\\': return "\\\\";
        case '\n': return "\\n";
        case '\r': return "\\r";
        case '\t': return "\\t";
        case '\b': return "\\b";
        case '\f': return "\\f";
        default: return nullptr;
    }
}

// A string is written only as valid UTF-8, in either form: the reader refuses anything else, so
// writing it would make a file that cannot be read back.
void write_string(std::string& out, const char* s, size_t n, bool ensure_ascii) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(s);
    out += '"';
    size_t run = 0;  // start of the bytes not yet copied
    for (size_t i = 0; i < n;) {
        const unsigned char c = bytes[i];
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            ++i;
            continue;
        }
        unsigned code = 0;
        const size_t length = c < 0x80 ? 1 : utf8_sequence(bytes, n, i, code);
        if (length == 0) throw Error("JSON: văn bản không phải UTF-8");
        if (c >= 0x80 && !ensure_ascii) {
            i += length;
            continue;
        }
        out.append(s + run, i - run);
        if (c >= 0x80) {
            if (code >= 0x10000) {
                code -= 0x10000;
                append_u_escape(out, 0xD800 + (code >> 10));
                append_u_escape(out, 0xDC00 + (code & 0x3FF));
            } else {
                append_u_escape(out, code);
            }
        } else if (const char* escape = ascii_escape(c)) {
            out += escape;
        } else {
            append_u_escape(out, c);
        }
        i += length;
        run = i;
    }
    out.append(s + run, n - run);
    out += '"';
}

void write_number(std::string& out, const Value& v, const WriteOptions& options) {
    if (v.IsInt64()) {
        out += std::to_string(v.GetInt64());
        return;
    }
    if (v.IsUint64()) {
        out += std::to_string(v.GetUint64());
        return;
    }
    double d = v.GetDouble();
    if (!std::isfinite(d)) {
        if (!options.allow_nan_inf) throw Error("JSON: số không hữu hạn không được phép");
        out += std::isnan(d) ? "NaN" : (d > 0 ? "Infinity" : "-Infinity");
        return;
    }
    out += format_float_repr(d);
}

void newline(std::string& out, const WriteOptions& options, int depth) {
    out += '\n';
    out.append(size_t(options.indent) * size_t(depth), ' ');
}

void write_value(std::string& out, const Value& v, const WriteOptions& options, int depth) {
    switch (v.GetType()) {
        case rapidjson::kNullType: out += "null"; return;
        case rapidjson::kFalseType: out += "false"; return;
        case rapidjson::kTrueType: out += "true"; return;
        case rapidjson::kStringType: write_string(out, v.GetString(), v.GetStringLength(), options.ensure_ascii); return;
        case rapidjson::kNumberType: write_number(out, v, options); return;
        case rapidjson::kArrayType: {
            if (depth >= JSON_MAX_DEPTH) throw Error("JSON: " + depth_reason());
            if (v.Empty()) {
                out += "[]";
                return;
            }
            out += '[';
            bool first = true;
            for (const auto& item : v.GetArray()) {
                if (!first) out += options.indent >= 0 ? std::string(",") : options.item_separator;
                first = false;
                if (options.indent >= 0) newline(out, options, depth + 1);
                write_value(out, item, options, depth + 1);
            }
            if (options.indent >= 0) newline(out, options, depth);
            out += ']';
            return;
        }
        case rapidjson::kObjectType: {
            if (depth >= JSON_MAX_DEPTH) throw Error("JSON: " + depth_reason());
            if (v.MemberCount() == 0) {
                out += "{}";
                return;
            }
            out += '{';
            bool first = true;
            for (const auto& member : v.GetObject()) {
                if (!first) out += options.indent >= 0 ? std::string(",") : options.item_separator;
                first = false;
                if (options.indent >= 0) newline(out, options, depth + 1);
                write_string(out, member.name.GetString(), member.name.GetStringLength(), options.ensure_ascii);
                out += options.key_separator;
                write_value(out, member.value, options, depth + 1);
            }
            if (options.indent >= 0) newline(out, options, depth);
            out += '}';
            return;
        }
    }
}

}  // namespace

std::string write(const Value& value, const WriteOptions& options) {
    std::string out;
    write_value(out, value, options, 0);
    return out;
}

const Value* find(const Value& object, std::string_view key) {
    if (!object.IsObject()) return nullptr;
    auto it = object.FindMember(rapidjson::Value(rapidjson::StringRef(key.data(), rapidjson::SizeType(key.size()))));
    if (it == object.MemberEnd()) return nullptr;
    return &it->value;
}

std::optional<std::string> get_string(const Value& object, std::string_view key) {
    const Value* v = find(object, key);
    if (!v || !v->IsString()) return std::nullopt;
    return std::string(v->GetString(), v->GetStringLength());
}

std::optional<double> get_number(const Value& object, std::string_view key) {
    const Value* v = find(object, key);
    if (!v || !v->IsNumber()) return std::nullopt;
    return v->GetDouble();
}

QString to_qstring(const Value& string_value) {
    if (!string_value.IsString()) return {};
    const char* bytes = string_value.GetString();
    const auto size = qsizetype(string_value.GetStringLength());
    // QString::fromUtf8 drops a leading byte-order mark, but inside a JSON string U+FEFF is a
    // character of the value: kept, so that a text reads back as it was written.
    constexpr char BOM[] = "\xEF\xBB\xBF";
    if (size >= 3 && std::memcmp(bytes, BOM, 3) == 0) {
        QStringDecoder decode(QStringConverter::Utf8,
                              QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
        return decode(QByteArrayView(bytes, size));
    }
    return QString::fromUtf8(bytes, size);
}

Value make_string(std::string_view text, Allocator& allocator) {
    Value v;
    v.SetString(text.data(), rapidjson::SizeType(text.size()), allocator);
    return v;
}

Value make_string(const QString& text, Allocator& allocator) {
    const QByteArray utf8 = text.toUtf8();
    return make_string(std::string_view(utf8.constData(), size_t(utf8.size())), allocator);
}

}  // namespace tessaro::json
