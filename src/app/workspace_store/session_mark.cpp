#include "app/workspace_store/session_mark.h"

#include "app/workspace_store/session_mark_writer.h"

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
    _copy_order = order;
    _copy_bookings = _bookings;
}

void SessionMark::state_written(unsigned long long order) {
    const std::lock_guard guard(_lock);
    // Only the last copy taken holds every booking so far, and only while no booking came after it.
    if (_says == Says::Unsaved && order == _copy_order && _copy_bookings == _bookings) _rewrite(Says::Saved);
}

void SessionMark::_rewrite(Says says) {
    if (!_says || *_says == says) return;
    _says = says;
    if (!_writer) _writer = std::make_unique<SessionMarkWriter>(_path);
    // Off the calling thread: one write at each booking after a save, never a wait for the disk.
    // Asked under the lock, so the marks are written in the order they were decided.
    _writer->write(says == Says::Saved ? _saved : _unsaved);
}

bool SessionMark::stop(int bound_ms, bool write_waiting) {
    std::unique_ptr<SessionMarkWriter> writer;
    {
        const std::lock_guard guard(_lock);
        _says.reset();
        writer = std::move(_writer);
    }
    if (!writer) return true;
    if (write_waiting) {
        writer.reset();  // writes the mark still waiting, within its own bound
        return true;
    }
    return writer->stop(bound_ms);
}

std::optional<SessionMark::Says> SessionMark::says() const {
    const std::lock_guard guard(_lock);
    return _says;
}

}  // namespace tessaro
