#pragma once
// The modal boxes, file choosers and the help window's run loop of the strategy builder, behind
// one replaceable object so that tests answer them. The default shows the real Qt dialogs.

#include "strategy/strategy_config.h"

#include <QString>

#include <memory>
#include <optional>

class QDialog;
class QWidget;

namespace tessaro {

class CustomStrategyDialog;

// The answer to a question with two named buttons; Cancelled when the box was closed without one.
enum class BuilderChoice { First, Second, Cancelled };

class StrategyBuilderPrompts {
public:
    virtual ~StrategyBuilderPrompts() = default;
    virtual void information(QWidget* parent, const QString& title, const QString& text);
    virtual void warning(QWidget* parent, const QString& title, const QString& text);
    virtual void critical(QWidget* parent, const QString& title, const QString& text);
    // A question answered by one of two buttons, `first` the default; its text shows as it stands.
    virtual BuilderChoice choice(QWidget* parent, const QString& title, const QString& text, const QString& first,
                                 const QString& second);
    // The chosen path, empty when none was chosen.
    virtual QString open_file_name(QWidget* parent, const QString& title, const QString& filter);
    virtual QString save_file_name(QWidget* parent, const QString& title, const QString& filter);
    // Runs a window of the builder (the help) modally.
    virtual int exec(QDialog& dialog);
};

// The prompts in use; `set_strategy_builder_prompts(nullptr)` puts the real ones back.
StrategyBuilderPrompts& strategy_builder_prompts();
void set_strategy_builder_prompts(std::shared_ptr<StrategyBuilderPrompts> prompts);

}  // namespace tessaro
