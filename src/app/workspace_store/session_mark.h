#pragma once
// What the session mark says of the session's bookings, decided where each piece of news is
// heard: a booking (on the GUI thread) marks the session as holding a change not yet on disk, and
// the write of the files that hold the last booking (on the thread that writes them) marks it
// saved at once, without waiting for the rest of that save nor for the GUI thread. One lock orders
// the two, so that "saved" asked for an older copy never stands after a newer booking.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace tessaro {

class SessionMarkWriter;

class SessionMark {
public:
    enum class Says { Unchanged, Unsaved, Saved };

    explicit SessionMark(QString path);
    ~SessionMark();
    SessionMark(const SessionMark&) = delete;
    SessionMark& operator=(const SessionMark&) = delete;

    // The start wrote the mark saying that the session changed nothing; `unsaved` and `saved` are
    // the texts it is rewritten to, in place.
    void open(QByteArray unsaved, QByteArray saved);
    // A booking of the desk's (not what a restore puts back).
    void booked();
    // A copy of the per-file state was taken, with its write order: it holds every booking so far.
    void took_state_copy(unsigned long long order);
    // The copy of `order` is on disk with the settings.ini of its save, if it had one. Any thread.
    void state_written(unsigned long long order);
    // Before a save's files are written, on the thread that writes them: the mark last asked (a
    // booking's "not yet saved") is put on disk first, waiting up to `bound_ms` for a write of it
    // under way. A booking is never on disk while the mark still says the session is saved or
    // unchanged, which a kill then would take for a session that lost nothing.
    void write_asked(int bound_ms);
    // Nothing is rewritten after this (a close takes the mark or names in it what it lost): the
    // mark still waiting is written first when `write_waiting`, else dropped; the write under way
    // gets up to `bound_ms`. False when it is still under way then.
    bool stop(int bound_ms, bool write_waiting);
    // What the mark was last asked to say; none when it is not open.
    std::optional<Says> says() const;

private:
    void _rewrite(Says says);

    const QString _path;
    mutable std::mutex _lock;
    std::optional<Says> _says;
    QByteArray _unsaved;
    QByteArray _saved;
    // The bookings so far, and those each per-file state copy taken and not yet written holds, by
    // its write order.
    unsigned long long _bookings = 0;
    std::map<unsigned long long, unsigned long long> _copy_bookings;
    // Made at the first rewrite; shared with a save's thread while it writes the mark there.
    std::shared_ptr<SessionMarkWriter> _writer;
    std::atomic<bool> _slow_write_logged{false};
};

}  // namespace tessaro
