#pragma once
// The modal message boxes shown in one call: the one with one OK button whose text shows as it
// stands (such boxes quote names and notes the trader typed: a strategy's name, a rule's values,
// a file name, which must never be read as markup), and the Yes/No question.

#include <QMessageBox>
#include <QString>

class QWidget;

namespace tessaro {

// Shows the box and returns once it is closed.
void show_plain_message_box(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text);

// The warning box of a refusal found at a confirm (OK, Enter), over `parent`: shown once the click
// or key that confirmed has ended, so that it takes neither that input's release nor the look it
// leaves on the button under the pointer; not at all when `parent` has closed meanwhile. Once it is
// closed, the keyboard goes back to the window that had it, and to the field that window gave it
// (with its text selected).
// Returns at once.
void show_refusal_box(QWidget* parent, const QString& title, const QString& text);

// A question answered Yes or No (widgets/dialog_buttons.h), `default_answer` the one Enter
// presses; returns the answer, No when the box is closed without one.
QMessageBox::StandardButton ask_yes_no(QWidget* parent, const QString& title, const QString& text,
                                       QMessageBox::StandardButton default_answer);

}  // namespace tessaro
