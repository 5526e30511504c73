// The real-time referee of the fund challenge, run on every master replay step: the challenge
// equity now, the day start roll, the two loss limits, and on a breach the forced liquidation and
// the hand-over to the challenge's owner.

#include "platform/base/core_log.h"
#include "platform/base/number_format.h"
#include "platform/ini/ini_file.h"
#include "support/clock.h"
#include "trading/challenge_referee.h"
#include "trading/constants.h"
#include "trading/fund_challenge_constants.h"
#include "trading/level_close_listener.h"
#include "trading/fund_challenge_p.h"
#include "trading/trading_host.h"
#include "trading/trading_system.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessaro {

namespace {

constexpr int USED_PCT_DECIMALS = 2;

// "Max Loss (12.00% > 10.0%)": the used share with two decimals, the limit in its shortest form.
QString breach_reason(std::string_view opening, double used_pct, double limit_pct) {
    // The opening text has to bring its own opening bracket, since only the closing one is added
    // here.
    return detail::fund_key(opening) + QString::fromStdString(format_fixed(used_pct, USED_PCT_DECIMALS)) +
           QStringLiteral("% > ") + QString::fromStdString(format_float_repr(limit_pct)) + QStringLiteral("%)");
}

// The master chart's replay time; the wall clock before the first step, without a chart, or
// when the chart's time cannot be read (the limits are still checked on this step).
DateTime replay_time(const TradingHost& app) {
    try {
        // A chart that answers with no time is an ordinary case and goes to the wall clock without
        // a log entry; only an exception is logged.
        if (const auto time = app.master_chart_time()) return *time;
    } catch (const std::exception&) {
        log_caught_failure("fund challenge replay time");
    }
    return program_clock().now();
}

// These four fields stand for the whole record. They let the tally notice that the record at its
// last counted position is no longer the one it had added up.
bool same_record(const detail::FundClosedProfitTally& tally, const ClosedTradeRecord& trade) {
    return tally.last_trade_id == trade.trade_id && tally.last_real_close_time == trade.real_close_time &&
           tally.last_close_time == trade.close_time && tally.last_profit == trade.profit;
}

}  // namespace

// Both comparisons are strict, so a loss exactly at its limit is no breach. With a capital of
// 10000, a day start of 10500, limits of 10 and 5 percent and an equity of 9900, the maximum loss
// used is 1.00 and the daily loss 600 / 10500, or 5.71, so the daily limit is the reason. The
// capital must be above 0, as the caller makes sure, because it is a divisor.
std::optional<QString> detail::fund_breach(const FundLimits& limits, double day_start, double equity) {
    const double capital = limits.initial_capital;
    const double daily_loss_used = day_start > 0 ? (day_start - equity) / day_start * 100 : 0.0;
    const double max_loss_used = std::max(0.0, (capital - equity) / capital * 100);
    if (max_loss_used > limits.max_loss_pct)
        return breach_reason(FUND_MAX_LOSS_REASON, max_loss_used, limits.max_loss_pct);
    if (daily_loss_used > limits.daily_loss_pct)
        return breach_reason(FUND_DAILY_LOSS_REASON, daily_loss_used, limits.daily_loss_pct);
    return std::nullopt;
}

std::optional<detail::FundQuoteBounds> detail::fund_quote_bounds(const FundLimits& limits, double day_start,
                                                                 double equity, double per_bid, double per_ask,
                                                                 size_t valued, double bid, double ask) {
    // Written as negated comparisons so that a NaN limit is refused along with a negative one.
    if (!std::isfinite(equity) || !(limits.max_loss_pct >= 0) || !(limits.daily_loss_pct >= 0)) return std::nullopt;
    const double capital = limits.initial_capital;
    // The higher floor is the one a falling equity meets first. With a capital of 10000 at 10
    // percent and a day start of 10500 at 5 percent the floors are 9000 and 9975, so 9975 holds.
    double floor = capital * (1.0 - limits.max_loss_pct / 100.0);
    if (day_start > 0) floor = std::max(floor, day_start * (1.0 - limits.daily_loss_pct / 100.0));
    // Each valued position is rounded to the cent at both ends of a move; the comparisons in
    // percent may differ from the floor's in their last bits.
    constexpr double CENT = 0.01;
    constexpr double RELATIVE_SLACK = 1e-9;
    // With that floor, an equity of 10100 and two valued positions, the room is 125 less 0.03 and
    // a tiny relative part, about 124.97.
    const double room = equity - floor - CENT * double(valued + 1) -
                        RELATIVE_SLACK * std::max({std::fabs(capital), std::fabs(day_start), std::fabs(equity)});
    // Also true for a NaN room. Without bounds the caller keeps no band.
    if (!(room > 0)) return std::nullopt;
    const double infinity = std::numeric_limits<double>::infinity();
    // When both sides have exposure, the bid can fall while the ask rises, so each side may use up
    // only half of the room. With a room of 125 and buys losing 100 per unit, the bid floor lies
    // 1.25 below the bid; with as much on the other side, each bound lies 0.625 away. A side
    // without exposure is unbounded.
    const double share = per_bid > 0 && per_ask > 0 ? room / 2 : room;
    return FundQuoteBounds{per_bid > 0 ? bid - share / per_bid : -infinity,
                           per_ask > 0 ? ask + share / per_ask : infinity};
}

