#include "app/workspace_store/session_mark.h"

#include "app/workspace_store/session_mark_writer.h"
#include "platform/base/core_log.h"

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
