#include "app/startup/update_apply.h"

#include "platform/desktop/desktop_paths.h"

#include "updates/installer_store.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#ifndef Q_OS_WIN
#include <csignal>
#endif

namespace tessaro {

double update_wait_bound_s(double timeout_s) { return std::max(1.0, timeout_s); }

bool _wait_for_process_exit(long long pid, double timeout_s) {
    // No process to wait for: 0 would name the idle process, which never ends.
    if (pid <= 0) return true;
#ifndef Q_OS_WIN
    if (::kill(pid_t(pid), 0) != 0 && errno == EPERM) return true;  // not ours to watch
#endif
    return desktop::wait_for_process_exit(pid, update_wait_bound_s(timeout_s));
}

namespace {

bool start_installer_default(const QString& installer) {
#ifdef Q_OS_WIN
    return desktop::start_child(installer, {}) != nullptr;
#else
    std::fprintf(stderr, "Installer (verified, not started on this system): %s\n", installer.toLocal8Bit().constData());
    return true;
#endif
}

}  // namespace

int _run_update_apply_helper(const QStringList& arguments, const UpdateApplyHooks& hooks) {
    if (arguments.isEmpty() || arguments.at(0).isEmpty()) return UPDATE_APPLY_BAD_ARGUMENTS;
    long long pid = 0;  // a path alone: nothing to wait for
    if (arguments.size() >= 2) {
        bool ok = false;
        pid = arguments.at(1).trimmed().toLongLong(&ok);
        if (!ok) return UPDATE_APPLY_BAD_ARGUMENTS;
    }
    const QString installer = desktop::resolve_path(arguments.at(0));
    if (!QFileInfo(installer).isFile()) return UPDATE_APPLY_BAD_INSTALLER;
    // Nothing runs that does not match the size and digest recorded when it was downloaded.
    if (const auto reason = check_installer_before_run(installer)) {
        std::fprintf(stderr, "Installer refused: %s\n", reason->toLocal8Bit().constData());
        return UPDATE_APPLY_BAD_INSTALLER;
    }
    if (pid > 0) {
        const auto wait = hooks.wait_for_exit ? hooks.wait_for_exit : _wait_for_process_exit;
        wait(pid, UPDATE_WAIT_TIMEOUT_S);
    }
    const bool started = hooks.start_installer ? hooks.start_installer(installer) : start_installer_default(installer);
    return started ? UPDATE_APPLY_STARTED : UPDATE_APPLY_START_FAILED;
}

}  // namespace tessaro
