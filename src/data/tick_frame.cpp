/*
 * Brings tick rows to ascending times with one row per time, trying the cheapest route first.
 * After time normalisation a single pass counts distinct ascending times; if that gives no answer
 * or throws, a sorted check and a unique count follow, and the last resort sorts and reduces
 * together. Exceptions in the earlier routes are logged and lead on to the next.
 */
#include "data/tick_frame.h"

#include "platform/base/core_log.h"
#include "platform/frame/cast.h"
#include "platform/frame/ops.h"
#include "support/time_utils.h"

namespace tessaro {

using frame::DataType;
using frame::Frame;
using frame::TimeUnit;

TickFrame make_empty_tick_frame() {
    return Frame::empty({{"datetime", DataType::datetime(TimeUnit::Nanoseconds)},
                         {"bid", DataType::float64()},
                         {"ask", DataType::float64()},
                         {"volume", DataType::float64()}});
}

TickFrame normalize_tick_frame(frame::FramePtr&& input) {
    frame::FramePtr df = std::move(input);
    if (df && df->height() > 0) {
        const frame::Column* times = df->find("datetime");
        // Only naive microseconds are refined in place; other time types are left to
        // normalize_dataframe.
        if (times && times->type().is_naive_datetime(TimeUnit::Microseconds))
            df = frame::refine_time_unit_in_place(std::move(df), "datetime", TimeUnit::Nanoseconds);
    }
    return normalize_tick_frame(static_cast<const frame::FramePtr&>(df));
}

TickFrame normalize_tick_frame(const frame::FramePtr& input) {
    // A null frame and one without rows both give a fresh empty frame, whatever columns the input
    // had.
    if (!input || input->height() == 0) return make_empty_tick_frame();
    const frame::FramePtr df = TimeUtils::normalize_dataframe(input, "datetime");

    // The common input, ascending times without nulls: order and repeats from one pass.
    try {
        if (const auto distinct = frame::ascending_distinct(df->column("datetime"))) {
            // Times 1, 2, 2, 5 give 3 distinct in 4 rows, so the frame is reduced and the second
            // row at 2 survives; equal counts return the frame as it is.
            if (*distinct == df->height()) return df;
            return frame::dedupe_sorted_keep_last(df, "datetime");
        }
    } catch (const std::exception&) {
        log_caught_failure("tick frame order (ascending pass)");
        // Taken by the paths below.
    }
    bool already_sorted = false;
    try {
        already_sorted = frame::is_sorted(df->column("datetime"));
    } catch (const std::exception&) {
        log_caught_failure("tick frame order (sorted check)");
        already_sorted = false;
    }
    if (already_sorted) {
        try {
            const auto& times = df->column("datetime");
            if (frame::n_unique(times) == df->height()) return df;
            return frame::dedupe_sorted_keep_last(df, "datetime");
        } catch (const std::exception&) {
            log_caught_failure("tick frame order (sorted repeats)");
            // Fall through to the general path.
        }
    }
    // Rows in any order can end here: times 3, 1, 3 become 1 and the later 3.
    return frame::unique_keep_last(df, "datetime", frame::KeepOrder::SortedByKey);
}

}  // namespace tessaro
