#pragma once
// The quotes an order is priced at: each side from the first source that has a usable price
// (the master chart's synchronised pair, the chart's own fields, the tick at the replay time,
// the engine's latest quotes), and the lot-limit arithmetic the order dialog repeats every tick.

#include "data/tick_arrays.h"
#include "support/datetime.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace tessaro {

class TradingDesk;
class TradingSystem;

struct QuotePair {
    std::optional<double> bid;
    std::optional<double> ask;
};

// A finite price above 0, else none.
std::optional<double> usable_price(std::optional<double> value);

// The row of the last tick at or before `anchor_ns`, clamped to the frame (a time before the
// first tick gives row 0, one after the last the last row); none for an empty array.
std::optional<int64_t> tick_row_at(const TimeArray& times, int64_t anchor_ns);

// Where the quotes come from, in the order they are asked; each source is read only while a
// side is still missing.
struct QuoteSources {
    std::function<QuotePair()> master;                  // may throw: ignored
    std::optional<double> chart_bid;                    // the chart's last close
    std::optional<double> chart_ask;                    // the chart's current ask
    std::function<TickArraysPtr()> ticks;               // the replay's tick arrays
    std::optional<DateTime> replay_time;
    std::optional<double> latest_bid;                   // the engine's latest quotes
    std::optional<double> latest_ask;
};

QuotePair resolve_order_quotes(const QuoteSources& sources);

// The largest lot a new order of `order_type` may add under the hedged margin rule: (raw,
// floored to the lot step and rounded to `lot_decimals`). An open position of the other side
// of the same symbol raises the limit, since the new order offsets it first.
std::pair<double, double> margin_lot_limits(TradingDesk& desk, const QString& order_type, double price,
                                            double available, double contract_size, double leverage,
                                            double lot_step, int lot_decimals);

// Half-to-even rounding of `value / step` to whole steps, back in lots at `decimals` places.
double round_lot_to_step(double value, double step, int decimals);

}  // namespace tessaro
