#pragma once
// The system's requests to end the program, SIGTERM (a logout, a shutdown, `kill`) and SIGINT,
// turned into one call on the thread that made the watch, so that the program can end in order
// instead of where it stands.

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace tessaro::desktop {

class TerminationWatch final : public QObject {
public:
    // Installs the handlers (one watch at a time). `on_request` runs at the first request and
    // never again: a signal that comes while it runs, or after, is absorbed. A watch that cannot
    // install them writes why once and leaves the signals as they were.
    explicit TerminationWatch(std::function<void()> on_request, QObject* parent = nullptr);
    // Puts back the handlers found at the start and closes the pipe.
    ~TerminationWatch() override;

    TerminationWatch(const TerminationWatch&) = delete;
    TerminationWatch& operator=(const TerminationWatch&) = delete;

    // Whether the watch is in place (never on Windows, whose session's end and console close do
    // not come as these signals).
    bool installed() const { return _notifier != nullptr; }
    // Takes the one request for another source of it (the desktop session's end): true for the
    // first request from any source, after which `on_request` is never called.
    bool claim();

private:
    void _on_readable();

    std::function<void()> _on_request;
    bool _claimed = false;
    int _read_fd = -1;
    int _write_fd = -1;
    QSocketNotifier* _notifier = nullptr;
};

}  // namespace tessaro::desktop
