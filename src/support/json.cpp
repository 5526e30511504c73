#include "support/json.h"

#include "platform/base/error.h"
#include "platform/base/number_format.h"

#include <rapidjson/error/en.h>

#include <cmath>
#include <cstdio>

namespace tessaro::json {

Document parse(std::string_view text, ParseOptions options) {
    if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF) {
        if (!options.allow_bom) throw Error("JSON có BOM");
        text.remove_prefix(3);
    }
    Document doc;
    if (options.allow_nan_inf)
        doc.Parse<rapidjson::kParseFullPrecisionFlag | rapidjson::kParseNanAndInfFlag>(text.data(), text.size());
    else
        doc.Parse<rapidjson::kParseFullPrecisionFlag>(text.data(), text.size());
    if (doc.HasParseError()) {
        throw Error(std::string("JSON không hợp lệ: ") + rapidjson::GetParseError_En(doc.GetParseError()) +
                    " (vị trí " + std::to_string(doc.GetErrorOffset()) + ")");
    }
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

void write_string(std::string& out, const char* s, size_t n, bool ensure_ascii) {
    out += '"';
    for (size_t i = 0; i < n;) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        switch (c) {
            case '"': out += "\\\""; ++i; continue;
            case '\\': out += "\\\\"; ++i; continue;
            case '\n': out += "\\n"; ++i; continue;
            case '\r': out += "\\r"; ++i; continue;
            case '\t': out += "\\t"; ++i; continue;
            case '\b': out += "\\b"; ++i; continue;
            case '\f': out += "\\f"; ++i; continue;
            default: break;
        }
        if (c < 0x20) {
            append_u_escape(out, c);
            ++i;
            continue;
        }
        if (c < 0x80 || !ensure_ascii) {
            out += char(c);
            ++i;
            continue;
        }
        // Decode one UTF-8 sequence; invalid bytes are escaped as the replacement character.
        unsigned code = 0xFFFD;
        size_t len = 1;
        if ((c & 0xE0) == 0xC0 && i + 1 < n) {
            code = ((c & 0x1F) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F);
            len = 2;
        } else if ((c & 0xF0) == 0xE0 && i + 2 < n) {
            code = ((c & 0x0F) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3F) << 6) |
                   (static_cast<unsigned char>(s[i + 2]) & 0x3F);
            len = 3;
        } else if ((c & 0xF8) == 0xF0 && i + 3 < n) {
            code = ((c & 0x07) << 18) | ((static_cast<unsigned char>(s[i + 1]) & 0x3F) << 12) |
                   ((static_cast<unsigned char>(s[i + 2]) & 0x3F) << 6) |
                   (static_cast<unsigned char>(s[i + 3]) & 0x3F);
            len = 4;
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            append_u_escape(out, 0xD800 + (code >> 10));
            append_u_escape(out, 0xDC00 + (code & 0x3FF));
        } else {
            append_u_escape(out, code);
        }
        i += len;
    }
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
    return QString::fromUtf8(string_value.GetString(), qsizetype(string_value.GetStringLength()));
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
