#pragma once
// The mark a save writes into both of a data file's state files, as a restore reads it back: of
// two files, the one with the later mark holds the later account. Only the program writes a mark,
// a whole number from 0 to MAX_SAVE_MARK; anything else there was damaged or edited by hand and is
// refused. A mark ahead of the clock stands, since a clock can be set back.

#include "support/json.h"
#include "support/refused_value.h"

#include <QString>

#include <optional>

namespace tessaro {

// Far above any clock's microseconds, and far enough below the range of the type that the marks
// given after one never run out of it.
inline constexpr long long MAX_SAVE_MARK = 1LL << 62;

struct StoredSaveMark {
    std::optional<long long> mark;        // a sound mark
    std::optional<RefusedValue> refused;  // a stored mark that is none
};

// From the text of a symbol-state file (absent or blank: no mark) or a workspace file's value
// (absent: no mark).
StoredSaveMark read_save_mark(const std::optional<QString>& stored);
StoredSaveMark read_save_mark(const json::Value* stored);

// Whether `a` names a later account than `b`: a sound mark is later than a lower one and than a
// refused one; a refused mark counts as none beside a file without one.
bool later_save_mark(const StoredSaveMark& a, const StoredSaveMark& b);

}  // namespace tessaro
