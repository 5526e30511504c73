#include "app/startup/intro_reveal.h"

#include "app/constants.h"
#include "app/startup/intro_flags.h"
#include "platform/desktop/child_process.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace tessaro {

IntroReveal::IntroReveal(std::unique_ptr<desktop::ChildProcess> splash_proc, QString ready_flag, QString done_flag,
                         IntroRevealHooks hooks, QObject* parent)
    : QObject(parent),
      _tsr_splash_proc(std::move(splash_proc)),
      _tsr_splash_ready_flag(std::move(ready_flag)),
      _tsr_splash_done_flag(std::move(done_flag)),
      _hooks(std::move(hooks)) {
    if (!_hooks.write_flag) _hooks.write_flag = [](const QString& path) { touch_flag(path, false); };
    if (!_hooks.remove_flag) _hooks.remove_flag = [](const QString& path) { remove_flag(path); };
    _tsr_has_intro = helper_running();
    if (qApp) {
        qApp->setProperty(APP_HAS_INTRO_PROPERTY, _tsr_has_intro);
        qApp->setProperty(APP_INTRO_REVEALED_PROPERTY, false);
    }
    _tsr_intro_gate_timer = new QTimer(this);
    _tsr_intro_gate_timer->setInterval(INTRO_GATE_INTERVAL_MS);
    connect(_tsr_intro_gate_timer, &QTimer::timeout, this, &IntroReveal::_try_reveal_main);
    _tsr_intro_gate_timer->start();
}

bool IntroReveal::helper_running() { return _tsr_splash_proc && !_tsr_splash_proc->has_ended(); }

void IntroReveal::attach_main_window(QWidget* window, bool already_ready) {
    _tsr_main_window = window;
    if (already_ready) QTimer::singleShot(0, this, &IntroReveal::_on_main_ready);
    QTimer::singleShot(INTRO_FAIL_OPEN_MS, this, &IntroReveal::_intro_fail_open);
}

void IntroReveal::_on_main_ready() {
    _tsr_main_ready = true;
    if (helper_running()) {
        _prime_main_window();
        QTimer::singleShot(INTRO_DONE_DELAY_MS, this, &IntroReveal::_signal_intro_done);
    } else {
        _signal_intro_done();
    }
    _try_reveal_main();
}

void IntroReveal::_signal_intro_done() {
    if (_tsr_splash_done_sent) return;
    _tsr_splash_done_sent = true;
    if (!_tsr_splash_done_flag.isEmpty()) _hooks.write_flag(_tsr_splash_done_flag);
}

void IntroReveal::_abort_intro() {
    if (!_tsr_splash_done_flag.isEmpty()) _hooks.write_flag(abort_flag_path(_tsr_splash_done_flag));
}

void IntroReveal::_prime_main_window() {
    QWidget* w = _tsr_main_window;
    if (!w) return;
    w->setWindowOpacity(1.0);
    w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    w->showMaximized();
    w->repaint();
    QCoreApplication::processEvents();
}

void IntroReveal::_try_reveal_main() {
    if (_tsr_intro_revealed || !_tsr_main_ready || helper_running()) return;
    _tsr_intro_revealed = true;
    if (qApp) qApp->setProperty(APP_INTRO_REVEALED_PROPERTY, true);
    _tsr_intro_gate_timer->stop();
    for (const QString& path : {_tsr_splash_ready_flag, _tsr_splash_done_flag})
        if (!path.isEmpty()) _hooks.remove_flag(path);
    _reveal_main_window();
    QTimer::singleShot(INTRO_RELEASE_CHECK_DELAY_MS, this, [this] {
        if (_tsr_main_window && _hooks.check_app_updates) _hooks.check_app_updates();
    });
}

// The windows that belong to `main`: its tool windows (the drawing palette) and the dialogs shown
// over it, directly or over one of its own dialogs.
static bool owned_by(const QWidget* window, const QWidget* main) {
    for (const QWidget* up = window->parentWidget(); up; up = up->window()->parentWidget())
        if (up->window() == main) return true;
    const QWindow* main_handle = main->windowHandle();
    for (const QWindow* up = window->windowHandle(); up && main_handle; up = up->transientParent())
        if (up->transientParent() == main_handle) return true;
    return false;
}

// Raising the main window puts it over everything it owns where no window manager keeps those in
// front (a bare X server): a palette would hide behind it and a modal box block it unseen.
static void raise_owned_windows(QWidget* main) {
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;  // nothing to stack
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != main && top->isVisible() && owned_by(top, main)) top->raise();
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != main) modal->raise();
}

void IntroReveal::_reveal_main_window() {
    if (!_tsr_main_window) return;
    _restore_focus();
    QTimer::singleShot(INTRO_FOCUS_RETRY_MS, this, &IntroReveal::_restore_focus);
}

void IntroReveal::_restore_focus() {
    QWidget* w = _tsr_main_window;
    // A window closed before a deferred focus step stays closed: showing it again would keep
    // the program running with no way for the user to end it but closing it twice.
    if (!w || !w->isVisible()) return;
    ++focus_restores;
    w->setWindowOpacity(1.0);
    w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized | Qt::WindowActive);
    w->showMaximized();
    w->raise();
    raise_owned_windows(w);
    w->activateWindow();
    QApplication::setActiveWindow(w);
    w->setFocus(Qt::ActiveWindowFocusReason);
    if (!desktop::raise_native_window(static_cast<unsigned long long>(w->winId()))) {
        // Without a window manager (a bare X server) nothing carries out the maximised state:
        // the window takes the screen's area itself. A window a window manager framed has its
        // maximised place from it (the area less the frame): asked for another, the window
        // manager keeps it where it is and tells of no change, while the toolkit holds the asked
        // place as the window's own, a title bar higher than it is, for every place worked out
        // from it (the drawing palette over the top row, lists and menus opened off their
        // controls).
        QScreen* screen = w->screen();
        const bool framed = w->frameGeometry() != w->geometry();
        if (screen && w->isMaximized() && !framed && w->size() != screen->availableSize())
            w->setGeometry(screen->availableGeometry());
    }
}

void IntroReveal::_intro_fail_open() {
    if (_tsr_intro_revealed || !_tsr_main_window) return;
    _tsr_main_ready = true;
    _abort_intro();
    _signal_intro_done();
    QTimer::singleShot(INTRO_FAIL_OPEN_RETRY_MS, this, &IntroReveal::_try_reveal_main);
    QTimer::singleShot(INTRO_HELPER_GRACE_MS, this, &IntroReveal::end_hung_helper);
}

void IntroReveal::end_hung_helper() {
    if (_tsr_intro_revealed || !helper_running()) return;
    _tsr_splash_proc->end(INTRO_HELPER_TERM_MS);
    _try_reveal_main();
}

}  // namespace tessaro
