#include "widgets/message_box.h"

#include "widgets/dialog_buttons.h"
#include "widgets/finish_typed_fields.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace tessaro {

void show_plain_message_box(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void show_refusal_box(QWidget* parent, const QString& title, const QString& text) {
    QPointer<QWidget> owner = parent;
    // A zero timer runs once the event that confirmed (the release, the key) has been delivered.
    QTimer::singleShot(0, parent ? static_cast<QObject*>(parent) : qApp, [owner, had_owner = parent != nullptr, title, text] {
        if (had_owner && (!owner || !owner->isVisible())) return;
        // The form the trader confirmed in, whose field it gave back (a box over the main window
        // tells a refusal of the form above it as well).
        QWidget* form = QApplication::activeWindow();
        QPointer<QWidget> field = form ? form->focusWidget() : nullptr;
        show_plain_message_box(owner, QMessageBox::Warning, title, text);
        if (!field || !field->isVisible()) return;
        field->window()->activateWindow();
        if (qobject_cast<QLineEdit*>(field) || qobject_cast<QAbstractSpinBox*>(field)) select_typed_field(*field);
    });
}

QMessageBox::StandardButton ask_yes_no(QWidget* parent, const QString& title, const QString& text,
                                       QMessageBox::StandardButton default_answer) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(default_answer);
    mark_yes_no_question(box);
    return box.exec() == QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::No;
}

}  // namespace tessaro
