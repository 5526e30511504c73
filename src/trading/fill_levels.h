#pragma once
// What an order's own fill finds of the levels it carries. The fill meets a quote (the market's at
// that moment, or for a pending order the quote it waits for), opens at a price its slippage may
// carry up to the ceiling of that moment, books the stop-loss and take-profit rounded as the
// booking keeps them, and switches its trailing stop on, which the next step then moves from the
// open price. A level that quote has crossed would close the position at once, for a loss or gain
// the trader never set: the order form, the pending-order dialogs and the custom strategy ask this
// before anything is placed, with the side rule of level_sides.h.

#include "support/datetime.h"
#include "trading/slippage.h"
#include "trading/trailing_placement.h"

#include <QString>

#include <optional>

namespace tessaro {

class CurrencyConverter;
class TradingSystem;

// The slippage request of the engine's market fill of a `side` order quoted at `price`, as order
// placement fills it (the asset's volatility, news and time zone; the replay time `time`).
SlippageRequest market_fill_request(const TradingSystem& engine, const QString& side, double price, double lot,
                                    const std::optional<DateTime>& time, std::optional<double> limit_price = {});
// The largest share of the price a market fill at `time` may slip on the engine's asset; without a
// time (a pending order's fill, whose time is not known yet), the largest of any time (MAX_CAP).
double fill_slip_ceiling(const TradingSystem& engine, const std::optional<DateTime>& time);
// A stop-loss or take-profit as the booking keeps it: rounded to the price decimals; none for none
// and for 0.
std::optional<double> booked_level(const TradingSystem& engine, const std::optional<double>& price);

// The decimals prices are told with at a tick size (0.01 -> 2, 0.00001 -> 5, 1 -> 0; 2 for a tick
// that is no size).
int tick_size_decimals(double tick_size);
// The decimals of the engine's asset's tick size: those its prices are told with.
int price_text_decimals(const TradingSystem& engine);

// An order as its fill meets it.
struct OrderAtFill {
    bool buy = true;
    // The quote the open position's levels are tested at (a buy's at the bid, a sell's at the ask).
    double bid = 0.0;
    double ask = 0.0;
    // The price the fill is quoted at; none: a buy's ask, a sell's bid.
    std::optional<double> fill_quote;
    // A limit order's price: its fill never slips past it.
    std::optional<double> limit_price;
    double lot = 0.0;
    std::optional<double> stop_loss;
    std::optional<double> take_profit;
    // The trailing distance in USD for the whole lot; 0 without a trailing stop.
    double trailing_distance_usd = 0.0;
    // The largest share of the price the fill may slip (fill_slip_ceiling).
    double slip_ceiling = 0.0;
};

enum class FillLevel { StopLoss, TakeProfit, TrailingStop };

// A level the fill would find crossed.
struct CrossedAtFill {
    FillLevel level = FillLevel::StopLoss;
    double price = 0.0;   // the level as booked, or the trailing stop the next step leaves
    QString refusal;      // the side rule's text (level_refusal), untranslated
    double open_price = 0.0;  // where the fill opens at its largest slippage against the trader
    // The quote the levels were tested at: the order's, held at the price decimals.
    double bid = 0.0;
    double ask = 0.0;
    NextTrailingStop trailing;  // a trailing stop's placement and move
};

// The first level of `order` its own fill would find crossed: the stop (the trailing stop the next
// step leaves when the order trails, which replaces its stop-loss, else the stop-loss booked), then
// the take-profit; none when every level stands. The order's bid and ask are held at the price
// decimals, as booked_level holds the levels, before they are compared; a level on the quote is
// crossed. A level at or below 0 is none the exit check meets. Throws tessaro::Error where the
// engine's placement would (no price at all).
std::optional<CrossedAtFill> level_crossed_at_fill(const TradingSystem& engine, const OrderAtFill& order);
// The name a refusal gives a crossed level ("Stop Loss", "Take Profit", "Trailing SL").
const char* fill_level_name(FillLevel level);

// Where a trailing stop past its quote would stand (`where`), translated: from the open price the
// fill's largest slippage gives (`after_fill`), else from the extreme the position keeps where the
// step's move places it, or from the open price where the first stop stands; and the distance it
// needs at this lot in `converter`'s money (`needed`). Prices with `decimals`.
struct TrailingCrossingText {
    QString where;
    QString needed;
    // Both, a line each.
    QString lines() const { return where + QLatin1Char('\n') + needed; }
};
TrailingCrossingText trailing_crossing_text(const NextTrailingStop& next, bool after_fill, int decimals,
                                            const CurrencyConverter& converter);

}  // namespace tessaro
