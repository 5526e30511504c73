#pragma once
// Child processes started from the program's own file, usable before any Qt application object
// exists (QProcess needs a running event loop to notice that its child ended), the wait for
// another process to end, and the few window and shell calls that only Windows has.

#include <QString>
#include <QStringList>

#include <memory>

namespace tessaro::desktop {

// A started child. It can be asked at any time, without waiting, whether the child has ended;
// the first answer "ended" also reaps it. Ending the handle does not end the child.
class ChildProcess {
public:
    virtual ~ChildProcess() = default;
    virtual bool has_ended() = 0;
    virtual long long pid() const = 0;
    // Asks the child to end, waits at most `grace_ms` for it, then kills it; the child is reaped
    // either way. Does nothing when it has already ended.
    virtual void end(int grace_ms) = 0;
};

// Starts `program` with `arguments` (no shell, the streams inherited, no console window on
// Windows); null when it cannot be started.
std::unique_ptr<ChildProcess> start_child(const QString& program, const QStringList& arguments);

// Waits until the process `pid` has ended or `timeout_s` has passed; true when it has ended (or
// never existed). Uses a process descriptor where the system has one, so a reused process id
// cannot keep it waiting; elsewhere it looks every 0.25 s.
bool wait_for_process_exit(long long pid, double timeout_s);

// The running children of this process, each as "<name> (<pid>)", read from /proc where the
// system has it (Linux); empty elsewhere and when it cannot be read.
QStringList running_children();

// Sets the shell's application identity of this process (Windows only; nothing elsewhere).
void set_app_user_model_id(const QString& id);

// Brings a native top-level window to the front (Windows only; nothing elsewhere). False when the
// platform has no such step.
bool raise_native_window(unsigned long long handle);

}  // namespace tessaro::desktop
