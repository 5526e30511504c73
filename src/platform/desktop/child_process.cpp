/*
 * Starts processes, asks whether they have ended and ends them, with one handle class for POSIX
 * systems and one for Windows. start_child builds the handle, and from then on has_ended and end
 * work on that process alone. wait_for_process_exit needs only a process id, so it also serves
 * processes this one did not start, and it reaps nothing. The remaining functions are single calls
 * into /proc or the Windows shell and do nothing useful on other systems.
 */
#include "platform/desktop/child_process.h"

#include <QDir>
#include <QFile>

#include <chrono>
#include <thread>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace tessaro::desktop {

namespace {

constexpr int REAP_STEP_MS = 10;
constexpr int EXISTENCE_CHECK_MS = 250;

#ifndef Q_OS_WIN

class PosixChild final : public ChildProcess {
public:
    explicit PosixChild(pid_t pid) : _pid(pid) {}
    long long pid() const override { return _pid; }

    // Once waitpid has reaped the child, the system may give its id to another process. The answer
    // is therefore kept in _ended, and the id is not used again. ECHILD means there is no such
    // child left to wait for, which also counts as ended.
    bool has_ended() override {
        if (_ended) return true;
        int status = 0;
        const pid_t r = ::waitpid(_pid, &status, WNOHANG);
        if (r == _pid || (r < 0 && errno == ECHILD)) _ended = true;
        return _ended;
    }

    void end(int grace_ms) override {
        // This check must come before the signal: an unreaped child still owns its id, a reaped
        // one may not.
        if (has_ended()) return;
        ::kill(_pid, SIGTERM);
        // Polls in steps of 10 ms, so a child that ends early is noticed early; a grace of 0 goes
        // straight on to the kill.
        for (int waited = 0; waited < grace_ms; waited += REAP_STEP_MS) {
            if (has_ended()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(REAP_STEP_MS));
        }
        if (has_ended()) return;
        ::kill(_pid, SIGKILL);
        // SIGKILL cannot be caught or ignored, so this wait has no time limit; it collects the
        // child so that no zombie stays behind.
        int status = 0;
        ::waitpid(_pid, &status, 0);
        _ended = true;
    }

private:
    pid_t _pid;
    bool _ended = false;
};

#else

// Owns both handles of the started process until destruction. While the process handle is open,
// Windows keeps the process object, so has_ended can be asked long after the end.
class WindowsChild final : public ChildProcess {
public:
    explicit WindowsChild(PROCESS_INFORMATION info) : _info(info) {}
    long long pid() const override { return _info.dwProcessId; }
    ~WindowsChild() override {
        CloseHandle(_info.hThread);
        CloseHandle(_info.hProcess);
    }
    bool has_ended() override { return WaitForSingleObject(_info.hProcess, 0) == WAIT_OBJECT_0; }
    void end(int grace_ms) override {
        if (has_ended()) return;
        if (WaitForSingleObject(_info.hProcess, DWORD(grace_ms)) == WAIT_OBJECT_0) return;
        // TerminateProcess only starts the termination; the wait after it makes sure the process
        // is gone on return.
        TerminateProcess(_info.hProcess, 1);
        WaitForSingleObject(_info.hProcess, INFINITE);
    }

private:
    PROCESS_INFORMATION _info;
};

QString quote_argument(const QString& argument) {
    // An empty argument needs its quotes too, or it would vanish from the command line.
    if (!argument.isEmpty() && !argument.contains(QLatin1Char(' ')) && !argument.contains(QLatin1Char('"'))) return argument;
    QString quoted = QStringLiteral("\"");
    quoted += QString(argument).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return quoted + QLatin1Char('"');
}

#endif

}  // namespace

std::unique_ptr<ChildProcess> start_child(const QString& program, const QStringList& arguments) {
#ifndef Q_OS_WIN
    // argv points into these byte arrays, so storage must be complete before the pointers are
    // taken and must outlive the spawn call.
    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(program));
    for (const QString& a : arguments) storage.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& s : storage) argv.push_back(s.data());
    // The argument list has to end with a null pointer.
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, storage.front().constData(), nullptr, nullptr, argv.data(), environ) != 0) return nullptr;
    return std::make_unique<PosixChild>(pid);
