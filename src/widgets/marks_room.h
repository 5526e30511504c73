#pragma once
// Room above a line of text for the marks Vietnamese stacks over its capitals (Ố, Ẫ, Ỷ). They rise
// above the interface font's ascent, and a label gives its line only the ascent and descent: a
// label no taller than its line cuts them off at its top edge, and "VỐN GỐC" reads "VON GOC".

class QFont;
class QLabel;

namespace tessaro {

// The pixels the highest stacked marks of `font` rise above its ascent; 0 where the ascent holds
// them.
int marks_room_px(const QFont& font);

// Keeps that room above the line of `label` (a top contents margin) for whatever font its style
// sheets give it: now, and again whenever its font or style changes.
void keep_marks_room(QLabel* label);

}  // namespace tessaro
