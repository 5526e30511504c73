#pragma once
// Where switching a position's trailing stop on places its first stop: the trailing distance, in
// USD for the whole lot, from the open price. The engine places it so, and the dialog that
// switches trailing on asks the same placement before it applies, so the stop it checks against
// the quote is the stop the engine would place.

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

}  // namespace tessaro
