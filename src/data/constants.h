#pragma once
// Constants of the market data area.

#include <cstdint>

namespace tessaro {

// Display time: with `display_vietnam_time` set, every tick time is the stored time plus this.
inline constexpr int64_t DISPLAY_VIETNAM_SHIFT_HOURS = 5;
// The `type` of a dataset descriptor, and the parts folder when the descriptor names none.
inline constexpr const char* TESSARO_DATASET_TYPE = "tessaro_remote_dataset";
inline constexpr const char* DEFAULT_PARTS_DIR = "parts";
inline constexpr const char* DATASET_DESCRIPTOR_EXTENSION = ".ksdt";

}  // namespace tessaro
