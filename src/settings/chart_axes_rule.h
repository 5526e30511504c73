#pragma once
// The rule that shows or hides a chart's price axis, time axis and last-candle label for the
// hide-axes setting: with level training the setting hides the time axis only. OK, Preview,
// Cancel and the level restrictions apply it through here.

namespace tessaro {

class ChartWidget;

enum class AxisCase { EverythingHidden, PriceAxisOnly, EverythingShown };

// The case for the hide flag and level training (the fund challenge's column is the time-privacy
// pass's own).
AxisCase axis_case(bool hide_flag, bool level_training);

// Sets the label (when the chart has one), the two axes and the grid margins of `axis_case`, then
// redraws the grid pixmap; with `record_state` the chart also records the axes' shown state.
void apply_axis_case(ChartWidget& chart, AxisCase axis_case, bool record_state);

// Grid margins in pixels left free for the price axis (right) and the time axis (bottom).
inline constexpr int PRICE_AXIS_MARGIN_PX = 50;
inline constexpr int TIME_AXIS_MARGIN_PX = 30;

}  // namespace tessaro
