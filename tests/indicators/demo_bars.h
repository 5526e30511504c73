#pragma once
// The bars of the demo tick file (the sample month the program offers while the data folder is
// empty), made by the tick generator at build time and aggregated as the charts aggregate ticks.

#include "data/bars.h"
#include "platform/frame/parquet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>

namespace tessaro::indicators::testing {

// The demo bars of a timeframe code ("M1", "M15", ...), cached per code, up to (not including)
// `until` when given.
inline frame::FramePtr demo_bars(const QString& timeframe, std::optional<DateTime> until = std::nullopt) {
    static std::map<QString, frame::FramePtr> cache;
    frame::FramePtr& bars = cache[timeframe];
    if (!bars) {
        static const frame::FramePtr ticks = frame::parquet::read_file(TESSARO_DEMO_TICKS);
        bars = aggregate_ohlc(ticks, *timeframe_interval(timeframe), false);
    }
    if (!until) return bars;
    const auto times = bars->column("datetime").i64();  // microseconds, as the tick file holds them
    const auto end = std::lower_bound(times.begin(), times.end(), until->micros()) - times.begin();
    return bars->slice(0, end);
}

}  // namespace tessaro::indicators::testing
