#pragma once
// Typing into a window's number fields as the keyboard does, inside the modal dialogs the window
// opens by its own roads, and the warnings those dialogs tell through the prompt service.

#include "common/window_system_input.h"
#include "widgets/prompt_service.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace tessaro::test {

// Shows `window` and waits until it is the active one: the focus moves only there. The activation
// of the window a dialog closed over may still be on its way and land after this one's, on a busy
// machine: asked again until it holds (keyboard_to_window).
inline bool shown_active(QWidget& window) {
    window.show();
    const ::testing::AssertionResult active = keyboard_to_window(&window);
    if (!active) ADD_FAILURE() << active.message();
    return bool(active);
}

// Another window of the program's own, over `form`, takes the keyboard, then `form` has it back,
// as when the trader looks elsewhere in the middle of the typing.
inline void another_window_and_back(QWidget& form) {
    QWidget elsewhere(&form, Qt::Window);
    elsewhere.resize(200, 100);
    EXPECT_TRUE(shown_active(elsewhere));
    settle();
    elsewhere.hide();
    EXPECT_TRUE(shown_active(form));
    settle();
}

// The text a field shows, without a spin box's suffix.
inline QString shown_text(QWidget* field) {
    if (auto* box = qobject_cast<QAbstractSpinBox*>(field))
        return box->findChild<QLineEdit*>()->text().remove(box->property("suffix").toString());
    return qobject_cast<QLineEdit*>(field)->text();
}

// Keys `text` into `field` over what it held, as the keyboard types them, and leaves the field
// as it is (focused, the typing not finished).
inline void type_keys(QWidget* field, const QString& text) {
    field->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
}

// The same, then leaves the field with Tab; the text as it stood at the Tab.
inline QString type_then_tab(QWidget* field, const QString& text) {
    type_keys(field, text);
    const QString typed = shown_text(field);
    QTest::keyClick(field, Qt::Key_Tab);
    // A refusal is told once the Tab has ended.
    settle();
    return typed;
}

// Runs `open`, which opens a modal dialog of type T by the window's own road; once that dialog is
// the active window, `drive` is given it (typing, clicking its buttons). A dialog still open after
// `drive` is rejected. Whether a dialog came.
template <typename T>
bool drive_modal(const std::function<void()>& open, const std::function<void(T&)>& drive) {
    const BoxesAskedFor the_dialog([](const QWidget* box) { return dynamic_cast<const T*>(box); });
    bool driven = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = dynamic_cast<T*>(QApplication::activeModalWidget());
        if (driven || !dialog || !dialog->isVisible() || QApplication::activeWindow() != dialog) return;
        driven = true;
        poll.stop();
        QPointer<T> guard(dialog);
        drive(*dialog);
        if (guard && guard->isVisible()) guard->reject();
    });
    poll.start();
    open();
    return driven;
}

// The prompt service's warnings, recorded as "title|text" and closed at once.
struct RecordedWarnings final : PromptService {
    void warning(QWidget*, const QString& title, const QString& text) override { shown << title + "|" + text; }
    QStringList take() { return std::exchange(shown, {}); }
    QStringList shown;
};

}  // namespace tessaro::test
