#include "widgets/working_dir_dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace tessaro {

void WorkingDirDialogs::information(const QString& title, const QString& text) {
    QMessageBox::information(_parent, title, text);
}

void WorkingDirDialogs::warning(const QString& title, const QString& text) {
    QMessageBox::warning(_parent, title, text);
}

QString WorkingDirDialogs::choose_folder(const QString& caption, const QString& start_folder) {
    return QFileDialog::getExistingDirectory(_parent, caption, start_folder,
                                             QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
}

}  // namespace tessaro
