#pragma once
// The owner of a level's progress while level training runs: the seven trade counters, the
// losing streak, the pause after a breach, the active windows, the balance the level's
// drawdown is measured from and the penalty bookkeeping (lock counts, drawdown limits). Its fields are private; every change goes through a named
// operation, and the owner announces what changed.

#include "support/datetime.h"
#include "training/level_rules.h"
#include "training/level_windows.h"

#include <QObject>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace tessaro {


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
    LevelTradeStats stats;
    long long current_streak = 0;
    bool in_pause_window = false;
    long long pause_candle_counter = 0;
    long long pause_required_candles = 0;
    std::vector<LevelActiveWindow> active_windows;
    double balance_origin = 0.01;
    LevelPenalty penalty;

    bool operator==(const LevelProgressSnapshot&) const = default;
};

class LevelProgress : public QObject {
    Q_OBJECT

public:
    explicit LevelProgress(QObject* parent = nullptr);

    const LevelTradeStats& stats() const { return _state.stats; }
    long long current_streak() const { return _state.current_streak; }
    bool in_pause_window() const { return _state.in_pause_window; }
    long long pause_candle_counter() const { return _state.pause_candle_counter; }
    long long pause_required_candles() const { return _state.pause_required_candles; }
    const std::vector<LevelActiveWindow>& active_windows() const { return _state.active_windows; }
    // The balance the level's drawdown is measured from; at least 0.01 once set.
    double balance_origin() const { return _state.balance_origin; }
    const LevelPenalty& penalty() const { return _state.penalty; }
    // While true the level's reactions to each closed trade stand still: a batch of closes that
    // must count nothing, or Auto's trades outside a fund challenge. No reset changes it.
    bool violation_check_suppressed() const { return _suppress_violation_check; }
    void suppress_violation_check(bool on) { _suppress_violation_check = on; }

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
    // Clears what `kind` names and opens the level anew at `now`: one window when training is on
    // and the origin at `balance` (at least 0.01).
    void reset(LevelReset kind, DateTime now, double balance, bool training_on);
    // Opens or closes the current window when training switches; the same state changes nothing.
    void set_training_active(bool prior, bool enabled, DateTime now);
    // The first order of a level sets the origin when none was set (below `unset_below`).
    void adopt_balance_origin(double balance, double unset_below);
    // True when the trade counts on the level: opened and closed inside one active window.
    bool trade_counts(const ClosedTradeRecord& trade, DateTime now) const;

    // The stored counters as read at start-up, and the stored trade count alone (a settings
    // reload keeps the rest).
    void restore(const LevelProgressSnapshot& snapshot);
    void restore_trade_count(long long trades);
    // The stored penalty bookkeeping, as the settings loader reads it.
    void restore_penalty(const LevelPenalty& penalty);
    LevelProgressSnapshot snapshot() const;
    // Reads the stored windows and origin; the count of unreadable windows dropped comes back.
    int load_windows(const QString& stored_windows, const QString& stored_origin, bool training_on, DateTime now,
                     double balance);
    // The stored windows and origin, as `[Progress]` keeps them.
    QString windows_text() const;
    QString balance_origin_text() const;

signals:
    // The counters, the streak or the windows changed.
    void progress_changed();
    // The pause after a breach has run its candles.
    void pause_window_ended();

private:
    LevelProgressSnapshot _state;
    bool _suppress_violation_check = false;
    // The windows as read for the last test, kept while the list's size and ends stay the same
    // (the list only grows, closes its last window or is replaced), so a metrics pass over the
    // whole history reads the windows once.
    mutable std::optional<std::pair<std::vector<LevelActiveWindow>, ParsedLevelWindows>> _parsed_windows;
};

}  // namespace tessaro
