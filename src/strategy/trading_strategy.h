#pragma once
// The base interface of an automatic strategy bound to one trading engine. Concrete strategies
// provide `execute`; the base itself trades nothing.

#include "support/datetime.h"

#include <cstdint>

namespace tessaro {

class TradingSystem;

namespace frame {
class Frame;
}  // namespace frame

class TradingStrategy {
public:
    // Keeps `trading_system` by reference; the strategy does not own it.
    explicit TradingStrategy(TradingSystem& trading_system) : trading_system(trading_system) {}
    virtual ~TradingStrategy() = default;

    // Fails with "Chiến lược chưa được triển khai." before touching anything.
    virtual void execute(const frame::Frame& data, std::int64_t idx, DateTime time);

    TradingSystem& trading_system;
};

}  // namespace tessaro
