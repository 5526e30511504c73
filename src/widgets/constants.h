#pragma once
// Sizes every window of the program shares.

namespace tessaro::widget_constants {

// The one height of a dialog's buttons (OK, Cancel, Apply and a dialog's own), border included.
inline constexpr int DIALOG_BUTTON_HEIGHT_PX = 34;
// The style sheets' minimum height of such a button's contents, under its 1 px border.
inline constexpr int DIALOG_BUTTON_CONTENTS_PX = DIALOG_BUTTON_HEIGHT_PX - 2;

}  // namespace tessaro::widget_constants
