/*
 * Runs the strategy library's modal dialogs, each blocking its caller until the user closes it,
 * and hands back typed answers in which an empty optional means there is nothing to apply.
 */
#include "app/strategy_library_dialogs.h"

#include "platform/base/core_log.h"
#include "strategy/builder/custom_strategy_dialog.h"
#include "strategy/builder/strategy_builder_owner.h"
#include "widgets/message_box.h"

#include <QInputDialog>
#include <QLineEdit>

namespace tessaro {

void StrategyLibraryDialogs::warning(QWidget* parent, const QString& title, const QString& text) {
    show_plain_message_box(parent, QMessageBox::Warning, title, text);
}

void StrategyLibraryDialogs::information(QWidget* parent, const QString& title, const QString& text) {
    show_plain_message_box(parent, QMessageBox::Information, title, text);
}

std::optional<QString> StrategyLibraryDialogs::get_text(QWidget* parent, const QString& title, const QString& label,
                                                        const QString& initial) {
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, label, QLineEdit::Normal, initial, &ok);
    // The flag tells a cancel from an accepted empty line: Cancel gives nullopt, OK on a blank
    // field gives an empty QString that still counts as an answer.
    if (!ok) return std::nullopt;
    return text;
}

std::optional<StrategyLibraryDialogs::BuilderResult> StrategyLibraryDialogs::run_builder(StrategyBuilderOwner& owner,
                                                                                         const json::Value* config) {
    // The real-time switch starts ticked whatever the stored record chose.
    CustomStrategyDialog dialog(&owner, config, std::nullopt);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // Reading the accepted dialog may throw; the failure is logged and returned as nullopt, which
    // the caller sees just as a cancel. Exceptions from building or running the dialog are outside
    // this block and reach the caller.
    try {
        return BuilderResult{dialog.get_config(), dialog.get_realtime_ui_update()};
    } catch (const std::exception&) {
        log_caught_failure("StrategyLibraryDialogs::run_builder");
        return std::nullopt;
    }
}

}  // namespace tessaro
