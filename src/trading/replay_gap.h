#pragma once
// The look ahead of a move of the replay forward: the open positions' stops, targets and trailing
// stops and the pending orders' triggers, tested tick after tick as the replay step tests them,
// over ticks the move would pass without replaying them. The first tick at which one of those
// tests would act is what the move would jump over: a stop then booked at the later quote the
// move lands on, or a pending order never filled at its price.

#include "support/datetime.h"
#include "trading/stop_out_watch.h"

#include <QDate>
#include <QString>

#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tessaro {

class TradingSystem;

// An open position as the exit check tests it at each tick (trading_stops.cpp).
struct GapPosition {
    QString type;  // "buy"; any other type is tested as a sell, as the check does
    std::optional<double> lot;
    std::optional<DateTime> open_time;
    std::optional<double> stop_loss;
    std::optional<double> take_profit;
    // The trailing stop, when switched on: its distance in USD for the whole lot, the lot its move
    // is priced for, the extreme it follows (the stored one, else the open price) and the basis its
    // moves are worked out on.
    bool trailing = false;
    double trailing_distance_usd = 0.0;
    double trailing_lot = 1.0;
    double extreme = 0.0;
    double contract_size = 0.0;
    double usd_per_quote = 0.0;
    // A pair quoted against USD itself converts at the inverse of each tick's mid price instead.
    bool usd_per_quote_from_mid = false;
    int decimals = 0;
    // A buy the T+2 rule holds is not tested before this time.
    std::optional<DateTime> held_until;

    bool buy() const { return type == QLatin1String("buy"); }
    bool operator==(const GapPosition&) const = default;
};

// A pending order as the trigger pass tests it: reached by the bid at or below its price, or by
// the ask at or above it (a stop-limit order by its stop price).
struct GapOrder {
    QString type;
    std::optional<double> lot;
    std::optional<DateTime> placed;
    double price = 0.0;
    bool on_bid = false;
    bool operator==(const GapOrder&) const = default;
};

// An open position as the stop-out's and the challenge's valuations count it.
struct GapHolding {
    bool buy = false;
    double open_price = 0.0;
    double lot = 0.0;
    bool operator==(const GapHolding&) const = default;
};

// The stop-out as the step judges it, valued at each tick as the account bar values the open
// positions it counts: the balance, with each position's profit worked out and rounded as the
// engine's valuation does, summed in the account's order.
struct GapStopOut {
    using Leg = GapHolding;
    double balance = 0.0;
    double floor = 0.0;
    std::vector<Leg> legs;
    double contract_size = 0.0;
    bool convert = false;  // the symbol is quoted in another currency than USD
    double rate = 1.0;     // units of the quote currency to the USD, unless it is the mid price
    bool rate_from_mid = false;

    double equity(double bid, double ask) const;
    bool reached(double bid, double ask) const {
        const double e = equity(bid, ask);
        return !legs.empty() && std::isfinite(e) && e <= floor;
    }
    bool operator==(const GapStopOut&) const = default;
};

// A running fund challenge as its real-time check values it at each tick: the capital and the
// closed profit of its trades, its two limits, the day start and its replay day (rolled at the
// first tick of another day to the equity there, as the check rolls it), and what each open
// position is worth at a quote.
struct GapChallenge {
    using Holding = GapHolding;
    double capital = 0.0;
    double closed_profit = 0.0;
    double max_loss_pct = 0.0;
    double daily_loss_pct = 0.0;
    std::optional<double> day_start;
    std::optional<QDate> day;
    bool new_session = false;
    double contract_size = 0.0;
    double rate = 1.0;  // units of the quote currency per USD
    bool rate_from_mid = false;
    std::vector<Holding> holdings;
    bool operator==(const GapChallenge&) const = default;
};

struct GapWatch {
    std::vector<GapPosition> positions;  // in the account's order
    std::vector<GapOrder> orders;        // in the list's order
    std::optional<GapStopOut> stop_out;  // none: no stop-out could act
    std::optional<GapChallenge> challenge;
    bool empty() const { return positions.empty() && orders.empty(); }
    bool operator==(const GapWatch&) const = default;
};

// The time of a tick held in nanoseconds, to the microsecond below it (as the step reads it).
DateTime gap_tick_time(int64_t ns);

// The open positions of `engine` as its exit check would test them now (the T+2 switch read from
// the settings, the trailing basis in force).
std::vector<GapPosition> gap_positions(TradingSystem& engine);
// The fund challenge as the engine's real-time check would judge it now; none while no challenge
// runs (or its check stands still: no window, unreadable limits, an outcome being resolved).
std::optional<GapChallenge> gap_challenge(TradingSystem& engine);

enum class GapLevel { StopLoss, TakeProfit, TrailingMove, Trigger, StopOut, ChallengeLimit };

// The first tick at which a test would act, and what it would act on.
struct GapCrossing {
    bool position = true;  // else a pending order (or the stop-out, which names no position)
    size_t index = 0;      // into the watch's positions or orders
    GapLevel level = GapLevel::StopLoss;
    // The level reached: the stop, the target, the trigger price; for a trailing move the stop
    // it leaves (none when none stood) and the stop it moves to.
    std::optional<double> price;
    std::optional<double> moved_to;
    DateTime time;
    double bid = 0.0;
    double ask = 0.0;
    // A challenge limit broken: the check's reason ("Daily Loss (5.02% > 5.0%)").
    QString reason;
    bool operator==(const GapCrossing&) const = default;
};

// The tests run over ticks in time order, fed in pieces: the extreme each trailing stop follows is
// kept from one piece to the next, as the step keeps it from one tick to the next. Most ticks lie
// inside the band in which no test acts, which costs four comparisons a tick.
class GapScan {
public:
    explicit GapScan(GapWatch watch);

    // Ticks of parallel arrays (times in nanoseconds, NOT_A_TIME where a tick has none and is
    // passed by, as the step passes it), in order: the first at which a test acts; none when
    // none does.
    std::optional<GapCrossing> run(std::span<const int64_t> times_ns, std::span<const double> bids,
                                   std::span<const double> asks);

    const GapWatch& watch() const { return _watch; }

private:
    std::optional<GapCrossing> _test(int64_t time_ns, double bid, double ask);
    // The challenge's test at a tick: its reason when a limit breaks; else the band of quotes and
    // the day's end inside which it holds.
    std::optional<QString> _challenge_test(DateTime time, double bid, double ask);
    void _band_again();
    void _stop_out_band_at(double bid, double ask);

    GapWatch _watch;
    StopOutBand _stop_out_band;
    double _bid_low = 0.0;
    double _bid_high = 0.0;
    double _ask_low = 0.0;
    double _ask_high = 0.0;
    // The challenge's band, kept apart from the levels' (worked out at the last tick tested).
    double _challenge_bid_floor = 0.0;
    double _challenge_ask_ceiling = 0.0;
    int64_t _day_end_ns = 0;
};

}  // namespace tessaro
