// The look ahead of a forward move of the replay: the exit check's and the trigger pass's tests
// over ticks not yet replayed, with the band of quotes inside which none of them acts.

#include "trading/replay_gap.h"

#include "platform/base/core_log.h"
#include "support/clock.h"
#include "trading/challenge_referee.h"
#include "trading/constants.h"
#include "trading/fund_challenge_p.h"
#include "trading/level_close_listener.h"
#include "trading/rounding.h"
#include "trading/trading_system.h"
#include "trading/trailing_placement.h"

#include <cmath>
#include <limits>

namespace tessaro {

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr int64_t NANOS_PER_MICRO = 1000;
constexpr int MONEY_DECIMALS = 2;
constexpr int64_t NO_TIME = std::numeric_limits<int64_t>::min();  // a tick without a time, as the arrays hold it

// std::max and std::min keep the first argument against a NaN: a level that is no number bounds
// nothing, as no quote reaches it.
void raise(double& low, double level) { low = std::max(low, level); }
void lower(double& high, double level) { high = std::min(high, level); }

// The USD value of a unit of the quote currency at a tick, as the engine's conversion reads it.
double usd_per_quote(const GapPosition& p, double bid, double ask) {
    if (!p.usd_per_quote_from_mid) return p.usd_per_quote;
    const double mid = (bid + ask) / 2;
    return mid > 0 ? 1.0 / mid : 1.0;
}

// The stop a trailing move from `extreme` leaves at a tick, and whether it betters the stop standing.
double moved_stop(const GapPosition& p, double extreme, double bid, double ask) {
    return trailing_move_stop(extreme, p.trailing_distance_usd, p.trailing_lot, p.contract_size,
                              usd_per_quote(p, bid, ask), p.decimals, p.buy());
}
bool betters(const GapPosition& p, double stop) {
    return !p.stop_loss || (p.buy() ? stop > *p.stop_loss : stop < *p.stop_loss);
}

}  // namespace

DateTime gap_tick_time(int64_t ns) {
    return DateTime::from_micros(ns / NANOS_PER_MICRO - (ns % NANOS_PER_MICRO < 0 ? 1 : 0));
}

std::vector<GapPosition> gap_positions(TradingSystem& engine) {
    std::vector<GapPosition> out;
    const bool tplus2 = engine._tplus2_mode();
    const double contract_size = engine.config() ? engine.config()->contract_size : DEFAULT_CONTRACT_SIZE;
    std::optional<TradingSystem::TrailingQuoteValue> quote_value;
    for (const PositionRecord& pos : engine.positions()) {
        // The check passes by a slot that is not open; one without a type ends its pass.
        if (!pos.status || *pos.status != QLatin1String("open") || !pos.type) continue;
        GapPosition p;
        p.type = *pos.type;
        p.lot = pos.lot_size;
        p.open_time = pos.open_time;
        p.stop_loss = pos.stop_loss;
        p.take_profit = pos.take_profit;
        if (pos.trailing_sl_enabled.value_or(false) && pos.trailing_distance.value_or(0.0) > 0 && pos.open_price) {
            if (!quote_value) quote_value = engine.trailing_quote_value();
            p.trailing = true;
            p.trailing_distance_usd = *pos.trailing_distance;
            p.trailing_lot = pos.lot_size.value_or(1.0);
            const AddedKey<double>& stored = p.buy() ? pos.highest_since_open : pos.lowest_since_open;
            p.extreme = stored ? *stored : *pos.open_price;
            p.contract_size = contract_size;
            p.usd_per_quote = quote_value->now;
            p.usd_per_quote_from_mid = quote_value->from_mid;
            p.decimals = engine.price_decimals();
        }
        if (tplus2 && p.buy())
            p.held_until = TradingSystem::_add_trading_days(pos.open_time ? *pos.open_time : program_clock().now(),
                                                            TPLUS2_SETTLEMENT_DAYS);
        out.push_back(std::move(p));
    }
    return out;
}

double GapStopOut::equity(double bid, double ask) const {
    constexpr int MONEY_DECIMALS = 2;
    const double r = rate_from_mid ? (bid + ask) / 2 : rate;
    double open = 0.0;
    for (const Leg& leg : legs) {
        const double raw = (leg.buy ? bid - leg.open_price : leg.open_price - ask) * leg.lot * contract_size;
        open += round_half_even(convert && r > 0 ? raw / r : raw, MONEY_DECIMALS);
    }
    return balance + open;
}

