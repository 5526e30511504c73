/*
 * Converts between plain text and HTML character references. Decoding jumps from one ampersand to
 * the next, copies the text between them and tries to read a numeric or named reference at each.
 * Names are found by binary search in a sorted table, first with their semicolon and then as
 * shorter legacy names without one. Escaping is a single pass that replaces the few characters
 * special to markup.
 */
#include "platform/html/html_entities.h"

#include "platform/html/html_entity_table.h"

#include <algorithm>
#include <cstring>

namespace tessaro::html {

namespace {

// The longest reference name ("CounterClockwiseContourIntegral;") and the longest legacy name.
constexpr qsizetype MAX_NAME_CHARS = 32;
constexpr qsizetype MAX_LEGACY_CHARS = 6;
constexpr char32_t REPLACEMENT = 0xFFFD;
constexpr char32_t MAX_CODE_POINT = 0x10FFFF;

// ASCII only, so that an accented letter ends a reference name, which QChar's own letter test
// would not do.
bool is_ascii_alnum(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

int decimal_value(QChar c) {
    const char16_t u = c.unicode();
    return u >= u'0' && u <= u'9' ? u - u'0' : -1;
}

int hex_value(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

// Compares an ASCII name of the table with a run of the input.
int compare_name(const char* name, QStringView key) {
    const qsizetype n = static_cast<qsizetype>(std::strlen(name));
    const qsizetype common = std::min(n, key.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t a = static_cast<unsigned char>(name[i]);
        const char16_t b = key[i].unicode();
        if (a != b) return a < b ? -1 : 1;
    }
    // When one is a prefix of the other, the shorter sorts first, so "not" comes before "notin".
    return n == key.size() ? 0 : (n < key.size() ? -1 : 1);
}

// The table must be sorted in the order of compare_name, by code unit with capitals before small
// letters, or the binary search misses entries. A semicolon is part of the name, so "amp" and
// "amp;" are different keys.
const detail::NamedReference* find_reference(QStringView name) {
    const auto& table = detail::NAMED_REFERENCES;
    auto it = std::lower_bound(table.begin(), table.end(), name,
                               [](const detail::NamedReference& r, QStringView key) {
                                   return compare_name(r.name, key) < 0;
                               });
    if (it != table.end() && compare_name(it->name, name) == 0) return &*it;
    return nullptr;
}

// Code points above U+FFFF need two UTF-16 units: U+1F600 becomes D83D DE00.
void append_code_point(QString& out, char32_t cp) {
    if (cp >= 0x10000) {
        out.append(QChar::highSurrogate(cp));
        out.append(QChar::lowSurrogate(cp));
    } else {
        out.append(QChar(static_cast<char16_t>(cp)));
    }
}

// What a numeric reference to a C1 control stands for (the standard's table of windows-1252
// characters); 0 where the code point is kept as it is.
char32_t c1_replacement(char32_t cp) {
    static constexpr char32_t table[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    // Valid only for code points 0x80 to 0x9F; the caller checks this range.
    return table[cp - 0x80];
}

// Decodes the reference that starts at text[pos] == '&'. Returns the number of characters it
// takes (0 when none starts there) and appends what it stands for.
qsizetype decode_reference(QStringView text, qsizetype pos, QString& out) {
    const qsizetype n = text.size();
    qsizetype i = pos + 1;
    if (i < n && text[i] == u'#') {
        ++i;
        const bool hex = i < n && (text[i] == u'x' || text[i] == u'X');
        if (hex) ++i;
        const qsizetype digits_start = i;
        char32_t value = 0;
        bool overflow = false;
        for (; i < n; ++i) {
            const int d = hex ? hex_value(text[i]) : decimal_value(text[i]);
            if (d < 0) break;
            // Once the value passes the limit it stops growing, so a long number cannot wrap round
            // to a valid code point. The remaining digits are still consumed as part of the
            // reference.
            if (!overflow) {
                value = value * (hex ? 16 : 10) + static_cast<char32_t>(d);
                if (value > MAX_CODE_POINT) overflow = true;
            }
        }
        if (i == digits_start) return 0;  // "&#" or "&#x" without digits is no reference
        // The semicolon is optional for numbers: "&#65" takes 4 characters, "&#65;" takes 5, and
        // both give "A".
        if (i < n && text[i] == u';') ++i;
        char32_t cp = value;
        // Zero, surrogate halves and values beyond Unicode have no character of their own;
        // "&#x110000;" gives U+FFFD.
        if (overflow || cp == 0 || cp > MAX_CODE_POINT || (cp >= 0xD800 && cp <= 0xDFFF)) {
            cp = REPLACEMENT;
        } else if (cp >= 0x80 && cp <= 0x9F) {
            if (const char32_t mapped = c1_replacement(cp)) cp = mapped;
        }
        append_code_point(out, cp);
        return i - pos;
    }

    qsizetype end = i;
    while (end < n && end - i < MAX_NAME_CHARS && is_ascii_alnum(text[end])) ++end;
    if (end == i) return 0;
    // With a semicolon the whole name is tried first. An unknown one falls through to the legacy
    // names below.
    if (end < n && text[end] == u';') {
        if (const auto* ref = find_reference(text.sliced(i, end + 1 - i))) {
            append_code_point(out, ref->first);
            // Some names stand for two code points; 0 marks the absence of a second.
            if (ref->second) append_code_point(out, ref->second);
            return end + 1 - pos;
        }
    }
    // The longest legacy name that begins the run ("&notin" reads as "&not" + "in").
    for (qsizetype len = std::min(end - i, MAX_LEGACY_CHARS); len >= 2; --len) {
        if (const auto* ref = find_reference(text.sliced(i, len))) {
            append_code_point(out, ref->first);
            if (ref->second) append_code_point(out, ref->second);
            // The extra 1 is the ampersand. For "&notin" without a semicolon 4 characters are
            // taken, and the caller copies "in" as plain text.
            return len + 1;
        }
    }
    return 0;
}

}  // namespace

// Decoded output is not scanned again, so "&amp;lt;" becomes "&lt;" and not "<".
QString unescape(QStringView text) {
    qsizetype amp = text.indexOf(u'&');
    if (amp < 0) return text.toString();
    QString out;
    out.reserve(text.size());
    qsizetype done = 0;
    while (amp >= 0) {
        out.append(text.sliced(done, amp - done));
        const qsizetype taken = decode_reference(text, amp, out);
        // An ampersand that starts no reference is kept, and the search resumes just behind it, so
        // the loop always moves forward.
        if (taken == 0) {
            out.append(u'&');
            done = amp + 1;
        } else {
            done = amp + taken;
        }
        amp = text.indexOf(u'&', done);
    }
    out.append(text.sliced(done));
    return out;
}

// Reads only the input, so the ampersands it writes are not escaped again. Without `quote` both
// quote marks pass unchanged, which suits text between tags but not a quoted attribute value.
QString escape(QStringView text, bool quote) {
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'&': out.append(u"&amp;"); break;
        case u'<': out.append(u"&lt;"); break;
        case u'>': out.append(u"&gt;"); break;
        case u'"':
            if (quote) out.append(u"&quot;"); else out.append(c);
            break;
        case u'\'':
            if (quote) out.append(u"&#x27;"); else out.append(c);
            break;
        default: out.append(c);
        }
    }
    return out;
}

}  // namespace tessaro::html
