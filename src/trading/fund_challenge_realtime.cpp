// The real-time referee of the fund challenge, run on every master replay step: the challenge
// equity now, the day start roll, the two loss limits, and on a breach the forced liquidation and
// the hand-over to the challenge's owner.

#include "platform/base/core_log.h"
#include "platform/base/number_format.h"
#include "platform/ini/ini_file.h"
#include "support/clock.h"
#include "trading/challenge_referee.h"
#include "trading/fund_challenge_constants.h"
#include "trading/level_close_listener.h"
#include "trading/fund_challenge_p.h"
#include "trading/trading_host.h"
#include "trading/trading_system.h"

#include <algorithm>

namespace tessaro {

namespace {

constexpr int USED_PCT_DECIMALS = 2;

// "Max Loss (12.00% > 10.0%)": the used share with two decimals, the limit in its shortest form.
QString breach_reason(std::string_view opening, double used_pct, double limit_pct) {
    return detail::fund_key(opening) + QString::fromStdString(format_fixed(used_pct, USED_PCT_DECIMALS)) +
           QStringLiteral("% > ") + QString::fromStdString(format_float_repr(limit_pct)) + QStringLiteral("%)");
}

// The master chart's replay time; the wall clock before the first step, without a chart, or
// when the chart's time cannot be read (the limits are still checked on this step).
DateTime replay_time(const TradingHost& app) {
    try {
        if (const auto time = app.master_chart_time()) return *time;
    } catch (const std::exception&) {
        log_caught_failure("fund challenge replay time");
    }
    return program_clock().now();
}

bool same_record(const detail::FundClosedProfitTally& tally, const ClosedTradeRecord& trade) {
    return tally.last_trade_id == trade.trade_id && tally.last_real_close_time == trade.real_close_time &&
           tally.last_close_time == trade.close_time && tally.last_profit == trade.profit;
}

}  // namespace

bool TradingSystem::check_fund_challenge_realtime_violation() {
    if (!app) return false;
    const ini::IniFile* settings = app->config();
    const QString& section = detail::fund_section();
    if (!settings || !settings->has_section(section)) return false;
    if ((level_listener && level_listener->suppress_violation_check()) ||
        (_challenge_referee && _challenge_referee->resolving()))
        return false;

    if (!settings->getboolean(section, detail::fund_key(FUND_KEY_ENABLED), false)) {
        _daily_start_balance = std::nullopt;
        _daily_start_date = std::nullopt;
        return false;
    }
    const auto limits = detail::read_fund_limits(*settings);
    if (!limits) return false;

    // The start is read again only when its text changed: the check runs on every replay step.
    const std::optional<QString> created = settings->value(section, detail::fund_key(FUND_KEY_CREATED_TIME));
    detail::FundClosedProfitTally& tally = _fund_closed_tally;
    const bool known = tally.valid && tally.start_text_known && tally.start_text == created;
    const ChallengeStart start = known ? tally.start : ChallengeStart::from_text(created);
    const bool breach = _check_fund_challenge_realtime(*limits, start);
    if (!known && tally.valid && tally.start == start) {
        tally.start_text_known = true;
        tally.start_text = created;
    }
    return breach;
}

bool TradingSystem::_check_fund_challenge_realtime(const detail::FundLimits& limits, const ChallengeStart& start) {
    const double capital = limits.initial_capital;
    if (capital <= 0) return false;

    const double closed_profit = _fund_closed_profit_now(start);
    const double floating_profit = detail::floating_profit(*this);
    const double equity = capital + closed_profit + floating_profit;

    const DateTime now = replay_time(*app);
    _roll_fund_day_start(capital, equity, now.date());

    const double day_start = _daily_start_balance.value_or(0.0);
    const double daily_loss_used = day_start > 0 ? (day_start - equity) / day_start * 100 : 0.0;
    const double max_loss_used = std::max(0.0, (capital - equity) / capital * 100);

    QString reason;
    if (max_loss_used > limits.max_loss_pct)
        reason = breach_reason(FUND_MAX_LOSS_REASON, max_loss_used, limits.max_loss_pct);
    else if (daily_loss_used > limits.daily_loss_pct)
        reason = breach_reason(FUND_DAILY_LOSS_REASON, daily_loss_used, limits.daily_loss_pct);
    else
        return false;

    try {
        if (_latest_bid && _latest_ask)
            _fund_close_all_positions(*_latest_bid, *_latest_ask, now, detail::fund_key(FUND_VIOLATION_CLOSE_REASON) + reason);
    } catch (...) {
        // The failure is handed on whatever the liquidation did.
        log_caught_failure("TradingSystem::_check_fund_challenge_realtime");
    }
    if (_challenge_referee) _challenge_referee->breach(reason);
    return true;
}

double TradingSystem::_fund_closed_profit_now(const ChallengeStart& start) {
    detail::FundClosedProfitTally& tally = _fund_closed_tally;
    const size_t size = _trade_history.size();
    const bool extends = tally.valid && tally.history_revision == _trade_history_revision && tally.start == start &&
                         tally.counted <= size &&
                         (tally.counted == 0 || same_record(tally, _trade_history[tally.counted - 1]));
    if (!extends) {
        tally = {};
        tally.valid = true;
        tally.history_revision = _trade_history_revision;
        tally.start = start;
    }
    for (size_t i = tally.counted; i < size; ++i) {
        const ClosedTradeRecord& trade = _trade_history[i];
        if (trade.profit && detail::is_counted_challenge_trade(trade, start)) tally.total += *trade.profit;
    }
    tally.counted = size;
    if (size > 0) {
        const ClosedTradeRecord& last = _trade_history.back();
        tally.last_trade_id = last.trade_id;
        tally.last_real_close_time = last.real_close_time;
        tally.last_close_time = last.close_time;
        tally.last_profit = last.profit;
    }
    return tally.total;
}

ActionResult TradingSystem::_fund_close_all_positions(double bid, double ask, DateTime close_time,
                                                     const QString& close_reason) {
    return close_all_positions(bid, ask, close_time, /*force_zero=*/false, /*note=*/std::nullopt,
                               /*suppress_violation=*/true, /*defer_violation_reset=*/false,
                               /*protect_zero=*/false, close_reason);
}

}  // namespace tessaro
