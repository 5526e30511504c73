/*
 * Judges a trader's state against the requirements of a profile and level, and words the outcome.
 * The functions take what they need as arguments and hand results back, so nothing is remembered
 * between calls except in LevelTradeStats, which accumulates trade by trade. Wording carries
 * meaning here: violation_reset_outcome passes its message to is_severe_violation, and the phrases
 * found there decide between a demotion and a plain reset. The level-up test comes in two parts,
 * time and trades first, then drawdown and profit factor when the row sets either.
 */
#include "training/level_rules.h"

#include "platform/base/number_format.h"
#include "support/ui_text.h"

#include <QStringList>

#include <cmath>
#include <cstdio>
#include <utility>
#include <limits>

namespace tessaro {
namespace {

// Stands in for a limit that is not set: no finite value exceeds or reaches it, so the comparisons
// in check_violation need no separate branch for a missing field.
constexpr double INF = std::numeric_limits<double>::infinity();

QString fixed2(double v) { return QString::fromStdString(format_fixed(v, 2)); }
// A decimal value in its shortest form that reads back ("18.0", "0.8").
QString decimal_text(double v) { return QString::fromStdString(format_float_repr(v)); }
// A value of the requirements table as the table holds it: whole values without a point.
QString table_text(double v) {
    // The size bound keeps the cast within the range of long long. A table value of 18.0 prints as
    // "18", while 0.8 fails the whole-number test and prints as "0.8".
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15) return QString::number(static_cast<long long>(v));
    return decimal_text(v);
}

bool is_foundation(const QString& profile) { return profile == QLatin1String("FOUNDATION"); }

// The drawdown limit in force and its printed form: the level state's limit, else the row's,
// else `fallback`.
std::pair<double, QString> limit_in_force(const LevelCheckInput& in, const LevelRequirements& req, double fallback) {
    // The source of the limit also decides its look: 18 from the level state prints as "18.0", the
    // same limit from the row as "18". Only presence is tested, so a state limit of 0 still takes
    // precedence over the row.
    if (in.current_dd_limit) return {*in.current_dd_limit, decimal_text(*in.current_dd_limit)};
    if (req.max_dd) return {*req.max_dd, table_text(*req.max_dd)};
    return {fallback, decimal_text(fallback)};
}

}  // namespace

// The UTF-8 buffer is a temporary that lives until the end of this statement, long enough for
// fprintf to read it.
void report_core_failure(const QString& what) { std::fprintf(stderr, "[Tessaro core] %s\n", what.toUtf8().constData()); }

// Recomputes the verdict from the arguments on each call. Training switched off, a level without a
// row and FOUNDATION level 2 all give an empty text, whatever the metrics say.
QString check_violation(const LevelCheckInput& in, const LevelProgressMetrics& metrics) {
    if (!in.level_based_training) return {};
    const LevelRequirements req = get_level_requirements(in.user_profile, in.level);
    if (req.empty()) return {};
    if (is_foundation(in.user_profile) && in.level == 2) return {};
    const double current_dd = metrics.level_max_dd_pct;
    // Level 6 is judged by drawdown alone and returns inside this block, so the profit-factor rule
    // below does not apply to it. Reaching the limit is already a violation: with the fallback of
    // 20, a drawdown of 20.0 breaks the rule and 19.99 does not.
    if (in.level == 6) {
        const auto [limit, limit_text] = limit_in_force(in, req, 20.0);
        if (current_dd >= limit)
            return QStringLiteral("⚠️ VI PHẠM LV6:\nMax DD %1% ≥ %2%").arg(fixed2(current_dd), limit_text);
        return {};
    }
    QStringList lines;
    const auto [limit, limit_text] = limit_in_force(in, req, INF);
    // Unlike level 6, the drawdown must go past the limit: with a limit of 10, exactly 10.0 passes
    // and 10.01 adds a line.
    if (current_dd > limit) lines << QStringLiteral("DD %1% > %2%").arg(fixed2(current_dd), limit_text);
    // The profit factor is judged only once the trade budget is used up. With max_trades 20 and
    // min_pf 1.3, a factor of 1.1 is ignored at 19 trades and reported at 20; without max_trades
    // the budget is infinite and the rule stays silent.
    const double budget = req.max_trades.value_or(INF);
    if (double(in.level_trades) >= budget && req.min_pf && metrics.level_profit_factor < *req.min_pf)
        lines << QStringLiteral("Profit Factor %1 < %2 (đã đạt %3/%4 trades)")
                     .arg(fixed2(metrics.level_profit_factor), table_text(*req.min_pf))
                     .arg(in.level_trades)
                     .arg(table_text(budget));
    if (lines.isEmpty()) return {};
    return QStringLiteral("⚠️ VI PHẠM:\n") + lines.join(QLatin1Char('\n'));
}

