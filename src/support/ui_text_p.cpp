#include "support/ui_text_p.h"

#include "support/ui_text.h"

#include <vector>

namespace tessaro::detail {

namespace {

// The stand-in of run i: private-use characters round its number, so no catalogue row, term or
// Vietnamese-letter test can see into it.
constexpr char16_t STAND_IN_OPEN = 0xE000;
// The closing character ends the number: without it, run 1 followed by the digit 5 would read as
// run 15.
constexpr char16_t STAND_IN_CLOSE = 0xE001;

}  // namespace

bool holds_user_data(const QString& value) {
    // Looking at the first open mark is enough: if no close mark follows it, none follows a later
    // one.
    const qsizetype open = value.indexOf(QChar(UI_DATA_OPEN));
    return open >= 0 && value.indexOf(QChar(UI_DATA_CLOSE), open + 1) > open;
}

QString translate_around_user_data(const QString& value, const std::function<QString(const QString&)>& translate) {
    // These are views into `value`, which must stay unchanged until the runs are put back.
    std::vector<QStringView> runs;
    QString masked;
    masked.reserve(value.size());
    qsizetype done = 0;
    for (qsizetype open = value.indexOf(QChar(UI_DATA_OPEN)); open >= 0;
         open = value.indexOf(QChar(UI_DATA_OPEN), done)) {
        // A run ends at the nearest close mark, so a second open mark before it belongs to the
        // run.
        const qsizetype close = value.indexOf(QChar(UI_DATA_CLOSE), open + 1);
        if (close < 0) break;  // an open mark without its end marks nothing
        masked.append(QStringView(value).sliced(done, open - done));
        masked.append(QChar(STAND_IN_OPEN)).append(QString::number(runs.size())).append(QChar(STAND_IN_CLOSE));
        runs.push_back(QStringView(value).sliced(open, close + 1 - open));
        done = close + 1;
    }
    if (runs.empty()) return translate(value);
    masked.append(QStringView(value).sliced(done));

    const QString translated = translate(masked);
    QString out;
    out.reserve(translated.size() + value.size());
    std::vector<int> uses(runs.size(), 0);
    done = 0;
    // The runs are found by number, not by position, so a translation may reorder them: "{1} of
    // {0}" gives "[y] of [x]".
    for (qsizetype at = translated.indexOf(QChar(STAND_IN_OPEN)); at >= 0;
         at = translated.indexOf(QChar(STAND_IN_OPEN), done)) {
        const qsizetype end = translated.indexOf(QChar(STAND_IN_CLOSE), at + 1);
        bool ok = false;
        const qsizetype index = end < 0 ? -1 : translated.sliced(at + 1, end - at - 1).toLongLong(&ok);
        if (!ok || index < 0 || index >= qsizetype(runs.size())) return value;
        out.append(QStringView(translated).sliced(done, at - done));
        out.append(runs[size_t(index)]);
        ++uses[size_t(index)];
        done = end + 1;
    }
    out.append(QStringView(translated).sliced(done));
    // A count of 0 means a run was lost and 2 that it was repeated; both return the original text.
    for (int n : uses)
        if (n != 1) return value;
    return out;
}

bool is_unicode_space(QChar c) {
    const char16_t u = c.unicode();
    // The controls 0x1C to 0x1F count as white space here but not for QChar::isSpace, so
    // QString::trimmed would cut differently.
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
    // The three parts joined always give `value` again. "  A " yields "  ", "A" and " ", while a
    // text of white space alone lands wholly in the leading part.
    if (begin == 0 && end == value.size()) return {QString(), value, QString()};
    return {value.first(begin), value.sliced(begin, end - begin), value.sliced(end)};
}

bool looks_like_markup(const QString& value) {
    qsizetype i = 0;
    while (i < value.size() && is_unicode_space(value[i])) ++i;
    // No tag name is required, so "< 5 >" passes too, while "a <b>" does not because a letter
    // comes first.
    return i < value.size() && value[i] == u'<' && value.indexOf(u'>', i) >= 0;
}

QStringList captured_groups(const QRegularExpressionMatch& match, const UiPattern& pattern) {
    // Counting the groups of the pattern, not those of the match, keeps group i at index i - 1
    // even when the last groups took no part.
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
        // The captured parts are filled in as they stand, unlike those of the reviewed templates,
        // which are translated first.
        if (const auto m = full_match(p, value)) return fill_template(p.replacement, captured_groups(*m, p));
    }
    return std::nullopt;
}

}  // namespace tessaro::detail
