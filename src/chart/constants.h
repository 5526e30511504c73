#pragma once
// Fixed numbers of the chart: state at creation, axis pitches, grid and watermark sizes.

#include <QtGlobal>

#include <array>

namespace tessaro::chart_constants {

// Window of bars and replay at creation.
inline constexpr int DEFAULT_NUM_CANDLES = 200;
inline constexpr int MIN_NUM_CANDLES = 10;
inline constexpr int MAX_NUM_CANDLES = 3000;
inline constexpr int DEFAULT_SPEED = 10;
// A first draw that runs out of bitmap memory retries with half the candles, never fewer than this.
inline constexpr int RETRY_MIN_CANDLES = 80;
inline constexpr const char* SURFACE_ERROR_MARK = "CreateDIBSection";

// Adaptive redraw of the replay step.
inline constexpr int PLOT_UPDATE_INTERVAL_MS = 80;
inline constexpr double EMA_ALPHA = 0.2;
inline constexpr int HIGH_LOAD_THRESHOLD_MS = 50;
inline constexpr int HIGH_INTERVAL_MS = 200;
inline constexpr int LOW_LOAD_THRESHOLD_MS = 20;
inline constexpr int ADJUST_COOLDOWN_MS = 500;

// Timers.
inline constexpr int DRAW_TIMER_MS = 50;
inline constexpr int NAV_FULL_REFRESH_MS = 140;
// Position overlays after creation, staggered.
inline constexpr int OVERLAY_ENTRY_LINES_MS = 0;
inline constexpr int OVERLAY_SL_TP_MS = 40;
inline constexpr int OVERLAY_TRAILING_MS = 80;

// Right margin of the plot.
inline constexpr double RIGHT_MARGIN_PX = 84.0;
inline constexpr double RIGHT_MARGIN_MIN_PX = 12.0;
inline constexpr double RIGHT_MARGIN_MAX_RATIO = 0.45;
inline constexpr int RIGHT_HANDLE_WIDTH_PX = 12;
inline constexpr int RIGHT_HANDLE_HEIGHT_PX = 8;

// Grid pitch setting and the axis pitches derived from it.
inline constexpr int DEFAULT_GRID_SPACING = 50;
inline constexpr int TIME_AXIS_MIN_PITCH_PX = 65;
inline constexpr double PRICE_LABEL_OFFSET_PX = 33.0;
inline constexpr double TIME_DRAG_PX_PER_E = 220.0;
inline constexpr double TIME_DRAG_VERTICAL_PX_PER_E = 180.0;
inline constexpr double PRICE_DRAG_PX_PER_E = 220.0;
inline constexpr double MIN_PRICE_SPAN = 1e-12;

// Fixed grid.
inline constexpr int GRID_SCENE_WIDTH = 1920;
inline constexpr int GRID_SCENE_HEIGHT = 1080;
inline constexpr int GRID_MARGIN_RIGHT = 50;
inline constexpr int GRID_MARGIN_BOTTOM = 30;
inline constexpr int GRID_DEFAULT_ALPHA = 90;
inline constexpr qreal GRID_DASH_PX = 4;
inline constexpr qreal GRID_GAP_PX = 6;
inline constexpr double GRID_Z = -50;

// View box of the candles.
inline constexpr double VIEW_PADDING = 0.02;
inline constexpr double VIEW_Y_LIMIT = 1e9;

// Auto-Y button: size and its distance from the canvas' bottom-right corner at creation.
inline constexpr int AUTO_Y_BUTTON_PX = 23;
inline constexpr int AUTO_Y_BUTTON_INSET_PX = 50;
inline constexpr double LAST_CANDLE_LABEL_INSET_PX = 2;

// Watermark.
inline constexpr int WATERMARK_MAX_WIDTH = 340;
inline constexpr int WATERMARK_MAX_HEIGHT = 210;
inline constexpr int WATERMARK_MAX_LOGO = 200;
inline constexpr int WATERMARK_MAX_TEXT_HEIGHT = 40;
inline constexpr double WATERMARK_LOGO_OPACITY_DARK = 0.08;
inline constexpr double WATERMARK_LOGO_OPACITY_LIGHT = 0.06;
inline constexpr double WATERMARK_TEXT_OPACITY_DARK = 0.3;
inline constexpr double WATERMARK_TEXT_OPACITY_LIGHT = 0.26;

// Visible data: volumes are clipped when the largest is above the first into 0 .. the second.
inline constexpr double VOLUME_OUTLIER = 1e9;
inline constexpr double VOLUME_CLIP = 1e6;
// Height of the volume band as a share of the candle view.
inline constexpr double VOLUME_BAND_SHARE = 0.06;

// Chart lines and price tags. Tags stand 2 px inside the price axis, centred on their price.
inline constexpr double AXIS_TAG_X_PX = 2;
inline constexpr const char* TAG_TEXT_COLOR = "#FFFFFF";
inline constexpr const char* TAG_FONT = "Arial";
inline constexpr double TAG_RADIUS = 4;
inline constexpr int TAG_POINT_SIZE = 8;
inline constexpr const char* BID_COLOR = "#4DA6FF";
inline constexpr const char* ASK_COLOR = "#FF4D4D";
inline constexpr double BID_Z = 1000;
inline constexpr double ASK_Z = 990;
inline constexpr double BID_ASK_TAG_RADIUS = 6;
inline constexpr int BID_ASK_TAG_POINT_SIZE = 9;
inline constexpr int BID_ASK_DECIMALS = 5;
// The crosshair's price readout: its box starts this far right of the candle view, its text this
// far inside the box.
inline constexpr double CROSS_PRICE_TAG_GAP_PX = 5;
inline constexpr double CROSS_TAG_PAD_X_PX = 6;
// The price the price axis is made wide enough to tag: four digits and five decimals.
inline constexpr const char* WIDEST_TAG_PRICE_TEXT = "0000.00000";
// Entry lines: side colours, hover pen, hint tags and the temporary line of a drag.
inline constexpr std::array<int, 4> BUY_LINE_RGBA{30, 100, 200, 230};
inline constexpr std::array<int, 4> SELL_LINE_RGBA{200, 100, 30, 230};
inline constexpr std::array<int, 4> NO_POSITION_LINE_RGBA{120, 120, 120, 230};
inline constexpr std::array<int, 4> STOP_LOSS_RGBA{200, 50, 50, 230};
inline constexpr std::array<int, 4> TAKE_PROFIT_RGBA{50, 200, 50, 230};
inline constexpr std::array<int, 4> SL_HINT_TAG_RGBA{229, 57, 53, 255};
inline constexpr std::array<int, 4> TP_HINT_TAG_RGBA{67, 160, 71, 255};
inline constexpr double ENTRY_HOVER_PEN_WIDTH = 2.5;
inline constexpr int ENTRY_HOVER_LIGHTER = 150;
inline constexpr int ENTRY_TAG_SPACING_PX = 36;
inline constexpr double ENTRY_LINE_Z = 1000;
inline constexpr double ENTRY_HINT_TAGS_Z = 1200;
inline constexpr double TEMP_LINE_WIDTH = 2;
inline constexpr double TEMP_LINE_Z = 1000;
inline constexpr double TEMP_TAG_Z = 1100;
// The safe price of a capped stop-loss is written with this many decimals in the warning.
inline constexpr int SAFE_PRICE_DECIMALS = 5;
// Price texts without an asset configuration, and the most decimals a tick size may give.
inline constexpr int FALLBACK_PRICE_DECIMALS = 5;
inline constexpr int MAX_TICK_DECIMALS = 10;

}  // namespace tessaro::chart_constants
