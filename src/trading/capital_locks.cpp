// The capital-discipline day, the deposit and trading-entry locks, and margin calls.

#include "support/clock.h"
#include "trading/capital_discipline.h"
#include "trading/capital_discipline_p.h"
#include "trading/trading_system.h"

#include <algorithm>

namespace tessaro {

namespace detail {

DateTime capital_now(const TimeValue& now) {
    const std::optional<DateTime> normalised = TimeUtils::normalize_time(now);
    return normalised ? *normalised : program_clock().now();
}

QString iso_date(DateTime time) { return QString::fromStdString(time.isoformat().substr(0, 10)); }

void start_funding_day(TradingSystem& engine, const QString& date) {
    engine.funding_cycle_date = date;
    engine.funding_cycles_completed = 0;
    engine.funding_cycle_used = 0.0;
    engine.funding_cycle_limit = 0.0;
    engine.funding_withdrawal_credit = 0.0;
    engine.deposit_lock_until.reset();
    engine.deposit_lock_reason.reset();
}

void start_margin_call_day(TradingSystem& engine, const QString& date) {
    engine.margin_call_date = date;
    engine.margin_call_daily_count = 0;
    engine.margin_call_count = 0;
    engine.trading_lock_until.reset();
    engine.trading_lock_reason.reset();
}

DateTime lock_end(DateTime now, std::optional<int> minutes) {
    if (!minutes) return TradingSystem::_next_local_day_boundary(now);
    return now.add_micros(int64_t(*minutes) * MICROS_PER_MINUTE);
}

}  // namespace detail

namespace {

// Where the daily margin-call count stops: the table's largest positive number, or 1.
constexpr long long margin_call_cap() {
    long long cap = 0;
    for (const auto& step : MARGIN_CALL_COOLDOWN_MINUTES)
        if (step.number > 0) cap = std::max<long long>(cap, step.number);
    return cap > 0 ? cap : 1;
}

}  // namespace

void TradingSystem::_ensure_capital_discipline_day(const TimeValue& now) {
    const DateTime moment = detail::capital_now(now);
    const QString today = detail::iso_date(moment);
    // Each group rolls by its own date, in either direction: a clock set back starts a new day too.
    if (funding_cycle_date != today) detail::start_funding_day(*this, today);
    if (margin_call_date != today) detail::start_margin_call_day(*this, today);
    _roll_expired_capital_locks(moment);
}

void TradingSystem::_roll_expired_capital_locks(const TimeValue& now) {
    const DateTime moment = detail::capital_now(now);
    if (deposit_lock_until && moment >= *deposit_lock_until) {
        deposit_lock_until.reset();
        deposit_lock_reason.reset();
    }
    if (trading_lock_until && moment >= *trading_lock_until) {
        trading_lock_until.reset();
        trading_lock_reason.reset();
    }
}

bool TradingSystem::is_deposit_locked(const TimeValue& now) {
    const DateTime moment = detail::capital_now(now);
    _ensure_capital_discipline_day(moment);
    if (!deposit_lock_until || moment >= *deposit_lock_until) return false;
    // A margin call locks deposits even with deposit control off.
    const QString reason = deposit_lock_reason.value_or(QString()).trimmed().toLower();
    if (reason == QLatin1String(MARGIN_CALL_LOCK_REASON)) return true;
    return lock_funding_enabled;
}

bool TradingSystem::is_trading_entry_locked(const TimeValue& now) {
    const DateTime moment = detail::capital_now(now);
    _ensure_capital_discipline_day(moment);
    return trading_lock_until && moment < *trading_lock_until;
}

DateTime TradingSystem::_next_local_day_boundary(const std::optional<DateTime>& now) {
    const DateTime start = now.value_or(program_clock().now()).date_start();
    // The last day of the calendar has no next midnight: its lock lasts to the end of time.
    if (start.date() == DateTime::max().date()) return DateTime::max();
    return start.add_days(1);
}

CapitalLockTerm capital_lock_term(DateTime end, bool for_the_day, DateTime now) {
    const DateTime midnight = TradingSystem::_next_local_day_boundary(now);
    if (for_the_day) return {std::min(end, midnight), true, false};
    if (end > midnight) return {midnight, false, true};
    return {end, false, false};
}

namespace {

// The day has reached a step of `table` without minutes: a lock until the next midnight is set.
template <std::size_t N>
bool day_step_reached(const std::array<CooldownStep, N>& table, long long number) {
    return number > 0 && !detail::cooldown_minutes(table, number);
}

}  // namespace

std::optional<CapitalLockTerm> TradingSystem::trading_lock_term(DateTime now) const {
    if (!trading_lock_until) return std::nullopt;
    // Only a margin call sets this lock; its ends only move later within the day.
    return capital_lock_term(*trading_lock_until, day_step_reached(MARGIN_CALL_COOLDOWN_MINUTES, margin_call_daily_count),
                             now);
}

std::optional<CapitalLockTerm> TradingSystem::deposit_lock_term(DateTime now) const {
    if (!deposit_lock_until) return std::nullopt;
    // Either group's step for the rest of the day locks deposits to midnight, whichever reason the
    // latest setter wrote.
    const bool for_the_day = day_step_reached(FUNDING_CYCLE_COOLDOWN_MINUTES, funding_cycles_completed) ||
                             day_step_reached(MARGIN_CALL_COOLDOWN_MINUTES, margin_call_daily_count);
    return capital_lock_term(*deposit_lock_until, for_the_day, now);
}

std::optional<DateTime> TradingSystem::_later_lock(const TimeValue& current_value, const TimeValue& candidate_value) {
    const std::optional<DateTime> current = TimeUtils::normalize_time(current_value);
    const std::optional<DateTime> candidate = TimeUtils::normalize_time(candidate_value);
    if (!current) return candidate;
    if (!candidate) return current;
    return std::max(*current, *candidate);
}

std::pair<long long, DateTime> TradingSystem::register_margin_call(const TimeValue& now) {
    const DateTime moment = detail::capital_now(now);
    _ensure_capital_discipline_day(moment);
    const long long count = std::min(margin_call_cap(), margin_call_daily_count + 1);
    margin_call_daily_count = count;
    margin_call_count = count;
    last_margin_call_time = moment;
    is_margin_call_triggered = true;

    const DateTime until = detail::lock_end(moment, detail::cooldown_minutes(MARGIN_CALL_COOLDOWN_MINUTES, count));
    const QString reason = QString::fromLatin1(MARGIN_CALL_LOCK_REASON);
    deposit_lock_until = _later_lock(deposit_lock_until, until);
    deposit_lock_reason = reason;
    trading_lock_until = _later_lock(trading_lock_until, until);
    trading_lock_reason = reason;
    return {count, until};
}

QString TradingSystem::adjust_limits_after_call() {
    const auto [count, until] = register_margin_call();
    const std::optional<int> minutes = detail::cooldown_minutes(MARGIN_CALL_COOLDOWN_MINUTES, count);
    if (!minutes)
        return QStringLiteral("Margin Call lần %1 trong ngày: khóa nạp vốn và mở lệnh mới đến ngày mai.").arg(count);
    if (capital_lock_term(until, false, last_margin_call_time.value_or(until)).cut_at_midnight)
        return QStringLiteral("Margin Call lần %1 trong ngày: khóa nạp vốn và mở lệnh mới đến 00:00.").arg(count);
    return QStringLiteral("Margin Call lần %1 trong ngày: khóa nạp vốn và mở lệnh mới %2 phút.")
        .arg(count)
        .arg(*minutes);
}

}  // namespace tessaro
