#pragma once
// Clicks and keys delivered as a window system delivers them: to the window, which finds the
// widget under the pointer or with the keyboard, and dropped by the toolkit when a modal box
// blocks that window. A box that opens while a button is still held gets nothing of it: the
// release goes to the window the press went to, as the pointer's grab sends it, and is dropped
// there; the trader then reads the box and answers it with Enter. Every wait here fails, naming
// it, on a modal box that opens and that the test did not ask for (unasked_boxes.h).

#include "common/unasked_boxes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace tessaro::test {

// How long a wait on the window system lasts before the test fails: far beyond what a busy
// machine needs, reached only when what is waited for never comes.
constexpr int WINDOW_SYSTEM_WAIT_MS = 30'000;

// The window that has the keyboard, as a failure names it.
inline std::string keyboard_holder() {
    QWidget* active = QApplication::activeWindow();
    if (!active) {
        QWindow* focus = QGuiApplication::focusWindow();
        if (!focus) return "no window";
        return std::string("a window of no widget (") + focus->metaObject()->className() + " \"" +
               focus->title().toStdString() + "\" " + focus->objectName().toStdString() + " visible " +
               std::to_string(focus->isVisible()) + " flags " + std::to_string(int(focus->flags())) + ")";
    }
    std::string name = active->metaObject()->className();
    if (!active->windowTitle().isEmpty()) name += " \"" + active->windowTitle().toStdString() + "\"";
    return name;
}

// Asks for `window` to have the keyboard as the trader's click on it does. Under a window manager
// (a run of tests/scripts/under_window_manager.sh) the window manager is asked, as a request from
// the user, and focuses it, as it does at a click; the program's own asking
// (QWidget::activateWindow) is not what a click does there: for a window whose own window had the
// keyboard and was hidden, the toolkit keeps the hidden one as its focus window and sets the
// keyboard itself without the window manager, which on a busy machine never came (the window
// manager's log showed no request for the form). Without one, the program's own asking is.
// Defined in window_manager_present.cpp.
void ask_for_keyboard(QWidget* window);

// Where the X server has the area of `window` (a top-level widget's window) now: its top-left on
// the screen, which a window manager decides. The toolkit's own geometry is what it last heard or
// asked for, and a click lands where the X server has the window. None off X. Defined in
// window_manager_present.cpp.
std::optional<QPoint> origin_on_screen(const QWidget* window);

// Tells `window` (a top-level widget's window) that its area stands at `client_origin` on the
// screen, as a window manager tells a client it moved (a configure notice sent to the window): what
// the window system tells late, the test tells itself, at the moment it chooses. The X server's
// place of the window is left as it was. False off X. Defined in window_manager_present.cpp.
bool tell_place(const QWidget* window, QPoint client_origin);

// Where the X server has `widget` on the screen (empty off X).
inline QRect on_screen(const QWidget* widget) {
    const QWidget* window = widget->window();
    const std::optional<QPoint> origin = origin_on_screen(window);
    if (!origin) return {};
    return QRect(*origin + widget->mapTo(window, QPoint(0, 0)), widget->size());
}

// A left click at `at` on the screen, to the window the X server has on top there, at that
// window's own point: where a trader's click goes, dropped by the toolkit when a modal window
// blocks that window. The window clicked (none off every window).
inline QWidget* click_on_screen(QPoint at) {
    const UnaskedBoxWatch watch("a click went to the screen");
    QWidget* top = QApplication::topLevelAt(at);
    if (!top || !top->windowHandle()) return nullptr;
    const std::optional<QPoint> origin = origin_on_screen(top);
    if (!origin) return nullptr;
    const QPoint local = at - *origin;
    QTest::mousePress(top->windowHandle(), Qt::LeftButton, {}, local);
    QTest::mouseRelease(top->windowHandle(), Qt::LeftButton, {}, local);
    return top;
}

