#pragma once
// A modal box that opens while a test waits runs its own event loop until it is answered. One the
// test did not ask for (a stop-out report, a failure's question) was answered by nobody: the test
// sat in that loop, past its wait's own bound, until CTest ended the run, naming neither the box
// nor the wait. The tests' waits watch for such a box: it fails the test, naming the box and the
// wait, and is closed, so that the wait goes on to its own end. A test that means to meet boxes
// says so with BoxesAskedFor while it answers them.

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <string>
#include <utility>
#include <vector>

namespace tessaro::test {

// A window shown modal: it keeps the input from the windows below it until it is answered.
inline bool open_box(const QWidget* window) { return window->isVisible() && window->isModal(); }

// While it lives, the modal boxes `which` takes (every one when none is given) are the test's own
// to answer, and no wait steps in.
class BoxesAskedFor {
public:
    using Which = std::function<bool(const QWidget* box)>;
    explicit BoxesAskedFor(Which which = {}) {
        if (!which) which = [](const QWidget*) { return true; };
        _at = asked_now().insert(asked_now().end(), std::move(which));
    }
    ~BoxesAskedFor() { asked_now().erase(_at); }
    BoxesAskedFor(const BoxesAskedFor&) = delete;
    BoxesAskedFor& operator=(const BoxesAskedFor&) = delete;

    static bool asked(const QWidget* box) {
        for (const Which& which : asked_now())
            if (which(box)) return true;
        return false;
    }

private:
    // The boxes asked for now, in the order the askings began.
    static std::list<Which>& asked_now() {
        static std::list<Which> asked;
        return asked;
    }
    std::list<Which>::iterator _at;
};

// A box as a failure names it: its kind, its title and its words.
inline std::string box_description(const QWidget* box) {
    std::string text = box->metaObject()->className();
    text += " \"" + box->windowTitle().toStdString() + "\"";
    if (const auto* message = qobject_cast<const QMessageBox*>(box)) {
        text += ": " + message->text().toStdString();
        if (!message->informativeText().isEmpty()) text += " / " + message->informativeText().toStdString();
        return text;
    }
    for (const QLabel* label : box->findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty()) text += " | " + label->text().toStdString();
    return text;
}

// While it lives (the length of a wait named `wait`), a modal box that opens and that no
// BoxesAskedFor takes fails the test, naming the box and the wait, and is closed (rejected). A box
// already open when the wait began is one the test drives from inside its loop: it is left alone.
// It looks from a timer, which runs inside a box's own loop too.
class UnaskedBoxWatch {
public:
    explicit UnaskedBoxWatch(std::string wait) : _wait(std::move(wait)) {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (open_box(window)) _left_alone.emplace_back(window);
        _look.setInterval(LOOK_INTERVAL_MS);
        QObject::connect(&_look, &QTimer::timeout, [this] { close_unasked(); });
        _look.start();
    }
    UnaskedBoxWatch(const UnaskedBoxWatch&) = delete;
    UnaskedBoxWatch& operator=(const UnaskedBoxWatch&) = delete;

    // How many looks the watches have taken so far: the watch's own test answers a box it asked
    // for only once a watch has looked at it.
    static unsigned long long looks_taken() { return looks(); }

private:
    static constexpr int LOOK_INTERVAL_MS = 10;

    static unsigned long long& looks() {
        static unsigned long long taken = 0;
        return taken;
    }

    bool left_alone(const QWidget* window) const {
        for (const QPointer<QWidget>& open : _left_alone)
            if (open == window) return true;
        return false;
    }
    void close_unasked() {
        ++looks();
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!open_box(window) || left_alone(window) || BoxesAskedFor::asked(window)) continue;
            ADD_FAILURE() << "a box the test did not ask for opened while " << _wait << ": "
                          << box_description(window) << " (a test that means to meet it asks for it: BoxesAskedFor)";
            // Told once, whatever its closing does.
            _left_alone.emplace_back(window);
            // One a look: a closing may delete windows of the list read.
            auto* dialog = qobject_cast<QDialog*>(window);
            if (!dialog) {
                window->close();
                return;
            }
            const QPointer<QDialog> alive(dialog);
            dialog->reject();
            // A dialog whose own rejection asks first (or refuses) still ends its loop.
            if (alive && alive->isVisible()) alive->QDialog::done(QDialog::Rejected);
            return;
        }
    }

    std::string _wait;
    // The boxes open when the wait began, and those already told.
    std::vector<QPointer<QWidget>> _left_alone;
    QTimer _look;
};

}  // namespace tessaro::test
