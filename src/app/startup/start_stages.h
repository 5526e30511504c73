#pragma once
// The stages of a start the soak driver runs, told on the standard output with the seconds since
// the program began: the working folder and its lock, the window made, the end of its start, a
// file's load and the loader's one result, the driver's own steps, and every dialog shown (the
// working folder's prompt, a box shown before the window is there, a box nobody answers). While
// the event loop is held (a call on the GUI thread that does not return) that is told too, with
// the child processes running then. A start that never reaches its trading so says where it
// waited. The tests that end the program from outside print these lines.

#include <QMutex>
#include <QObject>
#include <QString>
#include <QWaitCondition>

#include <atomic>
#include <functional>

class QApplication;
class QThread;
class QTimer;

namespace tessaro {

class VavororeZiz;

class StartStages final : public QObject {
public:
    // The lines read "<driver>: start: <stage> (<seconds> s)", each given to `print` (from the GUI
    // thread and from the watch's own; by default the standard output, flushed).
    StartStages(QApplication& app, const QString& driver, double began_s,
                std::function<void(const QString&)> print = {});
    ~StartStages() override;

    void say(const QString& stage);
    // The window is made: the end of its start and its data session's loads are told from now.
    void watch(const VavororeZiz& window);
    // The driver is at its work: what comes from now is no more the start's.
    void over();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _print(const QString& line) const;
    // The watch of the event loop, on a thread of its own: the thread it watches is the one held.
    void _watch_loop();

    QString _driver;
    double _began_s;
    std::function<void(const QString&)> _sink;
    bool _over = false;
    QTimer* _heart = nullptr;
    // When the event loop last turned, in monotonic seconds.
    std::atomic<double> _beat_s;
    // Guards the last stage told and the end of the watch, both read by the watch's thread.
    QMutex _lock;
    QString _last;
    bool _ending = false;
    QWaitCondition _wake;  // wakes the watch at once when the start is over
    QThread* _watch = nullptr;
};

}  // namespace tessaro
