/*
 * Turns a level's requirements and the trader's current figures into a snapshot, and the snapshot
 * into one line of advice. evaluate_level_snapshot adds a condition row for each requirement that
 * is set, counts the passed ones, marks broken limits and then asks continuous_progress_percent
 * for the percentage. build_level_objective reads those rows back by name, so the row names are a
 * contract between the two. Nothing is kept between calls, and the current time is passed in.
 */
#include "app/level_status/level_snapshot.h"

#include "platform/base/number_format.h"
#include "support/ui_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>

namespace tessaro {

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr long long FINAL_LEVEL = 6;
constexpr int CAPPED_PERCENT = 99;
// The three weights add up to 1. When a goal is not set, the sum of the remaining weights is the
// divisor.
constexpr double TIME_WEIGHT = 0.15;
constexpr double TRADES_WEIGHT = 0.5;
constexpr double PF_WEIGHT = 0.35;

bool set_and_non_zero(const std::optional<double>& v) { return v && *v != 0.0; }

// The practice target as the row stores it: practice_minutes when present, else candles.
std::optional<double> target_minutes_of(const LevelRequirements& req) {
    // A practice_minutes that is present wins even when it is 0, which then means no time goal;
    // candles is not consulted.
    return req.practice_minutes ? req.practice_minutes : req.candles;
}

// An infinite target is no goal: any finite count divided by it would give 0 for good.
bool counts_as_time_goal(const std::optional<double>& target) { return target && *target != 0.0 && *target != INF; }

// An infinite value becomes a bare dash, without a percent sign.
QString percent_text(double value) { return std::isinf(value) ? QStringLiteral("—") : fixed2_or_dash(value) + "%"; }

// Pads to at least two digits: 5 gives "05", while 125 stays "125".
QString two_digits(long long value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

}  // namespace

// NaN counts as 0. The clamp comes before the cast because converting a double outside the range
// of long long is undefined.
long long whole_count(double value) {
    if (std::isnan(value)) return 0;
    return static_cast<long long>(std::trunc(std::clamp(value, -9.0e18, 9.0e18)));
}

long long displayed_level(const std::optional<long long>& stored_level) {
    return std::max(1LL, stored_level.value_or(1));
}

QString fixed2_or_dash(double value) {
    if (std::isinf(value)) return QStringLiteral("—");
    return fixed_point_text(value, 2);
}

// The order of the tests matters. A requirement of 0 or less is met even by a NaN figure and never
// reaches the division. An infinite figure returns 1 early, since infinity over infinity would be
// NaN. Otherwise 30 of 40 gives 0.75, and a negative figure gives 0.
double progress_ratio(double current, double required) {
    if (std::isnan(required)) return 0.0;
    if (required <= 0.0) return 1.0;
    if (std::isnan(current)) return 0.0;
    if (current == INF) return 1.0;
    return std::max(std::min(current / required, 1.0), 0.0);
}

// A weighted mean over the goals that are set. With 30 of 60 minutes, 8 of 10 trades and no profit
// factor goal, the blend is 0.15 * 0.5 + 0.5 * 0.8 = 0.475; divided by 0.65 that is 0.731, shown
// as 73.
int continuous_progress_percent(const LevelRequirements& req, long long pending_minutes, long long trades,
                                double current_pf, long long level, bool hard_violation) {
    if (level >= FINAL_LEVEL) return 100;
    struct Component {
        double weight;
        double ratio;
    };
    std::vector<Component> components;
    const std::optional<double> target_minutes = target_minutes_of(req);
    if (counts_as_time_goal(target_minutes))
        components.push_back({TIME_WEIGHT, progress_ratio(double(pending_minutes), *target_minutes)});
    if (set_and_non_zero(req.min_trades)) components.push_back({TRADES_WEIGHT, progress_ratio(double(trades), *req.min_trades)});
    if (set_and_non_zero(req.min_pf)) components.push_back({PF_WEIGHT, progress_ratio(current_pf, *req.min_pf)});
    // With no goal set the weight sum would be 0, so this return also guards the division.
    if (components.empty()) return 0;
    double weight_sum = 0.0;
    double blend = 0.0;
    bool goal_short = false;
    for (const Component& c : components) {
        weight_sum += c.weight;
        blend += c.weight * c.ratio;
        // Noted before rounding, which could hide a small gap: 399 of 400 trades as the only goal
        // is 99.75, rounds to 100 and is then held at 99.
        if (c.ratio < 1.0) goal_short = true;
    }
    // nearbyint rounds half to even under the default rounding mode.
    int pct = static_cast<int>(std::nearbyint(blend / weight_sum * 100.0));
    // 100 % is shown only for a level whose every condition is met.
    if (hard_violation || goal_short) pct = std::min(pct, CAPPED_PERCENT);
    return std::clamp(pct, 0, 100);
}

LevelSnapshot evaluate_level_snapshot(const LevelSnapshotInputs& in) {
    LevelSnapshot s;
    s.profile = in.profile;
    s.level = displayed_level(in.stored_level);
    s.req = in.req;
    s.metrics = in.metrics;
    const LevelRequirements& req = s.req;

    s.pending_minutes = in.pending_candle_inc;
    s.target_minutes = target_minutes_of(req);
    // Uses the same test as the percentage, so a time row exists exactly when time counts towards
    // it.
    if (counts_as_time_goal(s.target_minutes))
        s.conditions.push_back({QStringLiteral("time"), double(s.pending_minutes) >= *s.target_minutes,
                                double(s.pending_minutes), *s.target_minutes});

    s.trades = in.level_trades;
    s.min_trades = req.min_trades;
    if (set_and_non_zero(req.min_trades))
        s.conditions.push_back({QStringLiteral("min_trades"), double(s.trades) >= *req.min_trades, double(s.trades),
                                *req.min_trades});
    // Unlike the minimum, a cap of 0 is a real limit that one trade breaks. Only an absent or
    // infinite cap adds no row.
    if (req.max_trades && *req.max_trades != INF)
        s.conditions.push_back({QStringLiteral("max_trades"), double(s.trades) <= *req.max_trades, double(s.trades),
                                *req.max_trades});

    // Without metrics the profit factor is 0, which fails a positive goal, while the drawdown
    // below is also 0 and passes any limit of 0 or more.
    s.current_pf = in.metrics ? in.metrics->level_profit_factor : 0.0;
    if (set_and_non_zero(req.min_pf)) {
        const bool pf_ok = s.current_pf == INF || s.current_pf >= *req.min_pf;  // NaN compares false
        s.conditions.push_back({QStringLiteral("pf"), pf_ok, s.current_pf, *req.min_pf});
    }

    s.current_rr = in.level_avg_rr;
    s.current_dd = in.metrics ? in.metrics->level_max_dd_pct : 0.0;
    s.dd_limit = in.current_dd_limit ? in.current_dd_limit : req.max_dd;
    // max_dd decides whether there is a row, dd_limit what it is measured against. With max_dd 10
    // and a current limit of 8, a drawdown of 9 fails.
    if (set_and_non_zero(req.max_dd) && s.dd_limit)
        s.conditions.push_back({QStringLiteral("dd"), s.current_dd <= *s.dd_limit, s.current_dd, *s.dd_limit});

    s.streak = in.current_streak;
    // The limit is cut to a whole number for the test: with 3.7 a streak of 3 passes and 4 fails.
    if (req.max_loss_streak)
        s.conditions.push_back({QStringLiteral("streak"), double(s.streak) <= std::trunc(*req.max_loss_streak),
                                double(s.streak), *req.max_loss_streak});

    // These are limits that can be broken, as opposed to goals still to be reached. The spelling
    // has to match the rows added above.
    static const std::array<QString, 3> HARD_NAMES{QStringLiteral("max_trades"), QStringLiteral("streak"),
                                                   QStringLiteral("dd")};
    for (const LevelConditionRow& row : s.conditions) {
        if (row.ok) ++s.passed;
        if (!row.ok && std::find(HARD_NAMES.begin(), HARD_NAMES.end(), row.name) != HARD_NAMES.end())
            s.hard_violation = true;
    }
    s.total = static_cast<int>(s.conditions.size());
    // Has to follow the loop, because a hard violation found there holds the percentage below 100.
    s.percent = continuous_progress_percent(req, s.pending_minutes, s.trades, s.current_pf, s.level, s.hard_violation);
    return s;
}

// Truncates to whole minutes and treats a negative value as 0: 125 gives "2h 05m", 120 gives "2h",
// 45 gives "45m" and -5 gives "0m".
QString minutes_to_hm(double minutes) {
    const long long total = std::max(0LL, whole_count(minutes));
    const long long h = total / 60;
    const long long m = total % 60;
    if (h > 0 && m > 0) return QStringLiteral("%1h %2m").arg(h).arg(two_digits(m));
    if (h > 0) return QStringLiteral("%1h").arg(h);
    return QStringLiteral("%1m").arg(m);
}

// The first case that applies decides the text: final level, running lock, broken drawdown, streak
// or trade limit. Only after these are the open goals gathered. The second member of the result is
// the state that goes with the text.
LevelObjective build_level_objective(const LevelSnapshot& snap, const std::optional<DateTime>& lock_until,
                                     DateTime now) {
    if (snap.level >= FINAL_LEVEL) {
        if (!snap.dd_limit)
            return {ui_choice("Duy trì kỷ luật và hiệu suất ổn định", "Maintain discipline and steady performance"),
                    QStringLiteral("safe")};
        const QString limit = percent_text(*snap.dd_limit);
        return {ui_choice(QString::fromUtf8("Giữ sụt giảm vốn ≤ %1").arg(limit),
                          QString::fromUtf8("Keep drawdown ≤ %1").arg(limit)),
                QStringLiteral("safe")};
    }

    // The comparison is strict, so the lock is over at the very moment of lock_until.
    if (lock_until && now < *lock_until) {
        const long long remain = std::max(0LL, whole_count(DateTime::seconds_between(*lock_until, now)));
        // Minutes are not folded into hours: 5400 seconds left read "90:00".
        const QString mm = two_digits(remain / 60);
        const QString ss = two_digits(remain % 60);
        return {ui_choice(QString::fromUtf8("Giao dịch đang tạm khóa · còn %1:%2").arg(mm, ss),
                          QString::fromUtf8("Trading locked · %1:%2 remaining").arg(mm, ss)),
                QStringLiteral("danger")};
    }

    // Holds pointers into snap.conditions, which outlives this call. If a name occurred twice, the
    // later row would win.
    std::map<QString, const LevelConditionRow*> by_name;
    for (const LevelConditionRow& row : snap.conditions) by_name[row.name] = &row;
    // Null means either that the requirement is not set or that it is met.
    const auto unmet = [&](const char* name) -> const LevelConditionRow* {
        const auto it = by_name.find(QString::fromLatin1(name));
        return it != by_name.end() && !it->second->ok ? it->second : nullptr;
    };

    if (const LevelConditionRow* dd = unmet("dd")) {
        const QString cur = percent_text(dd->current);
        const QString lim = percent_text(dd->target);
        return {ui_choice(QString::fromUtf8("Sụt giảm vốn %1 vượt giới hạn %2").arg(cur, lim),
                          QString::fromUtf8("Drawdown %1 exceeds the %2 limit").arg(cur, lim)),
                QStringLiteral("danger")};
    }
    if (const LevelConditionRow* streak = unmet("streak")) {
        const long long cur = whole_count(streak->current);
        const long long lim = whole_count(streak->target);
        return {ui_choice(QString::fromUtf8("Chuỗi thua %1 vượt giới hạn %2 lệnh").arg(cur).arg(lim),
                          QString::fromUtf8("Losing streak %1 exceeds the %2 trade limit").arg(cur).arg(lim)),
                QStringLiteral("danger")};
    }
    if (const LevelConditionRow* cap = unmet("max_trades")) {
        const long long limit = whole_count(cap->target);
        const long long cur = whole_count(cap->current);
        return {ui_choice(QString::fromUtf8("Đã vượt mốc %1 lệnh · hiện tại %2").arg(limit).arg(cur),
                          QString::fromUtf8("Exceeded the %1 trade cap · current: %2").arg(limit).arg(cur)),
                QStringLiteral("warning")};
    }

    // Collects at most two pieces, in the order trades, practice time, profit factor, drawdown
    // reminder. With trades and time both open, the later two are left out.
    QStringList parts;
    if (const LevelConditionRow* trades = unmet("min_trades")) {
        const long long n = std::max(0LL, whole_count(trades->target) - whole_count(trades->current));
        parts << ui_choice(QString::fromUtf8("Thêm %1 lệnh").arg(n), QStringLiteral("%1 more trades").arg(n));
    }
    if (const LevelConditionRow* time = unmet("time"); time && parts.size() < 2) {
        const QString duration = minutes_to_hm(double(whole_count(time->target) - whole_count(time->current)));
        parts << ui_choice(QString::fromUtf8("Thêm %1 luyện tập").arg(duration),
                           QStringLiteral("%1 more practice time").arg(duration));
    }
    if (const LevelConditionRow* pf = unmet("pf"); pf && parts.size() < 2) {
        const QString target = fixed2_or_dash(pf->target);
        parts << ui_choice(QString::fromUtf8("Hệ số lợi nhuận ≥ %1").arg(target), QString::fromUtf8("PF ≥ %1").arg(target));
    }
    // Unlike the others, this piece is for a row that is met; a broken drawdown limit has already
    // returned above.
    if (const auto it = by_name.find(QStringLiteral("dd")); it != by_name.end() && it->second->ok && parts.size() < 2) {
        const QString limit = percent_text(it->second->target);
        parts << ui_choice(QString::fromUtf8("giữ sụt giảm vốn ≤ %1").arg(limit),
                           QString::fromUtf8("keep drawdown ≤ %1").arg(limit));
    }

    // A fully met level is ready even with a drawdown limit among its rows: its reminder would
    // be the only piece left.
    if (snap.total != 0 && snap.passed >= snap.total)
        return {ui_choice("Đủ điều kiện · chờ hệ thống xác nhận lên cấp",
                          "Requirements met · waiting for level-up verification"),
                QStringLiteral("ready")};
    if (!parts.isEmpty()) return {parts.mid(0, 2).join(QString::fromUtf8(" · ")), QStringLiteral("normal")};
    // For a snapshot from evaluate_level_snapshot this is reached only when it has no rows at all:
    // each unmet row has returned or added a piece by now.
    return {ui_choice("Duy trì kỷ luật và hoàn thành các điều kiện còn lại",
                      "Stay disciplined and complete the remaining requirements"),
            QStringLiteral("normal")};
}

}  // namespace tessaro
