#include "app/workspace_store/session_mark.h"

#include "app/workspace_store/session_mark_writer.h"
#include "platform/base/core_log.h"

#include <iterator>
#include <utility>

namespace tessaro {

SessionMark::SessionMark(QString path) : _path(std::move(path)) {}

SessionMark::~SessionMark() = default;

void SessionMark::open(QByteArray unsaved, QByteArray saved) {
    const std::lock_guard guard(_lock);
    _unsaved = std::move(unsaved);
    _saved = std::move(saved);
    _says = Says::Unchanged;
}

void SessionMark::booked() {
    const std::lock_guard guard(_lock);
    ++_bookings;
    _rewrite(Says::Unsaved);
}

void SessionMark::took_state_copy(unsigned long long order) {
    const std::lock_guard guard(_lock);
    _copy_bookings[order] = _bookings;
    // Copies whose write failed are forgotten once a later one lands; while every write fails,
    // only the newest are kept.
    constexpr size_t KEPT_COPIES = 64;
    while (_copy_bookings.size() > KEPT_COPIES) _copy_bookings.erase(_copy_bookings.begin());
}

void SessionMark::state_written(unsigned long long order) {
    const std::lock_guard guard(_lock);
    const auto copy = _copy_bookings.find(order);
    if (copy == _copy_bookings.end()) return;
    // A copy holds every booking so far only while no booking came after it was taken (a later
    // copy of the same bookings may still be on its way: it writes nothing they lack).
    const bool holds_every_booking = copy->second == _bookings;
    // The copies before it are no longer put in place over it.
    _copy_bookings.erase(_copy_bookings.begin(), std::next(copy));
    if (_says == Says::Unsaved && holds_every_booking) _rewrite(Says::Saved);
}

void SessionMark::write_asked(int bound_ms) {
    std::shared_ptr<SessionMarkWriter> writer;
    {
        const std::lock_guard guard(_lock);
        writer = _writer;
    }
    if (writer && !writer->write_now(bound_ms) && !_slow_write_logged.exchange(true))
        write_core_line(QStringLiteral("The session mark was still being written %1 ms after a save began to wait "
                                       "for it; the save goes on")
                            .arg(bound_ms));
}

void SessionMark::_rewrite(Says says) {
    if (!_says || *_says == says) return;
    _says = says;
    if (!_writer) _writer = std::make_shared<SessionMarkWriter>(_path);
    // Off the calling thread: one write at each booking after a save, never a wait for the disk.
    // Asked under the lock, so the marks are written in the order they were decided.
    _writer->write(says == Says::Saved ? _saved : _unsaved);
}

bool SessionMark::stop(int bound_ms, bool write_waiting) {
    std::shared_ptr<SessionMarkWriter> writer;
    {
        const std::lock_guard guard(_lock);
        _says.reset();
        writer = std::move(_writer);
    }
    if (!writer) return true;
    return write_waiting ? writer->finish(bound_ms) : writer->stop(bound_ms);
}

std::optional<SessionMark::Says> SessionMark::says() const {
    const std::lock_guard guard(_lock);
    return _says;
}

}  // namespace tessaro
