/*
 * Shows download progress and offers Cancel, but neither a full bar nor the button closes the
 * dialog here: the owner connects the button and ends the dialog. Both text setters write the same
 * label, so the latest call decides what is shown.
 */
#include "updates/download_dialog.h"

#include "support/ui_text.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tessaro {

InstallerDownloadDialog::InstallerDownloadDialog(const QString& version, QWidget* parent) : QDialog(parent) {
    setWindowTitle(ui_choice("Đang tải cập nhật", "Downloading update"));
    setModal(true);
    resize(520, 150);
    auto* layout = new QVBoxLayout(this);
    label = new QLabel(ui_choice(QStringLiteral("Đang tải Tessaro ") + version + QChar(0x2026),
                                 QStringLiteral("Downloading Tessaro ") + version + QChar(0x2026)),
                       this);
    bar = new QProgressBar(this);
    bar->setRange(0, 100);
    bar->setValue(0);
    cancel = new QPushButton(ui_choice("Hủy", "Cancel"), this);
    layout->addWidget(label);
    layout->addWidget(bar);
    layout->addWidget(cancel);
}

void InstallerDownloadDialog::_progress(int value, const QString& message) {
    // Out-of-range values are pinned to the bar's ends: 140 shows as 100 and -5 as 0.
    bar->setValue(std::max(0, std::min(value, 100)));
    // An empty message moves the bar but keeps the current text.
    if (!message.isEmpty()) label->setText(message);
}

void InstallerDownloadDialog::show_cancelling() {
    label->setText(ui_choice(QStringLiteral("Đang hủy") + QChar(0x2026), QStringLiteral("Cancelling") + QChar(0x2026)));
}

}  // namespace tessaro
