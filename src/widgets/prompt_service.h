#pragma once
// The one way the settings screens ask the user something modal (a warning, a Yes/No question, a
// colour): the program shows real dialogs, tests install a service that answers at once, so no
// nested event loop stops their timers.

#include <QColor>
#include <QMessageBox>
#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace tessaro {

enum class PromptAnswer { Yes, No, Escape };

class PromptService {
public:
    virtual ~PromptService() = default;
    // A warning with one OK button; returns once the user has closed it.
    virtual void warning(QWidget* parent, const QString& title, const QString& text);
    // A Yes/No question; Escape or the window's close button give Escape.
    virtual PromptAnswer question(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                  const QString& text, PromptAnswer default_answer);
    // A question answered by one of two named buttons, `yes_text` (Yes) or `no_text` (No, the
    // default and what Escape gives too).
    virtual PromptAnswer choice(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                                const QString& yes_text, const QString& no_text);
    // The platform's colour dialog starting at `initial`; absent when cancelled or invalid.
    virtual std::optional<QColor> choose_color(QWidget* parent, const QColor& initial);
    // ---- settings tools ----
    // A message with one OK button and the given icon (information, warning, critical).
    virtual void message(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text);
    // One line of text typed by the user; absent when cancelled.
    virtual std::optional<QString> text_input(QWidget* parent, const QString& title, const QString& label);
    // ---- end settings tools ----
};

// The service in force (the real dialogs until one is installed).
PromptService& prompt_service();
// Installs `service` for the whole program; null puts the real dialogs back.
void set_prompt_service(std::shared_ptr<PromptService> service);

}  // namespace tessaro
