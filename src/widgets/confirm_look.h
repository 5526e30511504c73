#pragma once
// The look of the button that confirms a dialog, one for every dialog of the program: its fill at
// rest, under the pointer and pressed, each with the text that reads on it. It is the most live
// button of its dialog in every theme, never a pale tint that reads as a button one cannot press.

#include <QColor>

#include <vector>

namespace tessaro {

struct Theme;

struct ConfirmLook {
    QColor fill, hover, pressed;
    QColor fill_text, hover_text, pressed_text;
    // The edge under the pointer and pressed: the fill's own colour where the fills stand apart
    // from the look before, else a line that does (the words' colour, a dark shade pressed). At
    // rest the edge is the fill.
    QColor hover_edge, pressed_edge;
};

// The confirming blue, in each of its three shades, where it is the most live button beside
// `others` (the fills of the dialog's other answers): at least as saturated as each of them, apart
// from each by lightness or by hue, a shape on every one of `grounds`, its white text readable.
// Else, in that shade's hue at that saturation, the nearest lightness that is; its text white, or
// the nearest shade of white that reads. Under the pointer and pressed, the nearest such shade
// whose fill also stands apart from the looks before, where one does. Where no lightness is live,
// the blue as it is (and a line says so).
ConfirmLook confirm_look(const std::vector<QColor>& others, const std::vector<QColor>& grounds);

// The look beside a theme's buttons, on the grounds its dialogs are drawn on: their popup, field,
// window and header colours. A colour the theme leaves empty is not one of them.
ConfirmLook confirm_look(const Theme& theme);

}  // namespace tessaro
