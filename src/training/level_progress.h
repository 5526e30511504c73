#pragma once
// The owner of level training: the switch, the trader profile and a level's progress while
// training runs (the level and its practice time, the seven trade counters, the losing streak,
// the pause after a breach, the active windows, the balance the level's drawdown is measured
// from and the penalty bookkeeping: lock counts, drawdown limits). Its fields are private;
// every change goes through a named operation, and the owner announces what changed. It is the
// one reader and writer of the settings' [Progress] keys and of the level's keys in [Penalty].

#include "support/datetime.h"
#include "training/level_practice_clock.h"
#include "training/level_rules.h"
#include "training/level_windows.h"

#include <QObject>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace tessaro {

namespace ini {
class IniFile;
}


// What a reset of the level clears; each kind is one of the program's resets. Every kind clears
// the counters and the streak and opens the windows anew.
enum class LevelReset {
    // A level violation's demotion: the pause and the penalty bookkeeping too.
    Violation,
    // A level passed: the penalty bookkeeping too; a running pause goes on.
    LevelUp,
    // A stop-out or the settings' reset of the progress: the pause too; the lock counts and the
    // drawdown limits stay.
    Counters,
    // A new trader profile from the onboarding: the penalty bookkeeping too; the pause goes on.
    Profile,
};

// A violation found on a close while the account was held (see TradingDesk::stop_out_held),
// whose reset waits for the hold's end.
enum class HeldLevelViolation {
    // A close without the stop-loss the level asks for.
    MissingStopLoss,
};

// The penalty bookkeeping of the level: locks and drawdown breaches counted, and the drawdown
// limit in force with its hard cap (percent; absent until set).
struct LevelPenalty {
    long long dd_violation_count = 0;
    double dd_penalty_added = 0.0;  // percentage points
    std::optional<double> current_dd_limit;
    long long streak_lock_count = 0;
    long long dd_lock_count = 0;
    std::optional<double> hard_dd_cap;

    bool operator==(const LevelPenalty&) const = default;
};

// Everything the owner holds, for the session restore and the settings writer.
struct LevelProgressSnapshot {
    long long level = 1;
    long long sl_count = 0;  // trades with a stop-loss in a row, as stored
    // Practice time on the level: real seconds and the whole minutes last counted of them.
    double real_seconds = 0.0;
    long long practice_minutes = 0;
    std::optional<DateTime> start_time;  // when the level began
    bool candle_counting_locked = false;
    LevelTradeStats stats;
    long long current_streak = 0;
    bool in_pause_window = false;
    long long pause_candle_counter = 0;
    long long pause_required_candles = 0;
    std::vector<LevelActiveWindow> active_windows;
    double balance_origin = 0.01;
    LevelPenalty penalty;
    // Belongs to this level of this profile: any reset of the level and any other profile drop it.
    std::optional<HeldLevelViolation> held_violation;

    bool operator==(const LevelProgressSnapshot&) const = default;
};

// The training replay's lock: while active, the start of the replay stays where the trader
// confirmed it for `symbol` until the replay reaches the end of the data. `symbol` and `anchor`
// (the confirmed start as ISO text, empty when none) are kept as stored, even while inactive.
struct LevelReplayLock {
    bool active = false;
    QString symbol;
    QString anchor;

    bool operator==(const LevelReplayLock&) const = default;
};

class LevelProgress : public QObject {
    Q_OBJECT

public:
    explicit LevelProgress(QObject* parent = nullptr);

