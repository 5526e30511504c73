#pragma once
// Which side of the quote a position's stop-loss or take-profit must stand on: a level the market
// has already crossed would close the position at the next tick, for a loss or gain the trader
// never set. The sides are those of the exit check: a buy is stopped at the bid, a sell at the ask.
// Every way of setting a level (the editor, the order form, a drag on the chart, a trailing stop)
// asks this one check.

#include <QString>

#include <optional>

namespace tessaro {

// Why `price` cannot stand as the stop-loss (`take_profit` false) or take-profit of a buy (`buy`)
// or a sell at these quotes, untranslated; empty when it can. A missing or non-positive quote
// checks no side.
QString level_refusal(double price, bool take_profit, bool buy, const std::optional<double>& bid,
                      const std::optional<double>& ask);
// The same rule told of an order still to fill, whose quote is the one at its fill, untranslated.
QString level_rule_at_fill(bool take_profit, bool buy);

}  // namespace tessaro
