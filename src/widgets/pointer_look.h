#pragma once
// The looks of a button under the pointer and pressed, made from its look at rest: each a shade of
// its fill that stands apart from the other two looks, on which its words and its icons still read.

#include <QColor>

#include <vector>

namespace tessaro {

struct PointerLook {
    QColor hover, pressed;            // the fills
    QColor hover_text, pressed_text;  // the words' colour on each
};

// The looks of a button whose fill at rest is `rest` (the ground it shows where it has none of its
// own), with words in `text` and any of `icons` (each the colours it is drawn in; an icon reads by
// its most contrasting colour). Both are shades of `rest` (its hue and saturation): each of the
// three looks apart from the other two by a ratio of at least 1.11, as far as 1.3 where the words
// and icons allow it, pressed darker than under the pointer where both are as far apart; the words
// in `text`, or its nearest shade of the same lightness side that reads, the icons at 3:1. Where no
// two shades do, the two that come nearest (and a line says so).
PointerLook pointer_look(const QColor& rest, const QColor& text, const std::vector<std::vector<QColor>>& icons = {});

}  // namespace tessaro