    long long level() const { return _state.level; }
    long long sl_count() const { return _state.sl_count; }
    double practice_seconds() const { return _state.real_seconds; }
    long long practice_minutes() const { return _state.practice_minutes; }
    const std::optional<DateTime>& start_time() const { return _state.start_time; }
    bool candle_counting_locked() const { return _state.candle_counting_locked; }
    const LevelTradeStats& stats() const { return _state.stats; }
    long long current_streak() const { return _state.current_streak; }
    bool in_pause_window() const { return _state.in_pause_window; }
    long long pause_candle_counter() const { return _state.pause_candle_counter; }
    long long pause_required_candles() const { return _state.pause_required_candles; }
    const std::vector<LevelActiveWindow>& active_windows() const { return _state.active_windows; }
    // The balance the level's drawdown is measured from; at least 0.01 once set.
    double balance_origin() const { return _state.balance_origin; }
    const LevelPenalty& penalty() const { return _state.penalty; }
    // Level training on (the switch), the trader profile of the onboarding survey and whether
    // the level has been checked since it began.
    bool training_on() const { return _training_on; }
    const QString& profile() const { return _profile; }
    bool level_checked() const { return _level_checked; }
    // Unannounced: the start-up read and the onboarding take the flag without the switch's
    // window change; the profile is taken as read or chosen (another one drops the held
    // violation, which was the old profile's).
    void restore_training_on(bool on) { _training_on = on; }
    void set_profile(const QString& profile);
    void mark_level_checked(bool checked) { _level_checked = checked; }
    // While true the level's reactions to each closed trade stand still: a batch of closes that
    // must count nothing, or Auto's trades outside a fund challenge. No reset changes it.
    bool violation_check_suppressed() const { return _suppress_violation_check; }
    void suppress_violation_check(bool on) { _suppress_violation_check = on; }

    // The violation whose reset waits for the account's hold to end, if any; kept in [Progress]
    // so that a restart before the hold's end still resets the level once it ends.
    const std::optional<HeldLevelViolation>& held_violation() const { return _state.held_violation; }
    void hold_violation(HeldLevelViolation violation) { _state.held_violation = violation; }
    // The held violation, no longer held.
    std::optional<HeldLevelViolation> take_held_violation() { return std::exchange(_state.held_violation, std::nullopt); }

    // Counts one closed trade on the level; `trade_profit` is the absolute profit in USD.
    void record_close(bool is_win, bool is_loss, double trade_profit);
    // The losing streak after a close: one more on a loss, none after any other trade.
    long long count_streak(bool is_loss);
    // The losing streak starts again (its lock ran out).
    void clear_streak();
    // One more losing-streak lock on the level; its number comes back.
    long long count_streak_lock();
    // The drawdown limit and hard cap in force, with no penalty added on top.
    void apply_dd_limits(double limit, double hard_cap);
    // The drawdown breaches counted so far are forgotten (a new start of the progress).
    void clear_dd_violations();
    // Counts a new master candle of `candle_minutes` while the pause runs; true when this candle
    // ended the pause, which also clears the streak and announces `pause_window_ended`.
    bool count_pause_candle(long long candle_minutes);
    // Clears what `kind` names (the held violation with every kind) and opens the level anew at
    // `now`: one window when training is on, the origin at `balance` (at least 0.01), the
    // practice time at zero from the monotonic clock's reading and `now` as the level's start.
    void reset(LevelReset kind, DateTime now, double balance, bool training_on);
    // The level passed: the next level with the stop-loss count kept.
    void level_up(DateTime now, double balance, bool training_on);
    // A violation demotes to `new_level`: the stop-loss count and the candle-count lock go too.
    void demote(long long new_level, DateTime now, double balance, bool training_on);
    // A stop-out: one level down above level 1 (`demote`), the counters and the practice time at
    // zero; the level it ends on comes back.
    long long stop_out(bool demote, DateTime now, double balance, bool training_on);
    // A new trader profile starts at `level` with nothing counted.
    void start_profile(long long level, DateTime now, double balance, bool training_on);
    // The settings' reset of the profile: level 1, nothing counted, no candle-count lock.
    void clear_profile(DateTime now, double balance, bool training_on);

    // Credits the practice time since the previous reading (see LevelPracticeClock::tick).
    LevelPracticeTick add_practice_time(double monotonic_now, bool counting, std::optional<long long> target_minutes);
    // The practice clock reads from here on without crediting the time before (start-up).
    void start_practice_clock(double monotonic_now);
    // The training switch: on or off from here, opening or closing the current window; the same
    // state changes nothing.
    void set_training_active(bool enabled, DateTime now);
    // The first order of a level sets the origin when none was set (below `unset_below`).
    void adopt_balance_origin(double balance, double unset_below);
    // True when the trade counts on the level: opened and closed inside one active window.
    bool trade_counts(const ClosedTradeRecord& trade, DateTime now) const;

