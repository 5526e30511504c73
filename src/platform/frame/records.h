#pragma once
// Frames built from records (ordered key-value lists) and records read back from frames.

#include "platform/frame/frame.h"

#include <string>
#include <utility>
#include <vector>

namespace tessaro::frame {

// One record: keys in order with their values (a null Scalar for a null; date-times as Scalars of
// a Datetime type holding the count).
using Record = std::vector<std::pair<std::string, Scalar>>;

// A frame with exactly the schema's columns, built non-strictly: from each record only the
// schema's keys are read, a missing key gives null, and a value of another type is converted to
// the column's type or, where that is impossible, becomes null.
FramePtr from_records(const std::vector<Record>& records, const Schema& schema);
// A frame whose columns are every key of any record, in order of first appearance, each of the
// supertype of all its values over all records (Null when it holds only nulls).
FramePtr from_records(const std::vector<Record>& records);
// One record per row, every column in order (nulls as null Scalars).
std::vector<Record> to_records(const Frame& frame);

}  // namespace tessaro::frame
