#pragma once
// The clicks and keys of the application, counted as they end, so that what a press set going (a
// field's refusal as the press took the keyboard from it) can wait for the input that press began
// to end: a box opened inside a press takes that press's release (the toolkit drops the release of
// a window a modal box blocks, before any filter sees it), so the click never reaches what it was
// aimed at. An input ends once its release has been delivered and handled; a press that comes
// while the input before it was never released ends that one first, so a release the toolkit
// dropped leaves no input open for good.

#include <QtGlobal>

#include <functional>

class QObject;

namespace tessaro {

// The clicks and keys ended so far.
quint64 ended_inputs();
// The clicks and keys begun so far (counted at their press).
quint64 begun_inputs();
// Runs `run` once the click or key under way has ended; on the next turn of the event loop when
// none is under way. Never once `context` is gone.
void after_input_ends(QObject* context, std::function<void()> run);

}  // namespace tessaro
