// The account bar: one refresh's figures against the length of the trade history (a fixed list
// of positions), restyling the bar by setting every sheet against setting only the changed
// ones, and the stop-out's tick lookup on 10 k against 10 M ticks.

#include "bench_support.h"
#include "common/desk_seam.h"

#include "app/account_bar/account_bar_theme.h"
#include "app/account_bar/account_figures.h"
#include "platform/ini/ini_file.h"
#include "support/themes.h"
#include "trading/trading_host.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace tessaro;

class Host final : public NullTradingHost {
public:
    ini::IniFile* cfg = nullptr;
    // Hands out the address of the member, not its value, so whoever keeps the slot sees a later
    // assignment to `cfg`. The pointer is null until the benchmark sets it and is not owned here,
    // so the ini object has to outlive the host.
    ini::IniFile* const* config_slot() const override { return &cfg; }
};

void BM_AccountFigures(benchmark::State& state) {
    ini::IniFile ini;
    Host host;
    host.cfg = &ini;
    TradingDesk desk(QStringLiteral("XAUUSD"), &ini, &host);
    TradingSystem& engine = test::engine_of(desk);
    for (int i = 0; i < state.range(0); ++i) {
        ClosedTradeRecord t;
        // Repeats loss, win, win: trades 0, 1 and 2 give -4, +5 and +5, a net +6 for each full
        // group of three.
        t.profit = (i % 3 == 0) ? -4.0 : 5.0;
        t.open_note = QStringLiteral("[😇 Tự tin] breakout");
        t.close_note = i % 10 == 0 ? QStringLiteral("Hit TP ([Fund])") : QStringLiteral("Hit TP");
        engine.restore_trade(t);
    }
    // The funding records and the positions below keep the same count in every run, so growth in
    // the time comes from the trades alone.
    for (int i = 0; i < 200; ++i) {
        FundingRecord f;
        f.amount = 100.0;
        engine.restore_funding_record(f);
    }
    // Buys open at 2000, 2002 and 2004, sells at 2001 and 2003, so the quote set below leaves
    // winners and losers on both sides of the account.
    for (int i = 0; i < 5; ++i) {
        PositionRecord p;
        p.asset = engine.symbol();
        p.type = i % 2 ? QStringLiteral("sell") : QStringLiteral("buy");
        p.open_price = 2000.0 + i;
        p.lot_size = 0.01;
        p.status = QStringLiteral("open");
        engine.restore_position(p);
    }
    desk.set_quote(2001.0, 2001.3);
    for (auto _ : state) benchmark::DoNotOptimize(compute_account_figures(desk, &ini));
    state.SetItemsProcessed(state.iterations());
    // The fit is made against the number of closed trades, the one size that changes between runs.
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AccountFigures)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// Nineteen widgets restyled per render, as the bar has them.
struct Bar {
    std::vector<std::unique_ptr<QWidget>> widgets;
    Bar() {
        for (int i = 0; i < 19; ++i) {
            auto frame = std::make_unique<QFrame>();
            frame->setObjectName(QStringLiteral("metric%1").arg(i));
            widgets.push_back(std::move(frame));
        }
    }
};

// Both modes build the palette and every sheet string, so their times differ only in how the sheet
// is applied.
void restyle(Bar& bar, bool only_changed) {
    const AccountBarPalette p = account_bar_palette(&theme_by_name("Midnight"), false);
    for (const auto& w : bar.widgets) {
        const QString sheet = card_frame_sheet(w->objectName(), p);
        if (only_changed)
            set_sheet_if_changed(w.get(), sheet);
        else
            w->setStyleSheet(sheet);
    }
}

void BM_AccountBarRenderEverySheet(benchmark::State& state) {
    Bar bar;
    for (auto _ : state) restyle(bar, false);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AccountBarRenderEverySheet)->Unit(benchmark::kMicrosecond);

void BM_AccountBarRenderChangedSheets(benchmark::State& state) {
    Bar bar;
    // The bar outlives the loop and the theme never changes, so only the first pass brings new
    // sheets; later passes measure the unchanged case.
    for (auto _ : state) restyle(bar, true);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AccountBarRenderChangedSheets)->Unit(benchmark::kMicrosecond);

void BM_StopOutTickLookup(benchmark::State& state) {
    const int64_t n = state.range(0);
    auto values = std::make_shared<std::vector<int64_t>>(size_t(n));
    const DateTime start = DateTime::from_fields(2020, 1, 1);
    for (int64_t i = 0; i < n; ++i) (*values)[size_t(i)] = start.nanos() + i * 250'000'000;  // 4 ticks a second
    TimeArray times;
    times.unit = frame::TimeUnit::Nanoseconds;
    times.values.owner = values;
    // A bare pointer into the vector: resizing the vector after this would leave it dangling.
    times.values.data = values->data();
    times.values.size = n;
    int64_t k = 0;
    for (auto _ : state) {
        // 7919 shares no factor with either size, so each tick is asked for once before any
        // repeats, in scattered order: with 10,000 ticks the indexes run 0, 7919, 5838. The
        // 250,000 microseconds match the spacing of the ticks, so each time asked for falls
        // exactly on one.
        const DateTime t = start.add_micros((k++ * 7919 % n) * 250'000);
        benchmark::DoNotOptimize(tick_index_at_or_before(times, t));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StopOutTickLookup)->Arg(10'000)->Arg(10'000'000)->Unit(benchmark::kNanosecond);

}  // namespace

TESSARO_WIDGETS_BENCHMARK_MAIN()
