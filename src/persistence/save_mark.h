#pragma once
// The mark a save writes into both of a data file's state files, as a restore reads it back: of
// two files, the one with the later mark holds the later account. Only the program writes a mark,
// a whole number from 0 to MAX_SAVE_MARK; anything else there was damaged or edited by hand and is
// refused. A mark ahead of the clock stands, since a clock can be set back. The marks run round:
// after MAX_SAVE_MARK a save starts again below it, so that no mark pins the files to a tie.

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

// Whether mark `a` was given after mark `b`. The marks lie on a ring, MAX_SAVE_MARK followed by 0:
// `a` is after `b` when counting up from `b` (past MAX_SAVE_MARK on from 0) reaches `a` within
// half the ring. Marks of the clock lie far closer together than that, so among them a higher
// mark is the later one; a mark at or near MAX_SAVE_MARK (set by hand) is before the clock's.
bool save_mark_after(long long a, long long b);

// The mark of the save that follows one marked `previous` (none before the first mark given or
// restored), with the clock at `clock_micros`: the clock's where it is after `previous`, so that
// the marks of later runs stay in order, else the one after `previous`, so that they keep rising
// while the clock stands still or was set back. After MAX_SAVE_MARK comes 0: a save from the
// highest mark writes one after it, never the same mark again.
long long next_save_mark(std::optional<long long> previous, long long clock_micros);

// Whether `a` names a later account than `b`: a sound mark is later than one before it
// (save_mark_after) and than a refused one; a refused mark counts as none beside a file without
// one.
bool later_save_mark(const StoredSaveMark& a, const StoredSaveMark& b);

}  // namespace tessaro
