#pragma once
// The buttons a dialog lays out itself, outside a QDialogButtonBox: marked so that the themes give
// them what they give a box's buttons, the dialogs' one button height and, for the button that
// confirms, the look of a box's default button.

class QMessageBox;
class QPushButton;

namespace tessaro {

enum class DialogButtonRole { Confirm, Other };

// The property the themes' style sheets select these buttons by, and its values.
inline constexpr char DIALOG_BUTTON_PROPERTY[] = "dialogButton";
inline constexpr char DIALOG_BUTTON_CONFIRM[] = "confirm";
inline constexpr char DIALOG_BUTTON_OTHER[] = "other";

void mark_dialog_button(QPushButton* button, DialogButtonRole role);

// A question answered Yes or No has no answer that confirms: the themes draw both as their
// buttons, the default one framed, selecting the box by this property.
inline constexpr char YES_NO_QUESTION_PROPERTY[] = "yesNoQuestion";

// Marks `box` as such a question; its buttons take the look at once.
void mark_yes_no_question(QMessageBox& box);

}  // namespace tessaro