// Chooses wording only; it starts no lock. The violation type, profile and level select one of
// four texts, and the numbers are filled in at the end.
LockMessage lock_violation_message(const QString& violation_type, long long lock_minutes, long long lock_count,
                                   const QString& user_profile, long long level) {
    const bool foundation = is_foundation(user_profile);
    // Profiles other than FOUNDATION share one range, levels 1 to 3, for both kinds of violation.
    // FOUNDATION has its own pairs: 4 and 5 for drawdown, 3 and 4 for a losing streak.
    const bool low_level = level >= 1 && level <= 3;
    bool lock_buttons = false;
    if (violation_type == QLatin1String("dd_violation"))
        lock_buttons = foundation ? (level == 4 || level == 5) : low_level;
    else if (violation_type == QLatin1String("loss_streak"))
        lock_buttons = foundation ? (level == 3 || level == 4) : low_level;
    const bool drawdown = violation_type == QLatin1String("dd_violation");
    QString title;
    QString text;
    // An unknown violation type leaves both flags false and so falls through to the last branch.
    if (drawdown && lock_buttons) {
        title = QStringLiteral("Drawdown vượt ngưỡng - Level {0}");
        text = QStringLiteral(
            "Bạn đã vượt giới hạn Drawdown tại Level {0}.\n\nChức năng Mua/Bán đã bị tạm khóa trong {1} phút (lần {2}).\n\n"
            "Hãy tận dụng thời gian này để quan sát biểu đồ, kiểm tra lại rủi ro và giữ bình tĩnh hơn. Khi hết khóa, bạn sẽ "
            "tiếp tục với quyết định sáng suốt.");
    } else if (lock_buttons) {
        title = QStringLiteral("Chuỗi thua - Level {0}");
        text = QStringLiteral(
            "Chuỗi thua đã vượt giới hạn tại Level {0}.\n\nChức năng Mua/Bán tạm thời bị khóa {1} phút (lần {2}).\n\n"
            "Đây là lúc tốt để dừng lại, phân tích lệnh gần đây và rèn luyện tâm lý. Hãy quan sát thị trường thêm trước khi "
            "giao dịch trở lại.");
    } else if (drawdown) {
        title = QStringLiteral("Vượt Drawdown - Level {0}");
        text = QStringLiteral(
            "DD đã vượt ngưỡng cho phép tại Level {0}.\n\nHệ thống tạm khóa giao dịch {1} phút (lần {2}).\n\n"
            "Vui lòng không mở lệnh trong thời gian bị khóa. Nếu trade trong lúc lock, bạn có thể bị hạ level.");
    } else {
        title = QStringLiteral("Vượt chuỗi thua - Level {0}");
        text = QStringLiteral(
            "Chuỗi thua đã vượt giới hạn tại Level {0}.\n\nHệ thống tạm khóa {1} phút (lần {2}).\n\n"
            "Đây là giai đoạn rèn luyện kỷ luật. Không nên giao dịch trong lúc bị khóa để tránh bị xử lý nghiêm.");
    }
    // Takes the template by value, so the replacements work on a copy. The inserted numbers
    // contain no braces and cannot be mistaken for a later placeholder.
    auto fill = [&](QString s) {
        return s.replace(QLatin1String("{0}"), QString::number(level))
            .replace(QLatin1String("{1}"), QString::number(lock_minutes))
            .replace(QLatin1String("{2}"), QString::number(lock_count));
    };
    return {fill(title), fill(text)};
}

