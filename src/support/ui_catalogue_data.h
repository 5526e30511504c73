#pragma once
// The English text catalogue as the build generates it from src/support/catalogue/ (see
// tools/gen_ui_catalogue.py): final tables, patterns already sorted, hint words computed.

#include <span>

namespace tessaro::detail::catalogue_data {

struct TextPair {
    const char16_t* key;
    const char16_t* value;
};

// Lists of words inside one string are joined by U+001F.
struct PatternRow {
    const char16_t* source;       // regular-expression source as stored
    const char16_t* replacement;  // English template with {0}, {1}, ...
    const char16_t* prefix;       // literal text before the first group (dynamic and review rows)
    const char16_t* lead;         // literal pieces every full match begins with, ends with and
    const char16_t* tail;         //   contains (empty where the pattern is not a plain wording)
    const char16_t* inner;
    const char16_t* hints;        // hint words of the pre-filter
    int flags;                    // 1: the dot also matches line breaks
};

struct CodePointRange {
    char16_t first;
    char16_t last;
};

extern const std::span<const TextPair> exact_en;
extern const std::span<const TextPair> terms_en;
extern const std::span<const PatternRow> dynamic_patterns;
extern const std::span<const TextPair> system_note_en;
extern const std::span<const TextPair> report_exact_en;
extern const std::span<const PatternRow> report_patterns_en;
extern const std::span<const TextPair> stats_direction_en;
extern const std::span<const TextPair> report_js_en;
extern const std::span<const TextPair> review_exact_en;
extern const std::span<const TextPair> review_templates_en;
extern const std::span<const PatternRow> review_patterns_en;
extern const std::span<const TextPair> export_exact_en;
extern const std::span<const CodePointRange> vi_letters;
extern const char16_t* const vi_letter_class;
extern const char16_t* const term_pattern;

}  // namespace tessaro::detail::catalogue_data
