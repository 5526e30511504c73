#pragma once
// The buttons a dialog lays out itself, outside a QDialogButtonBox: marked so that the themes give
// them what they give a box's buttons, the dialogs' one button height and, for the button that
// confirms, the look of a box's default button.

class QApplication;
class QMessageBox;
class QPushButton;

namespace tessaro {

enum class DialogButtonRole { Confirm, Other };

// The property the themes' style sheets select these buttons by, and its values.
inline constexpr char DIALOG_BUTTON_PROPERTY[] = "dialogButton";
inline constexpr char DIALOG_BUTTON_CONFIRM[] = "confirm";
inline constexpr char DIALOG_BUTTON_OTHER[] = "other";

void mark_dialog_button(QPushButton* button, DialogButtonRole role);

// A button box's button that confirms is the one Enter presses as its dialog opens, its default.
// The toolkit moves the default to whichever button of the dialog takes the focus (Cancel pressed,
// or reached by Tab), and the confirming look must not follow it: from `app`'s next dialog on,
// each box's default as its dialog is first shown is marked as the confirm for good (a question
// answered Yes or No has none). Once per application; later calls do nothing.
void mark_confirming_buttons_as_shown(QApplication& app);

// A question answered Yes or No has no answer that confirms: the themes draw both as their
// buttons, the default one framed, selecting the box by this property.
inline constexpr char YES_NO_QUESTION_PROPERTY[] = "yesNoQuestion";

// Marks `box` as such a question; its buttons take the look at once.
void mark_yes_no_question(QMessageBox& box);

}  // namespace tessaro
