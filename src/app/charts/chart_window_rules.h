#pragma once
// The rules of the chart windows that need no widget: where a sub-window's title label goes and
// which colour it takes, the chart window title, the bar cap of the start-up restore, the
// normalisation of a saved chart look, the index of the bar a replay anchor falls into, and the
// re-cut of a chart's bars at an earlier end time with one partial bar built from the ticks.

#include "data/tick_arrays.h"
#include "platform/frame/frame.h"
#include "support/datetime.h"
#include "support/json.h"

#include <QRect>
#include <QString>
#include <QStringView>

#include <optional>
#include <span>

namespace tessaro {

struct Theme;

// The title label of a chart sub-window `width` pixels wide whose style reports a title bar of
// `title_bar_metric` pixels: centred between reserves of 34 (left) and 88 (right) pixels, at
// least 80 and preferably 42 % of the width (at least 220). On a narrow window x is not clamped.
QRect title_overlay_geometry(int width, int title_bar_metric);

// The title colour of a theme table: `header_text`, else `text`, else "#EAF2FB".
QString title_colour(const Theme* theme);

// "Biểu đồ <symbol> <timeframe> (<number>)", untranslated.
QString chart_window_title(const QString& symbol, const QString& timeframe, long long number);

// The most bars a chart is built with while the start-up restore runs (12000 for a code outside
// the table).
long long startup_bar_limit(QStringView timeframe);

// ---- a saved chart look (ChartVisualState) ----
// The candle count of a record's `num_candles`: at least 10; 200 for an absent, null or zero
// value and for one that is not a whole number (a text such as "150.5" or "abc").
int restored_num_candles(const json::Value* value);
// "line" for any letter case of "line", "candlestick" for everything else.
QString restored_chart_mode(const json::Value* value);
// The right margin a record asks for: `current` when the key is absent, 84.0 for a zero, empty
// or null value, the number (or the number a text holds); none for a value that is no number,
// which leaves the margin as it is.
std::optional<double> restored_right_margin(const json::Value* value, double current);
// The record's `auto_adjust_y` as a truth value; true when absent.
bool restored_auto_y(const json::Value* value);

// ---- the replay anchor ----
// The last bar whose start is at or before `time` (bar times in `unit`), clamped into the bars;
// the last bar without a time. -1 without bars.
long long anchor_bar_index(std::span<const int64_t> bar_times, frame::TimeUnit unit, std::optional<DateTime> time);
// The first bar of a window of max(10, `num_candles`) bars (200 for 0) that ends at `anchor`.
long long snap_start_index(long long anchor, int num_candles);

// ---- the fast re-cut ----
// The start of the bar of `timeframe` that holds `end`, counted as the bar resampling counts
// windows (minutes and hours from 1970-01-01 00:00, days from midnight, weeks from Monday);
// none for a code outside the ten.
std::optional<DateTime> bar_bucket_start(QStringView timeframe, DateTime end);
// The bars of `bars` that start before `bar_start`, followed by one partial bar from the ticks
// of `ticks` stamped in [bar_start, end] (first, largest, smallest and last bid and ask, summed
// volume), made with the schema of `bars` (a value that does not convert is null). Without a tick
// in that span the kept bars alone, or null when none is kept.
frame::FramePtr recut_with_partial_bar(const frame::FramePtr& bars, const TickArrays& ticks, DateTime bar_start,
                                       DateTime end);

}  // namespace tessaro
