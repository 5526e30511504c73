#pragma once
// Work counters of the chart, for the benchmarks and tests, and the test seam of the drawing
// surface failure.

#include "platform/base/error.h"

#include <QString>

#include <optional>

namespace tessaro {

// A drawing surface the graphics system could not allocate (its bitmap call fails with a text
// naming "CreateDIBSection" on Windows); the first draw of a chart retries with fewer candles.
class DrawSurfaceError : public Error {
public:
    using Error::Error;
};

namespace detail {

struct ChartCounters {
    long grid_paints = 0;          // fixed-grid pixmaps painted
    long datetime_rebuilds = 0;    // time-axis date lists taken from a frame
    long logo_renders = 0;         // watermark logo pictures rendered
    long candle_draws = 0;         // calls of the full candle drawing
    long entry_tag_placements = 0;  // entry-line hint tags placed (past the hidden-tags test)
    long session_rows_assigned = 0;  // bar rows assigned to trading sessions
    // ---- SL/TP and trailing-stop lines ----
    long level_items_made = 0;   // SL/TP and trailing lines and tags created
    long level_line_moves = 0;   // kept SL/TP and trailing lines moved to their level
    long hover_card_texts = 0;   // texts written into the hover card's label
};
ChartCounters& chart_counters();

// Makes the next `times` candle drawings fail with `text` (tests only; GUI thread).
void inject_draw_failure(const QString& text, int times = 1);
// Called at the start of the candle drawing: throws an injected failure, if any is left.
void raise_injected_draw_failure();

}  // namespace detail
}  // namespace tessaro
