#pragma once
// The engine's view of a strategy that trades by itself, and the table of the strategies it
// accepts by name. The executors live in the strategy area, which registers its factory here.

#include "trading/ordered_map.h"

#include <QString>

#include <functional>
#include <memory>

namespace tessaro {

class TradingSystem;

class StrategyExecutor {
public:
    virtual ~StrategyExecutor() = default;
};

using StrategyFactory = std::function<std::unique_ptr<StrategyExecutor>(TradingSystem&)>;
using StrategyTable = OrderedMap<QString, StrategyFactory>;

// STUB until the custom strategy executor lands: the factory behind "One For All" builds no
// executor yet. The strategy area replaces it through set_custom_strategy_factory.
StrategyFactory custom_strategy_factory();
void set_custom_strategy_factory(StrategyFactory factory);

}  // namespace tessaro
