#pragma once
// A field's placeholder reads on the field. The toolkit draws it in the field's text colour at
// half strength (a style sheet's `color` at half its opacity), which on most grounds falls under
// the contrast small text needs; each text input, combo box and text box takes instead the
// nearest shade of that faded colour that reads on its own ground, and on the fill its style
// sheet gives it under the pointer, whatever style sheet it has.

#include <QColor>

#include <optional>

class QApplication;
class QWidget;

namespace tessaro {

// Installs the application-wide filter that keeps every field's placeholder readable; once per
// application.
void install_readable_placeholders(QApplication* app);

// The placeholder colour a field of `text` on `ground` shows: the text at half strength over the
// ground, or its nearest shade that reads there as small text, and on `hover_ground` as well
// where the field takes that fill under the pointer.
QColor readable_placeholder(const QColor& ground, const QColor& text,
                            const std::optional<QColor>& hover_ground = std::nullopt);

// Gives `field` (a line edit, combo box, text edit or plain text edit) that colour as its
// placeholder in every colour group; nothing for another widget or where it already has it.
void keep_placeholder_readable(QWidget& field);

}  // namespace tessaro
