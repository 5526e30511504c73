#pragma once
// The small modal dialog shown while an installer downloads: status line, percentage bar and a
// Cancel button that asks the worker to stop (the dialog closes only when the worker reports).

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tessaro {

class InstallerDownloadDialog : public QDialog {
    Q_OBJECT
public:
    InstallerDownloadDialog(const QString& version, QWidget* parent);

    void _progress(int value, const QString& message);
    void show_cancelling();

    QLabel* label = nullptr;
    QProgressBar* bar = nullptr;
    QPushButton* cancel = nullptr;
};

}  // namespace tessaro
