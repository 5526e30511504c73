#pragma once
// Dialogs draw a thin edge of their own. Where no window manager frames them (a bare display, a
// kiosk session) a dialog without it blends into the chart beneath, whose ground is the window's
// own; a framed dialog keeps a quiet line inside its frame. Dialogs that draw their own look
// (frameless or translucent popups and cards) are left alone.

class QApplication;
class QColor;
class QPalette;

namespace tessaro {

// Installs the application-wide filter that paints the edge; once per application.
void install_dialog_edges(QApplication* app);

// The edge's colour on a dialog of `palette`: its text colour faded towards its ground.
QColor dialog_edge_colour(const QPalette& palette);

}  // namespace tessaro
