#pragma once
// Constants of the market data area.

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

namespace tessaro {

// Display time: with `display_vietnam_time` set, every tick time is the stored time plus this.
inline constexpr int64_t DISPLAY_VIETNAM_SHIFT_HOURS = 5;
// The `type` of a dataset descriptor, and the parts folder when the descriptor names none.
inline constexpr const char* TESSARO_DATASET_TYPE = "tessaro_remote_dataset";
inline constexpr const char* DEFAULT_PARTS_DIR = "parts";
inline constexpr const char* DATASET_DESCRIPTOR_EXTENSION = ".ksdt";

// ---- bars ----

namespace detail {
// The ten timeframes, matched exactly: the interval of their time windows (`_TF_MAP`) and their
// bar length in minutes (`_MINUTES_MAP`).
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 10> TF_MAP{{
    {"M1", "1m"}, {"M2", "2m"}, {"M5", "5m"}, {"M15", "15m"}, {"M30", "30m"},
    {"H1", "1h"}, {"H4", "4h"}, {"H7", "7h"}, {"D1", "1d"}, {"W", "1w"},
}};
inline constexpr std::array<std::pair<std::string_view, int64_t>, 10> MINUTES_MAP{{
    {"M1", 1}, {"M2", 2}, {"M5", 5}, {"M15", 15}, {"M30", 30},
    {"H1", 60}, {"H4", 240}, {"H7", 420}, {"D1", 1440}, {"W", 10080},
}};
}  // namespace detail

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
