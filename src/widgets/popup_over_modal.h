#pragma once
// A popup stays answerable when a modal window comes over the window it was told under. The
// toolkit takes no click or key for a window a modal window blocks, which is every window but the
// modal one and those it owns: a notice left under that block stands on top, reads, and its OK is
// dead.

class QWidget;

namespace tessaro {

class CustomPopup;

// From now on, whenever a modal window blocks `popup` (one opened over its window, or one open
// when it shows), the popup is held as that modal window's own, so the block leaves it out: it
// stays where it stands, above the modal window, its OK live, and still blocks nothing. When that
// window goes, the popup is its own window's again. Its parent never changes, so it stays in its
// window's turn of popups and goes with that window, never with the modal one.
void keep_answerable_over_modal_windows(CustomPopup* popup);

}  // namespace tessaro
