// The fund-challenge heads-up bar and the equity chart: summary fetches per minute of unforced
// one-second ticks (15 inside the 4 s cache; 60 when the source gives nothing, as every empty
// cache asks again), the refresh between fetches over an engine with 100 and 10 000 history
// trades (about the same time), and the chart's paint time per point at 1 k and 50 k points on
// 800 × 400 (flat).
#include "app/fund_challenge/equity_chart_widget.h"
#include "app/fund_challenge/fund_challenge_status_bar.h"
#include "platform/ini/ini_file.h"
#include "support/clock.h"
#include "trading/trading_host.h"
#include "trading/trading_system.h"

#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using namespace tessaro;

const QString SECTION = QStringLiteral("FundChallenge");

// Returned by value, so each host owns its own settings and can point at them.
ini::IniFile challenge_settings() {
    ini::IniFile settings;
    settings.ensure_section(SECTION);
    settings.set(SECTION, QStringLiteral("enabled"), QStringLiteral("True"));
    settings.set(SECTION, QStringLiteral("package"), QStringLiteral("100,000 USD"));
    settings.set(SECTION, QStringLiteral("created_time"), QStringLiteral("2024-01-02T08:00:00"));
    return settings;
}

// The engine's side of the bar: settings through the slot, and a chart time that stands still.
// 10,000 trades 3 minutes apart end on 23 January, so 20 March lies after the last of them. As
// `settings_object` points into the object itself, it must not be copied.
class EngineHost final : public NullTradingHost {
public:
    ini::IniFile settings = challenge_settings();
    ini::IniFile* settings_object = &settings;
    ini::IniFile* const* config_slot() const override { return &settings_object; }
    std::optional<DateTime> master_chart_time() const override { return DateTime::from_fields(2024, 3, 20, 10); }
};

// The bar over a real engine with `trade_count` tagged trades, or over a source that gives
// nothing.
class BarHost final : public NullFundChallengeHost {
public:
    // The body may use `engine`, declared further down, because all members are initialised before
    // a constructor's body runs.
    explicit BarHost(int trade_count) {
        const DateTime start = DateTime::from_fields(2024, 1, 2, 9);
        for (int i = 0; i < trade_count; ++i) {
            ClosedTradeRecord t;
            t.type = i % 2 ? QStringLiteral("buy") : QStringLiteral("sell");
            t.open_price = 2000.0 + double(i % 50);
            t.lot_size = 0.01 * double(1 + i % 5);
            t.trade_id = QString::number(i);
            t.profit = double(i % 41 - 20);
            t.real_open_time = start.add_micros(int64_t(i) * 3 * MICROS_PER_MINUTE);
            // Each trade lasts one minute and the next opens two minutes later, so no two overlap.
            t.real_close_time = t.real_open_time->add_micros(MICROS_PER_MINUTE);
            t.close_time = t.real_close_time;
            t.open_note = QStringLiteral("([Fund]) setup");
            engine.restore_trade(std::move(t));
        }
        engine.set_fund_challenge_enabled(true);
    }
    EngineHost engine_host;
    // Must stay below `engine_host`: members are initialised in the order of declaration, and the
    // engine is given that host's address.
    TradingSystem engine{QStringLiteral("XAUUSD"), nullptr, &engine_host};
    bool empty_source = false;
    long long fetches = 0;

    bool fund_challenge_enabled() const override { return true; }
    ini::IniFile* config() const override { return engine_host.config(); }
    std::optional<FundChallengeStatus> current_fund_challenge_status() override {
        return engine.get_current_fund_challenge_status();
    }
    std::optional<FundChallengeMetrics> fund_challenge_metrics() override {
        // Counted before the empty answer returns, so that a fetch that gives nothing counts too.
        ++fetches;
        if (empty_source) return std::nullopt;
        return engine.get_fund_challenge_metrics();
    }
};

void BM_FundHudFetchesPerMinute(benchmark::State& state) {
    BarHost host(100);
    host.empty_source = state.range(0) != 0;
    FixedClock clock;
    // Pinned before the bar is made, so the bar meets the fixed clock from its first reading.
    // Being declared in this order, the bar goes first at the end, then the pin, then the clock it
    // refers to.
    ScopedClock pin(clock);
    FundChallengeStatusBar bar(host, nullptr);
    bar.set_active(true);
    long long minutes = 0;
    // Drops the fetches that building and activating the bar may have made; just those of the
    // ticks are counted.
    host.fetches = 0;
    for (auto _ : state) {
        // One iteration is one minute of fixed time, 60 steps of a second, however fast it really
        // runs.
        for (int tick = 0; tick < 60; ++tick) {
            clock.advance_seconds(1.0);
            bar.refresh();
        }
        ++minutes;
    }
    // An average over all the minutes, so it doesn't depend on how many iterations the library
    // chooses.
    state.counters["fetches_per_minute"] = double(host.fetches) / double(minutes);
}
BENCHMARK(BM_FundHudFetchesPerMinute)->Arg(0)->Arg(1)->ArgName("empty_source")->Unit(benchmark::kMillisecond);

void BM_FundHudRefreshBetweenFetches(benchmark::State& state) {
    BarHost host(int(state.range(0)));
    FixedClock clock;
    ScopedClock pin(clock);
    FundChallengeStatusBar bar(host, nullptr);
    bar.set_active(true);
    host.fetches = 0;
    for (auto _ : state) bar.refresh();  // the clock stands still: the cache always answers
    // A plain total, not a rate. It shows whether the cache really answered: a count that grew
    // with the iterations would mean that fetches were being timed as refreshes.
    state.counters["fetches"] = double(host.fetches);
}
BENCHMARK(BM_FundHudRefreshBetweenFetches)->Arg(100)->Arg(10000)->ArgName("trades")->Unit(benchmark::kMicrosecond);

void BM_EquityChartPaint(benchmark::State& state) {
    const int n = int(state.range(0));
    std::vector<EquityHistoryPoint> points;
    points.reserve(size_t(n));
    // A wave around 5000 with a small sawtooth on top: the values run from 4700 to 5306, one wave
    // takes about 314 points, and neighbours nearly always differ, so the line is never flat for
    // long.
    for (int i = 0; i < n; ++i) points.push_back({5000.0 + 300.0 * std::sin(i / 50.0) + double(i % 7), 4750.0});
    EquityChartWidget chart(points, 5000, 5500, 4500);
    chart.resize(800, 400);
    QImage image(800, 400, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Each paint starts from the same white image instead of drawing over the last one. The
        // fill is inside the timed loop, a fixed cost that weighs less per point as the points
        // grow.
        image.fill(Qt::white);
        chart.render(&image);
    }
    // The two flags together give time / (points × iterations): a paint of 1 ms over 1,000 points
    // counts as 1 µs a point.
    state.counters["ns_per_point"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EquityChartPaint)->Arg(1000)->Arg(50000)->ArgName("points")->Unit(benchmark::kMillisecond);

}  // namespace

TESSARO_WIDGETS_BENCHMARK_MAIN()
