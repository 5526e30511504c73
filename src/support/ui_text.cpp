/*
 * Turns Vietnamese texts into English at the moment they are shown. ui_text first masks marked
 * user data, then tries the exact table, the reviewed translations, the HTML translator, the
 * general patterns and finally single terms, and a text that none of them places comes back
 * unchanged. The variant and list forms pass their elements through it. ui_system_note works apart
 * from this chain, with its own table and rules for composed notes.
 */
#include "support/ui_text.h"

#include "support/ui_html.h"
#include "support/ui_language.h"
#include "support/ui_review_text.h"
#include "support/ui_text_p.h"

namespace tessaro {

using detail::UiPattern;

bool _ui_pattern_can_match(const UiPattern& pattern, const QString& value) {
    // A pattern without hints passes, so its full match alone decides.
    for (const QString& hint : pattern.hints)
        if (!value.contains(hint)) return false;
    return true;
}

namespace {

// Word-by-word: every term found is replaced; the rest stays as it was.
QString replace_terms(const QString& value) {
    const auto& c = detail::ui_catalogue();
    QString out;
    qsizetype done = 0;
    auto it = c.UI_TERM_RE.globalMatch(value);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out.append(QStringView(value).sliced(done, m.capturedStart() - done));
        const QString term = m.captured();
        // The lookup uses the lower-case form, so one row serves each way of writing a term, and
        // the result has the capitals of the table. A match without a row is put back as found.
        out.append(c.UI_TERMS_EN.value(term.toLower(), term));
        done = m.capturedEnd();
    }
    // No term was found, so the input goes back without a copy being built.
    if (done == 0) return value;
    out.append(QStringView(value).sliced(done));
    return out;
}

}  // namespace

QString ui_data(const QString& value) {
    if (!ui_is_english()) return value;
    return QChar(UI_DATA_OPEN) + value + QChar(UI_DATA_CLOSE);
}

QString ui_text(const QString& value) {
    // Widgets hand many empty texts (tool tips, accessible names, suffixes); no row matches them.
    if (!ui_is_english() || value.isEmpty()) return value;
    // This must come before the tables, which would otherwise see the user's words. The masked
    // text enters ui_text again but holds no complete marked run, so this branch is not taken a
    // second time for it.
    if (detail::holds_user_data(value))
        return detail::translate_around_user_data(value, [](const QString& v) { return ui_text(v); });
    const auto& c = detail::ui_catalogue();
    // The exact and reviewed lookups come before the markup test, so a whole text with tags can
    // have its own row.
    if (const auto it = c.UI_EXACT_EN.constFind(value); it != c.UI_EXACT_EN.cend()) return *it;
    if (auto reviewed = _ui_review_text(value)) return *std::move(reviewed);
    if (detail::looks_like_markup(value)) return ui_html(value);
    // A text without a Vietnamese letter counts as needing no translation from here on. Vietnamese
    // words written without accents can therefore be translated by the stages above, but not by
    // the patterns and terms below.
    if (!detail::has_vietnamese_letter(value)) return value;

    if (auto t = detail::dynamic_translation(value)) return *std::move(t);

    const detail::SpaceSplit s = detail::split_space(value);
    if (const auto it = c.UI_EXACT_EN.constFind(s.core); it != c.UI_EXACT_EN.cend())
        return s.leading + *it + s.trailing;

    // A text is translated in full or not at all: no half-English mixture.
    const QString candidate = replace_terms(value);
    // If the terms cover one of two accented words, the other still holds a Vietnamese letter and
    // the whole original is returned.
    return detail::has_vietnamese_letter(candidate) ? value : candidate;
}

QVariant ui_text(const QVariant& value) {
    if (value.typeId() != QMetaType::QString) return value;
    return ui_text(value.toString());
}

QString ui_choice(const QString& vietnamese, const QString& english) {
    return ui_is_english() ? english : vietnamese;
}

QVariant ui_choice(const QVariant& vietnamese, const QVariant& english) {
    return ui_is_english() ? english : vietnamese;
}

QStringList ui_text_list(const QStringList& values) {
    QStringList out;
    out.reserve(values.size());
    for (const QString& v : values) out << ui_text(v);
    return out;
}

QVariantList ui_text_list(const QVariantList& values) {
    QVariantList out;
    out.reserve(values.size());
    for (const QVariant& v : values) out << ui_text(v);
    return out;
}

QString ui_system_note(const QString& value) {
    if (!ui_is_english()) return value;
    const auto& notes = detail::ui_catalogue().UI_SYSTEM_NOTE_EN;
    // The whole note is looked up before it is split, so a row that itself contains the separator
    // takes effect.
    if (const auto it = notes.constFind(value); it != notes.cend()) return *it;
    static const QString separator = QStringLiteral(" | ");
    if (value.contains(separator)) {
        QStringList pieces = value.split(separator);
        // The pieces no longer contain the separator, so the recursion goes one level deep. With
        // no rows for its parts, "A | Đóng do B" becomes "A | Closed due to B".
        for (QString& piece : pieces) piece = ui_system_note(piece);
        return pieces.join(separator);
    }
    static const QString closed_due_to = QStringLiteral("Đóng do ");
    // Just the opening words are replaced; the reason after them stays as written.
    if (value.startsWith(closed_due_to)) return QStringLiteral("Closed due to ") + value.sliced(closed_due_to.size());
    return value;
}

QVariant ui_system_note(const QVariant& value) {
    if (value.typeId() != QMetaType::QString) return value;
    return ui_system_note(value.toString());
}

}  // namespace tessaro
