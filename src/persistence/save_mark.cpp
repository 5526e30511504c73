#include "persistence/save_mark.h"

#include "trading/records.h"

#include <algorithm>

namespace tessaro {

namespace {

const QString SAVE_MARK_KEY = QStringLiteral("save_mark");

StoredSaveMark refused_mark(const QString& shown) {
    return {std::nullopt, RefusedValue{SAVE_MARK_KEY, RefusedValue::Why::not_a_save_mark, refused_value_text(shown)}};
}

}  // namespace

StoredSaveMark read_save_mark(const std::optional<QString>& stored) {
    if (!stored || stored->trimmed().isEmpty()) return {};
    const QString text = stored->trimmed();
    const bool digits = std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    bool ok = false;
    const long long mark = text.toLongLong(&ok);
    if (!digits || !ok || mark > MAX_SAVE_MARK) return refused_mark(text);
    return {mark, std::nullopt};
}

StoredSaveMark read_save_mark(const json::Value* stored) {
    if (!stored) return {};
    if (stored->IsInt64() && stored->GetInt64() >= 0 && stored->GetInt64() <= MAX_SAVE_MARK)
        return {stored->GetInt64(), std::nullopt};
    return refused_mark(refused_value_text(*stored));
}

long long next_save_mark(long long previous, long long clock_micros) {
    if (previous >= MAX_SAVE_MARK) return MAX_SAVE_MARK;
    return std::clamp(clock_micros, previous + 1, MAX_SAVE_MARK);
}

bool later_save_mark(const StoredSaveMark& a, const StoredSaveMark& b) {
    if (!a.mark) return false;
    if (b.mark) return *a.mark > *b.mark;
    return b.refused.has_value();
}

}  // namespace tessaro