QString format_lock_remaining(double seconds) {
    // Rounding up keeps the display from reaching zero while part of a second remains: 61.2
    // becomes 62 and shows as "01:02". Zero, negative and non-finite input all show as "00:01".
    long long total = std::isfinite(seconds) ? static_cast<long long>(std::ceil(seconds)) : 1;
    if (total < 1) total = 1;
    return QStringLiteral("%1:%2").arg(total / 60, 2, 10, QLatin1Char('0')).arg(total % 60, 2, 10, QLatin1Char('0'));
}

// Both language versions are built in full, and ui_choice picks the title and the text separately
// at the end.
std::optional<LockMessage> inactive_level_lock_notice(const QString& reason, double remaining_seconds) {
    QString vi_reason;
    QString en_reason;
    if (reason == QLatin1String("dd_violation")) {
        vi_reason = QStringLiteral("Drawdown");
        en_reason = QStringLiteral("drawdown");
    } else if (reason == QLatin1String("loss_streak")) {
        vi_reason = QStringLiteral("chuỗi thua liên tiếp");
        en_reason = QStringLiteral("consecutive losses");
    } else {
        // Leaving before any text is built keeps a lock with another reason from being described
        // as a level violation.
        return std::nullopt;
    }
    const QString remaining = format_lock_remaining(remaining_seconds);
    const QString vi = QStringLiteral(
                           "Giao dịch đang bị khóa do vi phạm %1 trong chế độ LV.\nThời gian khóa còn lại: %2.\n\n"
                           "Tắt LV không hủy thời gian khóa. Hãy chờ hết hạn để mở lệnh. Việc bấm MUA/BÁN khi LV đang tắt sẽ "
                           "không bị phạt thêm.")
                           .arg(vi_reason, remaining);
    const QString en = QStringLiteral(
                           "Trading is locked due to a Level Training violation (%1).\nTime remaining: %2.\n\n"
                           "Disabling Level Training does not cancel the lock. Wait until it expires. Attempting BUY/SELL "
                           "while Level Training is off adds no penalty.")
                           .arg(en_reason, remaining);
    return LockMessage{ui_choice(QStringLiteral("Đang khóa giao dịch"), QStringLiteral("Trading temporarily locked")),
                       ui_choice(vi, en)};
}

std::optional<QString> dd_enforcement_message(double limit, double current_dd, long long level) {
    // Written as a negated comparison so that a NaN drawdown or limit also counts as no message.
    if (!(current_dd > limit)) return std::nullopt;
    const double hard_cap = limit * 2.5;
    // With a limit of 10 the cap is 25: a drawdown of 12, or exactly 25, gets the limit message,
    // and 26 gets the hard-cap one. The words "HARD CAP" in that text match a keyword of
    // is_severe_violation, so rewording it would change how violation_reset_outcome treats it.
    if (current_dd > hard_cap)
        return QStringLiteral("DD vượt HARD CAP (%1% > %2%). Vi phạm nghiêm trọng – hạ level nếu có thể.")
            .arg(fixed2(current_dd), fixed2(hard_cap));
    return QStringLiteral("Max Drawdown %1% vượt giới hạn Level %2 (%3%).").arg(fixed2(current_dd)).arg(level).arg(fixed2(limit));
}

bool is_severe_violation(const QString& message) {
    // These phrases are matched as substrings of the message, so they must stay in step with the
    // texts that are meant to cause a demotion.
    static const char* const demote_keywords[] = {
        "Trade trong lock", "Cố tình giao dịch trong thời gian lock", "VI PHẠM NẶNG: Mở lệnh trong lúc bị khóa",
        "DD vượt ngưỡng hỗ trợ tối đa", "vượt quá xa", "hard cap", "hard_dd_cap"};
    // Message and keywords are both lowered before the comparison, which is how "HARD CAP" matches
    // "hard cap".
    const QString folded = message.toLower();
    for (const char* keyword : demote_keywords)
        if (folded.contains(QString::fromUtf8(keyword).toLower())) return true;
    return false;
}

