#pragma once
// The program's file and folder choosers: Qt's own dialog, sized so that the columns of its file
// list (name, size, type, date) show their headers and values whole.

#include <QString>

class QFileDialog;
class QWidget;

namespace tessaro {

// The chosen file or folder; empty when the trader cancels.
QString choose_open_file(QWidget* parent, const QString& caption, const QString& folder, const QString& filter);
QString choose_save_file(QWidget* parent, const QString& caption, const QString& folder, const QString& filter);
QString choose_existing_folder(QWidget* parent, const QString& caption, const QString& folder);

// Sizes `dialog` and the columns of its detail view: each column but the name as wide as its
// header and values, the name taking the rest of a window wide enough for all of them.
void fit_chooser_columns(QFileDialog& dialog);

}  // namespace tessaro