std::optional<GapChallenge> gap_challenge(TradingSystem& engine) {
    const TradingHost* app = engine.app;
    const ini::IniFile* settings = app ? app->config() : nullptr;
    if (!settings) return std::nullopt;
    const detail::FundCheckRead* read_now = nullptr;
    try {
        read_now = &engine._fund_check_read(*settings);
    } catch (const std::exception&) {
        // An `enabled` that is no boolean word: the step's check cannot judge the challenge either
        // (it reports that at every step), so the look has no limits to watch.
        log_caught_failure("gap_challenge");
        return std::nullopt;
    }
    const detail::FundCheckRead& read = *read_now;
    if (!read.section || !read.enabled || !read.limits || read.limits->initial_capital <= 0) return std::nullopt;
    if ((engine.level_listener && engine.level_listener->suppress_violation_check()) ||
        (engine.challenge_referee() && engine.challenge_referee()->resolving()))
        return std::nullopt;
    GapChallenge c;
    c.capital = read.limits->initial_capital;
    c.max_loss_pct = read.limits->max_loss_pct;
    c.daily_loss_pct = read.limits->daily_loss_pct;
    c.closed_profit = engine._fund_closed_profit_now(ChallengeStart::from_text(read.created));
    c.day_start = engine.daily_start_balance().value();
    c.day = engine.daily_start_date().value();
    c.new_session = engine.is_new_fund_session();
    const TradingSystem::ProfitQuoteBasis basis = engine.profit_quote_basis();
    c.contract_size = basis.contract_size;
    c.rate = basis.rate;
    c.rate_from_mid = basis.from_mid;
    for (const PositionRecord& pos : engine.positions())
        if (pos.status.value_or(QString()) == QLatin1String("open") && pos.open_price && pos.lot_size)
            c.holdings.push_back({pos.type.value_or(QString()) == QLatin1String("buy"), *pos.open_price, *pos.lot_size});
    return c;
}

GapScan::GapScan(GapWatch watch) : _watch(std::move(watch)) {
    // The challenge is first tested at the first tick, where its band is worked out.
    _challenge_bid_floor = _watch.challenge ? INF : -INF;
    _challenge_ask_ceiling = INF;
    _day_end_ns = std::numeric_limits<int64_t>::max();
    _band_again();
}

// The quotes inside which no test acts: a buy's bid above its stop and below its target and its
// trailing extreme's next value, a sell's ask the other way round, and every trigger unreached.
void GapScan::_band_again() {
    _bid_low = -INF;
    _bid_high = INF;
    _ask_low = -INF;
    _ask_high = INF;
    // A buy the T+2 rule holds bounds the band too: a quote past its levels is looked at, and the
    // test passes it by until its release.
    for (const GapPosition& p : _watch.positions) {
        const bool buy = p.buy();
        double& low = buy ? _bid_low : _ask_low;
        double& high = buy ? _bid_high : _ask_high;
        if (buy) {
            if (p.stop_loss) raise(low, *p.stop_loss);
            if (p.take_profit) lower(high, *p.take_profit);
        } else {
            if (p.stop_loss) lower(high, *p.stop_loss);
            if (p.take_profit) raise(low, *p.take_profit);
        }
        if (p.trailing) {
            // The extreme moves past its value only, and the stop with it; but a stop the move
            // from the extreme as it stands would better (none at all, or one moved back by hand)
            // moves at the first test, and a move priced at each tick's mid may come at any tick.
            if (p.usd_per_quote_from_mid || betters(p, moved_stop(p, p.extreme, 0.0, 0.0)))
                low = INF;
            else if (buy)
                lower(high, std::nextafter(p.extreme, INF));
            else
                raise(low, std::nextafter(p.extreme, -INF));
        }
    }
    for (const GapOrder& o : _watch.orders) {
        if (o.on_bid)
            raise(_bid_low, o.price);
        else
            lower(_ask_high, o.price);
    }
    raise(_bid_low, _challenge_bid_floor);
    lower(_ask_high, _challenge_ask_ceiling);
    if (_watch.stop_out) {
        // No band (no room above the floor, or none found): every tick is valued.
        if (!_stop_out_band.valid) {
            _bid_low = INF;
            return;
        }
        raise(_bid_low, _stop_out_band.bid_floor);
        lower(_ask_high, _stop_out_band.ask_ceiling);
    }
}

// The stop-out's band around a tick's quote, worked out as the step's desk works it out.
void GapScan::_stop_out_band_at(double bid, double ask) {
    const GapStopOut& s = *_watch.stop_out;
    _stop_out_band = stop_out_band(bid, ask, s.floor, [&s](double b, double a) { return s.equity(b, a); });
}

