#pragma once
// A colour with another opacity, given on the 0–255 scale or as a percentage.

#include <QColor>

#include <algorithm>

namespace tessaro {

inline QColor with_alpha(QColor colour, int alpha) {
    colour.setAlpha(alpha);
    return colour;
}

// 0–100; the 0–255 value is truncated (50 % is 127).
inline QColor with_alpha_percent(QColor colour, int percent) {
    colour.setAlpha(int(255.0 * percent / 100.0));
    return colour;
}

// A drawing's fill opacity ("fill_alpha", a percentage that may be fractional or out of range) on
// the 0–255 scale: scaled by 2.55, truncated and clamped. Stored drawings have always been drawn
// with this rule, so 100 % gives 254 where with_alpha_percent gives 255; the two stay apart.
inline constexpr double FILL_PERCENT_TO_ALPHA = 2.55;
inline int fill_alpha_from_percent(double percent) {
    return std::clamp(static_cast<int>(percent * FILL_PERCENT_TO_ALPHA), 0, 255);
}

}  // namespace tessaro
