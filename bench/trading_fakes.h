#pragma once
// Stand-ins the trading benchmarks share: a silent sound service, a chart that only owns the
// context of its queued redraws, and fills without slippage.

#include "common/no_slippage.h"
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

// Every fill at its quote, so every run does the same work: the tests' own source.
using test::NoSlippage;

}  // namespace tessaro::bench
