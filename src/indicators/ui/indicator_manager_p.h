#pragma once
// Shared steps of the indicator redraws and creation: the visible slice matched to the window
// and the hand-over of finite points to a curve.

#include "indicators/ui/indicator_manager.h"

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

}  // namespace tessaro::indicators::detail