// Computes the new level and the texts but applies neither; acting on the outcome is left to the
// caller.
ViolationResetOutcome violation_reset_outcome(const QString& message, long long current_level, long long cooldown_minutes) {
    ViolationResetOutcome out;
    out.text = message;
    if (is_severe_violation(message)) {
        // Level 1 is the floor. From level 4 the result is 3 and the demotion text follows; from
        // level 1 it stays 1, which the next test recognises as a reset without demotion.
        out.new_level = std::max<long long>(1, current_level - 1);
        if (out.new_level == current_level) {
            out.title = QStringLiteral("Vi phạm nghiêm trọng – Reset Level 1");
            out.icon = QStringLiteral("warning");
            out.text += QStringLiteral(
                "\n\nLevel 1 không thể hạ thêm. Toàn bộ tiến trình Level 1 đã reset về 0.\nBạn phải bắt đầu lại Level 1 từ đầu.");
        } else {
            out.title = QStringLiteral("HẠ CẤP do vi phạm nghiêm trọng");
            out.icon = QStringLiteral("critical");
            out.text += QStringLiteral("\n\nBạn đã bị hạ từ Level %1 xuống Level %2.\nToàn bộ tiến trình của level mới được bắt "
                                       "đầu lại từ 0.")
                            .arg(current_level)
                            .arg(out.new_level);
        }
    } else {
        out.new_level = current_level;
        out.title = QStringLiteral("Vi phạm kỷ luật – Reset tiến trình");
        out.icon = QStringLiteral("warning");
        out.text += QStringLiteral("\n\nTiến trình Level %1 đã reset về 0.\nThời gian luyện, số lệnh và các chỉ số của lượt "
                                   "luyện hiện tại phải tích lũy lại từ đầu.")
                        .arg(current_level);
    }
    // Appended after either kind of outcome; a cooldown of zero or less adds no sentence.
    if (cooldown_minutes > 0)
        out.text += QStringLiteral("\n\nGiao dịch được cooldown %1 phút để ổn định lại kỷ luật.").arg(cooldown_minutes);
    return out;
}

// A profile name that is not one of the three compared here demands no stop-loss at any level.
bool level_requires_stop_loss(const QString& user_profile, long long level) {
    if (is_foundation(user_profile)) return level == 4 || level == 5;
    if (user_profile == QLatin1String("DISCIPLINED") || user_profile == QLatin1String("PRO")) return level >= 3 && level <= 5;
    return false;
}

long long streak_lock_minutes(long long lock_number) {
    // Numbers below 1 are treated like the first lock.
    if (lock_number <= 1) return 15;
    if (lock_number == 2) return 20;
    return 30;
}

// Updates the totals first and then derives the rates from them, so the rates are current after
// every call. A trade that is neither win nor loss raises only level_trades and thereby lowers the
// win rate.
void LevelTradeStats::count(bool is_win, bool is_loss, double trade_profit) {
    ++level_trades;
    if (is_win) {
        ++level_winning_trades;
        level_gross_profit += trade_profit;
    } else if (is_loss) {
        ++level_losing_trades;
        // The loss total is kept positive, so the ratio below comes out positive as well.
        level_gross_loss += std::fabs(trade_profit);
    }
    level_win_rate = level_trades > 0 ? double(level_winning_trades) / double(level_trades) * 100.0 : 0.0;
    const double avg_win = level_winning_trades > 0 ? level_gross_profit / double(level_winning_trades) : 0.0;
    const double avg_loss = level_losing_trades > 0 ? level_gross_loss / double(level_losing_trades) : 0.0;
    // Wins of 30 and 50 average 40; with a single loss of 20 the ratio is 2.0. Until a loss has
    // been counted the ratio is 0, which avoids a division by zero.
    level_avg_rr = avg_loss > 0 ? avg_win / avg_loss : 0.0;
}

