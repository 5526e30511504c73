/*
 * Turns the generated UTF-16 tables into hashed maps, ordered lists and compiled expressions, and
 * holds the helpers that match and fill them. The first call that needs the catalogue,
 * has_vietnamese_letter() included, builds all of it, and later calls read the same object. A
 * pattern row is used in two steps: full_match() tests a text and yields the captures, then
 * fill_template() puts captured text into the replacement. The count of expression runs is kept
 * per thread, apart from the shared object.
 */
#include "support/ui_catalogue.h"

#include "support/ui_catalogue_data.h"

#include <atomic>

namespace tessaro::detail {

namespace {

constexpr QChar LIST_SEPARATOR(0x1F);
constexpr int FLAG_DOTALL = 1;

QString str(const char16_t* s) { return QString::fromUtf16(s); }

QStringList list(const char16_t* s) {
    const QString joined = str(s);
    // Splitting an empty string would give one empty item, so an empty field is turned into an
    // empty list first.
    return joined.isEmpty() ? QStringList() : joined.split(LIST_SEPARATOR);
}

TextMap text_map(std::span<const catalogue_data::TextPair> rows) {
    TextMap map;
    map.reserve(static_cast<qsizetype>(rows.size()));
    for (const auto& r : rows) map.insert(str(r.key), str(r.value));
    return map;
}

// Keeps the row order, which a hash would lose; script labels are replaced one after another in
// this order.
std::vector<std::pair<QString, QString>> text_list(std::span<const catalogue_data::TextPair> rows) {
    std::vector<std::pair<QString, QString>> out;
    out.reserve(rows.size());
    for (const auto& r : rows) out.emplace_back(str(r.key), str(r.value));
    return out;
}

QRegularExpression compile(const QString& source, QRegularExpression::PatternOptions options) {
    QRegularExpression re(source, options | QRegularExpression::UseUnicodePropertiesOption);
    re.optimize();  // compile now, so that no later reader triggers the compilation
    return re;
}

std::vector<UiPattern> patterns(std::span<const catalogue_data::PatternRow> rows) {
    std::vector<UiPattern> out;
    out.reserve(rows.size());
    for (const auto& r : rows) {
        UiPattern p;
        p.source = str(r.source);
        const auto options = (r.flags & FLAG_DOTALL) ? QRegularExpression::DotMatchesEverythingOption
                                                     : QRegularExpression::NoPatternOption;
        // The anchors enclose the source as a group, so an alternation is anchored as a whole. The
        // source itself stays bare, because it is the key of the hint words.
        p.pattern = compile(QRegularExpression::anchoredPattern(p.source), options);
        p.replacement = str(r.replacement);
        p.prefix = str(r.prefix);
        p.lead = str(r.lead);
        p.tail = str(r.tail);
        p.inner = list(r.inner);
        p.hints = list(r.hints);
        out.push_back(std::move(p));
    }
    return out;
}

UiCatalogue build() {
    namespace data = catalogue_data;
    UiCatalogue c;
    c.UI_EXACT_EN = text_map(data::exact_en);
    c.UI_TERMS_EN = text_map(data::terms_en);
    c.UI_DYNAMIC_PATTERNS = patterns(data::dynamic_patterns);
    c.UI_VI_RE = compile(str(data::vi_letter_class), QRegularExpression::NoPatternOption);
    c.UI_TERM_RE = compile(str(data::term_pattern), QRegularExpression::CaseInsensitiveOption);
    c.UI_SYSTEM_NOTE_EN = text_map(data::system_note_en);
    c.UI_REPORT_EXACT_EN = text_map(data::report_exact_en);
    c.UI_REPORT_PATTERNS_EN = patterns(data::report_patterns_en);
    c.UI_STATS_DIRECTION_EN = text_map(data::stats_direction_en);
    c.UI_REPORT_JS_EN = text_list(data::report_js_en);
    c.UI_REVIEW_EXACT_EN = text_map(data::review_exact_en);
    c.UI_REVIEW_TEMPLATES_EN = text_list(data::review_templates_en);
    c.UI_REVIEW_PATTERNS_EN = patterns(data::review_patterns_en);
    c.UI_EXPORT_EXACT_EN = text_map(data::export_exact_en);
    for (const UiPattern& p : c.UI_REVIEW_PATTERNS_EN) {
        if (p.prefix.isEmpty()) continue;
        // Counting prefixed rows gives the index of the first unprefixed one only while those
        // stand last: prefixes A, B and two empty ones give 2.
        ++c.review_unprefixed_begin;
        if (!c.review_prefix_initials.contains(p.prefix[0])) c.review_prefix_initials += p.prefix[0];
    }
    for (const auto* table : {&c.UI_DYNAMIC_PATTERNS, &c.UI_REPORT_PATTERNS_EN})
        for (const UiPattern& p : *table) c.UI_PATTERN_HINTS.insert(p.source, p.hints);
    // Code unit u owns bit u & 63 of word u >> 6, so 0x111 sets bit 17 of word 4. The 32-bit
    // counter lets a range that ends at 0xFFFF finish.
    for (const auto& range : data::vi_letters)
        for (char32_t u = range.first; u <= range.last; ++u) c.vi_letter_bits[u >> 6] |= 1ULL << (u & 63);
    return c;
}

thread_local std::uint64_t t_full_match_attempts = 0;
std::atomic<bool> g_built{false};

}  // namespace

const UiCatalogue& ui_catalogue() {
    static const UiCatalogue catalogue = [] {
        UiCatalogue built = build();
        // Set while the static is still being initialised; a thread that sees true and then calls
        // ui_catalogue() waits there until the object is complete.
        g_built.store(true, std::memory_order_release);
        return built;
    }();
    return catalogue;
}

bool ui_catalogue_built() { return g_built.load(std::memory_order_acquire); }

bool has_vietnamese_letter(QStringView text) {
    const auto& bits = ui_catalogue().vi_letter_bits;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0xC0 && (bits[u >> 6] >> (u & 63) & 1)) return true;
    }
    return false;
}

