// Closing one position of TradingSystem into a closed trade: the fill with slippage, the profit
// in USD, the booking, the closed-trade record, the protection of a negative balance, the
// removal, and the queued chart refresh and main-window reactions that follow.

#include "platform/base/core_log.h"
#include "support/clock.h"
#include "trading/exits_p.h"
#include "trading/level_close_listener.h"
#include "trading/order_execution_p.h"
#include "trading/rounding.h"
#include "trading/slippage.h"
#include "trading/trading_host.h"
#include "trading/challenge_referee.h"
#include "trading/trading_system.h"

#include <QLatin1StringView>
#include <QStringList>
#include <QUuid>

#include <cmath>
#include <exception>
#include <vector>

namespace tessaro {

using detail::guarded_step;
using detail::report_exit_failure;
using detail::required_key;

namespace {

// Applies to the profit and again to the new balance, so binary residue from the addition does not
// build up over many closes.
constexpr int MONEY_DECIMALS = 2;

// The volatility figure of the exit fill: the spread of the last loaded tick when the engine has
// ticks with both quotes, else the configured figure.
double exit_volatility(const TradingSystem& engine) {
    // Three sources in rising priority: the built-in default, the configured figure, then the last
    // tick's spread. A bid of 1.1000 with an ask of 1.1002 gives 0.0002; a spread of zero is
    // finite, so it replaces the configured figure as well.
    double volatility = DEFAULT_FILL_VOLATILITY;
    if (engine.config()) volatility = engine.config()->volatility.value_or(DEFAULT_FILL_VOLATILITY);
    try {
        const frame::FramePtr& data = engine.data;
        if (data && data->height() > 0 && data->has_column("bid") && data->has_column("ask")) {
            const int64_t last = data->height() - 1;
            const double spread = data->column("ask").get(last).as_double() - data->column("bid").get(last).as_double();
            // A null quote leaves the configured figure.
            if (std::isfinite(spread)) volatility = spread;
        }
    } catch (const std::exception&) {
        // The configured figure stands.
        log_caught_failure("exit volatility");
    }
    return volatility;
}

// The caller's note, then "Đóng do " and the reason, joined by " | ".
QString close_note_of(const std::optional<QString>& note, const std::optional<QString>& reason) {
    // Empty parts are left out, so no stray separator appears: note "A" with reason "SL" gives "A
    // | Đóng do SL", and the reason alone gives "Đóng do SL".
    QStringList parts;
    if (note && !note->isEmpty()) parts << *note;
    if (reason && !reason->isEmpty()) parts << QStringLiteral("Đóng do ") + *reason;
    return parts.join(QStringLiteral(" | ")).trimmed();
}

// The result stays an optional because the record's fields are optionals, but it always holds a
// value.
template <class T>
std::optional<T> or_value(const std::optional<T>& value, T fallback) {
    return value ? value : std::optional<T>(fallback);
}

// A new id is 32 hex digits without braces or dashes. It goes into the closed record only; the
// position keeps its missing id.
QString non_empty_or_new_id(const std::optional<QString>& id) {
    if (id && !id->isEmpty()) return *id;
    return QUuid::createUuid().toString(QUuid::Id128);
}

}  // namespace

// Works in three stages: check and compute, commit to balance, history and position list, then
// notify. An exception in the first stage leaves those three as they were, which lets _close_batch
// catch it and keep the position open. Keep new steps that may throw above the commit.
ActionResult TradingSystem::close_position(long long idx, double bid, double ask, const TimeValue& close_time,
                                           std::optional<double> close_price_override,
                                           const std::optional<QString>& note, bool protect_zero,
                                           const std::optional<QString>& close_reason,
                                           std::optional<double> fill_limit) {
    // The sign is tested before the cast to size_t, where a negative index would become a huge
    // one. With no open positions every index is refused.
    if (idx < 0 || idx >= static_cast<long long>(_positions.size()))
        return ActionResult::failure(QStringLiteral("Chỉ số vị thế không tồn tại"));
    const size_t index = size_t(idx);
    if (std::optional<ActionResult> refusal = _tplus2_refusal(_positions[index], close_time, protect_zero))
        return *refusal;

    // Everything that can fail comes before the first change to the account.
    const PositionRecord& pos = _positions[index];
    const QString type = required_key(pos.type, "type");
    const double open_price = required_key(pos.open_price, "open_price");
    const double lot = required_key(pos.lot_size, "lot_size");
    const std::optional<DateTime> when = detail::read_exit_time(close_time);
    const bool is_buy = type == QLatin1StringView("buy");

    // An override of 0 counts as none. Without one, a buy closes at the bid and any other type at
    // the ask.
    const double requested =
        close_price_override && *close_price_override != 0 ? *close_price_override : (is_buy ? bid : ask);
    SlippageRequest request;
    request.price = requested;
    // The fill is for the closing order, which runs opposite to the position.
    request.side = is_buy ? QStringLiteral("sell") : QStringLiteral("buy");
    request.lot_size = lot;
    request.volatility = exit_volatility(*this);
    if (_config) {
        request.news = _config->news.value_or(false);
        request.tz = _config->tz;
        request.tz_offset_hours = _config->tz_offset_hours;
    }
    if (when) request.current_time = *when;
    request.limit_price = fill_limit;
    const SlippageFill fill = simulate_slippage_percent(request);

    const double contract_size = _config ? _config->contract_size : DEFAULT_CONTRACT_SIZE;
    // Uses the filled price, so slippage is already inside the profit and must not be deducted
    // again. A buy of 0.1 lot from 2000 to 2010 with contract size 100 and a USD quote gives 10 *
    // 0.1 * 100 = 100.
    const double profit =
        round_half_even(_calculate_profit(type, open_price, fill.filled_price, lot, _symbol), MONEY_DECIMALS);
    // The sign follows the price, not the trader's gain: filling 0.5 above the requested price is
    // positive for both types, though it helps a buy and costs a sell.
    const double slippage_usd = _convert_to_usd((fill.filled_price - requested) * lot * contract_size, _symbol);

    const bool fund_trade = detail::is_fund_challenge_position(pos);
    // A fund challenge trade leaves the trader's own balance and total profit alone, yet is still
    // recorded in the history with its profit.
    const double new_total_profit = fund_trade ? total_profit : total_profit + profit;
    const double new_balance = fund_trade ? account_balance : round_half_even(account_balance + profit, MONEY_DECIMALS);
    const bool has_sl = pos.stop_loss && *pos.stop_loss != 0;

    ClosedTradeRecord trade;
    trade.type = type;
    trade.open_price = open_price;
    trade.lot_size = lot;
    trade.trade_id = non_empty_or_new_id(pos.trade_id);
    trade.session_id = pos.session_id.value_or(QString());
    trade.practice_mode = pos.practice_mode.value_or(QLatin1StringView(DEFAULT_PRACTICE_MODE));
    trade.level_active_at_entry = pos.level_active_at_entry;
    trade.level_at_entry = pos.level_at_entry;
    trade.challenge_id = pos.challenge_id.value_or(QString());
    trade.challenge_capital = pos.challenge_capital;
    trade.real_open_time = pos.real_open_time;
    trade.planned_risk_usd = pos.planned_risk_usd && *pos.planned_risk_usd != 0 ? *pos.planned_risk_usd : 0.0;
    trade.initial_risk_usd = pos.initial_risk_usd;
    // A missing open time is stored as the epoch, whereas a missing close time stays absent.
    trade.open_time = or_value(pos.open_time, DateTime::from_micros(0));
    trade.close_time = when;
    // Program clock time, kept apart from close_time, which is the time the caller supplied.
    trade.real_close_time = program_clock().now();
    trade.close_price = fill.filled_price;
    trade.open_slippage_value = or_value(pos.open_slippage_value, 0.0);
    trade.open_slippage_pct = or_value(pos.open_slippage_pct, 0.0);
    trade.close_slippage_value = slippage_usd;
    trade.close_slippage_pct = fill.slip_pct;
    trade.profit = profit;
    trade.asset = pos.asset ? *pos.asset : _symbol;
    trade.session = fill.session;
    trade.phase = fill.phase;
    trade.amount = lot * contract_size;
    // Worked out before negative-balance protection runs, so it is the plain sum of old balance
    // and profit.
    trade.balance_after = new_balance;
    trade.spread_cost = or_value(pos.spread_cost, 0.0);
    trade.total_profit = new_total_profit;
    trade.stop_loss = pos.stop_loss;
    trade.take_profit = pos.take_profit;
    trade.open_note = pos.note.value_or(QString());
    trade.close_note = close_note_of(note, close_reason);
    // _close_batch sets one id for a protect_zero batch, so its records can be grouped; the text
    // is empty when no id is active.
    trade.stopout_batch_id = _active_stopout_batch_id.value_or(QString());

    // ---- From here on the close is done ----
    total_profit = new_total_profit;
    account_balance = new_balance;
    // Copied because pos refers into _positions and no longer denotes this position after the
    // erase, while the change notice still needs the id.
    const std::optional<QString> trade_id = pos.trade_id;
    _trade_history.push_back(std::move(trade));

    // Inside a batch a balance below zero may be temporary: from 100, closes of -150 and +80 pass
    // through -50 but end at 30. Protection therefore waits for the outermost batch to finish.
    const bool batch = _defer_negative_balance_protection;
    if (!fund_trade && !batch) _apply_negative_balance_protection(when);

    if (app) {
        try {
            // The record was moved into the history, so it is read back from there; trade no
            // longer holds it.
            app->register_session_trade_close(_trade_history.back());
        } catch (...) {
            // The usage journal never undoes a close.
            log_caught_failure("TradingSystem::close_position (usage journal)");
        }
    }
    _history_changed();

    // Later positions move down by one, so indexes a caller holds above idx go stale; _close_batch
    // looks each position up again for this reason. The notice below carries the index from before
    // the removal.
    _positions.erase(_positions.begin() + std::ptrdiff_t(index));
    _positions_changed(PositionChange::Kind::Closed, idx, trade_id);

    // A batch refreshes the snapshot and the drawdown once, at its end.
    if (!batch) {
        guarded_step("_fresh_equity_snapshot_for_order", [&] { _fresh_equity_snapshot_for_order(); },
                     report_exit_failure);
        guarded_step("update_drawdown", [&] { update_drawdown(); }, report_exit_failure);
    }

    // Runs for batch closes and fund trades too. A profit of exactly 0 is passed as neither a win
    // nor a loss, and the amount is a magnitude.
    if (LevelCloseListener* level = level_listener)
        guarded_step("on_trade_closed", [&] { level->on_trade_closed(profit > 0, profit < 0, std::fabs(profit), has_sl); },
                     report_exit_failure);
    // The fund check comes after the level's reaction above.
    if (ChallengeReferee* referee = _challenge_referee) {
        try {
            referee->after_close(profit);
        } catch (...) {
            // The challenge check never undoes a close.
            log_caught_failure("TradingSystem::close_position (fund challenge check)");
        }
    }

    QString message = QStringLiteral("Đóng lệnh thành công");
    if (close_reason && !close_reason->isEmpty()) message += QStringLiteral(" (") + *close_reason + QLatin1Char(')');
    // The close counts as a success even when the usage journal or the challenge check threw,
    // since both failures are only logged.
    return ActionResult::success(message);
}

}  // namespace tessaro