std::optional<QString> GapScan::_challenge_test(DateTime time, double bid, double ask) {
    GapChallenge& c = *_watch.challenge;
    const double rate = c.rate_from_mid ? (bid + ask) / 2 : c.rate;
    double equity = c.capital + c.closed_profit;
    double per_bid = 0.0, per_ask = 0.0;
    for (const GapChallenge::Holding& h : c.holdings) {
        // As the engine values an open position: the move on the lot, converted, to the cent.
        const double raw = (h.buy ? bid - h.open_price : h.open_price - ask) * h.lot * c.contract_size;
        equity += round_half_even(rate > 0 ? raw / rate : raw, MONEY_DECIMALS);
        (h.buy ? per_bid : per_ask) += std::fabs(h.lot * c.contract_size / rate);
    }
    // The check's day start roll: the capital for a new session or a missing day start, the
    // equity at the first tick of another day.
    const QDate day = time.date();
    if (c.new_session || !c.day_start) {
        c.day_start = c.capital;
        c.new_session = false;
    } else if (!c.day || *c.day != day) {
        c.day_start = equity;
    }
    c.day = day;
    const detail::FundLimits limits{c.capital, c.max_loss_pct, c.daily_loss_pct};
    if (std::optional<QString> reason = detail::fund_breach(limits, *c.day_start, equity)) return reason;
    const std::optional<detail::FundQuoteBounds> bounds =
        c.rate_from_mid || !(rate > 0)
            ? std::nullopt
            : detail::fund_quote_bounds(limits, *c.day_start, equity, per_bid, per_ask, c.holdings.size(), bid, ask);
    _challenge_bid_floor = bounds ? bounds->bid_floor : INF;
    _challenge_ask_ceiling = bounds ? bounds->ask_ceiling : INF;
    const int64_t day_end_micros = DateTime::from_qdate(day).micros() + MICROS_PER_DAY;
    _day_end_ns = day_end_micros > std::numeric_limits<int64_t>::max() / NANOS_PER_MICRO
                      ? std::numeric_limits<int64_t>::max()
                      : day_end_micros * NANOS_PER_MICRO;
    return std::nullopt;
}

std::optional<GapCrossing> GapScan::run(std::span<const int64_t> times_ns, std::span<const double> bids,
                                        std::span<const double> asks) {
    const size_t n = std::min({times_ns.size(), bids.size(), asks.size()});
    for (size_t k = 0; k < n; ++k) {
        const int64_t t = times_ns[k];
        if (t == NO_TIME) continue;
        const double bid = bids[k], ask = asks[k];
        if (_bid_low < bid && bid < _bid_high && _ask_low < ask && ask < _ask_high && t < _day_end_ns) [[likely]]
            continue;
        if (std::optional<GapCrossing> found = _test(t, bid, ask)) return found;
    }
    return std::nullopt;
}

// One tick through the tests in the order of the step: the positions from the last one down, each
// by its trailing move, its target and its stop; then the pending orders in their order.
std::optional<GapCrossing> GapScan::_test(int64_t time_ns, double bid, double ask) {
    const DateTime time = gap_tick_time(time_ns);
    const auto crossing = [&](bool position, size_t index, GapLevel level, std::optional<double> price) {
        return GapCrossing{position, index, level, price, std::nullopt, time, bid, ask, QString()};
    };
    for (size_t i = _watch.positions.size(); i-- > 0;) {
        GapPosition& p = _watch.positions[i];
        if (p.held_until && time < *p.held_until) continue;
        const bool buy = p.buy();
        const double price = buy ? bid : ask;
        if (p.trailing) {
            const double extreme =
                buy ? (price > p.extreme ? price : p.extreme) : (price < p.extreme ? price : p.extreme);
            const double stop = moved_stop(p, extreme, bid, ask);
            if (betters(p, stop)) {
                GapCrossing moved = crossing(true, i, GapLevel::TrailingMove, p.stop_loss);
                moved.moved_to = stop;
                return moved;
            }
            p.extreme = extreme;
        }
        if (p.take_profit && (buy ? price >= *p.take_profit : price <= *p.take_profit))
            return crossing(true, i, GapLevel::TakeProfit, p.take_profit);
        if (p.stop_loss && (buy ? price <= *p.stop_loss : price >= *p.stop_loss))
            return crossing(true, i, GapLevel::StopLoss, p.stop_loss);
    }
    for (size_t j = 0; j < _watch.orders.size(); ++j) {
        const GapOrder& o = _watch.orders[j];
        if (o.on_bid ? bid <= o.price : ask >= o.price) return crossing(false, j, GapLevel::Trigger, o.price);
    }
    // The step judges the stop-out after its exits and its pending orders, outside its band only.
    if (_watch.stop_out && !_stop_out_band.quiet(bid, ask)) {
        if (_watch.stop_out->reached(bid, ask)) return crossing(false, 0, GapLevel::StopOut, std::nullopt);
        _stop_out_band_at(bid, ask);
    }
    // Last, as the step runs the challenge's check after the stops and the pending orders.
    if (_watch.challenge)
        if (std::optional<QString> reason = _challenge_test(time, bid, ask)) {
            GapCrossing broken = crossing(false, 0, GapLevel::ChallengeLimit, std::nullopt);
            broken.reason = std::move(*reason);
            return broken;
        }
    // Nothing acted: the extremes may have moved.
    _band_again();
    return std::nullopt;
}

}  // namespace tessaro
