/*
 * Reads stored save marks and ranks them on a ring, so that the order survives the wrap from the
 * highest mark to 0.
 */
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
    // toLongLong also takes a sign, so "+5" would pass without this test; a number too long for it
    // clears ok.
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

bool save_mark_after(long long a, long long b) {
    // Both lie in [0, MAX_SAVE_MARK], so the difference and the ring's size fit.
    constexpr long long RING = MAX_SAVE_MARK + 1;
    // For a = 0 and b = MAX_SAVE_MARK the remainder is -MAX_SAVE_MARK, and adding RING gives 1: 0
    // is after the maximum.
    long long forward = (a - b) % RING;
    if (forward < 0) forward += RING;
    // Equal marks give 0, so neither is after the other. RING is odd, so of two different marks
    // exactly one is.
    return forward > 0 && forward <= RING / 2;
}

long long next_save_mark(std::optional<long long> previous, long long clock_micros) {
    const long long clock = std::clamp(clock_micros, 0LL, MAX_SAVE_MARK);
    // With previous 100, a clock at 150 gives 150, and one at 100 or 90 gives 101.
    if (!previous || save_mark_after(clock, *previous)) return clock;
    return *previous >= MAX_SAVE_MARK ? 0 : *previous + 1;
}

bool later_save_mark(const StoredSaveMark& a, const StoredSaveMark& b) {
    if (!a.mark) return false;
    if (b.mark) return save_mark_after(*a.mark, *b.mark);
    return b.refused.has_value();
}

}  // namespace tessaro
