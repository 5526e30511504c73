/*
 * Checks a run's limit and resets the start-up flags.
 */
#include "app/workspace_store/restore_runs.h"

#include "platform/base/error.h"

namespace tessaro {

void RestoreRuns::set_limit_ms(int ms) {
    // Thrown before the assignment, so a refused value such as 0 leaves the earlier limit
    // standing.
    if (ms <= 0) throw Error(QStringLiteral("A restore run's limit must be above 0 ms, not %1").arg(ms));
    _limit_ms = ms;
}

void RestoreRuns::arm_startup(bool saved_session) {
    _at_startup = saved_session;
    _safe_mode = false;
    _failed_open = false;
}

}  // namespace tessaro
