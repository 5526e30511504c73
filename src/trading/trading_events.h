#pragma once
// What the account engine tells its owner after it changed the account. Every change of the open
// positions passes through one call, so that anything kept per position (a cache, a band of the
// replay step) can follow it; the histories and the funding say when they changed; a booked
// order says what its charts and speakers are to do. The trading desk answers it and turns each
// call into a signal; an engine without a desk announces nothing.

#include <QMetaType>
#include <QString>

#include <cstddef>
#include <optional>

namespace tessaro {

// One change of the list of open positions.
struct PositionChange {
    enum class Kind {
        Opened,         // appended by a booked order
        Closed,         // removed by a close (its record is in the trade history)
        Edited,         // a stop-loss, take-profit or trailing setting changed by a named edit
        TrailingMoved,  // the exit check moved (or aligned) a trailing stop
        Replaced,       // the whole list replaced: a restore, a wipe, a setup
    };
    Kind kind = Kind::Replaced;
    // Where the position is; for Closed where it was before its removal; -1 for Replaced.
    long long index = -1;
    std::optional<QString> trade_id;
    bool operator==(const PositionChange&) const = default;
};

// A booked market order and what it asks of the charts: the entry line always, the stop lines
// when the order came with a stop-loss or take-profit (even zero), the trailing line when it
// came with a trailing stop of a positive distance.
struct BookedOrder {
    long long index = -1;
    std::optional<QString> trade_id;
    bool with_stops = false;
    bool with_trailing = false;
    bool operator==(const BookedOrder&) const = default;
};

class TradingEvents {
public:
    virtual ~TradingEvents() = default;
    // After every change of the open positions, as it is made.
    virtual void on_positions_changed(const PositionChange& change) = 0;
    // The trade history gained a closed trade or was replaced.
    virtual void on_history_changed() = 0;
    // The funding history gained an entry or was replaced.
    virtual void on_funding_changed() = 0;
    // A deposit or a withdrawal was booked: the balance moved outside the trades.
    virtual void on_account_changed() = 0;
    // The end of a market order's booking (after its trailing stop was switched on).
    virtual void on_order_booked(const BookedOrder& order) = 0;
    // Asked once before an exit (a target, stop or trailing stop reached) closes a position: true
    // refuses it, and the position stays open as it was.
    virtual bool refuses_exit() = 0;
};

}  // namespace tessaro

Q_DECLARE_METATYPE(tessaro::PositionChange)
Q_DECLARE_METATYPE(tessaro::BookedOrder)
