#pragma once
// A colour with another opacity, given on the 0–255 scale or as a percentage.

#include <QColor>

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

}  // namespace tessaro
