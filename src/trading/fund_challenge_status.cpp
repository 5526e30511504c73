// The live status of the fund challenge: capital, closed and floating profit, the equity, the
// daily and maximum loss used, and which limit (if any) is broken.

#include "platform/ini/ini_file.h"
#include "support/clock.h"
#include "trading/fund_challenge_constants.h"
#include "trading/fund_challenge_p.h"
#include "trading/rounding.h"
#include "trading/trading_host.h"
#include "trading/trading_system.h"

#include <algorithm>

namespace tessaro {

namespace {

constexpr int MONEY_DECIMALS = 2;
constexpr int USED_PCT_DECIMALS = 4;

QString no_date() { return detail::fund_key(FUND_NO_DATE_TEXT); }

}  // namespace

FundChallengeStatus TradingSystem::get_current_fund_challenge_status() {
    const ini::IniFile* settings = app ? app->config() : nullptr;
    const QString& section = detail::fund_section();
    if (!settings || !settings->has_section(section)) return FundChallengeStatus::disabled();
    if (!settings->getboolean(section, detail::fund_key(FUND_KEY_ENABLED), false))
        return FundChallengeStatus::disabled();

    const auto limits = detail::read_fund_limits(*settings);
    if (!limits || limits->initial_capital <= 0) return FundChallengeStatus::invalid_package();
    const double capital = limits->initial_capital;

    // The heads-up bar asks for the status every second and the account bar on every refresh:
    // the closed profit is counted on from the trades closed since the last count, as the
    // real-time check counts it, instead of walking the whole history each time.
    const double closed_profit = _fund_closed_profit_now(ChallengeStart::read(*settings));

    const double floating_profit = detail::floating_profit(*this);

    const double equity = capital + closed_profit + floating_profit;
    if (!_daily_start_balance.has_value()) _daily_start_balance = capital;
    const double day_start = *_daily_start_balance;

    const double daily_loss_amount = day_start - equity;
    const double daily_loss_used = day_start > 0 ? daily_loss_amount / day_start * 100 : 0.0;
    const double max_loss_used = std::max(0.0, (capital - equity) / capital * 100);

    FundChallengeStatus s;
    s.shape = FundChallengeStatus::Shape::Running;
    s.enabled = true;
    s.initial_capital = round_half_even(capital, MONEY_DECIMALS);
    s.current_equity = round_half_even(equity, MONEY_DECIMALS);
    s.daily_start_balance = round_half_even(day_start, MONEY_DECIMALS);
    s.closed_profit = round_half_even(closed_profit, MONEY_DECIMALS);
    s.floating_profit = round_half_even(floating_profit, MONEY_DECIMALS);
    s.daily_loss_amount = round_half_even(daily_loss_amount, MONEY_DECIMALS);
    s.daily_loss_used_pct = round_half_even(daily_loss_used, USED_PCT_DECIMALS);
    s.daily_loss_limit_pct = round_half_even(limits->daily_loss_pct, MONEY_DECIMALS);
    s.max_dd_used_pct = round_half_even(max_loss_used, USED_PCT_DECIMALS);
    if (max_loss_used > limits->max_loss_pct)
        s.status = detail::fund_key(FUND_STATUS_MAX_DD_BREACH);
    else if (daily_loss_used > limits->daily_loss_pct)
        s.status = detail::fund_key(FUND_STATUS_DAILY_LOSS_BREACH);
    else
        s.status = detail::fund_key(FUND_STATUS_SAFE);

    if (!_daily_start_date.present())
        s.current_date = detail::iso_date(program_clock().now().date());
    else
        s.current_date = _daily_start_date.has_value() ? detail::iso_date(*_daily_start_date) : no_date();
    s.daily_start_date = _daily_start_date.has_value() ? detail::iso_date(*_daily_start_date) : no_date();
    s.violation_just_detected = false;
    return s;
}

}  // namespace tessaro
