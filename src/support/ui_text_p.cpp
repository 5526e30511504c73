#include "support/ui_text_p.h"

#include "support/ui_text.h"

namespace tessaro::detail {

bool is_unicode_space(QChar c) {
    const char16_t u = c.unicode();
    if (u <= 0x20) return u == 0x20 || (u >= 0x09 && u <= 0x0D) || (u >= 0x1C && u <= 0x1F);
    if (u < 0x85) return false;
    return u == 0x85 || u == 0xA0 || u == 0x1680 || (u >= 0x2000 && u <= 0x200A) || u == 0x2028 ||
           u == 0x2029 || u == 0x202F || u == 0x205F || u == 0x3000;
}

SpaceSplit split_space(const QString& value) {
    qsizetype begin = 0;
    qsizetype end = value.size();
    while (begin < end && is_unicode_space(value[begin])) ++begin;
    while (end > begin && is_unicode_space(value[end - 1])) --end;
    if (begin == 0 && end == value.size()) return {QString(), value, QString()};
    return {value.first(begin), value.sliced(begin, end - begin), value.sliced(end)};
}

bool looks_like_markup(const QString& value) {
    qsizetype i = 0;
    while (i < value.size() && is_unicode_space(value[i])) ++i;
    return i < value.size() && value[i] == u'<' && value.indexOf(u'>', i) >= 0;
}

QStringList captured_groups(const QRegularExpressionMatch& match, const UiPattern& pattern) {
    const int count = pattern.pattern.captureCount();
    QStringList groups;
    groups.reserve(count);
    for (int i = 1; i <= count; ++i) groups << match.captured(i);
    return groups;
}

std::optional<QString> dynamic_translation(const QString& value) {
    for (const UiPattern& p : ui_catalogue().UI_DYNAMIC_PATTERNS) {
        if (!p.prefix.isEmpty() && !value.startsWith(p.prefix)) continue;
        if (!_ui_pattern_can_match(p, value)) continue;
        if (const auto m = full_match(p, value)) return fill_template(p.replacement, captured_groups(*m, p));
    }
    return std::nullopt;
}

}  // namespace tessaro::detail
