#include "widgets/message_box.h"

#include "widgets/dialog_buttons.h"

namespace tessaro {

void show_plain_message_box(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QMessageBox::StandardButton ask_yes_no(QWidget* parent, const QString& title, const QString& text,
                                       QMessageBox::StandardButton default_answer) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(default_answer);
    mark_yes_no_question(box);
    return box.exec() == QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::No;
}

}  // namespace tessaro
