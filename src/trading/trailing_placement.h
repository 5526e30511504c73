#pragma once
// Where switching a position's trailing stop on places its first stop: the trailing distance, in
// USD for the whole lot, from the open price; and where the exit check's next step moves it, from
// the extreme the position keeps. The engine places and moves it so, and every check of a trailing
// distance (the trailing dialog, the order form, the pending-order dialogs, the custom strategy)
// asks the same placement and move, so the stop it checks against the quote is the stop the
// engine would leave standing.

#include <optional>

namespace tessaro {

struct PositionRecord;
class TradingSystem;

struct TrailingPlacement {
    double open_price = 0.0;
    bool buy = false;
    // USD per unit of price for the whole lot: lot × contract size, the quote currency not
    // converted. 0: a distance has no price, and the exit check places the stop on its first step.
    double usd_per_price = 0.0;
    int price_decimals = 2;

    // The first stop at `distance_usd`, rounded to the price decimals; none without a price.
    std::optional<double> first_stop(double distance_usd) const;
    // The distance whose first stop stands at `price`.
    double distance_to(double price) const;
};

// The placement of `position`'s first stop on `engine`; throws tessaro::Error for a record
// without open price.
TrailingPlacement trailing_placement(const TradingSystem& engine, const PositionRecord& position);

// The exit check's move of a trailing stop, as every replay step works it out: the price distance
// of `distance_usd` for the whole lot (`lot` lots of `contract_size`, `usd_per_quote` USD for a unit
// of the quote currency; 0 where any of them gives no distance), the USD amount of a price distance
// the same way, and the stop that distance below `extreme` (`below`: a buy's) or above it, rounded
// to `decimals`.
double trailing_move_distance(double distance_usd, double lot, double contract_size, double usd_per_quote);
double trailing_move_amount(double price_distance, double lot, double contract_size, double usd_per_quote);
double trailing_move_stop(double extreme, double distance_usd, double lot, double contract_size, double usd_per_quote,
                          int decimals, bool below);

// What the exit check's next step leaves as a position's stop once its trailing stop is switched
// on at a distance (TradingSystem::next_trailing_stop): the first stop the switch places from the
// open price, then the step's move from the extreme the position keeps and the quote, which takes
// its place where it is better for the position. That stop is the one the step then tests.
struct NextTrailingStop {
    std::optional<double> stop;  // none: no stop stands (the distance has no price, and none stood)
    bool moved = false;          // the step's move placed it (else the first stop stands)
    bool buy = false;
    double open_price = 0.0;
    double extreme = 0.0;  // the highest bid (a buy) or lowest ask (a sell) the move measures from
    double quote = 0.0;    // the quote the stop is tested at: a buy's bid, a sell's ask
    // The distance in USD past which the first stop and the move both stand on the quote's side.
    double needed_distance_usd = 0.0;
};

}  // namespace tessaro
