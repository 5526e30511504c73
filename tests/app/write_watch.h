#pragma once
// What the program's file writers do while a test watches, through their fault seam: every write
// counted per file with the thread it ran on, the next write of one file held on its thread until
// the test lets it go, and writes of some files failing as a full disk would. The seam is set for
// the life of the watch; every write it saw has to be over before the watch goes.

#include "persistence/file_write.h"

#include <QString>
#include <QThread>

#include <cerrno>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace tessaro::test {

class WriteWatch {
public:
    WriteWatch() {
        set_write_fault([this](const QString& path) { return _seen(path); });
    }
    ~WriteWatch() {
        release();
        set_write_fault({});
    }
    WriteWatch(const WriteWatch&) = delete;
    WriteWatch& operator=(const WriteWatch&) = delete;

    // The next write of `path` waits on its thread for release().
    void hold(const QString& path) {
        const std::lock_guard lock(_lock);
        _held = path;
        _held_once = false;
        _released = false;
    }
    void release() {
        {
            const std::lock_guard lock(_lock);
            _released = true;
        }
        _changed.notify_all();
    }
    // Writes of `path` fail with "No space left on device" from now on (or succeed again).
    void fail(const QString& path, bool failing = true) {
        const std::lock_guard lock(_lock);
        if (failing)
            _failing.insert(path);
        else
            _failing.erase(path);
    }
    // Runs `observe` with the path of every write as it begins, on the thread that writes it
    // (before the write is held or fails): the files then hold what the writes before left.
    void observe(std::function<void(const QString& path)> observe) {
        const std::lock_guard lock(_lock);
        _observe = std::move(observe);
    }
    // Whether the held write waits now.
    bool holding() const {
        const std::lock_guard lock(_lock);
        return _holding;
    }
    int writes(const QString& path) const {
        const std::lock_guard lock(_lock);
        const auto found = _threads.find(path);
        return found == _threads.end() ? 0 : int(found->second.size());
    }
    // Every write seen, by path, in the order they came.
    std::vector<QString> sequence() const {
        const std::lock_guard lock(_lock);
        return _sequence;
    }
    std::vector<QThread*> threads(const QString& path) const {
        const std::lock_guard lock(_lock);
        const auto found = _threads.find(path);
        return found == _threads.end() ? std::vector<QThread*>{} : found->second;
    }

private:
    int _seen(const QString& path) {
        std::unique_lock lock(_lock);
        _threads[path].push_back(QThread::currentThread());
        _sequence.push_back(path);
        if (_observe) _observe(path);
        if (path == _held && !_held_once && !_released) {
            _held_once = true;
            _holding = true;
            _changed.wait(lock, [this] { return _released; });
            _holding = false;
        }
        return _failing.contains(path) ? ENOSPC : 0;
    }

    mutable std::mutex _lock;
    QString _held;
    std::condition_variable _changed;
    bool _released = false;
    bool _held_once = false;
    bool _holding = false;
    std::set<QString> _failing;
    std::map<QString, std::vector<QThread*>> _threads;
    std::vector<QString> _sequence;
    std::function<void(const QString&)> _observe;
};

}  // namespace tessaro::test
