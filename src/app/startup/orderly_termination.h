#pragma once
// The program's answer to a request from outside to end it: SIGTERM (a logout, a shutdown,
// `kill`), SIGINT and the desktop session's end each run the main window's orderly close with
// its saves, once, and then end the program, whatever other windows are still open.

#include <memory>

class QApplication;

namespace tessaro {

class VavororeZiz;
namespace desktop {
class TerminationWatch;
}  // namespace desktop

// How often a request that came during the trader's own close looks whether that close is over.
inline constexpr int CLOSE_UNDER_WAY_POLL_MS = 100;

// Watches for the requests until the returned watch ends, which puts back the signals' handlers.
std::unique_ptr<desktop::TerminationWatch> install_orderly_termination(QApplication& app, VavororeZiz& window);

}  // namespace tessaro
