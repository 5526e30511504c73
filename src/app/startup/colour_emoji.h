#pragma once
// Pictographs in the interface are drawn from the colour emoji font. Fontconfig alone orders the
// fallback fonts by how well they match the interface font, and the monochrome symbol font wins
// there, so every emoji the interface font lacks came out as a black outline.

#include "widgets/colour_emoji_text.h"

namespace tessaro {

// Puts the colour emoji font at the end of every font request of this process, after the families
// the request and the system's aliases name: the interface font still draws every character it
// has, with its own metrics and spacing, and only what it lacks falls to the colour font before any
// other. Call before the first text is laid out; false when fontconfig refused the rule.
bool prefer_colour_emoji_fallback();

}  // namespace tessaro
