#pragma once
// The candle a position of the candle plot picks as the replay start: the nearest candle, an
// exact half going to the even neighbour, kept within the candles on display.

#include <algorithm>
#include <cmath>
#include <optional>

namespace tessaro {

// `view_x` in the candle plot's data coordinates (candle i at x = i); none for no candle or a
// position that is no number.
inline std::optional<long long> replay_point_candle(double view_x, long long candle_count) {
    if (candle_count <= 0 || !std::isfinite(view_x)) return std::nullopt;
    // nearbyint in the default rounding mode rounds halves to even.
    const double rounded = std::nearbyint(std::clamp(view_x, -1e15, 1e15));
    return std::clamp(static_cast<long long>(rounded), 0LL, candle_count - 1);
}

}  // namespace tessaro
