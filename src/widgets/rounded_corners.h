#pragma once
// Frameless windows with rounded corners leave the corners transparent; where no compositor
// blends them (an X11 desktop without one, a virtual display) they show black. There the window
// is cut to its rounded frame instead, and kept so as the frame moves or resizes.

class QWidget;

namespace tessaro {

// Whether the platform blends a window's transparent pixels with what lies behind it.
bool platform_blends_translucency();

// Cuts `window` to `frame`'s rectangle with corners of `radius_px`, unless the platform blends
// translucency; `frame` is a child of `window`.
void keep_rounded_corners(QWidget* window, QWidget* frame, int radius_px);

}  // namespace tessaro
