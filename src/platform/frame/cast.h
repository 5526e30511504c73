#pragma once
// Casts of columns between frame types, and text to date-times through strftime-like formats.
// A non-strict cast turns a value that cannot be converted into a null; a strict cast fails on
// it with tessaro::Error naming the column and the value. Nulls stay null in both.

#include "platform/frame/column.h"
#include "platform/frame/frame.h"
#include "platform/frame/time_format.h"

#include <optional>
#include <vector>

namespace tessaro::frame {

enum class CastMode { Strict, NonStrict };

// Whether values of `from` can be cast to `to` at all (single values may still fail). Text casts
// to numbers and booleans; to date-times only through formats (parse_datetime). Date-times and
// dates do not cast to floats or booleans.
bool can_cast(const DataType& from, const DataType& to);

// The column converted to `to`, under the same name; the very column when the type is already
// `to`. Fails with tessaro::Error for a pair of types that cannot be cast, in both modes.
// Integers become date-times as counts of the target unit, dates become their midnight, zoned
// date-times keep their UTC values when made naive, and coarser units are reached by flooring.
Column cast(const Column& column, const DataType& to, CastMode mode = CastMode::NonStrict);

// Like a non-strict cast, and also lists the rows whose non-null value could not be converted
// (ascending). The strict cast is this with a failure for the first listed row.
Column cast_collecting_failures(const Column& column, const DataType& to, std::vector<int64_t>& failed_rows);

// Text to naive date-times of `unit`: each value takes the first format it fits. NonStrict: a
// value that fits none becomes null. Strict: such a value fails with tessaro::Error.
Column parse_datetime(const Column& text, const std::vector<TimeFormat>& formats, TimeUnit unit,
                      CastMode mode = CastMode::NonStrict);
// Strict parsing without an error: absent when a non-null value fits none of the formats.
std::optional<Column> try_parse_datetime(const Column& text, const std::vector<TimeFormat>& formats, TimeUnit unit);

// The frame with its naive date-time column `name` cast to the finer `unit` by writing over the
// column's own values, when the caller hands over the only reference to the frame, nothing else
// holds those values and none is null or would overflow: a load of many ticks then needs no
// second time column. Otherwise the very frame, untouched (the caller casts as usual). A weak
// reference to the frame must not be locked meanwhile: it would see the values change.
FramePtr refine_time_unit_in_place(FramePtr frame, const std::string& name, TimeUnit unit);

// The text form of one value as a failed cast quotes it.
std::string value_text(const Column& column, int64_t row);

}  // namespace tessaro::frame
