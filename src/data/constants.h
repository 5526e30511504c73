#pragma once
// Constants of the market data area.

#include <array>
#include <cstdint>
#include <string_view>

namespace tessaro {

// Display time: with `display_vietnam_time` set, every tick time is the stored time plus this.
inline constexpr int64_t DISPLAY_VIETNAM_SHIFT_HOURS = 5;
// The `type` of a dataset descriptor, and the parts folder when the descriptor names none.
inline constexpr const char* TESSARO_DATASET_TYPE = "tessaro_remote_dataset";
inline constexpr const char* DEFAULT_PARTS_DIR = "parts";
inline constexpr const char* DATASET_DESCRIPTOR_EXTENSION = ".ksdt";

// ---- Load mode and tick window ----

// Defaults of the four load-mode settings, used when a value is missing or cannot be read.
inline constexpr long long DEFAULT_AUTO_THRESHOLD_ROWS = 800000;
inline constexpr long long DEFAULT_WINDOW_TARGET_ROWS = 650000;
inline constexpr double DEFAULT_WINDOW_MAX_DAYS = 30.0;
// The automatic rule never windows a source smaller than this.
inline constexpr long long MIN_WINDOWED_SOURCE_ROWS = 100000;
// Each half of a loaded window reaches at least this far; the reach after the anchor at least
// MIN_AFTER_DAYS.
inline constexpr double MIN_HALF_DAYS = 1.0;
inline constexpr double MIN_AFTER_DAYS = 2.0;
// History a window must hold before a time for a timeframe not in the table.
inline constexpr double UNKNOWN_TIMEFRAME_HISTORY_DAYS = 5.0;

inline constexpr const char* MODE_FULL = "full";
inline constexpr const char* MODE_LOW_MEMORY = "low_memory";

// ---- Tick window reload ----

inline constexpr double RELOAD_EDGE_FRACTION = 0.18;      // share of the span that is near an edge
inline constexpr double RELOAD_MIN_SPAN_SECONDS = 1.0;    // floor of the span for the edge margin
inline constexpr int64_t SOURCE_END_TOLERANCE_SECONDS = 1;  // an edge this close to the source's end is at it
inline constexpr double LEFT_REACH_FACTOR = 0.92;         // share of the before-days a window must reach
inline constexpr double RIGHT_REACH_FACTOR = 0.35;        // share of the after-days a window must reach
inline constexpr double RIGHT_REACH_CAP_DAYS = 2.0;
inline constexpr double RELOAD_INTERVAL_SECONDS = 1.0;    // least time between two throttled reloads

// ---- Timeframes ----

struct TimeframeRow {
    std::string_view code;
    std::string_view interval;  // bar interval text: a count and m, h, d or w
    int minutes;                // minutes per bar
    double history_days;        // days of ticks a window holds before a time on this timeframe
};

namespace detail {
// The timeframe table of the data processor, in its order (_TF_MAP, _MINUTES_MAP and the
// minimum history of a window).
inline constexpr TimeframeRow TIMEFRAMES[] = {
    {"M1", "1m", 1, 2.0},       {"M2", "2m", 2, 3.0},      {"M5", "5m", 5, 5.0},
    {"M15", "15m", 15, 8.0},    {"M30", "30m", 30, 12.0},  {"H1", "1h", 60, 21.0},
    {"H4", "4h", 240, 45.0},    {"H7", "7h", 420, 60.0},   {"D1", "1d", 1440, 120.0},
    {"W", "1w", 10080, 365.0},
};
}  // namespace detail

// ---- Bars ----

// Tick slices longer than this are aggregated as a query spread over the scan pool.
inline constexpr int64_t LAZY_THRESHOLD = 500000;

// The in-memory bar cache: most frames, most bytes by estimate, and the largest M1 frame stored.
inline constexpr int64_t MAX_CACHE_ITEMS = 8;
inline constexpr int64_t MAX_CACHE_MEMORY_BYTES = 104857600;
inline constexpr int64_t MAX_CACHED_M1_FRAME_BYTES = 25165824;

// The coarse bar cache: folders under the local application data folder, the signature length
// in hex digits, and the longest file-name stem.
inline constexpr std::array<const char*, 3> COARSE_CACHE_FOLDERS{"Tessaro", "cache", "timeframes"};
inline constexpr int COARSE_SIGNATURE_HEX_DIGITS = 24;
inline constexpr int COARSE_STEM_MAX_CHARS = 48;
inline constexpr const char* COARSE_PREWARM_THREAD_NAME = "Tessaro-CoarseTF-Prewarm";

// History bars: bars wanted when the count is no number, its bounds, and the most tries.
inline constexpr int64_t HISTORY_DEFAULT_BARS = 1000;
inline constexpr int64_t HISTORY_MIN_BARS = 50;
inline constexpr int64_t HISTORY_MAX_BARS = 5000;
inline constexpr int HISTORY_MAX_TRIES = 7;

}  // namespace tessaro
