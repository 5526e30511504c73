#pragma once
// Colours that read on their ground: the contrast of two colours and the nearest readable shade
// of a preferred colour, shared by the theme's style sheet and the tinted icons.

#include <QColor>

namespace tessaro {

// The contrast ratio of two colours, 1 to 21.
double contrast_ratio(const QColor& a, const QColor& b);

// `preferred` where it reaches `ratio` on `background`; else that colour moved towards white or
// black (whichever reads better there) by the least tenth that reaches it, or all the way.
QColor readable_on(const QColor& background, const QColor& preferred, double ratio);

}  // namespace tessaro
