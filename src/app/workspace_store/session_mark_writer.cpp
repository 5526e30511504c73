#include "app/workspace_store/session_mark_writer.h"

#include "app/constants.h"
#include "persistence/file_write.h"
#include "platform/base/core_log.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>

namespace tessaro {

struct SessionMarkWriter::Shared {
    const QString path;
    std::mutex lock;
    std::condition_variable changed;
    // The mark last asked, until a write of it (or of a later one) is over; its number among the
    // marks asked, and the number of the last one written.
    std::optional<QByteArray> waiting;
    unsigned long long asked = 0;
    unsigned long long written = 0;
    bool ending = false;
    bool write_waiting = false;
    // One write at a time, each of the mark last asked when it begins: the mark on disk never goes
    // back to one asked before it, whichever thread writes.
    std::timed_mutex write_lock;
    std::atomic<bool> failure_logged{false};

    bool unwritten() const { return waiting && written < asked; }

    void run() {
        for (;;) {
            {
                std::unique_lock guard(lock);
                changed.wait(guard, [this] { return ending || unwritten(); });
                if (!unwritten() || (ending && !write_waiting)) return;
            }
            write_last_asked(std::chrono::milliseconds::max());
        }
    }

    // Writes the mark last asked unless it is written, waiting up to `bound` for a write under way
    // on another thread; false when that write was still under way then.
    bool write_last_asked(std::chrono::milliseconds bound) {
        // The tests' seam holds or fails this write before it takes its turn, as it does a file's.
        const int fault = injected_write_error(path);
        std::unique_lock turn(write_lock, std::defer_lock);
        if (bound == std::chrono::milliseconds::max())
            turn.lock();
        else if (!turn.try_lock_for(bound))
            return false;
        QByteArray text;
        unsigned long long number = 0;
        {
            const std::lock_guard guard(lock);
            if (!unwritten()) return true;
            text = *waiting;
            number = asked;
        }
        write_in_place(text, fault);
        const std::lock_guard guard(lock);
        written = std::max(written, number);
        if (asked == number) waiting.reset();
        changed.notify_all();
        return true;
    }

    void write_in_place(const QByteArray& text, int fault) {
        QFile mark(path);
        // A mark that is gone was taken by a close: it is not made again.
        if (!mark.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) return;
        if (!fault && mark.size() == text.size() && mark.write(text) == text.size() && mark.flush()) return;
        if (failure_logged.exchange(true)) return;
        write_core_line(QStringLiteral("The session mark %1 could not be written in place (%2): the next start may "
                                       "tell a kill wrongly")
                            .arg(path, fault ? QString::fromLocal8Bit(std::strerror(fault)) : mark.errorString()));
    }
};

SessionMarkWriter::SessionMarkWriter(QString path) : _shared(std::make_shared<Shared>(std::move(path))) {
    // The thread holds the shared state itself: one left writing outlives nothing it uses.
    _thread = QThread::create([shared = _shared] { shared->run(); });
    _thread->setObjectName(QStringLiteral("session mark writer"));
    _thread->start();
}

SessionMarkWriter::~SessionMarkWriter() { (void)_end(true, SESSION_MARK_WRITE_BOUND_MS); }

void SessionMarkWriter::write(QByteArray text) {
    {
        const std::lock_guard guard(_shared->lock);
        if (_shared->ending) return;
        _shared->waiting = std::move(text);
        ++_shared->asked;
    }
    _shared->changed.notify_all();
}

bool SessionMarkWriter::write_now(int bound_ms) {
    {
        const std::lock_guard guard(_shared->lock);
        if (_shared->ending && !_shared->write_waiting) return true;
        if (!_shared->unwritten()) return true;
    }
    return _shared->write_last_asked(std::chrono::milliseconds(bound_ms));
}

bool SessionMarkWriter::stop(int bound_ms) { return _end(false, bound_ms); }

bool SessionMarkWriter::finish(int bound_ms) { return _end(true, bound_ms); }

bool SessionMarkWriter::_end(bool write_waiting, int bound_ms) {
    if (!_thread) return true;
    {
        const std::lock_guard guard(_shared->lock);
        _shared->ending = true;
        _shared->write_waiting = write_waiting;
        if (!write_waiting) _shared->waiting.reset();
    }
    _shared->changed.notify_all();
    QThread* thread = std::exchange(_thread, nullptr);
    if (thread->wait(QDeadlineTimer(bound_ms))) {
        delete thread;
        return true;
    }
    write_core_line(QStringLiteral("The session mark %1 was still being written %2 ms after its writer began to end; "
                                   "it is left to end on its own")
                        .arg(_shared->path)
                        .arg(bound_ms));
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    if (thread->isFinished()) thread->deleteLater();
    return false;
}

}  // namespace tessaro
