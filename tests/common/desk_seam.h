#pragma once
// The engine behind a desk, writable, for tests and benchmarks that set an account up in place
// (a balance, a restored trade, a fake's knob) where no named desk method does it, and what the
// desk keeps from tick to tick, read, for the tests that hold it against a fresh computation. The
// program itself changes the engine only through the desk's methods.

#include "trading/trading_desk.h"

namespace tessaro::test {

struct DeskSeam {
    static TradingSystem& engine(TradingDesk& desk) { return *desk._engine; }
    static const StopOutBand& stop_out_band(const TradingDesk& desk) { return desk._stop_out_band; }
};

inline TradingSystem& engine_of(TradingDesk& desk) { return DeskSeam::engine(desk); }

// The band of quotes the desk keeps since it last valued the account for its stop-out (see
// TradingDesk::check_stop_out).
inline const StopOutBand& kept_stop_out_band(const TradingDesk& desk) { return DeskSeam::stop_out_band(desk); }

}  // namespace tessaro::test