std::optional<long long> level_target_minutes(const LevelRequirements& req) {
    const std::optional<double> value = req.practice_minutes ? req.practice_minutes : req.candles;
    // The finite test must come before the cast below, since converting infinity or NaN to an
    // integer is undefined.
    if (!value || *value == 0.0 || !std::isfinite(*value)) return std::nullopt;
    return static_cast<long long>(std::trunc(*value));
}

QString format_practice_minutes(double minutes) {
    long long total = std::isfinite(minutes) ? static_cast<long long>(std::trunc(minutes)) : 0;
    if (total < 0) total = 0;
    const long long hours = total / 60;
    const long long rest = total % 60;
    // The minutes are padded only when they follow hours: 61 gives "1h 01m", 120 gives "2h" and 0
    // gives "0m".
    if (hours > 0 && rest > 0) return QStringLiteral("%1h %2m").arg(hours).arg(rest, 2, 10, QLatin1Char('0'));
    if (hours > 0) return QStringLiteral("%1h").arg(hours);
    return QStringLiteral("%1m").arg(rest);
}

// Reaching a target exactly is enough, and a target that is absent or 0 is skipped. With 60
// minutes and 10 trades required, 60 and 10 pass while 60 and 9 fail.
bool level_time_and_trades_reached(const LevelRequirements& req, long long practice_minutes, long long level_trades) {
    const std::optional<long long> target = level_target_minutes(req);
    if (target && practice_minutes < *target) return false;
    if (req.min_trades && *req.min_trades > 0 && double(level_trades) < *req.min_trades) return false;
    return true;
}

bool level_requirements_need_metrics(const LevelRequirements& req) { return req.max_dd.has_value() || req.min_pf.has_value(); }

// The row only decides whether the drawdown test applies; the comparison itself uses the caller's
// current_dd_limit, which may differ from max_dd. Values equal to the limit or to min_pf pass.
bool level_quality_reached(const LevelRequirements& req, const LevelProgressMetrics& metrics, double current_dd_limit) {
    if (req.max_dd && *req.max_dd > 0 && metrics.level_max_dd_pct > current_dd_limit) return false;
    if (req.min_pf && *req.min_pf > 0 && metrics.level_profit_factor < *req.min_pf) return false;
    return true;
}

LevelUnlocks level_unlocks(const QString& user_profile, long long level, bool level_based_training) {
    LevelUnlocks u;
    // With training off, the remaining fields keep their defaults: labels shown, speed cap 30,
    // leverage cap 999999 and the offset unlocked.
    if (!level_based_training) {
        u.max_positions = 50;
        u.offset_tooltip = QStringLiteral("Tự do chỉnh offset (Level-based Training đã tắt)");
        return u;
    }
    u.hide_labels_axes = level < 3;
    const bool foundation = is_foundation(user_profile);
    const bool disciplined = user_profile == QLatin1String("DISCIPLINED");
    // From level 3 on, the default speed cap of 30 stays. PRO is not tested by name here, so at
    // level 1 it gets 30 where DISCIPLINED gets 20.
    if (level <= 1)
        u.speed_cap = foundation ? 15 : disciplined ? 20 : 30;
    else if (level == 2)
        u.speed_cap = foundation ? 25 : 30;
    // Levels above 5 match no branch and keep the default cap of 999999.
    if (level == 3 || level == 4)
        u.leverage_cap = 500;
    else if (level == 5)
        u.leverage_cap = 1000;
    else if (level < 3)
        u.leverage_cap = 200;
    const LevelRequirements req = get_level_requirements(user_profile, level);
    // A row without max_positions gives 999999, while a missing row leaves the field absent, which
    // tells the caller to keep its present value.
    if (!req.empty()) u.max_positions = req.max_positions ? static_cast<long long>(*req.max_positions) : 999999;
    u.offset_locked = level < 6;
    u.offset_tooltip = u.offset_locked ? QStringLiteral("Level < 6 → không thể chỉnh thời gian lệch (offset)")
                                       : QStringLiteral("Cài đặt thời gian lệch giữa biểu đồ phụ và master (phút)");
    return u;
}

}  // namespace tessaro