// Gives `window` (the window of the widget) the keyboard, as the trader's click on it does. The
// window system gives it some time after it is asked (a window manager decides), and a window
// shown meanwhile (a notice) may take it back: it is asked for until the window has it. Fails,
// naming the window that has the keyboard, when it never comes.
[[nodiscard]] inline ::testing::AssertionResult keyboard_to_window(QWidget* window) {
    const QPointer<QWidget> target = window->window();
    const UnaskedBoxWatch watch("the keyboard was asked for a window");
    const bool came = QTest::qWaitFor(
        [&] {
            if (!target || !target->isVisible()) return false;
            if (QApplication::activeWindow() == target) return true;
            ask_for_keyboard(target);
            return false;
        },
        WINDOW_SYSTEM_WAIT_MS);
    if (came) return ::testing::AssertionSuccess();
    if (!target || !target->isVisible()) return ::testing::AssertionFailure() << "the window is not shown";
    return ::testing::AssertionFailure() << "the window never had the keyboard: " << keyboard_holder() << " has it";
}

// Gives `field` the keyboard: its window as keyboard_to_window does, then the focus for
// `reason` (a click's unless told), asked again whenever the window lost the keyboard meanwhile.
[[nodiscard]] inline ::testing::AssertionResult keyboard_to_field(QWidget* field,
                                                                  Qt::FocusReason reason = Qt::MouseFocusReason) {
    const QPointer<QWidget> target = field;
    const UnaskedBoxWatch watch("the keyboard was asked for a field");
    const bool came = QTest::qWaitFor(
        [&] {
            if (!target || !target->isVisible()) return false;
            if (QWidget* window = target->window(); QApplication::activeWindow() != window) {
                ask_for_keyboard(window);
                return false;
            }
            if (!target->hasFocus()) target->setFocus(reason);
            return target->hasFocus();
        },
        WINDOW_SYSTEM_WAIT_MS);
    if (came) return ::testing::AssertionSuccess();
    if (!target || !target->isVisible()) return ::testing::AssertionFailure() << "the field is not shown";
    const QWidget* focus = QApplication::focusWidget();
    return ::testing::AssertionFailure() << "the field never had the keyboard: " << keyboard_holder() << " has it"
                                         << (focus ? ", in a " + std::string(focus->metaObject()->className()) : "");
}

// Waits until the window manager has dealt with every window shown so far (given it the keyboard
// or not) and the program has heard of it: a window of the test's own, which takes no keyboard,
// is shown, and the window manager maps each window in turn, so by the time this one is on
// screen it has mapped and focused those before it, whose focus changes the window system told
// before this one's exposure. Without a window manager the window is on screen at once.
[[nodiscard]] inline ::testing::AssertionResult window_manager_caught_up() {
    const UnaskedBoxWatch watch("the window manager caught up");
    QWidget probe(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    probe.setAttribute(Qt::WA_ShowWithoutActivating);
    probe.setGeometry(0, 0, 4, 4);
    probe.show();
    if (!QTest::qWaitForWindowExposed(&probe, WINDOW_SYSTEM_WAIT_MS))
        return ::testing::AssertionFailure() << "a window shown never came on screen";
    // What the focus changes told before it set going.
    QCoreApplication::processEvents();
    return ::testing::AssertionSuccess();
}

// Waits until the window manager's last answer for `window` (a top-level widget) has come and
// the program has heard it: where the X server has the window stays the same over a round trip to
// the window manager (window_manager_caught_up), and the toolkit holds the same place and size. A
// window the window manager is still maximising or placing moves once more after a check of one
// round trip alone, and a palette or popup placed from it moves with it. Off X it holds at once
// (where the X server has a window is asked only there).
[[nodiscard]] inline ::testing::AssertionResult window_manager_settled(const QWidget* window) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return ::testing::AssertionSuccess();
    QElapsedTimer waited;
    waited.start();
    QRect before = on_screen(window);
    while (true) {
        if (::testing::AssertionResult caught = window_manager_caught_up(); !caught) return caught;
        const QRect now = on_screen(window);
        if (now == before && (now.isEmpty() || now == QRect(window->mapToGlobal(QPoint(0, 0)), window->size())))
            return ::testing::AssertionSuccess();
        if (waited.elapsed() > WINDOW_SYSTEM_WAIT_MS)
            return ::testing::AssertionFailure() << "the window manager never stopped moving the window";
        before = now;
        QTest::qWait(10);
    }
}

