#pragma once
// The update-apply role: started by the simulator with a downloaded installer, it waits for the
// simulator to end and then starts the installer. It creates no application object.

#include "platform/desktop/child_process.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace tessaro {

inline constexpr const char* APPLY_UPDATE_SWITCH = "--tsr-apply-update";
inline constexpr double UPDATE_WAIT_TIMEOUT_S = 180.0;

enum UpdateApplyExit : int {
    UPDATE_APPLY_STARTED = 0,
    UPDATE_APPLY_BAD_ARGUMENTS = 2,
    UPDATE_APPLY_BAD_INSTALLER = 3,
    UPDATE_APPLY_START_FAILED = 4,
};

struct UpdateApplyHooks {
    std::function<bool(long long, double)> wait_for_exit;  // _wait_for_process_exit without one
    // Starts the installer; false when it could not be started. Without one: Windows starts it,
    // other systems name its path on standard error and count it as started.
    std::function<bool(const QString&)> start_installer;
};

// Waits for the process `pid` to end, at most max(1, timeout_s) seconds; a pid of 0 or less, or a
// process that cannot be opened, means no wait.
bool _wait_for_process_exit(long long pid, double timeout_s);
double update_wait_bound_s(double timeout_s);

// `arguments` are those after the switch: installer path, process id (0 when absent), version
// (not read). The installer must pass the pre-run check of the update folder (exit 3 otherwise,
// the reason on standard error).
int _run_update_apply_helper(const QStringList& arguments, const UpdateApplyHooks& hooks = {});

}  // namespace tessaro
