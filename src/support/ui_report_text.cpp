/*
 * Translates report text by trying the most specific source first: the exact row, the review
 * translator, markup, then the text without its outer spaces against exact rows, report patterns
 * and dynamic patterns. The first hit wins and outer spaces are put back. Text that nothing
 * recognises comes back unchanged.
 */
#include "support/ui_report_text.h"

#include "support/ui_html.h"
#include "support/ui_language.h"
#include "support/ui_review_text.h"
#include "support/ui_text.h"
#include "support/ui_text_p.h"

#include <QRegularExpression>

namespace tessaro {

namespace {

using detail::UiPattern;

// The two templates the report translator recognises by their exact text.
const QString DIRECTION_TEMPLATE = QStringLiteral("{0} {1}");
// Must equal the replacement stored in the catalogue character for character; if the two drift
// apart, the singular forms are silently no longer applied.
const QString TRADE_SPLIT_TEMPLATE = QStringLiteral("{0} trades ({1}%) → {2} wins ({3}%) | {4} losses");

// The words go into the expression unescaped, so they must hold no special characters. The
// lookarounds keep "1 wins" from matching inside "11 wins".
QRegularExpression whole_word(const QString& words) {
    QRegularExpression re(QStringLiteral("(?<!\\w)") + words + QStringLiteral("(?!\\w)"),
                          QRegularExpression::UseUnicodePropertiesOption);
    re.optimize();
    return re;
}

// A count of one reads in the singular; other counts stay plural.
QString singular_fix_up(QString text) {
    static const QRegularExpression one_wins = whole_word(QStringLiteral("1 wins"));
    static const QRegularExpression one_losses = whole_word(QStringLiteral("1 losses"));
    text.replace(one_wins, QStringLiteral("1 win"));
    text.replace(one_losses, QStringLiteral("1 loss"));
    return text;
}

std::optional<QString> report_pattern(const QString& stripped) {
    const auto& c = detail::ui_catalogue();
    for (const UiPattern& p : c.UI_REPORT_PATTERNS_EN) {
        if (!_ui_pattern_can_match(p, stripped)) continue;
        const auto m = detail::full_match(p, stripped);
        if (!m) continue;
        const QStringList groups = detail::captured_groups(*m, p);
        // The first group is itself a word to translate. If the direction table lacks it, the
        // template is filled below with the captured word as it is.
        if (p.replacement == DIRECTION_TEMPLATE && !groups.isEmpty()) {
            if (const auto it = c.UI_STATS_DIRECTION_EN.constFind(groups[0]); it != c.UI_STATS_DIRECTION_EN.cend())
                return *it + u' ' + groups.value(1);
        }
        QString translation = detail::fill_template(p.replacement, groups);
        // Groups 2, 50, 1, 50, 1 first give "1 wins (50%) | 1 losses" and end as "1 win (50%) | 1
        // loss".
        if (p.replacement == TRADE_SPLIT_TEMPLATE) translation = singular_fix_up(std::move(translation));
        return translation;
    }
    return std::nullopt;
}

}  // namespace

QString ui_report_text(const QString& value) {
    if (!ui_is_english() || !detail::has_vietnamese_letter(value)) return value;
    if (detail::holds_user_data(value))
        return detail::translate_around_user_data(value, [](const QString& v) { return ui_report_text(v); });
    const auto& report = detail::ui_catalogue().UI_REPORT_EXACT_EN;
    if (const auto it = report.constFind(value); it != report.cend()) return *it;
    if (auto reviewed = _ui_review_text(value)) return *std::move(reviewed);
    // Follows the whole-text lookups, so a row that contains tags is used before the text is taken
    // apart. The text nodes come back to this function one by one.
    if (detail::looks_like_markup(value)) return ui_html(value, true);

    const detail::SpaceSplit s = detail::split_space(value);
    static const QString arrow = QStringLiteral("→ ");
    if (s.core.startsWith(arrow)) {
        if (const auto it = report.constFind(s.core.sliced(arrow.size())); it != report.cend())
            return s.leading + arrow + *it + s.trailing;
    }
    if (const auto it = report.constFind(s.core); it != report.cend()) return s.leading + *it + s.trailing;
    if (auto t = report_pattern(s.core)) return s.leading + *t + s.trailing;
    if (auto t = detail::dynamic_translation(s.core)) return s.leading + *t + s.trailing;
    return value;
}

QVariant ui_report_text(const QVariant& value) {
    if (value.typeId() != QMetaType::QString) return value;
    return ui_report_text(value.toString());
}

}  // namespace tessaro
