#include "platform/html/html_tokenizer.h"

#include "platform/html/html_entities.h"

#include <cstdint>
#include <vector>

namespace tessaro::html {

namespace {

bool is_ascii_letter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

// The white space of the HTML syntax.
bool is_html_space(QChar c) {
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\r' || u == u'\f';
}

// A tag name runs to white space, "/", ">" or a NUL.
bool ends_tag_name(QChar c) { return is_html_space(c) || c == u'/' || c == u'>' || c == QChar(0); }

qsizetype tag_name_end(QStringView s, qsizetype pos) {
    while (pos < s.size() && !ends_tag_name(s[pos])) ++pos;
    return pos;
}

bool ascii_iequals(QStringView a, QStringView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// A search for a fixed text that keeps its last answer: no occurrence begins in [_from, _at), and
// one begins at `_at` (none does when `_at` is the input's size). A pass asks from ever later
// positions, so each character is looked at once, however often a construct stays open.
class NextOccurrence {
public:
    explicit NextOccurrence(QStringView needle) : _needle(needle) {}

    // The first occurrence at or after `pos`, or -1.
    qsizetype find(QStringView s, qsizetype pos) {
        if (!(_known && _from <= pos && pos <= _at)) {
            const qsizetype found = s.indexOf(_needle, pos);
            _from = pos;
            _at = found < 0 ? s.size() : found;
            _known = true;
        }
        return _at < s.size() ? _at : -1;
    }

private:
    QStringView _needle;
    bool _known = false;
    qsizetype _from = 0;
    qsizetype _at = 0;
};

// The states of the start-tag reader, one bit each.
enum TagState : uint8_t {
    TAG_NAME = 1u << 0,
    BETWEEN_ATTRIBUTES = 1u << 1,
    ATTRIBUTE_NAME = 1u << 2,
    AFTER_ATTRIBUTE_NAME = 1u << 3,
    BEFORE_VALUE = 1u << 4,
    UNQUOTED_VALUE = 1u << 5,
    DOUBLE_QUOTED_VALUE = 1u << 6,
    SINGLE_QUOTED_VALUE = 1u << 7,
};

}  // namespace

// The start-tag reader's course from a position in a given state depends on the input alone.
// Every (position, state) it passes is marked: a later start tag that reaches a marked pair can
// only run off the end of the input as the earlier one did (one that closed was consumed whole,
// and every later tag begins after it), so it gives up there instead of reading on.
struct HtmlTokenizer::Scan {
    explicit Scan(QStringView input) : s(input) {}

    QStringView s;
    NextOccurrence gt{u">"};
    NextOccurrence section_end{u"]>"};
    NextOccurrence cdata_end{u"]]>"};
    std::vector<uint8_t> tag_states;  // TagState bits per position, made at the first start tag

