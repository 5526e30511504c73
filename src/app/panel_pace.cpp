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

bool PanelPace::_report_due() {
    const double now = program_clock().monotonic_seconds();
    if (_last_report && now - *_last_report < REPORT_INTERVAL_S) return false;
    _last_report = now;
    return true;
}

void PanelPace::report(const std::exception& error) {
    if (_report_due()) write_failure_line(_scope, error);
}

void PanelPace::report(const std::exception_ptr& error) {
    if (_report_due()) write_failure_line(_scope, error);
}

}  // namespace tessaro
