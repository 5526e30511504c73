#pragma once
// TickFrame: the loaded ticks everywhere in the program, the columns `datetime` (naive
// nanoseconds, strictly ascending), `bid`, `ask` and `volume` (float64, null where the source
// has no value).

#include "platform/frame/frame.h"

namespace tessaro {

using TickFrame = frame::FramePtr;

inline constexpr const char* TICK_COLUMNS[] = {"datetime", "bid", "ask", "volume"};

// A new frame with the four tick columns and no rows.
TickFrame make_empty_tick_frame();

// Brings collected tick rows to a TickFrame: times normalised, ascending, one row per time (the
// last row of the input for a repeated time). Input already in time order is neither sorted nor,
// without repeats, reduced. Only a failure of the general path reaches the caller.
TickFrame normalize_tick_frame(const frame::FramePtr& df);
// The same for a frame the caller hands over: its time column, when in microseconds and held by
// nothing else, becomes nanoseconds over its own memory instead of a new column beside it.
TickFrame normalize_tick_frame(frame::FramePtr&& df);

}  // namespace tessaro
