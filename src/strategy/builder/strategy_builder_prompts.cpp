#include "strategy/builder/strategy_builder_prompts.h"
#include "widgets/file_chooser.h"
#include "widgets/message_box.h"

#include <QDialog>
#include <QMessageBox>

namespace tessaro {

namespace {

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

QString StrategyBuilderPrompts::open_file_name(QWidget* parent, const QString& title, const QString& filter) {
    return choose_open_file(parent, title, QString(), filter);
}

QString StrategyBuilderPrompts::save_file_name(QWidget* parent, const QString& title, const QString& filter) {
    return choose_save_file(parent, title, QString(), filter);
}

int StrategyBuilderPrompts::exec(QDialog& dialog) { return dialog.exec(); }


StrategyBuilderPrompts& strategy_builder_prompts() { return *installed(); }

void set_strategy_builder_prompts(std::shared_ptr<StrategyBuilderPrompts> prompts) {
    installed() = prompts ? std::move(prompts) : std::make_shared<StrategyBuilderPrompts>();
}

}  // namespace tessaro
