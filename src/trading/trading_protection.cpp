// Negative balance protection: the simulated account never stays below zero. The amount made up
// is recorded as a "BALANCE_PROTECTION" funding entry linked to the trade that caused it.

#include "support/clock.h"
#include "trading/exits_p.h"
#include "trading/rounding.h"
#include "trading/trading_system.h"

#include <QLatin1StringView>

namespace tessaro {

double TradingSystem::_apply_negative_balance_protection(const std::optional<DateTime>& close_time) {
    constexpr int CENTS = 2;
    const double balance = round_half_even(account_balance, CENTS);
    if (!(balance < 0)) {
        // +0.0 also for a balance that rounds to a negative zero.
        account_balance = balance + 0.0;
        return 0.0;
    }
    if (_balance_protection_held) {
        account_balance = balance;
        return 0.0;
    }
    const double amount = -balance;
    account_balance = 0.0;

    // The last trade that was booked: a fund-challenge trade never moved the balance.
    ClosedTradeRecord* linked = nullptr;
    for (auto it = _trade_history.rbegin(); it != _trade_history.rend(); ++it) {
        if (!detail::is_fund_challenge_trade(*it)) {
            linked = &*it;
            break;
        }
    }

    const DateTime now = program_clock().now();
    FundingRecord entry;
    entry.type = QLatin1StringView(BALANCE_PROTECTION_TYPE);
    entry.amount = amount;
    entry.time = close_time ? *close_time : now;
    entry.real_time = now;
    entry.balance_after = 0.0;
    entry.trade_id = linked ? linked->trade_id.value_or(QString()) : QString();
    entry.reason = QLatin1StringView(BALANCE_PROTECTION_REASON);
    _funding_history.push_back(std::move(entry));

    if (linked) linked->balance_after = 0.0;
    _funding_changed();
    if (linked) _history_changed();
    return amount;
}

}  // namespace tessaro
