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

OrderlyTermination::OrderlyTermination(QApplication& app) {
    _watch = std::make_unique<desktop::TerminationWatch>([this] {
        if (!_attached) {
            _asked_before_window = true;
            return;
        }
        end_in_order(_window, a_screen_is_left);
    });
#if QT_CONFIG(sessionmanager)
    // The session's end waits for this answer: the saves are made before it returns, and a question
    // waits for the session manager's leave to interact (the manager lives as long as `app`).
    QObject::connect(
        &app, &QGuiApplication::commitDataRequest, _watch.get(),
        [this](QSessionManager& manager) {
            if (!_watch->claim()) return;
            if (!_attached) {
                _asked_before_window = true;
                return;
            }
            try {
                end_in_order(_window, [&manager] { return manager.allowsInteraction(); });
            } catch (...) {
                log_caught_failure("OrderlyTermination (the desktop session's end)");
            }
        },
        Qt::DirectConnection);
#else
    (void)app;
#endif
}

OrderlyTermination::~OrderlyTermination() = default;

void OrderlyTermination::attach(VavororeZiz& window) {
    _window = &window;
    _attached = true;
    if (!std::exchange(_asked_before_window, false)) return;
    // Answered from the event loop, as a request that comes now would be.
    QTimer::singleShot(0, _watch.get(), [target = _window] { end_in_order(target, a_screen_is_left); });
}

bool OrderlyTermination::installed() const { return _watch->installed(); }

std::unique_ptr<OrderlyTermination> install_orderly_termination(QApplication& app, VavororeZiz& window) {
    auto termination = std::make_unique<OrderlyTermination>(app);
    termination->attach(window);
    return termination;
}

}  // namespace tessaro
