#include "trading/strategy_executor.h"

namespace tessaro {

namespace {

StrategyFactory& registered_factory() {
    static StrategyFactory factory = [](TradingSystem&) -> std::unique_ptr<StrategyExecutor> { return nullptr; };
    return factory;
}

}  // namespace

StrategyFactory custom_strategy_factory() { return registered_factory(); }

void set_custom_strategy_factory(StrategyFactory factory) { registered_factory() = std::move(factory); }

}  // namespace tessaro
