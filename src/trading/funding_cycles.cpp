// Funding cycles: the status of the day's current cycle and the completion of a cycle.

#include "trading/capital_discipline_p.h"
#include "trading/trading_system.h"

#include <algorithm>
#include <cmath>

namespace tessaro {

FundingCycleStatus TradingSystem::get_funding_cycle_status(const TimeValue& now) {
    const DateTime moment = detail::capital_now(now);
    _ensure_capital_discipline_day(moment);
    FundingCycleStatus status;
    status.cycle = std::min<long long>(FUNDING_MAX_CYCLES_PER_DAY, funding_cycles_completed + 1);

    // The cycle's limit follows the live limit: a level, profile or reference change during a
    // cycle applies at the next query, while the used money stays.
    const double live = _get_adjusted_base_limit();
    if (funding_cycle_limit <= 0 || std::fabs(funding_cycle_limit - live) > FUNDING_TOLERANCE_USD)
        funding_cycle_limit = live;

    status.completed = funding_cycles_completed;
    status.limit = live;
    status.used = std::max(0.0, funding_cycle_used);
    status.withdrawal_credit = std::max(0.0, funding_withdrawal_credit);
    status.remaining_new = std::max(0.0, live - status.used);
    status.gross_capacity = status.remaining_new + status.withdrawal_credit;
    status.locked = is_deposit_locked(moment);
    return status;
}

std::pair<long long, DateTime> TradingSystem::_complete_funding_cycle(const TimeValue& now) {
    const DateTime moment = detail::capital_now(now);
    _ensure_capital_discipline_day(moment);
    const long long completed = std::min<long long>(FUNDING_MAX_CYCLES_PER_DAY, funding_cycles_completed + 1);
    funding_cycles_completed = completed;
    funding_cycle_used = 0.0;
    funding_cycle_limit = 0.0;  // the next status query fixes the next cycle's limit

    const std::optional<int> minutes = detail::cooldown_minutes(FUNDING_CYCLE_COOLDOWN_MINUTES, completed);
    const DateTime until = detail::lock_end(moment, minutes);
    // A longer lock already running (a margin call's) keeps its end; the reason is this cycle's.
    deposit_lock_until = _later_lock(deposit_lock_until, until);
    deposit_lock_reason = minutes ? QLatin1String(FUNDING_CYCLE_REASON_PREFIX) + QString::number(completed)
                                  : QString::fromLatin1(FUNDING_DAY_LIMIT_REASON);
    return {completed, until};
}

}  // namespace tessaro
