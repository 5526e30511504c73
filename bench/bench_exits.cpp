// Position exits: exit-check passes per second at 0, 1, 10 and 100 open positions with and
// without trailing stops; one close-all batch of 100 and of 1000 positions; single closes per
// second with 0 and 3 charts attached (a close only flags charts and queues their redraws); and
// level progress metrics over 10 000 and 100 000 closed trades.
#include "bench_support.h"
#include "common/desk_seam.h"
#include "trading_fakes.h"

#include "platform/ini/ini_file.h"
#include "support/random.h"
#include "support/sound_manager.h"
#include "trading/level_close_listener.h"
#include "trading/trading_chart.h"
#include "trading/trading_host.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <QCoreApplication>
#include <QObject>

#include <vector>

using namespace tessaro;

namespace {

// A fixed time, 31 hours after the open time that position() gives, so runs don't depend on the
// wall clock.
const DateTime REPLAY = DateTime::from_fields(2024, 3, 5, 16, 0);

using bench::IdleChart;
using bench::NoSlippage;
using bench::QuietSound;

// A main window with the T+2 switch in its settings, a sound service and some charts.
class BenchHost final : public NullTradingHost, public NullLevelCloseListener {
public:
    // A count of 0 leaves the vector empty, and charts() then returns an empty list; that is the
    // case with no charts attached.
    explicit BenchHost(int chart_count = 1) : _charts(size_t(chart_count)) {
        _settings.ensure_section(QStringLiteral("Settings"));
        _settings.set(QStringLiteral("Settings"), QStringLiteral("tplus2_mode"), QStringLiteral("false"));
    }
    // Callers get the address of the pointer, not the pointer itself. They can change the settings
    // through it but can't make the slot point elsewhere.
    ini::IniFile* const* config_slot() const override { return &_settings_object; }
    SoundManager* sound() const override { return &_sound; }
    // The list is built anew at each call, but its pointers stay valid for the host's lifetime,
    // because the vector is sized in the constructor and not resized afterwards.
    std::vector<TradingChart*> charts() const override {
        std::vector<TradingChart*> out;
        for (auto& chart : _charts) out.push_back(&chart);
        return out;
    }
    bool level_trade_in_active_window(const ClosedTradeRecord&) const override { return true; }
    double level_balance_origin() const override { return 10000.0; }

private:
    ini::IniFile _settings;
    // This points at the object's own member, so a memberwise copy of the host would still refer
    // to the first host's settings. It is declared after the settings it points to.
    ini::IniFile* _settings_object = &_settings;
    // The sound and the charts are mutable because the const accessors above hand out non-const
    // pointers to them.
    mutable QuietSound _sound;
    mutable std::vector<IdleChart> _charts;
};

// Builds the same position for the same index, with even ones buys and odd ones sells. For i = 7
// it is a sell of 0.03 lots opened at 2000.7, with its stop at 2500 and its target at 1500.
PositionRecord position(int i, bool trailing) {
    PositionRecord pos;
    pos.status = QStringLiteral("open");
    pos.type = i % 2 == 0 ? QStringLiteral("buy") : QStringLiteral("sell");
    pos.asset = QStringLiteral("XAUUSD");
    pos.trade_id = QStringLiteral("t%1").arg(i);
    pos.lot_size = 0.01 * (1 + i % 5);
    pos.open_price = 2000.0 + 0.1 * (i % 100);
    pos.open_time = DateTime::from_fields(2024, 3, 4, 9);
    pos.note = QStringLiteral("plan");
    // Far from the price: nothing is hit.
    pos.stop_loss = i % 2 == 0 ? 1500.0 : 2500.0;
    pos.take_profit = i % 2 == 0 ? 2500.0 : 1500.0;
    pos.trailing_sl_enabled = trailing;
    // From a price of 2000, this distance would put a trailing stop at -3000 for a buy or 7000 for
    // a sell, both looser than the fixed stops of 1500 and 2500. It is set even when trailing is
    // off.
    pos.trailing_distance = 5000.0;
    return pos;
}

std::vector<PositionRecord> book_of(int count, bool trailing = false) {
    std::vector<PositionRecord> out;
    out.reserve(size_t(count));
    for (int i = 0; i < count; ++i) out.push_back(position(i, trailing));
    return out;
}

void BM_CheckSlTp(benchmark::State& state) {
    BenchHost host;
    TradingDesk desk(QStringLiteral("XAUUSD"), nullptr, &host);
    // The host is declared before the desk, so it is destroyed after it; the desk and its engine
    // are both given its address.
    test::engine_of(desk).level_listener = &host;
    TradingSystem& engine = test::engine_of(desk);
    // The book is loaded once for all passes. This works because no level is hit, so the number of
    // positions stays at the benchmark's argument.
    engine.replace_positions(book_of(int(state.range(0)), state.range(1) != 0));
    int64_t passes = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine.check_sl_tp(2000.0, 2000.3, REPLAY));
        ++passes;
    }
    state.counters["passes_per_s"] = benchmark::Counter(double(passes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CheckSlTp)
    ->ArgNames({"positions", "trailing"})
    ->ArgsProduct({{0, 1, 10, 100}, {0, 1}});

void BM_CloseAll(benchmark::State& state) {
    NoSlippage no_slippage;
    // The source is declared before the object that pins it, so the pin is released first when the
    // function returns.
    ScopedRandom pin(no_slippage);
    BenchHost host;
    TradingDesk desk(QStringLiteral("XAUUSD"), nullptr, &host);
    test::engine_of(desk).level_listener = &host;
    TradingSystem& engine = test::engine_of(desk);
    desk.set_quote(2000.0, 2000.3);
    const std::vector<PositionRecord> book = book_of(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        // A close-all uses up the book, so the next batch needs a fresh one. Resetting the history
        // and the balance as well makes batches start alike, instead of later ones carrying the
        // trades and results of earlier ones.
        engine.replace_positions(book);
        engine.replace_trade_history({});
        desk.restore_balance({.account_balance = 1e7});
        // Runs the events queued by the previous batch while timing is paused, so they don't fall
        // into the next measurement.
        QCoreApplication::processEvents();
        state.ResumeTiming();
        benchmark::DoNotOptimize(engine.close_all_positions(2000.0, 2000.3, REPLAY));
    }
    // The last batch has no following iteration to run its queued events, so they are run here,
    // while the desk, host and charts still exist.
    QCoreApplication::processEvents();
    state.counters["positions_per_s"] =
        benchmark::Counter(double(state.iterations() * state.range(0)), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CloseAll)->ArgName("positions")->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ClosePosition(benchmark::State& state) {
    NoSlippage no_slippage;
    ScopedRandom pin(no_slippage);
    BenchHost host(int(state.range(0)));
    TradingDesk desk(QStringLiteral("XAUUSD"), nullptr, &host);
    test::engine_of(desk).level_listener = &host;
    TradingSystem& engine = test::engine_of(desk);
    desk.set_quote(2000.0, 2000.3);
    // The balance is set once and not restored in the loop. It is large because the repeated
    // trade, a buy from 2001.0, loses against quotes of 2000.0 and 2000.3 at each close.
    desk.restore_balance({.account_balance = 1e9});
    engine.replace_positions(book_of(10));
    // Index 10 follows the book's 0 to 9, so its trade id, t10, doesn't repeat one already open.
    const PositionRecord next = position(10, false);
    int64_t closes = 0;
    for (auto _ : state) {
        // Reopening is part of the timed work, so the rate covers a restore plus a close. It keeps
        // the book at 11 positions before each close.
        engine.restore_position(next);
        // The last index, 10 here, is the position just restored, so the ten original ones stay
        // open throughout.
        benchmark::DoNotOptimize(engine.close_position(static_cast<long long>(engine.positions().size() - 1), 2000.0, 2000.3, REPLAY));
        // Run the queued redraws now and then, as the event loop would, outside the timing.
        if (++closes % 256 == 0) {
            state.PauseTiming();
            QCoreApplication::processEvents();
            // Clearing the history keeps it from growing with the number of iterations, which
            // would make later closes run against a different state than early ones.
            engine.replace_trade_history({});
            state.ResumeTiming();
        }
    }
    QCoreApplication::processEvents();
    state.counters["closes_per_s"] = benchmark::Counter(double(closes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ClosePosition)->ArgName("charts")->Arg(0)->Arg(3);

void BM_LevelProgressMetrics(benchmark::State& state) {
    BenchHost host;
    TradingDesk desk(QStringLiteral("XAUUSD"), nullptr, &host);
    test::engine_of(desk).level_listener = &host;
    TradingSystem& engine = test::engine_of(desk);
    const int count = int(state.range(0));
    for (int i = 0; i < count; ++i) {
        ClosedTradeRecord trade;
        // Profits run from -95 to 104 in whole steps, so wins and losses are mixed: i = 0 gives
        // -95, and i = 1 gives 119 - 95 = 24.
        trade.profit = (i * 7919 % 200) - 95.0;
        trade.open_note = QStringLiteral("plan");
        // Close times out of order, so the sort has work to do.
        trade.real_close_time = DateTime::from_fields(2024, 1, 1).add_seconds(double((i * 104729) % count) * 60.0);
        // Trades are put into the history directly, without opening or closing positions, and
        // before the loop, so building them isn't measured.
        engine.restore_trade(trade);
    }
    for (auto _ : state) benchmark::DoNotOptimize(engine.get_key_progress_metrics());
    state.counters["calls_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LevelProgressMetrics)->ArgName("trades")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

TESSARO_BENCHMARK_MAIN();
