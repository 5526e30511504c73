#pragma once
// tick_arrays: the ticks of one frame as four parallel arrays (times, bids, asks, volumes), the
// form in which the replay, the charts and the bar builder search ticks by time. The arrays are
// views of the frame's own column buffers (float nulls are NaN there already), so they cost no
// memory beyond the frame; only a missing volume column or a time column with nulls is copied.

#include "platform/frame/frame.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tessaro {

// 64-bit date-times at a unit: counts since 1970-01-01, INT64_MIN where a time is missing.
struct TimeArray {
    frame::TimeUnit unit = frame::TimeUnit::Nanoseconds;
    frame::SharedArray<int64_t> values;
    int64_t size() const { return values.size; }
};

inline constexpr int64_t NOT_A_TIME = INT64_MIN;

struct TickArrays {
    TimeArray times;                  // the frame's resolution (nanoseconds for a TickFrame)
    frame::SharedArray<double> bids;  // missing values are quiet NaN
    frame::SharedArray<double> asks;
    frame::SharedArray<double> volumes;  // 0.0 throughout when the frame has no volume column
    // Where every time is present, on a whole microsecond, and later than the one before, the
    // replay can find a moment's last tick by a binary search instead of reading the ticks one by
    // one. Found once when the arrays are made from a frame, for blocks of TIME_BLOCK_TICKS ticks:
    // bit k of word k / 64 is set when a tick of block k breaks the rule (a missing time, a part
    // of a microsecond, a time not later than the one before). Empty for arrays built by hand:
    // nothing is known of them.
    static constexpr int TIME_BLOCK_SHIFT = 6;
    static constexpr int64_t TIME_BLOCK_TICKS = int64_t(1) << TIME_BLOCK_SHIFT;
    std::vector<uint64_t> time_rule_broken;

    // The first index at or after `from` (and before `limit`) in a block that breaks the rule,
    // or `limit` when none does: every tick in [from, answer) is on a whole microsecond and later
    // than the one before it.
    int64_t distinct_whole_micros_until(int64_t from, int64_t limit) const;
    // No tick breaks the rule (and it was looked at).
    bool distinct_whole_micros() const { return distinct_whole_micros_until(0, size()) == size(); }

    int64_t size() const { return times.size(); }
    // Four arrays of one length. Arrays built elsewhere that are not are refused by the cache.
    bool is_parallel() const;
};

using TickArraysPtr = std::shared_ptr<const TickArrays>;

// The empty form: four empty arrays, times in nanoseconds.
const TickArraysPtr& empty_tick_arrays();

// The arrays of a frame with `datetime`, `bid`, `ask` and optionally `volume`. Fails with the
// frame engine's error when a column is missing or is not a number (or date-time) column.
TickArraysPtr make_tick_arrays(const frame::FramePtr& frame);

// A date-time column as a time array at its own unit (shared unless it holds nulls).
TimeArray time_array_of(const frame::Column& column);
// The array at nanosecond resolution; the very same array when it already has it.
TimeArray to_nanoseconds(const TimeArray& array);

}  // namespace tessaro
