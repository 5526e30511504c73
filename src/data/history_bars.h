#pragma once
// History bars before a time: when a chart scrolls past its oldest bar, the bars of its
// timeframe that lie before a time are read again from the data file (never from the loaded
// window) through a lazy, time-filtered scan over a look-back sized from the timeframe and the
// bars wanted, which doubles until enough bars are found or the start of the data is reached.
// Keeps nothing between calls and takes no lock.

#include "data/tick_source.h"
#include "support/time_utils.h"

#include <QVariant>

namespace tessaro {

// What a call read, for measurements.
struct HistoryScanReport {
    int tries = 0;
    int64_t rows_scanned = 0;
};

// The number of bars wanted: `bar_count` as a whole number (a fraction cut toward zero), kept
// within HISTORY_MIN_BARS and HISTORY_MAX_BARS; HISTORY_DEFAULT_BARS when it is no number.
int64_t history_bar_count(const QVariant& bar_count);

// The first look-back in days for `n` bars of a timeframe.
double history_lookback_days(const QString& timeframe, int64_t n);

// `load_history_bars_before`: up to the wanted number of the newest bars of `timeframe` (one of
// the ten codes, exactly) that start before `before_time`, built from the ticks of `file_path`
// before it. EMPTY_DF for another code, no file, no time, a time at or before
// `global_min_date` + 1 s, or when nothing is found; a try that fails keeps the bars an earlier
// try found. A `before_time` of a kind TimeUtils rejects fails with its error.
frame::FramePtr load_history_bars_before(const std::optional<QString>& file_path, const TickSourceOptions& options,
                                         const TimeValue& global_min_date, const QString& timeframe,
                                         const TimeValue& before_time, const QVariant& bar_count,
                                         HistoryScanReport* report = nullptr);

}  // namespace tessaro
