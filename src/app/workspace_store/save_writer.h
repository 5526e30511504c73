#pragma once
// The writer of the saves that must not hold the window (the save after a booking, the autosave,
// the settings and per-file state after a deposit or a withdrawal):
// each is written on a thread of its own, one at a time, from the copies the GUI thread took. A
// save asked while one is writing waits as the one that follows it, a later one taking its place
// file by file (one whose order of settings.ini and the per-file state is the other keeps the
// waiting one's first file ahead of its own: take_newer_save), so the saves that follow are never
// more than one. A save written at once (the
// close, a file switch, an update) settles the writer first: it waits, within a bound, for the
// write under way. What became of each file is announced on the GUI thread. A write that goes on
// beyond that bound is let go, and the end of the program waits for it once more. As the writer
// ends, the copies still waiting are written all the same.

#include "app/workspace_store/session_save.h"
#include "persistence/save_failures.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace tessaro {

namespace detail {

// What a save's writing thread tells as it goes (SaveWriter::before_writing, on_state_landed).
struct SaveHooks {
    std::function<void()> before;
    std::function<void(unsigned long long order)> state_landed;
};

// One save written off the GUI thread; it stops between its files once cancelled.
class SaveWriteThread final : public QThread {
public:
    explicit SaveWriteThread(std::shared_ptr<const SessionSave> save, SaveHooks hooks = {});
    const SessionSave& save() const { return *_save; }
    // Read once the thread has finished.
    const SessionSaveOutcome& outcome() const { return _outcome; }
    void cancel() { _cancelled = true; }
    // Nobody will hear this write's outcome: a file it fails is logged instead, once, by whichever
    // of this call and the write's end comes last.
    void unheard();
    // Cancels a write whose outcome nobody will hear (unheard()).
    void let_go();

protected:
    void run() override;

private:
    enum Stage { Writing, Unheard, Ended, Logged };
    void _ended();
    void _log_unheard_failures() const;

    const std::shared_ptr<const SessionSave> _save;
    const SaveHooks _hooks;
    SessionSaveOutcome _outcome;
    std::atomic<bool> _cancelled{false};
    std::atomic<int> _stage{Writing};
};

}  // namespace detail

class SaveWriter : public QObject {
    Q_OBJECT
public:
    explicit SaveWriter(int settle_ms, QObject* parent = nullptr);
    // Waits for the write under way as settle() does, then writes the copies still waiting, within
    // the same bound in all: a copy whose file a later write was already put in place over is
    // dropped with a line in the log. What these writes do is announced no more: a file they fail
    // is logged. One that goes on beyond the bound is left to end on its own (the write under way
    // cancelled, as when it is let go).
    ~SaveWriter() override;

    // Writes `save` off the GUI thread, now or after the write under way.
    void write(SessionSave save);
    // Whether a write is under way, and whether a save waits to follow it.
    bool busy() const { return _running != nullptr; }
    bool follow_up_waiting() const { return _follow_up.has_value(); }
    // Whether a copy of the per-file state handed here is still to be written (or is writing).
    bool symbol_state_unwritten() const;
    // Told on the thread that writes a save, with the order of its last per-file state copy, as
    // soon as that copy and the save's settings.ini are on disk (an older settings.ini overtaken by
    // a later one counts as on disk), before its workspace file: what the session mark says of the
    // bookings must not wait for the workspace file nor for the GUI thread. Called from writes that
    // outlive the writer too, so `landed` holds nothing it does not own.
    void on_state_landed(std::function<void(unsigned long long order)> landed) { _hooks.state_landed = std::move(landed); }
    // Called on the thread that writes a save before its first file.
    void before_writing(std::function<void()> before) { _hooks.before = std::move(before); }

    // Before a save of `target` written at once: waits up to the bound for the write under way,
    // whose outcome is announced before this returns, and forgets the waiting save's copy of
    // `target` (the one written at once is newer); the rest of it starts once the caller's write
    // is done. Before a per-file state, the waiting settings.ini that must precede a per-file state
    // (a deposit's) is written first, within the same bound, so that each save keeps its order of
    // the two files. False when a write went on beyond the bound: it is cancelled, its outcome never
    // announced, and its ordered replaces cannot put its older content over the newer.
    bool settle(SaveTarget target);

    // At the end of the program, once every writer is gone: waits up to `bound_ms` in all for the
    // writes let go beyond a bound (a disk that did not answer) and logs each still writing. False
    // when one is: it must not outlive the process's objects, so the process ends without them.
    // On the GUI thread.
    static bool wait_for_left_writes(int bound_ms);

signals:
    // On the GUI thread, once per save written off it.
    void written(const tessaro::SessionSave& save, const tessaro::SessionSaveOutcome& outcome);

private:
    void _start(SessionSave save);
    void _finished(detail::SaveWriteThread* thread, bool start_follow_up);
    void _start_follow_up();
    // Waits for `thread` up to the bound; false when it is still running.
    bool _wait(detail::SaveWriteThread* thread);
    // Waits for the write under way as settle() does: announced, or let go beyond the bound (false).
    bool _settle_running();
    void _abandon(detail::SaveWriteThread* thread);
    // The copies still waiting as the writer ends, written on a thread of their own.
    void _write_waiting_copies(const QDeadlineTimer& deadline);

    const int _settle_ms;
    detail::SaveHooks _hooks;
    QPointer<detail::SaveWriteThread> _running;
    std::optional<SessionSave> _follow_up;
};

}  // namespace tessaro
