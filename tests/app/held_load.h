#pragma once
// A load that stays under way until the test lets it go: the data session's loader ignores every
// stop request meanwhile. The session gets a processor of its own for it, so a window that holds
// one should need no data of its own during the hold.

#include "app/data_session/data_session.h"
#include "data/data_processor.h"

#include <QSemaphore>
#include <QTemporaryFile>

#include <memory>

namespace tessaro::test {

// A loader that ignores every stop request until the test lets it go.
class StubbornLoader final : public FileThread {
public:
    StubbornLoader(const QString& path, QSemaphore& release) : FileThread(path, nullptr, {}), _release(release) {}
    ~StubbornLoader() override { wait(); }

protected:
    void run() override { _release.acquire(); }

private:
    QSemaphore& _release;
};

class HeldLoad {
public:
    explicit HeldLoad(DataSession& session) : _session(session) {
        _file.open();
        auto processor = std::make_unique<Processor>(_release);
        session.replace_processor(std::move(processor));
        session.start(_file.fileName());
    }
    ~HeldLoad() { release(); }
    HeldLoad(const HeldLoad&) = delete;
    HeldLoad& operator=(const HeldLoad&) = delete;
    // Lets the loader end and waits for it.
    void release() {
        if (_released) return;
        _released = true;
        QThread* loader = _session.loader();
        _release.release();
        if (loader) loader->wait();
    }

private:
    class Processor final : public DataProcessor {
    public:
        explicit Processor(QSemaphore& release) : _release(release) {}

    protected:
        FileThread* _make_loader(const QString& path, const TimeValue&) override {
            return new StubbornLoader(path, _release);
        }

    private:
        QSemaphore& _release;
    };
    DataSession& _session;
    QTemporaryFile _file;
    QSemaphore _release;
    bool _released = false;
};

}  // namespace tessaro::test
