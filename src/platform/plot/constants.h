#pragma once
// Fixed numbers of the plotting layer: strip sizes, hit tolerances, mouse gesture factors.

namespace tessaro::plot {

// Relative margin added at each end of an automatic or padded range.
inline constexpr double DEFAULT_PADDING = 0.02;
// Axis strips around a plot's view box.
inline constexpr double AXIS_STRIP_WIDTH_PX = 50;
inline constexpr double AXIS_STRIP_HEIGHT_PX = 30;
// Minimal distance between two default ticks.
inline constexpr double AXIS_TICK_MIN_SPACING_PX = 80;
inline constexpr double AXIS_TICK_LENGTH_PX = 4;
inline constexpr int AXIS_TICK_TEXT_OFFSET_PX = 3;
inline constexpr int AXIS_FONT_PIXEL_SIZE = 10;
// Free space kept between two tick texts; a text that would come closer is left out.
inline constexpr double AXIS_TEXT_GAP_PX = 4;
// A press becomes a drag once the pointer is this far from the press point (Chebyshev distance).
inline constexpr double DRAG_THRESHOLD_PX = 2;
// Half height of the band around a line or segment in which the pointer hits it.
inline constexpr double LINE_HIT_HALF_WIDTH_PX = 4;
// One wheel notch (120 eighths of a degree) scales the view by this factor.
inline constexpr double WHEEL_ZOOM_FACTOR = 0.85;
inline constexpr double WHEEL_NOTCH = 120;
// A right drag scales the view by exp(factor x pixels).
inline constexpr double RIGHT_DRAG_ZOOM_PER_PX = 0.01;
// Margin between a text item's text and its box.
inline constexpr double TEXT_MARGIN_PX = 2;
// Radius of a region handle.
inline constexpr double ROI_HANDLE_RADIUS_PX = 5;
// Symbols kept by the scatter symbol cache before the oldest are dropped.
inline constexpr int SYMBOL_CACHE_CAPACITY = 512;

}  // namespace tessaro::plot