// The size test keeps lead and tail from sharing characters: "ab" and "bc" need four, so "abc" is
// refused. Inner pieces are tested for presence only; their order is left to the expression.
std::optional<QRegularExpressionMatch> full_match(const UiPattern& p, const QString& text) {
    // Every full match of a wording's pattern begins, ends with and contains its literal pieces.
    if (text.size() < p.lead.size() + p.tail.size() || !text.startsWith(p.lead) || !text.endsWith(p.tail))
        return std::nullopt;
    for (const QString& piece : p.inner)
        if (!text.contains(piece)) return std::nullopt;
    ++t_full_match_attempts;
    QRegularExpressionMatch m = p.pattern.match(text);
    if (!m.hasMatch()) return std::nullopt;
    return m;
}

std::uint64_t ui_full_match_attempts() { return t_full_match_attempts; }

QString fill_template(const QString& templ, const QStringList& groups) {
    QString out;
    out.reserve(templ.size() + 16);
    const qsizetype n = templ.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = templ[i];
        if (c == u'{') {
            qsizetype j = i + 1;
            int number = 0;
            while (j < n && templ[j].unicode() >= u'0' && templ[j].unicode() <= u'9') {
                number = number * 10 + (templ[j].unicode() - u'0');
                ++j;
            }
            // With two groups {1} is filled, while {2}, {} and {x} are copied as they stand. The
            // scan goes on behind the placeholder in the template, so inserted text is not
            // searched again.
            if (j > i + 1 && j < n && templ[j] == u'}' && number < groups.size()) {
                out.append(groups[number]);
                i = j + 1;
                continue;
            }
        }
        out.append(c);
        ++i;
    }
    return out;
}

}  // namespace tessaro::detail
