/*
 * Turns each question into a blocking toolkit dialog and its outcome into a plain answer or an
 * absent value. The calls are virtual, and callers reach them through the one shared service held
 * here, so another implementation can take their place. Each dialog runs to its end inside the
 * call, so nothing of it outlives the answer.
 */
#include "widgets/prompt_service.h"

#include "widgets/dialog_buttons.h"
#include "widgets/message_box.h"

#include <QColorDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>

namespace tessaro {

namespace {

// Built on first use, so it can be asked for during static initialisation too. The reference is to
// the pointer itself, which lets the installer replace what it holds.
std::shared_ptr<PromptService>& installed() {
    static std::shared_ptr<PromptService> service = std::make_shared<PromptService>();
    return service;
}

}  // namespace

void PromptService::warning(QWidget* parent, const QString& title, const QString& text) {
    show_plain_message_box(parent, QMessageBox::Warning, title, text);
}

PromptAnswer PromptService::question(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                     const QString& text, PromptAnswer default_answer) {
    QMessageBox box(icon, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(default_answer == PromptAnswer::Yes ? QMessageBox::Yes : QMessageBox::No);
    mark_yes_no_question(box);
    const int result = box.exec();
    // The clicked button is looked at before the result code: with none recorded the answer is
    // Escape, whatever `exec` returned.
    if (box.clickedButton() == nullptr) return PromptAnswer::Escape;
    if (result == QMessageBox::Yes) return PromptAnswer::Yes;
    if (result == QMessageBox::No) return PromptAnswer::No;
    return PromptAnswer::Escape;
}

PromptAnswer PromptService::choice(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                                  const QString& yes_text, const QString& no_text) {
    // The two buttons carry their own texts and are no standard buttons, so the answer is found by
    // comparing pointers. The box owns both buttons, and they must be compared while it still
    // lives.
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    QPushButton* yes = box.addButton(yes_text, QMessageBox::AcceptRole);
    QPushButton* no = box.addButton(no_text, QMessageBox::RejectRole);
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    if (box.clickedButton() == yes) return PromptAnswer::Yes;
    return box.clickedButton() == no ? PromptAnswer::No : PromptAnswer::Escape;
}

std::optional<QColor> PromptService::choose_color(QWidget* parent, const QColor& initial) {
    const QColor chosen = QColorDialog::getColor(initial, parent);
    if (!chosen.isValid()) return std::nullopt;
    return chosen;
}

// ---- settings tools ----
void PromptService::message(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.exec();
}

std::optional<QString> PromptService::text_input(QWidget* parent, const QString& title, const QString& label) {
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, label, QLineEdit::Normal, QString(), &ok);
    // `ok` tells a cancel from an empty line: OK on an empty field gives an empty string, not an
    // absent one.
    if (!ok) return std::nullopt;
    return text;
}
// ---- end settings tools ----

PromptService& prompt_service() { return *installed(); }

void set_prompt_service(std::shared_ptr<PromptService> service) {
    // The old service is destroyed here unless someone else shares it, so a reference taken
    // earlier from `prompt_service()` must not be kept across this call.
    installed() = service ? std::move(service) : std::make_shared<PromptService>();
}

}  // namespace tessaro
