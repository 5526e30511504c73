// The export button of the settings dialog: which data, which file, then the engine's export.

#include "app/history/history_export.h"
#include "app/main_window.h"
#include "support/ui_text.h"
#include "trading/trading_system.h"

#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tessaro {

inline constexpr int EXPORT_DIALOG_WIDTH = 300;
inline constexpr int EXPORT_DIALOG_HEIGHT = 150;

// Cancelling the choice dialog or the file dialog returns before anything is exported and without
// a message. The dialog lives on the stack and owns its widgets, so the radio buttons can still be
// read after it has closed, up to the end of this method.
void VavororeZiz::export_history() {
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("export_choice_dialog"));
    dialog.setModal(true);
    dialog.setWindowTitle(ui_text("Chọn dữ liệu để xuất"));
    dialog.setFixedSize(EXPORT_DIALOG_WIDTH, EXPORT_DIALOG_HEIGHT);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(ui_text("Chọn dữ liệu cần xuất:"), &dialog));
    auto* history = new QRadioButton(ui_text("Lịch sử giao dịch"), &dialog);
    auto* stats = new QRadioButton(ui_text("Thống kê hiệu suất"), &dialog);
    auto* both = new QRadioButton(ui_text("Cả lịch sử và thống kê"), &dialog);
    history->setChecked(true);
    // Radio buttons with the same parent exclude one another by default, so no button group is
    // needed, and the preset one means there is always a choice.
    for (QRadioButton* button : {history, stats, both}) layout->addWidget(button);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(ui_text("OK"), &dialog);
    auto* cancel = new QPushButton(ui_text("Hủy"), &dialog);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);

    // A set hook takes the place of the modal loop: it gets the finished dialog, and its return
    // value is judged like that of exec().
    const int result = exec_export_dialog ? exec_export_dialog(dialog) : dialog.exec();
    if (result != QDialog::Accepted) return;
    const QString caption = ui_text("Lưu dữ liệu");
    const QString filter = QStringLiteral("CSV Files (*.csv)");
    const QString path = get_export_path ? get_export_path(caption, filter)
                                         : QFileDialog::getSaveFileName(this, caption, QString(), filter);
    // A cancelled file dialog gives an empty path.
    if (path.isEmpty()) return;
    // With the second button checked, the first test fails and the second gives "stats"; "both" is
    // what remains when neither matches.
    const QString type = history->isChecked() ? QStringLiteral("history")
                         : stats->isChecked() ? QStringLiteral("stats")
                                              : QStringLiteral("both");
    if (!trading_system) return;
    // The namespace must be spelled out: inside this method the plain name finds the member, which
    // hides the free function. Messages raised during the export have no parent widget, while the
    // final result below is shown over this window.
    const ActionResult result_pair = tessaro::export_history(
        *trading_system, path, type,
        [this](const QString& kind, const QString& title, const QString& text) { _history_message(nullptr, kind, title, text); });
    if (result_pair.ok) {
        _history_message(this, QStringLiteral("information"), ui_text("Thành công"), ui_text(result_pair.message));
    } else {
        _history_message(this, QStringLiteral("critical"), ui_text("Lỗi"), ui_text(result_pair.message));
    }
}

}  // namespace tessaro
