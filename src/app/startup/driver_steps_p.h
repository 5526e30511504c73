#pragma once
// What the smoke, soak and first-hour drivers do alike: a stage line on the standard output, the
// answer of a message box and the answers of a first start's survey.

class QDialog;
class QMessageBox;

namespace tessaro {

class AmountDialog;
class UserSurveyDialog;

namespace detail {

// Prints "<driver>: <stage>" and flushes, so a killed run still shows how far it came.
void say_stage(const char* driver, const char* stage);

// Answers the box once its show is over: Yes where it asks, else its default or first button.
void answer_message_box(QMessageBox& box);

// Answers the amount box at once: `amount`, or the most it books when that is less, written at
// the box's decimals, then OK.
void answer_amount(AmountDialog& box, double amount);

// Answers the program's own dialogs once their show is over: the start-up mission and the exit
// review (start the practice, save and exit), a first start's survey (see answer_survey), the
// roadmap story after it (understood). Any other dialog is left to the caller.
void answer_dialog(QDialog& dialog);

// The first option of every question page, then the finish button of the capital page.
void answer_survey(UserSurveyDialog& survey);

}  // namespace detail
}  // namespace tessaro
