#pragma once
// The English text catalogue at run time: the translation tables and their compiled expressions.
// Built whole on first use, inside one function-local static (so nothing runs before `main()` and
// no reader on another thread compiles an expression of its own), and read-only after that, so
// every translator may read it from any thread.

#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tessaro::detail {

using TextMap = QHash<QString, QString>;

struct UiPattern {
    QString source;                 // the stored source (the key of its hint words)
    QRegularExpression pattern;     // the source anchored at both ends: a full match
    QString replacement;            // English template
    QString prefix;                 // literal text before the first group; empty for report rows
    QString lead;                   // literal pieces that every full match begins with, ends with
    QString tail;                   //   and contains, checked before the expression runs
    QStringList inner;
    QStringList hints;              // hint words of the pre-filter (possibly none)
};

struct UiCatalogue {
    TextMap UI_EXACT_EN;
    TextMap UI_TERMS_EN;
    std::vector<UiPattern> UI_DYNAMIC_PATTERNS;
    QRegularExpression UI_TERM_RE;
    QRegularExpression UI_VI_RE;
    QHash<QString, QStringList> UI_PATTERN_HINTS;  // every dynamic and report pattern's hints
    TextMap UI_SYSTEM_NOTE_EN;
    TextMap UI_REPORT_EXACT_EN;
    std::vector<UiPattern> UI_REPORT_PATTERNS_EN;
    TextMap UI_STATS_DIRECTION_EN;
    std::vector<std::pair<QString, QString>> UI_REPORT_JS_EN;
    TextMap UI_REVIEW_EXACT_EN;
    std::vector<std::pair<QString, QString>> UI_REVIEW_TEMPLATES_EN;
    std::vector<UiPattern> UI_REVIEW_PATTERNS_EN;
    TextMap UI_EXPORT_EXACT_EN;
    QString review_prefix_initials;  // first code units of the review prefixes: a quick reject
    // Where the review rows without a prefix begin (they are sorted last).
    std::size_t review_unprefixed_begin = 0;
    std::array<std::uint64_t, 1024> vi_letter_bits{};  // one bit per UTF-16 code unit
};

const UiCatalogue& ui_catalogue();
// Whether a call of ui_catalogue() has built the catalogue in this process.
bool ui_catalogue_built();

// Whether `text` holds a Vietnamese letter: the same answer as a search with UI_VI_RE.
bool has_vietnamese_letter(QStringView text);

// Full match of `text` against `p` (literal pieces first, then the expression); absent when it
// does not match. No match object is made for a text the literal pieces already rule out.
// Counts the expression runs of the calling thread.
std::optional<QRegularExpressionMatch> full_match(const UiPattern& p, const QString& text);
std::uint64_t ui_full_match_attempts();

// A template with {0}, {1}, ... filled with `groups` in one pass; captured text is inserted as
// it is (a "{1}" inside a group stays).
QString fill_template(const QString& templ, const QStringList& groups);

}  // namespace tessaro::detail
