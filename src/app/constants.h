#pragma once
// Constants of the main window: sizes, timer intervals and the delays of the start-up steps.

#include "datasets/constants.h"
#include "trading/constants.h"

#include <array>

namespace tessaro {

inline constexpr int MAIN_WINDOW_MIN_WIDTH = 1000;
inline constexpr int MAIN_WINDOW_MIN_HEIGHT = 700;

// The symbol the trading engine starts with, before a data file is loaded.
inline constexpr const char* START_SYMBOL = "XAUUSD";

// Set by the restart after a full reset for the copy it starts: the process id of the copy that
// is closing, whose working-folder lock the new copy waits for.
inline constexpr const char* RESTART_OF_ENV = "TESSARO_RESTART_OF";

// Properties of the application object that the program entry sets around the intro video.
inline constexpr const char* APP_HAS_INTRO_PROPERTY = "_tsr_has_intro";
inline constexpr const char* APP_INTRO_REVEALED_PROPERTY = "_tsr_intro_revealed";

// The address of the dataset manifest (a setting of the datasets area).
inline constexpr const char* TESSARO_DATA_MANIFEST_URL = DATASET_DEFAULT_MANIFEST_URL;

// Periodic timers.
inline constexpr int LEVEL_REALTIME_INTERVAL_MS = 1000;
inline constexpr int EQUITY_UPDATE_INTERVAL_MS = 1000;
inline constexpr int WORKSPACE_AUTOSAVE_INTERVAL_MS = 20000;
// From a booking to its save: a burst of bookings is written once, well inside a second.
inline constexpr int BOOKED_SAVE_DELAY_MS = 300;
// How long a save written at once (the close, a file switch, an update) waits for a save being
// written off the GUI thread before it writes its own.
inline constexpr int SAVE_SETTLE_MS = 5000;
// How long the end of the session mark's writer waits for the mark being written.
inline constexpr int SESSION_MARK_WRITE_BOUND_MS = 1000;
inline constexpr int INTRO_POLL_INTERVAL_MS = 100;

// Deferred start-up steps, from the moment they are scheduled.
inline constexpr int RESTORE_DELAY_MS = 180;
inline constexpr int USER_RESTRICTIONS_DELAY_MS = 200;
inline constexpr int POST_STARTUP_DELAY_MS = 450;
inline constexpr int CATALOGUE_REFRESH_DELAY_MS = 700;
inline constexpr int FUND_LOCK_STATUS_DELAY_MS = 1000;
inline constexpr int FUND_STRICT_UI_DELAY_MS = 1200;
inline constexpr int STARTUP_WATCHDOG_MS = 12000;
// How long the close's question about a failed save waits for an answer once the program is asked
// to end from outside: the session's end or a shutdown does not wait for ever, and nobody may be
// there to answer.
inline constexpr int UNSAVED_CLOSE_TERMINATION_TIMEOUT_MS = 30000;
// The second re-theme of every chart.
inline constexpr int CHART_RETHEME_DELAY_MS = 10;

// Catalogue files of the previous run, removed at start so that the manifest is fetched afresh.
inline constexpr std::array<const char*, 3> STALE_CATALOGUE_FILES{"manifest.cache.json", "manifest.cache.tmp",
                                                                  "manifest.tmp"};

// Replay speed steps and the reaction modes' lowest speeds.
inline constexpr int SPEED_MAX = 30;
inline constexpr int REPLAY_START_SPEED = 10;
inline constexpr int REACTION_MIN_SPEED_EASY = 10;
inline constexpr int REACTION_MIN_SPEED_MEDIUM = 20;
inline constexpr int REACTION_MIN_SPEED_HARD = 25;
inline constexpr int REACTION_MIN_SPEED_OTHER = 1;

// Lot steps: (step, decimals) with mini lots on (the trading area's MINI_LOT_STEP) and off; the
// lot field's upper bound.
inline constexpr int MINI_LOT_DECIMALS = 3;
inline constexpr double STANDARD_LOT_STEP = 0.01;
inline constexpr int STANDARD_LOT_DECIMALS = 2;
inline constexpr double LOT_MAX = 9999999.0;
inline constexpr double LOT_START_VALUE = 0.1;

// BUY and SELL: their shortcut tooltips, and the corner radius of their look in the layout and in
// the reaction practice.
inline constexpr const char* BUY_SHORTCUT_TIP = "Phím tắt: Shift + B";
inline constexpr const char* SELL_SHORTCUT_TIP = "Phím tắt: Shift + S";
inline constexpr int ORDER_BUTTON_CORNER_PX = 8;
// How much darker than the theme's button a button pressed is (the app sheet's pressed fill).
inline constexpr double BUTTON_PRESSED_DARKER = 0.2;
// The replay bar's buttons' fill under the pointer (and pressed there).
inline constexpr const char* REPLAY_BUTTON_HOVER_FILL = "#3a3a3a";
// Play's own tooltip, to which a lock or a mode that holds it adds why.
inline constexpr const char* PLAY_SHORTCUT_TIP = "Chạy / Tạm dừng\n Phím tắt: Space";
inline constexpr int REACTION_ORDER_BUTTON_CORNER_PX = 3;

// The layout: the lock countdown's tick and the help menu's addresses.
inline constexpr int LOCK_COUNTDOWN_INTERVAL_MS = 1000;
inline constexpr const char* HELP_VIDEO_URL = "https://www.youtube.com/@tessaro.trading";
inline constexpr const char* HELP_ZALO_URL = "https://zalo.me/tessaro.support";
inline constexpr const char* HELP_TELEGRAM_URL = "https://t.me/tessaro_support";

// The account bar's margin-level warnings (margin level in percent) and its stop-out: with
// positions open, an equity at or below the floor closes them all.
inline constexpr double MARGIN_WARNING_LEVEL_PCT = 100.0;
inline constexpr double MARGIN_DANGER_LEVEL_PCT = 60.0;
inline constexpr double MARGIN_CRITICAL_LEVEL_PCT = 30.0;
inline constexpr double STOP_OUT_EQUITY_FLOOR_USD = 2.0;

// Table headers.
inline constexpr int TABLE_HEADER_MIN_HEIGHT = 22;

}  // namespace tessaro
