#pragma once
// A trading desk over an engine of a test's own type, with the engine at hand as that type: the
// desk is the only writer of the quotes, so a test that quotes builds one.

#include "trading/trading_desk.h"

#include <memory>
#include <utility>

namespace tessaro::test {

template <class Engine>
struct EngineDesk {
    template <class... Args>
    explicit EngineDesk(Args&&... args)
        : desk(std::make_unique<Engine>(std::forward<Args>(args)...)), engine(static_cast<Engine&>(desk.engine())) {}

    TradingDesk desk;
    Engine& engine;
};

}  // namespace tessaro::test
