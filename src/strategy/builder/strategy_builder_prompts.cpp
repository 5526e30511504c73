/*
 * Shows the builder's message boxes, two-button questions and file choosers, and holds the one
 * object through which they are reached. Callers fetch that object for a prompt, and its virtual
 * methods open the real dialogs unless a replacement has been set. The dialogs run modally, so a
 * question returns only once it is answered or closed.
 */
#include "strategy/builder/strategy_builder_prompts.h"
#include "widgets/dialog_buttons.h"
#include "widgets/file_chooser.h"
#include "widgets/message_box.h"

#include <QDialog>
#include <QMessageBox>
#include <QPushButton>

namespace tessaro {

namespace {

// Built on first use and handed out by reference to the pointer itself, which lets the setter swap
// the object for later callers.
std::shared_ptr<StrategyBuilderPrompts>& installed() {
    static std::shared_ptr<StrategyBuilderPrompts> prompts = std::make_shared<StrategyBuilderPrompts>();
    return prompts;
}

}  // namespace

void StrategyBuilderPrompts::information(QWidget* parent, const QString& title, const QString& text) {
    show_plain_message_box(parent, QMessageBox::Information, title, text);
}

void StrategyBuilderPrompts::warning(QWidget* parent, const QString& title, const QString& text) {
    show_plain_message_box(parent, QMessageBox::Warning, title, text);
}

void StrategyBuilderPrompts::critical(QWidget* parent, const QString& title, const QString& text) {
    show_plain_message_box(parent, QMessageBox::Critical, title, text);
}

BuilderChoice StrategyBuilderPrompts::choice(QWidget* parent, const QString& title, const QString& text,
                                             const QString& first, const QString& second) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    // The text names groups the trader typed.
    box.setTextFormat(Qt::PlainText);
    QPushButton* first_button = box.addButton(first, QMessageBox::AcceptRole);
    QPushButton* second_button = box.addButton(second, QMessageBox::ActionRole);
    mark_dialog_button(first_button, DialogButtonRole::Confirm);
    mark_dialog_button(second_button, DialogButtonRole::Other);
    // Escape answers neither button: a message box takes Escape only through a button of its own.
    QPushButton* escape = box.addButton(QMessageBox::Cancel);
    escape->hide();
    box.setEscapeButton(escape);
    box.setDefaultButton(first_button);
    box.exec();
    // The answer is found by comparing button pointers, so the hidden Cancel button, or no button
    // at all, falls through to Cancelled.
    if (box.clickedButton() == first_button) return BuilderChoice::First;
    return box.clickedButton() == second_button ? BuilderChoice::Second : BuilderChoice::Cancelled;
}

QString StrategyBuilderPrompts::open_file_name(QWidget* parent, const QString& title, const QString& filter) {
    return choose_open_file(parent, title, QString(), filter);
}

QString StrategyBuilderPrompts::save_file_name(QWidget* parent, const QString& title, const QString& filter) {
    return choose_save_file(parent, title, QString(), filter);
}

int StrategyBuilderPrompts::exec(QDialog& dialog) { return dialog.exec(); }


// The reference lasts only as long as the object stays installed or has another owner; fetch it
// anew after a replacement.
StrategyBuilderPrompts& strategy_builder_prompts() { return *installed(); }

void set_strategy_builder_prompts(std::shared_ptr<StrategyBuilderPrompts> prompts) {
    // Null is replaced by a fresh default, which keeps the pointer non-null for the accessor that
    // dereferences it unchecked.
    installed() = prompts ? std::move(prompts) : std::make_shared<StrategyBuilderPrompts>();
}

}  // namespace tessaro
