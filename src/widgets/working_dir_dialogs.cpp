/*
 * Answers the working-folder prompt with dialogs over `_parent`, leaving notices and the folder
 * choice to shared helpers and building only the two-button retry question itself.
 */
#include "widgets/working_dir_dialogs.h"
#include "widgets/file_chooser.h"
#include "widgets/message_box.h"

#include <QMessageBox>
#include <QPushButton>

namespace tessaro {

void WorkingDirDialogs::information(const QString& title, const QString& text) {
    show_plain_message_box(_parent, QMessageBox::Information, title, text);
}

void WorkingDirDialogs::warning(const QString& title, const QString& text) {
    show_plain_message_box(_parent, QMessageBox::Warning, title, text);
}

QString WorkingDirDialogs::choose_folder(const QString& caption, const QString& start_folder) {
    return choose_existing_folder(_parent, caption, start_folder);
}

bool WorkingDirDialogs::retry(const QString& title, const QString& text, const QString& retry_text,
                              const QString& other_text) {
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton, _parent);
    // The text quotes the folder the trader chose.
    box.setTextFormat(Qt::PlainText);
    QPushButton* again = box.addButton(retry_text, QMessageBox::AcceptRole);
    box.addButton(other_text, QMessageBox::RejectRole);
    box.setDefaultButton(again);
    box.exec();
    // Escape and the title bar's close button choose the lone RejectRole button, so leaving the
    // box that way returns false. The comparison needs `box` alive, since it owns `again`.
    return box.clickedButton() == again;
}

}  // namespace tessaro
