#pragma once
// The account's stop-out as the replay meets it, tick by tick: the host that values the account
// by the account bar's own figures, the band of quotes inside which the account surely stands
// above its floor, and what a stop-out booked at a tick leaves for its report.

#include "support/datetime.h"

#include <cstddef>
#include <functional>
#include <optional>

namespace tessaro {

inline constexpr const char* STOP_OUT_CLOSE_REASON = "Margin Call / Stop Out";

// The figures the stop-out is decided by and reported with, at one quote.
struct StopOutFigures {
    bool applies = true;  // false: the challenge's account is shown, which is never stopped out
    bool holds = false;   // the refresh's stop-out condition
    double equity = 0.0;
    double floor = 0.0;
    double unrealized = 0.0;
    double margin_level = 0.0;
    double equity_ratio_pct = 0.0;
};

// What the desk asks of the window to judge the stop-out with. GUI thread.
class StopOutJudge {
public:
    virtual ~StopOutJudge() = default;
    // Whether a stop-out may act now: risk actions enabled, no report open or waiting.
    virtual bool may_act() = 0;
    // The account's figures at the desk's quote, as the account refresh computes them; none when
    // they cannot be computed (the refresh then shows dashes, and nothing is decided).
    virtual std::optional<StopOutFigures> figures() = 0;
};

// Never acts: a desk without a window (tools, engine tests) books no stop-out.
class NullStopOutJudge final : public StopOutJudge {
public:
    bool may_act() override { return false; }
    std::optional<StopOutFigures> figures() override { return std::nullopt; }
};

// Quotes at which the account surely stands above its floor: every bid above `bid_floor` with
// every ask below `ask_ceiling`. A buy loses as the bid falls and a sell as the ask rises, so the
// account is at its lowest at the band's corner, where it was valued with room to spare.
struct StopOutBand {
    bool valid = false;
    double bid_floor = 0.0;
    double ask_ceiling = 0.0;
    // Every quote: nothing to judge until what the account is valued by changes.
    static StopOutBand everywhere();
    [[gnu::always_inline]] bool quiet(double bid, double ask) const {
        return valid && bid_floor < bid && ask < ask_ceiling;
    }
};

// The band around the quote (`bid`, `ask`) whose equity `equity_at` gives (none: not valued):
// widened until its corner keeps a quarter of the room above `floor` that the quote has, and
// checked at that corner. Invalid (every tick judged) when the quote has no room or no corner
// keeps enough.
StopOutBand stop_out_band(double bid, double ask, double floor,
                          const std::function<std::optional<double>(double bid, double ask)>& equity_at);

// A stop-out booked at a tick: the figures it was decided by, the tick, what the closes did and
// the margin call registered (its count; 0 when the closes failed and none was).
struct StopOutBooking {
    StopOutFigures before;
    DateTime time;
    double bid = 0.0;
    double ask = 0.0;
    size_t closed = 0;
    bool closed_all = false;
    long long margin_call_count = 0;
};

}  // namespace tessaro
