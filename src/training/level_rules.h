#pragma once
// The judgements of level training, free of any window: the violation check, the lock and reset
// texts, the drawdown enforcement's message, the losing-streak lock lengths, the trade statistics
// of a level, the level-up requirement test and what each level withholds.

#include "trading/level_progress_metrics.h"
#include "training/level_requirements.h"

#include <QString>

#include <optional>

namespace tessaro {

// One "[Tessaro core] " line on standard error: how a failure of the level rules is reported.
void report_core_failure(const QString& what);

// The level state the check reads.
struct LevelCheckInput {
    bool level_based_training = false;
    QString user_profile;
    long long level = 1;
    std::optional<double> current_dd_limit;
    long long level_trades = 0;
};

// The violation text of the level's drawdown and profit-factor rules, one line per broken rule
// under its heading and no final line break; empty when nothing is broken.
QString check_violation(const LevelCheckInput& in, const LevelProgressMetrics& metrics);

// Title and text that announce a new trading lock of `violation_type` ("loss_streak",
// "dd_violation"; any other kind takes the losing-streak wording of the system).
struct LockMessage {
    QString title;
    QString text;
};
LockMessage lock_violation_message(const QString& violation_type, long long lock_minutes, long long lock_count,
                                   const QString& user_profile, long long level);

// Remaining lock time as "mm:ss": the ceiling of the seconds, at least 1; minutes are not capped.
QString format_lock_remaining(double seconds);
// The notice of a level lock that still runs while level training is off ("loss_streak" or
// "dd_violation"), in the interface language; absent for any other reason.
std::optional<LockMessage> inactive_level_lock_notice(const QString& reason, double remaining_seconds);

// The drawdown enforcement's message for a measured drawdown over the level's limit (absent when
// within it): the hard-cap message above 2.5 times the limit, the limit message otherwise.
std::optional<QString> dd_enforcement_message(double limit, double current_dd, long long level);

// True when the violation text names a severe break (a demotion), compared without case.
bool is_severe_violation(const QString& message);

// What the violation reset tells and where it leaves the trader.
struct ViolationResetOutcome {
    long long new_level = 1;
    QString title;
    QString icon;  // "critical" or "warning"
    QString text;  // the message, the case's text and, with a cooldown, the cooldown sentence
};
ViolationResetOutcome violation_reset_outcome(const QString& message, long long current_level, long long cooldown_minutes);

// True when the level demands a stop-loss on every closed trade.
bool level_requires_stop_loss(const QString& user_profile, long long level);
// Length in minutes of the losing-streak lock with this number on the level (1: 15, 2: 20, then 30).
long long streak_lock_minutes(long long lock_number);

// The trade statistics of a level; win rate and reward-to-risk are kept unrounded.
struct LevelTradeStats {
    long long level_trades = 0;
    long long level_winning_trades = 0;
    long long level_losing_trades = 0;
    double level_gross_profit = 0.0;
    double level_gross_loss = 0.0;
    double level_win_rate = 0.0;
    double level_avg_rr = 0.0;

    // Counts one closed trade; `trade_profit` is the absolute profit in USD.
    void count(bool is_win, bool is_loss, double trade_profit);

    bool operator==(const LevelTradeStats&) const = default;
};

// The practice target of a row in whole minutes; absent without one or when it is 0.
std::optional<long long> level_target_minutes(const LevelRequirements& req);
// Whole practice minutes as "1h 01m", "25h", "45m"; a negative count is 0.
QString format_practice_minutes(double minutes);

// The practice-time and trade-count requirements; `needs_metrics` tells whether the drawdown and
// profit-factor tests apply, which then take the metrics.
bool level_time_and_trades_reached(const LevelRequirements& req, long long practice_minutes, long long level_trades);
bool level_requirements_need_metrics(const LevelRequirements& req);
bool level_quality_reached(const LevelRequirements& req, const LevelProgressMetrics& metrics, double current_dd_limit);

// What level training withholds at a profile and level, or lifts when it is off.
struct LevelUnlocks {
    bool hide_labels_axes = false;  // hidden below level 3; left as it is from level 3 on
    int speed_cap = 30;
    long long leverage_cap = 999999;
    std::optional<long long> max_positions;  // absent: left as it is
    bool offset_locked = false;
    QString offset_tooltip;  // Vietnamese, shown through ui_text
};
LevelUnlocks level_unlocks(const QString& user_profile, long long level, bool level_based_training);

}  // namespace tessaro
