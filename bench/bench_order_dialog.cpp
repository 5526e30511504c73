// Order dialog: ticks per second of the dialog (one quote resolution plus the lot limit by margin)
// at 0, 100 and 1000 open positions; the quote chain's common path against the tick-frame
// fallback; the tick search from 1e5 to 1e7 ticks, with the allocations of one resolution.
#include "bench_support.h"
#include "common/desk_seam.h"

#include "orders/order_dialog.h"
#include "orders/order_quotes.h"
#include "trading/currency_converter.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <QApplication>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

using namespace tessaro;

namespace {
std::atomic<long long> g_allocations{0};
}  // namespace

void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

class QuietHost final : public NullOrderDialogHost {
public:
    ActionResult place_order(const OrderRequest&) override { return ActionResult::failure(); }
    void warn(QWidget*, const QString&, const QString&) override {}
};

void BM_DialogTick(benchmark::State& state) {
    TradingDesk desk(QStringLiteral("XAUUSD"), nullptr, nullptr);
    TradingSystem& engine = test::engine_of(desk);
    desk.restore_balance({.account_balance = 1e9});
    desk.set_quote(2000.0, 2000.5);
    for (int64_t i = 0; i < state.range(0); ++i) {
        PositionRecord pos;
        pos.status = QStringLiteral("open");
        pos.type = i % 2 ? QStringLiteral("sell") : QStringLiteral("buy");
        pos.lot_size = 0.01 * double(1 + i % 5);
        pos.open_price = 2000.0;
        pos.asset = QStringLiteral("XAUUSD");
        engine.restore_position(pos);
    }
    QuietHost host;
    OrderDialogSetup setup;
    setup.order_type = QStringLiteral("buy");
    setup.desk = &desk;
    setup.ts = &engine;
    setup.converter = std::make_shared<CurrencyConverter>();
    setup.price = 2000.5;
    setup.contract_size = 100;
    OrderDialog dialog(host, std::move(setup));
    dialog.quote_timer->stop();
    for (auto _ : state) {
        const QuotePair q = dialog.resolve_order_quotes();
        benchmark::DoNotOptimize(dialog.margin_lot_limits(*q.ask, 1e6));
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["ticks/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DialogTick)->Arg(0)->Arg(100)->Arg(1000);

struct TickColumns {
    explicit TickColumns(int64_t n) : times(size_t(n)), bids(size_t(n), 1.1), asks(size_t(n), 1.2) {
        for (int64_t i = 0; i < n; ++i) times[size_t(i)] = i * 1'000'000'000LL;
        arrays = std::make_shared<TickArrays>();
        arrays->times.values = {nullptr, times.data(), n};
        arrays->bids = {nullptr, bids.data(), n};
        arrays->asks = {nullptr, asks.data(), n};
    }
    std::vector<int64_t> times;
    std::vector<double> bids, asks;
    std::shared_ptr<TickArrays> arrays;
};

void BM_QuoteCommonPath(benchmark::State& state) {
    QuoteSources s;
    s.master = [] { return QuotePair{2000.0, 2000.5}; };
    for (auto _ : state) benchmark::DoNotOptimize(resolve_order_quotes(s));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QuoteCommonPath);

// The fallback to the tick frame; its cost should follow log n, and no allocation may grow with n.
void BM_QuoteTickFallback(benchmark::State& state) {
    TickColumns columns(state.range(0));
    TickArraysPtr arrays = columns.arrays;
    QuoteSources s;
    s.master = [] { return QuotePair{}; };
    s.ticks = [&arrays] { return arrays; };
    int64_t k = 0;
    long long allocations = 0;
    for (auto _ : state) {
        // Spread the replay times over the frame so the search is not cached by the branch predictor.
        s.replay_time = DateTime::from_micros(((k * 7919) % state.range(0)) * 1'000'000LL);
        ++k;
        const long long before = g_allocations.load();
        benchmark::DoNotOptimize(resolve_order_quotes(s));
        allocations += g_allocations.load() - before;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["allocs/tick"] = double(allocations) / double(state.iterations());
}
BENCHMARK(BM_QuoteTickFallback)->Arg(100'000)->Arg(1'000'000)->Arg(10'000'000);

}  // namespace

TESSARO_WIDGETS_BENCHMARK_MAIN()
