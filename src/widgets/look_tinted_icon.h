#pragma once
// A button's glyph drawn in the tint that reads on the fill the button shows as it is drawn: at
// rest, under the pointer or pressed. A button styled to change its fill under the pointer (the
// replay bar's dark hover over a light theme's button) would otherwise keep the one tint chosen
// for its fill at rest, and its glyph would vanish as the pointer comes over it.

#include <QColor>
#include <QIcon>

class QAbstractButton;

namespace tessaro {

// The tints of a glyph in each of its button's looks.
struct LookTints {
    QColor rest;
    QColor under_pointer;
    QColor pressed;
    // Plainly fainter than the live looks, so that a disabled button is not taken for a live one.
    QColor disabled;
};

// `glyph` (an icon whose shape, its alpha, is the glyph) in the tint of the look `button` shows
// whenever the icon is drawn: pressed while the button is down, under the pointer while the
// pointer is over it, else at rest; disabled, in its disabled tint.
// The icon stands for `button` alone; once the button is gone it is drawn at rest.
QIcon look_tinted_icon(const QIcon& glyph, const QAbstractButton& button, const LookTints& tints);

}  // namespace tessaro
