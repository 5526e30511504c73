#pragma once
// The engine behind a desk, writable, for tests and benchmarks that set an account up in place
// (a balance, a restored trade, a fake's knob) where no named desk method does it. The program
// itself changes the engine only through the desk's methods.

#include "trading/trading_desk.h"

namespace tessaro::test {

struct DeskSeam {
    static TradingSystem& engine(TradingDesk& desk) { return *desk._engine; }
};

inline TradingSystem& engine_of(TradingDesk& desk) { return DeskSeam::engine(desk); }

}  // namespace tessaro::test