    // False when a start tag has passed `at` in `state` before.
    bool enter(qsizetype at, TagState state) {
        uint8_t& seen = tag_states[size_t(at)];
        if (seen & state) return false;
        seen |= state;
        return true;
    }
};

void HtmlTokenizer::handle_starttag(const QString&, QStringView) {}
void HtmlTokenizer::handle_startendtag(const QString&, QStringView) {}
void HtmlTokenizer::handle_endtag(const QString&) {}
void HtmlTokenizer::handle_data(const QString&) {}
void HtmlTokenizer::handle_comment(QStringView) {}
void HtmlTokenizer::handle_decl(QStringView) {}
void HtmlTokenizer::handle_pi(QStringView) {}
void HtmlTokenizer::handle_marked_section(QStringView) {}

void HtmlTokenizer::parse(QStringView s) {
    _raw_element.clear();
    Scan scan(s);
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        if (!_raw_element.isEmpty()) {
            i = parse_raw_text(s, i);
            continue;
        }
        qsizetype lt = s.indexOf(u'<', i);
        if (lt < 0) lt = n;
        if (lt > i) handle_data(unescape(s.sliced(i, lt - i)));
        if (lt == n) break;

        qsizetype next = -1;
        const QChar c1 = lt + 1 < n ? s[lt + 1] : QChar();
        if (is_ascii_letter(c1)) {
            next = parse_starttag(scan, lt);
        } else if (c1 == u'/') {
            next = parse_endtag(scan, lt);
        } else if (c1 == u'!') {
            next = parse_markup_declaration(scan, lt);
        } else if (c1 == u'?') {
            const qsizetype gt = scan.gt.find(s, lt + 2);
            if (gt >= 0) {
                handle_pi(s.sliced(lt, gt + 1 - lt));
                next = gt + 1;
            }
        }
        if (next < 0) {
            // A "<" that opens nothing complete is text of its own; what follows it is tokenised
            // afresh, so no text token other than this one ever begins with a raw "<".
            handle_data(QStringLiteral("<"));
            next = lt + 1;
        }
        i = next;
    }
}

qsizetype HtmlTokenizer::parse_starttag(Scan& scan, qsizetype pos) {
    const QStringView s = scan.s;
    const qsizetype n = s.size();
    if (scan.tag_states.empty()) scan.tag_states.assign(size_t(n), 0);
    qsizetype i = pos + 1;
    for (; i < n && !ends_tag_name(s[i]); ++i)
        if (!scan.enter(i, TAG_NAME)) return -1;
    const qsizetype name_end = i;
    bool self_closing = false;
    for (;;) {
        // Between attributes: white space, and a "/" that does not close the tag.
        for (; i < n && (is_html_space(s[i]) || (s[i] == u'/' && !(i + 1 < n && s[i + 1] == u'>'))); ++i)
            if (!scan.enter(i, BETWEEN_ATTRIBUTES)) return -1;
        if (i >= n) return -1;
        if (s[i] == u'>') {
            ++i;
            break;
        }
        if (s[i] == u'/') {  // "/>"
            self_closing = true;
            i += 2;
            break;
        }
        if (!scan.enter(i, BETWEEN_ATTRIBUTES)) return -1;
        // Attribute name; a leading "=" belongs to it.
        for (++i; i < n && !is_html_space(s[i]) && s[i] != u'/' && s[i] != u'>' && s[i] != u'='; ++i)
            if (!scan.enter(i, ATTRIBUTE_NAME)) return -1;
        // White space after the name leads to its value or, without a "=", to the next attribute.
        for (; i < n && is_html_space(s[i]); ++i)
            if (!scan.enter(i, AFTER_ATTRIBUTE_NAME)) return -1;
        if (i >= n || s[i] != u'=') continue;
        for (++i; i < n && is_html_space(s[i]); ++i)
            if (!scan.enter(i, BEFORE_VALUE)) return -1;
        if (i >= n) return -1;
        const QChar quote = s[i];
        if (quote == u'"' || quote == u'\'') {
            const TagState state = quote == u'"' ? DOUBLE_QUOTED_VALUE : SINGLE_QUOTED_VALUE;
            for (++i; i < n && s[i] != quote; ++i)
                if (!scan.enter(i, state)) return -1;
            if (i >= n) return -1;
            ++i;
        } else {
            for (; i < n && !is_html_space(s[i]) && s[i] != u'>'; ++i)
                if (!scan.enter(i, UNQUOTED_VALUE)) return -1;
        }
    }
    const QString tag = s.sliced(pos + 1, name_end - pos - 1).toString().toLower();
    const QStringView source = s.sliced(pos, i - pos);
    if (self_closing) {
        handle_startendtag(tag, source);
    } else {
        handle_starttag(tag, source);
        if (tag == u"script" || tag == u"style") _raw_element = tag;
    }
    return i;
}

qsizetype HtmlTokenizer::parse_endtag(Scan& scan, qsizetype pos) {
    const QStringView s = scan.s;
    const qsizetype n = s.size();
    const qsizetype start = pos + 2;
    if (start >= n) return -1;
    if (s[start] == u'>') return start + 1;  // "</>" stands for nothing
    const qsizetype gt = scan.gt.find(s, start);
    if (gt < 0) return -1;
    if (!is_ascii_letter(s[start])) {
        // "</" followed by anything but a letter is a bogus comment up to the next ">".
        handle_comment(s.sliced(start, gt - start));
        return gt + 1;
    }
    const qsizetype name_end = tag_name_end(s, start);
    handle_endtag(s.sliced(start, name_end - start).toString().toLower());
    return gt + 1;
}

qsizetype HtmlTokenizer::parse_markup_declaration(Scan& scan, qsizetype pos) {
    const QStringView s = scan.s;
    const qsizetype n = s.size();
    const QStringView rest = s.sliced(pos);
    if (rest.startsWith(u"<!--")) {
        const qsizetype body = pos + 4;
        // "<!-->" and "<!--->" are empty comments.
        if (body < n && s[body] == u'>') {
            handle_comment(QStringView());
            return body + 1;
        }
        if (body + 1 < n && s[body] == u'-' && s[body + 1] == u'>') {
            handle_comment(QStringView());
            return body + 2;
        }
        const qsizetype close = s.indexOf(u"-->", body);
        if (close < 0) {  // an unterminated comment runs to the end of the input
            handle_comment(s.sliced(body));
            return n;
        }
        handle_comment(s.sliced(body, close - body));
        return close + 3;
    }
    if (rest.startsWith(u"<![")) {
        const bool cdata = rest.startsWith(u"<![CDATA[");
        const qsizetype close = (cdata ? scan.cdata_end : scan.section_end).find(s, pos + 3);
        if (close < 0) return -1;
        const qsizetype end = close + (cdata ? 3 : 2);
        handle_marked_section(s.sliced(pos, end - pos));
        return end;
    }
    const qsizetype gt = scan.gt.find(s, pos + 2);
    if (gt < 0) return -1;
    handle_decl(s.sliced(pos + 2, gt - pos - 2));
    return gt + 1;
}

qsizetype HtmlTokenizer::parse_raw_text(QStringView s, qsizetype pos) {
    const qsizetype n = s.size();
    qsizetype search = pos;
    for (;;) {
        const qsizetype lt = s.indexOf(u"</", search);
        if (lt < 0) break;
        qsizetype i = lt + 2;
        while (i < n && is_html_space(s[i])) ++i;
        const qsizetype name_len = _raw_element.size();
        if (i + name_len <= n && ascii_iequals(s.sliced(i, name_len), _raw_element)) {
            qsizetype j = i + name_len;
            while (j < n && is_html_space(s[j])) ++j;
            if (j < n && s[j] == u'>') {
                if (lt > pos) handle_data(s.sliced(pos, lt - pos).toString());
                const QString tag = _raw_element;
                _raw_element.clear();
                handle_endtag(tag);
                return j + 1;
            }
        }
        search = lt + 2;
    }
    // No end tag: the raw text runs to the end of the input.
    if (pos < n) handle_data(s.sliced(pos).toString());
    _raw_element.clear();
    return n;
}

}  // namespace tessaro::html
