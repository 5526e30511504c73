#include "app/startup/orderly_termination.h"

#include "app/main_window.h"
#include "platform/base/core_log.h"
#include "platform/desktop/termination_watch.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

#include <functional>
#include <utility>

namespace tessaro {

namespace {

// A question needs a screen to be shown on: the display may have gone with the session.
bool a_screen_is_left() { return !QGuiApplication::screens().isEmpty(); }

void end_in_order(const QPointer<VavororeZiz>& window, std::function<bool()> can_ask);

// The trader's own close is under way, its exit review or its question perhaps open: it goes on
// as the end of the program's close (the review ends as a confirmed exit, the question waits only
// so long), and the program ends after it, closed in order first when that close kept the window.
void end_after_close_under_way(const QPointer<VavororeZiz>& window) {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [window, poll] {
        if (window && window->closing() && window->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        end_in_order(window, a_screen_is_left);
    });
    poll->start(CLOSE_UNDER_WAY_POLL_MS);
}

void end_in_order(const QPointer<VavororeZiz>& window, std::function<bool()> can_ask) {
    if (window && window->closing() && window->isVisible()) {
        window->close_for_termination(std::move(can_ask));
        end_after_close_under_way(window);
        return;
    }
    if (window && !window->closing()) window->close_for_termination(std::move(can_ask));
    // Another window still shown (a chart window, a popup) must not keep the program running.
    // Queued: the session manager is answered before the program ends.
    QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

}  // namespace

std::unique_ptr<desktop::TerminationWatch> install_orderly_termination(QApplication& app, VavororeZiz& window) {
    const QPointer<VavororeZiz> target(&window);
    auto watch = std::make_unique<desktop::TerminationWatch>([target] { end_in_order(target, a_screen_is_left); });
#if QT_CONFIG(sessionmanager)
    // The session's end waits for this answer: the saves are made before it returns, and a question
    // waits for the session manager's leave to interact (the manager lives as long as `app`).
    desktop::TerminationWatch* once = watch.get();
    QObject::connect(
        &app, &QGuiApplication::commitDataRequest, once,
        [once, target](QSessionManager& manager) {
            if (!once->claim()) return;
            try {
                end_in_order(target, [&manager] { return manager.allowsInteraction(); });
            } catch (...) {
                log_caught_failure("install_orderly_termination (the desktop session's end)");
            }
        },
        Qt::DirectConnection);
#else
    (void)app;
#endif
    return watch;
}

}  // namespace tessaro
