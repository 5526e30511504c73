#pragma once
// Counts of the clicks and keys the application has ended, so that what a press set going (a
// field's refusal as the press took the keyboard from it, the popup that told it) is matched with
// the input that press began: that input's own release, on which a button acts, still sees the
// count the press saw, and any later input does not. A count moves once the release that ends
// its input has been delivered.

#include <QtGlobal>

namespace tessaro {

// The mouse clicks ended so far.
quint64 ended_clicks();
// The mouse clicks and the keys ended so far.
quint64 ended_inputs();

}  // namespace tessaro
