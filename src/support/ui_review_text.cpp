/*
 * Looks for the English of a text in stages that grow looser: the whole message, the text without
 * its outer white space, the text without a final colon, the pattern rows, the part after leading
 * marks, and last the single lines. The first stage that succeeds gives the result, and nullopt
 * tells the caller to go on with its own stages. Captured parts, the rest after marks and the
 * lines go through the same function again with a depth one higher, which bounds the recursion.
 * The tables come from the shared catalogue and are just read here.
 */
#include "support/ui_review_text.h"

#include "support/ui_language.h"
#include "support/ui_text_p.h"

#include <QRegularExpression>

namespace tessaro {

namespace {

using detail::UiPattern;

// Something shaped like an HTML tag anywhere in the text.
bool holds_tag(const QString& value) {
    static const QRegularExpression tag = [] {
        QRegularExpression re(QStringLiteral("</?[A-Za-z][^>]*>"));
        re.optimize();
        return re;
    }();
    // The search for "<" spares most texts the expression. A letter must follow the bracket, so "1
    // < 2 > 0" holds no tag.
    return value.contains(u'<') && tag.match(value).hasMatch();
}

// Marks that decorate the front of a line, and white space, up to a non-empty rest.
const QRegularExpression& decoration_re() {
    static const QRegularExpression re = [] {
        // "✓ A" splits into "✓ " and "A". The dot also matches line breaks, so the second group
        // takes all the remaining lines.
        QRegularExpression r(QStringLiteral("^([✓✔✅•→↳└┌\\s]+)(.+)$"),
                             QRegularExpression::DotMatchesEverythingOption |
                                 QRegularExpression::UseUnicodePropertiesOption);
        r.optimize();
        return r;
    }();
    return re;
}

// Looks at the first character alone, to keep the expression away from texts that cannot match it.
bool may_be_decorated(const QString& value) {
    if (value.isEmpty()) return false;
    static const QString marks = QStringLiteral("✓✔✅•→↳└┌");
    const QChar first = value[0];
    return marks.contains(first) || first.isSpace() || detail::is_unicode_space(first);
}

// Gives the piece itself when there is no translation or an empty one, so a caller can insert the
// result as it is or compare it with the input.
QString translated_piece(const QString& piece, int depth) {
    auto r = _ui_review_text(piece, depth);
    return r && !r->isEmpty() ? *std::move(r) : piece;
}

}  // namespace

std::optional<QString> _ui_review_text(const QString& value, int depth) {
    if (!ui_is_english()) return std::nullopt;
    const auto& c = detail::ui_catalogue();
    // The lookup takes the text with its white space and comes before the general table, so a
    // reviewed row wins over a general one for the same text.
    if (const auto it = c.UI_REVIEW_EXACT_EN.constFind(value); it != c.UI_REVIEW_EXACT_EN.cend()) return *it;

    const detail::SpaceSplit s = detail::split_space(value);
    if (const auto it = c.UI_EXACT_EN.constFind(s.core); it != c.UI_EXACT_EN.cend())
        return s.leading + *it + s.trailing;
    // A label such as "X:" needs no row of its own: "X" is looked up and the colon goes back
    // before the trailing white space.
    if (s.core.endsWith(u':')) {
        if (const auto it = c.UI_EXACT_EN.constFind(s.core.chopped(1)); it != c.UI_EXACT_EN.cend())
            return s.leading + *it + u':' + s.trailing;
    }

    // The core is a slice of the value, so equal sizes mean equal texts.
    const bool trimmed_differs = s.core.size() != value.size();
    // A text whose first character begins no prefix can only match the rows without one.
    auto begins_some_prefix = [&](const QString& t) { return !t.isEmpty() && c.review_prefix_initials.contains(t[0]); };
    const bool prefixed_rows = begins_some_prefix(value) || (trimmed_differs && begins_some_prefix(s.core));
    int tag = -1;  // whether `value` holds a tag, found out when first needed
    const auto& rows = c.UI_REVIEW_PATTERNS_EN;
    // Starting at review_unprefixed_begin relies on the table's order: a row without a prefix
    // placed before that index would be passed over for texts whose first character begins no
    // prefix.
    for (auto it = rows.begin() + std::ptrdiff_t(prefixed_rows ? 0 : c.review_unprefixed_begin); it != rows.end(); ++it) {
        const UiPattern& p = *it;
        if (p.prefix.isEmpty()) {
            if (tag < 0) tag = holds_tag(value) ? 1 : 0;
            if (tag) continue;  // a template that begins with a placeholder never takes markup
        }
        // Both forms are tried on one row before the next row, so an earlier row that fits the
        // trimmed text wins over a later one that fits the whole text.
        for (int k = 0; k < (trimmed_differs ? 2 : 1); ++k) {
            const QString& candidate = k == 0 ? value : s.core;
            if (!p.prefix.isEmpty() && !candidate.startsWith(p.prefix)) continue;
            const auto m = detail::full_match(p, candidate);
            if (!m) continue;
            QStringList groups = detail::captured_groups(*m, p);
            // A captured part can be as long as the text it came from, so the depth, not a
            // shrinking text, ends the recursion.
            if (depth < UI_REVIEW_MAX_DEPTH)
                for (QString& g : groups) g = translated_piece(g, depth + 1);
            const QString translated = detail::fill_template(p.replacement, groups);
            return k == 0 ? translated : s.leading + translated + s.trailing;
        }
    }

    if (depth < UI_REVIEW_MAX_DEPTH && may_be_decorated(value)) {
        const QRegularExpressionMatch m = decoration_re().match(value);
        if (m.hasMatch()) {
            // The marks are kept as captured. When the rest has no translation, control falls
            // through to the split into lines.
            if (auto rest = _ui_review_text(m.captured(2), depth + 1)) return m.captured(1) + *rest;
        }
    }

    // A text with both angle brackets is not split, since an element may run over a line break.
    if (!value.contains(u'\n') || depth >= UI_REVIEW_MAX_DEPTH || (value.contains(u'<') && value.contains(u'>')))
        return std::nullopt;
    // The split keeps empty lines, so the join restores the same line structure.
    QStringList lines = value.split(u'\n');
    bool changed = false;
    for (QString& line : lines) {
        QString t = translated_piece(line, depth + 1);
        if (t != line) {
            changed = true;
            line = std::move(t);
        }
    }
    // Without a change the answer is nullopt rather than the input, so the caller's later stages
    // still get their turn.
    if (!changed) return std::nullopt;
    return lines.join(u'\n');
}

std::optional<QString> _ui_review_text(const QVariant& value, int depth) {
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    return _ui_review_text(value.toString(), depth);
}

}  // namespace tessaro