bool TradingSystem::check_fund_challenge_realtime_violation() {
    // The breach check has already tried to close the positions when the referee hears of the
    // reason. The result is true on a breach whether or not a referee is set.
    const std::optional<QString> reason = check_fund_challenge_realtime_breach();
    if (reason && _challenge_referee) _challenge_referee->breach(*reason);
    return reason.has_value();
}

const detail::FundCheckRead& TradingSystem::_fund_check_read(const ini::IniFile& settings) {
    detail::FundCheckRead& read = _fund_read;
    // The settings are read again only for another settings object or a new revision. The result
    // refers to a member, so the next refill changes what an earlier caller still holds.
    if (read.valid && read.settings == &settings && read.revision == settings.revision()) return read;
    const QString& section = detail::fund_section();
    read = {};
    read.settings = &settings;
    read.revision = settings.revision();
    read.section = settings.has_section(section);
    if (read.section) {
        // An `enabled` that is no boolean word fails here on every check, as it always did.
        read.enabled = settings.getboolean(section, detail::fund_key(FUND_KEY_ENABLED), false);
        if (read.enabled) {
            read.limits = detail::read_fund_limits(settings);
            read.created = settings.value(section, detail::fund_key(FUND_KEY_CREATED_TIME));
        }
    }
    // Set last, so that an exception on the way leaves the read invalid and the next check tries
    // again.
    read.valid = true;
    return read;
}

std::optional<QString> TradingSystem::check_fund_challenge_realtime_breach() {
    // Dropped before anything else, so that a return below which keeps no new band does not leave
    // the previous one standing.
    _forget_fund_band();
    if (!app) {
        _keep_fund_band_everywhere();
        return std::nullopt;
    }
    const ini::IniFile* settings = app->config();
    if (!settings) {
        _keep_fund_band_everywhere();
        return std::nullopt;
    }
    const detail::FundCheckRead& read = _fund_check_read(*settings);
    // Without a host, settings or the section there is nothing to judge at any price or time,
    // hence the unlimited band.
    if (!read.section) {
        _keep_fund_band_everywhere();
        return std::nullopt;
    }
    // No verdict while the listener holds checks back or the referee is still resolving a breach.
    // No band is kept, since the equity was not looked at, and the day start stays as it is.
    if ((level_listener && level_listener->suppress_violation_check()) ||
        (_challenge_referee && _challenge_referee->resolving()))
        return std::nullopt;

    // Turning the challenge off forgets the day start, so a later run does not measure its daily
    // loss from an old balance.
    if (!read.enabled) {
        _daily_start_balance = std::nullopt;
        _daily_start_date = std::nullopt;
        _keep_fund_band_everywhere();
        return std::nullopt;
    }
    if (!read.limits) return std::nullopt;
    // Copied, so that a refill of the member during the calls below cannot change the limits being
    // judged.
    const detail::FundLimits limits = *read.limits;

    // The start is read again only when its text changed: the check runs on every replay step.
    const std::optional<QString> created = read.created;
    detail::FundClosedProfitTally& tally = _fund_closed_tally;
    const bool known = tally.valid && tally.start_text_known && tally.start_text == created;
    const ChallengeStart start = known ? tally.start : ChallengeStart::from_text(created);
    std::optional<QString> breach = _check_fund_challenge_realtime(limits, start);
    // The text is remembered only once the tally has been built for the start it gave. An
    // unreadable text is remembered too, as an unset start, so it is not parsed and logged again
    // on each step while the tally lasts.
    if (!known && tally.valid && tally.start == start) {
        tally.start_text_known = true;
        tally.start_text = created;
    }
    return breach;
}

std::optional<QString> TradingSystem::_check_fund_challenge_realtime(const detail::FundLimits& limits,
                                                                     const ChallengeStart& start) {
    const double capital = limits.initial_capital;
    // The capital divides the used share of the maximum loss, so 0 or less ends the check before
    // any sum is made.
    if (capital <= 0) return std::nullopt;

    const double closed_profit = _fund_closed_profit_now(start);
    const double floating_profit = detail::floating_profit(*this);
    const double equity = capital + closed_profit + floating_profit;

    const DateTime now = replay_time(*app);
    // Comes before the verdict, because the daily loss has to be measured against the start of the
    // replay day that `now` falls in.
    _roll_fund_day_start(capital, equity, now.date());

    const std::optional<QString> reason =
        detail::fund_breach(limits, _daily_start_balance.value_or(0.0), equity);
    if (!reason) {
        _keep_fund_band(limits, equity, now);
        return std::nullopt;
    }

    try {
        // Closing needs both quotes. Without them the positions stay open, and the breach is still
        // reported.
        if (_latest_bid && _latest_ask)
            _fund_close_all_positions(*_latest_bid, *_latest_ask, now, detail::fund_key(FUND_VIOLATION_CLOSE_REASON) + *reason);
    } catch (...) {
        // The failure is handed on whatever the liquidation did.
        log_caught_failure("TradingSystem::_check_fund_challenge_realtime");
    }
    return reason;
}

