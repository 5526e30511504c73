#pragma once
// What the level's referee asks of the program around it: whether the replay still waits for
// its start point, and the master chart's price for a liquidation (the training switch and the
// profile are the level owner's, which the referee holds). The window answers; tests and tools
// take the neutral twin.

#include "support/datetime.h"

#include <optional>

namespace tessaro {

// The price and time every open position is liquidated at: the master chart's close at its
// replay point.
struct LiquidationQuote {
    double price = 0.0;
    std::optional<DateTime> time;
};

class LevelRefereeHost {
public:
    virtual ~LevelRefereeHost() = default;
    // True while the replay's start point is not yet committed: no close counts then.
    virtual bool waiting_for_start() const = 0;
    // Absent when the master chart has no price at its replay point.
    virtual std::optional<LiquidationQuote> liquidation_quote() const = 0;
};

// Nothing awaited, no price.
class NullLevelRefereeHost : public LevelRefereeHost {
public:
    bool waiting_for_start() const override { return false; }
    std::optional<LiquidationQuote> liquidation_quote() const override { return std::nullopt; }
};

}  // namespace tessaro