    // Everything the owner holds, given back whole (the session restore).
    void restore(const LevelProgressSnapshot& snapshot);
    // The trade count alone (a fixture's level in the middle of its trades).
    void restore_trade_count(long long trades);
    // The stored penalty bookkeeping.
    void restore_penalty(const LevelPenalty& penalty);
    LevelProgressSnapshot snapshot() const;
    // Reads the stored windows and origin; the count of unreadable windows dropped comes back.
    int load_windows(const QString& stored_windows, const QString& stored_origin, bool training_on, DateTime now,
                     double balance);
    // The stored windows and origin, as `[Progress]` keeps them.
    QString windows_text() const;
    QString balance_origin_text() const;

    // The settings file. `read_progress` takes all of [Progress] but the windows at start-up (the
    // held violation among it), naming each unreadable value once and going on with its fallback;
    // `reload_progress` is the settings loader's read of the level, the practice time, the trade
    // and stop-loss counts and the start (the rest stays, but a held violation of another level
    // goes), and fails at the first unreadable value. `read_windows` reads the windows and origin
    // (see load_windows). `read_penalty` fails at the first unreadable key and keeps those read
    // before it; without the section the first run's limits apply.
    void read_progress(const ini::IniFile& config, DateTime now);
    void reload_progress(const ini::IniFile& config, DateTime now);
    void read_windows(const ini::IniFile& config, bool training_on, DateTime now, double balance);
    void read_penalty(const ini::IniFile& config);
    // True when `config` holds the level's start.
    bool start_is_stored(const ini::IniFile& config) const;
    // At start-up: makes [Progress] with the first run's values when it is missing, adds the
    // practice keys it lacks, takes the level, the counted minutes and the trade and stop-loss
    // counts from it and writes the level and the minutes back.
    void prepare_progress_section(ini::IniFile& config);
    // Writes every key of [Progress] (the section is made when missing), the held violation's
    // only while one is held; the counted minutes are settled from the practice seconds first.
    void write_progress(ini::IniFile& config);
    // Writes the level's keys of [Penalty] after whatever the section holds.
    void write_penalty(ini::IniFile& config) const;
    // Removes [Progress] and [Penalty] from `config` (the settings' reset of the profile).
    void erase_sections(ini::IniFile& config) const;

signals:
    // The counters, the streak or the windows changed.
    void progress_changed();
    // The pause after a breach has run its candles.
    void pause_window_ended();

private:
    void _start_level(LevelReset kind, long long level, DateTime now, double balance, bool training_on);
    // The level as a stored value gives it; a held violation of another level goes.
    void _take_stored_level(long long level);

    LevelProgressSnapshot _state;
    double _practice_last_tick = 0.0;  // monotonic seconds; 0: no reading yet
    bool _suppress_violation_check = false;
    bool _training_on = false;
    QString _profile;  // the default profile until one is read or chosen
    bool _level_checked = false;
    // The windows as read for the last test, kept while the list's size and ends stay the same
    // (the list only grows, closes its last window or is replaced), so a metrics pass over the
    // whole history reads the windows once.
    mutable std::optional<std::pair<std::vector<LevelActiveWindow>, ParsedLevelWindows>> _parsed_windows;

    // ---- the training replay's lock ----
public:
    const LevelReplayLock& replay_lock() const { return _replay_lock; }
    // Locks the replay's start at `anchor` for `symbol` (announced when the lock changes).
    void lock_replay(const QString& symbol, const std::optional<DateTime>& anchor);
    // Drops the lock, with the symbol and anchor an inactive one may keep; true when that changed
    // it, which is announced.
    bool clear_replay_lock();
    // Takes `lock` as it stands, unannounced: the start-up read and a failed start's undo show it
    // once the rest of their state is back.
    void restore_replay_lock(const LevelReplayLock& lock);
    // The lock's keys of [Settings]. An unreadable value is named once in the core log and read
    // as its fallback (no lock, an empty symbol or anchor); a missing key is its fallback too.
    void read_replay_lock(const ini::IniFile& config);
    // Writes the lock's three keys (the section is made when missing).
    void write_replay_lock(ini::IniFile& config) const;

signals:
    // The lock was set or dropped.
    void replay_lock_changed();

private:
    LevelReplayLock _replay_lock;
};

}  // namespace tessaro
