#pragma once
// The session restore's runs and the start-up's fallback: which run is current, how long a run
// may keep the overlay up, whether the start-up restore is under way, whether the start-up was
// handed to the trader before it ended (its safe mode), whether the last restore's account holds
// the stop-out back, and the replay time the last run resumed at. None of it is in the workspace
// file, so it stays out of the store, which is that file's writer and reader; the window keeps it
// beside the store for its whole life, and a run's number only ever rises.

#include "support/datetime.h"

#include <optional>

namespace tessaro {

class RestoreRuns {
public:
    // A new run: a stage or timer of any run begun before it is no longer current.
    long long begin_run() { return _under_way_run = ++_current_run; }
    // The current run has begun and not ended: the desk and the charts hold part of what it
    // restores. A run ends when it has restored everything, found nothing to restore, failed, or
    // handed the overlay back at its limit (its later stages then only dress the charts).
    bool under_way() const { return _under_way_run != 0 && _under_way_run == _current_run; }
    void end_run(long long run) {
        if (run == _under_way_run) _under_way_run = 0;
    }
    bool current(long long run) const { return run == _current_run; }

    // How long a run may keep the overlay up before it is ended for it (ms, above 0).
    int limit_ms() const { return _limit_ms; }
    void set_limit_ms(int ms);

    // The start: a saved session to restore puts the start-up restore under way; the safe mode
    // and the fail-open of an earlier start are dropped either way.
    void arm_startup(bool saved_session);
    bool at_startup() const { return _at_startup; }
    // The start-up waited too long and was handed to the trader as it stood: the restore goes on
    // behind, and until it ends (or the trader starts a replay) the window is in its safe mode.
    void fail_open() {
        _failed_open = true;
        _safe_mode = true;
    }
    bool failed_open() const { return _failed_open; }
    bool safe_mode() const { return _safe_mode; }
    // The restore's last stage ran: the safe mode is over.
    void end_safe_mode() { _safe_mode = false; }
    // The trader started a replay: neither the safe mode, nor the start-up restore, nor the hold
    // of a restore that lacked part of the account holds any more.
    void end_fallback() {
        _safe_mode = false;
        _at_startup = false;
        _risk_held = false;
    }
    // A restore brought the account back lacking part of what was saved (a deposit, a position
    // it could not read): what is shown is not the account the trader had, and nothing may be
    // liquidated, called or locked on it until the trader plays on (a replay start or a step).
    // Each restore sets the hold anew. Playing on ends only this hold: the desk holds the stop-out
    // of such an account on until the trader moves money on it (TradingDesk::hold_stop_out_for).
    void hold_risk_actions(bool held) { _risk_held = held; }
    void lift_risk_hold() { _risk_held = false; }
    bool risk_held() const { return _risk_held; }
    // The overlay's run ended (finished, found nothing, failed or handed back after its limit).
    // Returns whether the start-up restore was under way, which ends with it.
    bool finish() {
        const bool was_startup = _at_startup;
        _at_startup = false;
        return was_startup;
    }

    // A load starts: its progress goes to the overlay when the start-up restore is under way.
    void load_started() { _load_progress_to_overlay = _at_startup; }
    bool load_progress_to_overlay() const { return _load_progress_to_overlay; }

    // The replay time the last run resumed at; none after a reset of the session.
    void resume_at(std::optional<DateTime> time) { _resumed_at = time; }
    const std::optional<DateTime>& resumed_at() const { return _resumed_at; }
    void forget_resume_point() { _resumed_at.reset(); }

private:
    long long _current_run = 0;
    int _limit_ms = 12000;
    bool _at_startup = false;
    long long _under_way_run = 0;
    bool _safe_mode = false;
    bool _failed_open = false;
    bool _load_progress_to_overlay = false;
    bool _risk_held = false;
    std::optional<DateTime> _resumed_at;
};

}  // namespace tessaro
