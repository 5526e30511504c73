#pragma once
// The evaluation of the trader's current level against its requirement row: the condition rows,
// the weighted progress percent and the next objective. The level status bar, the level
// roadmap and the exit review all read the same snapshot.

#include "support/datetime.h"
#include "trading/level_progress_metrics.h"
#include "training/level_requirements.h"

#include <QString>

#include <optional>
#include <vector>

namespace tessaro {

// One evaluated condition: "time", "min_trades", "max_trades", "pf", "dd" or "streak".
struct LevelConditionRow {
    QString name;
    bool ok = false;
    double current = 0.0;
    double target = 0.0;
};

struct LevelSnapshot {
    QString profile;
    long long level = 1;
    LevelRequirements req;
    std::optional<LevelProgressMetrics> metrics;  // absent: the fetch gave nothing
    std::vector<LevelConditionRow> conditions;
    int passed = 0;
    int total = 0;
    int percent = 0;
    long long trades = 0;
    long long pending_minutes = 0;
    std::optional<double> target_minutes;
    std::optional<double> min_trades;
    double current_pf = 0.0;
    double current_rr = 0.0;
    double current_dd = 0.0;
    std::optional<double> dd_limit;
    long long streak = 0;
    bool hard_violation = false;
};

// What the snapshot reads of the main window and the metrics.
struct LevelSnapshotInputs {
    QString profile = QStringLiteral("FOUNDATION");
    std::optional<long long> stored_level;  // user_progress.level as stored
    LevelRequirements req;
    std::optional<LevelProgressMetrics> metrics;
    long long level_trades = 0;
    long long pending_candle_inc = 0;
    double level_avg_rr = 0.0;
    std::optional<double> current_dd_limit;
    long long current_streak = 0;
};

// The level a stored value stands for: absent, 0 or negative read as level 1.
long long displayed_level(const std::optional<long long>& stored_level);

// The snapshot's rows, counts and percent for inputs whose `req` is the row of their level.
LevelSnapshot evaluate_level_snapshot(const LevelSnapshotInputs& inputs);

// current / required limited to 0..1; 1.0 for a required value of 0 or less and for +inf
// current, 0.0 for a NaN on either side.
double progress_ratio(double current, double required);

// The blend of the time (0.15), trade (0.5) and profit-factor (0.35) goals present, renormalised
// over their weights, rounded half to even. 100 from level 6 on; capped at 99 while a hard limit
// is broken or any present goal is short of its target.
int continuous_progress_percent(const LevelRequirements& req, long long pending_minutes, long long trades,
                                double current_pf, long long level, bool hard_violation = false);

// "59m", "1h", "1h 01m"; 0, negative and NaN give "0m".
QString minutes_to_hm(double minutes);

// The objective text in the interface language and its state ("danger", "warning", "safe",
// "ready", "normal"). `lock_until` and `now` are the trading lock's end and the local time.
struct LevelObjective {
    QString text;
    QString state;
};
LevelObjective build_level_objective(const LevelSnapshot& snap, const std::optional<DateTime>& lock_until,
                                     DateTime now);

// A count as a whole number truncated toward zero; NaN gives 0, huge values are pinned.
long long whole_count(double value);

// A drawdown or profit factor with two decimals; "—" for an infinite value.
QString fixed2_or_dash(double value);

}  // namespace tessaro
