/*
 * The base step throws on every call, so a working strategy must override it.
 */
#include "strategy/trading_strategy.h"

#include "platform/base/error.h"

namespace tessaro {

void TradingStrategy::execute(const frame::Frame&, std::int64_t, DateTime) {
    throw Error(QString::fromUtf8("Chiến lược chưa được triển khai."));
}

}  // namespace tessaro
