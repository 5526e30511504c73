/*
 * Runs the modal file dialogs and hands back one path as a string. Each of the three choosers
 * builds a dialog on the stack, sets what may be picked, and passes it to `chosen`, which fits its
 * size and columns before showing it. A cancel comes back as an empty string, so callers need no
 * separate flag.
 */
#include "widgets/file_chooser.h"

#include "widgets/screen_room.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>

#include <algorithm>

namespace tessaro {

namespace {

// Room for a file name beside the size, type and date columns at their widest.
constexpr int CHOOSER_WIDTH_PX = 860;
constexpr int CHOOSER_HEIGHT_PX = 500;
constexpr int NAME_COLUMN_MIN_PX = 260;

QString chosen(QFileDialog& dialog) {
    fit_chooser_columns(dialog);
    if (dialog.exec() != QDialog::Accepted) return {};
    // `value(0)` gives an empty string when the list is empty, where indexing would be out of
    // range.
    return dialog.selectedFiles().value(0);
}

}  // namespace

void fit_chooser_columns(QFileDialog& dialog) {
    // The two sizes are floors: a dialog 640 wide asks for 860, one already 1000 wide asks for its
    // 1000.
    resize_within_screen(dialog, QSize(std::max(dialog.width(), CHOOSER_WIDTH_PX), std::max(dialog.height(), CHOOSER_HEIGHT_PX)));
    auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!tree) return;  // a chooser of the platform's own
    QHeaderView* header = tree->header();
    // A stretched last section overrides its own resize mode, so it has to be off for the last
    // column to follow its contents and leave the spare width to column 0.
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(std::min(header->minimumSectionSize(), NAME_COLUMN_MIN_PX));
    for (int column = 0; column < header->count(); ++column)
        header->setSectionResizeMode(column, column == 0 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
}

QString choose_open_file(QWidget* parent, const QString& caption, const QString& folder, const QString& filter) {
    QFileDialog dialog(parent, caption, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return chosen(dialog);
}

QString choose_save_file(QWidget* parent, const QString& caption, const QString& folder, const QString& filter) {
    QFileDialog dialog(parent, caption, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    return chosen(dialog);
}

QString choose_existing_folder(QWidget* parent, const QString& caption, const QString& folder) {
    QFileDialog dialog(parent, caption, folder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    return chosen(dialog);
}

}  // namespace tessaro
