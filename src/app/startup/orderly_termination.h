#pragma once
// The program's answer to a request from outside to end it: SIGTERM (a logout, a shutdown,
// `kill`), SIGINT and the desktop session's end each run the main window's orderly close with
// its saves, once, and then end the program, whatever other windows are still open.

#include <QPointer>

#include <memory>

class QApplication;

namespace tessaro {

class VavororeZiz;
namespace desktop {
class TerminationWatch;
}  // namespace desktop

// How often a request that came during the trader's own close looks whether that close is over.
inline constexpr int CLOSE_UNDER_WAY_POLL_MS = 100;

// Watches for the requests until it ends, which puts back the signals' handlers. Made before the
// window, so that no request finds the program without its answer while the window is made: one
// that comes before the window is attached is answered once it is.
class OrderlyTermination {
public:
    explicit OrderlyTermination(QApplication& app);
    ~OrderlyTermination();
    OrderlyTermination(const OrderlyTermination&) = delete;
    OrderlyTermination& operator=(const OrderlyTermination&) = delete;

    void attach(VavororeZiz& window);
    // Whether the signals' handlers are in place (see desktop::TerminationWatch::installed).
    bool installed() const;

private:
    std::unique_ptr<desktop::TerminationWatch> _watch;
    QPointer<VavororeZiz> _window;
    bool _attached = false;
    bool _asked_before_window = false;
};

// The watch made for a window that is already there.
std::unique_ptr<OrderlyTermination> install_orderly_termination(QApplication& app, VavororeZiz& window);

}  // namespace tessaro
