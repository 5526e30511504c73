#pragma once
// Small column computations the other areas use: rounding, float views, size estimates.

#include "platform/frame/frame.h"

namespace tessaro::frame {

// A float value to `decimals` places (0 to 15): the nearest such decimal to the value the double
// holds, an exact half going to the even digit (2.5 -> 2, 0.125 -> 0.12, 2.675 -> 2.67 because
// the double 2.675 lies below the half). NaN and infinities stay.
double round_half_even(double value, int decimals);
// Float columns rounded value by value; integer columns come back unchanged. Fails with
// tessaro::Error for other types or decimals outside 0 to 15.
Column round(const Column& column, int decimals);

// Sum of the values as float64, nulls counting as 0, added pairwise: blocks of 128 values, each
// summed in eight interleaved running sums folded in halves, the blocks added in halves, and the
// values after the last whole block in order, added last. This keeps the rounding error small
// and gives the sums the usual columnar engines give.
double pairwise_sum(const Column& column);

// The column's values as float64 with nulls as NaN; shares the buffer of a Float64 column.
SharedArray<double> as_float64_array(const Column& column);

// Bytes the frame holds, by the engine's estimate: over its columns, rows x value width (text:
// its bytes plus 8 per row), plus ceil(rows / 8) for each column that has a validity bitmap.
// 0 for an absent frame or one without rows.
int64_t estimate_dataframe_size(const FramePtr& frame);

}  // namespace tessaro::frame
