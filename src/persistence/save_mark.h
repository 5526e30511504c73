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

// Far above any clock's microseconds (the year 9999 is below 2^58): the highest mark a save gives
// and the highest the reader takes, so that no save writes a mark the next start refuses.
inline constexpr long long MAX_SAVE_MARK = 1LL << 62;

struct StoredSaveMark {
    std::optional<long long> mark;        // a sound mark
    std::optional<RefusedValue> refused;  // a stored mark that is none
};

// From the text of a symbol-state file (absent or blank: no mark) or a workspace file's value
// (absent: no mark).
StoredSaveMark read_save_mark(const std::optional<QString>& stored);
StoredSaveMark read_save_mark(const json::Value* stored);

// The mark of the save that follows one marked `previous`, with the clock at `clock_micros`: the
// clock's where it is higher, so that the marks of later runs stay in order, else one above
// `previous`, so that they keep rising while the clock stands still or was set back. Never above
// MAX_SAVE_MARK: from there every save gives that mark again, and two files that carry it are
// told apart as any equal marks are.
long long next_save_mark(long long previous, long long clock_micros);

// Whether `a` names a later account than `b`: a sound mark is later than a lower one and than a
// refused one; a refused mark counts as none beside a file without one.
bool later_save_mark(const StoredSaveMark& a, const StoredSaveMark& b);

}  // namespace tessaro
