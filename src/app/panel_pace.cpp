#include "app/panel_pace.h"

#include "platform/base/core_log.h"
#include "support/clock.h"
#include "trading/trading_desk.h"

#include <QTimer>

#include <memory>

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

void follow_desk_records(QObject& panel, TradingDesk& desk, PanelPace& pace, RecordsFollowing how) {
    struct State {
        RecordsFollowing how;
        // The desk announced records the panel has not shown yet.
        bool unseen = false;
        // A follow waits for the next turn of the event loop.
        bool scheduled = false;
    };
    const auto state = std::make_shared<State>(State{std::move(how)});
    const auto follow = [state] {
        if (!state->how.on_show()) return;
        state->unseen = false;
        state->how.follow();
    };
    // A close made by the engine itself (a stop-loss, a take-profit, a trailing stop, a stop-out,
    // a liquidation) and a funding entry are announced only here, not as the trader's change.
    const auto changed = [state, follow, context = &panel] {
        state->unseen = true;
        if (state->how.replaying() || state->scheduled) return;
        state->scheduled = true;
        QTimer::singleShot(0, context, [state, follow] {
            state->scheduled = false;
            if (state->unseen) follow();
        });
    };
    QObject::connect(&desk, &TradingDesk::history_changed, &panel, changed);
    QObject::connect(&desk, &TradingDesk::funding_changed, &panel, changed);
    QObject::connect(&desk, &TradingDesk::step_checked, &panel, [state, follow, &pace](bool new_candle) {
        if (state->unseen && state->how.on_show() && pace.due(new_candle)) follow();
    });
}

}  // namespace tessaro
