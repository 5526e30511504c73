#include "widgets/dialog_buttons.h"

#include <QPushButton>

namespace tessaro {

void mark_dialog_button(QPushButton* button, DialogButtonRole role) {
    if (!button) return;
    button->setProperty(DIALOG_BUTTON_PROPERTY,
                        role == DialogButtonRole::Confirm ? DIALOG_BUTTON_CONFIRM : DIALOG_BUTTON_OTHER);
}

}  // namespace tessaro