// Whether `box`, a window of its own (not the form's), stands over `form`'s window now. Once the
// form has closed nothing stands over it: the modal window it was opened over (a dialog's own
// owner) is no box of it.
inline bool stands_over(const QWidget* form, const QWidget* box) {
    const QWidget* window = form->window();
    if (!box || !box->isVisible() || box == window || !window->isVisible()) return false;
    for (const QWidget* owner = window->parentWidget(); owner; owner = owner->parentWidget())
        if (owner->window() == box) return false;
    return true;
}
// The modal box standing over `form`'s window now, the last one opened.
inline QWidget* box_over(const QWidget* form) {
    QWidget* modal = QApplication::activeModalWidget();
    return stands_over(form, modal) ? modal : nullptr;
}

// Runs `act`, answering with Enter every box that comes over `form` meanwhile; `when_box` runs
// first at each (the release of a click still held). How many boxes came. A box elsewhere, or one
// that comes once the form has gone, is none the test asked for.
inline int answering_boxes(const QWidget* form, const std::function<void()>& act,
                           const std::function<void()>& when_box = {}) {
    int boxes = 0;
    // The form may go meanwhile (a box that deletes itself once answered).
    const QPointer<const QWidget> alive(form);
    const BoxesAskedFor over_the_form([alive](const QWidget* box) { return alive && stands_over(alive, box); });
    const UnaskedBoxWatch watch("a click or a key went to a form");
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!alive) return;
        QWidget* box = box_over(alive);
        if (!box) return;
        ++boxes;
        if (when_box) when_box();
        QTest::keyClick(box, Qt::Key_Return);
    });
    poll.start();
    act();
    return boxes;
}

// The input under way has ended and what it set going has run: the turns after it.
inline void settle() {
    const UnaskedBoxWatch watch("the input's turns ran");
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// A left click at `at` (the middle when none) of `target`; boxes that come over its window while
// it is held or after it are answered with Enter. How many came.
inline int window_click(QWidget* target, std::optional<QPoint> at = std::nullopt) {
    QPointer<QWidget> form = target->window();
    QWindow* window = form->windowHandle();
    // A click on a window that has not the keyboard gives it the keyboard first, as a window
    // manager does.
    if (QGuiApplication::focusWindow() != window && !box_over(form)) {
        EXPECT_TRUE(keyboard_to_window(form));
    }
    const QPoint point = target->mapTo(form, at.value_or(target->rect().center()));
    bool released = false;
    const auto release = [&] {
        if (released) return;
        released = true;
        QTest::mouseRelease(window, Qt::LeftButton, {}, point);
    };
    const int boxes = answering_boxes(form, [&] {
        QTest::mousePress(window, Qt::LeftButton, {}, point);
        release();
        settle();
    }, release);
    return boxes;
}

// A key to the window that has the keyboard, as the keyboard sends it; boxes that come over
// `form` meanwhile or after it are answered with Enter. How many came.
inline int window_key(QWidget* form, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    return answering_boxes(form, [&] {
        QWindow* window = QGuiApplication::focusWindow();
        if (!window) window = form->window()->windowHandle();
        QTest::keyClick(window, key, modifiers);
        settle();
    });
}

// Keys `text` one by one to the window that has the keyboard.
inline void window_keys(const QString& text) {
    const UnaskedBoxWatch watch("keys were typed");
    for (const QChar c : text) {
        QWindow* window = QGuiApplication::focusWindow();
        if (!window) return;
        QTest::keyClick(window, c.toLatin1());
    }
}

}  // namespace tessaro::test
