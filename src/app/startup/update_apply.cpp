#include "app/startup/update_apply.h"

#include <QFileInfo>

#include <cstdio>

namespace tessaro {

bool _wait_for_process_exit(long long pid, double timeout_s) { return desktop::wait_for_process_exit(pid, timeout_s); }

namespace {

bool start_installer_default(const QString& installer) {
#ifdef Q_OS_WIN
    return desktop::start_child(installer, {}) != nullptr;
#else
    std::fprintf(stderr, "Installer (not started on this system): %s\n", installer.toLocal8Bit().constData());
    return true;
#endif
}

}  // namespace

int _run_update_apply_helper(const QStringList& arguments, const UpdateApplyHooks& hooks) {
    if (arguments.size() < 2) return UPDATE_APPLY_BAD_ARGUMENTS;
    bool ok = false;
    const long long pid = arguments.at(1).trimmed().toLongLong(&ok);
    if (!ok) return UPDATE_APPLY_BAD_ARGUMENTS;
    const QString installer = arguments.at(0);
    if (!QFileInfo(installer).isFile()) return UPDATE_APPLY_BAD_INSTALLER;
    const auto wait = hooks.wait_for_exit ? hooks.wait_for_exit : desktop::wait_for_process_exit;
    wait(pid, UPDATE_WAIT_TIMEOUT_S);
    const bool started = hooks.start_installer ? hooks.start_installer(installer) : start_installer_default(installer);
    return started ? UPDATE_APPLY_STARTED : UPDATE_APPLY_START_FAILED;
}

}  // namespace tessaro
