// Order execution: market orders placed per second with 0, 10 and 100 open positions (the full
// road: snapshot, hedged margin check, fill, booking and the queued chart redraws), the hedged
// used margin in positions per second, and the unrealised-profit valuation in positions per
// second at 1000 positions.
#include "bench_support.h"
#include "common/desk_seam.h"
#include "trading_fakes.h"

#include "support/sound_manager.h"
#include "trading/trading_chart.h"
#include "trading/trading_host.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <QCoreApplication>
#include <QObject>

#include <vector>

using namespace tessaro;

namespace {

using bench::IdleChart;
using bench::QuietSound;

// A main window with one chart and a sound service.
class BenchHost final : public NullTradingHost {
public:
    SoundManager* sound() const override { return &_sound; }
    std::vector<TradingChart*> charts() const override { return {&_chart}; }

private:
    mutable QuietSound _sound;
    mutable IdleChart _chart;
};

PositionRecord position(int i) {
    PositionRecord pos;
    pos.status = QStringLiteral("open");
    pos.type = i % 3 == 0 ? QStringLiteral("sell") : QStringLiteral("buy");
    pos.asset = i % 7 == 0 ? QStringLiteral("USDJPY") : QStringLiteral("XAUUSD");
    pos.lot_size = 0.01 * (1 + i % 5);
    pos.open_price = i % 7 == 0 ? 150.0 + 0.01 * (i % 50) : 2000.0 + 0.1 * (i % 100);
    pos.note = i % 11 == 0 ? QStringLiteral("([Fund]) scalp") : QStringLiteral("plan");
    pos.spread_cost = 0.3;
    return pos;
}

std::vector<PositionRecord> book_of(int count) {
    std::vector<PositionRecord> out;
    out.reserve(size_t(count));
    for (int i = 0; i < count; ++i) out.push_back(position(i));
    return out;
}

void BM_PlaceOrder(benchmark::State& state) {
    BenchHost host;
    TradingDesk desk(QStringLiteral("XAUUSD"), nullptr, &host);
    TradingSystem& engine = test::engine_of(desk);
    desk.restore_balance({.account_balance = 1e9});
    desk.set_quote(2000.0, 2000.3);
    const std::vector<PositionRecord> book = book_of(int(state.range(0)));
    engine.replace_positions(book);
    const DateTime replay = DateTime::from_fields(2024, 3, 5, 10, 30);
    int64_t placed = 0;
    for (auto _ : state) {
        const ActionResult result = engine.place_order(QStringLiteral("buy"), 2000.0, 2000.3, replay, 0.01, 1990.0);
        benchmark::DoNotOptimize(result);
        // The book back as it was, outside the measured time.
        state.PauseTiming();
        engine.replace_positions(book);
        state.ResumeTiming();
        // Run the queued redraws now and then, as the event loop would.
        if (++placed % 256 == 0) QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    state.counters["orders_per_s"] = benchmark::Counter(double(placed), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlaceOrder)->Arg(0)->Arg(10)->Arg(100);

void BM_HedgedUsedMargin(benchmark::State& state) {
    TradingDesk desk(QStringLiteral("XAUUSD"));
    TradingSystem& engine = test::engine_of(desk);
    engine.replace_positions(book_of(int(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(engine._hedged_used_margin());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HedgedUsedMargin)->Arg(100)->Arg(1000);

void BM_UnrealizedProfit(benchmark::State& state) {
    TradingDesk desk(QStringLiteral("XAUUSD"));
    TradingSystem& engine = test::engine_of(desk);
    desk.set_quote(2010.0, 2010.3);
    engine.replace_positions(book_of(int(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(engine.calculate_unrealized_profit());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UnrealizedProfit)->Arg(1000);

}  // namespace

TESSARO_BENCHMARK_MAIN();
