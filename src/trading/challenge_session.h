#pragma once
// ChallengeSession: the one owner of the fund challenge beside the trading desk. It holds whether
// a challenge runs and writes that switch's copies (the engine's switch and package,
// `[FundChallenge] enabled`), the run's terminal result and the end check after every
// close, the results history with its failure streak, and the lock after three failures in a row
// (fifteen minutes on the program's local wall clock, counted down each second), and where the
// last challenge stopped in this run of the program stood then; it closes its own open positions
// when it goes off (the window cancels the pending orders). It announces the switch, the end of a
// run and the lock; the window's boxes and bars listen.

#include "support/datetime.h"
#include "support/action_result.h"
#include "support/time_utils.h"
#include "trading/challenge_end_rules.h"
#include "trading/challenge_referee.h"
#include "trading/challenge_terms.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <set>
#include <utility>

class QTimer;

namespace tessaro {

class TradingDesk;
class TradingSystem;

namespace ini {
class IniFile;
}

// Where a challenge stood: its run (the `created_time` it started at; empty when none is stored),
// the profit of its trades in percent of its capital and its profit target in percent.
struct ChallengeStanding {
    QString run_id;
    double profit_pct = 0.0;
    double target_pct = 0.0;
};

class ChallengeSession : public QObject, public ChallengeReferee {
    Q_OBJECT
public:
    // Over the desk's engine (whose closes and step checks it then hears) and the program's
    // settings; a switch that puts the account back goes through the desk, which announces it.
    // `save_settings` writes the settings to their file. `suppressed` says when the window holds
    // the end checks off (a batch close of its own).
    ChallengeSession(TradingDesk& desk, ini::IniFile* settings, std::function<void()> save_settings,
                     std::function<bool()> suppressed = {}, QObject* parent = nullptr);
    ~ChallengeSession() override;

    bool running() const { return _running; }
    // "PASSED" or "FAILED" once this run ended; none while it goes on.
    const std::optional<QString>& terminal_result() const { return _terminal_result; }

    // ---- the switch ----
    // As [FundChallenge] holds it (start-up, the info dialog): on or off, the package and the
    // day start handed to the engine. An unreadable section counts as off for this call, said once.
    void load();
    // On, from the settings dialog or the practice centre: `enabled` True and the run's terms
    // written in their order, the engine's switch and, when given, its package; a new session
    // leaves the day start to the engine's next check. A challenge counts every order of the
    // account, so switching it on refuses while positions are open (the practice centre's box
    // closes them first), before any write; a running challenge only takes the new terms. Refused
    // with the reason, before any write, while the desk refuses bookings (asked as a booking asks).
    ActionResult start(const std::optional<QString>& package, bool new_session, const ChallengeTerms& terms);
    // A new run after a failure: a new start time, the package's capital as the day start on the
    // Prague day, the lock released, the section read again; true then. Without [FundChallenge]
    // only the lock and the day start go (false). Fails with the reason before any write, also
    // while the desk refuses bookings.
    bool restart();
    // Off (the switch, or the end of a run): `enabled` False, the engine's switch off, its package
    // and day start cleared; the run's records and the stored day start keys stay, unless the
    // caller names keys of the run to remove with it (the settings dialog's switch). The settings
    // are saved at once, or by the caller with the rest of its action (ByCaller).
    enum class SettingsSave { Now, ByCaller };
    void stop();
    void stop(const std::vector<QString>& removed_keys, SettingsSave save = SettingsSave::Now);

    // ---- its own positions ----
    // The open positions that carry the challenge's mark, whether it runs or not (a challenge
    // that an older program stopped left its positions open).
    int own_positions() const;
    // Those positions closed at `bid` / `ask` as one batch noted `note` (see
    // TradingDesk::close_fund_positions), its end check held meanwhile: closes made to end a
    // challenge, or after it stopped, are no pass or failure of a run. Fails, naming how many
    // stay open, when any does.
    ActionResult close_own_positions(double bid, double ask, const TimeValue& close_time, const QString& note);
    // The day start keys and the engine's day start emptied (the challenge's records stay).
    void clear_day_start();

    // ---- the end ----
    void after_close(double trade_profit) override;
    void breach(const QString& reason) override;
    bool resolving() const override { return _resolving; }
    // The run passed (or failed for `reason`): recorded once per run, then announced by `ended`.
    void pass();
    void fail(const QString& reason);
    // FAILED results in a row at the newest end of the history.
    long long fail_streak() const;

    // ---- where it stood ----
    // The challenge as the settings and the engine hold it now: a challenge that is off has no
    // profit; a target that is missing or empty is 0, one that is no number too (said).
    ChallengeStanding standing() const;
    // The last challenge of this run of the program: the one running, as it stands now; else the
    // last one stopped in this run (after a pass, a failure or none), as it stood then;
    // else the challenge as the settings hold it. Nothing of it is stored: a new run starts bare.
    ChallengeStanding last_standing() const;

    // ---- the lock ----
    // Fifteen minutes from now, stored as `lock_until` with `fail_count` 3, counted down each second.
    void lock();
    // Whether a stored lock still holds, with its text ("Đang khóa (N phút còn lại)"); an ended,
    // unreadable or zoned end releases it.
    std::pair<bool, QString> lock_state();
    // The lock released: `fail_count` 0, no `lock_until`, the countdown stopped.
    void release_lock();
    // At start-up: the countdown resumed for a lock that still holds.
    void resume_lock();
    // One second of the countdown (its timer's call): the seconds left announced, or an ended
    // lock released.
    void count_down();
    std::optional<DateTime> lock_until() const { return _lock_until; }
    bool lock_counting_down() const;

signals:
    void running_changed(bool running);
    // A run ended: its verdict and reason, the failures in a row and whether they locked. The
    // handler's answer (another run or the end) comes back through restart() or stop().
    void ended(FundEndVerdict verdict, const QString& reason, long long streak, bool locking);
    // Each second of the countdown with the seconds left; none when the lock is released.
    void lock_ticked(std::optional<int64_t> seconds_left);

private:
    void _set_running(bool running);
    QString _run_key() const;
    void _record_result(const QString& result, const QString& reason);
    bool _section_on() const;
    // A challenge that stops keeps where it stood, before its switch or its terms change.
    void _keep_standing();

    TradingDesk& _desk;
    TradingSystem& _engine;
    ini::IniFile* _settings = nullptr;
    std::function<void()> _save_settings;
    std::function<bool()> _suppressed;
    bool _running = false;
    bool _resolving = false;
    std::optional<QString> _terminal_key;
    std::optional<QString> _terminal_result;
    std::optional<ChallengeStanding> _stopped_standing;
    std::optional<DateTime> _lock_until;
    QTimer* _lock_timer = nullptr;
    std::set<QString> _rules_told;
};

}  // namespace tessaro
