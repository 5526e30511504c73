#pragma once
// Stand-ins the trading benchmarks share: a silent sound service, a chart that only owns the
// context of its queued redraws, and fills without slippage.

#include "support/random.h"
#include "support/sound_manager.h"
#include "trading/trading_chart.h"

#include <QObject>

namespace tessaro::bench {

class QuietSound final : public SoundManager {
public:
    void play(const QString&, double) override {}
};

class IdleChart final : public NullTradingChart {
public:
    QObject* timer_context() override { return &context; }
    QObject context;
};

// Every fill at its quote, so every run does the same work.
class NoSlippage final : public RandomSource {
public:
    double random() override { return 0.99; }
    double gauss(double, double) override { return 0.0; }
    int64_t randint(int64_t a, int64_t) override { return a; }
    uint64_t bits64() override { return 0; }
};

}  // namespace tessaro::bench
