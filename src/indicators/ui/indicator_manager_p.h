#pragma once
// Shared steps of the indicator redraws and creation: the visible slice matched to the window
// and the hand-over of finite points to a curve.

#include "indicators/ui/indicator_manager.h"
#include "platform/plot/bar_item.h"

namespace tessaro::indicators::detail {

// The values of `series` (one per row of the full frame) for the visible bars, missing as NaN.
// Fails with tessaro::Error when a visible bar has no row in the series.
plot::Vec visible_values(const frame::Column& series, const RedrawWindow& w);
plot::Vec visible_values(const std::vector<double>& series, const RedrawWindow& w);
// The window positions and values where the value is finite.
std::pair<plot::Vec, plot::Vec> finite_points(const plot::Vec& x, const plot::Vec& y);
// Gives the curve only the finite points.
void set_finite_data(plot::CurveItem* curve, const plot::Vec& x, const plot::Vec& y);
// A stored parameter as a whole number (`fallback` when the record lacks it); fails with
// tessaro::Error for a value no window length can be.
int whole(const std::optional<double>& value, int fallback);
// Takes an item off a plot, ignoring a failure.
void remove_quietly(plot::PlotItem* plot, QGraphicsItem* item);
// The words of a level line ("70", "30"): the line's colour, or its nearest shade that reads as
// words on the chart's ground.
QColor level_words_colour(const QColor& line, const QColor& ground);
// Whether `colour` is one that indicator type `name` comes with (a default of its settings form,
// of its creation or of its saved entry) rather than one the trader picked.
bool comes_with(const QString& name, const QColor& colour);
// The colour kept for a record's label dot: that of its first line.
std::optional<QColor> label_colour(const IndicatorItem& r);

// ---- stateful overlays ----
// The bar time of a row of the frame; none without a datetime column or past its rows.
std::optional<int64_t> row_time(const frame::Frame& frame, int64_t row);
// Records which rows of `frame` the Supertrend arrays were computed from.
void anchor_supertrend(IndicatorItem& item, const frame::Frame& frame);
// The window positions where both Ichimoku spans have a value, with the two spans there: what
// the cloud is cut into runs from.
struct CloudPoints {
    std::vector<double> x, a, b;
};
CloudPoints cloud_points(const Ichimoku& ich, const RedrawWindow& w);
// What the stateful redraws did, for the benchmarks: Supertrend rows computed and plot items
// the volume profile made.
struct StatefulCounters {
    long long supertrend_rows_computed = 0;
    long long profile_items_created = 0;
};
StatefulCounters& stateful_counters();
// The bar of bin `i` of a volume profile, the same at creation and at every redraw: from the
// first visible bar, 50 window positions long for the bin with the most volume (a largest
// volume under 1 counts as 1), over the height of one bin.
plot::BarItem::Opts volume_profile_bar(const VolumeProfile& vp, size_t i, const QBrush& brush);
// ---- end of stateful overlays ----

}  // namespace tessaro::indicators::detail