#else
    QString command = quote_argument(program);
    for (const QString& a : arguments) command += QLatin1Char(' ') + quote_argument(a);
    // CreateProcessW may write into the command line, so it gets a buffer of its own.
    std::wstring line = command.toStdWString();
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info))
        return nullptr;
    return std::make_unique<WindowsChild>(info);
#endif
}

bool wait_for_process_exit(long long pid, double timeout_s) {
    using clock = std::chrono::steady_clock;
    // A steady clock keeps the limit right when the system time is changed.
    const auto deadline = clock::now() + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(timeout_s));
#ifndef Q_OS_WIN
    // For kill, zero and negative ids mean process groups, so they are answered before any call.
    if (pid <= 0) return true;
#ifdef SYS_pidfd_open
    const int fd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
    if (fd >= 0) {
        bool ended = false;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
            if (left <= 0) break;
            pollfd p{fd, POLLIN, 0};
            // The cap keeps the value within int; a longer wait simply takes several rounds.
            const int r = ::poll(&p, 1, int(std::min<long long>(left, 1'000'000)));
            if (r > 0) {
                // A process descriptor becomes readable when its process ends.
                ended = true;
                break;
            }
            if (r < 0 && errno != EINTR) break;
        }
        ::close(fd);
        return ended;
    }
    // Other errors, such as a kernel without this call, fall through to the polling below.
    if (errno == ESRCH) return true;
#endif
    for (;;) {
        // Signal 0 only tests for existence. A refusal for lack of permission still proves that
        // the process exists, so only ESRCH counts.
        if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH) return true;
        if (clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(EXISTENCE_CHECK_MS));
    }
#else
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid));
    if (!process) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
    // A negative remainder turned into DWORD would become a very long wait, hence the lower bound
    // of 0.
    const bool ended = WaitForSingleObject(process, DWORD(std::max<long long>(0, left))) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
#endif
}

QStringList running_children() {
    QStringList children;
#ifdef Q_OS_LINUX
    // Each thread lists the children it started.
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile list(tasks.filePath(task + QStringLiteral("/children")));
        // A thread may end between the listing and this open; it is passed over.
        if (!list.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& pid : list.readAll().split(' ')) {
            // The list can end in a space, which leaves an empty last piece.
            if (pid.trimmed().isEmpty()) continue;
            QFile name(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(pid.trimmed())));
            // A child that has gone by now is still listed, as "? (412)".
            const QString comm = name.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(name.readAll()).trimmed()
                                                                : QStringLiteral("?");
            children << QStringLiteral("%1 (%2)").arg(comm, QString::fromLatin1(pid.trimmed()));
        }
    }
#endif
    return children;
}

void set_app_user_model_id(const QString& id) {
#ifdef Q_OS_WIN
    using SetId = HRESULT(WINAPI*)(PCWSTR);
    // Uses Shell32 only if it is already loaded, and the function only if it is found there;
    // otherwise nothing happens.
    if (HMODULE shell = GetModuleHandleW(L"Shell32.dll")) {
        if (auto fn = reinterpret_cast<SetId>(GetProcAddress(shell, "SetCurrentProcessExplicitAppUserModelID")))
            fn(reinterpret_cast<PCWSTR>(id.utf16()));
    }
#else
    (void)id;
#endif
}

bool raise_native_window(unsigned long long handle) {
#ifdef Q_OS_WIN
    HWND hwnd = reinterpret_cast<HWND>(handle);
    if (IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
    ShowWindow(hwnd, SW_SHOWMAXIMIZED);
    BringWindowToTop(hwnd);
    SetForegroundWindow(hwnd);
    // Says that the platform has this step, not that the window did come to the front.
    return true;
#else
    (void)handle;
    return false;
#endif
}

}  // namespace tessaro::desktop
