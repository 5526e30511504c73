#include "trading/strategy_executor.h"

namespace tessaro {

namespace {

StrategyFactory& registered_factory() {
    static StrategyFactory factory = [](TradingSystem&, TradingChart*,
                                        const json::Value&) -> std::unique_ptr<StrategyExecutor> { return nullptr; };
    return factory;
}

}  // namespace

// The engine's table keeps a forwarder, so a factory registered after an engine was built
// still serves that engine.
StrategyFactory custom_strategy_factory() {
    return [](TradingSystem& engine, TradingChart* chart, const json::Value& settings) {
        return registered_factory()(engine, chart, settings);
    };
}

void set_custom_strategy_factory(StrategyFactory factory) { registered_factory() = std::move(factory); }

}  // namespace tessaro