TradingSystem::ProfitQuoteBasis TradingSystem::profit_quote_basis() const {
    ProfitQuoteBasis basis;
    basis.contract_size = _config ? _config->contract_size : DEFAULT_CONTRACT_SIZE;
    // As calculate_unrealized_profit converts: one rate for every row.
    const QString quote = _get_base_quote(_symbol.toUpper()).second;
    // The symbol was put in upper case first, so a symbol stored in lower case still matches here.
    // A quote currency of USD needs no conversion and keeps the rate the basis starts with.
    if (quote != QLatin1StringView("USD")) {
        basis.rate = _get_fx_rate(QStringLiteral("USD"), quote);
        basis.from_mid = trailing_quote_value().from_mid;
    }
    return basis;
}

// For the cases whose answer depends on neither price nor replay time. The seal still records the
// host and the settings revision the answer was based on.
void TradingSystem::_keep_fund_band_everywhere() {
    detail::FundQuietBand band;
    band.bid_floor = -std::numeric_limits<double>::infinity();
    band.ask_ceiling = std::numeric_limits<double>::infinity();
    band.day_begin_micros = std::numeric_limits<int64_t>::min();
    band.day_end_micros = std::numeric_limits<int64_t>::max();
    band.everywhere = true;
    _seal_fund_band(band);
}

void TradingSystem::_keep_fund_band(const detail::FundLimits& limits, double equity, DateTime now) {
    if (!_latest_bid || !_latest_ask) return;
    // A rate that follows the live quote makes the positions' value bend with it: no band then.
    const ProfitQuoteBasis basis = profit_quote_basis();
    // The rate is a divisor below, and the negated comparison also turns away NaN.
    if (basis.from_mid || !(basis.rate > 0) || !std::isfinite(basis.contract_size)) return;
    const double contract_size = basis.contract_size, rate = basis.rate;
    double per_bid = 0.0, per_ask = 0.0;  // USD lost per unit the bid falls, the ask rises
    size_t valued = 0;
    // The selection has to cover the positions the valuation counts: one left out here would lose
    // money without narrowing the band.
    for (const PositionRecord& pos : _positions) {
        if (pos.status.value_or(QString()) != QLatin1StringView("open") || !pos.open_price || !pos.lot_size) continue;
        // Half a lot with a contract size of 100 and a rate of 1 loses 50 USD per unit of price.
        // Buys lose as the bid falls, and a position of another type loses as the ask rises.
        const double per_unit = std::fabs(*pos.lot_size * contract_size / rate);
        if (!std::isfinite(per_unit)) return;
        (pos.type.value_or(QString()) == QLatin1StringView("buy") ? per_bid : per_ask) += per_unit;
        ++valued;
    }
    const std::optional<detail::FundQuoteBounds> bounds = detail::fund_quote_bounds(
        limits, _daily_start_balance.value_or(0.0), equity, per_bid, per_ask, valued, *_latest_bid, *_latest_ask);
    if (!bounds) return;
    detail::FundQuietBand band;
    band.bid_floor = bounds->bid_floor;
    band.ask_ceiling = bounds->ask_ceiling;
    // The band covers only the replay day of `now`, from midnight to midnight, since a new date
    // can bring a new day start and with it another floor.
    const DateTime day_begin = DateTime::from_qdate(now.date());
    band.day_begin_micros = day_begin.micros();
    band.day_end_micros = day_begin.micros() + MICROS_PER_DAY;
    _seal_fund_band(band);
}

void TradingSystem::_seal_fund_band(detail::FundQuietBand& band) {
    band.host = app;
    if (app) {
        // The slot's address is kept beside the settings pointer found in it, so that an exchange
        // of the settings object shows as a difference between the two.
        _fund_settings_slot = app->config_slot();
        band.settings = *_fund_settings_slot;
    } else {
        _fund_settings_slot = &NO_SETTINGS;
        band.settings = nullptr;
    }
    band.settings_revision = band.settings ? band.settings->revision() : 0;
    band.history_size = _trade_history.size();
    band.history_revision = _trade_history_revision;
    band.valid = true;
    _fund_band = band;
}

// Adds up only what is new: after 200 counted records and a history of 203, three are looked at.
// This holds while the history revision, the start and the last counted record are unchanged and
// the history has not become shorter; otherwise the sum starts again from the first record.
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
    // Records that were passed over count as seen too, so they are not tested again. The last
    // record is remembered whether or not it belongs to the challenge. An empty history has none,
    // which is why a count of 0 skips that comparison above.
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
    // Runs inside a check that already holds its verdict, so the closing is asked to suppress a
    // violation of its own. The breach text travels as the close reason and no note is given.
    return close_all_positions(bid, ask, close_time, /*force_zero=*/false, /*note=*/std::nullopt,
                               /*suppress_violation=*/true, /*defer_violation_reset=*/false,
                               /*protect_zero=*/false, close_reason);
}

}  // namespace tessaro
