#pragma once
// Lists whose entries begin with an emoji (the journal's emotions and reasons) draw it in colour:
// where the colour emoji font is installed it comes first in the widget's families, so that a
// monochrome symbol font found first by the system's fallback cannot draw it as an outline.

class QWidget;

namespace tessaro {

void use_colour_emoji(QWidget* widget);

}  // namespace tessaro
