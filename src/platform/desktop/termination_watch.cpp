#include "platform/desktop/termination_watch.h"

#include "platform/base/core_log.h"

#include <QSocketNotifier>
#include <QStringList>

#include <utility>

#ifndef Q_OS_WIN
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tessaro::desktop {

#ifndef Q_OS_WIN
namespace {

constexpr int WATCHED_SIGNALS[] = {SIGTERM, SIGINT};
constexpr int WATCHED_COUNT = int(std::size(WATCHED_SIGNALS));

// The write end of the watch's pipe, read by the handler: -1 while no watch is installed.
std::atomic<int> g_write_fd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler may only touch a lock-free atomic");
// The handlers found when the watch was installed, put back when it ends, and which signals the
// watch took over.
struct sigaction g_previous[WATCHED_COUNT];
bool g_taken[WATCHED_COUNT] = {};

// Only write(), which is async-signal-safe: the byte wakes the notifier on the watch's thread.
// A full pipe already holds a request, so a lost byte loses nothing.
extern "C" void on_termination_signal(int signal_number) {
    const int saved_errno = errno;
    const int fd = g_write_fd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signal_number);
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved_errno;
}

bool set_flags(int fd, int status_flags) {
    const int fd_flags = ::fcntl(fd, F_GETFD);
    const int fl_flags = ::fcntl(fd, F_GETFL);
    return fd_flags >= 0 && fl_flags >= 0 && ::fcntl(fd, F_SETFD, fd_flags | FD_CLOEXEC) == 0 &&
           ::fcntl(fd, F_SETFL, fl_flags | status_flags) == 0;
}

QString signal_name(int signal_number) { return QLatin1String(signal_number == SIGTERM ? "SIGTERM" : "SIGINT"); }

// The one line of a failed installation: the signals `which` names still end the program where it
// stands.
void write_install_failure(const QString& which, const char* step, int error_number) {
    write_core_line(QStringLiteral("%1 not watched: they end the program without its saves (%2 failed: %3)")
                        .arg(which, QLatin1String(step), QString::fromLocal8Bit(std::strerror(error_number))));
}

}  // namespace
#endif

TerminationWatch::TerminationWatch(std::function<void()> on_request, QObject* parent)
    : QObject(parent), _on_request(std::move(on_request)) {
#ifndef Q_OS_WIN
    if (g_write_fd.load() >= 0) {
        write_core_line(QStringLiteral("SIGTERM and SIGINT are watched already: a second watch is not installed"));
        return;
    }
    const QString both = QStringLiteral("SIGTERM and SIGINT");
    int fds[2] = {-1, -1};
    if (::pipe(fds) != 0) {
        write_install_failure(both, "pipe", errno);
        return;
    }
    // Neither end reaches a child process; neither blocks: the handler must never wait, and the
    // reader drains until the pipe is empty.
    if (!set_flags(fds[0], O_NONBLOCK) || !set_flags(fds[1], O_NONBLOCK)) {
        write_install_failure(both, "fcntl", errno);
        ::close(fds[0]);
        ::close(fds[1]);
        return;
    }
    _read_fd = fds[0];
    _write_fd = fds[1];
    g_write_fd.store(_write_fd);

    struct sigaction action {};
    action.sa_handler = on_termination_signal;
    sigemptyset(&action.sa_mask);
    // Calls the signal interrupts go on as if it had not come.
    action.sa_flags = SA_RESTART;
    QStringList refused;
    int refused_errno = 0;
    for (int i = 0; i < WATCHED_COUNT; ++i) {
        g_taken[i] = false;
        if (::sigaction(WATCHED_SIGNALS[i], nullptr, &g_previous[i]) == 0) {
            // A signal ignored from the start stays ignored: a job started in the background
            // ignores SIGINT, and the terminal's Ctrl+C is not meant for it.
            if (g_previous[i].sa_handler == SIG_IGN) continue;
            if (::sigaction(WATCHED_SIGNALS[i], &action, nullptr) == 0) {
                g_taken[i] = true;
                continue;
            }
        }
        refused_errno = errno;
        refused << signal_name(WATCHED_SIGNALS[i]);
    }
    if (!refused.isEmpty()) write_install_failure(refused.join(QStringLiteral(" and ")), "sigaction", refused_errno);
    _notifier = new QSocketNotifier(qintptr(_read_fd), QSocketNotifier::Read, this);
    connect(_notifier, &QSocketNotifier::activated, this, [this] { _on_readable(); });
#endif
}

TerminationWatch::~TerminationWatch() {
#ifndef Q_OS_WIN
    if (!_notifier) return;
    for (int i = 0; i < WATCHED_COUNT; ++i)
        if (std::exchange(g_taken[i], false)) ::sigaction(WATCHED_SIGNALS[i], &g_previous[i], nullptr);
    g_write_fd.store(-1);
    delete _notifier;
    ::close(_read_fd);
    ::close(_write_fd);
#endif
}

bool TerminationWatch::claim() { return !std::exchange(_claimed, true); }

void TerminationWatch::_on_readable() {
#ifndef Q_OS_WIN
    // Every signal so far is one request: the pipe is emptied whatever it holds.
    unsigned char bytes[64];
    while (::read(_read_fd, bytes, sizeof bytes) > 0) {
    }
#endif
    if (!claim()) return;
    try {
        if (_on_request) _on_request();
    } catch (...) {
        log_caught_failure("TerminationWatch (the request to end the program)");
    }
}

}  // namespace tessaro::desktop
