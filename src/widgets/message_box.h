#pragma once
// The modal message box with one OK button whose text shows as it stands: such boxes quote names
// and notes the trader typed (a strategy's name, a rule's values, a file name), which must never
// be read as markup.

#include <QMessageBox>
#include <QString>

class QWidget;

namespace tessaro {

// Shows the box and returns once it is closed.
void show_plain_message_box(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text);

}  // namespace tessaro
