#include "widgets/dialog_buttons.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>

namespace tessaro {

void mark_dialog_button(QPushButton* button, DialogButtonRole role) {
    if (!button) return;
    button->setProperty(DIALOG_BUTTON_PROPERTY,
                        role == DialogButtonRole::Confirm ? DIALOG_BUTTON_CONFIRM : DIALOG_BUTTON_OTHER);
}

void mark_yes_no_question(QMessageBox& box) {
    box.setProperty(YES_NO_QUESTION_PROPERTY, true);
    // A sheet's rule for the box's buttons is read when a button is polished.
    for (QAbstractButton* button : box.buttons()) {
        button->style()->unpolish(button);
        button->style()->polish(button);
    }
}

}  // namespace tessaro
