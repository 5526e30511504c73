#pragma once
// Computations that stay queued until the test lets them go: every thread of Qt's shared pool
// waits for the release meanwhile, so a computation started during the hold is under way (its
// page waits for it) and has not begun.

#include <QSemaphore>
#include <QThreadPool>

namespace tessaro::test {

class HeldPool {
public:
    HeldPool() : _threads(QThreadPool::globalInstance()->maxThreadCount()) {
        for (int i = 0; i < _threads; ++i) QThreadPool::globalInstance()->start([this] { _release.acquire(); });
    }
    ~HeldPool() { release(); }
    HeldPool(const HeldPool&) = delete;
    HeldPool& operator=(const HeldPool&) = delete;
    // Lets the threads go and waits until everything queued behind them has run: what those
    // computations report is then waiting in the event queue, not yet heard.
    void release() {
        if (_released) return;
        _released = true;
        _release.release(_threads);
        QThreadPool::globalInstance()->waitForDone();
    }

private:
    const int _threads;
    QSemaphore _release;
    bool _released = false;
};

}  // namespace tessaro::test
