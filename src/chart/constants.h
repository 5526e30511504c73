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
// Tags whose prices lie closer than their heights stand apart by this much.
inline constexpr double AXIS_TAG_GAP_PX = 1;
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
// The last-candle line's decimals, made for a symbol quoted in cents; a finer tick gives more.
inline constexpr int LAST_CANDLE_DECIMALS = 2;
inline constexpr int MAX_TICK_DECIMALS = 10;

// Trades on the chart: the closed-trade overlay, the open-position markers and entry lines.
inline constexpr std::array<int, 3> TRADE_LINE_BUY_RGB{24, 145, 72};
inline constexpr std::array<int, 3> TRADE_LINE_SELL_RGB{210, 45, 55};
inline constexpr int TRADE_LINE_ALPHA = 225;
inline constexpr double TRADE_LINE_WIDTH = 1.6;
inline constexpr double TRADE_LINE_Z = 18;
inline constexpr std::array<int, 3> MARKER_BOUGHT_RGB{0, 102, 204};
inline constexpr std::array<int, 3> MARKER_SOLD_RGB{204, 0, 0};
inline constexpr double MARKER_SIZE = 8.5;
inline constexpr int MARKER_ALPHA = 245;
inline constexpr double MARKER_OUTLINE_WIDTH = 1.2;
inline constexpr std::array<int, 3> POSITION_MARKER_BUY_RGB{0, 255, 255};
inline constexpr std::array<int, 3> POSITION_MARKER_SELL_RGB{255, 80, 80};
inline constexpr double POSITION_MARKER_SIZE = 7;
inline constexpr std::array<int, 4> SL_ZONE_RGBA{255, 80, 80, 60};
inline constexpr std::array<int, 4> TP_ZONE_RGBA{80, 255, 80, 60};
// The price range of an overlay pass before the first redraw has cached one.
inline constexpr double OVERLAY_DEFAULT_Y_MIN = 0;
inline constexpr double OVERLAY_DEFAULT_Y_MAX = 100;
inline constexpr double POSITION_LINE_HOVER_WIDTH = 3;
// Above the bid and ask lines (990, 1000), so that they pass behind a position's lot tag.
inline constexpr double POSITION_LINE_Z = 1005;
inline constexpr double POSITION_TAG_Z = 900;
inline constexpr int POSITION_TAG_DECIMALS = 5;
// Line labels: 7 px from the right edge of the view, within these fractions of its width.
inline constexpr double LABEL_RIGHT_GAP_PX = 7;
inline constexpr double LABEL_FRACTION_MIN = 0.8;
inline constexpr double LABEL_FRACTION_MAX = 0.995;
inline constexpr double LABEL_FRACTION_NARROW = 0.98;
inline constexpr double LABEL_FALLBACK_WIDTH_PX = 600;
// The replay speed level while an entry-line close dialog is open (never faster than before).
inline constexpr int CLOSE_DIALOG_SPEED = 2;
inline constexpr double CLOSE_SOUND_VOLUME = 0.7;
inline constexpr double DEFAULT_ORDER_LOT = 0.01;

// ---- SL/TP and trailing-stop lines, their drag, removal and hover card ----
inline constexpr const char* SL_LINE_COLOR = "red";
inline constexpr const char* TP_LINE_COLOR = "green";
inline constexpr const char* TRAILING_LINE_COLOR = "orange";
inline constexpr std::array<int, 4> SL_TAG_RGBA{200, 50, 50, 230};
inline constexpr std::array<int, 4> TP_TAG_RGBA{50, 200, 50, 230};
inline constexpr std::array<int, 4> TRAILING_TAG_RGBA{200, 120, 0, 230};
inline constexpr double SL_TP_LINE_Z = 40;
inline constexpr double TRAILING_LINE_Z = 45;
inline constexpr double SL_TP_TAG_Z = 850;
inline constexpr double TRAILING_TAG_Z = 880;
// A kept line moves only when it is further than this from its level.
inline constexpr double LINE_MOVE_EPSILON = 1e-8;
// Levels within this of a combined line's price are its levels.
inline constexpr double LEVEL_MATCH_EPSILON = 1e-8;
// The position defaults of the profit-or-loss rule, and the decimals without an engine.
inline constexpr double PL_DEFAULT_LOT = 0.01;
inline constexpr double PL_DEFAULT_CONTRACT_SIZE = 100000;
inline constexpr int PL_DEFAULT_PRICE_DECIMALS = 5;
// The replay speed level a held line slows the master to, at most.
inline constexpr int DRAG_SLOWDOWN_SPEED = 3;
// The removal question writes the level with this many decimals.
inline constexpr int REMOVAL_PRICE_DECIMALS = 5;
// Hover card: reach of the hover search, decimals of its prices, its geometry around the pointer.
inline constexpr double HOVER_REACH_PX = 12.0;
inline constexpr int HOVER_MAX_PRICE_DECIMALS = 6;
inline constexpr int HOVER_FALLBACK_PRICE_DECIMALS = 2;
inline constexpr int HOVER_CARD_OFFSET_PX = 18;
inline constexpr int HOVER_CARD_MARGIN_PX = 8;
inline constexpr int HOVER_CARD_LABEL_WIDTH_PX = 180;
// ---- end of SL/TP and trailing-stop lines ----

// ---- pending entry line of the order dialog ----
inline constexpr std::array<int, 4> PENDING_ENTRY_RGBA{120, 120, 120, 220};
inline constexpr double PENDING_ENTRY_PEN_WIDTH = 2;
inline constexpr int PENDING_ENTRY_HOVER_LIGHTER = 140;
inline constexpr std::array<int, 3> PENDING_CAPTION_RGB{220, 220, 220};
inline constexpr int PENDING_CAPTION_POINT_SIZE = 9;
// The caption's offset below the line, in price units of the line's own coordinates.
inline constexpr double PENDING_CAPTION_OFFSET = -12;
inline constexpr int PENDING_ENTRY_LABEL_DECIMALS = 5;
inline constexpr double PENDING_LINE_HOVER_WIDTH = 3;
inline constexpr int PENDING_LINE_HOVER_LIGHTER = 120;
// ---- end of pending entry line ----

}  // namespace tessaro::chart_constants
