/*
 * Checks that a TradingStrategy refers to the very engine it was given, and that execute fails
 * with a message and leaves the balance unchanged.
 */
#include "strategy/trading_strategy.h"

#include "common/test_support.h"
#include "platform/frame/frame.h"
#include "trading/trading_system.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(TradingStrategy, HoldsItsEngineAndRefusesToExecute) {
    TradingSystem engine(QStringLiteral("XAUUSD"));
    const double balance = engine.account_balance;
    TradingStrategy strategy(engine);
    EXPECT_EQ(&strategy.trading_system, &engine);
    const frame::FramePtr data = frame::Frame::make({});
    // Zero, a negative index and 2^40 all get the same message.
    for (std::int64_t idx : {std::int64_t(0), std::int64_t(-1), std::int64_t(1) << 40})
        EXPECT_EQ(test::error_of([&] { strategy.execute(*data, idx, DateTime()); }),
                  QString::fromUtf8("Chiến lược chưa được triển khai."));
    EXPECT_EQ(engine.account_balance, balance);
}

}  // namespace
}  // namespace tessaro
