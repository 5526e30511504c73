#pragma once
// Frames combined: vertical concatenation by column name with type widening, and inner and left
// joins on one key column.

#include "platform/frame/frame.h"

#include <optional>
#include <vector>

namespace tessaro::frame {

// The narrowest type that holds values of both: equal types stay, Null gives way to any type,
// booleans and integers widen to Int64, any mix with a float (or Float32 with Float64) to
// Float64, dates and date-times of the same zone to the finer date-time, anything with text
// to text. Absent for pairs that do not mix (a number with a date-time, two zones).
std::optional<DataType> supertype(const DataType& a, const DataType& b);

// The rows of every frame, one after another. Columns are matched by name (every frame must have
// the same names, in any order; the first frame's order is kept) and each takes the supertype of
// its types. Fails with tessaro::Error naming the frame and the column that does not fit.
FramePtr concat_vertical(const std::vector<FramePtr>& frames);
// The values of the columns one after another, as one column of their supertype.
Column concat_columns(const std::vector<Column>& columns);

enum class JoinType : uint8_t { Inner, Left };

// Rows of `left` with the matching rows of `right` on the key column `on` (present in both):
// left columns first, then the right columns except the key, a right name that the left already
// has getting the suffix "_right". Rows keep the left order; a left row with several matches
// gives one row per match in right order; null keys match nothing. A left join keeps left rows
// without a match, with nulls in the right columns.
FramePtr join(const FramePtr& left, const FramePtr& right, const std::string& on, JoinType how);

}  // namespace tessaro::frame
