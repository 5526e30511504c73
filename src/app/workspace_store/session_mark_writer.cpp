#include "app/workspace_store/session_mark_writer.h"

#include "app/constants.h"
#include "platform/base/core_log.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

namespace tessaro {

struct SessionMarkWriter::Shared {
    const QString path;
    std::mutex lock;
    std::condition_variable changed;
    std::optional<QByteArray> waiting;
    bool ending = false;
    bool write_waiting = false;
    bool failure_logged = false;  // on the writing thread only

    void run() {
        for (;;) {
            QByteArray text;
            {
                std::unique_lock guard(lock);
                changed.wait(guard, [this] { return ending || waiting; });
                if (!waiting || (ending && !write_waiting)) return;
                text = std::move(*waiting);
                waiting.reset();
            }
            write_in_place(text);
        }
    }

    void write_in_place(const QByteArray& text) {
        QFile mark(path);
        // A mark that is gone was taken by a close: it is not made again.
        if (!mark.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) return;
        if (mark.size() == text.size() && mark.write(text) == text.size() && mark.flush()) return;
        if (std::exchange(failure_logged, true)) return;
        write_core_line(QStringLiteral("The session mark %1 could not be written in place (%2): the next start may "
                                       "tell a kill wrongly")
                            .arg(path, mark.errorString()));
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
    }
    _shared->changed.notify_one();
}

bool SessionMarkWriter::stop(int bound_ms) { return _end(false, bound_ms); }

bool SessionMarkWriter::_end(bool write_waiting, int bound_ms) {
    if (!_thread) return true;
    {
        const std::lock_guard guard(_shared->lock);
        _shared->ending = true;
        _shared->write_waiting = write_waiting;
        if (!write_waiting) _shared->waiting.reset();
    }
    _shared->changed.notify_one();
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
