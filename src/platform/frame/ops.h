#pragma once
// Basic frame operations: order tests, distinct counts, minimum and maximum, sorting and
// keeping the last row per key. Nulls order before every value and NaN after every number,
// and NaN equals NaN for distinctness.

#include "platform/frame/frame.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tessaro::frame {

// Ascending with equal neighbours allowed (descending: the reverse).
bool is_sorted(const Column& column, bool descending = false);
// Distinct values, a null counting as one value.
int64_t n_unique(const Column& column);
// For a column without nulls: its distinct values when it ascends (equal neighbours allowed),
// found in the one pass that tests the order; none when it does not ascend or has a null.
std::optional<int64_t> ascending_distinct(const Column& column);
// Smallest and largest non-null value; a null Scalar when there is none.
Scalar min(const Column& column);
Scalar max(const Column& column);

// Row order that sorts the column; stable (equal values keep their order).
std::vector<int64_t> arg_sort(const Column& column, bool descending = false);
FramePtr sort_by(const FramePtr& frame, const std::string& column, bool descending = false);

enum class KeepOrder {
    Maintain,     // kept rows stay in the frame's order
    SortedByKey,  // kept rows come sorted by the key, ascending
};
// One row per key value: the last row of the frame with that value.
FramePtr unique_keep_last(const FramePtr& frame, const std::string& key, KeepOrder order);
// For a frame already sorted by the key: the last row of each run of equal keys, in order.
// Returns the very same frame when no key repeats.
FramePtr dedupe_sorted_keep_last(const FramePtr& frame, const std::string& key);

}  // namespace tessaro::frame
