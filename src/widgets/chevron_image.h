#pragma once
// A small downward chevron in a given colour, as an image file a style sheet can name
// (`image: url(...)`): a combo box's arrow is drawn from an image whenever its drop-down has a
// look of its own, and the theme's colours are known only when the theme is applied.

#include <QColor>
#include <QString>

namespace tessaro {

// The marks drawn this way: a combo box's chevron, a number box's step arrows, a check box's tick.
enum class ChevronMark { Down, Up, Tick };

// The path of an SVG chevron (or other mark) in `colour`, written once per colour and mark into a
// folder of the run's own; empty when the file cannot be written (told once on the program's log).
QString chevron_image(const QColor& colour, ChevronMark mark = ChevronMark::Down);

}  // namespace tessaro
