#pragma once
// Sizes every window of the program shares.

namespace tessaro::widget_constants {

// The one height of a dialog's buttons (OK, Cancel, Apply and a dialog's own), border included.
inline constexpr int DIALOG_BUTTON_HEIGHT_PX = 34;
// The style sheets' minimum height of such a button's contents, under its 1 px border.
inline constexpr int DIALOG_BUTTON_CONTENTS_PX = DIALOG_BUTTON_HEIGHT_PX - 2;

// The least frame a window manager is taken to put round a window before the window's own (or
// its parent window's) is known: a title bar and the edges, openbox's as a trader's desktop draws
// them (the window stands 25 px taller and 2 px wider framed). A larger frame once known counts.
inline constexpr int WINDOW_FRAME_TITLE_PX = 20;
inline constexpr int WINDOW_FRAME_SIDE_PX = 1;
inline constexpr int WINDOW_FRAME_BOTTOM_PX = 5;

}  // namespace tessaro::widget_constants
