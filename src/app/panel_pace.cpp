#include "app/panel_pace.h"

#include "platform/base/core_log.h"
#include "support/clock.h"

namespace tessaro {

namespace {
constexpr double REPORT_INTERVAL_S = 5.0;
}  // namespace

bool PanelPace::due(bool force) {
    const double now = program_clock().monotonic_seconds();
    if (!force && _last && now - *_last < _interval_s) return false;
    _last = now;
    return true;
}

void PanelPace::report(const std::exception& error) {
    const double now = program_clock().monotonic_seconds();
    if (_last_report && now - *_last_report < REPORT_INTERVAL_S) return;
    _last_report = now;
    write_failure_line(_scope, error);
}

}  // namespace tessaro
