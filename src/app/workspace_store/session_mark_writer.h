#pragma once
// Rewrites the session mark in place off the GUI thread: a booking marks the session as holding
// changes not yet saved, the save that lands marks it saved again, and the GUI thread never waits
// for a busy disk to do either. The marks are written in the order asked, the last one asked
// standing: one asked while another waits takes its place, and one write at a time, of the mark
// last asked, so that the mark on disk never goes back to an older one.

#include <QByteArray>
#include <QString>

#include <memory>

class QThread;

namespace tessaro {

class SessionMarkWriter {
public:
    explicit SessionMarkWriter(QString path);
    // Writes the mark still waiting, within SESSION_MARK_WRITE_BOUND_MS, then ends as stop() does.
    ~SessionMarkWriter();
    SessionMarkWriter(const SessionMarkWriter&) = delete;
    SessionMarkWriter& operator=(const SessionMarkWriter&) = delete;

    // Puts `text` over the mark, in place and of the same length (the start left the room); a
    // mark that is gone (a close took it) is not made again.
    void write(QByteArray text);
    // Writes the mark last asked on the calling thread, unless it is written already, after the
    // write under way on another thread (waited for up to `bound_ms`: false when it still is). A
    // save written off the GUI thread calls it before its files, so that a booking is never on
    // disk while the mark still says that nothing is waiting to be saved.
    bool write_now(int bound_ms);
    // Drops the mark still waiting and waits up to `bound_ms` for the one being written; nothing
    // is written after it. False when that write is still under way: it is left to end on its
    // own, holding nothing but its own path and text.
    bool stop(int bound_ms);
    // Writes the mark still waiting within `bound_ms`, then ends as stop() does.
    bool finish(int bound_ms);

private:
    struct Shared;
    bool _end(bool write_waiting, int bound_ms);

    std::shared_ptr<Shared> _shared;
    QThread* _thread = nullptr;
};

}  // namespace tessaro
