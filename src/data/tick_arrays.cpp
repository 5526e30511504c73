/*
 * Turns a frame's tick columns into shared arrays and marks, in a bitmap of 64-tick blocks, where
 * times are missing, repeated, falling or finer than a microsecond. make_tick_arrays loads the
 * times first because the bitmap is computed from them, and distinct_whole_micros_until later
 * reads that bitmap to skip runs of unmarked blocks. Times without nulls share their column's
 * buffer, while filled or converted values go into vectors the arrays own.
 */
#include "data/tick_arrays.h"

#include "platform/base/error.h"
#include "platform/frame/compute.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace tessaro {

namespace {

template <class T>
frame::SharedArray<T> own(std::vector<T> values) {
    // The vector moves into shared ownership before its data pointer is taken, so the pointer
    // stays valid while the array holds the buffer.
    auto buffer = std::make_shared<const std::vector<T>>(std::move(values));
    return frame::SharedArray<T>{buffer, buffer->data(), int64_t(buffer->size())};
}

}  // namespace

bool TickArrays::is_parallel() const {
    const int64_t n = times.size();
    return bids.size == n && asks.size == n && volumes.size == n;
}

int64_t TickArrays::distinct_whole_micros_until(int64_t from, int64_t limit) const {
    limit = std::min(limit, size());
    if (from >= limit) return limit;
    // Without a bitmap nothing is proven, so the answer is `from` itself: an empty proven range.
    if (time_rule_broken.empty()) return from;
    int64_t block = from >> TIME_BLOCK_SHIFT;
    const int64_t last_block = (limit - 1) >> TIME_BLOCK_SHIFT;
    while (block <= last_block) {
        // Shifting drops the blocks before the current one. With `from` 130 the search starts at
        // block 2; if block 5 is the first marked, the shifted word has 3 trailing zeros and the
        // answer is index 320, given a limit beyond it.
        const uint64_t bits = time_rule_broken[size_t(block >> 6)] >> (block & 63);
        if (bits != 0) {
            block += std::countr_zero(bits);
            // When `from` already lies inside the marked block, the block's start may come before
            // it, hence the maximum.
            return block > last_block ? limit : std::max(from, block << TIME_BLOCK_SHIFT);
        }
        block = ((block >> 6) + 1) << 6;
    }
    return limit;
}

const TickArraysPtr& empty_tick_arrays() {
    static const TickArraysPtr empty = std::make_shared<const TickArrays>();
    return empty;
}

TimeArray time_array_of(const frame::Column& column) {
    if (!column.type().is_datetime())
        throw Error("column '" + column.name() + "' is not a date-time column (" + column.type().to_string() + ")");
    TimeArray out;
    out.unit = column.type().unit;
    if (column.null_count() == 0) {
        out.values = column.shared_values<int64_t>();
        return out;
    }
    const auto counts = column.i64();
    std::vector<int64_t> values(counts.begin(), counts.end());
    // Nulls are recorded apart from the counts, so each null slot is overwritten with the sentinel
    // that later code tests for.
    for (size_t i = 0; i < values.size(); ++i)
        if (column.is_null(int64_t(i))) values[i] = NOT_A_TIME;
    out.values = own(std::move(values));
    return out;
}

TimeArray to_nanoseconds(const TimeArray& array) {
    if (array.unit == frame::TimeUnit::Nanoseconds) return array;
    const int64_t factor = array.unit == frame::TimeUnit::Microseconds ? 1000 : 1'000'000;
    std::vector<int64_t> ns(size_t(array.size()));
    for (int64_t i = 0; i < array.size(); ++i) {
        const int64_t v = array.values[i];
        // The sentinel passes through unscaled, since multiplying INT64_MIN would overflow.
        ns[size_t(i)] = v == NOT_A_TIME ? NOT_A_TIME : v * factor;
    }
    return TimeArray{frame::TimeUnit::Nanoseconds, own(std::move(ns))};
}

namespace {

// Whole multiples of one microsecond that rise strictly are at least a microsecond apart.
std::vector<uint64_t> blocks_breaking_time_rule(const TimeArray& times) {
    const int64_t per_micro = times.unit == frame::TimeUnit::Nanoseconds ? 1000 : 1;
    const int64_t n = times.size();
    // Rounds up: 130 ticks make 3 blocks, which fit in one 64-bit word.
    const int64_t blocks = (n + TickArrays::TIME_BLOCK_TICKS - 1) >> TickArrays::TIME_BLOCK_SHIFT;
    std::vector<uint64_t> broken(size_t((blocks + 63) / 64), 0);
    int64_t previous = NOT_A_TIME;
    for (int64_t i = 0; i < n; ++i) {
        const int64_t t = times.values[i];
        if (t == NOT_A_TIME || t % per_micro != 0 || (i > 0 && t <= previous)) {
            const int64_t block = i >> TickArrays::TIME_BLOCK_SHIFT;
            broken[size_t(block >> 6)] |= uint64_t(1) << (block & 63);
        }
        previous = t;
    }
    return broken;
}

}  // namespace

TickArraysPtr make_tick_arrays(const frame::FramePtr& frame) {
    auto arrays = std::make_shared<TickArrays>();
    arrays->times = time_array_of(frame->column("datetime"));
    arrays->time_rule_broken = blocks_breaking_time_rule(arrays->times);
    arrays->bids = frame::as_float64_array(frame->column("bid"));
    arrays->asks = frame::as_float64_array(frame->column("ask"));
    if (const frame::Column* volume = frame->find("volume"))
        arrays->volumes = frame::as_float64_array(*volume);
    else
        arrays->volumes = own(std::vector<double>(size_t(frame->height()), 0.0));
    return arrays;
}

}  // namespace tessaro
